// The user's variables from the window: a command added in the dialog, tried, inserted into a
// line and applied, its value on the preview and in the bytes sent to the display.
#include "user_variables_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "gui/gui_rig.h"
#include "lcd_preview.h"
#include "linux_command_runner.h"

namespace pixelune {
namespace {

using namespace testkit;

// A GuiRig whose commands really run. OpenDialog() must succeed before In(), Press() or Result()
// is called, as they go through the dialog pointer it sets.
struct DialogRig : GuiRig {
  LinuxCommandRunner runner;  // the real shell
  UserVariablesDialog* dialog = nullptr;

  explicit DialogRig(const ParamFields& p) : GuiRig(p) {
    services.commands = &runner;
    // The context is built from the services once the runner is among them, and before Open() is
    // called.
    ctx = std::make_unique<AppContext>(services);
  }
  // False when the window did not open, or when the menu action left no visible dialog.
  bool OpenDialog() {
    if (!Open()) return false;
    window->findChild<QAction*>(QStringLiteral("mnuVariablesUtilisateur"))->trigger();
    dialog = window->findChild<UserVariablesDialog*>();
    return dialog && dialog->isVisible();
  }
  template <class T = QWidget>
  T* In(const char* name) const {
    // The match is on both type and object name; findChild gives null when either differs, and the
    // callers use the result unchecked.
    return dialog->findChild<T*>(QLatin1String(name));
  }
  void Press(const char* name) const { In<QPushButton>(name)->click(); }
  QString Result() const { return In<QLabel>("var_resultat")->text(); }
};

TEST(UserVariablesWindow, AddTestInsertApplyAndThePreviewShowsTheValue) {
  DialogRig r({.type = 1, .c = 16, .l = 2});
  ASSERT_TRUE(r.OpenDialog());
  r.In<QLineEdit>("var_nom")->setText(QStringLiteral("cpu"));
  auto* kind = r.In<QComboBox>("var_type");
  // The kind is chosen by the data stored with the entry, not by its label, which reads "Commande"
  // in the list below.
  kind->setCurrentIndex(kind->findData(QStringLiteral("commande")));
  EXPECT_FALSE(r.In<QLineEdit>("var_url")->isEnabled());  // another kind's field
  // Two lines are printed and only the first counts as the value. 41.75 is exact in binary, so
  // rounding it to one decimal is a true halfway case.
  r.In<QLineEdit>("var_commande")->setText(QStringLiteral("echo 41.75; echo second"));
  r.In<QSpinBox>("var_decimales")->setValue(1);
  r.In<QLineEdit>("var_unite")->setText(QStringLiteral("°"));
  r.Press("var_ajouter");
  ASSERT_EQ(r.dialog->Listed().size(), 1u);
  EXPECT_EQ(r.In<QListWidget>("var_liste")->currentItem()->text(),
            QStringLiteral("%%u_cpu  (Commande)"));

  // The window goes on while the command runs: its result comes through the event loop.
  r.Press("var_tester");
  EXPECT_TRUE(SpinUntil([&] { return r.Result().startsWith(QStringLiteral("Valeur")); }, 10000))
      << r.Result().toStdString();
  EXPECT_EQ(r.Result(), QStringLiteral("Valeur : 41,8°"));  // halves to even, French comma
  // The exit status is 0 and a number is printed, so the text on stderr alone turns this into an
  // error. The test runs what the fields hold, while the listed variable keeps its first command.
  r.In<QLineEdit>("var_commande")->setText(QStringLiteral("echo 1; echo bad >&2"));
  r.Press("var_tester");
  EXPECT_TRUE(SpinUntil([&] { return r.Result().startsWith(QStringLiteral("Erreur")); }, 10000));
  EXPECT_TRUE(r.Result().contains(QStringLiteral("bad"))) << r.Result().toStdString();
  EXPECT_EQ(r.dialog->Listed().front().command, "echo 41.75; echo second");  // not changed

  r.Press("var_inserer");
  EXPECT_EQ(r.Find<QLineEdit>("Text5_0")->text(), QStringLiteral("%%u_cpu"));
  // The file must hold the command that was added, not the failing one still standing in the
  // field.
  r.Press("var_appliquer");
  EXPECT_NE(r.fs.files[r.fs.exeDir + kUserVariablesFileName].find("commande=echo 41.75"),
            std::string::npos);
  r.Click("Command1");
  auto* lcd = r.Find<LcdPreview>("LCDText");
  // Two things must advance here: the event loop brings the command's output, and Tick() makes the
  // window draw again. The condition therefore ticks on each try until the value appears.
  EXPECT_TRUE(SpinUntil(
      [&] {
        r.Tick();
        return lcd->text().startsWith(QStringLiteral("41,8°"));
      },
      10000))
      << lcd->text().toStdString();
}

TEST(UserVariablesWindow, ACommandThatNeverEndsLeavesTheWindowRunningAndIsEnded) {
  DialogRig r({.type = 1, .c = 16, .l = 2});
  ASSERT_TRUE(r.OpenDialog());
  auto* kind = r.In<QComboBox>("var_type");
  kind->setCurrentIndex(kind->findData(QStringLiteral("commande")));
  r.In<QLineEdit>("var_nom")->setText(QStringLiteral("lent"));
  // The sleep far outlasts the delay of 1 set below, so an early result can only come from the
  // command being cut short.
  r.In<QLineEdit>("var_commande")->setText(QStringLiteral("sleep 100"));
  r.In<QSpinBox>("var_delai")->setValue(1);
  r.Press("var_tester");
  EXPECT_FALSE(r.In<QPushButton>("var_tester")->isEnabled());  // one test at a time
  bool loopRan = false;
  // A zero timer fires only when control returns to the event loop, so the flag shows that events
  // were handled while the command was pending.
  QTimer::singleShot(0, [&] { loopRan = true; });
  // The rig's clock stands still, so the dialog's own bound ends it.
  EXPECT_TRUE(SpinUntil([&] { return r.Result().startsWith(QStringLiteral("Erreur")); }, 10000));
  EXPECT_TRUE(loopRan);
  EXPECT_TRUE(r.In<QPushButton>("var_tester")->isEnabled());
  // Showing the error is not enough: the ended process must also be collected. That may come after
  // the message, hence a wait of its own.
  EXPECT_TRUE(SpinUntil([&] { return r.runner.Unreaped() == 0; }, 5000));
}

TEST(UserVariablesWindow, RefusesWhatCannotRunAndAsksBeforeRemoving) {
  DialogRig r({.type = 1, .c = 16, .l = 2});
  ASSERT_TRUE(r.OpenDialog());
  auto* kind = r.In<QComboBox>("var_type");
  kind->setCurrentIndex(kind->findData(QStringLiteral("commande")));
  // The space makes the name invalid, so the first "var_ajouter" gives a message and lists
  // nothing.
  r.In<QLineEdit>("var_nom")->setText(QStringLiteral("mauvais nom"));
  r.In<QLineEdit>("var_commande")->setText(QStringLiteral("true"));
  r.Press("var_ajouter");
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("nom"), std::string::npos);
  r.In<QLineEdit>("var_nom")->setText(QStringLiteral("a"));
  // The first press adds "a" silently and the second is refused, which brings the messages from 1
  // to 2 and leaves one variable listed.
  r.Press("var_ajouter");
  r.Press("var_ajouter");  // the same name twice
  EXPECT_EQ(r.prompts.messages.size(), 2u);
  EXPECT_EQ(r.dialog->Listed().size(), 1u);

  // The single No serves the first removal, which changes nothing. The second press finds no
  // scripted answer left, and the fake's own reply lets the removal through.
  r.prompts.answers = {PromptAnswer::No};
  r.Press("var_supprimer");
  EXPECT_EQ(r.dialog->Listed().size(), 1u);
  r.Press("var_supprimer");
  EXPECT_TRUE(r.dialog->Listed().empty());
  EXPECT_EQ(r.prompts.messages.back().buttons, PromptButtons::YesNoCancel);
}

}  // namespace
}  // namespace pixelune
