/*
 * Builds the LCD tab and keeps its parts in step with the checked type. The type's index among the
 * options, plus one, is its controller number, from which the port widget, the note and the
 * character sets follow. ShowSettings() puts stored settings into the controls, and Choice() reads
 * the controls back, mostly as option indexes rather than the values they stand for. Both rely on
 * the order in which the constructor creates the options.
 */
#include "lcd_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/controllers.h"
#include "common/tcp_port.h"
#include "lcdproc/listen_address.h"
#include "widget_kit.h"

namespace pixelune {

LcdPanel::LcdPanel(QWidget* parent, const PortServices& services) : QWidget(parent) {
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
    connect(o, &QRadioButton::toggled, this, [this](bool on) {
      // A change of type toggles two options, the old one off and the new one on; the port
      // controls follow only the one turned on.
      if (on) UpdatePortControls();
      UpdateCharsetChoices();
    });
  }
  grid_->addWidget(typeFrame_, 0, 0, 1, 2);

  portFrame_ = Frame(this, "Frame9_0", QStringLiteral("Port :"));
  auto* portBox = new QHBoxLayout(portFrame_);
  for (int k = 0; k < kPortKinds; ++k) {
    // The slot is the PortKind's own number, which CheckedPorts() uses to find the widget again.
    ports_[k] =
        MakePortWidget(static_cast<PortKind>(k), PortPlace::kDisplayTab, services, portFrame_);
    // A layout gives hidden widgets no room, so the frame isn't sized for all the transports side
    // by side.
    ports_[k]->hide();
    portBox->addWidget(ports_[k], 1);
  }
  grid_->addWidget(portFrame_, 1, 0, 1, 2);

