/*
 * Checks that four line templates and their modes keep their bytes on the way to a text of eight
 * lines and back, and what saving or opening such a profile leaves behind. The store runs on a
 * fake file system and fake prompts: a test queues the dialog's answer, calls Save or Open, then
 * looks at the files and messages. A failure must leave one critical message, a cancelled dialog
 * none. The last test checks which engine lines restart after an opening.
 */
#include <gtest/gtest.h>

#include "fakes/engine_rig.h"
#include "fakes/fakes.h"
#include "shell/profiles.h"

namespace pixelune {
namespace {

using namespace testkit;

// Awkward texts on purpose: bytes above 0x7F, an empty template, one that begins with digits and
// one of blanks only. Trimming would lose the blanks, and skipping the empty line would pair later
// templates with the wrong modes.
const Profile kSample{{"CPU %%charge \xE9t\xE9", "", "0 100 %%charge Load", "  "},
                      {"1", "2", "4", "1"}};
const std::string kSampleBytes =
    "CPU %%charge \xE9t\xE9\r\n1\r\n\r\n2\r\n0 100 %%charge Load\r\n4\r\n  \r\n1\r\n";

// The store works on the two fakes above it, so they are declared first: members are built in that
// order and destroyed in reverse.
struct ProfileRig {
  FakeFileSystem fs;
  FakePrompts prompts;
  ProfileStore store{fs, prompts};
};

TEST(ProfileFormat, EightCrLfLinesAsTheBoxesHoldThem) {
  EXPECT_EQ(ProfileFileText(kSample), kSampleBytes);
  EXPECT_EQ(ParseProfile(kSampleBytes), kSample);
}

TEST(ProfileFormat, LengthRules) {
  // Seven lines are too few; a missing final line end is fine; lines past eight are ignored.
  EXPECT_FALSE(ParseProfile("a\r\n1\r\nb\r\n1\r\nc\r\n1\r\nd\r\n"));
  EXPECT_FALSE(ParseProfile(""));
  EXPECT_TRUE(ParseProfile("a\r\n1\r\nb\r\n1\r\nc\r\n1\r\nd\r\n1"));
  const std::string param =
      "[parametres]\r\nTypeLCD=3\r\nCOM=888\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\n"
      "refresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n";
  const auto p = ParseProfile(param);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->templates, (LineTexts{"[parametres]", "COM=888", "L=4", "backlight=10"}));
  EXPECT_EQ(p->modes, (LineTexts{"TypeLCD=3", "C=20", "contrast=10", "refresh=10"}));
}

TEST(ProfileStore, SaveUsesTheFilterAndReplacesTheFile) {
  ProfileRig r;
  // Longer than the 57 bytes to be saved, so a write that did not truncate would leave a tail.
  r.fs.files["/home/u/p.txt"] =
      "old content that is longer than the new one........................";
  r.prompts.saveFiles = {std::string("/home/u/p.txt")};
  EXPECT_TRUE(r.store.Save(kSample));
  EXPECT_EQ(r.fs.files["/home/u/p.txt"], kSampleBytes);
  ASSERT_EQ(r.prompts.dialogs.size(), 1u);
  EXPECT_EQ(r.prompts.dialogs[0].first,
            "Tous les fichiers (*.*)|*.*|Fichiers texte(*.txt)|*.txt|Fichiers ini (*.ini)|*.ini");
  EXPECT_EQ(r.prompts.dialogs[0].second, 3);
  EXPECT_TRUE(r.prompts.messages.empty());
}

TEST(ProfileStore, CancelledDialogsTouchNothing) {
  ProfileRig r;
  EXPECT_FALSE(r.store.Save(kSample));
  EXPECT_FALSE(r.store.Open());
  EXPECT_TRUE(r.fs.files.empty());
  EXPECT_TRUE(r.prompts.messages.empty());
}

TEST(ProfileStore, FailuresAreReported) {
  struct Case {
    const char* name;
    bool save;
    std::optional<std::string> fileContent;
    const char* expectedStart;
  } cases[] = {
      {"write fails", true, std::nullopt,
       "Impossible d'enregistrer le profil /ro/p.ini : Permission denied."},
      {"missing", false, std::nullopt, "Impossible d'ouvrir le profil /ro/p.ini."},
      {"short", false, std::string("a\r\n1\r\n"), "Le profil /ro/p.ini est incomplet"},
  };
  for (const auto& c : cases) {
    ProfileRig r;
    r.fs.failWrites["/ro/p.ini"] = "Permission denied";
    if (c.fileContent) r.fs.files["/ro/p.ini"] = *c.fileContent;
    if (c.save) {
      r.prompts.saveFiles.push_back(std::string("/ro/p.ini"));
      EXPECT_FALSE(r.store.Save(kSample)) << c.name;
    } else {
      r.prompts.openFiles.push_back(std::string("/ro/p.ini"));
      EXPECT_FALSE(r.store.Open()) << c.name;
    }
    ASSERT_EQ(r.prompts.messages.size(), 1u) << c.name;
    // Searching backwards from position 0 can match only at the start, so this compares a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(r.prompts.messages[0].text.rfind(c.expectedStart, 0), 0u)
        << r.prompts.messages[0].text;
    EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Critical);
  }
}

TEST(ProfileOpen, RestartsWithTheAppliedTemplates) {
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2});
  r.engine.ApplyLines({"old line one that is long", "old two", "", ""}, {"1", "1", "1", "1"});
  r.engine.Lines()[0].pos = 4;
  r.engine.Lines()[0].bounceDir = 1;
  r.engine.Lines()[1].pos = 2;
  // Differs from the applied "old two", so a restart of this line by mistake would show.
  r.engine.Lines()[1].text = "changed";

  RestartOpenedLines(r.engine, {" ", "", "three", "four"}, r.settings.L);
  // A blank counts as text: line 1 restarts with what was applied, not with the blank.
  EXPECT_EQ(r.engine.Lines()[0].text, "old line one that is long");
  EXPECT_EQ(r.engine.Lines()[0].pos, 0);
  EXPECT_EQ(r.engine.Lines()[0].bounceDir, 0);
  EXPECT_EQ(r.engine.Lines()[1].text, "changed");  // empty new box: untouched
  EXPECT_EQ(r.engine.Lines()[1].pos, 2);
  EXPECT_FALSE(r.engine.Lines()[2].active);  // beyond L
  EXPECT_EQ(r.engine.LineTemplates()[0], "old line one that is long");
}

}  // namespace
}  // namespace pixelune
