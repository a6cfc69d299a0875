#pragma once
#include <QDialog>
#include <string>

namespace pixelune {

// The product name, its version, the folder the settings live in and a button to close;
// shown without waiting.
class AboutBox : public QDialog {
  Q_OBJECT
 public:
  // settingsDir is a native path; portable when it is the executable's own folder.
  AboutBox(const std::string& settingsDir, bool portable, QWidget* parent = nullptr);
};

}  // namespace pixelune
