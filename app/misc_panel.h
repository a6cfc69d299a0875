#pragma once
// The "Divers" tab (divers): the SETI Commander insert buttons and path box, the
// bargraph's fill and empty characters and whether its bars are smooth, and what the display
// shows at the stop and before a sleep.
#include <QWidget>
#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pixelune {

class MiscPanel : public QWidget {
  Q_OBJECT
 public:
  explicit MiscPanel(QWidget* parent);

  // Without a SETI Commander folder at start its insert buttons stay disabled for the run.
  void DisableSetiButtons();
  // Sets the path box, which reports the change like a typed one.
  void SetSetiPath(const QString& path);

  std::string BarFill() const;   // Windows-1252
  std::string BarEmpty() const;  // Windows-1252
  // Sets the smooth-bars box without reporting it.
  void ShowSmoothBars(bool on);
  // Sets the goodbye page's box and the backlight box without reporting them.
  void ShowFarewell(const QString& page, bool backlightOff);
  void SetGoodbyePage(const QString& path);  // reported like a typed one

 signals:
  void insertToken(const std::string& name, bool withPrefix);
  // Every change of the path box, typed or set.
  void setiPathChanged(const QString& text);
  void browseSetiClicked();
  void bargraphApplied();
  void smoothBarsToggled(bool on);
  void goodbyePageChanged(const QString& text);
  void browseGoodbyeClicked();
  void backlightOffToggled(bool on);

 private:
  std::array<QPushButton*, 3> setiInserts_{};  // progress, cached, finished
  QLineEdit* setiPath_ = nullptr;              // seti_chemin
  QComboBox* barFill_ = nullptr;               // Combo1
  QComboBox* barEmpty_ = nullptr;              // Combo2
  QPushButton* barApply_ = nullptr;            // Command4
  QCheckBox* smoothBars_ = nullptr;            // barres_lisses
  QLineEdit* goodbyePage_ = nullptr;           // page_au_revoir
  QCheckBox* backlightOff_ = nullptr;          // retro_eteint_arret
};

}  // namespace pixelune
