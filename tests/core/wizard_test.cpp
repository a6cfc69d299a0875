/*
 * Drives the setup wizard through its pages without a screen and checks what it shows, asks and
 * writes. A rig joins fake files and prompts with one settings object that the wizard fills as it
 * goes: the welcome page picks the controller, the port page its connection, and the geometry page
 * the size. Finishing asks for confirmation, and a yes writes param.ini and leads to the main
 * window, while a refused entry or a failed save keeps the wizard on its page. The tests follow
 * the page, the settings, the recorded messages and the bytes of the file, and they call the steps
 * in the order a user would reach them.
 */
#include "shell/wizard.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "output/lcdd_display.h"

namespace pixelune {
namespace {

using namespace testkit;

// The store and the wizard are built from the members above them, and param from the fake's
// folder, so the order of declaration has to be kept.
struct WizardRig {
  FakeFileSystem fs;
  FakePrompts prompts;
  LcdSettings settings;
  SettingsStore store{fs, prompts};
  SetupWizard wizard{settings, store, prompts};
  std::string param = fs.exeDir + "param.ini";

  // What the port page's controls start with.
  PortEntry Shown() const {
    // The entry is worked out anew at each call from the port kind and the current settings, so a
    // test can call it again after a step and see what the page would then start with.
    return PortRulesOf(wizard.Port().port)
        .Shown(ControllerFor(settings.TypeLCD), settings, PortPlace::kWizard);
  }
};

// Just the four I2C values are filled in; the rest of the entry keeps its defaults. The int
// parameters are narrowed to 16 bits, which holds addresses such as 0x27 or 0x3F.
PortEntry I2cEntry(const std::string& bus, int address, int wiring, bool inverted) {
  PortEntry e;
  e.values.i2c_bus = bus;
  e.values.i2c_adresse = static_cast<std::int16_t>(address);
  e.values.i2c_cablage = static_cast<std::int16_t>(wiring);
  e.values.i2c_retro_inverse = inverted ? 1 : 0;
  return e;
}

TEST(Wizard, FirstRunDefaultsAndFileWritten) {
  WizardRig r;
  EXPECT_EQ(r.wizard.Page(), WizardPage::Welcome);
  EXPECT_EQ(r.wizard.Welcome().type, 0);
  // The welcome page counts controllers from 0 and the file from 1: index 0 here is saved as
  // TypeLCD=1.
  r.wizard.NextFromWelcome(0);
  const PortView port = r.wizard.Port();
  EXPECT_EQ(port.port, PortKind::kSerial);
  EXPECT_EQ(port.controller, "Zarvik");
  EXPECT_EQ(port.frameCaption, "Port de com : ");
  EXPECT_EQ(r.Shown().option, 0);
  // The option counts from 0 as well, so 1 means COM2 and is saved as COM=2.
  r.wizard.NextFromPort({.option = 1, .text = ""});
  EXPECT_EQ(r.wizard.Page(), WizardPage::Geometry);
  const GeometryView g = r.wizard.Geometry();
  EXPECT_EQ(g.portLabel, "Port :");
  EXPECT_EQ(g.port, "COM2");
  // The first argument picks the lines and the second the columns, both as list positions: 0 and 0
  // give 2 lines of 16 columns, 1 and 1 give 4 lines of 20.
  r.wizard.Finish(0, 0);
  EXPECT_EQ(r.wizard.Page(), WizardPage::MainWindow);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, "Configuration");
  EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::None);
  EXPECT_EQ(r.prompts.messages[0].buttons, PromptButtons::YesNoCancel);
  EXPECT_EQ(
      r.prompts.messages[0].text,
      "Vos param\xE8tres de fonctionnements sont : \n\r- Controleur : Zarvik\n\r- Port : COM2\n\r"
      "- Colonnes : 16\n\r- Lignes : 2\n\r");
  // The file is compared as a whole, with its key order, its blank lines and the defaults the
  // wizard has no page for. A new or moved setting therefore changes this text and its two
  // counterparts in the parallel and LCDd tests.
  EXPECT_EQ(
      r.fs.files[r.param],
      "[parametres]\r\nTypeLCD=1\r\nCOM=2\r\nC=16\r\nL=2\r\ncontrast=10\r\nbacklight=10\r\nrefresh="
      "10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n "
      "\r\n\r\n\r\nwinamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur="
      "0\r\nlcdproc_port=13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port="
      "13666\r\ni2c_bus=/dev/"
      "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
      "controleur=0\r\noled_hauteur=64\r\n"
      "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n");
}

