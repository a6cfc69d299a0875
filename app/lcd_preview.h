#pragma once
// The preview (LCDText): the display's glass as the module draws it, 5 x 8 dots a cell, in
// the colours of its backlight and contrast levels. A screen reader asks for the text when it
// wants it; a change of text raises no accessibility event, since at ten frames a second
// every event would cost a round trip on the accessibility bus and announce nothing a
// listener could follow.
#include <QFrame>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

#include "output/cell_pixels.h"

namespace pixelune {

// Where the dots go in a box: square dots of `dot` pixels, cells `pitchX` and `pitchY`
// apart, the whole centred. dot is 0 when the cells cannot fit with a pixel each.
struct PreviewGrid {
  int dot = 0;
  int left = 0, top = 0;
  int pitchX = 0, pitchY = 0;
  // The pixels one dot covers, from the box's top left corner.
  QRect Dot(int line, int column, int row, int bit) const;
};
PreviewGrid PreviewGridFor(const QSize& box, int columns, int lines);

class LcdPreview : public QFrame {
  Q_OBJECT
 public:
  explicit LcdPreview(QWidget* parent);

  // Repaints only when the text differs and is what the preview draws.
  void setText(const QString& text);
  QString text() const { return text_; }
  // The glass to draw; repaints only the cells that differ. Without one, or when its cells do
  // not fit the box, the text is drawn in the preview's font instead.
  void setPixels(CellPixels pixels);
  const CellPixels& pixels() const { return pixels_; }
  // The dots' places in the widget, as the last paint drew them.
  PreviewGrid grid() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Brings glass_ to pixels_: every cell when stale_, else the cells that changed.
  void Render(const PreviewGrid& g);
  // The widget's pixels a cell covers.
  QRect CellRect(const PreviewGrid& g, int line, int column) const;

  QString text_;
  CellPixels pixels_;
  QImage glass_;                // drawn_ at the box's size, kept until something changes
  CellPixels drawn_;            // what glass_ shows
  std::vector<QRgb> rowLines_;  // each row of dots as one pixel line, made by Render
  bool stale_ = true;           // glass_ must be drawn whole: new colours, size or geometry
};

// Registers the preview's accessible interface (role static text, its name the lines shown or,
// before any, its description "Aperçu"); called once before the first preview is made.
void InstallPreviewAccessibility();

}  // namespace pixelune
