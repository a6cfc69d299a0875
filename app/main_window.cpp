#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "about_box.h"
#include "adjustments_panel.h"
#include "common/controllers.h"
#include "common/cp1252.h"
#include "common/numbers.h"
#include "farewell_wait.h"
#include "lcd_panel.h"
#include "lcd_preview.h"
#include "mbm_panel.h"
#include "misc_panel.h"
#include "output/pcf8574.h"
#include "pages_dialog.h"
#include "preview_font.h"
#include "refresh_planner.h"
#include "shell/panel_helpers.h"
#include "shell/start.h"
#include "sources/vitals.h"
#include "sources/winamp.h"
#include "system_panel.h"
#include "tab_strip.h"
#include "user_variables_dialog.h"
#include "wait_pump.h"
#include "widget_kit.h"
#include "winamp_panel.h"

namespace pixelune {
namespace {

QColor ToColor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// The preview's area in the text column starts this far below the column's designed top and
// ends where the template boxes begin.
constexpr int kPreviewOriginTwips = 900;
constexpr int kPreviewAreaTwips = 2700 - kPreviewOriginTwips;

// A preview part at its designed place, which is given from the column's top.
void Place(QWidget* w, const TwipsRect& r) {
  w->setGeometry(TwipsToPixels(r.left), TwipsToPixels(r.top - kPreviewOriginTwips),
                 TwipsToPixels(r.width), TwipsToPixels(r.height));
}

// A child widget does not paint its Window colour unless autoFillBackground is set. SyncShell()
// later changes the preview's background through the palette alone and depends on this.
void Fill(QWidget* w, QColor c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// The product logo: the name in the preview's colours.
QPixmap LogoPixmap() {
  QPixmap pix(96, 40);
  pix.fill(QColor(0, 64, 0));
  QPainter p(&pix);
  // Leaves a 3-pixel dark border on each side: 96 - 6 = 90 wide and 40 - 6 = 34 high.
  p.fillRect(3, 3, 90, 34, QColor(0, 255, 0));
  QFont f = PreviewBaseFont();
  f.setPointSize(11);
  p.setFont(f);
  p.setPen(QColor(0, 64, 0));
  p.drawText(QRect(3, 3, 90, 34), Qt::AlignCenter, QStringLiteral("Pixelune"));
  return pix;
}

// The gap between two status panels and the blank before a panel's text.
constexpr int kStatusPanelGap = 2;
constexpr int kStatusTextMargin = 2;

// The status bar's font: the system's small font, or, when the theme names none, the general
// font made a little smaller.
QFont StatusBarFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  const QFont general = QApplication::font();
  // A theme without a small font of its own answers with one no smaller than the general font.
  if (!(font.pointSizeF() > 0 && font.pointSizeF() < general.pointSizeF())) {
    font = general;
    if (font.pointSizeF() > 0)
      font.setPointSizeF(font.pointSizeF() * 0.85);
    else
      font.setPixelSize(std::max(font.pixelSize() * 85 / 100, 8));
  }
  return font;
}

// Every text each status panel can hold, in panel order: the widths follow the longest.
std::array<QStringList, 8> StatusPanelTexts() {
  std::array<QStringList, 8> texts;
  for (const ControllerRow& row : kControllerRows)
    texts[0] << QStringLiteral("Type : ") + FromCp1252(row.status);
  texts[1] = {QStringLiteral("Port : 2"), QStringLiteral("@ : 32767"),
              QStringLiteral("@ : ") + QString::fromStdString(I2cAddressText(0x7F)),
              QStringLiteral("Port : 65535")};
  auto most = [](const char* caption, int value, const char* unit = "") {
    return QStringLiteral("%1 : %2%3")
        .arg(QLatin1String(caption))
        .arg(value)
        .arg(QLatin1String(unit));
  };
  texts[2] = {most("Colonnes", 20)};
  texts[3] = {most("Lignes", 4)};
  texts[4] = {most("Refresh", std::max(kScrollingSlider.max, kRefreshSlider.max * 10), " ms")};
  texts[5] = {most("Contrast", kContrastSlider.max)};
  texts[6] = {most("Backlight", kBacklightSlider.max)};
  texts[7] = {most("Scrolling", kScrollingSlider.max)};
  return texts;
}

// A designed grey, from black to white, placed between the theme's text and base colours.
QColor OnThemeScale(Rgb designed, const QPalette& theme) {
  const double t = (designed.r + designed.g + designed.b) / (3.0 * 255.0);
  const QColor from = theme.color(QPalette::Active, QPalette::Text);
  const QColor to = theme.color(QPalette::Active, QPalette::Base);
  auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()));
}

// A status panel as wide as the longest text it can hold, at whatever font it is given.
class StatusPanel : public QLabel {
 public:
  StatusPanel(QWidget* parent, const QString& name, QStringList longest)
      : QLabel(parent), longest_(std::move(longest)) {
    setObjectName(name);
    setContentsMargins(kStatusTextMargin, 0, 0, 0);
    setIndent(0);  // a framed label would indent by half an "x" besides the margin
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  }
  QSize minimumSizeHint() const override {
    const QSize now = QLabel::minimumSizeHint();
    int widest = 0;
    for (const QString& t : longest_) widest = std::max(widest, fontMetrics().horizontalAdvance(t));
    const QMargins m = contentsMargins();
    return {std::max(now.width(), widest + m.left() + m.right() + 1), now.height()};
  }
  QSize sizeHint() const override { return minimumSizeHint().expandedTo(QLabel::sizeHint()); }

 private:
  QStringList longest_;
};

}  // namespace

