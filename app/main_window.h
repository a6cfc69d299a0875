#pragma once
// frmMain: tabs and panels at the left, the preview and line templates at the right,
// the status bar, the menus and the refresh timer. The rules live in the core (MainShell,
// ApplyDisplayTab, ProfileStore); this window shows their state and reports events.
#include <QMainWindow>
#include <QPointer>
#include <array>

#include "about_box.h"
#include "common/subscription.h"
#include "shell/app_context.h"
#include "shell/panel_helpers.h"

class QFrame;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QTimer;

namespace pixelune {

class AdjustmentsPanel;
class RefreshPlanner;
class LcdPanel;
class LcdPreview;
class PagesCaptionLabel;
class MbmPanel;
class MiscPanel;
class WaitPump;
class SystemPanel;
class TabStrip;
class WinampPanel;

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
  void UpdateIndicators(Indicator which);
  // The four template boxes' colours under the current theme.
  void ShowTemplateBoxColours();

  int CurrentLine() const { return currentLine_.Get(); }
  bool WinampEnabled() const { return winampEnabled_; }
  bool SetiEnabled() const { return setiEnabled_; }
  bool MbmPresent() const { return mbmPresent_; }
  QTimer* RefreshTimer() const { return refreshTimer_; }
  WaitPump* Pump() const { return pump_; }
  AboutBox* About() const { return about_; }

  // Panels in tab order (index 0 = tab 1); tabs 6 to 8 have none.
  QWidget* PanelForTab(int index) const;

 public slots:
  // A passing notice, on its own line above the status panels for `shownMs`.
  void ShowNotice(const QString& text, int shownMs);

 signals:
  void unloaded();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void BuildMenus();
  void BuildTabs(QWidget* central);
  void ConnectPanels();
  void BuildTextColumn(QWidget* central);
  void BuildStatusBar();
  // A type's controls, a notice or the LCDproc panel change what the window needs: it grows to
  // show them whole, and is never held smaller than that.
  void FitToContent();

  void ShowSettings();
  void ShowTab(int index);
  void ApplyDisplayTabClicked();
  void ApplyLinesClicked();
  void Tick();
  void ShowPreview();
  // Listens for LCDproc clients as the settings say; a failure is told in a box.
  void ApplyLcdproc();
  void ShowLcdprocClients(std::size_t count);
  void SyncShell();
  void SliderPositionsChanged();

  void NewProfile();
  void OpenProfile();
  void SaveProfile();
  void ShowPages();
  void ShowAbout();

  // The Motherboard Monitor probe, which fills the sensor lists when it succeeds.
  bool ProbeMbm();
  // The Mbm tab's lists and, with the machine's sensors, its choice of slots.
  void FillSensorLists();
  void AssignSensorSlot(const std::string& slotKey, int sensor);
  void FillDriveList();

  // Appends a token to the template box of the current line; withPrefix when the text
  // already carries its "%%".
  void InsertIntoCurrentLine(const std::string& name, bool withPrefix = false);
  void ExcludeIpClicked();
  void BrowseWinamp();
  void BrowseSeti();
  void ApplyBargraphStrings();

  LineTexts Templates() const;
  LineTexts Modes() const;

  AppContext& ctx_;
  ::pixelune::CurrentLine currentLine_;
  bool winampEnabled_ = false;
  bool setiEnabled_ = false;
  bool mbmPresent_ = false;

  QTimer* refreshTimer_ = nullptr;
  RefreshPlanner* planner_ = nullptr;  // Timer1 sleeps through ticks that change nothing
  QTimer* parallelDelay_ = nullptr;
  WaitPump* pump_ = nullptr;
  QLabel* lcdprocPanel_ = nullptr;  // the clients' count, while listening
  std::string shownPreview_;        // the caption last put into LCDText, Windows-1252
  TabStrip* tabs_ = nullptr;
  std::array<QWidget*, 9> tabPanels_{};
  QStackedLayout* panelStack_ = nullptr;
  QWidget* noPanel_ = nullptr;
  LcdPanel* lcdPanel_ = nullptr;                  // Ze_LCD
  AdjustmentsPanel* adjustmentsPanel_ = nullptr;  // reglages
  SystemPanel* systemPanel_ = nullptr;            // systeme
  MbmPanel* mbmPanel_ = nullptr;                  // MBM
  WinampPanel* winampPanel_ = nullptr;            // winamp
  MiscPanel* miscPanel_ = nullptr;                // divers

  QWidget* textColumn_ = nullptr;
  QFrame* previewBorder_ = nullptr;
  QFrame* previewFrame_ = nullptr;
  LcdPreview* lcdText_ = nullptr;
  std::array<QLineEdit*, 4> lineBoxes_{};  // the line templates
  std::array<QLineEdit*, 4> modeBoxes_{};  // their scroll modes

  std::array<QLabel*, 8> panels_{};
  QWidget* statusArea_ = nullptr;
  QLabel* notice_ = nullptr;
  QTimer* noticeTimer_ = nullptr;
  QPointer<AboutBox> about_;
  PagesCaptionLabel* pagesCaption_ = nullptr;
  // Last: they go first, so nothing is told to a window being taken apart.
  Subscription clientsChanged_;
  Subscription told_;
};

}  // namespace pixelune
