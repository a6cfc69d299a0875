#include "lcd_preview.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>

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
  if (className == QLatin1String("pixelune::LcdPreview") && object && object->isWidgetType())
    return new PreviewAccessible(static_cast<LcdPreview*>(object));
  return nullptr;
}

}  // namespace

LcdPreview::LcdPreview(QWidget* parent) : QFrame(parent) {
  InstallPreviewAccessibility();
}

void LcdPreview::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void LcdPreview::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  style()->drawItemText(&p, contentsRect(), Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                        text_, foregroundRole());
}

void InstallPreviewAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(PreviewFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace pixelune
