// Where LCDd listens, as "host:port".
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "port_widget.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

class NetworkPortWidget final : public PortWidget {
 public:
  NetworkPortWidget(PortPlace place, QWidget* parent)
      : PortWidget(PortKind::kNetwork, place, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    address_ = Combo(this, place == PortPlace::kWizard ? "Combo1" : "Combo3",
                     QStringLiteral("Adresse de LCDd"), true);
    FitWidthTo(address_, QStringLiteral("127.0.0.1:13666"));
    row->addWidget(BuddyLabel(this, "Label_adresse", QStringLiteral("Adresse :"),
                              address_->accessibleName(), address_));
    row->addWidget(address_, 1);
  }

  std::vector<QWidget*> Controls() const override { return {address_}; }

 protected:
  void Show(const PortEntry& entry) override { address_->setEditText(FromCp1252(entry.text)); }
  void Fill(PortEntry& entry) const override { entry.text = ToCp1252(address_->currentText()); }

 private:
  QComboBox* address_ = nullptr;
};

}  // namespace

PortWidget* MakeNetworkPortWidget(PortPlace place, const PortServices&, QWidget* parent) {
  return new NetworkPortWidget(place, parent);
}

}  // namespace pixelune