MainWindow::MainWindow(AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Pixelune"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Minimised, the window keeps its name for the task bar and screen readers.
  setWindowIconText(windowTitle());
  setWindowIcon(QIcon(LogoPixmap()));

  // Tabs and panels at the left, the text column at the right, each as large as its content.
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("frmMain_client"));
  setCentralWidget(central);
  auto* columns = new QHBoxLayout(central);
  const int margin = TwipsToPixels(240);
  columns->setContentsMargins(margin, margin, margin, margin / 2);
  columns->setSpacing(TwipsToPixels(330));

  BuildMenus();
  BuildTabs(central);
  BuildTextColumn(central);
  BuildStatusBar();
  auto* pagesLine = new QLabel(statusArea_);
  static_cast<QBoxLayout*>(statusArea_->layout())->insertWidget(1, pagesLine);
  pagesCaption_ = new PagesCaptionLabel(ctx_, pagesLine);

  refreshTimer_ = new QTimer(this);
  refreshTimer_->setObjectName(QStringLiteral("Timer1"));
  refreshTimer_->setInterval(kDesignTimerMs);
  connect(refreshTimer_, &QTimer::timeout, this, &MainWindow::Tick);
  planner_ = new RefreshPlanner(
      *refreshTimer_, ctx_.services.clock,
      [this](std::int64_t now) { return ctx_.NextRefreshNs(now); }, [this] { Tick(); }, this);
  // Kept for its place in the window; it has no action.
  parallelDelay_ = new QTimer(this);
  parallelDelay_->setObjectName(QStringLiteral("delai_parallele"));
  parallelDelay_->setInterval(1000);
  const Clock& clock = ctx_.services.clock;
  // Drains queued serial bytes as the port takes them and lets a lost device come back.
  pump_ = new WaitPump(ctx_.serial, clock,
                       {.name = QStringLiteral("SerialPump"),
                        .timerName = QStringLiteral("SerialPumpTimer"),
                        .writableName = QStringLiteral("SerialWritable")},
                       this);
  // The clients are many and each pump's work is bounded: one pump per pass of the loop.
  new WaitPump(ctx_.lcdproc, clock, {.name = QStringLiteral("LcdprocPump"), .queued = true}, this);
  clientsChanged_ =
      ctx_.lcdproc.OnClientsChanged([this](std::size_t count) { ShowLcdprocClients(count); });
  // LCDd's answers are read as they come, its deadlines and next tries kept.
  new WaitPump(ctx_.drivers, clock,
               {.name = QStringLiteral("LcddPump"), .timerName = QStringLiteral("LcddPumpTimer")},
               this);
  // The goodbye page before the machine sleeps, the lines again after. Without a goodbye page
  // the window leaves the last frame, at a sleep as when it closes.
  new WaitPump(ctx_.sleep, clock, {.name = QStringLiteral("SleepPump")}, this);
  ctx_.sleep.Start(Farewell::Blank::kKeep);
  // The user's commands are read as they answer, their next runs and timeouts kept.
  new WaitPump(
      ctx_.userVariables, clock,
      {.name = QStringLiteral("UserVariablesPump"), .queued = true, .timerType = Qt::PreciseTimer},
      this);
  // A failure found in a tick or a pump is shown once the loop is back here, so the box's own
  // loop never runs over half-done work, and the refresh and the peers go on while it is open.
  const auto showTold = [this] {
    QMetaObject::invokeMethod(
        this, [this] { ctx_.services.prompts.ShowTold(); }, Qt::QueuedConnection);
  };
  told_ = ctx_.services.prompts.OnTold(showTold);
  if (ctx_.services.prompts.HasTold()) showTold();  // told while the window was being made

  centralWidget()->installEventFilter(this);
  statusArea_->installEventFilter(this);
  noticeTimer_ = new QTimer(this);
  noticeTimer_->setSingleShot(true);
  connect(noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);
  adjustSize();
}

