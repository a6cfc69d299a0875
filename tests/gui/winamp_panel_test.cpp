// The winamp panel driven as a user would: insert buttons, the path box, the browse button
// and the untagged-track options, with a fake Winamp window answering.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "gui_rig.h"
#include "lcd_preview.h"
#include "sources/winamp.h"

namespace pixelune {
namespace {

using namespace testkit;

// The text is in Latin-1 bytes, as the prompts receive it, and the "\n\r" order is part of the
// comparison.
const char* const kReminder =
    "Winamp trouv\xE9 ! \n\rPensez \xE0 sauvegarder les param\xE8tres avant de quitter.";

// Key presses as the keyboard sends them.
void Type(QLineEdit* box, const QString& text) {
  // The key code is 0 because QLineEdit inserts the text carried by the event. sendEvent delivers
  // it at once, so the box is up to date when Type() returns, with no event loop needed.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &press);
  }
}

void PressKey(QLineEdit* box, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(box, &press);
}

TEST(WinampPanel, InsertButtonsAppendTheirTokens) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  // The button's name and its token can differ: "winamp_bitrate" inserts "%%winamp_bit", and
  // "winamp_total_playlist" inserts "%%winamp_total".
  const struct {
    const char *button, *token;
  } cases[] = {
      {"winamp_titre", "%%winamp_titre"},       {"winamp_artist", "%%winamp_artiste"},
      {"winamp_album", "%%winamp_album"},       {"winamp_annee", "%%winamp_annee"},
      {"winamp_genre", "%%winamp_genre"},       {"winamp_bitrate", "%%winamp_bit"},
      {"winamp_samplerate", "%%winamp_sample"}, {"winamp_t_total", "%%winamp_t_total"},
      {"winamp_t_ecoule", "%%winamp_t_ecoule"}, {"winamp_t_restant", "%%winamp_t_restant"},
      {"winamp_position", "%%winamp_position"}, {"winamp_total_playlist", "%%winamp_total"}};
  QString expected;
  for (const auto& c : cases) {
    r.Click(c.button);
    // The line is never cleared between clicks, so each token must land right after the last one
    // with no separator: the second click gives "%%winamp_titre%%winamp_artiste".
    expected += QString::fromLatin1(c.token);
    EXPECT_EQ(r.Find<QLineEdit>("Text5_0")->text(), expected) << c.button;
  }
}

TEST(WinampPanel, EnterInThePathBoxSetsTheFolderTypingAloneDoesNot) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  // A copy, not a reference, so that the comparison further down would notice a write to the file.
  const std::string saved = r.fs.files[r.param];
  auto* box = r.Find<QLineEdit>("winamp_chemin");
  EXPECT_EQ(box->text(), "/opt/winamp/winamp.exe");
  box->clear();
  Type(box, QString::fromUtf8("/home/zoé/Winamp/winamp.exe"));
  EXPECT_EQ(r.ctx->settings.rep_winamp, "/opt/winamp/");
  EXPECT_TRUE(r.prompts.messages.empty());
  PressKey(box, Qt::Key_Return);
  // The folder is the path up to and including its last slash, held in Latin-1: the é typed as
  // Unicode becomes the one byte 0xE9.
  EXPECT_EQ(r.ctx->settings.rep_winamp, "/home/zo\xE9/Winamp/");
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, "Winamp");
  EXPECT_EQ(r.prompts.messages[0].text, kReminder);
  EXPECT_EQ(r.fs.files[r.param], saved);  // saved only by the menu

  // With no slash in the path the folder becomes empty, and the reminder is shown all the same.
  // Key_Enter is the keypad's key, which must act like Key_Return.
  box->setText("winamp.exe");
  PressKey(box, Qt::Key_Enter);
  EXPECT_EQ(r.ctx->settings.rep_winamp, "");
  EXPECT_EQ(r.prompts.messages.size(), 2u);
}

