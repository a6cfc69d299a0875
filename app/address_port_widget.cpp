#include "address_port_widget.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widget_kit.h"

namespace pixelune {

AddressPortWidget::AddressPortWidget(PortKind kind, PortPlace place, const QString& accessibleName,
                                     QWidget* parent)
    : PortWidget(kind, place, parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  address_ = Combo(this, place == PortPlace::kWizard ? "Combo1" : "Combo3", accessibleName, true);
  // Every address box is as wide as LCDd's, so the tab keeps its size when the type changes.
  FitWidthTo(address_, QStringLiteral("127.0.0.1:13666"));
  row->addWidget(BuddyLabel(this, "Label_adresse", QStringLiteral("Adresse :"),
                            address_->accessibleName(), address_));
  row->addWidget(address_, 1);
}

void AddressPortWidget::Show(const PortEntry& entry) {
  address_->setEditText(FromCp1252(entry.text));
}

void AddressPortWidget::Fill(PortEntry& entry) const {
  entry.text = ToCp1252(address_->currentText());
}

}  // namespace pixelune
