#pragma once
// What a display row's factory may build its driver over: the run's channels and services.
// One of each channel exists, so types on the same transport share it.
#include "common/lcd_settings.h"
#include "output/hd44780.h"
#include "output/serial_channel.h"
#include "platform/clock.h"
#include "platform/i2c_bus.h"
#include "platform/prompts.h"
#include "platform/tcp_socket.h"

namespace pixelune {

struct DriverInputs {
  const LcdSettings& settings;
  SerialChannel& serial;
  Hd44780Bus& parallel;   // the HD44780 on the parallel port
  Hd44780Bus& i2cModule;  // the HD44780 behind its I2C expander
  I2cBus& i2c;            // the bus itself, for displays that speak I2C directly
  Clock& clock;
  TcpSocket& tcp;
  Prompts& prompts;
};

}  // namespace pixelune
