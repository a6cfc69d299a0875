#pragma once
// The port controls of one transport, as the LCD tab and the wizard's second page show them.
// A widget shows a PortEntry and gives one back; what it shows for the stored settings and
// what its checks refuse are its transport's PortRules. A new transport is one widget file
// and one line in MakePortWidget's table.
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "common/controllers.h"
#include "shell/port_rules.h"

namespace pixelune {

class I2cBus;
class Prompts;

// What a port widget may ask of the run: the I2C bus for "Chercher", the prompts to tell.
struct PortServices {
  I2cBus& i2c;
  Prompts& prompts;
};

class PortWidget : public QWidget {
 public:
  PortWidget(PortKind kind, PortPlace place, QWidget* parent);

  PortKind Kind() const { return kind_; }
  // Shows what the stored settings hold (saved.TypeLCD is the type they were stored for).
  void Load(const LcdSettings& saved);
  // The settings were applied: they are what is stored now, the controls as they are.
  void Applied(const LcdSettings& s) { saved_ = s; }
  // A row is chosen (null: none): this widget shows when the row is on its transport, and
  // shows then the controls that row asks for.
  void Choose(const ControllerRow* row);
  // What the controls hold.
  PortEntry Entry() const;
  // What "Appliquer" (or the wizard's "Suivant") would refuse of the controls as they are.
  std::optional<PortRefusal> Check() const;
  // The controls in their reading order, for the keyboard.
  virtual std::vector<QWidget*> Controls() const = 0;
  // "_port.ini", for the controls that offer a list of addresses.
  virtual void FillAddressList(const std::vector<std::string>& /*addresses*/) {}

 protected:
  PortPlace Place() const { return place_; }
  const PortRules& Rules() const { return PortRulesOf(kind_); }
  const LcdSettings& Saved() const { return saved_; }

  virtual void Show(const PortEntry& entry) = 0;
  virtual void Fill(PortEntry& entry) const = 0;
  // The row shown is now `row`, on this transport; `changed` when it was another before.
  virtual void RowShown(const ControllerRow& /*row*/, bool /*changed*/) {}
  // A row of another transport (or none) is chosen.
  virtual void Left() {}

 private:
  PortKind kind_;
  PortPlace place_;
  LcdSettings saved_;
  const ControllerRow* row_ = nullptr;  // the row last shown, on this transport
};

// The widget of a transport's port controls.
PortWidget* MakePortWidget(PortKind kind, PortPlace place, const PortServices& services,
                           QWidget* parent);

// Each defined in its own file.
using PortWidgetMaker = PortWidget* (*)(PortPlace place, const PortServices& services,
                                        QWidget* parent);
PortWidget* MakeSerialPortWidget(PortPlace place, const PortServices& services, QWidget* parent);
PortWidget* MakeParallelPortWidget(PortPlace place, const PortServices& services, QWidget* parent);
PortWidget* MakeI2cPortWidget(PortPlace place, const PortServices& services, QWidget* parent);
PortWidget* MakeNetworkPortWidget(PortPlace place, const PortServices& services, QWidget* parent);

}  // namespace pixelune
