#include "output/hd44780_emulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display_lines.h"
#include "fakes/fakes.h"
#include "output/hd44780.h"
#include "output/hd44780_display.h"
#include "shell/app_context.h"

namespace pixelune {
namespace {

using testkit::FakeClock;
using Rows = std::vector<std::string>;

// The driver wired straight to a module that checks the waits against the fake clock.
struct Module {
  FakeClock clock;
  Hd44780Emulator lcd{{.clock = &clock}};
  ParallelHd44780Bus driver{lcd, clock};
};

TEST(Hd44780Emulator, InitLeavesAClearedDisplayOnWithABlinkingCursor) {
  Module m;
  m.driver.Initialise();
  m.driver.Instruction(Hd44780CellAddress(1, 2));
  m.driver.Characters("old");
  m.driver.Initialise();

  EXPECT_EQ(m.lcd.Overruns(), 0);
  EXPECT_TRUE(m.lcd.DisplayOn());
  EXPECT_TRUE(m.lcd.CursorOn());
  EXPECT_TRUE(m.lcd.BlinkOn());
  EXPECT_TRUE(m.lcd.EightBit());
  EXPECT_TRUE(m.lcd.TwoLines());
  EXPECT_TRUE(m.lcd.Increment());
  EXPECT_FALSE(m.lcd.ShiftsDisplay());
  EXPECT_EQ(m.lcd.AddressCounter(), 0);
  EXPECT_EQ(m.lcd.Screen(20, 4), Rows(4, std::string(20, ' ')));
  // The next character lands at line 1 column 1.
  m.driver.Characters("X");
  EXPECT_EQ(m.lcd.Screen(16, 2)[0], "X" + std::string(15, ' '));
}

TEST(Hd44780Emulator, PowersUpBlankAndOff) {
  Hd44780Emulator lcd;
  EXPECT_FALSE(lcd.DisplayOn());
  EXPECT_FALSE(lcd.TwoLines());
  EXPECT_EQ(lcd.Screen(16, 2), Rows(2, std::string(16, ' ')));
}

// Four lines written the way the refresh cycle writes them on a module of each geometry.
TEST(Hd44780Emulator, FourGotoAndWriteLinesFillTheirRows) {
  for (int columns : {16, 20}) {
    for (int lines : {2, 4}) {
      Module m;
      m.driver.Initialise();
      m.driver.Instruction(0x0F);
      Rows want;
      for (int i = 0; i < lines; ++i) {
        std::string text(static_cast<std::size_t>(columns), ' ');
        for (int c = 0; c < columns; ++c)
          text[static_cast<std::size_t>(c)] = static_cast<char>('A' + (i * 7 + c) % 26);
        want.push_back(text);
        m.driver.Instruction(Hd44780CellAddress(i, 0));
        m.driver.Instruction(0x0C);
        m.driver.Characters(text);
      }
      SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(lines));
      EXPECT_EQ(m.lcd.Screen(columns, lines), want);
      EXPECT_EQ(m.lcd.Overruns(), 0);
      EXPECT_FALSE(m.lcd.CursorOn());
      EXPECT_EQ(m.lcd.CharactersTaken(), columns * lines);
      if (lines == 4) {
        // Lines 3 and 4 start at 0x14 and 0x54 whatever the width.
        EXPECT_EQ(m.lcd.DdramAt(0x14), static_cast<std::uint8_t>(want[2][0]));
        EXPECT_EQ(m.lcd.DdramAt(0x54), static_cast<std::uint8_t>(want[3][0]));
      }
      if (columns == 16 && lines == 4) {
        // The four addresses between line 1 and line 3 are not shown.
        EXPECT_EQ(m.lcd.DdramAt(0x10), ' ');
        EXPECT_EQ(m.lcd.DdramAt(0x13), ' ');
      }
    }
  }
}

TEST(Hd44780Emulator, RefreshCycleHidesTheCursorBeforeEachLine) {
  FakeClock clock;
  Hd44780Emulator lcd{{.clock = &clock}};
  LcdSettings settings{.TypeLCD = kHd44780, .COM = 888, .C = 20, .L = 4};
  testkit::FakeSerialPort port;
  testkit::FakeFileSystem fs;
  testkit::FakePrompts prompts;
  testkit::FakeRegional regional;
  SerialChannel serial{port, fs, prompts, clock};
  ParallelHd44780Bus driver{lcd, clock, settings};
  NoTcpSocket tcp;
  NoI2cBus i2c;
  DisplayDrivers drivers{{settings, serial, driver, driver, i2c, clock, tcp, prompts}};
  LineWriter writer{drivers.Choice()};
  DisplayEngine engine{settings, writer, regional};

  engine.ApplyLines({"Pixelune", "M\xE9moire libre", "", "12345678901234567890"},
                    {"1", "1", "1", "1"});
  EXPECT_TRUE(lcd.CursorOn());
  EXPECT_TRUE(lcd.BlinkOn());

  const int before = lcd.InstructionsTaken();
  engine.RefreshTick();
  EXPECT_FALSE(lcd.CursorOn());
  // Per line: the go-to and the cursor-off instruction.
  EXPECT_EQ(lcd.InstructionsTaken() - before, 8);
  EXPECT_EQ(lcd.Screen(20, 4), (Rows{"Pixelune            ", "M\xE9moire libre       ",
                                     "                    ", "12345678901234567890"}));
  EXPECT_EQ(lcd.Overruns(), 0);
  EXPECT_EQ(serial.HasPending(), false);
}

TEST(Hd44780Emulator, TakesAByteOnlyOnTheFallingEdgeOfE) {
  Hd44780Emulator lcd;
  struct Write {
    std::uint16_t address;
    std::uint8_t value;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    int instructions, characters;
    std::uint8_t ac;
  };
  const Case cases[] = {
      // Control 0x08: E high, RS instruction; 0x09: E falls.
      {"instruction", {{0x378, 0x85}, {0x37A, 0x08}, {0x37A, 0x09}}, 1, 0, 0x05},
      // E rising alone does nothing; the byte on the lines when E falls counts.
      {"rising edge", {{0x37A, 0x09}, {0x378, 0x85}, {0x37A, 0x08}, {0x378, 0x86}}, 0, 0, 0},
      {"late data", {{0x37A, 0x08}, {0x378, 0x86}, {0x37A, 0x09}}, 1, 0, 0x06},
      // Bit 3 cleared: RS high, the data register.
      {"character", {{0x378, 'A'}, {0x37A, 0x00}, {0x37A, 0x01}}, 0, 1, 0x01},
      // Data written while E stays low is never taken.
      {"no strobe", {{0x37A, 0x01}, {0x378, 'A'}, {0x378, 'B'}}, 0, 0, 0},
      // Another port's registers are not this module's.
      {"other port", {{0x278, 0x85}, {0x27A, 0x08}, {0x27A, 0x09}}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Hd44780Emulator fresh;
    for (const auto& w : c.writes) fresh.WritePort(w.address, w.value);
    EXPECT_EQ(fresh.InstructionsTaken(), c.instructions) << c.name;
    EXPECT_EQ(fresh.CharactersTaken(), c.characters) << c.name;
    EXPECT_EQ(fresh.AddressCounter(), c.ac) << c.name;
  }
  // Reads give back what was last written, as the driver's read-modify-write expects.
  lcd.WritePort(0x37A, 0xF7);
  lcd.WritePort(0x378, 0x42);
  EXPECT_EQ(lcd.ReadPort(0x37A), 0xF7);
  EXPECT_EQ(lcd.ReadPort(0x378), 0x42);
}

TEST(Hd44780Emulator, AddressCounterRunsFromTheEndOfOneLineIntoTheNext) {
  Module m;
  m.driver.Initialise();
  std::string text;
  for (int i = 0; i < 45; ++i) text += static_cast<char>('0' + i % 43);
  m.driver.Characters(text);
  // 0x00-0x27 is line 1 (rows 1 and 3 of a 20x4), then 0x40 onwards is line 2.
  const Rows screen = m.lcd.Screen(20, 4);
  EXPECT_EQ(screen[0], text.substr(0, 20));
  EXPECT_EQ(screen[2], text.substr(20, 20));
  EXPECT_EQ(screen[1], text.substr(40, 5) + std::string(15, ' '));
  EXPECT_EQ(m.lcd.AddressCounter(), 0x45);

  // And from the end of line 2 back to the start of line 1.
  m.driver.Instruction(Hd44780CellAddress(1, 39));
  m.driver.Characters("yz");
  EXPECT_EQ(m.lcd.DdramAt(0x67), 'y');
  EXPECT_EQ(m.lcd.DdramAt(0x00), 'z');
}

TEST(Hd44780Emulator, ShiftAndEntryModeInstructions) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> instructions;
    std::string text;
    std::string row1;  // of a 16x2 after writing text at 0x00
  };
  const Case cases[] = {
      {"decrementing entry", {0x04, 0x83}, "abcd", "dcba            "},
      {"display shift left", {0x18}, "abcd", "bcd             "},
      {"display shift right", {0x1C}, "abcd", " abcd           "},
      {"cursor right", {0x14}, "ab", " ab             "},
      {"display off", {0x08}, "abcd", "                "},
      {"home undoes the shift", {0x18, 0x18, 0x02}, "abcd", "abcd            "},
  };
  for (const auto& c : cases) {
    Module m;
    m.driver.Initialise();
    for (std::uint8_t i : c.instructions) {
      m.lcd.WritePort(0x37A, 0x08);
      m.lcd.WritePort(0x378, i);
      m.driver.Strobe(InstructionWaitNs(i));
    }
    m.driver.Characters(c.text);
    EXPECT_EQ(m.lcd.Screen(16, 2)[0], c.row1) << c.name;
    EXPECT_EQ(m.lcd.Overruns(), 0) << c.name;
  }
}

