// A module on an I2C bus: the bus with "Chercher", the address, and what the chosen row asks
// for besides: the backpack's wiring and backlight polarity, or the OLED's controller, height
// and rotation.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <initializer_list>

#include "output/pcf8574.h"
#include "output/pcf8574_bus.h"
#include "port_widget.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

// The screen reader's name comes from the caption without its access-key mark: "&Tourné de 180°"
// is drawn with an underlined T, but the "&" must not be read out.
QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  c->setAccessibleName(WithoutAccessKey(caption));
  return c;
}

// Holds the controls of both module kinds at once. RowShown() shows the group the chosen row asks
// for; Show() and Fill() still handle every field, so hidden controls keep their values and are
// written back too.
class I2cPortWidget final : public PortWidget {
 public:
  I2cPortWidget(PortPlace place, const PortServices& services, QWidget* parent)
      : PortWidget(PortKind::kI2c, place, parent), services_(services) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    bus_ = Edit(this, QStringLiteral("i2c_bus"), QStringLiteral("Bus I2C"));
    FitWidthTo(bus_, QStringLiteral("/dev/i2c-10"));
    search_ = Button(this, "Chercher", QStringLiteral("Chercher"));
    connect(search_, &QPushButton::clicked, this, [this] { Search(); });
    address_ = Combo(this, "i2c_adresse", QStringLiteral("Adresse du module I2C"), false);
    // The number travels as the item's data, so ShowAddress() and Fill() depend neither on the
    // item's place nor on its text.
    for (int a : kPcf8574Addresses) address_->addItem(QString::fromStdString(I2cAddressText(a)), a);
    wiring_ = Combo(this, "i2c_cablage", QStringLiteral("Câblage du module I2C"), false);
    // The order of the two items is the stored value: the first is i2c_cablage 0, the second 1.
    // Show() and Fill() convert by index, so the items can't be reordered freely.
    wiring_->addItem(QStringLiteral("P0 RS, P4-P7 D4-D7"));
    wiring_->addItem(QStringLiteral("P0-P3 D4-D7, P4 RS"));
    inverted_ = CheckBox(this, "i2c_retro_inverse", QStringLiteral("Rétroéclairage inversé"));
    controller_ = Combo(this, "oled_controleur", QStringLiteral("Contrôleur de l'OLED"), false);
    // As for the wiring, the index is what gets stored in oled_controleur.
    controller_->addItem(QStringLiteral("SSD1306"));
    controller_->addItem(QStringLiteral("SH1106"));
    height_ = Combo(this, "oled_hauteur", QStringLiteral("Hauteur de l'OLED"), false);
    height_->addItem(QStringLiteral("128 × 64"), 64);
    height_->addItem(QStringLiteral("128 × 32"), 32);
    rotation_ = CheckBox(this, "oled_rotation", QStringLiteral("&Tourné de 180°"));

