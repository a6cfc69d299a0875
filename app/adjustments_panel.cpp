/*
 * Builds four framed vertical sliders from their design values and turns their movements into the
 * panel's signals. Two kinds of report leave a slider: valueChanged when its position really
 * changes, and used for pointer movement or a keyboard step. Setting a level from code therefore
 * sends positionsChanged but not used.
 */
#include "adjustments_panel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "shell/shell.h"
#include "widget_kit.h"

namespace pixelune {

TrackingSlider::TrackingSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
  // Without tracking, Qt sends move events only while a button is held, and hovering would report
  // nothing.
  setMouseTracking(true);
}

void TrackingSlider::mouseMoveEvent(QMouseEvent* e) {
  QSlider::mouseMoveEvent(e);  // a drag moves the slider first; the handler sees where it went
  emit used(value());
}

void TrackingSlider::keyPressEvent(QKeyEvent* e) {
  // A key that moves nothing, such as an arrow pressed at the end of the range, reports nothing.
  const int before = value();
  QSlider::keyPressEvent(e);
  if (value() != before) emit used(value());
}

AdjustmentsPanel::AdjustmentsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reglages"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  auto add = [this, row](const char* frameName, const char* caption, const char* name,
                         const SliderDesign& d) {
    QGroupBox* f = Frame(this, frameName, QString::fromUtf8(caption));
    auto* box = new QVBoxLayout(f);
    auto* s = new TrackingSlider(f);
    s->setObjectName(QLatin1String(name));
    s->setAccessibleName(QString::fromUtf8(caption));
    s->setRange(d.min, d.max);
    s->setSingleStep(d.smallStep);
    s->setPageStep(d.largeStep);
    // The range is set before this because setValue() clamps to it, and the signal is connected
    // after it so that construction reports no change.
    s->setValue(d.design);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setTickInterval(d.largeStep);
    box->addWidget(s, 0, Qt::AlignHCenter);
    row->addWidget(f);
    connect(s, &QSlider::valueChanged, this, &AdjustmentsPanel::positionsChanged);
    return s;
  };
  contrast_ = add("Frame_Contrast", "Contrast", "Slider2", kContrastSlider);
  backlight_ = add("Frame_Backlight", "Backlight", "Slider3", kBacklightSlider);
  refresh_ = add("Frame_Refresh", "Refresh", "Slider4", kRefreshSlider);
  scrolling_ = add("Frame_Scrolling", "Scrolling", "Slider1", kScrollingSlider);

  // Connected after add() has linked valueChanged to positionsChanged. Qt calls connections in the
  // order they were made, which gives positionsChanged its place before scrollingChanged.
  connect(scrolling_, &QSlider::valueChanged, this, &AdjustmentsPanel::scrollingChanged);
  connect(contrast_, &TrackingSlider::used, this, &AdjustmentsPanel::contrastUsed);
  connect(backlight_, &TrackingSlider::used, this, &AdjustmentsPanel::backlightUsed);
  connect(refresh_, &TrackingSlider::used, this, &AdjustmentsPanel::refreshUsed);
}

void AdjustmentsPanel::ShowLevels(const LcdSettings& s) {
  contrast_->setValue(s.contrast);
  backlight_->setValue(s.backlight);
  refresh_->setValue(s.refresh);
  scrolling_->setValue(s.scrolling);  // reacts only when it differs from the design position
}

}  // namespace pixelune
