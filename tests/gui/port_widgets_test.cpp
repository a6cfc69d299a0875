// The port controls of each transport, on the LCD tab and the wizard's second page: each row
// shows exactly its own, each widget shows, gives back and checks its settings, and the OLED's
// panel choices reach param.ini and come back from it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "gui_rig.h"
#include "output/lcdd_display.h"
#include "port_widget.h"
#include "wizard_pages.h"

namespace pixelune {
namespace {

using namespace testkit;

using Names = std::set<std::string>;

// The port controls of every transport, by name, and the ones shown in scope.
Names ShownOf(QWidget* scope, const Names& all) {
  // isVisibleTo() tells whether a widget would show if scope itself were shown, so the answer
  // holds even before the window is on screen, where isVisible() would be false throughout.
  // Several widgets may bear one name; the name counts as shown as soon as one of them is visible.
  Names shown;
  for (const std::string& name : all)
    for (QWidget* w : scope->findChildren<QWidget*>(QString::fromStdString(name)))
      if (w->isVisibleTo(scope)) shown.insert(name);
  return shown;
}

// ShownOf() looks for these names and no others, so a control missing here goes unnoticed even
// when it shows in the wrong row. A new control needs its name here and in the rows that show it.
const Names kTabControls = {"Port_0",          "Port_1",       "Combo3",        "i2c_bus",
                            "Chercher",        "i2c_adresse",  "i2c_cablage",   "i2c_retro_inverse",
                            "oled_controleur", "oled_hauteur", "oled_rotation", "LcddNote"};

// What each row shows, in the order of the rows.
const std::map<int, Names> kTabShown = {
    {kZarvik, {"Port_0", "Port_1"}},
    {kCrystalfontz, {"Port_0", "Port_1"}},
    {kHd44780, {"Combo3"}},
    {kHd44780I2c, {"i2c_bus", "Chercher", "i2c_adresse", "i2c_cablage", "i2c_retro_inverse"}},
    {kLcdd, {"Combo3", "LcddNote"}},
    {kOled,
     {"i2c_bus", "Chercher", "i2c_adresse", "oled_controleur", "oled_hauteur", "oled_rotation"}},
};

TEST(PortWidgets, EachRowShowsExactlyItsControlsOnTheLcdTab) {
  // A controller row added without an entry in the table stops the test here, before at() would
  // throw for it.
  ASSERT_EQ(kTabShown.size(), kControllerRows.size());
  // Loaded with each type, then each chosen in turn from another's.
  int widest = 0;
  for (const ControllerRow& row : kControllerRows) {
    // Each type gets a fresh window, so nothing left from another type can change the controls or
    // the width. The parallel row is stored with a port address, 888, and the others with port 1.
    GuiRig r({.type = row.type, .com = row.port == PortKind::kParallel ? 888 : 1});
    ASSERT_TRUE(r.Open());
    EXPECT_EQ(ShownOf(r.window.get(), kTabControls), kTabShown.at(row.type))
        << "loaded " << row.type;
    r.window->show();
    QCoreApplication::processEvents();
    // The width is read after show() and a pass of the event loop, once the layout has settled.
    // The largest one becomes the limit for the window that changes type below.
    widest = std::max(widest, r.window->width());
  }
  GuiRig r({.type = kOled});
  ASSERT_TRUE(r.Open());
  r.window->show();
  // The second round comes to the first row from the last one, and meets each row again after the
  // controls of all the others have been shown once.
  for (int round = 0; round < 2; ++round)
    for (const ControllerRow& row : kControllerRows) {
      // The options are numbered from 0 and the types from 1, so type 1 is Type_A_0.
      r.Click(("Type_A_" + std::to_string(row.type - 1)).c_str());
      QCoreApplication::processEvents();
      EXPECT_EQ(ShownOf(r.window.get(), kTabControls), kTabShown.at(row.type))
          << "chosen " << row.type;
      // The window grows to what one type shows, not to two types' controls side by side.
      EXPECT_LE(r.window->width(), widest) << "chosen " << row.type;
    }
}

TEST(PortWidgets, EachRowShowsExactlyItsControlsInTheWizard) {
  // The wizard has its own names for the serial options and for the address box; the I2C and OLED
  // controls are named as on the tab.
  const Names all = {"Num_com_port_0",  "Num_com_port_1", "Combo1",       "i2c_bus",
                     "Chercher",        "i2c_adresse",    "i2c_cablage",  "i2c_retro_inverse",
                     "oled_controleur", "oled_hauteur",   "oled_rotation"};
  const std::map<int, Names> shown = {
      {kZarvik, {"Num_com_port_0", "Num_com_port_1"}},
      {kCrystalfontz, {"Num_com_port_0", "Num_com_port_1"}},
      {kHd44780, {"Combo1"}},
      {kHd44780I2c, {"i2c_bus", "Chercher", "i2c_adresse", "i2c_cablage", "i2c_retro_inverse"}},
      {kLcdd, {"Combo1"}},
      {kOled,
       {"i2c_bus", "Chercher", "i2c_adresse", "oled_controleur", "oled_hauteur", "oled_rotation"}},
  };
  for (const ControllerRow& row : kControllerRows) {
    GuiRig r;
    Startup startup(*r.ctx);
    ASSERT_TRUE(startup.Begin());
    // The page is asked for again at each use because Command2 moves the wizard on; a pointer kept
    // from before would still be the first page.
    auto page = [&] { return startup.Wizard()->CurrentPage(); };
    page()->findChild<QAbstractButton*>(QStringLiteral("T_LCD_%1").arg(row.type - 1))->click();
    page()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
    // Without this check, a click that failed to turn the page would show up below as a puzzling
    // difference in controls.
    ASSERT_EQ(page()->objectName(), QStringLiteral("Config_2"));
    EXPECT_EQ(ShownOf(page(), all), shown.at(row.type)) << row.type;
  }
}

// Each transport's widget on its own: what it shows for stored settings, what it gives back
// after the user's changes, and what its checks refuse.
TEST(PortWidgets, EachWidgetLoadsSavesAndChecks) {
  // The widgets are built here without a GuiRig, and Qt needs its application object before the
  // first widget exists.
  App();
  // Each case gets a fresh widget and goes through Load, Choose, the edit if there is one, Entry
  // and then Check.
  struct Case {
    const char* what;
    PortKind kind;
    PortPlace place;
    LcdSettings saved;
    std::function<void(QWidget*)> edit;  // the user's changes; none when empty
    std::function<void(const PortEntry&)> expect;
    const char* refused;  // the check's text, null when accepted
  };
  // The result is a plain QWidget, and the edits cast it with static_cast, which checks nothing at
  // run time: the type named in an edit must be the control's real one.
  auto find = [](QWidget* w, const char* name) {
    return w->findChild<QWidget*>(QLatin1String(name));
  };
  // The controller, height and rotation stored here differ from the 0, 64 and 0 that the "OLED
  // changed" case picks, so stored values and edited ones cannot be taken for each other.
  LcdSettings oled{.TypeLCD = kOled};
  oled.i2c_bus = "/dev/i2c-3";
  oled.i2c_adresse = 0x3D;
  oled.oled_controleur = 1;
  oled.oled_hauteur = 32;
  oled.oled_rotation = 1;
  // The host and the port are stored apart, but the widget shows and gives back one text with a
  // colon between them.
  LcdSettings lcdd{.TypeLCD = kLcdd};
  lcdd.lcdd_hote = "10.0.0.2";
  lcdd.lcdd_port = "13700";
  // Serial options count from 0, so COM 2 gives option 1, and 888 matches no option and gives -1.
  // The wizard does not take the stored port: COM 3 still gives option 0 there, and the parallel
  // box starts empty. "0x378" is refused because the address must be written as a plain whole
  // number. The accented letters of the refusals are single bytes, and a literal is split where
  // the next letter could pass for a hex digit.
  const Case cases[] = {
      {"serial stored",
       PortKind::kSerial,
       PortPlace::kDisplayTab,
       LcdSettings{.TypeLCD = kZarvik, .COM = 2},
       {},
       [](const PortEntry& e) { EXPECT_EQ(e.option, 1); },
       nullptr},
      {"serial chosen", PortKind::kSerial, PortPlace::kDisplayTab,
       LcdSettings{.TypeLCD = kHd44780, .COM = 888},
       [&](QWidget* w) { static_cast<QRadioButton*>(find(w, "Port_0"))->click(); },
       [](const PortEntry& e) { EXPECT_EQ(e.option, 0); }, nullptr},
      {"serial, none chosen",
       PortKind::kSerial,
       PortPlace::kDisplayTab,
       LcdSettings{.TypeLCD = kHd44780, .COM = 888},
       {},
       [](const PortEntry& e) { EXPECT_EQ(e.option, -1); },
       "Vous devez sp\xE9"
       "cifier un type de port pour ce type de controleur."},
      {"serial in the wizard, COM1 first",
       PortKind::kSerial,
       PortPlace::kWizard,
       LcdSettings{.TypeLCD = kZarvik, .COM = 3},
       {},
       [](const PortEntry& e) { EXPECT_EQ(e.option, 0); },
       nullptr},
      {"parallel stored",
       PortKind::kParallel,
       PortPlace::kDisplayTab,
       LcdSettings{.TypeLCD = kHd44780, .COM = 888},
       {},
       [](const PortEntry& e) { EXPECT_EQ(e.text, "888"); },
       nullptr},
      {"parallel typed badly", PortKind::kParallel, PortPlace::kDisplayTab,
       LcdSettings{.TypeLCD = kHd44780, .COM = 888},
       [&](QWidget* w) { static_cast<QComboBox*>(find(w, "Combo3"))->setEditText("0x378"); },
       [](const PortEntry& e) { EXPECT_EQ(e.text, "0x378"); },
       "L'adresse du port // doit \xEAtre un nombre entier de -32768 \xE0 32767."},
      {"parallel in the wizard, empty",
       PortKind::kParallel,
       PortPlace::kWizard,
       LcdSettings{.TypeLCD = kHd44780, .COM = 3},
       {},
       [](const PortEntry& e) { EXPECT_EQ(e.text, ""); },
       "Vous devez sp\xE9"
       "cifier une adresse pour le port //"},
      {"LCDd stored",
       PortKind::kNetwork,
       PortPlace::kDisplayTab,
       lcdd,
       {},
       [](const PortEntry& e) { EXPECT_EQ(e.text, "10.0.0.2:13700"); },
       nullptr},
      {"LCDd typed badly", PortKind::kNetwork, PortPlace::kWizard, lcdd,
       [&](QWidget* w) { static_cast<QComboBox*>(find(w, "Combo1"))->setEditText("hote:99999"); },
       [](const PortEntry& e) { EXPECT_EQ(e.text, "hote:99999"); }, kLcddAddressRefused},
      {"OLED stored",
       PortKind::kI2c,
       PortPlace::kDisplayTab,
       oled,
       {},
       [](const PortEntry& e) {
         EXPECT_EQ(e.values.i2c_bus, "/dev/i2c-3");
         EXPECT_EQ(e.values.i2c_adresse, 0x3D);
         EXPECT_EQ(e.values.oled_controleur, 1);
         EXPECT_EQ(e.values.oled_hauteur, 32);
         EXPECT_EQ(e.values.oled_rotation, 1);
       },
       nullptr},
      {"OLED changed", PortKind::kI2c, PortPlace::kWizard, oled,
       [&](QWidget* w) {
         // Index 0 is the first choice of each list, not the value itself: for the height it comes
         // back as 64.
         static_cast<QComboBox*>(find(w, "oled_controleur"))->setCurrentIndex(0);
         static_cast<QComboBox*>(find(w, "oled_hauteur"))->setCurrentIndex(0);
         static_cast<QCheckBox*>(find(w, "oled_rotation"))->setChecked(false);
         // The blanks around the path are there to be trimmed; the entry gives back "/dev/i2c-0".
         static_cast<QLineEdit*>(find(w, "i2c_bus"))->setText(" /dev/i2c-0 ");
       },
       [](const PortEntry& e) {
         EXPECT_EQ(e.values.i2c_bus, "/dev/i2c-0");
         EXPECT_EQ(e.values.oled_controleur, 0);
         EXPECT_EQ(e.values.oled_hauteur, 64);
         EXPECT_EQ(e.values.oled_rotation, 0);
       },
       nullptr},
      {"I2C without a bus", PortKind::kI2c, PortPlace::kDisplayTab, oled,
       [&](QWidget* w) { static_cast<QLineEdit*>(find(w, "i2c_bus"))->clear(); },
       [](const PortEntry& e) { EXPECT_EQ(e.values.i2c_bus, ""); },
       "Vous devez sp\xE9"
       "cifier le bus I2C et l'adresse du module."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fakes are declared before the parent, so they are destroyed after it. The widget goes
    // with its parent and therefore never outlives the fakes it was given.
    FakeI2cBus i2c;
    FakePrompts prompts;
    QWidget parent;
    PortWidget* w = MakePortWidget(c.kind, c.place, {i2c, prompts}, &parent);
    ASSERT_EQ(w->Kind(), c.kind);
    w->Load(c.saved);
    // The saved type need not belong to the widget's transport: the serial cases with port 888
    // hand a parallel controller to the serial widget, which is how it comes to have no option
    // chosen.
    w->Choose(ControllerFor(c.saved.TypeLCD));
    // Calling an empty std::function would throw, so cases without an edit skip the step.
    if (c.edit) c.edit(w);
    // The entry is read whether or not the check will refuse it: a bad text comes back exactly as
    // typed.
    c.expect(w->Entry());
    const auto refused = w->Check();
    // Catches both a missing refusal and an unexpected one. The texts are compared only when both
    // exist, so the null of an accepted case is never read.
    EXPECT_EQ(refused.has_value(), c.refused != nullptr);
    if (refused && c.refused) {
      EXPECT_EQ(refused->text, c.refused);
    }
    // Check() returns its refusal and shows nothing itself; displaying the text is left to the
    // caller.
    EXPECT_TRUE(prompts.messages.empty());
  }
}

std::string AddressShown(const GuiRig& r) {
  return r.Find<QComboBox>("i2c_adresse")->currentText().toStdString();
}

// Choosing an I2C type shows its own address, or where its modules come set; "Appliquer"
// takes what is shown.
TEST(PortWidgets, EachI2cTypeStartsAtItsOwnAddress) {
  // Addresses are stored in decimal and shown in hexadecimal: 63 is 0x3F and 61 is 0x3D. A stored
  // address belongs to the stored type alone. With 63 kept for the backpack, the OLED still starts
  // at 0x3C and the backpack comes back at 0x3F; with 61 kept for the OLED, the backpack starts at
  // 0x27.
  struct Case {
    const char* what;
    ParamFields param;
    std::vector<std::pair<const char*, const char*>> steps;  // option clicked, address shown
  } const cases[] = {
      {"first run",
       {.type = kZarvik},
       {{"Type_A_5", "0x3C"}, {"Type_A_3", "0x27"}, {"Type_A_5", "0x3C"}}},
      {"stored for the backpack",
       {.type = kHd44780I2c, .keyed = "i2c_adresse=63\r\n"},
       {{"Type_A_5", "0x3C"}, {"Type_A_3", "0x3F"}}},
      {"stored for the OLED",
       {.type = kOled, .keyed = "i2c_adresse=61\r\n"},
       {{"Type_A_3", "0x27"}, {"Type_A_0", nullptr}, {"Type_A_5", "0x3D"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuiRig r(c.param);
    ASSERT_TRUE(r.Open());
    for (const auto& [option, address] : c.steps) {
      r.Click(option);
      // A null address marks a step through a type that shows no address. It is clicked all the
      // same, to prove that the OLED's 0x3D survives the detour.
      if (address) {
        EXPECT_EQ(AddressShown(r), address) << option;
      }
    }
  }
  // A new window from a serial type, so that the address applied below is the one the OLED
  // proposed and not one read from the file.
  GuiRig r({.type = kZarvik});
  ASSERT_TRUE(r.Open());
  r.Click("Type_A_5");
  r.Click("Appliquer");
  EXPECT_EQ(r.ctx->settings.TypeLCD, kOled);
  EXPECT_EQ(r.ctx->settings.i2c_adresse, 0x3C);
  EXPECT_EQ(r.Panel(2), QStringLiteral("@ : 0x3C"));
  // Applied, the address is the OLED's own from then on.
  auto* address = r.Find<QComboBox>("i2c_adresse");
  // findText() gives -1 for a text that is not in the list, which would leave nothing selected, so
  // 0x3D has to be among the offered addresses.
  address->setCurrentIndex(address->findText(QStringLiteral("0x3D")));
  r.Click("Appliquer");
  r.Click("Type_A_3");
  EXPECT_EQ(AddressShown(r), "0x27");
  r.Click("Type_A_5");
  // The OLED now returns to 0x3D and no longer to the 0x3C it started with, while the backpack
  // kept 0x27 in between.
  EXPECT_EQ(AddressShown(r), "0x3D");
}

// The OLED's choices come from param.ini into the controls, go back through "Appliquer" and the
// save, and the backpack's keys, which the OLED does not show, stay as they were.
TEST(PortWidgets, OledChoicesRoundTripThroughParamIni) {
  // Each OLED key is stored away from the value chosen later: 1, 32 and 1 become 0, 64 and 0. The
  // key i2c_cablage=1 has no control in this row, so only the settings can carry it through to the
  // save.
  GuiRig r({.type = kOled,
            .c = 20,
            .l = 4,
            .keyed = "i2c_bus=/dev/i2c-3\r\ni2c_adresse=61\r\ni2c_cablage=1\r\n"
                     "oled_controleur=1\r\noled_hauteur=32\r\noled_rotation=1\r\n"});
  ASSERT_TRUE(r.Open());
  auto* controller = r.Find<QComboBox>("oled_controleur");
  auto* height = r.Find<QComboBox>("oled_hauteur");
  auto* rotation = r.Find<QCheckBox>("oled_rotation");
  EXPECT_EQ(controller->currentText(), QStringLiteral("SH1106"));
  // The list shows the whole panel size, while the file keeps the height alone, 32.
  EXPECT_EQ(height->currentText(), QStringLiteral("128 × 32"));
  EXPECT_TRUE(rotation->isChecked());
  EXPECT_EQ(AddressShown(r), "0x3D");

  controller->setCurrentIndex(controller->findText(QStringLiteral("SSD1306")));
  height->setCurrentIndex(height->findText(QStringLiteral("128 × 64")));
  rotation->setChecked(false);
  r.Click("Appliquer");
  // "Appliquer" reports success with a message too, so exactly one is expected and its text tells
  // it from a refusal.
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text, kAppliedText);
  // "Appliquer" brings the choices into the settings; the menu action is then triggered to save
  // them before the file is read.
  r.window->findChild<QAction*>(QStringLiteral("M_sauve_param"))->trigger();
  const std::string saved = r.fs.files[r.param];
  // The keys are searched as one run, so their order and the absence of anything between them are
  // checked along with the values.
  EXPECT_NE(saved.find("i2c_bus=/dev/i2c-3\r\ni2c_adresse=61\r\ni2c_cablage=1\r\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("oled_controleur=0\r\noled_hauteur=64\r\noled_rotation=0\r\n"),
            std::string::npos)
      << saved;

  // A second window with nothing but the saved text, put in place before Open(): what its controls
  // show can only have come through the file.
  GuiRig again;
  again.fs.files[again.param] = saved;
  ASSERT_TRUE(again.Open());
  EXPECT_EQ(again.Find<QComboBox>("oled_controleur")->currentText(), QStringLiteral("SSD1306"));
  EXPECT_EQ(again.Find<QComboBox>("oled_hauteur")->currentText(), QStringLiteral("128 × 64"));
  EXPECT_FALSE(again.Find<QCheckBox>("oled_rotation")->isChecked());
}

// The access keys a window offers at once, each with the control it reaches.
std::multimap<QKeySequence, std::string> AccessKeys(QWidget* window) {
  // A multimap, because two controls with one key are just what the callers look for; a map would
  // drop the second.
  std::multimap<QKeySequence, std::string> keys;
  auto add = [&](const QString& text, const QString& who) {
    // The key comes from the ampersand in the text: "&Port" gives Alt+P. A text without one gives
    // an empty sequence and is left out.
    if (const QKeySequence key = QKeySequence::mnemonic(text); !key.isEmpty())
      keys.emplace(key, who.toStdString());
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // Hidden controls are skipped, so two transports may use the same key as long as they never
    // show together.
    if (!w->isVisibleTo(window)) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text(), b->objectName());
    // A label's key works by moving the focus to its buddy, so a label without one offers no key.
    if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) add(l->text(), l->objectName());
  }
  // Only the top entries of the bar count, since the keys inside a menu work once it is open. A
  // wizard page without a menu bar skips this step.
  if (auto* bar = window->findChild<QMenuBar*>())
    for (QAction* a : bar->actions()) add(a->text(), a->text());
  return keys;
}

void ExpectNoSharedKey(QWidget* window, const std::string& where) {
  const auto keys = AccessKeys(window);
  // The multimap is sorted by key, so equal keys are neighbours and comparing each entry with the
  // next is enough. Three controls on one key give two failures, and ADD_FAILURE lets the loop go
  // on to report the rest.
  for (auto it = keys.begin(); it != keys.end(); ++it)
    if (const auto next = std::next(it); next != keys.end() && next->first == it->first)
      ADD_FAILURE() << where << ": " << it->second << " and " << next->second << " share "
                    << it->first.toString().toStdString();
}

TEST(PortWidgets, TheOledsAccessKeysAreFree) {
  GuiRig r({.type = kOled});
  ASSERT_TRUE(r.Open());
  const auto keys = AccessKeys(r.window.get());
  // The two lists are reached through their labels, so their keys are recorded under the labels'
  // names; the check box carries its own.
  for (const char* name : {"Label_oled_controleur", "Label_oled_hauteur", "oled_rotation"}) {
    EXPECT_TRUE(
        std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.second == name; }))
        << name << " has no access key";
  }
  // The whole window is searched, so the OLED's keys are also compared with those of the menu bar
  // and of the other visible controls.
  ExpectNoSharedKey(r.window.get(), "LCD tab");

  GuiRig w;
  Startup startup(*w.ctx);
  ASSERT_TRUE(startup.Begin());
  auto page = [&] { return startup.Wizard()->CurrentPage(); };
  // The OLED has to be chosen on the first page, since the second page shows the controls of the
  // chosen type.
  page()->findChild<QAbstractButton*>(QStringLiteral("T_LCD_%1").arg(kOled - 1))->click();
  page()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
  // Only the current page is searched here, not the buttons or labels of the wizard outside it.
  ExpectNoSharedKey(page(), "wizard");
}

}  // namespace
}  // namespace pixelune
