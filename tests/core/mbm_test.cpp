/*
 * Tests a reader that takes hardware sensor values and names out of two shared memory segments.
 * The reader tests plant bytes in FakeSharedMemory, call the reader, and check both the result and
 * the messages FakePrompts collected, since a failure must be told the right number of times.
 * Whether Probe ran first matters: a probed reader goes on giving the last values once the segment
 * is gone, while an unprobed one falls back to 0 and tells the user. The last tests put the reader
 * behind BuiltinExpander, where the probe result decides whether sensor tokens are replaced.
 */
#include "sources/mbm.h"

#include <gtest/gtest.h>

#include "fakes/fake_shared_memory.h"
#include "fakes/fakes.h"
#include "sources/builtin.h"

namespace pixelune {
namespace {

using namespace testkit;

const std::string kData = kMbmDataSegment;
const std::string kNames = kMbmNamesSegment;

// Members are built in declaration order and the reader takes both fakes in its constructor, so it
// has to come last. Tests plant segments after construction, which works because the reader looks
// at these same objects at call time.
struct MbmRig {
  FakeSharedMemory shm;
  FakePrompts prompts;
  MbmReader reader{shm, prompts};
};

struct ValueCase {
  const char* what;
  MbmKind kind;
  int n;
  SegmentImage image;
  double expected;
};

// A stored 255 reads as 0 for temperatures, voltages and fans. For voltages that check comes
// before rounding, so 255.0 gives 0 while 255.004 gives 255. Exact halves go to the even digit:
// 1.125 is 112.5 hundredths and gives 1.12, 1.375 is 137.5 and gives 1.38. The images for sensors
// 11 and 0 are filled with 0x11, so a read outside the array would show up as a nonzero value.
TEST(MbmSensorValue, ReadsEachKindByTheRules) {
  const ValueCase cases[] = {
      {"a stored 255 temperature", MbmKind::Temp, 3, SegmentImage(200).Temp(3, 255), 0},
      {"a temperature", MbmKind::Temp, 1, SegmentImage(200).Temp(1, 45), 45},
      {"a negative temperature", MbmKind::Temp, 2, SegmentImage(200).Temp(2, -12), -12},
      {"sensor 10 is the last element", MbmKind::Temp, 10, SegmentImage(200).Temp(10, 61), 61},
      {"a stored 255.0 voltage", MbmKind::Volt, 1, SegmentImage(200).Volt(1, 255.0), 0},
      {"1.125 halves to even", MbmKind::Volt, 1, SegmentImage(200).Volt(1, 1.125), 1.12},
      {"1.375 halves to even", MbmKind::Volt, 2, SegmentImage(200).Volt(2, 1.375), 1.38},
      {"3.3 stays", MbmKind::Volt, 3, SegmentImage(200).Volt(3, 3.3), 3.3},
      {"a voltage of 255.004 is a value", MbmKind::Volt, 4, SegmentImage(200).Volt(4, 255.004),
       255},
      {"a stored 255 fan", MbmKind::Fan, 1, SegmentImage(200).Fan(1, 255), 0},
      {"a fan", MbmKind::Fan, 2, SegmentImage(200).Fan(2, 2100), 2100},
      {"freq ignores the number", MbmKind::Freq, 7, SegmentImage(200).Freq(1800), 1800},
      {"charge is not rounded", MbmKind::Charge, 1, SegmentImage(200).Charge(12.5), 12.5},
      {"charge keeps every digit", MbmKind::Charge, 1, SegmentImage(200).Charge(33.3333), 33.3333},
      {"sensor 11", MbmKind::Temp, 11, SegmentImage(200, 0x11), 0},
      {"sensor 0", MbmKind::Fan, 0, SegmentImage(200, 0x11), 0},
  };
  for (const auto& c : cases) {
    // A fresh rig per case keeps a segment held by one reader from answering for the next case.
    // Probe is not called, so the value read has to find the segment by itself.
    MbmRig r;
    r.shm.segments[kData] = c.image.bytes;
    EXPECT_DOUBLE_EQ(r.reader.MbmSensorValue(c.n, c.kind), c.expected) << c.what;
    EXPECT_TRUE(r.prompts.messages.empty()) << c.what;
  }
}

// Index 196 is the last byte copied, even from a 4096-byte segment. The structure is longer than
// that, and its tail must stay zero rather than pick up the 0xAB filler.
TEST(MbmReadData, CopiesExactly197BytesAndZeroFillsAShortSegment) {
  MbmRig r;
  r.shm.segments[kData] = std::vector<std::uint8_t>(4096, 0xAB);
  MbmData d = r.reader.ReadData();
  EXPECT_EQ(d.bytes[196], 0xAB);
  EXPECT_EQ(d.bytes[197], 0);
  EXPECT_EQ(d.bytes[199], 0);

  // 124 bytes: the temperatures and the first fan are there, the rest reads as zero.
  r.shm.segments[kData] = SegmentImage(124).Temp(10, 70).Fan(1, 1500).bytes;
  EXPECT_EQ(r.reader.MbmSensorValue(10, MbmKind::Temp), 70);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Fan), 1500);
  // Fan 2 and the frequency lie past the 124 bytes present. They read as 0 and raise no message,
  // because a short segment counts as a successful reading.
  EXPECT_EQ(r.reader.MbmSensorValue(2, MbmKind::Fan), 0);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Freq), 0);
  EXPECT_TRUE(r.prompts.messages.empty());
}

