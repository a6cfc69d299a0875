#pragma once
// The "Réglages" tab (reglages): the contrast, backlight, refresh and scrolling sliders.
// What each movement does is the core's (MainShell); the panel reports the movements.
#include <QSlider>
#include <QWidget>

#include "common/lcd_settings.h"

namespace pixelune {

// A slider that reports every pointer movement over it, with or without a button held, and
// every step made with the keyboard, so it also works without a mouse.
class TrackingSlider : public QSlider {
  Q_OBJECT
 public:
  explicit TrackingSlider(QWidget* parent);
 signals:
  void used(int position);

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

class AdjustmentsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit AdjustmentsPanel(QWidget* parent);

  // The stored levels, in the load's order: contrast, backlight, refresh, then scrolling,
  // the one slider that reacts to being set.
  void ShowLevels(const LcdSettings& s);

  int Scrolling() const { return scrolling_->value(); }
  int Contrast() const { return contrast_->value(); }
  int Backlight() const { return backlight_->value(); }
  int Refresh() const { return refresh_->value(); }

 signals:
  // Any slider's position changed; sent before the slider's own signal below.
  void positionsChanged();
  void scrollingChanged(int position);  // every change of its position
  void contrastUsed(int position);      // every pointer movement or keyboard step
  void backlightUsed(int position);
  void refreshUsed(int position);

 private:
  TrackingSlider* contrast_ = nullptr;   // Slider2
  TrackingSlider* backlight_ = nullptr;  // Slider3
  TrackingSlider* refresh_ = nullptr;    // Slider4
  TrackingSlider* scrolling_ = nullptr;  // Slider1
};

}  // namespace pixelune
