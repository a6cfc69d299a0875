/*
 * Holds what the port controls of each transport share and picks the widget for a transport. Load
 * and Choose set the row shown, through hooks that subclasses fill in. Entry starts from the
 * stored settings and lets Fill put the controls' values over them, so the rest passes through.
 */
#include "port_widget.h"

#include <array>

namespace pixelune {

PortWidget::PortWidget(PortKind kind, PortPlace place, QWidget* parent)
    : QWidget(parent), kind_(kind), place_(place) {
  setObjectName(QStringLiteral("PortControls%1").arg(static_cast<int>(kind)));
}

void PortWidget::Load(const LcdSettings& saved) {
  saved_ = saved;
  const ControllerRow* row = ControllerFor(saved.TypeLCD);
  Show(Rules().Shown(row, saved, place_));
  // A stored row of another transport counts as none, so the next Choose reports a change.
  row_ = row && row->port == kind_ ? row : nullptr;
  if (row_) RowShown(*row_, false);
}

void PortWidget::Choose(const ControllerRow* row) {
  if (!row || row->port != kind_) {
    hide();
    Left();
    return;
  }
  const bool changed = row != row_;
  row_ = row;
  // The row's own controls first: the window grows to what is shown once this appears.
  RowShown(*row, changed);
  show();
}

PortEntry PortWidget::Entry() const {
  PortEntry entry;
  entry.values = saved_;
  Fill(entry);
  return entry;
}

std::optional<PortRefusal> PortWidget::Check() const {
  // Take gets a scratch copy, so checking leaves saved_ alone.
  LcdSettings scratch = saved_;
  return Rules().Take(row_, Entry(), place_, scratch);
}

PortWidget* MakePortWidget(PortKind kind, PortPlace place, const PortServices& services,
                           QWidget* parent) {
  // In the order of PortKind.
  static constexpr std::array<PortWidgetMaker, kPortKinds> makers = {
      MakeSerialPortWidget, MakeParallelPortWidget, MakeI2cPortWidget, MakeNetworkPortWidget};
  return makers[static_cast<std::size_t>(kind)](place, services, parent);
}

}  // namespace pixelune