struct NameCase {
  const char* what;
  std::string field;  // the 11 bytes of temperature name 1
  std::string name;   // SensorName
  std::string entry;  // list entry 1
};

// Trimming takes off blanks but not NULs, so "CPU" padded with NULs stays 11 characters long in
// SensorName, and the list entry then stops at the first NUL. A field of blanks trims to nothing
// and becomes "-1". A field of NULs is not empty after trimming, so its entry is "1 : " without
// the "-1".
TEST(MbmNames, TrimOnlyBlanksAndEndEntriesAtTheFirstNul) {
  // The NULs are built with std::string(count, character) because a plain literal converted to
  // std::string would end at its first NUL.
  const NameCase cases[] = {
      {"eleven blanks", std::string(11, ' '), "-1", "1 : -1"},
      {"CPU and eight NULs", std::string("CPU") + std::string(8, '\0'),
       std::string("CPU") + std::string(8, '\0'), "1 : CPU"},
      {"only NULs", std::string(11, '\0'), std::string(11, '\0'), "1 : "},
      {"blanks around", "  CPU Core ", "CPU Core", "1 : CPU Core"},
      {"Windows-1252 kept", "Bo\xEEtier    ", "Bo\xEEtier", "1 : Bo\xEEtier"},
      {"a full field", "Processeur1", "Processeur1", "1 : Processeur1"},
  };
  for (const auto& c : cases) {
    MbmRig r;
    r.shm.segments[kNames] = SegmentImage(352, ' ').TempName(1, c.field).bytes;
    EXPECT_EQ(r.reader.SensorName(1, MbmKind::Temp), c.name) << c.what;
    EXPECT_EQ(r.reader.FillMbmLists().temp[1], c.entry) << c.what;
  }
}

