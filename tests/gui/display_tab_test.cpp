#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "gui_rig.h"
#include "lcd_preview.h"
#include "output/lcdd_display.h"

namespace pixelune {
namespace {

using namespace testkit;

TEST(DisplayTabGui, SerialTypeWithoutPortIsStopped) {
  GuiRig r({.type = 3, .com = 888, .c = 20, .l = 4});
  ASSERT_TRUE(r.Open());
  r.Click("Type_A_1");  // Crystalfontz: both port options shown and cleared, no address box
  EXPECT_TRUE(r.Find("Port_0")->isVisibleTo(r.window.get()));
  EXPECT_FALSE(r.Find("Combo3")->isVisibleTo(r.window.get()));
  EXPECT_FALSE(r.Find<QRadioButton>("Port_0")->isChecked());
  EXPECT_FALSE(r.Find<QRadioButton>("Port_1")->isChecked());
  r.Click("Ligne_0");
  const LcdSettings before = r.ctx->settings;
  r.Click("Appliquer");
  EXPECT_EQ(r.ctx->settings, before);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, "Erreur de sauvegarde");
  EXPECT_EQ(r.prompts.messages[0].text,
            "Vous devez sp\xE9"
            "cifier un type de port pour ce type de controleur.");
  EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Critical);
  EXPECT_TRUE(r.Find("Text5_2")->isEnabled());  // the layout did not change either
  EXPECT_EQ(r.Panel(1), QStringLiteral("Type : HD44780"));
}

TEST(DisplayTabGui, LcddTakesItsAddressAndSaysContrastIsNotOurs) {
  GuiRig r({.type = 3, .com = 888, .c = 20, .l = 4});
  ASSERT_TRUE(r.Open());
  EXPECT_FALSE(r.Find("LcddNote")->isVisibleTo(r.window.get()));
  r.Click("Type_A_4");
  auto* address = r.Find<QComboBox>("Combo3");  // LCDd's own box
  EXPECT_TRUE(address->isVisibleTo(r.window.get()));
  EXPECT_FALSE(r.Find("Port_0")->isVisibleTo(r.window.get()));
  EXPECT_EQ(address->currentText(), QStringLiteral("127.0.0.1:13666"));
  EXPECT_TRUE(r.Find("LcddNote")->isVisibleTo(r.window.get()));
  // Refused: nothing changes.
  address->setEditText(QStringLiteral("127.0.0.1:99999"));
  const LcdSettings before = r.ctx->settings;
  r.Click("Appliquer");
  EXPECT_EQ(r.ctx->settings, before);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text, kLcddAddressRefused);
  address->setEditText(QStringLiteral("10.0.0.2:13700"));
  r.Click("Appliquer");
  EXPECT_EQ(r.ctx->settings.TypeLCD, kLcdd);
  EXPECT_EQ(r.ctx->settings.lcdd_hote, "10.0.0.2");
  EXPECT_EQ(r.ctx->settings.lcdd_port, "13700");
  EXPECT_EQ(r.ctx->settings.COM, 888);
  EXPECT_EQ(r.Panel(1), QStringLiteral("Type : LCDd"));
  EXPECT_EQ(r.Panel(2), QStringLiteral("Port : 13700"));
  // Back to the parallel port: its own address box again, the note gone.
  r.Click("Type_A_2");
  EXPECT_EQ(r.Find<QComboBox>("Combo3")->currentText(), QStringLiteral("888"));
  EXPECT_FALSE(r.Find("LcddNote")->isVisibleTo(r.window.get()));
}

TEST(DisplayTabGui, SerialTypeWithPortAppliesAndRedraws) {
  GuiRig r({.type = 3, .com = 888, .c = 20, .l = 4});
  ASSERT_TRUE(r.Open());
  EXPECT_TRUE(r.port.opened.empty());
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("Bonjour"));
  r.Click("Type_A_0");
  r.Click("Port_1");
  r.Click("Ligne_0");
  r.Click("Colonne_0");
  r.Click("Appliquer");
  const LcdSettings& s = r.ctx->settings;
  EXPECT_EQ(s.TypeLCD, 1);
  EXPECT_EQ(s.COM, 2);
  EXPECT_EQ(s.L, 2);
  EXPECT_EQ(s.C, 16);
  EXPECT_EQ(r.port.opened, (std::vector<std::string>{SystemSerialDevice(2)}));
  EXPECT_EQ(r.Panel(1), QStringLiteral("Type : Zarvik"));
  EXPECT_EQ(r.Panel(2), QStringLiteral("Port : 2"));
  EXPECT_EQ(r.Find("LCDText")->geometry(), QRect(54, 46, 130, 34));
  EXPECT_FALSE(r.Find("Text5_2")->isEnabled());
  // Drawn at once, before the reminder.
  EXPECT_EQ(r.Find<LcdPreview>("LCDText")->text(),
            QStringLiteral("Bonjour         \n") + QString(20, QLatin1Char(' ')));
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, "Param\xE8tres");
  EXPECT_EQ(r.prompts.messages[0].text,
            "Les changements sont appliqu\xE9s. \n\rPensez \xE0 les sauvegarder avant de quitter "
            "Pixelune.");
  EXPECT_FALSE(r.fs.files[r.param].find("TypeLCD=1") != std::string::npos);  // nothing saved
}

