/*
 * Starts the program over a test rig and clicks through the real wizard pages, checking what the
 * user sees and what gets saved. Each test fills the rig's files and devices first, since Begin()
 * decides from them between the main window and the wizard, then presses buttons on whichever page
 * is current. Results are read back from the page's object name, the recorded prompts and the
 * rig's file map. A control found on one page belongs to that page, so it is looked up again after
 * each page change.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>

#include "gui_rig.h"
#include "wizard_pages.h"

namespace pixelune {
namespace {

using namespace testkit;

// A run started without "param.ini": the wizard's pages are driven by their buttons.
struct WizardRig : GuiRig {
  Startup startup{*ctx};
  // Exit codes in the order they arrive: empty means the run goes on, and {0} means it ended
  // exactly once with code 0.
  std::vector<int> ended;

  // Connected before a test calls Begin(), so an end reported during that call is recorded too.
  // The lambda holds this, so a rig must stay where it was built.
  WizardRig() {
    QObject::connect(&startup, &Startup::runEnded, [this](int code) { ended.push_back(code); });
  }
  // Asked afresh on each call because the current page changes with each step; it is null once the
  // wizard has finished or been closed. Begin() must have made a wizard first.
  WizardPageWindow* Page() const { return startup.Wizard()->CurrentPage(); }
  template <class T = QWidget>
  T* On(const char* name) const {
    return FindShown<T>(Page(), QLatin1String(name));
  }
  // Whether the page shows a control of that name (a control it does not have it does not).
  bool Shows(const char* name) const {
    QWidget* w = On(name);
    // isVisibleTo looks only at hiding between the control and its page, so the answer does not
    // depend on the page itself being on screen.
    return w && w->isVisibleTo(Page());
  }
  // click() runs the connected handlers before it returns, so a test can check the new page on its
  // next line. The name must be that of a button on the current page.
  void Press(const char* name) const { On<QAbstractButton>(name)->click(); }
  // With no page the name is empty, so a comparison fails as an ordinary check instead of
  // dereferencing null.
  QString PageName() const { return Page() ? Page()->objectName() : QString(); }
};

// Only the exact lower-case name counts: a file called PARAM.INI leads to the wizard, just as no
// file does.
TEST(WizardGui, StartupChoosesByTheExactFileName) {
  struct Case {
    const char* file;
    bool mainWindow;
  } cases[] = {{"param.ini", true}, {"PARAM.INI", false}, {nullptr, false}};
  for (const auto& c : cases) {
    // A rig for each case, so the file of one case cannot decide the next.
    GuiRig r;
    if (c.file) r.fs.files[r.fs.exeDir + c.file] = ParamIni({});
    Startup startup(*r.ctx);
    ASSERT_TRUE(startup.Begin());
    EXPECT_EQ(startup.Main() != nullptr, c.mainWindow) << (c.file ? c.file : "none");
    EXPECT_EQ(startup.Wizard() != nullptr, !c.mainWindow);
    if (c.mainWindow) {
      EXPECT_TRUE(startup.Main()->isVisible());
    }
  }
}

TEST(WizardGui, BadSettingsFileEndsWithTheLoadingMessage) {
  GuiRig r;
  // The file exists but its TypeLCD is not a number: Begin() must refuse with one message, not
  // fall back to the wizard or open the main window.
  r.fs.files[r.param] = "[parametres]\r\nTypeLCD=x\r\n";
  Startup startup(*r.ctx);
  EXPECT_FALSE(startup.Begin());
  EXPECT_EQ(startup.Main(), nullptr);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, "Erreur lecture param\xE8tres.");
  EXPECT_EQ(r.prompts.messages[0].text,
            "Le fichier de param\xE8tres comporte une erreur.\n\rSupprimer le afin que le logiciel "
            "le recr\xE9\xE9.");
}

// A screen reader must meet each page as a window and hear its caption, not a bare panel.
TEST(WizardGui, EveryPageIsAWindowNamedByItsCaption) {
  WizardRig w;
  ASSERT_TRUE(w.startup.Begin());
  // The captions are compared exactly, small "p" on the last page included. That page has no next
  // button here, since pressing Command2 there would go on to save.
  const struct {
    const char *page, *caption, *next;
  } pages[] = {{"Accueil", "Pixelune - Configuration", "Command2"},
               {"Config_2", "Pixelune - Configuration", "Command2"},
               {"Config_3", "pixelune - Configuration", nullptr}};
  for (const auto& p : pages) {
    // Stops at the first wrong page, as the later checks would otherwise describe another page
    // than the one named.
    ASSERT_EQ(w.PageName(), QLatin1String(p.page));
    EXPECT_TRUE(w.Page()->isWindow());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.Page());
    ASSERT_TRUE(a) << p.page;
    EXPECT_TRUE(a->role() == QAccessible::Dialog || a->role() == QAccessible::Window)
        << p.page << " role " << a->role();
    EXPECT_EQ(a->text(QAccessible::Name), QLatin1String(p.caption)) << p.page;
    if (p.next) w.Press(p.next);
  }
}

TEST(WizardGui, PagesLookAndFirstRunDefaults) {
  WizardRig w;
  ASSERT_TRUE(w.startup.Begin());
  ASSERT_EQ(w.PageName(), QStringLiteral("Accueil"));
  EXPECT_TRUE(w.Page()->isVisible());
  EXPECT_EQ(w.Page()->windowTitle(), QStringLiteral("Pixelune - Configuration"));
  // The design's size, taller only as far as every controller row needs.
  EXPECT_EQ(w.Page()->width(), 193);
  EXPECT_GE(w.Page()->height(), 281);
  EXPECT_GE(w.Page()->height(), w.Page()->layout()->minimumSize().height());
  // The real height is taken for the centring check below, since it may exceed 281.
  const int height = w.Page()->height();
  EXPECT_FALSE(w.Page()->windowFlags() &
               (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centred on the whole screen with integer division: on a screen 800 wide, x is (800 - 193) / 2
  // = 303, the half pixel dropped.
  EXPECT_EQ(w.Page()->pos(), QPoint((screen.width() - 193) / 2, (screen.height() - height) / 2));
  EXPECT_TRUE(w.On<QRadioButton>("T_LCD_0")->isChecked());
  EXPECT_EQ(w.On<QRadioButton>("T_LCD_2")->text(), QStringLiteral("HD 44780"));
  EXPECT_EQ(w.On<QAbstractButton>("Command2")->text(), QStringLiteral("&Suivant >>"));

  w.Press("Command2");
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_2"));
  EXPECT_EQ(w.On<QLabel>("Label2")->text(), QStringLiteral("Zarvik"));
  EXPECT_EQ(w.On<QGroupBox>("Frame1")->title(), QStringLiteral("Port de com : "));
  EXPECT_TRUE(w.On<QRadioButton>("Num_com_port_0")->isChecked());
  EXPECT_FALSE(w.Shows("Combo1"));

  w.Press("Command2");
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_3"));
  EXPECT_EQ(w.Page()->windowTitle(), QStringLiteral("pixelune - Configuration"));
  EXPECT_EQ(w.On<QLabel>("Label2")->text(), QStringLiteral("Port :"));
  EXPECT_EQ(w.On<QLabel>("Label4")->text(), QStringLiteral("COM1"));
  EXPECT_FALSE(w.On<QRadioButton>("Ma_Ligne_0")->isChecked());
  EXPECT_FALSE(w.On<QRadioButton>("Ma_Ligne_1")->isChecked());
  EXPECT_TRUE(w.On<QRadioButton>("ma_colonne_0")->isChecked());
  // A serial controller does its own character mapping: no character set here.
  EXPECT_EQ(w.Page()->findChild<QWidget*>(QStringLiteral("jeu_caracteres")), nullptr);
}

TEST(WizardGui, FullRunWritesTheFileAndOpensTheMainWindow) {
  WizardRig w;
  // One port address per line; these two become the two entries of Combo1, with none chosen
  // beforehand.
  w.fs.files[w.fs.exeDir + "_port.ini"] = "888\r\n632\r\n";
  ASSERT_TRUE(w.startup.Begin());
  // The saved type is the button's index plus one: T_LCD_2 gives TypeLCD=3 in the file below.
  w.On<QRadioButton>("T_LCD_2")->click();
  w.Press("Command2");
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_2"));
  EXPECT_EQ(w.On<QLabel>("Label2")->text(), QStringLiteral("HD 44780"));
  EXPECT_EQ(w.On<QGroupBox>("Frame1")->title(), QStringLiteral("Adresse du port // : "));
  auto* combo = w.On<QComboBox>("Combo1");
  EXPECT_TRUE(combo->isVisibleTo(w.Page()));
  EXPECT_FALSE(w.Shows("Num_com_port_0"));
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), QString());

  w.Press("Command2");  // empty address: stays
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_2"));
  ASSERT_EQ(w.prompts.messages.size(), 1u);
  // The literal is split after \xE9 because the next letter, c, is a hex digit and would be read
  // as part of the escape.
  EXPECT_EQ(w.prompts.messages[0].text,
            "Vous devez sp\xE9"
            "cifier une adresse pour le port //");
  // 0x378 is 888, the same address as the first entry, but the field takes decimal digits only.
  combo->setEditText(QStringLiteral("0x378"));
  w.Press("Command2");  // not a whole number: stays
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_2"));
  EXPECT_EQ(w.prompts.messages.size(), 2u);
  combo->setCurrentIndex(0);
  w.Press("Command2");
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_3"));
  EXPECT_EQ(w.On<QLabel>("Label2")->text(), QStringLiteral("Adresse :"));
  EXPECT_EQ(w.On<QLabel>("Label4")->text(), QStringLiteral("888"));

  // The module's character set, offered for the HD44780 only, as-is by default.
  auto* charset = w.On<QComboBox>("jeu_caracteres");
  ASSERT_TRUE(charset);
  EXPECT_TRUE(charset->isVisibleTo(w.Page()));
  EXPECT_EQ(w.On<QGroupBox>("Frame4")->title(), QStringLiteral("Jeu de caractères du module"));
  ASSERT_EQ(charset->count(), 3);
  EXPECT_EQ(charset->itemText(0), QStringLiteral("Tel quel (page de code Windows)"));
  EXPECT_EQ(charset->itemText(1), QStringLiteral("A00 (japonais, le plus courant)"));
  EXPECT_EQ(charset->itemText(2), QStringLiteral("A02 (européen)"));
  EXPECT_EQ(charset->currentIndex(), 0);
  charset->setCurrentIndex(1);

  // Queues one answer, for the first press below; with the queue used up, the second press gets
  // the default.
  w.prompts.answers = {PromptAnswer::No};
  w.On<QRadioButton>("ma_colonne_1")->click();
  w.Press("Command2");
  EXPECT_EQ(w.PageName(), QStringLiteral("Config_3"));
  // Uses count(), since indexing the map would create the very entry being tested for.
  EXPECT_FALSE(w.fs.files.count(w.param));
  w.Press("Command2");  // default answer: Yes
  // The whole file is compared byte for byte, so key order, CRLF endings, blank lines and the
  // defaults of settings the wizard never showed are all fixed here. The choices made above appear
  // as COM=888 and jeu_caracteres=1.
  EXPECT_EQ(
      w.fs.files[w.param],
      "[parametres]\r\nTypeLCD=3\r\nCOM=888\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight="
      "10\r\nrefresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n "
      "\r\n\r\n\r\nwinamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=1\r\nlcdproc_serveur="
      "0\r\nlcdproc_port=13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port="
      "13666\r\ni2c_bus=/dev/"
      "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
      "controleur=0\r\noled_hauteur=64\r\n"
      "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n");
  ASSERT_TRUE(w.startup.Main());
  EXPECT_TRUE(w.startup.Main()->isVisible());
  EXPECT_EQ(w.Page(), nullptr);
  // Finishing the wizard hands over to the main window; it must not count as the end of the run.
  EXPECT_TRUE(w.ended.empty());
  // Matches the refresh=10 just saved.
  EXPECT_EQ(w.startup.Main()->RefreshTimer()->interval(), 10);
}

TEST(WizardGui, I2cModulePageSearchesAndWritesItsKeys) {
  WizardRig w;
  // The one module on the bus answers at an address other than the default 0x27, so a search that
  // changed nothing would be noticed.
  w.i2c.present = {0x3F};
  ASSERT_TRUE(w.startup.Begin());
  w.On<QRadioButton>("T_LCD_3")->click();
  w.Press("Command2");
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_2"));
  EXPECT_EQ(w.On<QLabel>("Label2")->text(), QStringLiteral("HD 44780 (I2C)"));
  EXPECT_FALSE(w.Shows("Combo1"));
  EXPECT_FALSE(w.Shows("Num_com_port_0"));
  auto* bus = w.On<QLineEdit>("i2c_bus");
  ASSERT_TRUE(bus->isVisibleTo(w.Page()));
  EXPECT_EQ(bus->text(), QStringLiteral("/dev/i2c-1"));
  auto* address = w.On<QComboBox>("i2c_adresse");
  EXPECT_EQ(address->currentText(), QStringLiteral("0x27"));

  // Changed before the search, so the message proves that the typed bus is searched, not the
  // default one.
  bus->setText(QStringLiteral("/dev/i2c-0"));
  w.Press("Chercher");
  ASSERT_EQ(w.prompts.messages.size(), 1u);
  EXPECT_EQ(w.prompts.messages[0].title, "Bus I2C");
  EXPECT_EQ(w.prompts.messages[0].text, "Sur /dev/i2c-0, un module r\xE9pond \xE0 l'adresse 0x3F.");
  EXPECT_EQ(address->currentText(), QStringLiteral("0x3F"));
  w.On<QComboBox>("i2c_cablage")->setCurrentIndex(1);
  w.On<QCheckBox>("i2c_retro_inverse")->setChecked(true);
  w.Press("Command2");
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_3"));
  EXPECT_EQ(w.On<QLabel>("Label4")->text(), QStringLiteral("/dev/i2c-0 0x3F"));
  w.Press("Command2");
  const std::string saved = w.fs.files[w.param];
  EXPECT_NE(saved.find("TypeLCD=4\r\n"), std::string::npos) << saved;
  // The address is shown in hexadecimal but saved in decimal: 0x3F is 3 * 16 + 15 = 63.
  EXPECT_NE(saved.find("i2c_bus=/dev/i2c-0\r\ni2c_adresse=63\r\ni2c_cablage=1\r\n"
                       "i2c_retro_inverse=1\r\n"),
            std::string::npos)
      << saved;
}

TEST(WizardGui, BackAndForthKeepsTheType) {
  WizardRig w;
  ASSERT_TRUE(w.startup.Begin());
  w.Press("Command2");
  w.On<QRadioButton>("Num_com_port_1")->click();
  w.Press("Command2");
  w.Press("Command1");  // back to page 2, built afresh: COM2 still chosen
  ASSERT_EQ(w.PageName(), QStringLiteral("Config_2"));
  EXPECT_TRUE(w.On<QRadioButton>("Num_com_port_1")->isChecked());
  w.Press("Command1");
  ASSERT_EQ(w.PageName(), QStringLiteral("Accueil"));
  // Changing the type after page 2 was already visited must show in that page's label, so the page
  // cannot keep what it showed before.
  w.On<QRadioButton>("T_LCD_1")->click();
  w.Press("Command2");
  EXPECT_EQ(w.On<QLabel>("Label2")->text(), QStringLiteral("CrystalFontz"));
  w.Press("Command1");
  EXPECT_TRUE(w.On<QRadioButton>("T_LCD_1")->isChecked());
}

TEST(WizardGui, QuitOrCloseBoxEndsTheRunWritingNothing) {
  // 0: "Quitter" on page 1; 1 to 3: the close box of page 1, 2 or 3.
  for (int how = 0; how < 4; ++how) {
    WizardRig w;
    ASSERT_TRUE(w.startup.Begin());
    // Presses how - 1 times, so 0 and 1 stay on page 1 and 3 reaches page 3.
    for (int page = 1; page < how; ++page) w.Press("Command2");
    // Command1 quits only on page 1; on the later pages it goes back, so those are left by the
    // close box.
    if (how == 0)
      w.Press("Command1");
    else
      w.Page()->close();
    EXPECT_EQ(w.ended, std::vector<int>{0}) << how;
    EXPECT_EQ(w.Page(), nullptr);
    EXPECT_EQ(w.startup.Main(), nullptr);
    // Holds even after two pages of choices, as nothing is saved before the last page is
    // confirmed.
    EXPECT_TRUE(w.fs.files.empty());
  }
}

}  // namespace
}  // namespace pixelune