TEST(Wizard, ParallelAddressFromTheList) {
  WizardRig r;
  // The blank line in the middle stays in the list as an empty entry, so the positions match the
  // lines of the file.
  r.fs.files[r.fs.exeDir + "_port.ini"] = "888\r\n\r\n632\r\n";
  r.wizard.NextFromWelcome(2);
  // Choosing this controller already puts 3 into COM, before an address is given. The page must
  // not offer that 3 as an address, which is why its text starts empty.
  EXPECT_EQ(r.settings.COM, 3);
  const PortView port = r.wizard.Port();
  EXPECT_EQ(port.port, PortKind::kParallel);
  EXPECT_EQ(r.Shown().text, "");
  EXPECT_EQ(port.controller, "HD 44780");
  EXPECT_EQ(port.frameCaption, "Adresse du port // : ");
  EXPECT_EQ(port.addresses, (std::vector<std::string>{"888", "", "632"}));
  // The address goes into the same COM setting that holds the number of a serial port, and is
  // saved as COM=888.
  r.wizard.NextFromPort({.option = 0, .text = "888"});
  const GeometryView g = r.wizard.Geometry();
  EXPECT_EQ(g.controller, "HD 44780");
  EXPECT_EQ(g.portLabel, "Adresse :");
  EXPECT_EQ(g.port, "888");
  r.wizard.Finish(-1, 1);  // no line count chosen: 4
  EXPECT_EQ(r.prompts.messages[0].text,
            "Vos param\xE8tres de fonctionnements sont : \n\r- Controleur : HD 44780\n\r- Adresse "
            ": 888\n\r"
            "- Colonnes : 20\n\r- Lignes : 4\n\r");
  EXPECT_EQ(
      r.fs.files[r.param],
      "[parametres]\r\nTypeLCD=3\r\nCOM=888\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight="
      "10\r\nrefresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n "
      "\r\n\r\n\r\nwinamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur="
      "0\r\nlcdproc_port=13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port="
      "13666\r\ni2c_bus=/dev/"
      "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
      "controleur=0\r\noled_hauteur=64\r\n"
      "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n");
}

TEST(Wizard, LcddTakesItsAddressAsHostAndPort) {
  WizardRig r;
  // The welcome page takes a position counted from 0, hence one less than the controller's own
  // number.
  r.wizard.NextFromWelcome(kLcdd - 1);
  EXPECT_EQ(r.settings.TypeLCD, kLcdd);
  const PortView port = r.wizard.Port();
  EXPECT_EQ(port.port, PortKind::kNetwork);
  EXPECT_EQ(port.controller, "LCDd (r\xE9seau)");
  EXPECT_EQ(port.frameCaption, "Adresse de LCDd : ");
  EXPECT_EQ(r.Shown().text, "127.0.0.1:13666");
  r.wizard.NextFromPort({.option = 0, .text = "127.0.0.1:"});  // no port
  EXPECT_EQ(r.wizard.Page(), WizardPage::Port);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text, kLcddAddressRefused);
  // The brackets keep the colons of an IPv6 host apart from the one before the port. They are not
  // part of the host: the file gets lcdd_hote=::1 and lcdd_port=13667.
  r.wizard.NextFromPort({.option = 0, .text = "[::1]:13667"});
  ASSERT_EQ(r.wizard.Page(), WizardPage::Geometry);
  const GeometryView g = r.wizard.Geometry();
  EXPECT_EQ(g.portLabel, "LCDd :");
  EXPECT_EQ(g.port, "[::1]:13667");
  r.wizard.Finish(1, 1);
  // Message 0 is the refusal from above, so the confirmation is the second one.
  EXPECT_EQ(r.prompts.messages[1].text,
            "Vos param\xE8tres de fonctionnements sont : \n\r- Controleur : LCDd (r\xE9seau)\n\r- "
            "LCDd : [::1]:13667\n\r- Colonnes : 20\n\r- Lignes : 4\n\r");
  EXPECT_EQ(
      r.fs.files[r.param],
      "[parametres]\r\nTypeLCD=5\r\nCOM=0\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\nrefresh="
      "10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n "
      "\r\n\r\n\r\nwinamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur="
      "0\r\nlcdproc_port=13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=::1\r\nlcdd_port="
      "13667\r\ni2c_bus=/dev/"
      "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
      "controleur=0\r\noled_hauteur=64\r\n"
      "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n");
  // The file reads back as the same display.
  const auto loaded = ParseSettings(r.fs.files[r.param]);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->TypeLCD, kLcdd);
  // The brackets are put back when host and port are joined again, so the text can be entered as
  // it is shown.
  EXPECT_EQ(LcddAddressText(*loaded), "[::1]:13667");
}