// A virtual LCD started after Pixelune makes its com1 link then: "Appliquer" takes it, without
// a restart, in place of the port held since the start.
TEST(DisplayTabGui, AppliedSerialPortTakesTheLinkMadeSinceTheStart) {
  // On Windows com1 beside the settings is the port itself: there is no link to take.
  if (kThisSystem == HostSystem::kWindows) GTEST_SKIP() << "no com<n> link on Windows";
  GuiRig r({.type = 1, .com = 1});
  ASSERT_TRUE(r.Open());
  ASSERT_EQ(r.port.opened, (std::vector<std::string>{"/dev/ttyS0"}));
  r.fs.files[r.fs.exeDir + "com1"] = "";
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("Lien"));
  r.port.written.clear();
  r.Click("Appliquer");
  EXPECT_EQ(r.port.opened, (std::vector<std::string>{"/dev/ttyS0", r.fs.exeDir + "com1"}));
  EXPECT_EQ(r.port.closes, 1);
  EXPECT_TRUE(r.port.open);
  EXPECT_FALSE(r.port.written.empty());  // the redraw went to the new link
}

TEST(DisplayTabGui, ParallelAddressFromCombo3) {
  struct Case {
    const char* text;
    bool applied;
  } cases[] = {{"888", true}, {" 956 ", true}, {"", false}, {"abc", false}, {"65536", false}};
  for (const auto& c : cases) {
    GuiRig r({.type = 1, .com = 1});
    ASSERT_TRUE(r.Open());
    r.Click("Type_A_2");
    EXPECT_TRUE(r.Find("Combo3")->isVisibleTo(r.window.get()));
    EXPECT_FALSE(r.Find("Port_0")->isVisibleTo(r.window.get()));
    r.Find<QComboBox>("Combo3")->setEditText(QString::fromUtf8(c.text));
    r.Click("Appliquer");
    EXPECT_EQ(r.ctx->settings.TypeLCD, c.applied ? 3 : 1) << c.text;
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    if (c.applied) {
      EXPECT_EQ(r.Panel(2), QStringLiteral("@ : ") + QString::fromUtf8(c.text).trimmed());
    } else {
      EXPECT_EQ(r.ctx->settings.COM, 1);
      EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Critical);
      EXPECT_EQ(r.Panel(2), QStringLiteral("Port : 1"));
    }
  }
}

// The name of the control that has the keyboard focus (an editable list's own field speaks
// for the list).
std::string FocusName() {
  QWidget* w = QApplication::focusWidget();
  if (!w) return "(none)";
  // Climbs one level only, and only from a widget without a name.
  if (w->objectName().isEmpty() && w->parentWidget()) w = w->parentWidget();
  return w->objectName().toStdString();
}

