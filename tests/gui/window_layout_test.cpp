// Every window at every display type and desktop font: nothing overlaps, nothing is cut, and the
// address boxes hold their longest values. Run again at 144 dpi (see tests/CMakeLists.txt), which
// is what a 1.5x desktop scale does to text under the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QStyle>
#include <functional>
#include <sstream>

#include "common/controllers.h"
#include "gui_rig.h"
#include "helpers/free_port.h"
#include "linux_tcp_listener.h"
#include "startup.h"
#include "tab_strip.h"
#include "wizard_pages.h"

namespace pixelune {
namespace {

using namespace testkit;

// Widgets a composite control draws for itself: their owner is checked instead.
bool InternalPart(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (p->objectName().startsWith(QLatin1String("qt_"))) return true;
    if (p != w && (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)))
      return true;
  }
  return false;
}

std::string Name(const QWidget* w) {
  const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                 : w->objectName();
  return name.toStdString();
}

std::string Rect(const QRect& r) {
  std::ostringstream s;
  s << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  return s.str();
}

// The faults of one window as shown: siblings that overlap, children outside their parent, and
// captions that need more room than they have.
std::vector<std::string> LayoutFaults(QWidget* window) {
  std::vector<std::string> faults;
  auto shown = [window](const QWidget* w) { return w->isVisibleTo(window) && !InternalPart(w); };
  QList<QWidget*> all = window->findChildren<QWidget*>();
  all.push_back(window);
  for (QWidget* parent : all) {
    if (!shown(parent) && parent != window) continue;
    // The preview's frames nest on purpose.
    if (parent->objectName() == QLatin1String("Frame3_apercu")) continue;
    std::vector<QWidget*> kids;
    for (QObject* o : parent->children())
      if (auto* k = qobject_cast<QWidget*>(o); k && !k->isWindow() && shown(k)) kids.push_back(k);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      if (!parent->rect().contains(kids[i]->geometry()))
        faults.push_back(Name(kids[i]) + " " + Rect(kids[i]->geometry()) + " outside " +
                         Name(parent) + " " + Rect(parent->rect()));
      for (std::size_t j = i + 1; j < kids.size(); ++j)
        if (kids[i]->geometry().intersects(kids[j]->geometry()))
          faults.push_back(Name(kids[i]) + " " + Rect(kids[i]->geometry()) + " overlaps " +
                           Name(kids[j]) + " " + Rect(kids[j]->geometry()));
    }
  }
  for (QWidget* w : all) {
    if (!shown(w) && w != window) continue;
    QSize needed;
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
      needed = l->wordWrap() ? QSize(l->minimumSizeHint().width(), l->heightForWidth(l->width()))
                             : l->sizeHint();
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
      needed = b->sizeHint();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() > 0)
      needed = c->sizeHint();  // its longest choice
    if (needed.isValid() && (needed.width() > w->width() || needed.height() > w->height()))
      faults.push_back(Name(w) + " cut: needs " + std::to_string(needed.width()) + "x" +
                       std::to_string(needed.height()) + ", has " + Rect(w->geometry()));
  }
  return faults;
}

// The text is shown whole: with the cursor at its end the box has not scrolled it.
bool ShowsWhole(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  edit->setCursorPosition(static_cast<int>(text.size()));
  const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return cursor.center().x() >= edit->fontMetrics().horizontalAdvance(text);
}

struct DesktopFont {
  const char* name;
  std::function<QFont(QFont)> make;
  const char* style = nullptr;  // another look, with its own tab and frame padding
};

const DesktopFont kFonts[] = {
    {"default", [](QFont f) { return f; }},
    {"14pt",
     [](QFont f) {
       f.setPointSize(14);
       return f;
     }},
    {"14pt Windows",
     [](QFont f) {
       f.setPointSize(14);
       return f;
     },
     "Windows"},
};

// The desktop's general font and look for one scope, as a settings tool would set them.
class FontScope {
 public:
  explicit FontScope(const DesktopFont& f)
      : before_(QApplication::font()), style_(QApplication::style()->name()) {
    QApplication::setFont(f.make(before_));
    if (f.style) QApplication::setStyle(QString::fromLatin1(f.style));
  }
  ~FontScope() {
    QApplication::setFont(before_);
    if (QApplication::style()->name() != style_) QApplication::setStyle(style_);
  }

 private:
  QFont before_;
  QString style_;
};

// Each type with its port settings, the longest of each kind, and LCDproc's clients on.
ParamFields FieldsFor(const ControllerRow& row, int lcdprocPort) {
  ParamFields p{.type = row.type, .com = 2, .c = 20, .l = 4, .scrolling = 1000};
  if (row.port == PortKind::kParallel) p.com = 888;
  p.keyed =
      "lcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/dev/i2c-10\r\n"
      "lcdproc_serveur=1\r\nlcdproc_port=" +
      std::to_string(lcdprocPort) + "\r\n";
  return p;
}