MainWindow::~MainWindow() {
  if (about_) about_->close();
  ctx_.serial.Close();
}

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  auto action = [this](QMenu* menu, const char* name, const QString& text,
                       const QKeySequence& key = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
  };

  QMenu* file = bar->addMenu(QStringLiteral("&Fichier"));
  file->setObjectName(QStringLiteral("mnuFile"));
  connect(action(file, "M_sauve_param", QStringLiteral("&Sauvegarder les paramètres"),
                 QKeySequence(QStringLiteral("Ctrl+S"))),
          &QAction::triggered, this, [this] { ctx_.store.SaveSettings(ctx_.settings); });
  action(file, "mnuFileClose", QStringLiteral("&Fermer"));
  connect(action(file, "mnuFileExit", QStringLiteral("&Quitter"),
                 QKeySequence(QStringLiteral("Ctrl+Q"))),
          &QAction::triggered, this, [this] {
            // A failed save keeps the window open: quitting now would lose the settings.
            if (ctx_.store.SaveSettings(ctx_.settings, false, kSaveFailedWindowStaysOpen)) close();
          });

  QMenu* profile = bar->addMenu(QStringLiteral("&Profile"));
  profile->setObjectName(QStringLiteral("mnuProfile"));
  connect(action(profile, "m_P_Nouveau", QStringLiteral("&Nouveau"),
                 QKeySequence(QStringLiteral("Ctrl+N"))),
          &QAction::triggered, this, &MainWindow::NewProfile);
  connect(action(profile, "m_p_ouvrir", QStringLiteral("&Ouvrir"),
                 QKeySequence(QStringLiteral("Ctrl+O"))),
          &QAction::triggered, this, &MainWindow::OpenProfile);
  connect(action(profile, "m_p_enregistrer", QStringLiteral("&Enregistrer")), &QAction::triggered,
          this, &MainWindow::SaveProfile);
  connect(action(profile, "mnuPages", QStringLiteral("&Pages...")), &QAction::triggered, this,
          &MainWindow::ShowPages);

  // The variables tree: each entry of the system's values inserts its token; the other
  // families are only named.
  QMenu* vars = bar->addMenu(QStringLiteral("&Variables"));
  vars->setObjectName(QStringLiteral("mnuVariables"));
  const auto entries = [this](QMenu* menu,
                              std::initializer_list<std::pair<const char*, const char*>> list) {
    for (const auto& [text, token] : list) {
      const std::string name = token;
      connect(menu->addAction(QString::fromUtf8(text)), &QAction::triggered, this,
              [this, name] { InsertIntoCurrentLine(name, false); });
    }
  };
  QMenu* sys = vars->addMenu(QStringLiteral("Système"));
  entries(sys->addMenu(QStringLiteral("Mémoire")),
          {{"Totale", "mem_t"}, {"Libre", "mem_l"}, {"Utilisée", "mem_u"}});
  entries(sys->addMenu(QStringLiteral("Pages")),
          {{"Totale", "memp_t"}, {"Libre", "memp_l"}, {"Utilisées", "memp_u"}});
  entries(sys, {{"Date", "date"}, {"Heure", "time"}, {"Uptime", "uptime"}});
  entries(sys->addMenu(QStringLiteral("Réseau")),
          {{"Upload", "upload"}, {"Download", "download"}, {"Adresse IP", "ipext"}});
  QMenu* machine = sys->addMenu(QStringLiteral("Machine"));
  machine->setObjectName(QStringLiteral("mnuVariablesMachine"));
  for (const VitalEntry& e : VitalEntries()) {
    const std::string name = e.token;
    connect(machine->addAction(FromCp1252(e.label)), &QAction::triggered, this,
            [this, name] { InsertIntoCurrentLine(name, false); });
  }
  for (const char* t : {"Mother Boar Monitor", "Winamp", "Divers"})
    vars->addAction(QString::fromUtf8(t));
  vars->addSeparator();
  connect(action(vars, "mnuVariablesUtilisateur", QStringLiteral("Variables de l'&utilisateur…")),
          &QAction::triggered, this, [this] {
            // One dialog at a time, beside the window: the display goes on while it is open.
            auto* dialog = findChild<UserVariablesDialog*>();
            if (!dialog)
              dialog = new UserVariablesDialog(
                  ctx_.userVariables, ctx_.services.prompts, ctx_.services.regional,
                  [this](const std::string& name) { InsertIntoCurrentLine(name, false); }, this);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
          });

  QMenu* help = bar->addMenu(QStringLiteral("&?"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  connect(action(help, "mnuHelpAbout", QStringLiteral("À &propos de ")), &QAction::triggered, this,
          &MainWindow::ShowAbout);
}

void MainWindow::BuildTabs(QWidget* central) {
  // The tab header, as many rows tall as its tabs need, above the sunken box the panels sit on.
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  tabs_ = new TabStrip(central);
  tabs_->setObjectName(QStringLiteral("TabStrip1"));
  tabs_->setAccessibleName(QStringLiteral("Onglets"));
  column->addWidget(tabs_);
  auto* client = new QFrame(central);
  client->setObjectName(QStringLiteral("TabStrip1_client"));
  client->setFrameShape(QFrame::StyledPanel);
  column->addWidget(client, 1);
  static_cast<QBoxLayout*>(central->layout())->addLayout(column, 3);
  const struct {
    const char* caption;
    const char* tip;
  } tabs[] = {
      {"LCD", "Configuration de l'afficheur"},
      {"Réglages", "Réglages du contrast, backlight ..."},
      {"Système", "Variables systèmes (disques dur, Date, heure ...)"},
      {"Mbm", "Variables de mother board monitor (Temp CPU ...)"},
      {"Winamp", "Variables de Winamp"},
      {"Unreal T", nullptr},
      {"Counter S", nullptr},
      {"Quake 3", nullptr},
      {"Divers", nullptr},
  };
  for (const auto& t : tabs) {
    const int i = tabs_->addTab(QString::fromUtf8(t.caption));
    if (t.tip) tabs_->setTabToolTip(i, QString::fromUtf8(t.tip));
  }

  lcdPanel_ = new LcdPanel(
      client, {ctx_.services.i2c ? *ctx_.services.i2c : ctx_.noI2c, ctx_.services.prompts});
  adjustmentsPanel_ = new AdjustmentsPanel(client);
  systemPanel_ = new SystemPanel(client);
  mbmPanel_ = new MbmPanel(client);
  winampPanel_ = new WinampPanel(client);
  miscPanel_ = new MiscPanel(client);
  tabPanels_ = {lcdPanel_, adjustmentsPanel_, systemPanel_, mbmPanel_, winampPanel_,
                nullptr,   nullptr,           nullptr,      miscPanel_};
  // The box is as large as the largest panel, so that changing tabs never moves the window.
  panelStack_ = new QStackedLayout(client);
  panelStack_->setContentsMargins(TwipsToPixels(90), TwipsToPixels(45), TwipsToPixels(90),
                                  TwipsToPixels(45));
  for (QWidget* p : tabPanels_) {
    if (!p) continue;
    Compact(p);
    panelStack_->addWidget(p);
  }
  noPanel_ = new QWidget(client);  // the tabs without a panel show the empty box
  noPanel_->setObjectName(QStringLiteral("TabStrip1_empty"));
  panelStack_->addWidget(noPanel_);
  ConnectPanels();
  connect(tabs_, &TabStrip::currentChanged, this, &MainWindow::ShowTab);
}

// Returns null both for an index outside the list, such as -1 for no tab, and for a tab without a
// panel.
QWidget* MainWindow::PanelForTab(int index) const {
  return index >= 0 && index < static_cast<int>(tabPanels_.size()) ? tabPanels_[index] : nullptr;
}

void MainWindow::ConnectPanels() {
  connect(lcdPanel_, &LcdPanel::applyClicked, this, &MainWindow::ApplyDisplayTabClicked);

  AdjustmentsPanel* adj = adjustmentsPanel_;
  connect(adj, &AdjustmentsPanel::positionsChanged, this, &MainWindow::SliderPositionsChanged);
  connect(adj, &AdjustmentsPanel::scrollingChanged, this, [this](int v) {
    ctx_.shell.ScrollingChanged(v);
    SyncShell();
  });
  connect(adj, &AdjustmentsPanel::contrastUsed, this, [this](int v) {
    ctx_.shell.ContrastPointerMove(v);
    SyncShell();
  });
  connect(adj, &AdjustmentsPanel::backlightUsed, this, [this](int v) {
    ctx_.shell.BacklightPointerMove(v);
    SyncShell();
  });
  connect(adj, &AdjustmentsPanel::refreshUsed, this, [this](int v) {
    ctx_.shell.RefreshPointerMove(v);
    SyncShell();
  });

  const auto insert = [this](const std::string& name, bool withPrefix) {
    InsertIntoCurrentLine(name, withPrefix);
  };
  connect(systemPanel_, &SystemPanel::insertToken, this, insert);
  connect(mbmPanel_, &MbmPanel::insertToken, this, insert);
  connect(mbmPanel_, &MbmPanel::assignSlot, this, &MainWindow::AssignSensorSlot);
  connect(winampPanel_, &WinampPanel::insertToken, this, insert);
  connect(miscPanel_, &MiscPanel::insertToken, this, insert);

  connect(systemPanel_, &SystemPanel::excludeIpClicked, this, &MainWindow::ExcludeIpClicked);
  connect(systemPanel_, &SystemPanel::interfaceChosen, this, [this](const std::string& name) {
    ctx_.settings.interface_reseau = name;
    ctx_.expander.SetNetInterface(name);
  });

  // Only Enter or a chosen file sets the Winamp folder; typing alone changes nothing.
  connect(winampPanel_, &WinampPanel::pathEntered, this, [this] {
    ApplyWinampPath(ToCp1252(winampPanel_->PathText()), ctx_.settings, ctx_.services.prompts);
  });
  connect(winampPanel_, &WinampPanel::browseClicked, this, &MainWindow::BrowseWinamp);
  connect(winampPanel_, &WinampPanel::emptyTagChoiceChanged, this,
          [this](int choice) { ctx_.settings.winamp_option = static_cast<std::int16_t>(choice); });

  // Every change of the SETI path box, typed or set, takes the folder and saves at once.
  connect(miscPanel_, &MiscPanel::setiPathChanged, this, [this](const QString& text) {
    ApplySetiPath(ToCp1252(text), ctx_.settings, ctx_.store);
  });
  connect(miscPanel_, &MiscPanel::browseSetiClicked, this, &MainWindow::BrowseSeti);
  connect(miscPanel_, &MiscPanel::bargraphApplied, this, &MainWindow::ApplyBargraphStrings);
  connect(miscPanel_, &MiscPanel::smoothBarsToggled, this,
          [this](bool on) { ctx_.settings.barres_lisses = on ? 1 : 0; });
  connect(miscPanel_, &MiscPanel::goodbyePageChanged, this,
          [this](const QString& text) { ctx_.settings.page_au_revoir = ToCp1252(text); });
  connect(miscPanel_, &MiscPanel::browseGoodbyeClicked, this, [this] {
    const auto path = ctx_.services.prompts.OpenFile(kProfileFilter, kProfileFilterIndex);
    if (path) miscPanel_->SetGoodbyePage(QString::fromStdString(*path));  // a native path
  });
  connect(miscPanel_, &MiscPanel::backlightOffToggled, this,
          [this](bool on) { ctx_.settings.retro_eteint_arret = on ? 1 : 0; });
}

void MainWindow::BuildTextColumn(QWidget* central) {
  textColumn_ = new QWidget(central);
  textColumn_->setObjectName(QStringLiteral("Frame3"));
  auto* column = new QVBoxLayout(textColumn_);
  column->setContentsMargins(0, 0, 0, 0);
  static_cast<QBoxLayout*>(central->layout())->addWidget(textColumn_, 2);

  // The preview keeps its designed size and place, whatever the font.
  auto* previewArea = new QWidget(textColumn_);
  previewArea->setObjectName(QStringLiteral("Frame3_apercu"));
  previewArea->setFixedSize(TwipsToPixels(3600), TwipsToPixels(kPreviewAreaTwips));
  column->addWidget(previewArea, 0, Qt::AlignHCenter);
  previewBorder_ = new QFrame(previewArea);
  previewBorder_->setObjectName(QStringLiteral("Shape1"));
  previewBorder_->setAccessibleName(QStringLiteral("Bordure de l'aperçu"));
  Fill(previewBorder_, Qt::black);
  previewFrame_ = new QFrame(previewArea);
  previewFrame_->setObjectName(QStringLiteral("Shape2"));
  previewFrame_->setAccessibleName(QStringLiteral("Cadre de l'aperçu"));
  Fill(previewFrame_, QColor(0, 64, 0));
  lcdText_ = new LcdPreview(previewArea);
  lcdText_->setObjectName(QStringLiteral("LCDText"));
  lcdText_->setAccessibleDescription(QStringLiteral("Aperçu"));
  QPalette p = lcdText_->palette();
  p.setColor(QPalette::WindowText, ToColor(kPreviewTextDesign));
  lcdText_->setPalette(p);
  Fill(lcdText_, ToColor(kPreviewBackDesign));
  // Design place: the 20 x 4 preview.
  const PreviewLayout design = *PreviewLayoutFor(20, 4);
  Place(previewBorder_, design.shape1);
  Place(previewFrame_, design.shape2);
  Place(lcdText_, design.lcdText);
  lcdText_->setFont(PreviewFontFor(lcdText_->size(), 20, 4));

  // The modes are numbers typed in the box: its tip says what each does.
  static const QString kModesTip = QStringLiteral(
      "1 rebond, 2 défilement vers la gauche, 3 vers la droite, 4 bargraphe, "
      "5 gros chiffres (sur cette ligne et celles du dessous), 0 coupée à la largeur");
  auto* templates = new QGridLayout;
  templates->setColumnStretch(0, 1);
  for (int i = 0; i < 4; ++i) {
    lineBoxes_[i] =
        Edit(textColumn_, QStringLiteral("Text5_%1").arg(i), QStringLiteral("Ligne %1").arg(i + 1));
    lineBoxes_[i]->installEventFilter(this);
    modeBoxes_[i] = Edit(textColumn_, QStringLiteral("Text1_%1").arg(i),
                         QStringLiteral("Mode ligne %1").arg(i + 1));
    modeBoxes_[i]->setText(QStringLiteral("1"));
    modeBoxes_[i]->setToolTip(kModesTip);
    FitWidthTo(modeBoxes_[i], QStringLiteral("44"));
    modeBoxes_[i]->setMaximumWidth(modeBoxes_[i]->minimumWidth());
    templates->addWidget(lineBoxes_[i], i, 0);
    templates->addWidget(modeBoxes_[i], i, 1);
  }
  column->addLayout(templates);

  auto* row = new QHBoxLayout;
  auto* version = new QLabel(QStringLiteral("Alpha 2.0"), textColumn_);
  version->setObjectName(QStringLiteral("Label5"));
  QFont bold = version->font();
  bold.setBold(true);
  version->setFont(bold);
  QPalette red = version->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  version->setPalette(red);
  row->addWidget(version);
  row->addStretch(1);
  QPushButton* apply = Button(textColumn_, "Command1", QStringLiteral("&Appliquer"));
  apply->setAccessibleName(QStringLiteral("Appliquer les lignes"));
  apply->setAccessibleDescription(
      QStringLiteral("Envoie les quatre lignes et leurs modes à l'afficheur"));
  row->addWidget(apply);
  column->addLayout(row);
  connect(apply, &QPushButton::clicked, this, &MainWindow::ApplyLinesClicked);

  auto* logo = new QLabel(textColumn_);
  logo->setObjectName(QStringLiteral("Image1"));
  logo->setAccessibleName(QStringLiteral("Pixelune"));
  logo->setPixmap(LogoPixmap());
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // Keyboard order down the column: each template, its mode, then "Appliquer".
  QWidget* previous = lineBoxes_[0];
  for (int i = 0; i < 4; ++i) {
    if (i > 0) setTabOrder(previous, lineBoxes_[i]);
    setTabOrder(lineBoxes_[i], modeBoxes_[i]);
    previous = modeBoxes_[i];
  }
  setTabOrder(previous, apply);
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  const auto& texts = ctx_.shell.StatusTexts();
  const QFont small = StatusBarFont();
  // A notice has a line of its own above the panels, which stay in sight.
  auto* area = statusArea_ = new QWidget(bar);
  area->setObjectName(QStringLiteral("StatusArea"));
  area->setFont(small);
  auto* lines = new QVBoxLayout(area);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(kStatusPanelGap);
  notice_ = new QLabel(area);
  notice_->setObjectName(QStringLiteral("StatusNotice"));
  notice_->setWordWrap(true);
  notice_->hide();
  lines->addWidget(notice_);
  // The panels sit side by side with narrow gaps, each at least as wide as the longest text it
  // can hold.
  auto* row = new QHBoxLayout;
  row->setSpacing(kStatusPanelGap);
  lines->addLayout(row);
  const auto longest = StatusPanelTexts();
  for (int i = 0; i < 8; ++i) {
    panels_[i] = new StatusPanel(area, QStringLiteral("Panel%1").arg(i + 1), longest[i]);
    panels_[i]->setText(FromCp1252(texts[i]));
    // Room to spare goes to the panels in proportion to what they hold.
    row->addWidget(panels_[i], panels_[i]->minimumSizeHint().width());
  }
  lcdprocPanel_ = new StatusPanel(area, QStringLiteral("PanelLcdproc"),
                                  {QStringLiteral("Clients LCDproc : 999")});
  row->addWidget(lcdprocPanel_);
  lcdprocPanel_->hide();
  bar->addWidget(area, 1);
}

void MainWindow::ShowNotice(const QString& text, int shownMs) {
  notice_->setText(text);
  notice_->show();
  noticeTimer_->start(shownMs);
}

void MainWindow::ShowLcdprocClients(std::size_t count) {
  // Sets the text and leaves visibility to ApplyLcdproc(), so it can be called while the panel is
  // hidden.
  lcdprocPanel_->setText(QStringLiteral("Clients LCDproc : %1").arg(count));
}

// Run at the end of Load() and after the display tab has been applied. An error is shown to the
// user, and the panel is still updated from the server's real state, whatever the outcome.
void MainWindow::ApplyLcdproc() {
  const std::string error = ctx_.ApplyLcdprocServer();
  if (!error.empty())
    ctx_.services.prompts.Message("LCDproc", error, PromptIcon::Critical, PromptButtons::Ok);
  ShowLcdprocClients(ctx_.lcdproc.ClientCount());
  lcdprocPanel_->setVisible(ctx_.lcdproc.Listening());
}

bool MainWindow::Load() {
  currentLine_.OnBoxFocused(0);
  Prompts& prompts = ctx_.services.prompts;
  StartSteps steps;
  steps.tell = [&prompts](StartNotice notice) {
    if (notice == StartNotice::kNoWinampPath)
      prompts.Message(
          "Erreur chargement winamp",
          "Le chemin de winamp n'est pas renseign\xE9 : les variables de Winamp sont "
          "d\xE9sactiv\xE9"
          "es.\n\r"
          "Pour les activer, rechercher le fichier winamp.exe \xE0 partir du bouton 'Parcourir "
          "...' de "
          "l'onglet 'Winamp'",
          PromptIcon::Information, PromptButtons::Ok);
    else if (notice == StartNotice::kNoSetiPath)
      prompts.Message(
          "Erreur chargement seti",
          "Le chemin de seti n'est pas renseign\xE9 : les variables de seti sont d\xE9sactiv\xE9"
          "es.\n\r"
          "Pour les activer, rechercher le fichier seti.exe \xE0 partir du bouton 'Parcourir ...' "
          "de "
          "l'onglet 'Divers'",
          PromptIcon::Information, PromptButtons::Ok);
  };
  steps.probeSensors = [this] { return mbmPresent_ = ProbeMbm(); };
  steps.beforeDisplay = [this] {
    winampEnabled_ = !ctx_.settings.rep_winamp.empty();
    setiEnabled_ = !ctx_.settings.rep_seti.empty();
    ShowSettings();
    return true;
  };
  if (!RunStartSequence(ctx_, steps)) return false;
  ApplyLcdproc();
  ctx_.pages.Load();
  pagesCaption_->Update();
  refreshTimer_->start();
  return true;
}

void MainWindow::ShowSettings() {
  LcdSettings& s = ctx_.settings;
  FillDriveList();
  lcdPanel_->FillPortList(ctx_.store.LoadPortList());

  {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(0);
  }
  ShowTab(0);

  if (!mbmPresent_) mbmPanel_->DisableWithoutMbm();
  if (!winampEnabled_) winampPanel_->DisableTrackControls();
  if (!setiEnabled_) miscPanel_->DisableSetiButtons();

  // Both read the sliders at their design positions: the stored levels go in just after.
  UpdateIndicators(Indicator::StatusBar);
  UpdateIndicators(Indicator::Backlight);
  adjustmentsPanel_->ShowLevels(s);

  lcdPanel_->ShowSettings(s);
  winampPanel_->ShowEmptyTagChoice(s.winamp_option);

  if (winampEnabled_) winampPanel_->SetPathText(FromCp1252(s.rep_winamp + "winamp.exe"));
  if (setiEnabled_) miscPanel_->SetSetiPath(FromCp1252(s.rep_seti + "seticommander.exe"));
  miscPanel_->ShowSmoothBars(s.barres_lisses == 1);
  miscPanel_->ShowFarewell(FromCp1252(s.page_au_revoir), s.retro_eteint_arret == 1);
  std::optional<std::string> netDev;
  if (ctx_.services.systemFiles) netDev = ctx_.services.systemFiles->Read("/proc/net/dev");
  systemPanel_->FillInterfaces(NetDevInterfaces(netDev.value_or("")), s.interface_reseau);
  LayoutPreview();
}

void MainWindow::ShowTab(int index) {
  QWidget* p = PanelForTab(index);
  panelStack_->setCurrentWidget(p ? p : noPanel_);
}

void MainWindow::LayoutPreview() {
  const LcdSettings& s = ctx_.settings;
  if (const auto state = UpperTemplateBoxState(s.L)) {
    lineBoxes_[2]->setEnabled(state->enabled);
    lineBoxes_[3]->setEnabled(state->enabled);
  }
  ShowTemplateBoxColours();
  if (const auto layout = PreviewLayoutFor(s.C, s.L)) {
    Place(previewBorder_, layout->shape1);
    Place(previewFrame_, layout->shape2);
    Place(lcdText_, layout->lcdText);
    lcdText_->setFont(PreviewFontFor(lcdText_->size(), s.C, s.L));
  }
}

void MainWindow::ShowTemplateBoxColours() {
  const auto open = UpperTemplateBoxState(4);
  const auto upper = UpperTemplateBoxState(ctx_.settings.L);
  if (!open) return;
  for (int i = 0; i < 4; ++i) {
    const TemplateBoxState& state = i < 2 || !upper ? *open : *upper;
    QLineEdit* box = lineBoxes_[i];
    // One rule for the four boxes: the designed colours, read on the theme's scale from its
    // text colour (black) to its base colour (white), so a dark theme keeps dark boxes.
    const QPalette theme = QApplication::palette(box);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, OnThemeScale(state.background, theme));
    p.setColor(QPalette::Text, OnThemeScale(state.text, theme));
    box->setPalette(p);
  }
}

