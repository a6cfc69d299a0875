#pragma once
// The "Système" tab (systeme): memory, date, time and network insert buttons, the local-IP
// exclusion and the drive list with its insert button.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace pixelune {

class SystemPanel : public QWidget {
  Q_OBJECT
 public:
  explicit SystemPanel(QWidget* parent);

  // The drive list's entries; none is chosen until the user picks one.
  void FillDrives(const std::vector<std::string>& entries);
  // "IP externe" works once a prefix to exclude is given.
  void SetExternalIpEnabled(bool on);
  // The interfaces the rates can follow, and the one set (empty: the default route's).
  void FillInterfaces(const std::vector<std::string>& names, const std::string& chosen);

 signals:
  // A token for the current line; withPrefix when the name already carries its "%%".
  void insertToken(const std::string& name, bool withPrefix);
  void excludeIpClicked();
  // The user chose the interface for the rates; empty: the default route's.
  void interfaceChosen(const std::string& name);

 private:
  void DiskInsertClicked();

  QPushButton* externalIp_ = nullptr;          // sys_ipext
  QCheckBox* excludeLocalIp_ = nullptr;        // Check1
  QComboBox* drives_ = nullptr;                // Combo_Disque
  QComboBox* interface_ = nullptr;             // interface_reseau
  std::array<QRadioButton*, 3> diskFigure_{};  // Type_Disque_0..2: free, used, total
};

}  // namespace pixelune