TEST(MbmNames, FillsTheThreeListsFromTheirFields) {
  MbmRig r;
  // The image is blank, so names that are not set come out as "-1". Ten temperature names and ten
  // fan names of 11 bytes take 220 bytes, which is where the 'X' filler below starts.
  r.shm.segments[kNames] = SegmentImage(352, ' ')
                               .TempName(10, "Chipset")
                               .FanName(1, "Boitier")
                               .FanName(10, "Alim")
                               .bytes;
  // Fields past the fans are not read.
  std::fill(r.shm.segments[kNames].begin() + 220, r.shm.segments[kNames].end(), 'X');
  const MbmLists lists = r.reader.FillMbmLists();
  // Entry 0 holds the invitation to choose, which makes the index of the other entries equal to
  // the sensor number. The size is asserted because the checks below index up to 10.
  ASSERT_EQ(lists.temp.size(), 11u);
  ASSERT_EQ(lists.volt.size(), 11u);
  ASSERT_EQ(lists.fan.size(), 11u);
  for (const auto* list : {&lists.temp, &lists.volt, &lists.fan})
    EXPECT_EQ(list->front(), "S\xE9lectionnez une variable");
  EXPECT_EQ(lists.temp[10], "10 : Chipset");
  EXPECT_EQ(lists.temp[2], "2 : -1");
  EXPECT_EQ(lists.volt[1], "1");
  EXPECT_EQ(lists.volt[10], "10");
  EXPECT_EQ(lists.fan[1], "1 : Boitier");
  EXPECT_EQ(lists.fan[10], "10 : Alim");
  EXPECT_EQ(r.reader.SensorName(1, MbmKind::Volt), "");
  // The SensorName call for a voltage just above is included in this count, so it must answer
  // without touching the segment.
  EXPECT_EQ(r.shm.reads, 20);  // ten temperature names, ten fan names; volts have none
}

TEST(MbmProbe, MissingMonitorIsToldOnceAndLeavesItAbsent) {
  MbmRig r;
  EXPECT_FALSE(r.reader.Probe());
  EXPECT_FALSE(r.reader.MbmPresent());
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, "Pixelune");
  // The literal is split after \xE9 because a hex escape takes in all the hex digits that follow,
  // and "de" would be read as part of it.
  EXPECT_EQ(r.prompts.messages[0].text,
            "Vous n'avez pas lancer motherBoard Monitor.\n\r"
            "Vous ne pourrais pas acc\xE9"
            "der aux variables de Mbm");
  EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Information);

  MbmRig found;
  found.shm.segments[kData] = SegmentImage(200).bytes;
  EXPECT_TRUE(found.reader.Probe());
  EXPECT_TRUE(found.reader.MbmPresent());
  EXPECT_TRUE(found.prompts.messages.empty());
}

// Probe leaves the reader holding the segment, so 47 outlives the removal of the name. Values are
// still read afresh on each call: the rewrite to 47 and the restart with 52 both show without a
// second Probe.
TEST(MbmProbe, ValuesStayAtTheLastOnesAfterTheMonitorQuitsAndFollowARestart) {
  MbmRig r;
  r.shm.segments[kData] = SegmentImage(200).Temp(1, 40).bytes;
  ASSERT_TRUE(r.reader.Probe());
  r.shm.segments[kData] = SegmentImage(200).Temp(1, 47).bytes;  // a later rewrite
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 47);
  r.shm.segments.erase(kData);  // the writer quits and removes the name
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 47);
  r.shm.segments[kData] = SegmentImage(200).Temp(1, 52).bytes;  // and starts again
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 52);
  EXPECT_TRUE(r.prompts.messages.empty());
}

// The message is armed again by a good reading. Three failed ticks give one message, the reading
// of 45 resets that, and the two failures after the removal add one more, for two in all. Without
// a probe the value drops to 0 instead of staying at 45.
TEST(MbmReadData, AMissingSegmentIsToldOnceUntilAReadingSucceeds) {
  MbmRig r;  // no probe: nothing held
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 0);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text, "MBM Data File/Mem could not be opened. Sorry.");
  EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::None);
  EXPECT_EQ(r.prompts.messages[0].buttons, PromptButtons::Ok);

  r.shm.segments[kData] = SegmentImage(200).Temp(1, 45).bytes;
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 45);
  r.shm.segments.erase(kData);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 0);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 0);
  EXPECT_EQ(r.prompts.messages.size(), 2u);
}

// Twenty names fail to read here, yet one message is shown. The names count as NULs rather than
// blanks, hence "1 : " and not "1 : -1".
TEST(MbmNames, AMissingNamesSegmentIsToldOnceWhileTheListsFill) {
  MbmRig r;
  const MbmLists lists = r.reader.FillMbmLists();
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text,
            "Impossible de lire les infos de MBM. V\xE9rifier que MBM est bien lanc\xE9.");
  EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::None);
  EXPECT_EQ(lists.temp[1], "1 : ");  // built from NUL names
  EXPECT_EQ(lists.fan[10], "10 : ");
}

