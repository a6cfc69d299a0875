// The preview is the module's glass: the window drives a virtual HD44780 (the emulator as its
// port), and every dot of the preview, drawn offscreen, is the dot the module's memory shows,
// at every geometry, with accented letters and a smooth bar from its user characters.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <functional>

#include "gui_rig.h"
#include "lcd_preview.h"
#include "output/cell_pixels.h"
#include "output/hd44780_emulator.h"

namespace pixelune {

// A failure shows the glass as dots, a line of cells per text row.
void PrintTo(const CellPixels& p, std::ostream* os) {
  for (int l = 0; l < p.lines; ++l)
    for (int r = 0; r < 8; ++r) {
      *os << "\n";
      for (int c = 0; c < p.columns; ++c) {
        for (int d = 0; d < 5; ++d) *os << (p.Lit(l, c, r, d) ? '#' : '.');
        *os << ' ';
      }
    }
}

namespace {

using namespace testing;

struct ModuleRig {
  explicit ModuleRig(const ParamFields& p) {
    App();
    fs.files[fs.exeDir + "param.ini"] = ParamIni(p);
    ctx = std::make_unique<AppContext>(services);
    window = std::make_unique<MainWindow>(*ctx);
    if (!window->Load()) window.reset();
  }
  template <class T = QWidget>
  T* Find(const char* name) const {
    return window->findChild<T*>(QLatin1String(name));
  }
  void Tick() const { QMetaObject::invokeMethod(window->RefreshTimer(), "timeout"); }

