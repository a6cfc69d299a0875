#pragma once
// frmMain: tabs and panels at the left, the preview and line templates at the right,
// the status bar, the menus and the refresh timer. The rules live in the core (MainShell,
// ApplyDisplayTab, ProfileStore); this window shows their state and reports events.
#include <QMainWindow>
#include <QPointer>
#include <QSlider>
#include <array>

#include "about_box.h"
#include "shell/app_context.h"
#include "sources/panel_helpers.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace pixelune {

class TabStrip;
class SerialPump;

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

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The load sequence. False when the settings file could not be read: the user has been
  // told and the run ends without the window showing.
  bool Load();

  // Sizes the preview for C and L and sets the template boxes of lines 3 and 4.
  void LayoutPreview();
  // "statusbar", "contrast" or "backlight".
  void UpdateIndicators(const char* selector);

  int CurrentLine() const { return currentLine_.Get(); }
  bool WinampEnabled() const { return winampEnabled_; }
  bool SetiEnabled() const { return setiEnabled_; }
  bool MbmPresent() const { return mbmPresent_; }
  QTimer* RefreshTimer() const { return timer1_; }
  SerialPump* Pump() const { return pump_; }
  AboutBox* About() const { return about_; }

  // Panels in tab order (index 0 = tab 1); tabs 6 to 8 have none.
  QWidget* PanelForTab(int index) const;

 signals:
  void unloaded();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  void BuildTabs(QWidget* central);
  void BuildZeLcd();
  void BuildReglages();
  void BuildSysteme();
  void BuildMbm();
  void BuildWinamp();
  void ConnectWinampPanel();  // winamp_panel.cpp
  void BuildDivers();
  void BuildTextColumn(QWidget* central);
  void BuildStatusBar();

  void ShowSettings();
  void ShowTab(int index);
  void UpdatePortControls(int typeIndex);
  void ApplyDisplayTabClicked();
  void ApplyLinesClicked();
  void Tick();
  void ShowPreview();
  void SyncShell();
  void SliderPositionsChanged();

  void NewProfile();
  void OpenProfile();
  void SaveProfile();
  void ShowAbout();

  // The MBM panel (mbm_panel.cpp): the probe, which fills the lists when it succeeds, and
  // the panel's insert buttons.
  bool ProbeMbm();
  void ConnectMbmButtons();
  void MbmInsertClicked(const char* list, const char* kind);
  void FillDriveList();

  // Appends a token to the template box of the current line; withPrefix when the text
  // already carries its "%%".
  void InsertIntoCurrentLine(const std::string& name, bool withPrefix = false);
  void ConnectInsertButton(QWidget* panel, const char* button, const char* token);
  void DiskInsertClicked();
  void ExcludeIpClicked();
  void BrowseSeti();
  void ApplyBargraphStrings();

  LineTexts Templates() const;
  LineTexts Modes() const;

  AppContext& ctx_;
  ::pixelune::CurrentLine currentLine_;
  bool winampEnabled_ = false;
  bool setiEnabled_ = false;
  bool mbmPresent_ = false;

  QTimer* timer1_ = nullptr;
  QTimer* delaiParallele_ = nullptr;
  SerialPump* pump_ = nullptr;
  std::string shownPreview_;  // the caption last put into LCDText, Windows-1252
  TabStrip* tabs_ = nullptr;
  std::array<QWidget*, 9> tabPanels_{};
  QWidget* zeLcd_ = nullptr;
  QWidget* reglages_ = nullptr;
  QWidget* systeme_ = nullptr;
  QWidget* mbm_ = nullptr;
  QWidget* winamp_ = nullptr;
  QWidget* divers_ = nullptr;

  std::array<QRadioButton*, 3> typeA_{};
  std::array<QRadioButton*, 2> port_{};
  std::array<QRadioButton*, 2> ligne_{};
  std::array<QRadioButton*, 2> colonne_{};
  QGroupBox* frame9Port_ = nullptr;
  QComboBox* combo3_ = nullptr;

  TrackingSlider* slider1_ = nullptr;  // scrolling
  TrackingSlider* slider2_ = nullptr;  // contrast
  TrackingSlider* slider3_ = nullptr;  // backlight
  TrackingSlider* slider4_ = nullptr;  // refresh

  QWidget* frame3_ = nullptr;
  QFrame* shape1_ = nullptr;
  QFrame* shape2_ = nullptr;
  QLabel* lcdText_ = nullptr;
  std::array<QLineEdit*, 4> text5_{};
  std::array<QLineEdit*, 4> text1_{};

  QComboBox* comboDisque_ = nullptr;
  std::array<QRadioButton*, 3> typeDisque_{};
  QPushButton* sysIpext_ = nullptr;
  QComboBox* combo1_ = nullptr;  // bargraph fill
  QComboBox* combo2_ = nullptr;  // bargraph empty
  QPushButton* command4_ = nullptr;
  QLineEdit* winampChemin_ = nullptr;
  QLineEdit* setiChemin_ = nullptr;

  std::array<QLabel*, 8> panels_{};
  QPointer<AboutBox> about_;
};

}  // namespace pixelune