TEST(Wizard, I2cModuleBusAddressAndWiring) {
  WizardRig r;
  r.wizard.NextFromWelcome(3);
  EXPECT_EQ(r.settings.TypeLCD, kHd44780I2c);
  const PortView port = r.wizard.Port();
  EXPECT_EQ(port.port, PortKind::kI2c);
  EXPECT_EQ(port.controller, "HD 44780 (I2C)");
  EXPECT_EQ(port.frameCaption, "Bus I2C : ");
  EXPECT_EQ(r.Shown().values.i2c_bus, "/dev/i2c-1");
  EXPECT_EQ(r.Shown().values.i2c_adresse, 0x27);
  // No bus: said, and the page stays.
  r.wizard.NextFromPort(I2cEntry("", 0x27, 0, false));
  EXPECT_EQ(r.wizard.Page(), WizardPage::Port);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text,
            "Vous devez sp\xE9"
            "cifier le bus I2C et l'adresse du module.");
  // The page works in hexadecimal and the file in decimal: 0x3F is shown as "0x3F" below and saved
  // as 63.
  r.wizard.NextFromPort(I2cEntry("/dev/i2c-0", 0x3F, 1, true));
  ASSERT_EQ(r.wizard.Page(), WizardPage::Geometry);
  EXPECT_EQ(r.wizard.Geometry().port, "/dev/i2c-0 0x3F");
  r.wizard.Finish(0, 0);
  EXPECT_EQ(r.wizard.Page(), WizardPage::MainWindow);
  // The line end belongs to the search text: without it "TypeLCD=4" would also match a longer
  // number beginning with 4.
  EXPECT_NE(r.fs.files[r.param].find("TypeLCD=4\r\n"), std::string::npos);
  EXPECT_NE(r.fs.files[r.param].find("i2c_bus=/dev/i2c-0\r\ni2c_adresse=63\r\ni2c_cablage=1\r\n"
                                     "i2c_retro_inverse=1\r\n"),
            std::string::npos)
      << r.fs.files[r.param];
}

TEST(Wizard, BadAddressesStayOnPortPage) {
  struct Case {
    const char* address;
    const char* text;
  } cases[] = {
      {"",
       "Vous devez sp\xE9"
       "cifier une adresse pour le port //"},
      {"abc", "L'adresse du port // doit \xEAtre un nombre entier de -32768 \xE0 32767"},
      {"32768", "L'adresse du port // doit \xEAtre un nombre entier de -32768 \xE0 32767"},
      {"3.5", "L'adresse du port // doit \xEAtre un nombre entier de -32768 \xE0 32767"},
  };
  for (const auto& c : cases) {
    WizardRig r;
    r.wizard.NextFromWelcome(2);
    r.wizard.NextFromPort({.option = 0, .text = c.address});
    EXPECT_EQ(r.wizard.Page(), WizardPage::Port) << c.address;
    // COM still holds the 3 set on the welcome page, so the refused text left nothing behind in
    // the settings.
    EXPECT_EQ(r.settings.COM, 3);
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    EXPECT_EQ(r.prompts.messages[0].title, "Configuration");
    EXPECT_EQ(r.prompts.messages[0].text, c.text);
    EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Information);
  }
}

TEST(Wizard, GoingBackKeepsChoicesButComIsAskedAgain) {
  WizardRig r;
  r.wizard.NextFromWelcome(0);
  r.wizard.NextFromPort({.option = 1, .text = ""});  // COM2
  r.wizard.BackFromGeometry();
  EXPECT_EQ(r.wizard.Page(), WizardPage::Port);
  // The page is filled from the settings, so COM2 comes back as option 1.
  EXPECT_EQ(r.Shown().option, 1);
  r.wizard.BackFromPort();
  EXPECT_EQ(r.wizard.Page(), WizardPage::Welcome);
  EXPECT_EQ(r.wizard.Welcome().type, 0);
  r.wizard.NextFromWelcome(2);  // HD 44780 sets COM to 3
  EXPECT_EQ(r.settings.COM, 3);
  r.wizard.BackFromPort();
  EXPECT_EQ(r.wizard.Welcome().type, 2);
  // COM serves both kinds of port, so the detour over the parallel controller has overwritten the
  // earlier choice and the serial page starts at its first option again.
  r.wizard.NextFromWelcome(0);
  EXPECT_EQ(r.Shown().option, 0);  // COM1, not COM2
}

