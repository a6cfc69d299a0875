#pragma once
// A display engine wired end to end to the in-memory platform: what it sends can be read
// from the serial port and port log, what it shows from the writer's preview. The serial
// port and file system can be real ones for the tests that need a real peer.
#include <utility>

#include "engine/display_lines.h"
#include "fakes/fakes.h"
#include "output/hd44780.h"
#include "output/line_writer.h"
#include "output/serial_channel.h"
#include "shell/app_context.h"

namespace pixelune::testkit {

template <class Port = FakeSerialPort, class Files = FakeFileSystem>
struct BasicEngineRig {
  // filesArgs construct the file system (a real one takes the executable's folder).
  template <class... FilesArgs>
  explicit BasicEngineRig(LcdSettings s = {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2},
                          FilesArgs&&... filesArgs)
      : settings(std::move(s)), fs(std::forward<FilesArgs>(filesArgs)...) {}

  LcdSettings settings;
  Files fs;
  FakePrompts prompts;
  FakeClock clock;
  Port port;
  FakePortIo io;
  FakeRegional regional;
  SerialChannel serial{port, fs, prompts, clock};
  ParallelHd44780Bus parallel{io, clock};
  FakeTcpSocket tcp;
  FakeI2cBus i2c;
  Pcf8574Bus i2cBus{i2c, settings, clock, prompts};
  DisplayDrivers drivers{{settings, serial, parallel, i2cBus, i2c, clock, tcp, prompts}};
  LineWriter writer{drivers.Choice()};
  DisplayEngine engine{settings, writer, regional};
};

using EngineRig = BasicEngineRig<>;

}  // namespace pixelune::testkit
