// The pages dialog and the window while pages turn: a list built from two profiles, applied,
// shows them in turn on the preview and the wire; the boxes then edit the page showing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "gui_rig.h"
#include "lcd_preview.h"
#include "shell/pages.h"

namespace pixelune {
namespace {

using namespace testkit;

// Drives the pages dialog and the main window by object name, as a user would, with two profiles
// waiting in the fake file system. A list built in the dialog takes effect when cmdAppliquer is
// clicked: the pages file is written and ctx->pages becomes active. From then on the fake clock
// and hand-made ticks turn the pages. The tests read the result in the preview's text, in the
// bytes the fake port collected and in the pages file. Stored pages have to be in the fake file
// system before Open().
constexpr std::int64_t kMs = 1'000'000;

struct PagesWindow : GuiRig {
  PagesWindow() : GuiRig(ParamFields{}) {
    // One profile lies beside the program and the other elsewhere, so the pages file has to name
    // the first by its bare name and the second by its full path.
    fs.files[fs.exeDir + "un.ini"] =
        ProfileFileText({{"Profil un", "", "", ""}, {"0", "0", "0", "0"}});
    fs.files["/home/u/deux.ini"] =
        ProfileFileText({{"Profil deux", "ligne", "", ""}, {"0", "0", "0", "0"}});
  }
  // The dialog is looked up right after the trigger, so the action must create it without blocking
  // in a modal loop. The result is null when the window has no such dialog.
  QDialog* OpenDialog() {
    window->findChild<QAction*>(QStringLiteral("mnuPages"))->trigger();
    return window->findChild<QDialog*>(QStringLiteral("frmPages"));
  }
  template <class T>
  T* In(QDialog* d, const char* name) {
    return d->findChild<T*>(QLatin1String(name));
  }
  QString Preview() { return Find<LcdPreview>("LCDText")->text(); }
  std::string Caption() { return Find<QLabel>("lblPages")->text().toStdString(); }
  // The fake clock moved on to `ms`, one tick of Timer1 at every 100 ms on the way.
  std::vector<std::string> RunTo(std::int64_t ms) {
    std::vector<std::string> firstLines;
    // The target is a point on the fake clock, not a length of time: RunTo(5'000) after
    // RunTo(1'000) adds about four seconds, and a target already passed makes no tick.
    for (; clock.now < ms * kMs;) {
      clock.now += 100 * kMs;
      Tick();
      const std::string first = Preview().section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
      // A text is kept only when it differs from the one before, so the many ticks of one page
      // give a single entry while a page that comes back gives a new one.
      if (firstLines.empty() || firstLines.back() != first) firstLines.push_back(first);
    }
    return firstLines;
  }
};

TEST(PagesGui, TwoProfilesAppliedTakeTurnsOnThePreviewAndTheWire) {
  PagesWindow r;
  ASSERT_TRUE(r.Open());
  QDialog* d = r.OpenDialog();
  ASSERT_NE(d, nullptr);
  // Each click on cmdAjouterProfil takes the next queued answer, so the order here is the order of
  // the pages. The duration set after each click belongs to the page just added.
  r.prompts.openFiles = {r.fs.exeDir + "un.ini", std::string("/home/u/deux.ini")};
  r.In<QPushButton>(d, "cmdAjouterProfil")->click();
  r.In<QSpinBox>(d, "spnDuree")->setValue(1);
  r.In<QPushButton>(d, "cmdAjouterProfil")->click();
  r.In<QSpinBox>(d, "spnDuree")->setValue(2);
  auto* list = r.In<QListWidget>(d, "lstPages");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("un"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("deux"));
  // Nothing turns before "Appliquer".
  EXPECT_FALSE(r.ctx->pages.Active());
  r.In<QPushButton>(d, "cmdAppliquer")->click();
  EXPECT_TRUE(r.prompts.messages.empty());

  const std::string file = r.fs.files[r.fs.exeDir + kPagesFileName];
  EXPECT_NE(file.find("profil=un.ini\r\nduree=1\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("profil=/home/u/deux.ini\r\nduree=2\r\n"), std::string::npos) << file;

  // Bytes sent before this point are left out, so a match further down can only come from the
  // turning pages.
  const std::size_t sentBefore = r.port.written.size();
  // One turn lasts 1 + 2 seconds, so six seconds hold two turns and four changes of text.
  EXPECT_EQ(r.RunTo(6'000),
            (std::vector<std::string>{"Profil un", "Profil deux", "Profil un", "Profil deux"}));
  const std::string wire(r.port.written.begin() + static_cast<std::ptrdiff_t>(sentBefore),
                         r.port.written.end());
  // The wire's groups hold each character after 0x1E 0x01.
  for (const char* text : {"Profil un", "Profil deux"}) {
    // "Pr" becomes 1E 01 50 1E 01 72. Searching for the whole run also proves that the title's
    // characters went out in order with nothing between them.
    std::string grouped;
    for (const char* c = text; *c; ++c) grouped += std::string("\x1E\x01") + *c;
    EXPECT_NE(wire.find(grouped), std::string::npos) << text;
  }
  // Only the start of the caption is compared; the seconds left are not checked here.
  EXPECT_EQ(r.Caption().rfind("Page \u00AB deux \u00BB, encore ", 0), 0u) << r.Caption();
}

TEST(PagesGui, TheBoxesEditThePageShowingOrTheCurrentLines) {
  PagesWindow r;
  // The second page depends on a condition and stays out of the turn here: at five seconds, past
  // the first page's three, the first is still showing.
  r.fs.files[r.fs.exeDir + kPagesFileName] =
      "[page]\r\nnom=Seule\r\nprofil=un.ini\r\nduree=3\r\n"
      "[page]\r\nnom=Chaude\r\nligne1=Chaud\r\ncondition=%%val > 1\r\n";
  ASSERT_TRUE(r.Open());
  ASSERT_EQ(r.ctx->pages.Pages().size(), 2u);
  r.RunTo(1'000);
  EXPECT_EQ(r.Caption(), "Page \u00AB Seule \u00BB, encore 3 s : les cadres modifient cette page.");
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("Modifiée"));
  r.Click("Command1");
  // The é is held as the single byte E9. The literal is split after it because the following e
  // would otherwise be read as one more hex digit.
  EXPECT_EQ(r.ctx->pages.Pages()[0].lines.templates[0],
            "Modifi\xE9"
            "e");
  // The page holds its lines itself now; the profile file is left as it was.
  const std::string file = r.fs.files[r.fs.exeDir + kPagesFileName];
  EXPECT_NE(file.find("ligne1=Modifi\xE9"
                      "e\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(r.fs.files[r.fs.exeDir + "un.ini"].find("Profil un"), std::string::npos);
  r.RunTo(5'000);
  EXPECT_TRUE(r.Preview().startsWith(QStringLiteral("Modifiée")));

  // Without pages, the caption goes and the boxes are the current lines again.
  QDialog* d = r.OpenDialog();
  // One click for each of the two stored pages; the test selects no row in between.
  r.In<QPushButton>(d, "cmdRetirer")->click();
  r.In<QPushButton>(d, "cmdRetirer")->click();
  r.In<QPushButton>(d, "cmdAppliquer")->click();
  EXPECT_FALSE(r.ctx->pages.Active());
  r.Tick();
  EXPECT_TRUE(r.Find<QLabel>("lblPages")->isHidden());
}

TEST(PagesGui, AConditionItCannotReadIsRefusedAndNothingChanges) {
  PagesWindow r;
  ASSERT_TRUE(r.Open());
  QDialog* d = r.OpenDialog();
  r.In<QPushButton>(d, "cmdAjouterLignes")->click();
  r.In<QLineEdit>(d, "txtCondition")->setText(QStringLiteral("%%cpu_temp chaud"));
  // setText() does not emit textEdited, which Qt keeps for changes made by the user, so the signal
  // is sent by hand to stand for typing.
  emit r.In<QLineEdit>(d, "txtCondition")->textEdited(QStringLiteral("%%cpu_temp chaud"));
  r.In<QPushButton>(d, "cmdAppliquer")->click();
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("%%cpu_temp chaud"), std::string::npos);
  EXPECT_FALSE(r.ctx->pages.Active());
  // count() looks without adding anything, whereas operator[] would create the very entry that
  // must be absent.
  EXPECT_EQ(r.fs.files.count(r.fs.exeDir + kPagesFileName), 0u);
}

}  // namespace
}  // namespace pixelune
