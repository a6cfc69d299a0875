// The parallel port's address, typed or picked from "_port.ini".
#include "address_port_widget.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

// An address field whose list of choices can be filled from outside; the rest is the base class's.
class ParallelPortWidget final : public AddressPortWidget {
 public:
  ParallelPortWidget(PortPlace place, QWidget* parent)
      : AddressPortWidget(PortKind::kParallel, place, QStringLiteral("Adresse du port parallèle"),
                          parent) {}

  void FillAddressList(const std::vector<std::string>& addresses) override {
    for (const auto& address : addresses) Address()->addItem(FromCp1252(address));
    // A combo box may select its first item when filled; this and the next line leave no address
    // chosen, clearing one shown earlier.
    Address()->setCurrentIndex(-1);
    Address()->setEditText(QString());
  }
};

}  // namespace

PortWidget* MakeParallelPortWidget(PortPlace place, const PortServices&, QWidget* parent) {
  return new ParallelPortWidget(place, parent);
}

}  // namespace pixelune
