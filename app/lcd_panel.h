#pragma once
// The LCD tab (Ze_LCD): the controller type, its port, the lines and columns, and
// "Appliquer". The choices are read by the core's ApplyDisplayTab; nothing here decides.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "common/lcd_settings.h"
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
  explicit LcdPanel(QWidget* parent);

  // The entries of "_port.ini", in order; the address box starts empty.
  void FillPortList(const std::vector<std::string>& addresses);
  // The stored port, geometry and type, in the load's order (the type last: checking it
  // sets the port controls).
  void ShowSettings(const LcdSettings& s);
  // What the user chose, for "Appliquer".
  DisplayTabChoice Choice() const;
  // The I2C bus path as typed (Windows-1252), for "Chercher".
  std::string I2cBusText() const;
  // After "Chercher": the first address found becomes the choice.
  void ShowFoundAddresses(const std::vector<int>& found);

 signals:
  void applyClicked();
  void searchClicked();

 private:
  void UpdatePortControls(int typeIndex);
  // Shows the character-set frame with the checked type's choices, or hides it.
  void UpdateCharsetChoices();
  bool CharsetOffered() const;
  void SetKeyboardOrder();

  QGridLayout* grid_ = nullptr;
  QGroupBox* typeFrame_ = nullptr;  // Frame8
  // One option per controller, in the order of their TypeLCD numbers (Type_A_0 is 1).
  std::vector<QRadioButton*> types_;
  QLabel* lcddNote_ = nullptr;                  // LCDd's contrast is not ours to set
  QString lcddAddress_;                         // as param.ini holds it, for the address box
  QString parallelAddress_;                     // the box's text before LCDd's took its place
  bool showsLcdd_ = false;                      // the address box holds LCDd's address
  QGroupBox* portFrame_ = nullptr;              // Frame9_0
  QComboBox* portAddress_ = nullptr;            // Combo3: the parallel port's address
  QLabel* addressLabel_ = nullptr;              // its caption, LCDd's or the port's
  std::array<QRadioButton*, 2> serialPorts_{};  // Port_0, Port_1: COM1, COM2
  // The I2C module's bus, address, wiring and polarity, in the port frame instead of a port.
  QWidget* i2cBox_ = nullptr;
  QLineEdit* i2cBus_ = nullptr;
  QPushButton* i2cSearch_ = nullptr;  // Chercher
  QComboBox* i2cAddress_ = nullptr;
  QComboBox* i2cWiring_ = nullptr;
  QCheckBox* i2cInverted_ = nullptr;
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
