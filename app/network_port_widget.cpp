// Where LCDd listens, as "host:port".
#include "address_port_widget.h"

namespace pixelune {

PortWidget* MakeNetworkPortWidget(PortPlace place, const PortServices&, QWidget* parent) {
  return new AddressPortWidget(PortKind::kNetwork, place, QStringLiteral("Adresse de LCDd"),
                               parent);
}

}  // namespace pixelune
