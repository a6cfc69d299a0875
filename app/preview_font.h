#pragma once
// The preview's font: bold and fixed-pitch, sized by its pixel metrics so that the display's
// lines and columns fit the preview's designed size at any screen resolution.
#include <QFont>
#include <QSize>

namespace pixelune {

// Every character the preview can show: the printable ones of Windows-1252.
QString PreviewCharacters();

// Whether each of PreviewCharacters() takes the same width in this font, so the columns line
// up. Asked of the glyphs themselves: a font's fixed-pitch flag is not always set, and a
// family name may resolve to another font.
bool EvenAdvances(const QFont& font);

// Bold with even advances: "Courier New" where it resolves to such a font, else the system's
// fixed font, else the "monospace" family.
QFont PreviewBaseFont();

// The largest pixel size of PreviewBaseFont() with which `lines` lines, descenders included,
// fit box's height and `columns` characters its width.
QFont PreviewFontFor(const QSize& box, int columns, int lines);

// Whether text of this font, `columns` by `lines`, fits in box.
bool PreviewFontFits(const QFont& font, const QSize& box, int columns, int lines);

}  // namespace pixelune
