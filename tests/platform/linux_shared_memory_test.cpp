// The reader over real POSIX shared memory: segments this test writes, and the bridge
// running as a separate writer process.
#include "linux_shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "bridge.h"
#include "fakes/fake_shared_memory.h"
#include "fakes/fakes.h"
#include "platform/sensors_process.h"
#include "segments.h"
#include "sources/builtin.h"
#include "sources/mbm.h"

namespace pixelune {
namespace {

using namespace testkit;

// Writes objects under a prefix of its own and removes them at the end.
struct Writer {
  std::string prefix = UniqueShmPrefix();
  // May hold a name twice after repeated Puts; the second unlink simply fails and is ignored.
  std::vector<std::string> objects;
  // Runs also when a failed assertion leaves the test early, so no object outlives it.
  ~Writer() {
    for (const auto& o : objects) ::shm_unlink(o.c_str());
  }
  // Rewrites the object in place, as a writer that keeps one object does.
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string object = "/" + prefix + name;
    objects.push_back(object);
    // Without O_EXCL or O_TRUNC an existing object is opened as it is. It stays the same object,
    // so a reader that already holds it sees the new bytes.
    const int fd = ::shm_open(object.c_str(), O_CREAT | O_RDWR, 0600);
    // A failed assertion in this helper leaves only Put; the calling test carries on.
    ASSERT_GE(fd, 0);
    // Sets the exact size, shrinking too, so no tail of a longer earlier image remains after the
    // write.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  // Takes away the name only. Whoever has the object open keeps its memory, and the next Put under
  // this name creates a new object.
  void Remove(const std::string& name) { ::shm_unlink(("/" + prefix + name).c_str()); }
};

TEST(LinuxSharedMemory, ShortSegmentsReadAsZerosAndLongOnesAreCut) {
  Writer w;
  LinuxSharedMemory shm(w.prefix);
  // A missing object is reported as such, unlike the object of size 0 below, which exists and
  // reads as zeros.
  EXPECT_FALSE(shm.Read("missing", 16));
  EXPECT_FALSE(shm.Hold("missing"));

  const struct { std::size_t size; } cases[] = {{0}, {1}, {100}, {197}, {200}, {4096}, {70000}};
  for (const auto& c : cases) {
    w.Put("seg", std::vector<std::uint8_t>(c.size, 0x5A));
    const auto bytes = shm.Read("seg", 197);
    ASSERT_TRUE(bytes) << c.size;
    ASSERT_EQ(bytes->size(), 197u);
    // With 100 bytes written, 0 to 99 hold 0x5A and 100 to 196 are zero; with 200, the last three
    // are cut off.
    for (std::size_t i = 0; i < 197; ++i)
      ASSERT_EQ((*bytes)[i], i < c.size ? 0x5A : 0) << c.size << " at " << i;
  }
}

TEST(LinuxSharedMemory, AHeldSegmentKeepsTheLatestValuesAndARepublishedOneIsFollowed) {
  Writer w;
  LinuxSharedMemory shm(w.prefix);
  FakePrompts prompts;
  MbmReader reader(shm, prompts);
  w.Put(kMbmDataSegment, SegmentImage(200).Temp(1, 40).bytes);
  ASSERT_TRUE(reader.Probe());

  // A writer that replaces its object on every rewrite, then quits.
  sensors::SegmentWriter replacing(w.prefix);
  sensors::Published p;
  p.temp[0] = 47;
  // Publish returns an error text, so an empty string means success.
  ASSERT_EQ(replacing.Publish(kMbmDataSegment, sensors::DataImage(p)), "");
  // The name now leads to another object. A reader that stayed with the one it held would still
  // answer 40.
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), 47);
  replacing.Remove(kMbmDataSegment);
  EXPECT_FALSE(ShmExists("/" + w.prefix + kMbmDataSegment));
  // The name is gone, so 47 can come only from what the reader kept.
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), 47);

  // One that writes in place and quits.
  w.Put(kMbmDataSegment, SegmentImage(200).Temp(1, 52).bytes);
  // The removed name exists again as a new object, and the reader must leave the held one for it.
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), 52);
  // 53 is written and the name removed with no read between. The reader must therefore find it in
  // the object it holds; a copy saved at the last read would give 52.
  w.Put(kMbmDataSegment, SegmentImage(200).Temp(1, 53).bytes);
  w.Remove(kMbmDataSegment);
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), 53);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST(SegmentWriter, EachImageReplacesTheSegmentWholeAndNothingIsLeftBehind) {
  const std::string prefix = UniqueShmPrefix();
  const std::string object = "/" + prefix + kMbmDataSegment;
  sensors::SegmentWriter writer(prefix);
  ASSERT_EQ(writer.Publish(kMbmDataSegment, std::vector<std::uint8_t>(200, 1)), "");
  // Opened before the second Publish, this descriptor stays with the first image whatever happens
  // to the name.
  const int old = ::shm_open(object.c_str(), O_RDONLY, 0);
  ASSERT_GE(old, 0);
  ASSERT_EQ(writer.Publish(kMbmDataSegment, std::vector<std::uint8_t>(200, 2)), "");
  // A reader inside the old image never sees the new bytes arrive in it.
  EXPECT_EQ(ReadSharedObject(old, 200), std::vector<std::uint8_t>(200, 1));
  ::close(old);
  // Opening by name again reaches the replacement, whole and with the new bytes.
  const int now = ::shm_open(object.c_str(), O_RDONLY, 0);
  ASSERT_GE(now, 0);
  EXPECT_EQ(ReadSharedObject(now, 200), std::vector<std::uint8_t>(200, 2));
  ::close(now);
  writer.Remove(kMbmDataSegment);
  EXPECT_FALSE(ShmExists(object));
  // glibc keeps POSIX shared memory objects as files here. A temporary object left under this
  // test's unique prefix would show up; rfind from position 0 matches only at the start of the
  // name.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
    EXPECT_EQ(entry.path().filename().string().rfind(prefix, 0), std::string::npos) << entry.path();
}

