#include "preview_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <string>

#include "widget_kit.h"

namespace pixelune {

QString PreviewCharacters() {
  std::string bytes;
  for (int b = 0x20; b <= 0xFF; ++b)
    if (b != 0x7F) bytes += static_cast<char>(b);
  QString shown;
  for (const QChar c : FromCp1252(bytes))
    // The soft hyphen is drawn as nothing in any font.
    if (c.isPrint() && c != QChar(0x00AD)) shown += c;
  return shown;
}

bool EvenAdvances(const QFont& font) {
  const QFontMetricsF m(font);
  const qreal pitch = m.horizontalAdvance(QStringLiteral("W"));
  if (pitch <= 0) return false;
  // One character at a time, so a glyph taken from a fallback font counts with its own width.
  for (const QChar c : PreviewCharacters())
    if (std::abs(m.horizontalAdvance(QString(c)) - pitch) > pitch / 64) return false;
  return true;
}

QFont PreviewBaseFont() {
  QFont courier(QStringLiteral("Courier New"));
  QFont monospace(QStringLiteral("monospace"));
  monospace.setStyleHint(QFont::TypeWriter);
  for (QFont font : {courier, QFontDatabase::systemFont(QFontDatabase::FixedFont), monospace}) {
    font.setBold(true);
    font.setStyleHint(QFont::TypeWriter);
    if (EvenAdvances(font)) return font;
  }
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setBold(true);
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
