#pragma once
// "Variables de l'utilisateur": the list of the user's variables with add, change and remove,
// "Tester" (one fetch, its value or its failure shown, the window going on meanwhile), the
// insert button of the other tabs, and "Appliquer", which writes the file and uses it.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/prompts.h"
#include "platform/regional_settings.h"
#include "sources/user_variables.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

namespace pixelune {

class UserVariablesDialog : public QDialog {
  Q_OBJECT
 public:
  // insert: appends a token's name (without "%%") to the current template box.
  UserVariablesDialog(UserVariables& variables, Prompts& prompts, const RegionalSettings& regional,
                      std::function<void(const std::string&)> insert, QWidget* parent);
  ~UserVariablesDialog() override;

  // What the list holds now, applied or not.
  const std::vector<UserVariable>& Listed() const { return listed_; }

 private:
  void BuildForm();
  void Fill();
  void ShowSelected();
  void ShowKindFields();
  // The form as a variable; nullopt when it cannot run, after saying why.
  std::optional<UserVariable> FromForm();
  void Add();
  void Change();
  void Remove();
  void Test();
  void PumpTest();
  void EndTest(const QString& text);
  void Insert();
  void Apply();

  UserVariables& variables_;
  Prompts& prompts_;
  const RegionalSettings& regional_;
  std::function<void(const std::string&)> insert_;
  std::vector<UserVariable> listed_;

  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* kind_ = nullptr;
  QLineEdit *command_ = nullptr, *path_ = nullptr, *url_ = nullptr, *host_ = nullptr,
            *user_ = nullptr, *passwordFile_ = nullptr, *caFile_ = nullptr, *topic_ = nullptr,
            *field_ = nullptr, *unit_ = nullptr, *placeholder_ = nullptr;
  QSpinBox *port_ = nullptr, *interval_ = nullptr, *timeout_ = nullptr, *line_ = nullptr,
           *decimals_ = nullptr;
  QCheckBox* tls_ = nullptr;
  std::vector<std::pair<QWidget*, QWidget*>> kindRows_;  // label and field, by key
  QPushButton* testButton_ = nullptr;
  QLabel* result_ = nullptr;

  // The fetch "Tester" runs, pumped by a short timer until it answers or its time is up.
  std::unique_ptr<UserVariableFetcher> trial_;
  UserVariable trialDef_;
  QTimer* trialTimer_ = nullptr;
  QElapsedTimer trialClock_;
  std::int64_t trialLimitMs_ = 0;
};

}  // namespace pixelune