#ifdef PIXELUNE_SENSORS

Bridge StartBridge(const std::string& prefix, std::vector<std::string> args) {
  // The shared options go in front of the test's own. The interval is in milliseconds, so segments
  // are rewritten about ten times a second.
  args.insert(args.begin(), {"--shm-prefix", prefix, "--interval", "100"});
  return Bridge(PIXELUNE_SENSORS, args);
}

bool BothPublished(const std::string& prefix) {
  // Readers need the data and the names, which are separate objects, so waiting for one would let
  // a test start too early. A false result means that at least one is absent, not both.
  return ShmExists("/" + prefix + kMbmDataSegment) && ShmExists("/" + prefix + kMbmNamesSegment);
}

TEST(SensorsBridge, ItsSegmentsReadByTheEdgeCasesOfTheReader) {
  const std::string prefix = UniqueShmPrefix();
  Bridge bridge =
      StartBridge(prefix, {"--set",  "temp1=45",    "--set", "temp3=255",   "--set",  "temp10=61",
                           "--set",  "volt1=1.125", "--set", "volt2=1.375", "--set",  "volt3=3.3",
                           "--set",  "volt4=255",   "--set", "fan2=2100",   "--set",  "fan10=900",
                           "--set",  "freq=1800",   "--set", "charge=12.5", "--name", "temp1=CPU",
                           "--name", "fan1=Boitier"});
  ASSERT_TRUE(WaitFor([&] { return BothPublished(prefix); })) << bridge.Err();

  LinuxSharedMemory shm(prefix);
  FakePrompts prompts;
  FakeRegional regional;
  MbmReader reader(shm, prompts);
  ASSERT_TRUE(reader.Probe());
  // 255 marks an empty slot and reads as 0, as do slots never set. Voltages are rounded to two
  // decimals with ties going to the even digit: 1.125 gives 1.12 and 1.375 gives 1.38. Freq
  // ignores the slot number, so 9 still gives 1800.
  const struct {
    MbmKind kind;
    int n;
    double expected;
  } values[] = {{MbmKind::Temp, 1, 45},  {MbmKind::Temp, 3, 0},    {MbmKind::Temp, 10, 61},
                {MbmKind::Temp, 2, 0},   {MbmKind::Volt, 1, 1.12}, {MbmKind::Volt, 2, 1.38},
                {MbmKind::Volt, 3, 3.3}, {MbmKind::Volt, 4, 0},    {MbmKind::Fan, 2, 2100},
                {MbmKind::Fan, 1, 0},    {MbmKind::Freq, 9, 1800}, {MbmKind::Charge, 1, 12.5}};
  for (const auto& v : values)
    EXPECT_DOUBLE_EQ(reader.MbmSensorValue(v.n, v.kind), v.expected) << MbmTokenName(v.kind) << v.n;

  const MbmLists lists = reader.FillMbmLists();
  // List positions match slot numbers, so entry 1 belongs to slot 1.
  EXPECT_EQ(lists.temp[1], "1 : CPU");
  EXPECT_EQ(lists.temp[2], "2 : -1");  // eleven blanks
  // fan1 was given a name but no value, and the name is listed all the same.
  EXPECT_EQ(lists.fan[1], "1 : Boitier");

  BuiltinExpander expander({.regional = &regional, .sensors = &reader});
  // %%temp10 must be read whole: taken as %%temp1 followed by a 0 it would give 450. %%fan10 stays
  // as typed although the bridge was given a value for it. The fake regional settings supply the
  // decimal comma.
  EXPECT_EQ(expander.Expand("%%temp10 %%temp1 %%fan10 %%volt8 %%volt1 %%charge"),
            "61 45 %%fan10 %%volt8 1,12 12,5");

  // The bridge stops and removes its names; the values stay at the last ones.
  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.Wait(), 0) << bridge.Err();
  EXPECT_FALSE(ShmExists("/" + prefix + kMbmDataSegment));
  EXPECT_FALSE(ShmExists("/" + prefix + kMbmNamesSegment));
  // The same reader is still in use, so these values come from the segment it held before the
  // names went away.
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), 45);
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Charge), 12.5);
  EXPECT_TRUE(prompts.messages.empty());

  // A bridge started again is followed.
  Bridge again = StartBridge(prefix, {"--set", "temp1=50"});
  // Polls through the old reader, which goes on answering 45 until it moves to the new bridge's
  // segment.
  ASSERT_TRUE(WaitFor([&] { return reader.MbmSensorValue(1, MbmKind::Temp) == 50; }))
      << again.Err();
  again.Signal(SIGINT);
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_FALSE(BothPublished(prefix));
}

