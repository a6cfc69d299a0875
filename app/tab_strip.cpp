/*
 * Lays out and draws tabs over one or more rows and lets mouse, keyboard and screen reader choose
 * the current one. The strip holds the shared state (current index, row count, row of each tab),
 * and a tab reads it back through its strip when it paints or describes itself. Clicks, keys and
 * accessible presses meet in setCurrentIndex, which repaints, informs screen readers and emits the
 * signal. Natural tab widths go through RowStarts both for the size hints and for the layout, so
 * the height asked for matches the rows laid out.
 */
#include "tab_strip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "widget_kit.h"

namespace pixelune {
namespace {

// The strip as a page-tab list and each tab as a page tab, selected when current, that a
// screen reader can press.
class StripTabAccessible : public QAccessibleWidget {
 public:
  explicit StripTabAccessible(StripTab* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

  StripTab* Tab() const { return static_cast<StripTab*>(widget()); }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const TabStrip* strip = Tab()->Strip();
    s.selectable = true;
    s.selected = strip->currentIndex() == Tab()->Index();
    s.focusable = true;
    // The tab widget refuses focus, so its own state would not report any; the current tab answers
    // for the strip while the strip has focus.
    s.focused = s.selected && strip->hasFocus();
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) Tab()->Strip()->setCurrentIndex(Tab()->Index());
  }
};

// Qt passes an object's class name as the key, so these strings must follow any renaming of the
// classes or their namespace. Null leaves other classes to other factories.
QAccessibleInterface* TabStripAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("pixelune::TabStrip"))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
  if (key == QLatin1String("pixelune::StripTab"))
    return new StripTabAccessible(static_cast<StripTab*>(object));
  return nullptr;
}

}  // namespace

StripTab::StripTab(TabStrip* strip, int index, const QString& text)
    : QWidget(strip), strip_(strip), index_(index), text_(text) {
  // Object names count from one: index 0 becomes TabStrip1_tab1.
  setObjectName(QStringLiteral("TabStrip1_tab%1").arg(index + 1));
  setAccessibleName(WithoutAccessKey(text));
  // Makes Qt repaint the tab when the pointer enters or leaves, so the style can show its hover
  // look.
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

void StripTab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionTab opt;
  opt.initFrom(this);
  opt.rect = rect();
  opt.text = text_;
  opt.shape = QTabBar::RoundedNorth;
  opt.documentMode = false;
  const int last = strip_->count() - 1;
  // The position is taken over the whole strip, not within a row: of nine tabs, index 0 is the
  // beginning and index 8 the end, however the rows break.
  opt.position = last == 0        ? QStyleOptionTab::OnlyOneTab
                 : index_ == 0    ? QStyleOptionTab::Beginning
                 : index_ == last ? QStyleOptionTab::End
                                  : QStyleOptionTab::Middle;
  // Selection and focus belong to the strip, so whatever initFrom put in these two bits is cleared
  // and set again from the strip's state.
  opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  if (strip_->currentIndex() == index_) {
    opt.state |= QStyle::State_Selected;
    if (strip_->hasFocus()) opt.state |= QStyle::State_HasFocus;
  }
  style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
  if (opt.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(3, 3, -3, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

void StripTab::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // Focus goes first, so that setCurrentIndex finds the strip focused and also announces the new
  // tab as the focused one.
  strip_->setFocus(Qt::MouseFocusReason);
  strip_->setCurrentIndex(index_);
}

TabStrip::TabStrip(QWidget* parent) : QWidget(parent) {
  // A static local is initialised once, so a second strip does not install the factory again.
  static const bool factory = [] {
    QAccessible::installFactory(TabStripAccessibleFactory);
    return true;
  }();
  (void)factory;
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The first tab becomes current without currentChanged being emitted, so a listener must read the
// starting index itself. The show call is needed because a child added to a visible parent stays
// hidden.
int TabStrip::addTab(const QString& text) {
  const int index = count();
  auto* tab = new StripTab(this, index, text);
  tabs_.push_back(tab);
  tab->show();
  if (current_ < 0) current_ = 0;
  Relayout();
  return index;
}

void TabStrip::setTabToolTip(int index, const QString& tip) {
  if (index >= 0 && index < count()) tabs_[index]->setToolTip(tip);
}

QString TabStrip::tabText(int index) const {
  return index >= 0 && index < count() ? tabs_[index]->Text() : QString();
}

QString TabStrip::tabToolTip(int index) const {
  return index >= 0 && index < count() ? tabs_[index]->toolTip() : QString();
}

QRect TabStrip::tabRect(int index) const {
  return index >= 0 && index < count() ? tabs_[index]->geometry() : QRect();
}

// An index out of range or already current is ignored, so no signal repeats. current_ changes
// before the accessibility events go out, because a screen reader that asks for a tab's state in
// reply is answered from it.
void TabStrip::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == current_) return;
  current_ = index;
  for (StripTab* t : tabs_) t->update();
  if (hasFocus()) {
    QAccessibleEvent focus(tabs_[index], QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
  QAccessibleEvent selection(tabs_[index], QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
  emit currentChanged(index);
}

int TabStrip::NaturalTabWidth(int index) const {
  QStyleOptionTab opt;
  opt.initFrom(this);
  opt.shape = QTabBar::RoundedNorth;
  opt.text = tabs_[index]->Text();
  const QFontMetrics fm = fontMetrics();
  const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this);
  const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this);
  // TextShowMnemonic leaves the access-key ampersand out of the measured width, as it is not
  // drawn.
  const QSize text(fm.size(Qt::TextShowMnemonic, opt.text).width() + hframe, fm.height() + vframe);
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, text, this).width();
}

std::vector<int> TabStrip::NaturalWidths() const {
  std::vector<int> widths(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) widths[i] = NaturalTabWidth(i);
  return widths;
}

int TabStrip::NaturalTabHeight() const {
  QStyleOptionTab opt;
  opt.initFrom(this);
  opt.shape = QTabBar::RoundedNorth;
  opt.text = QStringLiteral("X");
  const QFontMetrics fm = fontMetrics();
  const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this);
  return style()
      ->sizeFromContents(QStyle::CT_TabBarTab, &opt, QSize(fm.height(), fm.height() + vframe), this)
      .height();
}

