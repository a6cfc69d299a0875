// COM1 and COM2 as two options: across the LCD tab's port frame, one above the other in the
// wizard.
#include <QBoxLayout>
#include <QRadioButton>
#include <array>

#include "port_widget.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

class SerialPortWidget final : public PortWidget {
 public:
  SerialPortWidget(PortPlace place, QWidget* parent)
      : PortWidget(PortKind::kSerial, place, parent) {
    const bool wizard = place == PortPlace::kWizard;
    auto* box = new QBoxLayout(wizard ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    box->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
      ports_[i] = wizard ? Option(this, QStringLiteral("Num_com_port_%1").arg(i),
                                  QStringLiteral("COM%1").arg(i + 1))
                         : Option(this, QStringLiteral("Port_%1").arg(i), QString::number(i + 1));
      // A bare "1" says nothing: the port frame's title no longer reaches it through a parent.
      if (!wizard) ports_[i]->setAccessibleName(QStringLiteral("%1 (port COM%1)").arg(i + 1));
      box->addWidget(ports_[i]);
    }
    TabStopOnChecked(ports_);
  }

  std::vector<QWidget*> Controls() const override { return {ports_[0], ports_[1]}; }

 protected:
  void Show(const PortEntry& entry) override {
    for (int i = 0; i < 2; ++i) {
      if (i == entry.option)
        ports_[i]->setChecked(true);
      else
        ClearOption(ports_[i]);
    }
  }
  void Fill(PortEntry& entry) const override { entry.option = CheckedIndex(ports_); }
  // Back from another transport, the port is chosen again.
  void Left() override {
    for (QRadioButton* p : ports_) ClearOption(p);
  }

 private:
  std::array<QRadioButton*, 2> ports_{};
};

}  // namespace

PortWidget* MakeSerialPortWidget(PortPlace place, const PortServices&, QWidget* parent) {
  return new SerialPortWidget(place, parent);
}

}  // namespace pixelune