// Two bridges on the same segments would overwrite each other's values every second: the
// second says which one runs and stops, and one on other segments runs beside it.
TEST(SensorsBridge, ASecondOneOnTheSameSegmentsNamesTheFirstAndExitsTwo) {
  const std::string prefix = UniqueShmPrefix();
  Bridge first = StartBridge(prefix, {"--set", "temp1=45"});
  // The first bridge must be up before the second starts; otherwise either could win and the test
  // would depend on timing.
  ASSERT_TRUE(WaitFor([&] { return BothPublished(prefix); })) << first.Err();
  Bridge second = StartBridge(prefix, {"--set", "temp1=99"});
  // Status 2 sets this case apart from wrong arguments, which end with 1.
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_NE(second.Err().find("(pid " + std::to_string(first.Pid()) + ")"), std::string::npos)
      << second.Err();
  LinuxSharedMemory shm(prefix);
  FakePrompts prompts;
  MbmReader reader(shm, prompts);
  ASSERT_TRUE(reader.Probe());
  // Still the first bridge's 45, not the 99 given to the second.
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), 45);

  const std::string other = UniqueShmPrefix();
  Bridge beside = StartBridge(other, {});
  EXPECT_TRUE(WaitFor([&] { return BothPublished(other); })) << beside.Err();
  // Once the first has stopped, a new one takes its place.
  first.Signal(SIGTERM);
  // Waiting for the exit matters: a successor started while the first still runs would be refused
  // like the second.
  EXPECT_EQ(first.Wait(), 0);
  Bridge next = StartBridge(prefix, {"--set", "temp1=50"});
  EXPECT_TRUE(WaitFor([&] { return reader.MbmSensorValue(1, MbmKind::Temp) == 50; })) << next.Err();
  for (Bridge* b : {&beside, &next}) {
    b->Signal(SIGTERM);
    EXPECT_EQ(b->Wait(), 0) << b->Err();
  }
}

