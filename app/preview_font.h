#pragma once
// The preview's font: bold and fixed-pitch, sized by its pixel metrics so that the display's
// lines and columns fit the preview's designed size at any screen resolution.
#include <QFont>
#include <QSize>

namespace pixelune {

// Bold fixed-pitch: "Courier New" where it is installed, else the system's fixed font.
QFont PreviewBaseFont();

// The largest pixel size of PreviewBaseFont() with which `lines` lines, descenders included,
// fit box's height and `columns` characters its width.
QFont PreviewFontFor(const QSize& box, int columns, int lines);

// Whether text of this font, `columns` by `lines`, fits in box.
bool PreviewFontFits(const QFont& font, const QSize& box, int columns, int lines);

}  // namespace pixelune