void MainWindow::UpdateIndicators(Indicator which) {
  ctx_.shell.UpdateIndicators(which);
  SyncShell();
}

void MainWindow::SyncShell() {
  const auto& texts = ctx_.shell.StatusTexts();
  for (int i = 0; i < 8; ++i) panels_[i]->setText(FromCp1252(texts[i]));
  const QColor text = ToColor(ctx_.shell.PreviewText());
  const QColor back = ToColor(ctx_.shell.PreviewBack());
  QPalette p = lcdText_->palette();
  if (p.color(QPalette::WindowText) != text || p.color(QPalette::Window) != back) {
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    lcdText_->setPalette(p);
  }
  if (refreshTimer_ && refreshTimer_->interval() != ctx_.shell.TimerIntervalMs())
    refreshTimer_->setInterval(ctx_.shell.TimerIntervalMs());
}

// Records the positions without syncing. The slider's own signal follows and its handler updates
// the widgets.
void MainWindow::SliderPositionsChanged() {
  const AdjustmentsPanel* a = adjustmentsPanel_;
  ctx_.shell.SetSliderPositions(a->Scrolling(), a->Contrast(), a->Backlight(), a->Refresh());
}

void MainWindow::ApplyDisplayTabClicked() {
  const DisplayTabOutcome outcome = ApplyDisplayTab(
      lcdPanel_->Choice(), Templates(),
      {ctx_.settings, ctx_.shell, ctx_.writer, ctx_.engine, ctx_.services.prompts},
      [this] { LayoutPreview(); },
      [this] {
        SyncShell();
        ShowPreview();
      });
  if (outcome != DisplayTabOutcome::Applied) return;
  lcdPanel_->Applied(ctx_.settings);
  ApplyLcdproc();
}