TEST(SensorsBridge, WithoutChipsItStillPublishesCpuSpeedAndLoad) {
  Bridge list(PIXELUNE_SENSORS, {"--list"});
  ASSERT_EQ(list.Wait(), 0) << list.Err();
  // On a machine with chips the slots could be filled, and the checks for empty ones below would
  // not hold.
  if (list.Out().find("no sensor chips found") == std::string::npos)
    GTEST_SKIP() << "this machine has sensor chips";
  EXPECT_NE(list.Out().find("CPU speed"), std::string::npos);

  const std::string prefix = UniqueShmPrefix();
  Bridge bridge = StartBridge(prefix, {});
  ASSERT_TRUE(WaitFor([&] { return BothPublished(prefix); })) << bridge.Err();
  EXPECT_NE(bridge.Err().find("no sensor chips found"), std::string::npos) << bridge.Err();
  LinuxSharedMemory shm(prefix);
  FakePrompts prompts;
  MbmReader reader(shm, prompts);
  ASSERT_TRUE(reader.Probe());
  const MbmData data = reader.ReadData();
  for (int n = 1; n <= 10; ++n) {
    // ReadData gives the raw 255 of an empty slot, where MbmSensorValue would turn it into 0.
    EXPECT_EQ(data.Temperature(n), 255) << n;  // unused slots
    EXPECT_EQ(data.Fan(n), 255) << n;
    EXPECT_EQ(data.Voltage(n), 255.0) << n;
  }
  EXPECT_GT(data.CpuSpeed(), 0);
  // An idle machine may report a load of 0, so only the speed has to be above zero.
  EXPECT_GE(data.CpuLoad(), 0);
  EXPECT_LE(data.CpuLoad(), 100);
  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.Wait(), 0);
}

TEST(SensorsBridge, FollowsTheProgramConventions) {
  // `out` and `err` are the beginnings of the two streams, and an empty string demands an empty
  // stream. Help and version thus leave the error stream silent, and errors print nothing on the
  // output.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "Utilisation : pixelune-sensors", ""},
      {{"--version"}, 0, "pixelune-sensors ", ""},
      {{"--bogus"},
       1,
       "",
       "pixelune-sensors: option inconnue : « --bogus »\nUtilisation : pixelune-sensors"},
      {{"--set", "temp1=warm"},
       1,
       "",
       "pixelune-sensors: valeur incorrecte pour --set : « temp1=warm » (attendu : temp en "
       "nombre entier)"},
      {{"--interval", "10"},
       1,
       "",
       "pixelune-sensors: valeur incorrecte pour --interval : « 10 » (attendu : des "
       "millisecondes"},
      {{"--map", "/nonexistent/pixelune.map"},
       1,
       "",
       "pixelune-sensors: impossible de lire /nonexistent/pixelune.map : fichier ou dossier "
       "absent\n"},
  };
  for (const auto& c : cases) {
    Bridge b(PIXELUNE_SENSORS, c.args);
    EXPECT_EQ(b.Wait(), c.status) << c.args[0];
    // rfind with position 0 returns 0 only if the text starts with the expected words, so the rest
    // of a message may change freely.
    if (*c.out)
      EXPECT_EQ(b.Out().rfind(c.out, 0), 0u) << b.Out();
    else
      EXPECT_EQ(b.Out(), "") << c.args[0];
    if (*c.err)
      EXPECT_EQ(b.Err().rfind(c.err, 0), 0u) << b.Err();
    else
      EXPECT_EQ(b.Err(), "") << c.args[0];
  }
}

TEST(SensorsBridge, ABadMapFileLineIsNamed) {
  TempDir tmp;
  const std::string path = (tmp / "map").string();
  tmp.Write("map", "# slots\ntemp1 = Core 0\nfan11 = CPU Fan\n");
  Bridge b(PIXELUNE_SENSORS, {"--map", path});
  EXPECT_EQ(b.Wait(), 1);
  EXPECT_NE(b.Err().find(std::string(path) + " : ligne 3 : emplacement inconnu « fan11 »"),
            std::string::npos)
      << b.Err();
}

#endif

}  // namespace
}  // namespace pixelune
