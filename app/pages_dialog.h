#pragma once
// "Pages": the list of pages that take turns on the display. Pages are added from a profile
// file or from the lines in the window's boxes, put in order, removed, each given its dwell
// time, condition and alert; "Appliquer" makes the list the run's and writes its file.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "shell/app_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTimer;

namespace pixelune {

class PagesDialog : public QDialog {
  Q_OBJECT
 public:
  // currentLines: the templates and modes in the window's boxes now.
  PagesDialog(AppContext& ctx, std::function<Profile()> currentLines, QWidget* parent = nullptr);

 private:
  void AddProfile();
  void AddCurrentLines();
  void Move(int by);
  void Remove();
  // The list and the fields as the draft holds them; `row` selected.
  void ShowList(int row);
  void ShowPage(int row);
  // The fields into the page selected.
  void TakeFields();
  void Apply();

  AppContext& ctx_;
  std::function<Profile()> currentLines_;
  std::vector<Page> draft_;
  std::vector<std::string> conditions_;  // as typed, Windows-1252; read at "Appliquer"
  int shown_ = -1;                       // the page whose fields show
  bool filling_ = false;
  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QSpinBox* dwell_ = nullptr;
  QLineEdit* condition_ = nullptr;
  QCheckBox* alert_ = nullptr;
  QCheckBox* blink_ = nullptr;
};

// The line under the preview that says which page shows, the time left in its turn, and what
// the template boxes edit. Hidden without pages; while pages turn it is rewritten each second.
class PagesCaptionLabel : public QObject {
  Q_OBJECT
 public:
  PagesCaptionLabel(AppContext& ctx, QLabel* label);
  void Update();

 private:
  AppContext& ctx_;
  QLabel* label_;
  QTimer* timer_;
};

}  // namespace pixelune