    // The label borrows its buddy's accessible name, so each control must have been built and
    // named before its label.
    auto label = [this](const char* name, const QString& caption, QWidget* buddy) {
      return BuddyLabel(this, name, caption, buddy->accessibleName(), buddy);
    };
    grid->addWidget(label("Label_bus", QStringLiteral("Bus :"), bus_), 0, 0);
    grid->addWidget(bus_, 0, 1);
    grid->addWidget(search_, 0, 2);
    grid->addWidget(label("Label_i2c_adresse", QStringLiteral("Adresse :"), address_), 1, 0);
    grid->addWidget(address_, 1, 1, 1, 2);
    QLabel* wiringLabel = label("Label_i2c_cablage", QStringLiteral("Câblage :"), wiring_);
    grid->addWidget(wiringLabel, 2, 0);
    grid->addWidget(wiring_, 2, 1, 1, 2);
    grid->addWidget(inverted_, 3, 0, 1, 3);
    QLabel* controllerLabel =
        label("Label_oled_controleur", QStringLiteral("&Contrôleur :"), controller_);
    grid->addWidget(controllerLabel, 4, 0);
    grid->addWidget(controller_, 4, 1, 1, 2);
    QLabel* heightLabel = label("Label_oled_hauteur", QStringLiteral("&Hauteur :"), height_);
    grid->addWidget(heightLabel, 5, 0);
    grid->addWidget(height_, 5, 1, 1, 2);
    grid->addWidget(rotation_, 6, 0, 1, 3);
    // The captions are listed with their controls, as hiding a control alone would leave its label
    // standing in the grid.
    backpack_ = {wiringLabel, wiring_, inverted_};
    panel_ = {controllerLabel, controller_, heightLabel, height_, rotation_};
  }

  std::vector<QWidget*> Controls() const override {
    // Top to bottom as laid out, labels left out. LcdPanel chains these into its tab order in this
    // sequence, hidden ones included.
    return {bus_, search_, address_, wiring_, inverted_, controller_, height_, rotation_};
  }

 protected:
  void Show(const PortEntry& entry) override {
    const LcdSettings& v = entry.values;
    bus_->setText(FromCp1252(v.i2c_bus));
    ShowAddress(v.i2c_adresse);
    // Any stored value but 1 shows the first wiring, and Fill() then gives back 0.
    wiring_->setCurrentIndex(v.i2c_cablage == 1 ? 1 : 0);
    inverted_->setChecked(v.i2c_retro_inverse != 0);
    controller_->setCurrentIndex(v.oled_controleur == 1 ? 1 : 0);
    // findData() gives -1 for a height not in the list, and max() turns that into index 0: a
    // stored 40 shows 128 × 64, and Fill() then returns 64.
    height_->setCurrentIndex(std::max(0, height_->findData(int{v.oled_hauteur})));
    rotation_->setChecked(v.oled_rotation != 0);
  }

  void Fill(PortEntry& entry) const override {
    LcdSettings& v = entry.values;
    v.i2c_bus = ToCp1252(bus_->text().trimmed());
    // The data is the address itself; with nothing selected, toInt() would yield 0, which is why
    // ShowAddress() always ends on an existing item.
    v.i2c_adresse = static_cast<std::int16_t>(address_->currentData().toInt());
    v.i2c_cablage = static_cast<std::int16_t>(wiring_->currentIndex() == 1 ? 1 : 0);
    v.i2c_retro_inverse = inverted_->isChecked() ? 1 : 0;
    v.oled_controleur = static_cast<std::int16_t>(controller_->currentIndex() == 1 ? 1 : 0);
    v.oled_hauteur = static_cast<std::int16_t>(height_->currentData().toInt());
    v.oled_rotation = rotation_->isChecked() ? 1 : 0;
  }

  // The address is replaced only when the row has changed; otherwise one the user has just picked
  // would be lost each time the same row is shown again.
  void RowShown(const ControllerRow& row, bool changed) override {
    for (QWidget* w : backpack_) w->setVisible((row.extras & kBackpackWiring) != 0);
    for (QWidget* w : panel_) w->setVisible((row.extras & kOledPanel) != 0);
    // Another kind of module: its own address, or where such modules come set.
    if (changed) ShowAddress(Rules().Shown(&row, Saved(), Place()).values.i2c_adresse);
    // Follows the row on every call, changed or not, because Search() falls back on it when the
    // chosen address doesn't answer.
    defaultAddress_ = row.i2cAddress;
  }

 private:
  void ShowAddress(int address) {
    // An address set by hand outside the modules' ranges stays what it is.
    if (address_->findData(address) < 0)
      address_->addItem(QString::fromStdString(I2cAddressText(address)), address);
    // Looked up again, since the item may have just been added. An added address stays in the
    // list, and the check above keeps it from being added twice.
    address_->setCurrentIndex(address_->findData(address));
  }

  // Lists what answers and chooses among it: the address chosen when it answers, else the
  // one the row's modules come set to, else the first.
  void Search() {
    // Searches the bus as typed now, trimmed the way Fill() does, not the one last saved.
    const std::vector<int> found =
        SearchI2cModulesAndTell(services_.i2c, services_.prompts, ToCp1252(bus_->text().trimmed()));
    // With no answer the chosen address stays, and found[0] below needs at least one element.
    if (found.empty()) return;
    auto answers = [&found](int a) {
      return std::find(found.begin(), found.end(), a) != found.end();
    };
    const int chosen = address_->currentData().toInt();
    // With 0x27 and 0x3F answering, a chosen 0x3F is kept. A chosen 0x20 gives way to the row's
    // address if that is 0x27 or 0x3F, and otherwise to 0x27, the first found.
    ShowAddress(answers(chosen) ? chosen : answers(defaultAddress_) ? defaultAddress_ : found[0]);
  }

  // A copy, because Search() runs on clicks, long after the constructor's argument may be gone.
  PortServices services_;
  QLineEdit* bus_ = nullptr;
  QPushButton* search_ = nullptr;
  QComboBox* address_ = nullptr;
  QComboBox* wiring_ = nullptr;
  QCheckBox* inverted_ = nullptr;
  QComboBox* controller_ = nullptr;
  QComboBox* height_ = nullptr;
  QCheckBox* rotation_ = nullptr;
  std::vector<QWidget*> backpack_;
  std::vector<QWidget*> panel_;
  // Zero until the first RowShown().
  int defaultAddress_ = 0;
};

}  // namespace

// The class is local to this file, so callers get it only through here and see a plain PortWidget.
// The parent owns and deletes it.
PortWidget* MakeI2cPortWidget(PortPlace place, const PortServices& services, QWidget* parent) {
  return new I2cPortWidget(place, services, parent);
}

}  // namespace pixelune
