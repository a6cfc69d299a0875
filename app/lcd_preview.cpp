#include "lcd_preview.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <algorithm>
#include <cstring>

namespace pixelune {
namespace {

class PreviewAccessible : public QAccessibleWidget {
 public:
  explicit PreviewAccessible(LcdPreview* preview)
      : QAccessibleWidget(preview, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    // The lines shown; before any, what the control is.
    if (t == QAccessible::Name) {
      const QString shown = static_cast<const LcdPreview*>(widget())->text();
      return shown.isEmpty() ? widget()->accessibleDescription() : shown;
    }
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* PreviewFactory(const QString& className, QObject* object) {
  // Qt passes the full class name, namespace included. Returning null lets it try other factories.
  if (className == QLatin1String("pixelune::LcdPreview") && object && object->isWidgetType())
    return new PreviewAccessible(static_cast<LcdPreview*>(object));
  return nullptr;
}

QRgb Mix(QColor a, QColor b, int percentOfB) {
  const auto mix = [&](int x, int y) { return x + (y - x) * percentOfB / 100; };
  return qRgb(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

}  // namespace

QRect PreviewGrid::Dot(int line, int column, int row, int bit) const {
  return QRect(left + column * pitchX + bit * dot, top + line * pitchY + row * dot, dot, dot);
}

PreviewGrid PreviewGridFor(const QSize& box, int columns, int lines) {
  PreviewGrid g;
  if (columns <= 0 || lines <= 0) return g;
  // A pixel at least between two cells, so that neighbouring glyphs never touch.
  const int dot = std::min((box.width() / columns - 1) / 5, (box.height() / lines - 1) / 8);
  if (dot < 1) return g;
  g.dot = dot;
  const int gapX = std::clamp((box.width() - columns * 5 * dot) / columns, 1, dot);
  const int gapY = std::clamp((box.height() - lines * 8 * dot) / lines, 1, dot);
  g.pitchX = 5 * dot + gapX;
  g.pitchY = 8 * dot + gapY;
  g.left = (box.width() - (columns * g.pitchX - gapX)) / 2;
  g.top = (box.height() - (lines * g.pitchY - gapY)) / 2;
  return g;
}

LcdPreview::LcdPreview(QWidget* parent) : QFrame(parent) {
  InstallPreviewAccessibility();
  // The paint covers every pixel it is asked for: no fill of the background under it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LcdPreview::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Over the glass the text is only read out; a marquee would otherwise repaint it whole on
  // every tick.
  if (grid().dot == 0) update();
}

void LcdPreview::setPixels(CellPixels pixels) {
  if (pixels == pixels_) return;
  const bool sameCells = pixels.columns == pixels_.columns && pixels.lines == pixels_.lines;
  pixels_ = std::move(pixels);
  const PreviewGrid g = grid();
  if (!sameCells || g.dot == 0) {
    stale_ = true;
    update();
    return;
  }
  // One band a line, from its first changed cell to its last.
  const bool whole = drawn_.cells.size() != pixels_.cells.size();
  QRegion changed;
  for (int l = 0; l < pixels_.lines; ++l) {
    int first = -1, last = -1;
    for (int c = 0; c < pixels_.columns; ++c)
      if (whole || pixels_.At(l, c) != drawn_.At(l, c)) {
        if (first < 0) first = c;
        last = c;
      }
    if (first >= 0) changed += CellRect(g, l, first).united(CellRect(g, l, last));
  }
  // Painted now rather than posted: a posted update wakes the loop once more (an eventfd
  // written, polled and read) for every tick of a marquee.
  if (!changed.isEmpty()) repaint(changed);
}

PreviewGrid LcdPreview::grid() const {
  return PreviewGridFor(contentsRect().size(), pixels_.columns, pixels_.lines);
}

QRect LcdPreview::CellRect(const PreviewGrid& g, int line, int column) const {
  return g.Dot(line, column, 0, 0)
      .united(g.Dot(line, column, 7, 4))
      .translated(contentsRect().topLeft());
}

void LcdPreview::changeEvent(QEvent* e) {
  // The backlight and contrast levels arrive as the palette's colours.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange) stale_ = true;
  QFrame::changeEvent(e);
}

void LcdPreview::resizeEvent(QResizeEvent* e) {
  stale_ = true;
  QFrame::resizeEvent(e);
}

void LcdPreview::Render(const PreviewGrid& g) {
  const QSize box = contentsRect().size();
  if (glass_.size() != box) {
    glass_ = QImage(box, QImage::Format_RGB32);
    stale_ = true;
  }
  if (drawn_.columns != pixels_.columns || drawn_.lines != pixels_.lines) stale_ = true;
  const QColor back = palette().color(QPalette::Window);
  const QColor lit = palette().color(QPalette::WindowText);
  if (stale_) glass_.fill(back);
  // Dark dots show the matrix as on the glass, once they are large enough to be told apart.
  const QRgb on = lit.rgb();
  const QRgb off = g.dot >= 2 ? Mix(back, lit, 12) : back.rgb();
  const int size = g.dot >= 3 ? g.dot - 1 : g.dot;
  // The 32 rows a glyph can have, each as its pixel line of five dots (gaps included), so
  // that a row of a cell is one copy per pixel line.
  const int span = 4 * g.dot + size;
  rowLines_.resize(static_cast<std::size_t>(32 * span));
  for (int pattern = 0; pattern < 32; ++pattern) {
    QRgb* out = rowLines_.data() + pattern * span;
    std::fill_n(out, span, back.rgb());
    for (int d = 0; d < 5; ++d)
      std::fill_n(out + d * g.dot, size, (pattern >> (4 - d) & 1) ? on : off);
  }
  // One detach for the whole pass: scanLine() checks the image's sharing on every call.
  uchar* const bits = glass_.bits();
  const qsizetype stride = glass_.bytesPerLine();
  const auto bytes = static_cast<std::size_t>(span) * sizeof(QRgb);
  for (int l = 0; l < pixels_.lines; ++l)
    for (int c = 0; c < pixels_.columns; ++c) {
      const GlyphRows& rows = pixels_.At(l, c);
      // Only the dots change between two frames; the gaps keep the backlight.
      if (!stale_ && rows == drawn_.At(l, c)) continue;
      const QRect corner = g.Dot(l, c, 0, 0);
      for (int r = 0; r < 8; ++r) {
        const QRgb* line = rowLines_.data() + (rows[static_cast<std::size_t>(r)] & 0x1F) * span;
        uchar* to = bits + (corner.top() + r * g.dot) * stride + corner.left() * sizeof(QRgb);
        for (int y = 0; y < size; ++y, to += stride) std::memcpy(to, line, bytes);
      }
    }
  drawn_ = pixels_;
  stale_ = false;
}

void LcdPreview::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const PreviewGrid g = grid();
  // Around the glass, or under the text, the backlight.
  const QRegion around = g.dot == 0 ? e->region() : e->region() - contentsRect();
  for (const QRect& r : around) p.fillRect(r, palette().brush(backgroundRole()));
  drawFrame(&p);
  if (g.dot == 0) {
    style()->drawItemText(&p, contentsRect(), Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                          text_, foregroundRole());
    return;
  }
  if (stale_ || glass_.size() != contentsRect().size() || drawn_ != pixels_) Render(g);
  // Only what the paint covers: a marquee asks for one line of cells.
  const QRect area = e->rect() & contentsRect();
  p.drawImage(area.topLeft(), glass_, area.translated(-contentsRect().topLeft()));
}

void InstallPreviewAccessibility() {
  // The static initialiser runs once, so further previews do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(PreviewFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace pixelune