  linesFrame_ = Frame(this, "Frame9_1", QStringLiteral("Lignes :"));
  auto* linesBox = new QHBoxLayout(linesFrame_);
  columnsFrame_ = Frame(this, "Frame9_2", QStringLiteral("Cols :"));
  auto* columnsBox = new QHBoxLayout(columnsFrame_);
  for (int i = 0; i < 2; ++i) {
    // Index 0 means 2 lines and 16 columns, index 1 means 4 and 20. Radio buttons exclude one
    // another within the same parent, so lines and columns each need their own frame.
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
  typeNote_ = new QLabel(this);
  typeNote_->setObjectName(QStringLiteral("LcddNote"));
  typeNote_->setWordWrap(true);
  typeNote_->setVisible(false);
  grid_->addWidget(typeNote_, 4, 0, 1, 2);
  // Other programs' screens on this display, in turns with its own lines.
  auto* server = new QWidget(this);
  auto* serverRow = new QHBoxLayout(server);
  serverRow->setContentsMargins(0, 0, 0, 0);
  lcdprocServer_ = new QCheckBox(QStringLiteral("Accepter les clients LCDproc"), server);
  lcdprocServer_->setObjectName(QStringLiteral("lcdproc_serveur"));
  lcdprocServer_->setAccessibleName(lcdprocServer_->text());
  lcdprocPort_ = new QSpinBox(server);
  lcdprocPort_->setObjectName(QStringLiteral("lcdproc_port"));
  // Before the value: a spin box starts with a maximum of 99, and 13666 would be cut down to it.
  lcdprocPort_->setRange(TcpPort::kFirst, TcpPort::kLast);
  lcdprocPort_->setValue(13666);
  lcdprocPort_->setToolTip(QStringLiteral("Port des clients LCDproc"));
  // The size hint is worked out from the range, so this too has to follow setRange().
  lcdprocPort_->setMinimumWidth(lcdprocPort_->sizeHint().width());  // five digits whole
  lcdprocPort_->setAccessibleName(lcdprocPort_->toolTip());
  // Matches the unchecked box above; toggled is sent only on a change, so the connection alone
  // wouldn't set the starting state.
  lcdprocPort_->setEnabled(false);
  connect(lcdprocServer_, &QCheckBox::toggled, lcdprocPort_, &QWidget::setEnabled);
  lcdprocExposed_ = new QLabel(FromCp1252(lcdproc::kListensEverywhere), server);
  lcdprocExposed_->setObjectName(QStringLiteral("LcdprocExposed"));
  lcdprocExposed_->setWordWrap(true);
  lcdprocExposed_->setVisible(false);
  // The flag is read at each toggle, and ShowSettings() sets it from the stored listening address,
  // which has no control on this tab.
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
  // The empty row below takes the spare height, keeping the frames together at the top.
  grid_->setRowStretch(7, 1);

  for (const auto& group :
       {std::span<QRadioButton* const>(types_), std::span<QRadioButton* const>(lines_),
        std::span<QRadioButton* const>(columns_)})
    TabStopOnChecked(group);
  // Last, as it needs every control to exist.
  SetKeyboardOrder();
}

// The reading order: the type frame, the port frame, then lines at the left before columns
// at the right, the character set, then "Appliquer".
void LcdPanel::SetKeyboardOrder() {
  std::vector<QWidget*> order(types_.begin(), types_.end());
  for (const PortWidget* ports : ports_) {
    // The hidden transports' controls are chained too: Qt skips them while hidden, and the order
    // still holds when another type shows them.
    const std::vector<QWidget*> controls = ports->Controls();
    order.insert(order.end(), controls.begin(), controls.end());
  }
  order.insert(order.end(), lines_.begin(), lines_.end());
  order.insert(order.end(), columns_.begin(), columns_.end());
  order.push_back(charset_);
  order.push_back(lcdprocServer_);
  order.push_back(lcdprocPort_);
  order.push_back(apply_);
  // Each call places one widget right after another, so the chain is built from front to back.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void LcdPanel::FillPortList(const std::vector<std::string>& addresses) {
  for (PortWidget* ports : ports_) ports->FillAddressList(addresses);
}

void LcdPanel::ShowSettings(const LcdSettings& s) {
  // Before any type is checked, because checking one calls Choose() on these widgets, which must
  // already hold the new settings.
  for (PortWidget* ports : ports_) ports->Load(s);
  // Any width but 16 shows as 20, and below any line count but 2 shows as 4.
  columns_[s.C == 16 ? 0 : 1]->setChecked(true);
  lines_[s.L == 2 ? 0 : 1]->setChecked(true);
  for (std::size_t i = 0; i < kControllerRows.size(); ++i)
    if (kControllerRows[i].type == s.TypeLCD) types_[i]->setChecked(true);
  UpdatePortControls();  // also when the stored type was checked already
  // Set before the server box is checked below, whose toggled handler reads it.
  lcdprocEverywhere_ = lcdproc::ListensEverywhere(lcdproc::ListenAddress(s));
  // Fills the list for the type now checked, so that the index set next refers to the right
  // entries.
  UpdateCharsetChoices();
  charset_->setCurrentIndex(CharsetIndexOf(s.TypeLCD, s.jeu_caracteres));
  lcdprocServer_->setChecked(s.lcdproc_serveur == 1);
  // Repeated here, as setChecked() sends nothing when the box is already in that state, though the
  // address may have changed. The port box's enabling is repeated for the same reason.
  lcdprocExposed_->setVisible(s.lcdproc_serveur == 1 && lcdprocEverywhere_);
  lcdprocPort_->setValue(s.lcdproc_port);
  lcdprocPort_->setEnabled(s.lcdproc_serveur == 1);
}

void LcdPanel::UpdatePortControls() {
  // Index plus one is the type number only while kControllerRows lists types 1, 2, 3 and so on
  // without a gap. A null row hides the note and is passed to every port widget.
  const ControllerRow* row = ControllerFor(CheckedIndex(types_) + 1);
  typeNote_->setText(row && row->note ? FromCp1252(row->note) : QString());
  typeNote_->setVisible(row && row->note);
  // Only the chosen type's port controls are shown. The others go first: the window grows to
  // what it shows at once, and two side by side would widen it for good.
  for (PortWidget* ports : ports_)
    if (!row || ports->Kind() != row->port) ports->Choose(row);
  for (PortWidget* ports : ports_)
    if (row && ports->Kind() == row->port) ports->Choose(row);
}

void LcdPanel::Applied(const LcdSettings& s) {
  for (PortWidget* ports : ports_) ports->Applied(s);
}

const PortWidget* LcdPanel::CheckedPorts() const {
  return ports_[static_cast<std::size_t>(PortKindOf(CheckedIndex(types_) + 1))];
}

void LcdPanel::UpdateCharsetChoices() {
  const auto choices = CharsetsOf(CheckedIndex(types_) + 1);
  // A type without choices leaves the old entries in the hidden box, so its index means nothing
  // until CharsetOffered() is true.
  if (!choices.empty()) SetCharsetChoices(charset_, choices);
  charsetFrame_->setVisible(!choices.empty());
}

bool LcdPanel::CharsetOffered() const {
  return !CharsetsOf(CheckedIndex(types_) + 1).empty();
}

DisplayTabChoice LcdPanel::Choice() const {
  DisplayTabChoice choice;
  const int row = CheckedIndex(types_);
  // The type is sent as its number less one, so controller 1 gives 0, and -1 stands for no option
  // checked.
  choice.type = row < 0 ? -1 : kControllerRows[static_cast<std::size_t>(row)].type - 1;
  choice.port = CheckedPorts()->Entry();
  // Indexes, not counts: 0 for 2 lines, 1 for 4; likewise 0 for 16 columns, 1 for 20.
  choice.lines = CheckedIndex(lines_);
  choice.columns = CheckedIndex(columns_);
  // For other types the field keeps its default, not a leftover index from the hidden box.
  if (CharsetOffered()) choice.charset = charset_->currentIndex();
  choice.lcdprocServer = lcdprocServer_->isChecked();
  // Taken even while the server is off, so a port set earlier isn't lost.
  choice.lcdprocPort = lcdprocPort_->value();
  return choice;
}

}  // namespace pixelune
