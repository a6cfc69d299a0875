/*
 * Converts text between Windows-1252 and Qt strings, and makes controls that carry an object name
 * and a name for screen readers. Each maker hands its control to the parent passed in, which then
 * owns it; the spoken name comes from the caption through WithoutAccessKey or as an argument.
 * CharsetFrame is put together from Frame, Combo and SetCharsetChoices. The other helpers adjust
 * controls that exist already: least widths, radio groups, tight layouts.
 */
#include "widget_kit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

#include "common/cp1252.h"
#include "shell/shell.h"

namespace pixelune {

QString FromCp1252(const std::string& s) {
  return QString::fromStdString(Cp1252ToUtf8(s));
}

std::string ToCp1252(const QString& s) {
  return Utf8ToCp1252(s.toStdString());
}

QString WithoutAccessKey(QString caption) {
  // A doubled mark stands for a real ampersand, so it is parked as a control character while the
  // single marks go: "&A && B" ends as "A & B".
  caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  caption.remove(QLatin1Char('&'));
  caption.replace(QStringLiteral("\x01"), QLatin1String("&"));
  return caption.trimmed();
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(WithoutAccessKey(caption));
  if (!tip.isEmpty()) b->setToolTip(tip);
  return b;
}

QRadioButton* Option(QWidget* parent, const QString& name, const QString& caption) {
  auto* o = new QRadioButton(caption, parent);
  o->setObjectName(name);
  o->setAccessibleName(WithoutAccessKey(caption));
  return o;
}

QGroupBox* Frame(QWidget* parent, const char* name, const QString& title) {
  auto* f = new QGroupBox(title, parent);
  f->setObjectName(QLatin1String(name));
  // "Lignes : " is announced as "Lignes": taking the colon out leaves a space before it, hence the
  // second trim.
  f->setAccessibleName(WithoutAccessKey(title).remove(QLatin1Char(':')).trimmed());
  return f;
}

QGroupBox* CharsetFrame(QWidget* parent, const char* frameName, QComboBox*& combo,
                        std::span<const char* const> choices) {
  const QString title = FromCp1252(kCharsetTitle);
  QGroupBox* frame = Frame(parent, frameName, title);
  auto* box = new QVBoxLayout(frame);
  combo = Combo(frame, "jeu_caracteres", title, false);
  SetCharsetChoices(combo, choices);
  combo->setCurrentIndex(0);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  box->addWidget(combo);
  return frame;
}

void SetCharsetChoices(QComboBox* combo, std::span<const char* const> choices) {
  QStringList texts;
  for (const char* choice : choices) texts << FromCp1252(choice);
  QStringList now;
  for (int i = 0; i < combo->count(); ++i) now << combo->itemText(i);
  // A refill would emit index changes, so an identical list is left alone.
  if (now == texts) return;
  // Read before clear(), which drops the index. With the fourth of four entries chosen and two new
  // ones, min(3, 1) keeps the second; no selection, or an empty new list, gives -1 and falls back
  // to 0.
  const int kept = std::min(combo->currentIndex(), static_cast<int>(texts.size()) - 1);
  combo->clear();
  combo->addItems(texts);
  combo->setCurrentIndex(kept < 0 ? 0 : kept);
  // The wizard's page is narrower than the choices: the open list shows them whole.
  combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 8);
}

QComboBox* Combo(QWidget* parent, const char* name, const QString& accessible, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  // Comes before NameCombo: only an editable box has a line edit to name.
  c->setEditable(editable);
  NameCombo(c, accessible);
  return c;
}

void NameCombo(QComboBox* combo, const QString& accessible) {
  combo->setAccessibleName(accessible);
  if (QLineEdit* edit = combo->lineEdit()) edit->setAccessibleName(accessible);
}

QLabel* BuddyLabel(QWidget* parent, const char* name, const QString& caption,
                   const QString& accessible, QWidget* buddy) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(QLatin1String(name));
  l->setAccessibleName(accessible);
  l->setBuddy(buddy);
  return l;
}

namespace {

// A line edit keeps a small margin on each side of its text and room for the cursor.
constexpr int kEditTextSlack = 2 * 2 + 2;

}  // namespace

void FitWidthTo(QComboBox* combo, const QString& longest) {
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.editable = combo->isEditable();
  const QFontMetrics fm = combo->fontMetrics();
  // The style adds its frame and arrow around this text size. The font is measured now, so a later
  // font change needs another call.
  const QSize text(fm.horizontalAdvance(longest) + kEditTextSlack, fm.height());
  combo->setMinimumWidth(
      combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, combo).width());
}

void FitWidthTo(QLineEdit* edit, const QString& longest) {
  QStyleOptionFrame opt;
  opt.initFrom(edit);
  // initFrom() leaves the frame width unset, and the style needs it to add the border.
  opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
  const QFontMetrics fm = edit->fontMetrics();
  const QMargins m = edit->textMargins();
  const QSize text(fm.horizontalAdvance(longest) + kEditTextSlack + m.left() + m.right(),
                   fm.height());
  edit->setMinimumWidth(
      edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, edit).width());
}

QLineEdit* Edit(QWidget* parent, const QString& name, const QString& accessible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAccessibleName(accessible);
  return e;
}

void ClearOption(QRadioButton* o) {
  // Unchecking a checked option emits toggled, so a group set up by TabStopOnChecked moves its Tab
  // stop back to the first option.
  o->setAutoExclusive(false);
  o->setChecked(false);
  o->setAutoExclusive(true);
}

int CheckedIndex(std::span<QRadioButton* const> options) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TabStopOnChecked(std::span<QRadioButton* const> options) {
  QList<QRadioButton*> group;
  for (QRadioButton* o : options) group.append(o);
  auto update = [group] {
    // The group must not be empty. Switching options emits toggled from both; each run works the
    // stop out afresh, so the last one settles it.
    QRadioButton* stop = group.front();
    for (QRadioButton* o : group)
      if (o->isChecked()) stop = o;
    for (QRadioButton* o : group) o->setFocusPolicy(o == stop ? Qt::StrongFocus : Qt::ClickFocus);
  };
  for (QRadioButton* o : group) QObject::connect(o, &QAbstractButton::toggled, o, update);
  update();
}

void Compact(QWidget* panel) {
  for (QLayout* l : panel->findChildren<QLayout*>()) {
    l->setSpacing(3);
    // For a nested layout parentWidget() is the widget its outer layout sits on, so rows inside a
    // frame get these margins too.
    if (qobject_cast<QGroupBox*>(l->parentWidget())) l->setContentsMargins(5, 2, 5, 3);
  }
}

}  // namespace pixelune
