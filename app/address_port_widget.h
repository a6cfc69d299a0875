#pragma once
// A port reached by one address typed in a box (the parallel port's, LCDd's): the box and its
// label, with the same design names on the LCD tab and in the wizard.
#include <QComboBox>
#include <QString>

#include "port_widget.h"

namespace pixelune {

class AddressPortWidget : public PortWidget {
 public:
  // `accessibleName` names the box for a screen reader; its label says "Adresse :".
  AddressPortWidget(PortKind kind, PortPlace place, const QString& accessibleName, QWidget* parent);

  std::vector<QWidget*> Controls() const override { return {address_}; }

 protected:
  QComboBox* Address() const { return address_; }
  void Show(const PortEntry& entry) override;
  void Fill(PortEntry& entry) const override;

 private:
  QComboBox* address_ = nullptr;
};

}  // namespace pixelune