TEST(Wizard, AnswersOtherThanYesStayOnGeometry) {
  WizardRig r;
  // The answers are used up one per message box, in this order, so the three calls of Finish get
  // No, Cancel and Yes.
  r.prompts.answers = {PromptAnswer::No, PromptAnswer::Cancel, PromptAnswer::Yes};
  r.wizard.NextFromWelcome(1);
  r.wizard.NextFromPort({.option = 0, .text = ""});
  r.wizard.Finish(0, 0);
  EXPECT_EQ(r.wizard.Page(), WizardPage::Geometry);
  // The size goes into the settings before the question is put, because the question quotes it. A
  // no keeps the file from being written but does not undo the choice.
  EXPECT_EQ(r.settings.L, 2);  // stored even though the user said no
  r.wizard.Finish(1, 0);
  EXPECT_EQ(r.wizard.Page(), WizardPage::Geometry);
  // Two refusals have passed and there is still no file, so Cancel counts like No.
  EXPECT_FALSE(r.fs.files.count(r.param));
  EXPECT_NE(r.prompts.messages[1].text.find("- Lignes : 4"), std::string::npos);
  r.wizard.Finish(1, 0);
  EXPECT_EQ(r.wizard.Page(), WizardPage::MainWindow);
  EXPECT_NE(r.prompts.messages[2].text.find("- Controleur : CrystalFontz"), std::string::npos);
}

TEST(Wizard, QuitAndCloseWriteNothing) {
  // Rounds 0 to 2 close the wizard on the welcome, port and geometry pages in turn. Round 3 goes
  // as far as round 2 but quits instead of closing.
  for (int closeOnPage = 0; closeOnPage < 4; ++closeOnPage) {
    WizardRig r;
    if (closeOnPage >= 1) r.wizard.NextFromWelcome(0);
    if (closeOnPage >= 2) r.wizard.NextFromPort({.option = 0, .text = ""});
    if (closeOnPage == 3)
      r.wizard.Quit();  // only the first page has "Quitter"
    else
      r.wizard.Close();
    if (closeOnPage == 3) {
      // Quitting past the first page must have no effect, so the wizard is still where it was.
      EXPECT_EQ(r.wizard.Page(), WizardPage::Geometry);
      continue;
    }
    EXPECT_EQ(r.wizard.Page(), WizardPage::Ended);
    // No file at all may exist, not just no param.ini: leaving early writes nothing.
    EXPECT_TRUE(r.fs.files.empty());
  }
  WizardRig r;
  r.wizard.Quit();
  EXPECT_EQ(r.wizard.Page(), WizardPage::Ended);
}

TEST(Wizard, FailedSaveStaysOnGeometry) {
  WizardRig r;
  // The write to this path fails with the given text, which the error message must repeat to the
  // user.
  r.fs.failWrites[r.param] = "Read-only file system";
  r.wizard.NextFromWelcome(0);
  r.wizard.NextFromPort({.option = 0, .text = ""});
  r.wizard.Finish(0, 0);
  EXPECT_EQ(r.wizard.Page(), WizardPage::Geometry);
  // The confirmation comes first and the error second: the user said yes, and the failure shows up
  // only when the file is written.
  ASSERT_EQ(r.prompts.messages.size(), 2u);
  EXPECT_EQ(r.prompts.messages[1].title, "Erreur de sauvegarde");
  // The wizard's own consequence: the file was not written and the wizard stays open; no
  // session has started that could keep the settings.
  EXPECT_EQ(r.prompts.messages[1].text,
            "Impossible d'enregistrer les param\xE8tres dans " + r.param +
                " : Read-only file system.\n\rL'assistant de configuration reste ouvert : "
                "corrigez le probl\xE8me puis cliquez de nouveau sur 'Terminer'.");
  EXPECT_EQ(r.prompts.messages[1].icon, PromptIcon::Critical);
}

}  // namespace
}  // namespace pixelune