std::vector<int> TabStrip::RowStarts(const std::vector<int>& widths, int width) const {
  const int n = static_cast<int>(widths.size());
  const int avail = std::max(width, 1);
  // Row breaks, in order: one row when everything fits; otherwise the fewest rows that fit,
  // filled greedily, then with the breaks moved so the rows are as even as they can be.
  std::vector<int> starts = {0};
  for (int i = 0, used = 0; i < n; ++i) {
    // The test for used > 0 keeps a tab wider than the strip from opening an empty row before
    // itself; it gets a row of its own.
    if (used > 0 && used + widths[i] > avail) {
      starts.push_back(i);
      used = 0;
    }
    used += widths[i];
  }
  // Evening out applies to exactly two rows. Widths 40, 30, 30, 20 in 100 fill greedily as 100 and
  // 20; splitting after two tabs gives 70 and 50, so the break moves from 3 to 2.
  if (starts.size() == 2) {
    // Both rows must fit, so a valid gap is at most avail and beats this start value. If no split
    // fits, the greedy break stays; on a tie the earlier break wins.
    int best = starts[1], bestGap = avail * 2;
    for (int k = 1; k < n; ++k) {
      const int first = std::accumulate(widths.begin(), widths.begin() + k, 0);
      const int second = std::accumulate(widths.begin() + k, widths.end(), 0);
      if (first > avail || second > avail) continue;
      if (std::abs(first - second) < bestGap) {
        bestGap = std::abs(first - second);
        best = k;
      }
    }
    starts[1] = best;
  }
  return starts;
}

QSize TabStrip::minimumSizeHint() const {
  const std::vector<int> widths = NaturalWidths();
  if (widths.empty()) return {0, 0};
  // The narrowest width that still takes every tab in two rows.
  const int total = std::accumulate(widths.begin(), widths.end(), 0);
  int narrowest = total;
  for (std::size_t k = 1; k < widths.size(); ++k) {
    const int first = std::accumulate(widths.begin(), widths.begin() + static_cast<long>(k), 0);
    // For widths 40, 30, 30, 20 the wider row is 80, 70 or 100 depending on the break, so the
    // answer is 70. A single tab skips the loop and keeps its own width.
    narrowest = std::min(narrowest, std::max(first, total - first));
  }
  return {narrowest, heightForWidth(narrowest)};
}

