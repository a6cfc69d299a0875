#include "lcd_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "common/controllers.h"
#include "lcdproc/listen_address.h"
#include "output/lcdd_display.h"
#include "output/pcf8574.h"
#include "widget_kit.h"

namespace pixelune {

LcdPanel::LcdPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Ze_LCD"));
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(4, 4, 4, 4);

  typeFrame_ = Frame(this, "Frame8", QStringLiteral("Type : "));
  auto* typeBox = new QVBoxLayout(typeFrame_);
  // Each option is named after its type number less one (Type_A_0 is 1).
  for (const ControllerRow& row : kControllerRows) {
    const int i = row.type - 1;
    QRadioButton* o =
        Option(typeFrame_, QStringLiteral("Type_A_%1").arg(i), FromCp1252(row.option));
    types_.push_back(o);
    typeBox->addWidget(o);
    connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) UpdatePortControls(i);
      UpdateCharsetChoices();
    });
  }
  grid_->addWidget(typeFrame_, 0, 0, 1, 2);

  portFrame_ = Frame(this, "Frame9_0", QStringLiteral("Port :"));
  auto* portBox = new QHBoxLayout(portFrame_);
  portAddress_ = Combo(portFrame_, "Combo3", QStringLiteral("Adresse du port parallèle"), true);
  // The longest address either use holds, LCDd's with its port.
  FitWidthTo(portAddress_, QStringLiteral("127.0.0.1:13666"));
  addressLabel_ = BuddyLabel(portFrame_, "Label_adresse", QStringLiteral("Adresse :"),
                             portAddress_->accessibleName(), portAddress_);
  portBox->addWidget(addressLabel_);
  portBox->addWidget(portAddress_, 1);
  for (int i = 0; i < 2; ++i) {
    serialPorts_[i] = Option(portFrame_, QStringLiteral("Port_%1").arg(i), QString::number(i + 1));
    portBox->addWidget(serialPorts_[i]);
  }
  i2cBox_ = new QWidget(portFrame_);
  auto* i2cGrid = new QGridLayout(i2cBox_);
  i2cGrid->setContentsMargins(0, 0, 0, 0);
  i2cBus_ = Edit(i2cBox_, QStringLiteral("i2c_bus"), QStringLiteral("Bus I2C"));
  FitWidthTo(i2cBus_, QStringLiteral("/dev/i2c-10"));
  i2cSearch_ = Button(i2cBox_, "Chercher", QStringLiteral("Chercher"));
  connect(i2cSearch_, &QPushButton::clicked, this, &LcdPanel::searchClicked);
  i2cAddress_ = Combo(i2cBox_, "i2c_adresse", QStringLiteral("Adresse du module I2C"), false);
  for (int address : kPcf8574Addresses)
    i2cAddress_->addItem(QString::fromStdString(I2cAddressText(address)), address);
  i2cWiring_ = Combo(i2cBox_, "i2c_cablage", QStringLiteral("Câblage du module I2C"), false);
  i2cWiring_->addItem(QStringLiteral("P0 RS, P4-P7 D4-D7"));
  i2cWiring_->addItem(QStringLiteral("P0-P3 D4-D7, P4 RS"));
  i2cInverted_ = new QCheckBox(QStringLiteral("Rétroéclairage inversé"), i2cBox_);
  i2cInverted_->setObjectName(QStringLiteral("i2c_retro_inverse"));
  i2cInverted_->setAccessibleName(i2cInverted_->text());
  i2cGrid->addWidget(
      BuddyLabel(i2cBox_, "Label_bus", QStringLiteral("Bus :"), i2cBus_->accessibleName(), i2cBus_),
      0, 0);
  i2cGrid->addWidget(i2cBus_, 0, 1);
  i2cGrid->addWidget(i2cSearch_, 0, 2);
  i2cGrid->addWidget(BuddyLabel(i2cBox_, "Label_i2c_adresse", QStringLiteral("Adresse :"),
                                i2cAddress_->accessibleName(), i2cAddress_),
                     1, 0);
  i2cGrid->addWidget(i2cAddress_, 1, 1, 1, 2);
  i2cGrid->addWidget(BuddyLabel(i2cBox_, "Label_i2c_cablage", QStringLiteral("Câblage :"),
                                i2cWiring_->accessibleName(), i2cWiring_),
                     2, 0);
  i2cGrid->addWidget(i2cWiring_, 2, 1, 1, 2);
  i2cGrid->addWidget(i2cInverted_, 3, 0, 1, 3);
  i2cGrid->setColumnStretch(1, 1);
  portBox->addWidget(i2cBox_, 1);
  i2cBox_->hide();
  grid_->addWidget(portFrame_, 1, 0, 1, 2);

  linesFrame_ = Frame(this, "Frame9_1", QStringLiteral("Lignes :"));
  auto* linesBox = new QHBoxLayout(linesFrame_);
  columnsFrame_ = Frame(this, "Frame9_2", QStringLiteral("Cols :"));
  auto* columnsBox = new QHBoxLayout(columnsFrame_);
  for (int i = 0; i < 2; ++i) {
    lines_[i] = Option(linesFrame_, QStringLiteral("Ligne_%1").arg(i),
                       i == 0 ? QStringLiteral("2") : QStringLiteral("4"));
    linesBox->addWidget(lines_[i]);
    columns_[i] = Option(columnsFrame_, QStringLiteral("Colonne_%1").arg(i),
                         i == 0 ? QStringLiteral("16") : QStringLiteral("20"));
    columnsBox->addWidget(columns_[i]);
  }
  grid_->addWidget(linesFrame_, 2, 0);
  grid_->addWidget(columnsFrame_, 2, 1);

  charsetFrame_ = CharsetFrame(this, "Frame9_3", charset_, kRomCharsets);
  charsetFrame_->setVisible(false);
  grid_->addWidget(charsetFrame_, 3, 0, 1, 2);
  // LCDd takes no contrast from its clients: the slider cannot reach it.
  lcddNote_ =
      new QLabel(QStringLiteral("LCDd : le contraste se règle dans LCDd.conf, pas ici."), this);
  lcddNote_->setObjectName(QStringLiteral("LcddNote"));
  lcddNote_->setWordWrap(true);
  lcddNote_->setVisible(false);
  grid_->addWidget(lcddNote_, 4, 0, 1, 2);
  // Other programs' screens on this display, in turns with its own lines.
  auto* server = new QWidget(this);
  auto* serverRow = new QHBoxLayout(server);
  serverRow->setContentsMargins(0, 0, 0, 0);
  lcdprocServer_ = new QCheckBox(QStringLiteral("Accepter les clients LCDproc"), server);
  lcdprocServer_->setObjectName(QStringLiteral("lcdproc_serveur"));
  lcdprocServer_->setAccessibleName(lcdprocServer_->text());
  lcdprocPort_ = new QSpinBox(server);
  lcdprocPort_->setObjectName(QStringLiteral("lcdproc_port"));
  lcdprocPort_->setRange(1, 65535);
  lcdprocPort_->setValue(13666);
  lcdprocPort_->setToolTip(QStringLiteral("Port des clients LCDproc"));
  lcdprocPort_->setMinimumWidth(lcdprocPort_->sizeHint().width());  // five digits whole
  lcdprocPort_->setAccessibleName(lcdprocPort_->toolTip());
  lcdprocPort_->setEnabled(false);
  connect(lcdprocServer_, &QCheckBox::toggled, lcdprocPort_, &QWidget::setEnabled);
  lcdprocExposed_ = new QLabel(FromCp1252(lcdproc::kListensEverywhere), server);
  lcdprocExposed_->setObjectName(QStringLiteral("LcdprocExposed"));
  lcdprocExposed_->setWordWrap(true);
  lcdprocExposed_->setVisible(false);
  connect(lcdprocServer_, &QCheckBox::toggled, this,
          [this](bool on) { lcdprocExposed_->setVisible(on && lcdprocEverywhere_); });
  serverRow->addWidget(lcdprocServer_);
  serverRow->addWidget(lcdprocPort_);
  serverRow->addWidget(lcdprocExposed_, 1);
  serverRow->addStretch(1);
  grid_->addWidget(server, 5, 0, 1, 2);

  apply_ = Button(this, "Appliquer", QStringLiteral("Appliquer"));
  apply_->setAccessibleName(QStringLiteral("Appliquer le type et le port"));
  apply_->setAccessibleDescription(
      QStringLiteral("Prend le type d'afficheur, son port, ses lignes et ses colonnes"));
  connect(apply_, &QPushButton::clicked, this, &LcdPanel::applyClicked);
  grid_->addWidget(apply_, 6, 1, Qt::AlignRight);
  grid_->setRowStretch(7, 1);

  for (const auto& group :
       {std::span<QRadioButton* const>(types_), std::span<QRadioButton* const>(serialPorts_),
        std::span<QRadioButton* const>(lines_), std::span<QRadioButton* const>(columns_)})
    TabStopOnChecked(group);
  SetKeyboardOrder();
}