TEST(WindowLayout, MainWindowFitsEveryTabForEveryTypeAndFont) {
  App();
  for (const DesktopFont& font : kFonts) {
    const FontScope scope(font);
    for (const ControllerRow& row : kControllerRows) {
      LinuxTcpListener listener;  // outlives the window, which closes it
      GuiRig r(FieldsFor(row, FreePort()));
      r.ctx->services.tcpListener = &listener;
      ASSERT_TRUE(r.Open()) << row.type;
      r.window->show();
      ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
      ASSERT_FALSE(r.Find("PanelLcdproc")->isHidden()) << row.type;
      auto* tabs = r.Find<TabStrip>("TabStrip1");
      for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        QCoreApplication::processEvents();
        for (const std::string& f : LayoutFaults(r.window.get()))
          ADD_FAILURE() << font.name << " type " << row.type << " tab " << t + 1 << ": " << f;
      }
      // The tab header takes the rows its tabs need, each at its natural height.
      EXPECT_LE(tabs->rowCount(), 2) << font.name;
      EXPECT_GE(tabs->height(), tabs->heightForWidth(tabs->width())) << font.name;
      tabs->setCurrentIndex(0);
      QCoreApplication::processEvents();
      if (row.port == PortKind::kParallel || row.port == PortKind::kNetwork) {
        EXPECT_TRUE(
            ShowsWhole(r.Find<QComboBox>("Combo3")->lineEdit(), QStringLiteral("127.0.0.1:13666")))
            << font.name << " type " << row.type;
      }
      if (row.port == PortKind::kI2c) {
        EXPECT_TRUE(ShowsWhole(r.Find<QLineEdit>("i2c_bus"), QStringLiteral("/dev/i2c-10")))
            << font.name;
      }
      // Room to grow: the window is not held at its least size.
      EXPECT_GT(r.window->maximumWidth(), r.window->minimumWidth());
      r.window->close();
    }
  }
}

// The Mbm tab with the machine's own sensors: its slot choice and a long sensor name fit.
TEST(WindowLayout, MbmTabWithTheMachinesSensorsFitsEveryFont) {
  App();
  for (const DesktopFont& font : kFonts) {
    const FontScope scope(font);
    FakeMachineSensors machine;
    machine.sample.readings = {
        {sensors::Kind::Temp, "nct6798-isa-0290", "AUXTIN3 (PCH chipset temperature)", 40},
        {sensors::Kind::Fan, "nct6798-isa-0290", "fan1", 900}};
    GuiRig r(ParamFields{});
    r.services.machineSensors = &machine;
    r.ctx = std::make_unique<AppContext>(r.services);
    ASSERT_TRUE(r.Open());
    r.window->show();
    ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
    auto* tabs = r.Find<TabStrip>("TabStrip1");
    tabs->setCurrentIndex(3);
    QCoreApplication::processEvents();
    ASSERT_TRUE(r.Find("mbm_emplacements")->isVisible()) << font.name;
    for (const std::string& f : LayoutFaults(r.window.get()))
      ADD_FAILURE() << font.name << " Mbm: " << f;
    r.window->close();
  }
}

// A run without settings, the wizard driven to each page for each type.
TEST(WindowLayout, WizardPagesFitForEveryTypeAndFont) {
  App();
  for (const DesktopFont& font : kFonts) {
    const FontScope scope(font);
    for (const ControllerRow& row : kControllerRows) {
      GuiRig r;
      r.fs.files[r.fs.exeDir + "_port.ini"] = "888\r\n632\r\n956\r\n";
      Startup startup(*r.ctx);
      ASSERT_TRUE(startup.Begin());
      auto page = [&] { return startup.Wizard()->CurrentPage(); };
      auto check = [&](const char* step) {
        QCoreApplication::processEvents();
        for (const std::string& f : LayoutFaults(page()))
          ADD_FAILURE() << font.name << " type " << row.type << " " << step << ": " << f;
        EXPECT_GE(page()->width(), page()->minimumWidth());
      };
      check("Accueil");
      page()->findChild<QAbstractButton*>(QStringLiteral("T_LCD_%1").arg(row.type - 1))->click();
      page()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
      ASSERT_EQ(page()->objectName(), QStringLiteral("Config_2"));
      if (auto* bus = page()->findChild<QLineEdit*>(QStringLiteral("i2c_bus")))
        bus->setText(QStringLiteral("/dev/i2c-10"));
      if (auto* combo = FindShown<QComboBox>(page(), QStringLiteral("Combo1"));
          combo && combo->isVisibleTo(page())) {
        EXPECT_TRUE(ShowsWhole(combo->lineEdit(), QStringLiteral("127.0.0.1:13666")))
            << font.name << " type " << row.type;
        combo->setEditText(row.port == PortKind::kParallel ? QStringLiteral("888")
                                                           : QStringLiteral("127.0.0.1:13666"));
      }
      check("Config_2");
      page()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
      ASSERT_EQ(page()->objectName(), QStringLiteral("Config_3")) << row.type;
      check("Config_3");
    }
  }
}

}  // namespace
}  // namespace pixelune
