#include "preview_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>

namespace pixelune {

QFont PreviewBaseFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setBold(true);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
  }
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

bool PreviewFontFits(const QFont& font, const QSize& box, int columns, int lines) {
  const QFontMetricsF m(font);
  // Lines are stacked a line spacing apart; the last one needs its full height, descenders
  // included.
  const qreal height = (lines - 1) * m.lineSpacing() + m.height();
  const qreal width = m.horizontalAdvance(QString(columns, QLatin1Char('W')));
  return std::ceil(height) <= box.height() && std::ceil(width) <= box.width();
}

QFont PreviewFontFor(const QSize& box, int columns, int lines) {
  QFont font = PreviewBaseFont();
  columns = std::max(columns, 1);
  lines = std::max(lines, 1);
  // Pixel sizes, not points: the preview's size is set in pixels, so a point size would grow
  // past it on a screen of higher resolution.
  const int start = std::max(box.height() / lines, 6);
  for (int px = start; px > 6; --px) {
    font.setPixelSize(px);
    if (PreviewFontFits(font, box, columns, lines)) return font;
  }
  font.setPixelSize(6);
  return font;
}

}  // namespace pixelune
