// The systeme and divers panels: insert buttons, drive list, IP exclusion, SETI path box and
// the bargraph frame, driven as a user would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "gui_rig.h"
#include "lcd_preview.h"
#include "sources/vitals.h"

namespace pixelune {
namespace {

using namespace testkit;

QString Box(const GuiRig& r, int i) {
  return r.Find<QLineEdit>(("Text5_" + std::to_string(i)).c_str())->text();
}

TEST(Panels, InsertButtonsAppendTheirTokensToTheCurrentLine) {
  GuiRig r(ParamFields{.l = 4});
  ASSERT_TRUE(r.Open());
  const struct {
    const char *button, *token;
  } cases[] = {{"sys_mem_tot", "%%mem_t"},
               {"sys_mem_uti", "%%mem_u"},
               {"sys_mem_lib", "%%mem_l"},
               {"sys_memp_tot", "%%memp_t"},
               {"sys_memp_uti", "%%memp_u"},
               {"sys_memp_lib", "%%memp_l"},
               {"sys_date", "%%date"},
               {"sys_heure", "%%time"},
               {"divers_seti_progress", "%%seti_progress"},
               {"divers_seti_cache", "%%seti_cache"},
               {"divers_seti_fini", "%%seti_fini"}};
  QString expected;
  for (const auto& c : cases) {
    r.Click(c.button);  // before any box had the focus: line 1
    expected += QString::fromLatin1(c.token);
    EXPECT_EQ(Box(r, 0), expected) << c.button;
  }
  // After the third box had the focus, tokens go there.
  QFocusEvent focus(QEvent::FocusIn);
  // The event is delivered before sendEvent() returns, so the current line has already moved when
  // the button is clicked, and no real keyboard focus is needed.
  QCoreApplication::sendEvent(r.Find<QLineEdit>("Text5_2"), &focus);
  r.Click("sys_date");
  EXPECT_EQ(Box(r, 2), "%%date");
  EXPECT_EQ(r.window->CurrentLine(), 3);
}

TEST(Panels, SystemValuesInsertFromTheirButtonsAndMenus) {
  GuiRig r(ParamFields{.l = 4});
  ASSERT_TRUE(r.Open());
  const struct {
    const char* button;
    const char* token;
  } buttons[] = {
      {"sys_uptime", "%%uptime"}, {"sys_upload", "%%upload"}, {"sys_download", "%%download"}};
  QString expected;
  for (const auto& b : buttons) {
    r.Click(b.button);
    expected += QString::fromLatin1(b.token);
    EXPECT_EQ(Box(r, 0), expected) << b.button;
  }

  // The Machine button's menu: every vital, each entry naming the token it inserts.
  auto* machine = r.Find<QPushButton>("sys_machine");
  ASSERT_TRUE(machine->menu());
  const QList<QAction*> vitals = machine->menu()->actions();
  // The loop below uses one index for the menu and for the table, so the sizes must agree first.
  // It also means that the menu must keep the table's order.
  ASSERT_EQ(static_cast<std::size_t>(vitals.size()), VitalEntries().size());
  for (qsizetype i = 0; i < vitals.size(); ++i) {
    const QString token = QStringLiteral("%%") + QLatin1String(VitalEntries()[i].token);
    EXPECT_EQ(vitals[i]->toolTip(), token);
    vitals[i]->trigger();
    expected += token;
    EXPECT_EQ(Box(r, 0), expected) << token.toStdString();
  }
  // Two neighbouring entries end up side by side: tokens are inserted with no space between them.
  EXPECT_TRUE(expected.contains(QLatin1String("%%cpu_temp%%cpu_frq")));

  // The "Variables" tree, by the path of each entry.
  QMenu* vars = r.window->findChild<QMenu*>(QStringLiteral("mnuVariables"));
  ASSERT_TRUE(vars);
  // Follows the path one menu per pass and returns the action that matches its last name: for
  // Système, Mémoire, Totale that is the match at depth 2. The result is null when a name is not
  // found or when an earlier name has no submenu.
  auto entry = [](QMenu* menu, const QStringList& path) -> QAction* {
    for (qsizetype depth = 0; menu; ++depth) {
      QMenu* next = nullptr;
      for (QAction* a : menu->actions()) {
        if (a->text() != path[depth]) continue;
        if (depth + 1 == path.size()) return a;
        // A match before the last name only chooses the next menu. Without one, next stays null
        // and ends the loop, so path is not read past its end.
        next = a->menu();
      }
      menu = next;
    }
    return nullptr;
  };
  const struct {
    QStringList path;
    const char* token;
  } tree[] = {
      {{"Système", "Mémoire", "Totale"}, "%%mem_t"},
      {{"Système", "Mémoire", "Libre"}, "%%mem_l"},
      {{"Système", "Mémoire", "Utilisée"}, "%%mem_u"},
      {{"Système", "Pages", "Totale"}, "%%memp_t"},
      {{"Système", "Pages", "Libre"}, "%%memp_l"},
      {{"Système", "Pages", "Utilisées"}, "%%memp_u"},
      {{"Système", "Date"}, "%%date"},
      {{"Système", "Heure"}, "%%time"},
      {{"Système", "Uptime"}, "%%uptime"},
      {{"Système", "Réseau", "Upload"}, "%%upload"},
      {{"Système", "Réseau", "Download"}, "%%download"},
      {{"Système", "Réseau", "Adresse IP"}, "%%ipext"},
      {{"Système", "Machine", "Nom de la machine"}, "%%hote"},
  };
  QFocusEvent focus(QEvent::FocusIn);
  QCoreApplication::sendEvent(r.Find<QLineEdit>("Text5_1"), &focus);
  expected.clear();
  for (const auto& t : tree) {
    QAction* a = entry(vars, t.path);
    ASSERT_TRUE(a) << t.path.join(QLatin1String(" > ")).toStdString();
    a->trigger();
    expected += QString::fromLatin1(t.token);
    EXPECT_EQ(Box(r, 1), expected) << t.token;
  }
}

TEST(Panels, DiskButtonBuildsItsTokenFromTheListAndTheOption) {
  GuiRig r(ParamFields{});
  r.drives.volumes = {{"/", "SYSTEM"}, {"/home", ""}};
  ASSERT_TRUE(r.Open());
  auto* list = r.Find<QComboBox>("Combo_Disque");
  ASSERT_EQ(list->count(), 2);
  // Letters follow the order of the volumes, from C. An entry shows the volume's label when it has
  // one and its mount path otherwise.
  EXPECT_EQ(list->itemText(0), "C:\\ - SYSTEM");
  EXPECT_EQ(list->itemText(1), "D:\\ - /home");
  // The list has entries but none is chosen at first, which is what gives the bare prefix below.
  EXPECT_EQ(list->currentText(), "");

  r.Click("sys_inser");  // nothing chosen: the bare prefix
  EXPECT_EQ(Box(r, 0), "%%_f");
  list->setCurrentIndex(1);
  r.Find<QRadioButton>("Type_Disque_1")->setChecked(true);
  r.Click("sys_inser");
  // The second click adds %%_ud after the earlier %%_f: u comes from the option and d from the
  // second drive, D.
  EXPECT_EQ(Box(r, 0), "%%_f%%_ud");
}

TEST(Panels, DiskTokensShowTheListedDrivesSizes) {
  GuiRig r(ParamFields{});
  r.drives.volumes = {{"/", ""}};
  // 1610612736 is 1.5 × 2^30, so counted in units of 2^30 bytes the free and total sizes read 1,5
  // and 10, with a decimal comma.
  r.drives.space["/"] = {.totalBytes = 10ull << 30, .freeBytes = 1610612736};
  ASSERT_TRUE(r.Open());
  r.Find<QLineEdit>("Text5_0")->setText("%%_fc/%%_tc %%_fz");
  r.Click("Command1");
  r.Tick();
  // c is the first listed drive. No drive has the letter z, so its token stays in the text as
  // typed.
  EXPECT_TRUE(r.Find<LcdPreview>("LCDText")->text().startsWith("1,5/10 %%_fz"));
}

TEST(Panels, IpExclusionAsksOnEveryClickAndEnablesTheButton) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  auto* ipext = r.Find<QPushButton>("sys_ipext");
  EXPECT_FALSE(ipext->isEnabled());
  // One answer for each of the two clicks; nullopt stands for a cancelled prompt.
  r.prompts.inputs = {std::string("192.168."), std::nullopt};
  r.Click("Check1");
  EXPECT_TRUE(ipext->isEnabled());
  EXPECT_EQ(r.ctx->network.IpExclusionPrefix(), "192.168.");
  r.Click("Check1");  // unchecking asks too; cancel clears the prefix
  EXPECT_FALSE(ipext->isEnabled());
  EXPECT_EQ(r.ctx->network.IpExclusionPrefix(), "");
  EXPECT_EQ(r.prompts.inputPrompts,
            (std::vector<std::string>{"Quelle IP souhaitez-vous exclure ?",
                                      "Quelle IP souhaitez-vous exclure ?"}));
}

TEST(Panels, SetiPathBoxSavesOnEveryChangeAndBrowseCanBeCancelled) {
  GuiRig r(ParamFields{});  // rep_seti "/opt/seti/": the box is filled at load, which saves once
  ASSERT_TRUE(r.Open());
  auto* box = r.Find<QLineEdit>("seti_chemin");
  // The setting holds the folder alone, and the box shows it with the program's name added.
  EXPECT_EQ(box->text(), "/opt/seti/seticommander.exe");
  box->setText("/srv/s");
  // The folder is what stands up to the last slash, so "/srv/s" gives "/srv/". The text "nowhere",
  // which has no slash, gives an empty folder.
  EXPECT_EQ(r.ctx->settings.rep_seti, "/srv/");
  // No button was pressed: the change of text alone wrote the file.
  EXPECT_NE(r.fs.files[r.param].find("rep_seti=/srv/\r\n"), std::string::npos);
  box->setText("nowhere");
  EXPECT_EQ(r.ctx->settings.rep_seti, "");

  r.Click("Command3");  // cancelled: nothing changes
  EXPECT_EQ(box->text(), "nowhere");
  ASSERT_EQ(r.prompts.dialogs.size(), 1u);
  EXPECT_EQ(r.prompts.dialogs[0].first,
            "Executable de seti commander (seticommander.exe)|seticommander.exe");
  // The space in the folder's name has to survive into the setting.
  r.prompts.openFiles = {std::string("/home/x/seti cmd/seticommander.exe")};
  r.Click("Command3");
  EXPECT_EQ(r.ctx->settings.rep_seti, "/home/x/seti cmd/");
}

TEST(Panels, BargraphFramePreviewsOnTheButtonAndAppliesOnClick) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  auto* fill = r.Find<QComboBox>("Combo1");
  auto* empty = r.Find<QComboBox>("Combo2");
  empty->setEditText("-");
  EXPECT_EQ(r.Find<QPushButton>("Command4")->text(), "Appliquer");  // no preview from Combo2
  // The box passes through empty on its way to the new character, so the preview also meets a
  // moment without a fill character.
  fill->setEditText("");
  fill->setEditText(">");
  // Four fill and four empty characters. The dash typed earlier in Combo2 appears only now,
  // because the edit of Combo1 is what redraws the preview.
  EXPECT_EQ(r.Find<QPushButton>("Command4")->text(), "[>>>>----]");
  EXPECT_EQ(r.ctx->settings.barFill, "#");  // not taken until the button is pressed
  r.Click("Command4");
  EXPECT_EQ(r.ctx->settings.barFill, ">");
  // One click takes both characters, including the one that gave no preview of its own.
  EXPECT_EQ(r.ctx->settings.barEmpty, "-");
}

}  // namespace
}  // namespace pixelune