// The reading order: the type frame, the port frame, then lines at the left before columns
// at the right, the character set, then "Appliquer".
void LcdPanel::SetKeyboardOrder() {
  std::vector<QWidget*> order(types_.begin(), types_.end());
  order.push_back(portAddress_);
  order.insert(order.end(), serialPorts_.begin(), serialPorts_.end());
  order.insert(order.end(), {i2cBus_, i2cSearch_, i2cAddress_, i2cWiring_, i2cInverted_});
  order.insert(order.end(), lines_.begin(), lines_.end());
  order.insert(order.end(), columns_.begin(), columns_.end());
  order.push_back(charset_);
  order.push_back(lcdprocServer_);
  order.push_back(lcdprocPort_);
  order.push_back(apply_);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void LcdPanel::FillPortList(const std::vector<std::string>& addresses) {
  for (const auto& address : addresses) portAddress_->addItem(FromCp1252(address));
  portAddress_->setCurrentIndex(-1);
  portAddress_->setEditText(QString());
}

void LcdPanel::ShowSettings(const LcdSettings& s) {
  lcddAddress_ = FromCp1252(LcddAddressText(s));
  if (showsLcdd_) portAddress_->setEditText(lcddAddress_);
  i2cBus_->setText(FromCp1252(s.i2c_bus));
  // An address set by hand outside the backpacks' ranges stays what it is.
  if (i2cAddress_->findData(int{s.i2c_adresse}) < 0)
    i2cAddress_->addItem(QString::fromStdString(I2cAddressText(s.i2c_adresse)), int{s.i2c_adresse});
  i2cAddress_->setCurrentIndex(i2cAddress_->findData(int{s.i2c_adresse}));
  i2cWiring_->setCurrentIndex(s.i2c_cablage == 1 ? 1 : 0);
  i2cInverted_->setChecked(s.i2c_retro_inverse != 0);
  const PortKind port = PortKindOf(s.TypeLCD);
  if (port == PortKind::kParallel)
    portAddress_->setEditText(QString::number(s.COM));
  else if (port != PortKind::kNetwork)
    serialPorts_[s.COM == 1 ? 0 : 1]->setChecked(true);
  columns_[s.C == 16 ? 0 : 1]->setChecked(true);
  lines_[s.L == 2 ? 0 : 1]->setChecked(true);
  for (std::size_t i = 0; i < kControllerRows.size(); ++i)
    if (kControllerRows[i].type == s.TypeLCD) types_[i]->setChecked(true);
  lcdprocEverywhere_ = lcdproc::ListensEverywhere(lcdproc::ListenAddress(s));
  UpdateCharsetChoices();
  charset_->setCurrentIndex(CharsetIndexOf(s.TypeLCD, s.jeu_caracteres));
  lcdprocServer_->setChecked(s.lcdproc_serveur == 1);
  lcdprocExposed_->setVisible(s.lcdproc_serveur == 1 && lcdprocEverywhere_);
  lcdprocPort_->setValue(s.lcdproc_port);
  lcdprocPort_->setEnabled(s.lcdproc_serveur == 1);
  if (port == PortKind::kParallel)
    for (QRadioButton* p : serialPorts_) ClearOption(p);
}

void LcdPanel::UpdatePortControls(int typeIndex) {
  const PortKind port = PortKindOf(typeIndex + 1);
  const bool lcdd = port == PortKind::kNetwork;
  lcddNote_->setVisible(lcdd);
  // The address box serves the parallel port and LCDd: each gets its own text back.
  if (lcdd != showsLcdd_) {
    if (lcdd) parallelAddress_ = portAddress_->currentText();
    portAddress_->setEditText(lcdd ? lcddAddress_ : parallelAddress_);
  }
  showsLcdd_ = lcdd;
  const QString name =
      lcdd ? QStringLiteral("Adresse de LCDd") : QStringLiteral("Adresse du port parallèle");
  NameCombo(portAddress_, name);
  addressLabel_->setAccessibleName(name);
  // Only the controls of the chosen type's port are shown: the address box for the parallel
  // port and LCDd, COM1 and COM2 for a serial interface, the module's choices for I2C.
  const bool serial = port == PortKind::kSerial;
  const bool i2c = port == PortKind::kI2c;
  i2cBox_->setVisible(i2c);
  addressLabel_->setVisible(!i2c && !serial);
  portAddress_->setVisible(!i2c && !serial);
  for (QRadioButton* p : serialPorts_) {
    p->setVisible(serial);
    if (!serial) ClearOption(p);
  }
}

void LcdPanel::UpdateCharsetChoices() {
  const auto choices = CharsetsOf(CheckedIndex(types_) + 1);
  if (!choices.empty()) SetCharsetChoices(charset_, choices);
  charsetFrame_->setVisible(!choices.empty());
}

bool LcdPanel::CharsetOffered() const {
  return !CharsetsOf(CheckedIndex(types_) + 1).empty();
}

DisplayTabChoice LcdPanel::Choice() const {
  DisplayTabChoice choice;
  const int row = CheckedIndex(types_);
  choice.type = row < 0 ? -1 : kControllerRows[static_cast<std::size_t>(row)].type - 1;
  choice.port = CheckedIndex(serialPorts_);
  choice.address = ToCp1252(portAddress_->currentText());
  choice.lines = CheckedIndex(lines_);
  choice.columns = CheckedIndex(columns_);
  choice.i2cBus = I2cBusText();
  choice.i2cAddress = i2cAddress_->currentData().toInt();
  choice.i2cWiring = i2cWiring_->currentIndex();
  choice.i2cInverted = i2cInverted_->isChecked();
  if (CharsetOffered()) choice.charset = charset_->currentIndex();
  choice.lcdprocServer = lcdprocServer_->isChecked();
  choice.lcdprocPort = lcdprocPort_->value();
  return choice;
}

std::string LcdPanel::I2cBusText() const {
  return ToCp1252(i2cBus_->text().trimmed());
}

void LcdPanel::ShowFoundAddresses(const std::vector<int>& found) {
  if (found.empty()) return;
  // The address already chosen stays when it answers.
  const int chosen = i2cAddress_->currentData().toInt();
  const int pick = std::find(found.begin(), found.end(), chosen) != found.end() ? chosen : found[0];
  if (const int i = i2cAddress_->findData(pick); i >= 0) i2cAddress_->setCurrentIndex(i);
}

}  // namespace pixelune