// A selection of 0 is the invitation line and gives no name, whatever its text. Otherwise the text
// decides: "10" at the start gives 10, else the first character is taken, so "3 : CPU" gives
// temp3. A selection of -1 stands for typed text, and empty text gives no name.
TEST(MbmInsertName, NumberIsTenOrTheFirstCharacter) {
  const struct {
    MbmKind kind;
    int selected;
    const char* text;
    std::optional<std::string> name;
  } cases[] = {
      {MbmKind::Temp, 0, "S\xE9lectionnez une variable", std::nullopt},
      {MbmKind::Temp, 10, "10 : Chipset", "temp10"},
      {MbmKind::Temp, 3, "3 : CPU", "temp3"},
      {MbmKind::Fan, 10, "10 : ", "fan10"},
      {MbmKind::Volt, 10, "10", "volt10"},
      {MbmKind::Volt, 1, "1", "volt1"},
      {MbmKind::Temp, -1, "7", "temp7"},   // typed into the field
      {MbmKind::Temp, -1, "1x", "temp1"},  // only "10" takes two characters
      {MbmKind::Temp, -1, "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MbmInsertName(c.kind, c.selected, c.text), c.name)
        << MbmTokenName(c.kind) << " " << c.text;
}

// The expander is given the addresses of the regional settings and the reader, so it is declared
// after both.
struct ExpandWithReader {
  FakeSharedMemory shm;
  FakePrompts prompts;
  FakeRegional regional;
  MbmReader reader{shm, prompts};
  BuiltinExpander expander{{.regional = &regional, .sensors = &reader}};
};

TEST(MbmExpansion, SensorTokensShowTheReaderValues) {
  ExpandWithReader r;
  r.shm.segments[kData] = SegmentImage(200)
                              .Temp(1, 45)
                              .Temp(3, 255)
                              .Temp(10, 61)
                              .Volt(1, 1.125)
                              .Volt(7, 12.1)
                              .Fan(7, 2100)
                              .Freq(1800)
                              .Charge(12.5)
                              .bytes;
  ASSERT_TRUE(r.reader.Probe());
  // Clears the count so that the check below sees the expansion's reads alone.
  r.shm.reads = 0;
  // %%temp10 must be matched before %%temp1, or it would show as 45 followed by a 0. The reader's
  // rules still apply: the stored 255 shows as 0 and 1.125 as 1,12, with the decimal comma coming
  // from the regional settings.
  EXPECT_EQ(r.expander.Expand("%%temp10/%%temp1 %%temp3 %%volt1 %%volt7 %%fan7 %%frq %%charge"),
            "61/45 0 1,12 12,1 2100 1800 12,5");
  EXPECT_EQ(r.shm.reads, 8);  // one reading per token
  // Numbers without a token stay as typed. %%temp11 in particular must not become the value of
  // %%temp1 followed by a 1.
  EXPECT_EQ(r.expander.Expand("%%fan10 %%volt8 %%temp11 %%temp1"), "%%fan10 %%volt8 %%temp11 45");
  EXPECT_TRUE(r.prompts.messages.empty());
}

// Expansion goes by the outcome of the probe, not by whether the segment exists now. A segment
// that appears after a failed Probe is not even read.
TEST(MbmExpansion, TokensStayAsTypedWhenTheProbeFailed) {
  ExpandWithReader r;
  EXPECT_FALSE(r.reader.Probe());
  r.shm.segments[kData] = SegmentImage(200).Temp(1, 45).bytes;  // started too late
  EXPECT_EQ(r.expander.Expand("%%temp1 %%frq %%charge"), "%%temp1 %%frq %%charge");
  EXPECT_EQ(r.shm.reads, 0);
}

}  // namespace
}  // namespace pixelune
