#pragma once
// A display engine wired end to end to the in-memory platform: what it sends can be read
// from the fake serial port and port log, what it shows from the writer's preview.
#include "engine/display_lines.h"
#include "fakes/fakes.h"
#include "output/hd44780.h"
#include "output/line_writer.h"
#include "output/serial_channel.h"

namespace pixelune::testing {

struct EngineRig {
  explicit EngineRig(LcdSettings s = {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2})
      : settings(std::move(s)) {}

  LcdSettings settings;
  FakeFileSystem fs;
  FakePrompts prompts;
  FakeClock clock;
  FakeSerialPort port;
  FakePortIo io;
  FakeRegional regional;
  SerialChannel serial{port, fs, prompts, clock};
  Hd44780Driver parallel{io, clock};
  LineWriter writer{settings, serial, parallel};
  DisplayEngine engine{settings, writer, regional};
};

}  // namespace pixelune::testing