TEST(DisplayTabGui, I2cModuleSearchedAndApplied) {
  GuiRig r({.type = 1, .com = 1, .c = 16, .l = 2});
  // The addresses that answer on the fake bus, listed in the order the search is expected to
  // report them.
  r.i2c.present = {0x20, 0x3F};
  ASSERT_TRUE(r.Open());
  auto* bus = r.Find<QLineEdit>("i2c_bus");
  EXPECT_FALSE(bus->isVisibleTo(r.window.get()));
  r.Click("Type_A_3");
  EXPECT_TRUE(bus->isVisibleTo(r.window.get()));
  EXPECT_FALSE(r.Find("Combo3")->isVisibleTo(r.window.get()));
  EXPECT_FALSE(r.Find("Port_0")->isVisibleTo(r.window.get()));
  // The param.ini of this rig names no bus, so this is the default.
  EXPECT_EQ(bus->text(), QStringLiteral("/dev/i2c-1"));

  // Chercher lists what answers and picks the first, the chosen one not answering.
  bus->setText(QStringLiteral(" /dev/i2c-3 "));
  r.Click("Chercher");
  // The blanks typed around the bus name are gone from the message, and later from the saved
  // setting.
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text,
            "Sur /dev/i2c-3, des modules r\xE9pondent aux adresses 0x20, 0x3F.");
  auto* address = r.Find<QComboBox>("i2c_adresse");
  EXPECT_EQ(address->currentText(), QStringLiteral("0x20"));
  address->setCurrentIndex(address->findText(QStringLiteral("0x3F")));
  r.Click("Chercher");  // the chosen one answers: kept
  EXPECT_EQ(address->currentText(), QStringLiteral("0x3F"));

  r.Find<QComboBox>("i2c_cablage")->setCurrentIndex(1);
  r.Find<QCheckBox>("i2c_retro_inverse")->setChecked(true);
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("Bonjour"));
  r.Click("Appliquer");
  const LcdSettings& s = r.ctx->settings;
  EXPECT_EQ(s.TypeLCD, kHd44780I2c);
  EXPECT_EQ(s.COM, 1);  // the serial port stays for the day it is chosen again
  EXPECT_EQ(s.i2c_bus, "/dev/i2c-3");
  EXPECT_EQ(s.i2c_adresse, 0x3F);
  EXPECT_EQ(s.i2c_cablage, 1);
  EXPECT_EQ(s.i2c_retro_inverse, 1);
  EXPECT_EQ(r.Panel(1), QStringLiteral("Type : HD44780 (I2C)"));
  EXPECT_EQ(r.Panel(2), QStringLiteral("@ : 0x3F"));
  // Checked first because back() on an empty vector is undefined.
  ASSERT_FALSE(r.i2c.opens.empty());
  EXPECT_EQ(r.i2c.opens.back(), (std::pair<std::string, int>{"/dev/i2c-3", 0x3F}));
  EXPECT_FALSE(r.i2c.transfers.empty());

  // An empty bus is refused, nothing changed.
  bus->clear();
  const LcdSettings before = r.ctx->settings;
  r.Click("Appliquer");
  EXPECT_EQ(r.ctx->settings, before);
  // Takes the last message, as the searches above have already left theirs in the list.
  EXPECT_EQ(r.prompts.messages.back().text,
            "Vous devez sp\xE9"
            "cifier le bus I2C et l'adresse du module.");
}

// Tab follows the reading order (type, port, lines at the left, columns at the right, then
// "Appliquer") and enters each group of options on its checked one.
TEST(DisplayTabGui, KeyboardOrderFollowsTheReadingOrder) {
  // The checked options follow from the fields: type 3 is "Type_A_2", 4 lines "Ligne_1", 20
  // columns "Colonne_1". Disabled or hidden controls are absent from the expected stops.
  const struct {
    ParamFields param;
    const char* typeStop;
    std::vector<std::string> forward;
  } cases[] = {
      {{.type = 3, .com = 888, .c = 20, .l = 4},
       "Type_A_2",
       {"Combo3", "Ligne_1", "Colonne_1", "jeu_caracteres", "lcdproc_serveur",
        "Appliquer"}},  // no serial port
      {{.type = 2, .com = 2, .c = 16, .l = 2},
       "Type_A_1",
       {"Port_1", "Ligne_0", "Colonne_0", "lcdproc_serveur", "Appliquer"}},  // no address box
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeStop);
    GuiRig r(c.param);
    ASSERT_TRUE(r.Open());
    r.window->show();
    QApplication::setActiveWindow(r.window.get());
    // Qt reports a focus widget only for an active window, and activation arrives through the
    // event loop, so the test waits for it before setting the focus.
    ASSERT_TRUE(SpinUntil([&] { return r.window->isActiveWindow(); }));
    r.Find(c.typeStop)->setFocus();
    ASSERT_EQ(FocusName(), c.typeStop);
    std::vector<std::string> forward;
    for (std::size_t i = 0; i < c.forward.size(); ++i) {
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      // sendEvent delivers before it returns and does not take ownership, so the event can live on
      // the stack and the new focus can be read straight away.
      QCoreApplication::sendEvent(QApplication::focusWidget(), &tab);
      forward.push_back(FocusName());
    }
    EXPECT_EQ(forward, c.forward);
    // Back into the type group from the control after it: on the checked type.
    r.Find(c.forward[0].c_str())->setFocus();
    // Qt turns Shift+Tab into Key_Backtab. An event built by hand has to carry that key itself.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &back);
    EXPECT_EQ(FocusName(), c.typeStop);
  }
}

}  // namespace
}  // namespace pixelune
