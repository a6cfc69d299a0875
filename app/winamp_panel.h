#pragma once
// The "Winamp" tab (winamp): the tag and playback insert buttons, what an untagged track
// shows, and the Winamp path box with its browse button.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pixelune {

class WinampPanel : public QWidget {
  Q_OBJECT
 public:
  explicit WinampPanel(QWidget* parent);

  // Without a Winamp folder at start the buttons and the untagged-track choice stay disabled
  // for the run; the path box and its browse button stay usable.
  void DisableTrackControls();
  // The stored choice of what an untagged track shows (0 nothing, 1 file name, 2 path).
  void ShowEmptyTagChoice(int choice);
  void SetPathText(const QString& path);
  QString PathText() const;

 signals:
  void insertToken(const std::string& name, bool withPrefix);
  // Enter in the path box: only then does the typed path count.
  void pathEntered();
  void browseClicked();
  void emptyTagChoiceChanged(int choice);

 private:
  std::vector<QPushButton*> inserts_;              // every insert button, tags then playback
  QLabel* emptyTagLabel_ = nullptr;                // winamp_Label
  std::array<QRadioButton*, 3> emptyTagChoice_{};  // Winamp_Option_0..2
  QLineEdit* path_ = nullptr;                      // winamp_chemin
  QPushButton* browse_ = nullptr;                  // Command2
};

}  // namespace pixelune
