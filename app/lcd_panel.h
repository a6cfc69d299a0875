#pragma once
// The LCD tab (Ze_LCD): the controller type, its port, the lines and columns, and
// "Appliquer". The choices are read by the core's ApplyDisplayTab; nothing here decides.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "common/lcd_settings.h"
#include "port_widget.h"
#include "shell/shell.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pixelune {

class LcdPanel : public QWidget {
  Q_OBJECT
 public:
  LcdPanel(QWidget* parent, const PortServices& services);

  // The entries of "_port.ini", in order; the address box starts empty.
  void FillPortList(const std::vector<std::string>& addresses);
  // The stored port, geometry and type, in the load's order (the type last: checking it
  // sets the port controls).
  void ShowSettings(const LcdSettings& s);
  // What the user chose, for "Appliquer".
  DisplayTabChoice Choice() const;
  // "Appliquer" took the choice in: the settings the port controls start from when another
  // type is chosen.
  void Applied(const LcdSettings& s);

 signals:
  void applyClicked();

 private:
  // The checked type's port controls are shown, and its note; the others' are hidden.
  void UpdatePortControls();
  // The port widget of the checked type's transport.
  const PortWidget* CheckedPorts() const;
  // Shows the character-set frame with the checked type's choices, or hides it.
  void UpdateCharsetChoices();
  bool CharsetOffered() const;
  void SetKeyboardOrder();

  QGridLayout* grid_ = nullptr;
  QGroupBox* typeFrame_ = nullptr;  // Frame8
  // One option per controller, in the order of their TypeLCD numbers (Type_A_0 is 1).
  std::vector<QRadioButton*> types_;
  QLabel* typeNote_ = nullptr;      // LcddNote: the checked type's note, as LCDd's contrast
  QGroupBox* portFrame_ = nullptr;  // Frame9_0
  // One widget per transport, in the order of PortKind; the checked type's is shown.
  std::array<PortWidget*, kPortKinds> ports_{};
  QGroupBox* linesFrame_ = nullptr;         // Frame9_1
  std::array<QRadioButton*, 2> lines_{};    // Ligne_0 "2", Ligne_1 "4"
  QGroupBox* columnsFrame_ = nullptr;       // Frame9_2
  std::array<QRadioButton*, 2> columns_{};  // Colonne_0 "16", Colonne_1 "20"
  QGroupBox* charsetFrame_ = nullptr;       // jeu_caracteres: for the types with choices
  QComboBox* charset_ = nullptr;
  QPushButton* apply_ = nullptr;        // Appliquer
  QCheckBox* lcdprocServer_ = nullptr;  // lcdproc_serveur
  QSpinBox* lcdprocPort_ = nullptr;     // lcdproc_port
  // Shown while the server is on and lcdproc_adresse names every interface.
  QLabel* lcdprocExposed_ = nullptr;
  bool lcdprocEverywhere_ = false;
};

}  // namespace pixelune