  FakeRest rest;
  FakeFileSystem fs;
  FakeSerialPort port;
  Hd44780Emulator module;
  Services services{fs,          rest.prompts,  port,        module,      rest.clock, rest.regional,
                    rest.memory, rest.adapters, rest.drives, rest.windows};
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<MainWindow> window;
};

// The dots of the preview as drawn: lit where every pixel of the dot's square has the text
// colour (large dots leave their last pixel line and column to the gap).
CellPixels Drawn(LcdPreview* preview) {
  const QImage image = preview->grab().toImage();
  const PreviewGrid g = preview->grid();
  const CellPixels& p = preview->pixels();
  const QColor lit = preview->palette().color(QPalette::WindowText);
  const QPoint origin = preview->contentsRect().topLeft();
  CellPixels out{.columns = p.columns, .lines = p.lines, .cells = {}};
  for (int l = 0; l < p.lines; ++l)
    for (int c = 0; c < p.columns; ++c) {
      GlyphRows rows{};
      for (int r = 0; r < 8; ++r)
        for (int d = 0; d < 5; ++d) {
          const QRect dot = g.Dot(l, c, r, d).translated(origin);
          const int side = g.dot >= 3 ? g.dot - 1 : g.dot;
          bool all = true;
          for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
              all = all && image.pixelColor(dot.topLeft() + QPoint(x, y)) == lit;
          if (all) rows[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(0x10 >> d);
        }
      out.cells.push_back(rows);
    }
  return out;
}

TEST(PreviewPixels, EveryDotIsTheModulesAtEveryGeometry) {
  const struct { int c, l; } geometries[] = {{20, 4}, {16, 4}, {20, 2}, {16, 2}};
  for (const auto& geo : geometries) {
    // The A00 ROM: the accented letters come from user characters, beside the bar's.
    ModuleRig r({.type = 3,
                 .com = 888,
                 .c = geo.c,
                 .l = geo.l,
                 .scrolling = 1000,
                 .keyed = "jeu_caracteres=1\r\nbarres_lisses=1\r\n"});
    ASSERT_TRUE(r.window) << geo.c << "x" << geo.l;
    r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("Été à 45°C ~\\"));
    r.Find<QLineEdit>("Text5_1")->setText(QStringLiteral("0 100 47"));
    r.Find<QLineEdit>("Text1_1")->setText(QStringLiteral("4"));
    if (geo.l == 4) r.Find<QLineEdit>("Text5_3")->setText(QStringLiteral("Noël {ß} gy"));
    r.Find<QAbstractButton>("Command1")->click();
    r.Tick();
    auto* preview = r.Find<LcdPreview>("LCDText");
    ASSERT_TRUE(preview);
    const CellPixels module = ModulePixels(r.module, geo.c, geo.l, CharacterRom::kA00);
    EXPECT_EQ(preview->pixels(), module) << geo.c << "x" << geo.l;
    EXPECT_EQ(Drawn(preview), module) << geo.c << "x" << geo.l;
    // The frame did reach the module with user characters: a bar's part cell among them.
    EXPECT_NE(r.module.CgramStatus(), "") << geo.c << "x" << geo.l;
    // The glass fits the preview's box, a pixel at least between two cells.
    const PreviewGrid g = preview->grid();
    ASSERT_GE(g.dot, 1) << geo.c << "x" << geo.l;
    EXPECT_GE(g.pitchX, 5 * g.dot + 1);
    EXPECT_GE(g.pitchY, 8 * g.dot + 1);
    const QRect last = g.Dot(geo.l - 1, geo.c - 1, 7, 4);
    EXPECT_TRUE(QRect(QPoint(), preview->contentsRect().size()).contains(last))
        << geo.c << "x" << geo.l;
    EXPECT_GE(g.left, 0);
    EXPECT_GE(g.top, 0);
    // Its accessible text is still the lines as text.
    EXPECT_TRUE(preview->text().startsWith(QStringLiteral("Été à 45°C ~\\")))
        << preview->text().toStdString();
    // Larger dots, the matrix's gaps between them once they are three pixels wide: every
    // pixel of each dot drawn.
    for (int dot : {2, 3, 4}) {
      preview->resize(geo.c * 6 * dot, geo.l * 9 * dot);
      ASSERT_EQ(preview->grid().dot, dot) << geo.c << "x" << geo.l;
      EXPECT_EQ(Drawn(preview), module) << geo.c << "x" << geo.l << " dot " << dot;
    }
  }
}

TEST(PreviewPixels, TheLevelsAreTheGlassColours) {
  ModuleRig r(
      {.type = 3, .com = 888, .c = 16, .l = 2, .contrast = 2, .backlight = 12, .scrolling = 1000});
  ASSERT_TRUE(r.window);
  r.Find<QLineEdit>("Text5_0")->setText(QStringLiteral("#"));
  r.Find<QAbstractButton>("Command1")->click();
  r.Tick();
  auto* preview = r.Find<LcdPreview>("LCDText");
  const QImage image = preview->grab().toImage();
  const QPoint origin = preview->contentsRect().topLeft();
  const PreviewGrid g = preview->grid();
  const QColor text = preview->palette().color(QPalette::WindowText);
  const QColor back = preview->palette().color(QPalette::Window);
  EXPECT_NE(text, back);
  // '#' lights its second dot on the top row, not its first.
  EXPECT_EQ(image.pixelColor(g.Dot(0, 0, 0, 1).topLeft() + origin), text);
  EXPECT_NE(image.pixelColor(g.Dot(0, 0, 0, 0).topLeft() + origin), text);
  // Between the cells, the backlight.
  EXPECT_EQ(image.pixelColor(QPoint(g.left + 5 * g.dot, g.top) + origin), back);
  // Another level: the next paint has the new colours.
  QPalette p = preview->palette();
  p.setColor(QPalette::WindowText, QColor(1, 2, 3));
  preview->setPalette(p);
  EXPECT_EQ(preview->grab().toImage().pixelColor(g.Dot(0, 0, 0, 1).topLeft() + origin),
            QColor(1, 2, 3));
}

// The preview redraws only the cells that change: what reaches the screen after each change
// must be, pixel for pixel, what a preview drawing the same glass whole shows.
TEST(PreviewPixels, OnScreenAfterEachChangeIsTheGlassDrawnWhole) {
  App();
  const auto glass = [](std::vector<std::string_view> lines, int columns, int count) {
    return ShownPixels(lines, columns, count, nullptr);
  };
  const auto colours = [](LcdPreview& p, QColor text, QColor back) {
    QPalette pal = p.palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, back);
    p.setPalette(pal);
  };
  LcdPreview shown(nullptr);
  shown.setAutoFillBackground(true);
  colours(shown, QColor(20, 40, 20), QColor(150, 200, 60));
  shown.resize(240, 70);
  shown.setPixels(glass({"Pixelune - Pixel", "ligne 2"}, 16, 2));
  shown.show();
  const auto settle = [&] {
    QElapsedTimer t;
    t.start();
    while (!(shown.windowHandle() && shown.windowHandle()->isExposed()) && t.elapsed() < 5000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
  };
  // A bar cell's picture from a user character, as a driver gives it.
  const auto withPicture = [&](CellPixels px, int line, int column, GlyphRows rows) {
    px.cells[static_cast<std::size_t>(line * px.columns + column)] = rows;
    return px;
  };
  const struct {
    const char* change;
    std::function<void()> apply;
  } steps[] = {
      {"first frame", [] {}},
      {"marquee moves a character",
       [&] {
         shown.setPixels(glass({"ixelune - PixelP", "ligne 2"}, 16, 2));
       }},
      {"the same glass again",
       [&] {
         shown.setPixels(glass({"ixelune - PixelP", "ligne 2"}, 16, 2));
       }},
      {"a user character redrawn in its cell",
       [&] {
         shown.setPixels(withPicture(glass({"ixelune - PixelP", "ligne 2"}, 16, 2), 1, 9,
                                     {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}));
       }},
      {"that user character changes",
       [&] {
         shown.setPixels(withPicture(glass({"ixelune - PixelP", "ligne 2"}, 16, 2), 1, 9,
                                     {0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C}));
       }},
      {"contrast and backlight", [&] { colours(shown, QColor(0, 0, 90), QColor(90, 140, 255)); }},
      {"a line after the new colours",
       [&] {
         shown.setPixels(glass({"ixelune - PixelP", "Ligne 2!"}, 16, 2));
       }},
      {"the box grows", [&] { shown.resize(300, 90); }},
      {"another geometry",
       [&] {
         shown.setPixels(glass({"Pixelune", "4 lignes", "de 20", "colonnes"}, 20, 4));
       }},
      {"disabled", [&] { shown.setEnabled(false); }},
      {"a cell while disabled",
       [&] {
         shown.setPixels(glass({"Pixelune!", "4 lignes", "de 20", "colonnes"}, 20, 4));
       }},
      {"too small for the dots: the text",
       [&] {
         shown.setEnabled(true);
         shown.resize(90, 24);
         shown.setText(QStringLiteral("Pixelune"));
       }},
      {"the text changes there", [&] { shown.setText(QStringLiteral("Autre texte")); }},
  };
  for (const auto& step : steps) {
    step.apply();
    settle();
    ASSERT_TRUE(shown.windowHandle() && shown.windowHandle()->isExposed()) << step.change;
    const QImage onScreen =
        shown.screen()->grabWindow(shown.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    LcdPreview whole(nullptr);
    whole.setAutoFillBackground(true);
    whole.setPalette(shown.palette());
    whole.setEnabled(shown.isEnabled());
    whole.resize(shown.size());
    whole.setPixels(shown.pixels());
    whole.setText(shown.text());
    const QImage expected = whole.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), expected.size()) << step.change;
    EXPECT_TRUE(onScreen == expected) << step.change;
  }
}

}  // namespace
}  // namespace pixelune
