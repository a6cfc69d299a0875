#pragma once
#include <QDialog>

namespace pixelune {

// The product name, its version and a button to close; shown without waiting.
class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace pixelune