TEST(Hd44780Emulator, FourBitBusTakesTwoNibblesPerByte) {
  Hd44780Emulator lcd;
  auto send = [&](bool data, std::uint8_t value) { lcd.Latch(data, value); };
  send(false, 0x38);  // 8-bit, two lines
  send(false, 0x28);  // to 4 bits (one transfer, still 8-bit)
  send(false, 0x00);  // display on: 0x0C as two nibbles
  send(false, 0xC0);
  send(true, 0x40);  // 'A'
  send(true, 0x10);
  EXPECT_FALSE(lcd.EightBit());
  EXPECT_TRUE(lcd.DisplayOn());
  EXPECT_EQ(lcd.Screen(16, 2)[0][0], 'A');
}

TEST(Hd44780Emulator, LosesBytesSentTooSoon) {
  // A byte right after clear display, before its 1.52 ms, is lost.
  {
    Module m;
    m.driver.Initialise();
    m.lcd.WritePort(0x37A, 0x08);
    m.lcd.WritePort(0x378, 0x01);
    m.driver.Strobe(100'000);
    m.driver.Characters("A");
    EXPECT_EQ(m.lcd.Overruns(), 1);
    EXPECT_EQ(m.lcd.CharactersTaken(), 0);
  }
  // So is a byte whose E pulse is shorter than 450 ns.
  {
    Module m;
    m.driver.Initialise();
    m.lcd.WritePort(0x37A, 0xF7);
    m.lcd.WritePort(0x378, 'A');
    m.lcd.WritePort(0x37A, 0xF6);
    m.clock.Pause(200);
    m.lcd.WritePort(0x37A, 0xF7);
    EXPECT_EQ(m.lcd.Overruns(), 1);
  }
  // And the second 0x30 of the wake-up sequence within 4.1 ms of the first.
  {
    Module m;
    for (int i = 0; i < 2; ++i) {
      m.lcd.WritePort(0x37A, 0x08);
      m.lcd.WritePort(0x378, 0x30);
      m.driver.Strobe(1'000'000);
    }
    EXPECT_EQ(m.lcd.Overruns(), 1);
  }
}

TEST(Hd44780Emulator, BidirectionalPortWithDirectionBitSetFloatsTheDataLines) {
  // The driver's 0xF7 sets control bit 5: a PS/2 or ECP port then stops driving its data lines.
  FakeClock clock;
  Hd44780Emulator lcd{{.bidirectional = true, .clock = &clock}};
  ParallelHd44780Bus driver{lcd, clock};
  driver.Initialise();
  driver.Characters("Hi");
  EXPECT_EQ(lcd.Screen(16, 2)[0].substr(0, 2), "\xFF\xFF");
}

}  // namespace
}  // namespace pixelune
