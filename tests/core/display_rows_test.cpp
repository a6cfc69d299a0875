// Every controller row builds its own driver, and choosing a type on another transport lets
// the one left behind go.
#include <gtest/gtest.h>

#include <set>

#include "common/controllers.h"
#include "fakes/engine_rig.h"

namespace pixelune {
namespace {

using namespace testkit;

TEST(DisplayRows, EachRowBuildsItsOwnDriver) {
  EngineRig r;
  std::set<const DisplayDriver*> seen;
  for (const ControllerRow& row : kControllerRows) {
    SCOPED_TRACE(row.status);
    const DisplayDriver* d = r.drivers.Of(row.type);
    ASSERT_NE(d, nullptr) << "a row without a driver";
    EXPECT_TRUE(seen.insert(d).second) << "two rows share a driver";
    r.settings.TypeLCD = row.type;
    EXPECT_EQ(r.drivers.Current(), d);
  }
  for (const int none : {0, -1, static_cast<int>(kControllerRows.size()) + 1}) {
    r.settings.TypeLCD = static_cast<std::int16_t>(none);
    EXPECT_EQ(r.drivers.Current(), nullptr) << none;
  }
}

TEST(DisplayRows, AnotherTransportLetsTheSerialPortGo) {
  struct Case {
    int next;
    bool held;  // the serial port still open afterwards
  } const cases[] = {
      {kCrystalfontz, true},  // the same channel: its own Open decides
      {kHd44780, false},     {kHd44780I2c, false},
      {kLcdd, false},        {0, false},  // no controller at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    EngineRig r;  // Zarvik on COM 1
    r.drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
    ASSERT_EQ(r.serial.State(), SerialChannel::Link::kOpen);
    r.settings.TypeLCD = static_cast<std::int16_t>(c.next);
    r.drivers.Current();
    EXPECT_EQ(r.serial.State() == SerialChannel::Link::kOpen, c.held);
  }
}

}  // namespace
}  // namespace pixelune
