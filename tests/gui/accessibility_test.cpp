// What a screen reader says for each control, asked the way the Linux accessibility bridge asks
// Qt: the accessible name, and for a combo box (which Qt names by its value there) the labels
// related to it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <map>

#include "common/controllers.h"
#include "gui_rig.h"
#include "startup.h"
#include "tab_strip.h"
#include "wizard_pages.h"

namespace pixelune {
namespace {

using namespace testkit;

QString Labels(QAccessibleInterface* a) {
  QStringList names;
  for (const auto& [label, relation] : a->relations(QAccessible::Label))
    if (label) names << label->text(QAccessible::Name).remove(QLatin1Char(':')).trimmed();
  return names.join(QLatin1Char(' '));
}

struct Spoken {
  QString name;   // what the control is called
  QString whole;  // with its labels, as a listener tells two like controls apart
};

Spoken SpokenFor(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  if (!a) return {};
  const QString labels = Labels(a);
  QString name = a->text(QAccessible::Name);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // The bridge reads the box's value as its name; its line edit, when it has one, is read
    // on its own.
    name = labels;
    if (QLineEdit* edit = combo->lineEdit()) {
      const QString own = QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name);
      if (own.isEmpty() || own == edit->text()) name.clear();
    }
  }
  return {name, (labels + QLatin1Char(' ') + name).trimmed()};
}

// Every control the keyboard reaches in `scope` as shown: named, in words rather than a bare
// value, and told apart from every other.
void CheckNames(QWidget* scope, QWidget* window, const std::string& where) {
  std::map<QString, QString> seen;
  for (QWidget* w : scope->findChildren<QWidget*>()) {
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window)) continue;
    if (qobject_cast<QComboBox*>(w->parentWidget()) ||
        qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
      continue;  // the box speaks for its parts
    const Spoken s = SpokenFor(w);
    const std::string id = where + " " + w->objectName().toStdString();
    EXPECT_FALSE(s.name.isEmpty()) << id;
    // Words, not a value such as 0x27 or a wiring table alone: an option "2" is read with its
    // frame's title.
    EXPECT_TRUE(s.whole.contains(QRegularExpression(QStringLiteral("[A-Za-zÀ-ÿ]{3}")))) << id;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      EXPECT_NE(s.name, combo->currentText()) << id;
    }
    const auto [it, fresh] = seen.emplace(s.whole, w->objectName());
    EXPECT_TRUE(fresh) << id << " reads as " << it->second.toStdString() << ": "
                       << s.whole.toStdString();
  }
}

TEST(Accessibility, EveryControlOfEveryTabIsNamedApartForEveryType) {
  for (const ControllerRow& row : kControllerRows) {
    GuiRig r({.type = row.type, .com = row.port == PortKind::kParallel ? 888 : 1});
    ASSERT_TRUE(r.Open());
    r.window->show();
    ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
    auto* tabs = r.Find<TabStrip>("TabStrip1");
    for (int t = 0; t < tabs->count(); ++t) {
      tabs->setCurrentIndex(t);
      CheckNames(r.window.get(), r.window.get(),
                 "type " + std::to_string(row.type) + " tab " + std::to_string(t + 1));
    }
    r.window->close();
  }
}

TEST(Accessibility, WizardPagesNameTheirControlsForEveryType) {
  for (const ControllerRow& row : kControllerRows) {
    GuiRig r;
    Startup startup(*r.ctx);
    ASSERT_TRUE(startup.Begin());
    auto page = [&] { return startup.Wizard()->CurrentPage(); };
    const std::string type = "type " + std::to_string(row.type);
    CheckNames(page(), page(), type + " Accueil");
    page()->findChild<QAbstractButton*>(QStringLiteral("T_LCD_%1").arg(row.type - 1))->click();
    page()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
    CheckNames(page(), page(), type + " Config_2");
    if (auto* combo = FindShown<QComboBox>(page(), QStringLiteral("Combo1"));
        combo && combo->isVisibleTo(page()))
      combo->setEditText(QStringLiteral("888"));
    page()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
    ASSERT_EQ(page()->objectName(), QStringLiteral("Config_3")) << type;
    CheckNames(page(), page(), type + " Config_3");
  }
}

// The boxes Qt would name by their value alone, and the buttons whose captions are alike.
TEST(Accessibility, LikeControlsSayWhatTheyAreFor) {
  GuiRig r({.type = 4});
  ASSERT_TRUE(r.Open());
  const struct {
    const char* control;
    const char* spoken;
  } cases[] = {
      {"i2c_adresse", "Adresse du module I2C"},
      {"i2c_cablage", "Câblage du module I2C"},
      {"Combo2", "Caractère vide"},
      {"Appliquer", "Appliquer le type et le port"},
      {"Command1", "Appliquer les lignes"},
      {"Command4", "Appliquer les caractères du bargraph"},
      {"mbm_inser_temp", "Inserer la température"},
      {"mbm_inser_fan", "Inserer le ventilateur"},
  };
  // The control's own label first; a frame's title may follow.
  for (const auto& c : cases)
    EXPECT_TRUE(SpokenFor(r.Find(c.control)).name.startsWith(QString::fromUtf8(c.spoken)))
        << c.control << ": " << SpokenFor(r.Find(c.control)).name.toStdString();
  // The captions stay as they are.
  EXPECT_EQ(r.Find<QAbstractButton>("mbm_inser_volt")->text(), QStringLiteral("Inserer"));
  EXPECT_EQ(r.Find<QAbstractButton>("Appliquer")->text(), QStringLiteral("Appliquer"));
  // The bargraph button's caption becomes a picture of the bar; its name stays.
  r.Find<QComboBox>("Combo1")->setEditText(QStringLiteral(">"));
  EXPECT_EQ(SpokenFor(r.Find("Command4")).name,
            QStringLiteral("Appliquer les caractères du bargraph"));
  EXPECT_TRUE(r.Find("Command4")->accessibleDescription().contains(QLatin1String(">>>")));
}

TEST(Accessibility, PreviewFramesAndMinimisedWindowKeepTheirNames) {
  GuiRig r(ParamFields{});
  ASSERT_TRUE(r.Open());
  r.window->show();
  ASSERT_TRUE(SpinUntil([&] { return r.window->isVisible(); }));
  auto name = [](QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
  };
  // Before any line is applied.
  EXPECT_EQ(name(r.Find("LCDText")), QStringLiteral("Aperçu"));
  EXPECT_FALSE(name(r.Find("Shape1")).isEmpty());
  EXPECT_FALSE(name(r.Find("Shape2")).isEmpty());
  EXPECT_NE(name(r.Find("Shape1")), name(r.Find("Shape2")));
  r.window->setWindowState(Qt::WindowMinimized);
  ASSERT_TRUE(r.window->isMinimized());
  EXPECT_EQ(name(r.window.get()), QStringLiteral("Pixelune"));
}

}  // namespace
}  // namespace pixelune