void MainWindow::ApplyLinesClicked() {
  ctx_.engine.ApplyLines(Templates(), Modes());
  // While pages turn, the boxes are the page showing.
  if (ctx_.pages.EditShown(Templates(), Modes()) >= 0) ctx_.pages.SaveOrSay();
  pagesCaption_->Update();
}

void MainWindow::Tick() {
  // A tick that can change nothing is not run: it would show and send the same frame.
  const std::int64_t now = ctx_.services.clock.MonotonicNs();
  if (ctx_.NextRefreshNs(now) <= now) {
    ctx_.engine.RefreshTick();
    ShowPreview();
    pagesCaption_->Update();
  }
  planner_->Plan();
}

void MainWindow::ShowPreview() {
  // The glass from the lines as the display shows them and the pictures its driver drew;
  // setPixels repaints only a change.
  const std::string& shown = ctx_.writer.Preview();
  std::array<std::string_view, 4> lines;
  std::size_t count = 0;
  for (std::size_t start = 0; count < lines.size();) {
    const std::size_t end = shown.find("\r\n", start);
    lines[count++] = std::string_view(shown).substr(start, end - start);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  const LcdSettings& s = ctx_.settings;
  lcdText_->setPixels(ShownPixels(std::span(lines.data(), count), s.C, std::min<int>(s.L, 4),
                                  ctx_.writer.Driver()));
  // Most ticks draw what is already shown: nothing to convert.
  if (shown == shownPreview_) return;
  shownPreview_ = shown;
  QString text = FromCp1252(shownPreview_);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lcdText_->setText(text);
}

LineTexts MainWindow::Templates() const {
  LineTexts t;
  for (int i = 0; i < 4; ++i) t[i] = ToCp1252(lineBoxes_[i]->text());
  return t;
}

LineTexts MainWindow::Modes() const {
  LineTexts m;
  for (int i = 0; i < 4; ++i) m[i] = ToCp1252(modeBoxes_[i]->text());
  return m;
}

void MainWindow::NewProfile() {
  for (QLineEdit* box : lineBoxes_) box->clear();
  currentLine_.OnBoxFocused(0);
  lineBoxes_[0]->setFocus();
}

void MainWindow::OpenProfile() {
  const auto profile = ctx_.profiles.Open();
  if (!profile) return;
  for (int i = 0; i < 4; ++i) {
    lineBoxes_[i]->setText(FromCp1252(profile->templates[i]));
    modeBoxes_[i]->setText(FromCp1252(profile->modes[i]));
  }
  RestartOpenedLines(ctx_.engine, profile->templates, ctx_.settings.L);
}

void MainWindow::SaveProfile() {
  ctx_.profiles.Save({Templates(), Modes()});
}

void MainWindow::ShowPages() {
  auto* dialog = new PagesDialog(
      ctx_,
      [this] {
        return Profile{Templates(), Modes()};
      },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

void MainWindow::ShowAbout() {
  // An about box that is still open is brought to the front instead of being doubled.
  if (!about_)
    about_ =
        new AboutBox(ctx_.services.fs.SettingsDir(), ctx_.services.fs.PortableSettings(), this);
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void MainWindow::FillDriveList() {
  // The panel and the expander must receive the same list, so it is read once and handed to both.
  const std::vector<std::string> entries = ctx_.disks.FillDriveList();
  systemPanel_->FillDrives(entries);
  ctx_.expander.SetDriveEntries(entries);
}

bool MainWindow::ProbeMbm() {
  if (!ctx_.sensors || !ctx_.sensors->Probe()) return false;
  FillSensorLists();
  return true;
}

void MainWindow::FillSensorLists() {
  mbmPanel_->FillLists(ctx_.sensors->FillMbmLists());
  std::vector<std::string> names;
  if (NativeSensors* native = ctx_.sensors->Native())
    for (const sensors::Reading& r : native->Sensors())
      names.push_back(std::string(sensors::KindKey(r.kind)) + " : " +
                      Utf8ToCp1252(sensors::SensorId(r)));
  mbmPanel_->FillSlotChoice(names);
}

void MainWindow::AssignSensorSlot(const std::string& slotKey, int sensor) {
  NativeSensors* native = ctx_.sensors ? ctx_.sensors->Native() : nullptr;
  const auto slot = sensors::ParseSlot(slotKey);
  if (!native || !slot || sensor < 0) return;
  const auto readings = native->Sensors();
  const auto at = static_cast<std::size_t>(sensor);
  if (at >= readings.size() || readings[at].kind != slot->first) {
    ctx_.services.prompts.Message("Capteurs",
                                  "Ce capteur ne peut pas remplir l'emplacement " + slotKey + ".",
                                  PromptIcon::Information, PromptButtons::Ok);
    return;
  }
  if (const std::string why = SaveSensorMap(ctx_, native->MapWith(*slot, at)); !why.empty()) {
    ctx_.services.prompts.Message("Capteurs", why, PromptIcon::Critical, PromptButtons::Ok);
    return;
  }
  FillSensorLists();
}

void MainWindow::InsertIntoCurrentLine(const std::string& name, bool withPrefix) {
  TemplateBoxes boxes;
  for (int i = 0; i < 4; ++i) {
    boxes.texts[i] = ToCp1252(lineBoxes_[i]->text());
    boxes.enabled[i] = lineBoxes_[i]->isEnabled();
  }
  const InsertResult r = withPrefix ? AppendTokenText(boxes, currentLine_, name)
                                    : ::pixelune::InsertToken(boxes, currentLine_, name);
  QLineEdit* box = lineBoxes_[r.boxIndex];
  box->setText(FromCp1252(boxes.texts[r.boxIndex]));
  if (r.focus) {
    // What the box's focus event does, also when the window is not active.
    currentLine_.OnBoxFocused(r.boxIndex);
    box->setCursorPosition(static_cast<int>(box->text().size()));
    box->setFocus();
  }
}

void MainWindow::ExcludeIpClicked() {
  // The dialog with the user runs first, and its result decides whether the external IP control is
  // enabled.
  systemPanel_->SetExternalIpEnabled(AskIpExclusionPrefix(ctx_.network, ctx_.services.prompts));
}

void MainWindow::BrowseWinamp() {
  const auto path = ctx_.services.prompts.OpenFile(kWinampBrowseFilter, 1);
  // A cancelled dialog leaves the box and the settings alone.
  if (!path) return;
  winampPanel_->SetPathText(QString::fromStdString(*path));  // a native (UTF-8) path
  // Reads the path back from the box, so a chosen file takes the same route and conversion as one
  // confirmed with Enter. The explicit call is needed because filling this box is not the same as
  // entering a path.
  ApplyWinampPath(ToCp1252(winampPanel_->PathText()), ctx_.settings, ctx_.services.prompts);
}

void MainWindow::BrowseSeti() {
  const auto path = ctx_.services.prompts.OpenFile(
      "Executable de seti commander (seticommander.exe)|seticommander.exe", 1);
  // Needs no further call: the change of the box emits setiPathChanged, whose handler stores the
  // folder and saves.
  if (path) miscPanel_->SetSetiPath(QString::fromStdString(*path));  // a native (UTF-8) path
}

void MainWindow::ApplyBargraphStrings() {
  // Updates the settings in memory; they reach the disk with the next save.
  ctx_.settings.barFill = miscPanel_->BarFill();
  ctx_.settings.barEmpty = miscPanel_->BarEmpty();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  // After the central widget or the status bar laid itself out anew.
  if (e->type() == QEvent::LayoutRequest && (watched == centralWidget() || watched == statusArea_))
    QMetaObject::invokeMethod(this, &MainWindow::FitToContent, Qt::QueuedConnection);
  if (e->type() == QEvent::FocusIn) {
    for (int i = 0; i < 4; ++i) {
      if (watched == lineBoxes_[i]) {
        currentLine_.OnBoxFocused(i);
        lineBoxes_[i]->setCursorPosition(static_cast<int>(lineBoxes_[i]->text().size()));
      }
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void MainWindow::FitToContent() {
  // The main window's own layout keeps the least size it found first; the panels' is asked
  // afresh.
  const QSize central = centralWidget()->minimumSizeHint();
  const QSize bar = statusBar()->isVisible() ? statusBar()->minimumSizeHint() : QSize();
  const int menu = menuBar()->heightForWidth(std::max(central.width(), bar.width()));
  const QSize least(std::max(central.width(), bar.width()),
                    central.height() + bar.height() + std::max(menu, 0));
  if (least != minimumSize()) setMinimumSize(least);
  if (width() < least.width() || height() < least.height()) resize(size().expandedTo(least));
}

bool MainWindow::event(QEvent* e) {
  const bool handled = QMainWindow::event(e);
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) FitToContent();
  if (e->type() == QEvent::ApplicationPaletteChange) ShowTemplateBoxColours();
  return handled;
}

void MainWindow::closeEvent(QCloseEvent* e) {
  refreshTimer_->stop();
  planner_->Stop();
  ctx_.farewell.Begin(Farewell::Blank::kKeep, ctx_.services.clock.MonotonicNs());
  SeeFarewellOut(ctx_);
  ctx_.serial.Close();
  if (about_) about_->close();
  e->accept();
  emit unloaded();
}

}  // namespace pixelune
