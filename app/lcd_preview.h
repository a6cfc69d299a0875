#pragma once
// The preview (LCDText): the display's lines in its colours. A screen reader asks for the
// text when it wants it; a change of text raises no accessibility event, since at ten frames
// a second every event would cost a round trip on the accessibility bus and announce nothing
// a listener could follow.
#include <QFrame>
#include <QString>

namespace pixelune {

class LcdPreview : public QFrame {
  Q_OBJECT
 public:
  explicit LcdPreview(QWidget* parent);

  // Repaints only when the text differs.
  void setText(const QString& text);
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString text_;
};

// Registers the preview's accessible interface (role static text, its name the lines shown or,
// before any, its description "Aperçu"); called once before the first preview is made.
void InstallPreviewAccessibility();

}  // namespace pixelune