QSize TabStrip::sizeHint() const {
  return minimumSizeHint();
}

int TabStrip::heightForWidth(int width) const {
  if (count() == 0) return 0;
  return static_cast<int>(RowStarts(NaturalWidths(), width).size()) * NaturalTabHeight();
}

void TabStrip::Relayout() {
  const int n = count();
  rowOf_.assign(static_cast<std::size_t>(n), 0);
  if (n == 0) return;
  const std::vector<int> widths = NaturalWidths();
  const int avail = std::max(width(), 1);
  std::vector<int> starts = RowStarts(widths, avail);
  rows_ = static_cast<int>(starts.size());
  // The tab count closes the list, so the last row ends like the others, at the next start.
  starts.push_back(n);

  // Each row fills the width, the spare room shared out among its tabs, as Windows does.
  const int rowHeight = height() / rows_;
  for (int r = 0; r < rows_; ++r) {
    const int from = starts[r], to = starts[r + 1];
    const int natural = std::accumulate(widths.begin() + from, widths.begin() + to, 0);
    const int spare = std::max(avail - natural, 0);
    int x = 0;
    for (int i = from; i < to; ++i) {
      // The difference of two running totals makes the shares add up to spare exactly despite
      // integer division: 10 pixels over 3 tabs give 3, 3 and 4.
      const int share = spare * (i - from + 1) / (to - from) - spare * (i - from) / (to - from);
      // Cuts off a tab whose natural width exceeds the strip.
      const int w = std::min(widths[i] + share, avail - x);
      tabs_[i]->setGeometry(x, r * rowHeight, w, rowHeight);
      rowOf_[i] = r;
      x += w;
    }
  }
}

// Gives -1 when there is no current tab or no row in that direction, which keyPressEvent drops.
// Distance is 0 for a tab that spans the current middle, otherwise it runs to the nearer edge; on
// a tie the leftmost tab wins.
int TabStrip::TabInRow(int step) const {
  if (current_ < 0) return -1;
  const int row = rowOf_[current_] + step;
  if (row < 0 || row >= rows_) return -1;
  const int middle = tabs_[current_]->geometry().center().x();
  int best = -1, bestDistance = 0;
  for (int i = 0; i < count(); ++i) {
    if (rowOf_[i] != row) continue;
    const QRect g = tabs_[i]->geometry();
    const int distance = g.left() <= middle && middle <= g.right()
                             ? 0
                             : std::min(std::abs(g.left() - middle), std::abs(g.right() - middle));
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void TabStrip::keyPressEvent(QKeyEvent* e) {
  int next = -1;
  switch (e->key()) {
    case Qt::Key_Left:
      next = current_ - 1;
      break;
    case Qt::Key_Right:
      next = current_ + 1;
      break;
    case Qt::Key_Up:
      next = TabInRow(-1);
      break;
    case Qt::Key_Down:
      next = TabInRow(+1);
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = count() - 1;
      break;
    default:
      QWidget::keyPressEvent(e);
      return;
  }
  // Steps past either end do nothing rather than wrap, yet the key is still accepted, so it does
  // not pass on to the parent.
  if (next >= 0 && next < count()) setCurrentIndex(next);
  e->accept();
}

void TabStrip::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Relayout();
}

void TabStrip::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (current_ >= 0) {
    tabs_[current_]->update();
    // Focus lands on the strip, so the current tab is announced in its place.
    QAccessibleEvent focus(tabs_[current_], QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

void TabStrip::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  if (current_ >= 0) tabs_[current_]->update();
}

void TabStrip::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
    // New text metrics change the natural sizes. The parent layout has to ask again, and Relayout
    // runs here because no resize event comes if the strip keeps its size.
    updateGeometry();
    Relayout();
  }
}

}  // namespace pixelune
