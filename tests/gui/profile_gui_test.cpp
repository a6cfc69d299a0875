/*
 * Drives the profile actions with queued prompt answers and an in-memory file map, then checks the
 * boxes, the stored bytes and the engine's lines. The path must be queued before the action is
 * triggered, since the prompt takes its answer during the call. Boxes hold what is typed and the
 * engine holds what Command1 last applied, so a profile can change the first while the second
 * keeps its text.
 */
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLineEdit>

#include "gui_rig.h"
#include "lcd_preview.h"

namespace pixelune {
namespace {

using namespace testkit;

// Object names match case-sensitively (m_P_Nouveau, but m_p_ouvrir), and the window must already
// be open.
void Trigger(GuiRig& r, const char* action) {
  r.window->findChild<QAction*>(QLatin1String(action))->trigger();
}
QString Box(GuiRig& r, const char* name) {
  return r.Find<QLineEdit>(name)->text();
}

TEST(ProfileGui, SaveNewOpenRoundTrip) {
  GuiRig r({.l = 2});
  ASSERT_TRUE(r.Open());
  const QString lines[4] = {QStringLiteral("Mém %%mem_l"), QStringLiteral("%%date"), QString(),
                            QStringLiteral("four")};
  for (int i = 0; i < 4; ++i)
    r.Find<QLineEdit>(QStringLiteral("Text5_%1").arg(i).toLatin1().constData())->setText(lines[i]);
  r.Find<QLineEdit>("Text1_1")->setText(QStringLiteral("2"));
  r.prompts.saveFiles = {std::string("/home/u/profil.ini")};
  Trigger(r, "m_p_enregistrer");
  // Eight CRLF lines, a text then its Text1 value for each box, in single-byte characters (é is
  // E9). All four pairs are written although the module has two lines.
  EXPECT_EQ(r.fs.files["/home/u/profil.ini"],
            "M\xE9m %%mem_l\r\n1\r\n%%date\r\n2\r\n\r\n1\r\nfour\r\n1\r\n");
  EXPECT_EQ(
      r.prompts.dialogs.back(),
      (std::pair<std::string, int>{
          "Tous les fichiers (*.*)|*.*|Fichiers texte(*.txt)|*.txt|Fichiers ini (*.ini)|*.ini",
          3}));

  // Sending the event directly moves the current line without needing real window focus.
  QFocusEvent focus(QEvent::FocusIn);
  QCoreApplication::sendEvent(r.Find<QLineEdit>("Text5_1"), &focus);
  ASSERT_EQ(r.window->CurrentLine(), 2);
  Trigger(r, "m_P_Nouveau");
  for (const char* box : {"Text5_0", "Text5_1", "Text5_2", "Text5_3"})
    EXPECT_TRUE(Box(r, box).isEmpty());
  EXPECT_EQ(Box(r, "Text1_1"), QStringLiteral("2"));
  EXPECT_EQ(r.window->CurrentLine(), 1);

  r.prompts.openFiles = {std::string("/home/u/profil.ini")};
  Trigger(r, "m_p_ouvrir");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Box(r, QStringLiteral("Text5_%1").arg(i).toLatin1().constData()), lines[i]);
  EXPECT_TRUE(r.prompts.messages.empty());
}

TEST(ProfileGui, OpeningRestartsAppliedLinesOnly) {
  GuiRig r({.c = 16, .l = 2});
  ASSERT_TRUE(r.Open());
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("applied line that bounces"));
  r.Click("Command1");
  r.Tick();
  r.Tick();
  // 25 characters on 16 columns have to scroll, one position per tick here.
  EXPECT_EQ(r.ctx->engine.Lines()[0].pos, 2);
  r.fs.files["/p.txt"] = "new one\r\n3\r\n\r\n1\r\nx\r\n1\r\ny\r\n1\r\n";
  r.prompts.openFiles = {std::string("/p.txt")};
  Trigger(r, "m_p_ouvrir");
  EXPECT_EQ(Box(r, "Text5_0"), QStringLiteral("new one"));
  EXPECT_EQ(Box(r, "Text1_0"), QStringLiteral("3"));
  // Opening rewinds the scroll at once, yet the engine shows the old text until Command1 applies
  // the boxes.
  EXPECT_EQ(r.ctx->engine.Lines()[0].pos, 0);
  EXPECT_EQ(r.ctx->engine.Lines()[0].text, "applied line that bounces");
  r.Click("Command1");
  r.Tick();
  EXPECT_TRUE(r.Find<LcdPreview>("LCDText")->text().startsWith(QStringLiteral("new one")));
}

TEST(ProfileGui, ParamIniAsAProfile) {
  GuiRig r({.type = 3, .com = 888, .c = 20, .l = 4});
  ASSERT_TRUE(r.Open());
  r.prompts.openFiles = {r.param};
  Trigger(r, "m_p_ouvrir");
  EXPECT_EQ(Box(r, "Text5_0"), QStringLiteral("[parametres]"));
  // Lines pair up by position with no check of their content, so a setting lands in a number box
  // as it stands.
  EXPECT_EQ(Box(r, "Text1_0"), QStringLiteral("TypeLCD=3"));
  EXPECT_EQ(Box(r, "Text5_3"), QStringLiteral("backlight=10"));
  EXPECT_EQ(Box(r, "Text1_3"), QStringLiteral("refresh=10"));
}

TEST(ProfileGui, FailuresLeaveBoxesAndLinesAsTheyWere) {
  struct Case {
    const char* name;
    bool save;
    std::optional<std::string> content;
  } cases[] = {{"too short", false, std::string("a\r\n1\r\nb\r\n")},
               {"unreadable", false, std::nullopt},
               {"cancelled", false, std::nullopt},
               {"not writable", true, std::nullopt}};
  for (const auto& c : cases) {
    GuiRig r(ParamFields{});
    ASSERT_TRUE(r.Open());
    r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("keep me"));
    r.Click("Command1");
    // A non-zero position makes an unwanted restart visible.
    r.ctx->engine.Lines()[0].pos = 3;
    const bool cancelled = std::string(c.name) == "cancelled";
    if (c.content) r.fs.files["/bad"] = *c.content;
    r.fs.failWrites["/bad"] = "Permission denied";
    // With no path queued the prompt counts as cancelled, which must give no message; real
    // failures give one.
    if (!cancelled)
      (c.save ? r.prompts.saveFiles : r.prompts.openFiles).push_back(std::string("/bad"));
    Trigger(r, c.save ? "m_p_enregistrer" : "m_p_ouvrir");
    EXPECT_EQ(Box(r, "Text5_0"), QStringLiteral("keep me")) << c.name;
    EXPECT_EQ(Box(r, "Text1_0"), QStringLiteral("1")) << c.name;
    EXPECT_EQ(r.ctx->engine.Lines()[0].pos, 3) << c.name;
    EXPECT_EQ(r.prompts.messages.size(), cancelled ? 0u : 1u) << c.name;
  }
}

}  // namespace
}  // namespace pixelune
