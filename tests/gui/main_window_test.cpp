/*
 * Tests the main window over a platform held in memory: a GuiRig is built from the fields of a
 * param.ini, opens the window, and gives access to its controls by object name. A test then acts
 * on a control and reads the result where it ends up: in the status panels, the settings, the
 * bytes sent to the serial port or the saved file. What the load must find in the settings or the
 * files is put there between building the rig and Open(). Many tests leave the window unshown and
 * ask isVisibleTo(); those that measure the status bar or the tabs show it and let the event loop
 * run first.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <set>

#include "about_box.h"
#include "gui_rig.h"
#include "lcd_preview.h"
#include "qt_prompts.h"
#include "tab_strip.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

using namespace testkit;

// Moves the pointer over the middle of a widget with no button down, so a slider keeps its value.
// sendEvent() returns once the event is handled, and the effect can be read on the next line.
void PointerMove(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

// Open() loads the window without showing it, so both boxes have been told while the user still
// sees no window. Their order counts, as the messages are compared by index.
TEST(MainWindowLoad, EmptyFoldersWarnWinampFirstBeforeTheWindowShows) {
  GuiRig r({.winamp = "", .seti = ""});
  MainWindow* w = r.Open();
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->isVisible());
  ASSERT_EQ(r.prompts.messages.size(), 2u);
  EXPECT_EQ(r.prompts.messages[0].title, "Erreur chargement winamp");
  EXPECT_EQ(
      r.prompts.messages[0].text,
      "Le chemin de winamp n'est pas renseign\xE9 : les variables de Winamp sont d\xE9sactiv\xE9"
      "es.\n\r"
      "Pour les activer, rechercher le fichier winamp.exe \xE0 partir du bouton 'Parcourir ...' de "
      "l'onglet "
      "'Winamp'");
  EXPECT_EQ(r.prompts.messages[1].title, "Erreur chargement seti");
  EXPECT_EQ(r.prompts.messages[1].text,
            "Le chemin de seti n'est pas renseign\xE9 : les variables de seti sont d\xE9sactiv\xE9"
            "es.\n\r"
            "Pour les activer, rechercher le fichier seti.exe \xE0 partir du bouton 'Parcourir "
            "...' de l'onglet "
            "'Divers'");
  // With OK as the sole button there is nothing to decide: the load goes on with the variables
  // disabled.
  for (const auto& m : r.prompts.messages) {
    EXPECT_EQ(m.icon, PromptIcon::Information);
    EXPECT_EQ(m.buttons, PromptButtons::Ok);
  }
  EXPECT_FALSE(w->WinampEnabled());
  EXPECT_FALSE(w->SetiEnabled());
  // Besides the variables of the two missing programs, mbm_charge and Frame11 are disabled too.
  for (const char* off :
       {"winamp_titre", "winamp_artist", "Winamp_Option_2", "winamp_Label", "winamp_total_playlist",
        "divers_seti_progress", "divers_seti_cache", "divers_seti_fini", "mbm_charge", "Frame11"})
    EXPECT_FALSE(r.Find(off)->isEnabled()) << off;
  // The path boxes and their buttons must stay enabled, as they are the way to give the missing
  // folders.
  for (const char* on :
       {"winamp_chemin", "Command2", "seti_chemin", "Command3", "sys_uptime", "Combo1", "Command4"})
    EXPECT_TRUE(r.Find(on)->isEnabled()) << on;
  EXPECT_TRUE(r.Find<QLineEdit>("winamp_chemin")->text().isEmpty());
}

TEST(MainWindowLoad, FoldersFillThePathBoxesAndSetTheBargraphStrings) {
  GuiRig r({.winamp = "/opt/win amp/", .seti = "/srv/seti/"});
  // A value other than the expected one, so that the "#" found after the load shows that the load
  // sets it, whatever was there.
  r.ctx->settings.barFill = "*";
  ASSERT_TRUE(r.Open());
  EXPECT_TRUE(r.prompts.messages.empty());
  // The settings hold folders with their final slash; the box shows the folder with the program's
  // name added. The space in the folder must survive.
  EXPECT_EQ(r.Find<QLineEdit>("winamp_chemin")->text(), QStringLiteral("/opt/win amp/winamp.exe"));
  EXPECT_EQ(r.Find<QLineEdit>("seti_chemin")->text(),
            QStringLiteral("/srv/seti/seticommander.exe"));
  EXPECT_TRUE(r.Find("winamp_titre")->isEnabled());
  EXPECT_EQ(r.ctx->settings.barFill, "#");
  EXPECT_EQ(r.ctx->settings.barEmpty, " ");
  EXPECT_TRUE(r.Find("Ze_LCD")->isVisibleTo(r.window.get()));
  EXPECT_FALSE(r.Find("reglages")->isVisibleTo(r.window.get()));
}

// The type decides which channel the load uses. Type 2 opens the serial device of its COM number,
// once, and closing the window gives it back; type 3 leaves the serial port alone and has already
// written to the parallel port when Open() returns.
TEST(MainWindowLoad, OpensTheSerialChannelAndInitialisesAParallelDisplay) {
  GuiRig serial({.type = 2, .com = 2});
  ASSERT_TRUE(serial.Open());
  EXPECT_TRUE(serial.port.open);
  EXPECT_EQ(serial.port.opened, (std::vector<std::string>{SystemSerialDevice(2)}));
  serial.window->close();
  EXPECT_FALSE(serial.port.open);

  GuiRig parallel({.type = 3, .com = 888});
  ASSERT_TRUE(parallel.Open());
  EXPECT_TRUE(parallel.port.opened.empty());
  EXPECT_FALSE(parallel.io.log.empty());
}

TEST(MainWindowLoad, SettingsGoIntoTheControls) {
  struct Case {
    ParamFields p;
    // The buttons that must be checked. In these cases the index of Type_A_ is the type less one,
    // Colonne_0 and Colonne_1 are 16 and 20 columns, and Ligne_0 and Ligne_1 are 2 and 4 lines.
    const char* checked[3];
    bool combo3Shown;
    QString combo3;
  } cases[] = {
      {{.type = 1, .com = 1, .c = 16, .l = 2}, {"Type_A_0", "Colonne_0", "Ligne_0"}, false, {}},
      {{.type = 2, .com = 2, .c = 20, .l = 4}, {"Type_A_1", "Colonne_1", "Ligne_1"}, false, {}},
      {{.type = 3, .com = 888, .c = 20, .l = 2},
       {"Type_A_2", "Colonne_1", "Ligne_0"},
       true,
       QStringLiteral("888")},
  };
  for (const auto& c : cases) {
    GuiRig r(c.p);
    ASSERT_TRUE(r.Open());
    for (const char* name : c.checked) EXPECT_TRUE(r.Find<QRadioButton>(name)->isChecked()) << name;
    // Only the chosen type's port controls are in sight.
    EXPECT_EQ(r.Find("Combo3")->isVisibleTo(r.window.get()), c.combo3Shown);
    // For the parallel type, COM holds a port address such as 888 and not the number of a serial
    // port, so neither Port_ button may be checked.
    if (c.p.type == 3) {
      EXPECT_EQ(r.Find<QComboBox>("Combo3")->currentText(), c.combo3);
      EXPECT_FALSE(r.Find("Port_0")->isVisibleTo(r.window.get()));
      EXPECT_FALSE(r.Find<QRadioButton>("Port_0")->isChecked());
      EXPECT_FALSE(r.Find<QRadioButton>("Port_1")->isChecked());
    } else {
      EXPECT_TRUE(r.Find<QRadioButton>(c.p.com == 1 ? "Port_0" : "Port_1")->isChecked());
    }
  }
}

TEST(MainWindowLoad, PortListFillsCombo3) {
  GuiRig r({.type = 3, .com = 632});
  // Three entries: the blank line in the middle is kept as an empty one, while the line end after
  // 956 adds none.
  r.fs.files[r.fs.exeDir + "_port.ini"] = "888\r\n\r\n956\r\n";
  ASSERT_TRUE(r.Open());
  auto* combo = r.Find<QComboBox>("Combo3");
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(1), QString());
  EXPECT_EQ(combo->itemText(2), QStringLiteral("956"));
  // The stored 632 is not in the list; it must show all the same, or opening the window would
  // replace the user's port by another.
  EXPECT_EQ(combo->currentText(), QStringLiteral("632"));
}

TEST(MainWindowLayout, PreviewFollowsTheTwipsTable) {
  struct Case {
    int c, l;
    // The three rectangles lie one inside the other, about 7 pixels in from each side: for 20 x 4
    // the left edges are 24, 31 and 38. Rounding makes some gaps 6, as from 32 to 38 for 20 x 2.
    QRect shape1, shape2, text;
  } cases[] = {
      // 15 twips to a pixel, rounded, in the preview's area, which starts 900 twips below the
      // text column's designed top.
      {20, 4, {24, 15, 191, 99}, {31, 22, 177, 85}, {38, 29, 163, 68}},
      {16, 4, {40, 15, 158, 99}, {47, 22, 144, 85}, {54, 29, 130, 68}},
      {20, 2, {25, 32, 191, 62}, {32, 39, 177, 48}, {38, 46, 163, 34}},
      {16, 2, {40, 32, 158, 62}, {47, 39, 144, 48}, {54, 46, 130, 34}},
  };
  for (const auto& c : cases) {
    GuiRig r({.c = c.c, .l = c.l});
    ASSERT_TRUE(r.Open());
    EXPECT_EQ(r.Find("Shape1")->geometry(), c.shape1) << c.c << "x" << c.l;
    EXPECT_EQ(r.Find("Shape2")->geometry(), c.shape2) << c.c << "x" << c.l;
    EXPECT_EQ(r.Find("LCDText")->geometry(), c.text) << c.c << "x" << c.l;
    for (const char* name : {"Text5_2", "Text5_3"}) {
      QWidget* box = r.Find(name);
      EXPECT_EQ(box->isEnabled(), c.l == 4);
      EXPECT_EQ(box->palette().color(QPalette::Base),
                c.l == 4 ? QColor(255, 255, 255) : QColor(192, 192, 192));
    }
  }
}

// Under a dark colour scheme, chosen before the window opens or while it is open, the four
// template boxes follow one rule: open boxes take the theme's own colours, closed ones a grey
// between its text and base, still readable.
TEST(MainWindowLayout, TemplateBoxesFollowADarkSchemeAlike) {
  // The application must exist before its palette is read and changed.
  App();
  // The palette belongs to the whole application, so it is kept here and put back after each pass;
  // otherwise the next pass, or another test in the same process, would start dark.
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Base, QColor(35, 38, 41));
  dark.setColor(QPalette::Text, QColor(252, 252, 252));
  const struct {
    int l;
    bool whileOpen;
  } cases[] = {{4, false}, {4, true}, {2, false}, {2, true}};
  for (const auto& c : cases) {
    if (!c.whileOpen) QApplication::setPalette(dark);
    GuiRig r({.l = c.l});
    ASSERT_TRUE(r.Open());
    if (c.whileOpen) QApplication::setPalette(dark);
    // Lets events queued by the palette change reach the boxes before their colours are read.
    QCoreApplication::processEvents();
    // A palette holds separate colours for enabled and disabled widgets. The group is chosen by
    // the box's own state, so that the colour read is the one it is painted with.
    auto colour = [&r](const char* name, QPalette::ColorRole role) {
      auto* box = r.Find(name);
      return box->palette().color(box->isEnabled() ? QPalette::Active : QPalette::Disabled, role);
    };
    for (const char* name : {"Text5_0", "Text5_1"}) {
      EXPECT_EQ(colour(name, QPalette::Base), QColor(35, 38, 41)) << name << " L=" << c.l;
      EXPECT_EQ(colour(name, QPalette::Text), QColor(252, 252, 252)) << name << " L=" << c.l;
    }
    for (const char* name : {"Text5_2", "Text5_3"}) {
      const QColor back = colour(name, QPalette::Base), text = colour(name, QPalette::Text);
      if (c.l == 4) {
        EXPECT_EQ(back, colour("Text5_0", QPalette::Base)) << name;
        EXPECT_EQ(text, colour("Text5_0", QPalette::Text)) << name;
      } else {
        // 38 is the lightness of the dark base itself, (35 + 41) / 2, so the closed box must be a
        // little lighter than an open one while staying in the dark half.
        EXPECT_GT(back.lightness(), 38) << name;  // greyed, yet dark
        EXPECT_LT(back.lightness(), 128) << name;
        // Keeps a wide step between text and background: greying both towards the same middle
        // would make a closed line unreadable.
        EXPECT_GT(text.lightness() - back.lightness(), 100) << name;
      }
    }
    QApplication::setPalette(before);
  }
}

TEST(MainWindowLayout, PreviewLooksAndWindowShape) {
  GuiRig r(ParamFields{});
  MainWindow* w = r.Open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Pixelune"));
  // Equal minimum and maximum widths would mean a window of fixed size.
  EXPECT_LT(w->minimumWidth(), w->maximumWidth());  // free to grow
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  QWidget* lcd = r.Find("LCDText");
  EXPECT_TRUE(lcd->font().bold());
  // The look at the sliders' design positions: dark green letters on bright green, before a slider
  // has acted.
  EXPECT_EQ(lcd->palette().color(QPalette::WindowText), QColor(0, 64, 0));
  EXPECT_EQ(lcd->palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_EQ(r.Find("Shape1")->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(r.Find("Shape2")->palette().color(QPalette::Window), QColor(0, 64, 0));
  EXPECT_EQ(lcd->accessibleDescription(), QStringLiteral("Aperçu"));
}

// The preview keeps its designed size; its font is chosen so that every line, descenders
// included, and every column fit inside it.
TEST(MainWindowLayout, PreviewFontFitsEveryGeometry) {
  const struct {
    int c, l;
    QSize designed;  // LCDText's twips at 15 twips a pixel
  } cases[] = {{20, 4, {163, 68}}, {16, 4, {130, 68}}, {20, 2, {163, 34}}, {16, 2, {130, 34}}};
  for (const auto& c : cases) {
    GuiRig r({.c = c.c, .l = c.l});
    ASSERT_TRUE(r.Open());
    auto* lcd = r.Find<LcdPreview>("LCDText");
    EXPECT_EQ(lcd->size(), c.designed) << c.c << "x" << c.l;
    const QFontMetricsF m(lcd->font());
    const QRect room = lcd->contentsRect();
    // The last line needs its full height but no spacing after it: for four lines, three line
    // pitches and one height must fit.
    EXPECT_LE((c.l - 1) * m.lineSpacing() + m.height(), room.height()) << c.c << "x" << c.l;
    // A whole row of "W", the widest case should the font not be of fixed pitch.
    EXPECT_LE(m.horizontalAdvance(QString(c.c, QLatin1Char('W'))), room.width())
        << c.c << "x" << c.l;
    // Still a readable size: at least three quarters of the line pitch.
    EXPECT_GE(m.height(), 0.75 * room.height() / c.l) << c.c << "x" << c.l;
    EXPECT_TRUE(lcd->font().bold());
    // The columns line up for every character the preview may show, whatever the font's
    // fixed-pitch flag says.
    const qreal pitch = m.horizontalAdvance(QStringLiteral("W"));
    // An int, because a byte-sized counter could not pass 0xFF to end the loop.
    for (int b = 0x20; b <= 0xFF; ++b) {
      const QString shown = FromCp1252(std::string(1, static_cast<char>(b)));
      // Leaves out the bytes that give no single printable character, and 0xAD, the soft hyphen.
      if (shown.size() != 1 || !shown[0].isPrint() || b == 0xAD) continue;
      // A 64th of a cell is allowed for fractional widths; over 20 columns that adds up to less
      // than a third of a cell.
      EXPECT_NEAR(m.horizontalAdvance(shown), pitch, pitch / 64)
          << c.c << "x" << c.l << ", byte " << b;
    }
    // What the label needs for a full screen of descenders, as it lays the text out itself.
    const QString full = QStringList(c.l, QString(c.c, QLatin1Char('g'))).join(QLatin1Char('\n'));
    // The metrics above are the font's own figures; this asks the label itself, whose layout may
    // need more. "g" reaches below the line, so the last row would be the first to be cut.
    lcd->setText(full);
    EXPECT_LE(lcd->sizeHint().height(), room.height()) << c.c << "x" << c.l;
    EXPECT_LE(lcd->sizeHint().width(), room.width()) << c.c << "x" << c.l;
  }
}

// The status bar uses the system's small font; each panel is as wide as the longest text it holds.
TEST(MainWindowStatusBar, LongestTextsFitTheirPanels) {
  // Chosen for long texts: the scrolling value of 1000 takes over the refresh interval at load and
  // gives the four-digit "Refresh : 1000 ms".
  GuiRig r({.type = 2, .scrolling = 1000});
  ASSERT_TRUE(r.Open());
  r.window->show();
  // The widths compared below are those of a laid-out window, so it has to be on screen first.
  ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
  EXPECT_EQ(r.Panel(1), QStringLiteral("Type : Crystalfontz"));
  EXPECT_EQ(r.Panel(5), QStringLiteral("Refresh : 1000 ms"));
  for (int i = 1; i <= 8; ++i) {
    auto* panel = r.window->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
    // What the label needs for its text, frame, margin and indent included.
    EXPECT_LE(panel->sizeHint().width(), panel->width()) << panel->text().toStdString();
    // The texts must fit without the font shrinking below a size that can be read.
    EXPECT_GE(panel->font().pointSizeF(), 6.5);
  }
}

// A notice (LCDd's size differs from the settings') has a line of its own: the eight panels stay
// in sight and whole while it shows, and it goes when its time is up.
TEST(MainWindowStatusBar, NoticeLeavesTheEightPanelsInSight) {
  GuiRig r({.type = 2});
  ASSERT_TRUE(r.Open());
  r.window->show();
  ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
  const QString text = QStringLiteral("LCDd a 4 lignes de 20 caractères : l'aperçu les suit.");
  // This QtPrompts is made on the spot and is given no window, yet its notice must reach the open
  // one. The text goes in as Windows-1252 and is compared as Unicode below.
  QtPrompts().Notice(ToCp1252(text));
  auto* notice = r.Find<QLabel>("StatusNotice");
  // Seeing the notice is not enough: the window must also have grown by its line, or the
  // geometries below would be those of a layout still on the move.
  ASSERT_TRUE(SpinUntil([&] {
    return notice->isVisible() && r.window->height() >= r.window->minimumSizeHint().height();
  }));
  EXPECT_EQ(notice->text(), text);
  for (int i = 1; i <= 8; ++i) {
    auto* panel = r.window->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
    EXPECT_TRUE(panel->isVisible()) << i;
    EXPECT_LE(panel->sizeHint().width(), panel->width()) << panel->text().toStdString();
    EXPECT_FALSE(panel->geometry().intersects(notice->geometry())) << i;
  }
  // QStatusBar's own temporary message hides the ordinary widgets of the bar, so the notice must
  // not go that way.
  EXPECT_TRUE(r.window->statusBar()->currentMessage().isEmpty());
  // The same text again with the shortest duration, so that the test does not wait for the first
  // notice's own time.
  r.window->ShowNotice(text, 1);
  EXPECT_TRUE(SpinUntil([&] { return !notice->isVisible(); }));
}

TEST(MainWindowStatusBar, TextsAfterLoad) {
  struct Case {
    ParamFields p;
    QString panels[8];
    // Expected interval of the refresh timer, in milliseconds. With scrolling=150 it stays at the
    // 100 ms of the refresh slider; with scrolling=10 it becomes 10 ms, although a refresh
    // position of 10 means 100 ms.
    int timer;
  } cases[] = {
      {{.type = 3, .com = 888, .c = 20, .l = 4, .contrast = 3, .backlight = 2, .scrolling = 150},
       {"Type : HD44780", "@ : 888", "Colonnes : 20", "Lignes : 4", "Refresh : 100 ms",
        "Contrast : 10", "Backlight : 10", "Scrolling : 150"},
       100},
      // The wizard's values: the scrolling slider moves at load and rewrites the bar.
      {{.type = 2, .com = 1, .refresh = 10, .scrolling = 10},
       {"Type : Crystalfontz", "Port : 1", "Colonnes : 16", "Lignes : 2", "Refresh : 10 ms",
        "Contrast : 10", "Backlight : 10", "Scrolling : 10"},
       10},
  };
  for (const auto& c : cases) {
    GuiRig r(c.p);
    ASSERT_TRUE(r.Open());
    // The stored contrast of 3 and backlight of 2 in the first case do not show: both panels say
    // 10 after the load.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.Panel(i + 1), c.panels[i]) << i + 1;
    EXPECT_EQ(r.window->RefreshTimer()->interval(), c.timer);
    EXPECT_TRUE(r.window->RefreshTimer()->isActive());
  }
}

TEST(MainWindowStatusBar, BacklightColourAtLoadContrastColourWaits) {
  GuiRig r({.contrast = 2, .backlight = 2});
  ASSERT_TRUE(r.Open());
  QWidget* lcd = r.Find("LCDText");
  // Both read the design positions at load: the stored levels show only once the sliders act.
  EXPECT_EQ(lcd->palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_EQ(lcd->palette().color(QPalette::WindowText), QColor(0, 64, 0));
  // The pointer makes the stored level act: contrast 2 lightens the letters from 64 to 192 of
  // green, and the next move, with backlight 2, darkens the background from 255 to 128.
  PointerMove(r.Find("Slider2"));
  EXPECT_EQ(lcd->palette().color(QPalette::WindowText), QColor(0, 192, 0));
  PointerMove(r.Find("Slider3"));
  EXPECT_EQ(lcd->palette().color(QPalette::Window), QColor(0, 128, 0));
}

TEST(MainWindowSliders, RefreshThenScrollingGivesFourHundredMs) {
  GuiRig r({.type = 2});
  ASSERT_TRUE(r.Open());
  auto* refresh = r.Find<QSlider>("Slider4");
  refresh->setValue(5);  // a position set by the program acts only when the pointer moves over it
  EXPECT_EQ(r.window->RefreshTimer()->interval(), 100);
  PointerMove(refresh);
  // One step of this slider is 10 ms, so position 5 gives 50 ms.
  EXPECT_EQ(r.window->RefreshTimer()->interval(), 50);
  EXPECT_EQ(r.ctx->settings.refresh, 5);
  // Unlike the refresh slider, this one acts as soon as its value is set. Both drive the same
  // timer, so the last to act wins and the refresh panel follows it.
  r.Find<QSlider>("Slider1")->setValue(400);
  EXPECT_EQ(r.window->RefreshTimer()->interval(), 400);
  EXPECT_EQ(r.Panel(5), QStringLiteral("Refresh : 400 ms"));
  EXPECT_EQ(r.Panel(8), QStringLiteral("Scrolling : 400"));
  EXPECT_EQ(r.ctx->settings.scrolling, 400);
}

TEST(MainWindowSliders, ContrastAndBacklightBytesOnEveryPointerMoveForZarvikOnly) {
  for (int type : {1, 2}) {
    GuiRig r({.type = type});
    ASSERT_TRUE(r.Open());
    // Opening the window has already sent the saved levels; they are cleared so that the bytes
    // below come from the sliders alone.
    r.port.written.clear();
    auto* contrast = r.Find<QSlider>("Slider2");
    contrast->setValue(7);
    EXPECT_TRUE(r.port.written.empty());
    // Two moves over an unchanged slider send the same pair twice: a repeated value is not
    // filtered out.
    PointerMove(contrast);
    PointerMove(contrast);
    auto* backlight = r.Find<QSlider>("Slider3");
    backlight->setValue(15);
    PointerMove(backlight);
    // 0x0F goes before a contrast level and 0x0E before a backlight level: two pairs for the two
    // contrast moves, then one for the backlight.
    const std::vector<std::uint8_t> zarvik = {0x0F, 7, 0x0F, 7, 0x0E, 15};
    // Type 2 gets no byte at all, while the panels and the setting below change for both types.
    EXPECT_EQ(r.port.written, type == 1 ? zarvik : std::vector<std::uint8_t>{}) << type;
    EXPECT_EQ(r.Panel(6), QStringLiteral("Contrast : 7"));
    EXPECT_EQ(r.Panel(7), QStringLiteral("Backlight : 15"));
    EXPECT_EQ(r.ctx->settings.contrast, 7);
  }
}

TEST(MainWindowSliders, KeyboardStepsActAtOnce) {
  GuiRig r({.type = 1});
  ASSERT_TRUE(r.Open());
  r.port.written.clear();
  // The cases run one after the other in the same window, so each timer value is what the previous
  // cases left, unless the key changes it.
  struct Case {
    const char* slider;
    Qt::Key key;
    std::vector<std::uint8_t> bytes;
    // From the starting positions: contrast 10 steps down to 9, a page takes backlight from 10 to
    // 5, refresh goes from 10 to 11, hence 110 ms, and scrolling from 150 to 160, which replaces
    // those 110 ms.
    int timer;
  } cases[] = {
      {"Slider2", Qt::Key_Down, {0x0F, 9}, 100},
      {"Slider3", Qt::Key_PageDown, {0x0E, 5}, 100},
      {"Slider4", Qt::Key_Up, {}, 110},
      {"Slider1", Qt::Key_Up, {}, 160},
  };
  for (const auto& c : cases) {
    r.port.written.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    // Sent straight to the slider, so it needs neither the focus nor a visible window.
    QCoreApplication::sendEvent(r.Find(c.slider), &press);
    EXPECT_EQ(r.port.written, c.bytes) << c.slider;
    EXPECT_EQ(r.window->RefreshTimer()->interval(), c.timer) << c.slider;
  }
  EXPECT_EQ(r.Panel(6), QStringLiteral("Contrast : 9"));
  EXPECT_EQ(r.Panel(7), QStringLiteral("Backlight : 5"));
  // The preview's background follows the key as well, with no pointer move in between.
  EXPECT_EQ(r.Find("LCDText")->palette().color(QPalette::Window), QColor(0, 192, 0));
}

TEST(MainWindowTabs, PanelsToolTipsAndEmptyTabs) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  auto* tabs = r.Find<TabStrip>("TabStrip1");
  ASSERT_EQ(tabs->count(), 9);
  const char* captions[] = {"LCD",      "Réglages",  "Système", "Mbm",   "Winamp",
                            "Unreal T", "Counter S", "Quake 3", "Divers"};
  const char* tips[] = {"Configuration de l'afficheur",
                        "Réglages du contrast, backlight ...",
                        "Variables systèmes (disques dur, Date, heure ...)",
                        "Variables de mother board monitor (Temp CPU ...)",
                        "Variables de Winamp",
                        "",
                        "",
                        "",
                        ""};
  // The panel of each tab in turn; the three games have none, and selecting them must hide the
  // panel shown before.
  const char* panels[] = {"Ze_LCD", "reglages", "systeme", "MBM",   "winamp",
                          nullptr,  nullptr,    nullptr,   "divers"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(captions[i]));
    EXPECT_EQ(tabs->tabToolTip(i), QString::fromUtf8(tips[i]));
    tabs->setCurrentIndex(i);
    // All six panels are looked at for every tab, so one left in sight behind another is found.
    // The null test comes first, as no string may be built from a null pointer.
    for (const char* p : {"Ze_LCD", "reglages", "systeme", "MBM", "winamp", "divers"})
      EXPECT_EQ(r.Find(p)->isVisibleTo(r.window.get()), panels[i] && std::string(p) == panels[i])
          << i << p;
  }
  tabs->setCurrentIndex(0);
  EXPECT_TRUE(r.Find("Ze_LCD")->isVisibleTo(r.window.get()));
}

// Every tab is in sight at once: two rows within the strip's width, none cut short, and the
// panels below the header.
TEST(MainWindowTabs, AllNineShowInTwoRowsAboveThePanels) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  r.window->show();
  ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
  auto* tabs = r.Find<TabStrip>("TabStrip1");
  EXPECT_EQ(tabs->rowCount(), 2);
  std::set<int> rows;
  // With -1 as the previous row, the first tab takes the second branch below and starts a row.
  int previousRow = -1, previousRight = -1;
  for (int i = 0; i < tabs->count(); ++i) {
    const QRect t = tabs->tabRect(i);
    // Tabs of one row share the same top, so the number of distinct tops is the number of rows.
    rows.insert(t.top());
    EXPECT_TRUE(tabs->rect().contains(t)) << i;
    // Unabbreviated: each tab is at least as wide as its caption and the style's padding.
    EXPECT_GE(t.width(), tabs->NaturalTabWidth(i)) << i;
    // Measured a second way, against the bare caption, so the test does not rest on the strip's
    // own idea of a natural width.
    EXPECT_GT(t.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))) << i;
    // In order: left to right along a row, then on to the next row.
    if (t.top() == previousRow)
      EXPECT_GE(t.left(), previousRight) << i;
    else
      EXPECT_GT(t.top(), previousRow) << i;
    previousRow = t.top();
    previousRight = t.right();
  }
  EXPECT_EQ(rows.size(), 2u);
  QWidget* client = r.Find("TabStrip1_client");
  EXPECT_GT(client->geometry().top(), tabs->geometry().bottom());
  // Panels are children of the client area, so they move with it when the header's height changes.
  for (const char* p : {"Ze_LCD", "divers"}) EXPECT_EQ(r.Find(p)->parentWidget(), client) << p;
  // A narrower strip, as a larger font would make it, takes a third row rather than cutting.
  EXPECT_EQ(tabs->heightForWidth(tabs->minimumSizeHint().width() - 1), 3 * tabs->height() / 2);
}

TEST(MainWindowTabs, KeyboardStepsThroughTabsAndRows) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  r.window->show();
  ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
  auto* tabs = r.Find<TabStrip>("TabStrip1");
  auto press = [tabs](int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(tabs, &e);
  };
  EXPECT_EQ(tabs->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The ends do not wrap round: Left on the first tab stays there, as Right does on the last.
  press(Qt::Key_Left);  // already the first
  EXPECT_EQ(tabs->currentIndex(), 0);
  press(Qt::Key_Right);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(r.Find("reglages")->isVisibleTo(r.window.get()));
  press(Qt::Key_Down);  // the tab below, in the second row
  // Which tab lies below depends on the font's widths, so its index is read and its position
  // checked instead of a fixed number.
  const int below = tabs->currentIndex();
  EXPECT_GT(tabs->tabRect(below).top(), tabs->tabRect(1).top());
  press(Qt::Key_Down);  // no third row
  EXPECT_EQ(tabs->currentIndex(), below);
  press(Qt::Key_Up);
  // Up must lead back to the first row; the test leaves open which tab of it, since the rows need
  // not line up.
  EXPECT_EQ(tabs->tabRect(tabs->currentIndex()).top(), tabs->tabRect(0).top());
  press(Qt::Key_End);
  EXPECT_EQ(tabs->currentIndex(), 8);
  EXPECT_TRUE(r.Find("divers")->isVisibleTo(r.window.get()));
  press(Qt::Key_Right);  // already the last
  EXPECT_EQ(tabs->currentIndex(), 8);
  press(Qt::Key_Home);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(r.Find("Ze_LCD")->isVisibleTo(r.window.get()));
  // A click on a tab selects it.
  QWidget* quake = tabs->childAt(tabs->tabRect(7).center());
  // The tabs are child widgets of the strip, so the click has to go to the child under the point
  // and not to the strip.
  ASSERT_TRUE(quake);
  // An event carries positions in its receiver's own coordinates, hence the child's offset is
  // taken away.
  const QPointF at = tabs->tabRect(7).center() - quake->pos();
  // The press alone must select the tab; no release is sent.
  QMouseEvent click(QEvent::MouseButtonPress, at, quake->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(quake, &click);
  EXPECT_EQ(tabs->currentIndex(), 7);
}

TEST(MainWindowTabs, ScreenReadersMeetAPageTabList) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  auto* tabs = r.Find<TabStrip>("TabStrip1");
  // Asks Qt for what assistive software would be given, so names, roles and states are checked as
  // a screen reader meets them.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tabs);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Onglets"));
  ASSERT_EQ(list->childCount(), 9);
  for (int i = 0; i < 9; ++i) {
    QAccessibleInterface* tab = list->child(i);
    EXPECT_EQ(tab->role(), QAccessible::PageTab) << i;
    EXPECT_EQ(tab->text(QAccessible::Name), tabs->tabText(i)) << i;
    EXPECT_EQ(tab->text(QAccessible::Description), tabs->tabToolTip(i)) << i;
    EXPECT_EQ(bool(tab->state().selected), i == 0) << i;
  }
  QAccessibleActionInterface* press = list->child(8)->actionInterface();
  ASSERT_TRUE(press);
  // The press action must do what a click does, and the selected state must move with it from the
  // first tab to the last.
  press->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tabs->currentIndex(), 8);
  EXPECT_TRUE(list->child(8)->state().selected);
  EXPECT_FALSE(list->child(0)->state().selected);
}

TEST(MainWindowMenus, EntriesAndShortcuts) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  const struct {
    const char *name, *text, *shortcut;
  } entries[] = {
      {"M_sauve_param", "&Sauvegarder les paramètres", "Ctrl+S"},
      {"mnuFileClose", "&Fermer", ""},
      {"mnuFileExit", "&Quitter", "Ctrl+Q"},
      {"m_P_Nouveau", "&Nouveau", "Ctrl+N"},
      {"m_p_ouvrir", "&Ouvrir", "Ctrl+O"},
      {"m_p_enregistrer", "&Enregistrer", ""},
      {"mnuHelpAbout", "À &propos de ", ""},
  };
  for (const auto& e : entries) {
    auto* a = r.window->findChild<QAction*>(QLatin1String(e.name));
    ASSERT_TRUE(a) << e.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(e.text));
    // An empty text makes an empty key sequence, so entries listed with "" must have no shortcut.
    EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(e.shortcut)));
  }
  QStringList titles;
  for (QAction* a : r.window->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"&Fichier", "&Profile", "&Variables", "&?"}));
  // The variables tree: triggering any entry writes no file and asks nothing.
  QMenu* vars = r.window->findChild<QMenu*>(QStringLiteral("mnuVariables"));
  ASSERT_TRUE(vars);
  QStringList top;
  for (QAction* a : vars->actions()) top << a->text();
  // The empty text is the separator before the user's variables.
  EXPECT_EQ(top, (QStringList{"Système", "Mother Boar Monitor", "Winamp", "Divers", "",
                              "Variables de l'&utilisateur…"}));
  // A copy of all the files in memory: comparing it whole finds a file written, changed or removed
  // by any entry.
  const auto before = r.fs.files;
  // findChildren() goes down through the submenus, so the entries at every depth are triggered.
  for (QAction* a : vars->findChildren<QAction*>()) a->trigger();
  r.window->findChild<QAction*>(QStringLiteral("mnuFileClose"))->trigger();
  EXPECT_EQ(r.fs.files, before);
  EXPECT_TRUE(r.prompts.messages.empty());
}

TEST(MainWindowMenus, QuitSavesCloseBoxDoesNot) {
  for (bool quit : {false, true}) {
    GuiRig r({.type = 1, .scrolling = 150});
    ASSERT_TRUE(r.Open());
    r.window->show();
    // Differs from the stored 150, so the file tells afterwards whether it was saved.
    r.Find<QSlider>("Slider1")->setValue(321);
    bool unloaded = false;
    QObject::connect(r.window.get(), &MainWindow::unloaded, [&] { unloaded = true; });
    if (quit)
      r.window->findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
    else
      r.window->close();
    EXPECT_TRUE(unloaded);
    // Both ways out must release the serial port; they differ in the save alone.
    EXPECT_FALSE(r.port.open);
    EXPECT_EQ(r.fs.files[r.param].find("scrolling=321") != std::string::npos, quit) << quit;
  }
}

TEST(MainWindowMenus, QuitWhoseSaveFailsKeepsTheWindowOpen) {
  GuiRig r({.type = 1, .scrolling = 150});
  ASSERT_TRUE(r.Open());
  r.window->show();
  r.Find<QSlider>("Slider1")->setValue(321);
  bool unloaded = false;
  QObject::connect(r.window.get(), &MainWindow::unloaded, [&] { unloaded = true; });
  // Makes writes to this one path fail, as a full disk would.
  r.fs.failWrites[r.param] = "No space left on device";
  const std::size_t before = r.prompts.messages.size();
  auto* quit = r.window->findChild<QAction*>(QStringLiteral("mnuFileExit"));
  quit->trigger();
  EXPECT_FALSE(unloaded);
  // Exactly one box for one failed attempt, and the window has not unloaded, so the changed
  // setting is not lost.
  ASSERT_EQ(r.prompts.messages.size(), before + 1);
  // Not the box of Ctrl+S: it says the window stays.
  EXPECT_NE(r.prompts.messages.back().text.find(kSaveFailedWindowStaysOpen), std::string::npos)
      << r.prompts.messages.back().text;
  quit->trigger();  // asked again, told again
  EXPECT_EQ(r.prompts.messages.size(), before + 2);
  // With the disk writable again, the same entry must save and close: a failed attempt may not
  // leave the window stuck.
  r.fs.failWrites.clear();
  quit->trigger();
  EXPECT_TRUE(unloaded);
  EXPECT_NE(r.fs.files[r.param].find("scrolling=321"), std::string::npos);
}

TEST(MainWindowMenus, SaveSettingsWritesTheFile) {
  GuiRig r({.type = 1, .winamp = "", .seti = ""});
  ASSERT_TRUE(r.Open());
  r.Find<QSlider>("Slider1")->setValue(222);
  r.window->findChild<QAction*>(QStringLiteral("M_sauve_param"))->trigger();
  // The whole file is compared, so the order of the keys, the defaults and the CRLF line ends
  // count as well. The three lines after rep_seti have no key and are known by their place: a
  // space, "#" and a space. A key added to the file has to be added here too.
  EXPECT_EQ(
      r.fs.files[r.param],
      "[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=16\r\nL=2\r\ncontrast=10\r\nbacklight=10\r\nrefresh="
      "10\r\nscrolling=222\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n "
      "\r\nwinamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_"
      "port=13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_"
      "bus=/dev/"
      "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
      "controleur=0\r\noled_hauteur=64\r\n"
      "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n");
}

TEST(MainWindowMenus, SmoothBarsBoxShowsAndSavesItsSetting) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored on" : "stored off");
    // An absent key stands for the box unchecked.
    GuiRig r({.type = 3, .com = 888, .keyed = stored ? "barres_lisses=1\r\n" : ""});
    ASSERT_TRUE(r.Open());
    auto* box = r.Find<QCheckBox>("barres_lisses");
    EXPECT_EQ(box->isChecked(), stored);
    // One click turns the setting round, and the save that follows must write the opposite of what
    // was stored, without "Appliquer" in between.
    box->click();
    r.window->findChild<QAction*>(QStringLiteral("M_sauve_param"))->trigger();
    const std::string saved = r.fs.files[r.param];
    EXPECT_NE(saved.find(stored ? "barres_lisses=0\r\n" : "barres_lisses=1\r\n"), std::string::npos)
        << saved;
  }
}

TEST(MainWindowAbout, OpensWithoutWaiting) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  r.window->show();
  r.window->findChild<QAction*>(QStringLiteral("mnuHelpAbout"))->trigger();  // returns at once
  // The box is still open when trigger() has returned, so it must belong to the window and not to
  // the handler that opened it.
  AboutBox* about = r.window->About();
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->isVisible());
  // A modal box would keep the user from the main window while it is open.
  EXPECT_FALSE(about->isModal());
  QStringList texts;
  for (auto* l : about->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Pixelune")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Version " PIXELUNE_VERSION)));
  // Where the settings live: the executable's folder in portable use.
  EXPECT_TRUE(texts.contains(QStringLiteral("Paramètres à côté du programme : ") +
                             QString::fromStdString(r.fs.exeDir)));
  auto* close = about->findChild<QAbstractButton*>(QStringLiteral("cmdOK"));
  ASSERT_TRUE(close);
  close->click();
  EXPECT_FALSE(about->isVisible());
}

TEST(MainWindowAccess, EveryControlHasANameAScreenReaderCanSay) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  for (QWidget* w : r.window->findChildren<QWidget*>()) {
    // The kinds of widget a user can act on, and the group boxes that give them their context;
    // labels and plain containers are left out.
    const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                         qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                         qobject_cast<TabStrip*>(w) || qobject_cast<StripTab*>(w) ||
                         qobject_cast<QGroupBox*>(w);
    // Parts of composite widgets (a combo's line edit, the menu bar's
    // overflow button) speak for their owner.
    const bool part = qobject_cast<QComboBox*>(w->parentWidget()) ||
                      w->objectName().startsWith(QLatin1String("qt_")) ||
                      w->parentWidget()->objectName().startsWith(QLatin1String("qt_"));
    if (!control || part) continue;
    EXPECT_FALSE(w->accessibleName().isEmpty())
        << w->metaObject()->className() << " " << w->objectName().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // "&" marks the keyboard mnemonic in a caption; in a name it would be read out.
      EXPECT_FALSE(w->accessibleName().contains(QLatin1Char('&'))) << w->objectName().toStdString();
      // The caption first, as a user who speaks a command to the window would say it.
      EXPECT_TRUE(
          w->accessibleName().startsWith(QString(b->text()).remove(QLatin1Char('&')).trimmed()))
          << w->objectName().toStdString();
    }
  }
  for (int i = 0; i < 4; ++i) {
    const QByteArray box = "Text5_" + QByteArray::number(i),
                     mode = "Text1_" + QByteArray::number(i);
    EXPECT_EQ(r.Find(box.constData())->accessibleName(), QStringLiteral("Ligne %1").arg(i + 1));
    EXPECT_EQ(r.Find(mode.constData())->accessibleName(),
              QStringLiteral("Mode ligne %1").arg(i + 1));
    EXPECT_EQ(r.Find<QLineEdit>(mode.constData())->text(), QStringLiteral("1"));
  }
  // The name says more than a short caption could: heard out of its place in the window, the
  // button must still tell what it applies.
  EXPECT_EQ(r.Find("Command1")->accessibleName(), QStringLiteral("Appliquer les lignes"));
  EXPECT_EQ(r.Find("sys_mem_uti")->accessibleName(), QStringLiteral("Utilisée"));
  EXPECT_EQ(r.Find("Type_A_2")->accessibleName(), QStringLiteral("HD44780 (parralelle)"));
  EXPECT_EQ(r.Find("sys_ipext")->toolTip(), QStringLiteral("Votre IP externe"));
  EXPECT_EQ(r.Find("sys_uptime")->toolTip(),
            QStringLiteral("Temps depuis lequel le système est démarré"));
}

TEST(MainWindowPreview, TickShowsTheLinesAndNamesThePreview) {
  GuiRig r({.type = 1, .c = 16, .l = 2});
  ASSERT_TRUE(r.Open());
  auto* lcd = r.Find<LcdPreview>("LCDText");
  r.Tick();  // nothing applied yet: the preview stays as it is
  EXPECT_EQ(lcd->text(), QString());
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("Été à l'œil"));
  r.Click("Command1");
  r.Tick();
  // The text has 11 characters and is padded with 5 blanks to the 16 columns. The empty second
  // line comes as 20 blanks, whatever the display's width.
  const QString expected = QStringLiteral("Été à l'œil     \n") + QString(20, QLatin1Char(' '));
  EXPECT_EQ(lcd->text(), expected);
  // A screen reader asks for the lines when it wants them.
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(lcd);
  ASSERT_TRUE(spoken);
  // The same text as on the preview, read at the moment of asking, so a reader does not get an
  // earlier tick's lines.
  EXPECT_EQ(spoken->text(QAccessible::Name), expected);
  EXPECT_EQ(spoken->text(QAccessible::Description), QStringLiteral("Aperçu"));
  // After the saved levels of the opening, the line went out as its Windows-1252 bytes.
  const std::vector<std::uint8_t> head = {0x0F, 10,   0x0E, 10,  0x01, 0x1E, 0x01,
                                          0xC9, 0x1E, 0x01, 't', 0x1E, 0x01, 0xE9};
  // The beginning alone is compared; the size comes first so that the range taken from the written
  // bytes stays inside them. "É" is the single byte 0xC9 and "é" 0xE9, and 0x1E, 0x01 goes before
  // each character.
  ASSERT_GE(r.port.written.size(), head.size());
  EXPECT_EQ(std::vector<std::uint8_t>(r.port.written.begin(), r.port.written.begin() + head.size()),
            head);
}

// Every accessibility event goes out on the accessibility bus to every listener; a preview
// that changes ten times a second must not raise one per change.
std::vector<QObject*> g_accessibilityEvents;

TEST(MainWindowPreview, ChangingLinesRaiseNoAccessibilityEvents) {
  GuiRig r({.type = 1, .c = 16, .l = 2});
  ASSERT_TRUE(r.Open());
  auto* lcd = r.Find<LcdPreview>("LCDText");
  // 31 characters on 16 columns, so the line has to scroll.
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("un texte plus long que la ligne"));
  r.Click("Command1");
  g_accessibilityEvents.clear();
  // The handler is a plain function pointer, so the lambda can capture nothing and the events go
  // to a global list.
  QAccessible::installUpdateHandler(
      [](QAccessibleEvent* e) { g_accessibilityEvents.push_back(e->object()); });
  QString before = lcd->text();
  int changes = 0;
  for (int i = 0; i < 10; ++i) {
    r.Tick();
    changes += lcd->text() != before;
    before = lcd->text();
  }
  // Taken off before the checks, so nothing more is recorded here or in a later test.
  QAccessible::installUpdateHandler(nullptr);
  // Without real changes, the absence of events would prove nothing.
  EXPECT_GE(changes, 9);  // the line scrolls on every tick
  EXPECT_EQ(std::count(g_accessibilityEvents.begin(), g_accessibilityEvents.end(), lcd), 0);
  // The name must be right when it is asked for, even though no event announced the change.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(lcd)->text(QAccessible::Name), lcd->text());
}

TEST(MainWindowPreview, TimerDrivesTheRefresh) {
  GuiRig r({.type = 1, .scrolling = 10});
  ASSERT_TRUE(r.Open());
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("Hello"));
  r.Click("Command1");
  auto* lcd = r.Find<LcdPreview>("LCDText");
  // No Tick() here: the window's own timer has to bring the line to the preview while the event
  // loop runs.
  EXPECT_TRUE(SpinUntil([&] { return lcd->text().startsWith(QStringLiteral("Hello")); }));
}

}  // namespace
}  // namespace pixelune