TEST(WinampPanel, BrowseSetsBoxAndFolderACancelChangesNothing) {
  GuiRig r(ParamFields{.winamp = ""});
  ASSERT_TRUE(r.Open());
  r.prompts.messages.clear();  // the start-up notice
  auto* box = r.Find<QLineEdit>("winamp_chemin");
  // No file has been scripted yet, so the dialog returns as cancelled. It is still recorded, which
  // lets its filter and index be checked.
  r.Click("Command2");
  EXPECT_EQ(box->text(), "");
  EXPECT_EQ(r.ctx->settings.rep_winamp, "");
  EXPECT_TRUE(r.prompts.messages.empty());
  ASSERT_EQ(r.prompts.dialogs.size(), 1u);
  EXPECT_EQ(r.prompts.dialogs[0],
            std::make_pair(std::string("Executable de winamp (winamp.exe)|winamp.exe"), 1));

  // The chosen path comes as UTF-8, where é is two bytes. The box shows it decoded, while the
  // folder in the settings holds it in Latin-1.
  r.prompts.openFiles = {std::string("/home/zo\xC3\xA9/Winamp/winamp.exe")};
  r.Click("Command2");
  EXPECT_EQ(box->text(), QString::fromUtf8("/home/zoé/Winamp/winamp.exe"));
  EXPECT_EQ(r.ctx->settings.rep_winamp, "/home/zo\xE9/Winamp/");
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text, kReminder);
  // The flag and the buttons stay as the start left them.
  EXPECT_FALSE(r.window->WinampEnabled());
  EXPECT_FALSE(r.Find("winamp_titre")->isEnabled());
}

TEST(WinampPanel, TheLinesShowWinampsValuesAndTheChosenTextForAnUntaggedTrack) {
  GuiRig r(ParamFields{.c = 20, .l = 2});
  r.windows.windows.insert(kWinampWindowClass);
  // Winamp gives the position in milliseconds for argument 0 and the length in seconds for
  // argument 1. The time left is thus 200 - 150000 / 1000 = 50 seconds, shown as "00:50". The 0
  // answered for the playlist makes its first entry the current track.
  r.windows.answers = {
      {{kWinampGetTime, 0}, 150000}, {{kWinampGetTime, 1}, 200}, {{kWinampWritePlaylist, 0}, 0}};
  // The title "x" and the length of 1 second in the #EXTINF line differ from the expected text on
  // purpose of the check: neither may reach the display.
  r.fs.files["/opt/winamp/winamp.m3u"] = "#EXTM3U\r\n#EXTINF:1,x\r\n/m/Song.mp3\r\n";
  r.fs.files["/m/Song.mp3"] = "no tag";
  ASSERT_TRUE(r.Open());
  r.Find<QLineEdit>("Text5_0")->setText("%%winamp_titre|%%winamp_t_restant");
  r.Click("Command1");
  const auto shown = [&] { return r.Find<LcdPreview>("LCDText")->text(); };
  // With the default option an untagged track has an empty title, so the line begins with the
  // separator itself.
  r.Tick();
  EXPECT_TRUE(shown().startsWith("|00:50")) << shown().toStdString();
  r.Find<QRadioButton>("Winamp_Option_1")->click();
  r.Tick();
  EXPECT_TRUE(shown().startsWith("Song.mp3|00:50")) << shown().toStdString();
  // The full path is the longest of the three: "/m/Song.mp3|00:50" takes 17 characters and fits
  // the 20 columns.
  r.Find<QRadioButton>("Winamp_Option_2")->click();
  r.Tick();
  EXPECT_TRUE(shown().startsWith("/m/Song.mp3|00:50")) << shown().toStdString();
}

TEST(WinampPanel, TheUntaggedTrackChoiceIsKeptInTheSettingsFile) {
  // One key the program knows and one it doesn't: the first must be loaded and rewritten, the
  // second carried through untouched.
  GuiRig r(ParamFields{.keyed = "winamp_option=2\r\nautre_cle=1\r\n"});
  ASSERT_TRUE(r.Open());
  EXPECT_TRUE(r.Find<QRadioButton>("Winamp_Option_2")->isChecked());
  r.Find<QRadioButton>("Winamp_Option_1")->click();
  // The click on the option doesn't stand for a save; the file is examined only after this menu
  // action has written it.
  r.window->findChild<QAction*>(QStringLiteral("M_sauve_param"))->trigger();
  const std::string& saved = r.fs.files[r.param];
  // The option has gone from 2 to 1, and known keys absent from the loaded file are written with
  // their default values, ahead of the unknown one.
  EXPECT_NE(
      saved.find(
          "\r\n \r\n#\r\n "
          "\r\nwinamp_option=1\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur="
          "0\r\nlcdproc_port=13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_"
          "port=13666\r\ni2c_bus=/dev/"
          "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses="
          "0\r\noled_controleur=0\r\noled_hauteur=64\r\noled_rotation=0\r\ninterface_reseau="
          "\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\nautre_cle=1\r\n"),
      std::string::npos)
      << saved;
  // The line this version does not know, kept after those it writes.
  EXPECT_TRUE(saved.ends_with("\r\nautre_cle=1\r\n")) << saved;
}

}  // namespace
}  // namespace pixelune
