// The MBM panel: probe at load, the three sensor lists, their insert buttons, and the
// sensor tokens on the preview.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "fakes/fake_shared_memory.h"
#include "gui_rig.h"
#include "lcd_preview.h"

namespace pixelune {
namespace {

using namespace testkit;

// The lists, buttons and preview are tested against in-memory segments. The fake is a member of
// this struct, so it exists only once the base is built; the body therefore sets the service
// pointer first and then builds the context from services that already hold it.
struct MbmRig : GuiRig {
  FakeSharedMemory shm;
  explicit MbmRig(bool running, const ParamFields& p = {}) : GuiRig(p) {
    if (running) {
      // Temperatures 1 and 10 are the two ends of the slot range. Only fan 2 gets a speed, which
      // leaves fan 10 without a reading for the preview test.
      shm.segments[kMbmDataSegment] =
          SegmentImage(200).Temp(1, 45).Temp(10, 61).Fan(2, 2100).Charge(12.5).bytes;
      // The image is filled with spaces, so a slot given no name here reads as blanks. "CPU" is
      // followed by eight NULs, which must not show up in the list entry "1 : CPU". The byte EE is
      // î in Latin-1, and the escape ends there because t is not a hex digit.
      shm.segments[kMbmNamesSegment] = SegmentImage(352, ' ')
                                           .TempName(1, std::string("CPU") + std::string(8, '\0'))
                                           .FanName(1, "Bo\xEEtier")
                                           .bytes;
    }
    services.sharedMemory = &shm;
    ctx = std::make_unique<AppContext>(services);
  }
  QComboBox* List(const char* name) const { return Find<QComboBox>(name); }
  QString Line1() const { return Find<QLineEdit>("Text5_0")->text(); }
};

TEST(MbmPanel, ARunningMonitorEnablesThePanelWithItsListsFilled) {
  MbmRig r(true);
  ASSERT_TRUE(r.Open());
  EXPECT_TRUE(r.prompts.messages.empty());
  EXPECT_TRUE(r.window->MbmPresent());
  for (const char* on : {"MBM", "Frame11", "Frame7", "Fan", "mbm_inser_temp", "mbm_inser_volt",
                         "mbm_inser_fan", "mbm_frequence", "mbm_charge"})
    EXPECT_TRUE(r.Find(on)->isEnabled()) << on;
  for (const char* list : {"mbm_temp", "mbm_volt", "mbm_fan"}) {
    // Eleven entries are the prompt at index 0 plus ten slots, so index n is slot n.
    ASSERT_EQ(r.List(list)->count(), 11) << list;
    EXPECT_EQ(r.List(list)->currentIndex(), 0) << list;
    EXPECT_EQ(r.List(list)->currentText(), QStringLiteral("Sélectionnez une variable")) << list;
  }
  EXPECT_EQ(r.List("mbm_temp")->itemText(1), QStringLiteral("1 : CPU"));
  EXPECT_TRUE(r.Find("mbm_emplacements")->isHidden()) << "a bridge's slots are its own";
  // Slots without a name are still listed: temperature 2 shows -1 in place of the name, while
  // voltage 10 shows its bare number.
  EXPECT_EQ(r.List("mbm_temp")->itemText(2), QStringLiteral("2 : -1"));
  EXPECT_EQ(r.List("mbm_volt")->itemText(10), QStringLiteral("10"));
  EXPECT_EQ(r.List("mbm_fan")->itemText(1), QStringLiteral("1 : Boîtier"));
}

TEST(MbmPanel, AnAbsentMonitorIsToldAndDisablesThePanel) {
  MbmRig r(false);
  ASSERT_TRUE(r.Open());
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks the opening sentence and
  // leaves the rest of the message free.
  EXPECT_EQ(r.prompts.messages[0].text.rfind("Vous n'avez pas lancer motherBoard Monitor.", 0), 0u);
  EXPECT_FALSE(r.window->MbmPresent());
  for (const char* off : {"MBM", "Frame11", "Frame7", "Fan", "mbm_inser_temp", "mbm_inser_volt",
                          "mbm_inser_fan", "mbm_frequence", "mbm_charge"})
    EXPECT_FALSE(r.Find(off)->isEnabled()) << off;
  // Without a monitor not even the prompt entry is added.
  EXPECT_EQ(r.List("mbm_temp")->count(), 0);
}

TEST(MbmPanel, InsertButtonsFollowTheListAndSelectThePromptAgain) {
  MbmRig r(true);
  ASSERT_TRUE(r.Open());
  // The rows run in order on one window, and an empty `appended` means the click must leave the
  // line as it was. Slots 10 check that both digits reach the token.
  const struct {
    const char* list;
    const char* button;
    int select;  // -1: type `typed` into the field instead
    const char* typed;
    const char* appended;
  } clicks[] = {
      {"mbm_temp", "mbm_inser_temp", 0, "", ""},
      {"mbm_temp", "mbm_inser_temp", 10, "", "%%temp10"},
      {"mbm_temp", "mbm_inser_temp", 3, "", "%%temp3"},
      {"mbm_temp", "mbm_inser_temp", -1, "7", "%%temp7"},
      {"mbm_temp", "mbm_inser_temp", -1, "", ""},
      {"mbm_fan", "mbm_inser_fan", 10, "", "%%fan10"},
      {"mbm_volt", "mbm_inser_volt", 10, "", "%%volt10"},
      {"mbm_volt", "mbm_inser_volt", 2, "", "%%volt2"},
  };
  // Grows with each row, so a click that replaced the line instead of adding to it would fail.
  // After the last row it is %%temp10%%temp3%%temp7%%fan10%%volt10%%volt2.
  QString expected;
  for (const auto& c : clicks) {
    QComboBox* list = r.List(c.list);
    if (c.select >= 0)
      list->setCurrentIndex(c.select);
    else
      list->setEditText(QString::fromLatin1(c.typed));
    r.Click(c.button);
    expected += QString::fromLatin1(c.appended);
    EXPECT_EQ(r.Line1(), expected) << c.button << " " << c.select << " " << c.typed;
    EXPECT_EQ(list->currentIndex(), 0) << c.button;
    // Typing into the field leaves the index at 0, so for the typed rows only this text check
    // shows that the prompt came back.
    EXPECT_EQ(list->currentText(), QStringLiteral("Sélectionnez une variable")) << c.button;
  }
  r.Click("mbm_frequence");
  r.Click("mbm_charge");
  EXPECT_EQ(r.Line1(), expected + QStringLiteral("%%frq%%charge"));
}

TEST(MbmPanel, SensorTokensReachThePreviewAndKeepTheirValuesWhenTheMonitorQuits) {
  MbmRig r(true, {.type = 1, .c = 20, .l = 2});
  ASSERT_TRUE(r.Open());
  // %%temp1 is also the start of %%temp10: replacing it carelessly would give 450 instead of 61.
  // Fan 10 has no reading, so its token is expected to stay as typed, and 12.5 is shown with a
  // decimal comma.
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("%%temp1 %%temp10 %%fan10 %%charge"));
  r.Click("Command1");
  r.Tick();
  auto* lcd = r.Find<LcdPreview>("LCDText");
  EXPECT_TRUE(lcd->text().startsWith(QStringLiteral("45 61 %%fan10 12,5")))
      << lcd->text().toStdString();
  // Both segments go, the readings as well as the names, so the next tick can show 45, 61 and 12,5
  // only from values kept earlier.
  r.shm.segments.clear();  // the monitor quits and removes its names
  r.Tick();
  EXPECT_TRUE(lcd->text().startsWith(QStringLiteral("45 61 %%fan10 12,5")))
      << lcd->text().toStdString();
  EXPECT_TRUE(r.prompts.messages.empty());
}

// The machine's own sensors, with no bridge: which one fills which slot is chosen on the tab,
// saved in the settings folder and read back at the next start.
struct MachineRig : GuiRig {
  FakeMachineSensors machine;
  MachineRig() : GuiRig(ParamFields{}) {
    // The order matters: before any choice is saved, each kind fills its slots in this order, so
    // Package id 0 is temp1 and SYSTIN is temp2.
    machine.sample.readings = {{sensors::Kind::Temp, "coretemp-isa-0000", "Package id 0", 52},
                               {sensors::Kind::Temp, "nct6775-isa-0290", "SYSTIN", 31},
                               {sensors::Kind::Fan, "nct6775-isa-0290", "fan1", 1200}};
    services.machineSensors = &machine;
    Restart();
  }
  // Drops the window before replacing the context it was opened on. The fake files and sensors
  // stay, so a saved slot file is there for the next Open().
  void Restart() {
    window.reset();
    ctx = std::make_unique<AppContext>(services);
  }
  std::string MapFile() { return fs.files[fs.exeDir + "capteurs.txt"]; }
  QComboBox* List(const char* name) const { return Find<QComboBox>(name); }
};

TEST(MbmPanel, TheMachinesSensorsFillTheSlotsChosenSavedAndReadAtTheNextStart) {
  MachineRig r;
  ASSERT_TRUE(r.Open());
  EXPECT_TRUE(r.window->MbmPresent());
  auto* sensor = r.Find<QComboBox>("mbm_capteur");
  EXPECT_FALSE(r.Find("mbm_emplacements")->isHidden());
  // This list has no prompt entry, so index 1 is the second reading, SYSTIN, and index 2 is the
  // fan.
  EXPECT_EQ(sensor->itemText(1), QStringLiteral("temp : nct6775-isa-0290/SYSTIN"));
  EXPECT_EQ(r.List("mbm_temp")->itemText(1), QStringLiteral("1 : Package id 0"));

  r.Find<QComboBox>("mbm_emplacement")->setCurrentText(QStringLiteral("temp1"));
  sensor->setCurrentIndex(1);
  r.Find<QPushButton>("mbm_attribuer")->click();
  // Taking temp1 for SYSTIN moves its former holder to temp2 rather than dropping it, and the
  // slots nobody touched are written too.
  EXPECT_EQ(r.MapFile(),
            "temp1 = nct6775-isa-0290/SYSTIN\r\ntemp2 = coretemp-isa-0000/Package id 0\r\n"
            "fan1 = nct6775-isa-0290/fan1\r\n");
  EXPECT_EQ(r.List("mbm_temp")->itemText(1), QStringLiteral("1 : SYSTIN"));
  // Three is the prompt plus two temperatures.
  EXPECT_EQ(r.List("mbm_temp")->count(), 3) << "filled again, not added to";

  // A fan for a temperature's slot: told, nothing saved.
  sensor->setCurrentIndex(2);
  r.Find<QPushButton>("mbm_attribuer")->click();
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("temp1"), std::string::npos);
  // 31 is the length of the expected first line, so this shows that the refused fan did not
  // replace SYSTIN in temp1.
  EXPECT_EQ(r.MapFile().substr(0, 31), "temp1 = nct6775-isa-0290/SYSTIN");

  r.Restart();
  ASSERT_TRUE(r.Open());
  // The sensors still report Package id 0 first, so SYSTIN in slot 1 can come only from the saved
  // file.
  EXPECT_EQ(r.List("mbm_temp")->itemText(1), QStringLiteral("1 : SYSTIN"));
  EXPECT_EQ(r.List("mbm_temp")->itemText(2), QStringLiteral("2 : Package id 0"));
}

TEST(MbmPanel, ABadSlotFileIsToldAndTheMachinesOrderKept) {
  MachineRig r;
  // Only the second line is reported, yet the first is not applied either: slot 1 stays Package id
  // 0, so one bad line sets the whole file aside.
  r.fs.files[r.fs.exeDir + "capteurs.txt"] = "temp1 = SYSTIN\r\ntemp99 = fan1\r\n";
  ASSERT_TRUE(r.Open());
  r.prompts.ShowTold();
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("capteurs.txt, ligne 2 : "), std::string::npos)
      << r.prompts.messages[0].text;
  EXPECT_EQ(r.List("mbm_temp")->itemText(1), QStringLiteral("1 : Package id 0"));
}

}  // namespace
}  // namespace pixelune
