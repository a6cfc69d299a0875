#pragma once
// The main window's tab header: every tab in sight, in as many rows as the width needs (two
// for the nine tabs), in order and unabbreviated. QTabBar keeps to one row and scrolls the
// rest out of sight. Keyboard: Left/Right step through the tabs, Up/Down change row,
// Home/End go to the first and last. Screen readers meet a page-tab list of page tabs.
#include <QString>
#include <QWidget>
#include <vector>

namespace pixelune {

class TabStrip;

// One tab of the strip; it draws itself and reports clicks. Not focusable: the strip is.
class StripTab : public QWidget {
  Q_OBJECT
 public:
  StripTab(TabStrip* strip, int index, const QString& text);
  int Index() const { return index_; }
  QString Text() const { return text_; }
  TabStrip* Strip() const { return strip_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  TabStrip* strip_;
  int index_;
  QString text_;
};

class TabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent);

  int addTab(const QString& text);
  void setTabToolTip(int index, const QString& tip);
  int count() const { return static_cast<int>(tabs_.size()); }
  QString tabText(int index) const;
  QString tabToolTip(int index) const;
  QRect tabRect(int index) const;
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  // The number of rows the tabs take at the strip's width.
  int rowCount() const { return rows_; }

  // The natural width of a tab: its caption and the style's padding.
  int NaturalTabWidth(int index) const;

  // Wide enough for the tabs in two rows, each row as tall as a tab needs.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 signals:
  void currentChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Relayout();
  std::vector<int> NaturalWidths() const;
  // The first tab of each row at `width`.
  std::vector<int> RowStarts(const std::vector<int>& widths, int width) const;
  int NaturalTabHeight() const;
  // The tab in the next row up (-1) or down (+1) nearest to the current one's middle.
  int TabInRow(int step) const;

  std::vector<StripTab*> tabs_;
  std::vector<int> rowOf_;
  int current_ = -1;
  int rows_ = 0;
};

}  // namespace pixelune
