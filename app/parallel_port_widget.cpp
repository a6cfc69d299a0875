// The parallel port's address, typed or picked from "_port.ini".
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "port_widget.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

class ParallelPortWidget final : public PortWidget {
 public:
  ParallelPortWidget(PortPlace place, QWidget* parent)
      : PortWidget(PortKind::kParallel, place, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    address_ = Combo(this, place == PortPlace::kWizard ? "Combo1" : "Combo3",
                     QStringLiteral("Adresse du port parallèle"), true);
    // As wide as LCDd's box, which takes its place when LCDd is chosen.
    FitWidthTo(address_, QStringLiteral("127.0.0.1:13666"));
    row->addWidget(BuddyLabel(this, "Label_adresse", QStringLiteral("Adresse :"),
                              address_->accessibleName(), address_));
    row->addWidget(address_, 1);
  }

  std::vector<QWidget*> Controls() const override { return {address_}; }
  void FillAddressList(const std::vector<std::string>& addresses) override {
    for (const auto& address : addresses) address_->addItem(FromCp1252(address));
    address_->setCurrentIndex(-1);
    address_->setEditText(QString());
  }

 protected:
  void Show(const PortEntry& entry) override { address_->setEditText(FromCp1252(entry.text)); }
  void Fill(PortEntry& entry) const override { entry.text = ToCp1252(address_->currentText()); }

 private:
  QComboBox* address_ = nullptr;
};

}  // namespace

PortWidget* MakeParallelPortWidget(PortPlace place, const PortServices&, QWidget* parent) {
  return new ParallelPortWidget(place, parent);
}

}  // namespace pixelune
