#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "about_box.h"
#include "common/numbers.h"
#include "engine/bargraph.h"
#include "preview_font.h"
#include "serial_pump.h"
#include "shell/start.h"
#include "sources/panel_helpers.h"
#include "tab_strip.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

QComboBox* Combo(QWidget* parent, const char* name, const QString& accessible, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setAccessibleName(accessible);
  c->setEditable(editable);
  return c;
}

QLineEdit* Edit(QWidget* parent, const QString& name, const QString& accessible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAccessibleName(accessible);
  return e;
}

// An option cannot be unchecked while its group is exclusive.
void ClearOption(QRadioButton* o) {
  o->setAutoExclusive(false);
  o->setChecked(false);
  o->setAutoExclusive(true);
}

int CheckedIndex(const QRadioButton* const* options, int count) {
  for (int i = 0; i < count; ++i)
    if (options[i]->isChecked()) return i;
  return -1;
}

QColor ToColor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

void Place(QWidget* w, const TwipsRect& r) {
  w->setGeometry(TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
                 TwipsToPixels(r.height));
}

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
  p.fillRect(3, 3, 90, 34, QColor(0, 255, 0));
  QFont f = PreviewBaseFont();
  f.setPointSize(11);
  p.setFont(f);
  p.setPen(QColor(0, 64, 0));
  p.drawText(QRect(3, 3, 90, 34), Qt::AlignCenter, QStringLiteral("Pixelune"));
  return pix;
}

// Panels hold many controls in little room: tight frames keep every button at full height.
void Compact(QWidget* panel) {
  for (QLayout* l : panel->findChildren<QLayout*>()) {
    l->setSpacing(3);
    if (qobject_cast<QGroupBox*>(l->parentWidget())) l->setContentsMargins(5, 2, 5, 3);
  }
}

// The status bar's layout: its own margins around the row of panels, the gap between two
// panels and the blank before a panel's text.
constexpr int kStatusBarMargins = 8;
constexpr int kStatusPanelGap = 2;
constexpr int kStatusTextMargin = 2;

// The status bar's font: the system's small font (the platform theme's or, when the theme names
// none, the general font made a little smaller), reduced further only as far as the longest
// text of every panel, with `chrome` pixels of frame and gap each, needs to fit `width`.
QFont StatusBarFont(const QStringList& longest, int width, int chrome) {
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
  auto needed = [&longest, chrome](const QFont& f) {
    const QFontMetrics fm(f);
    int total = 0;
    for (const QString& t : longest) total += fm.horizontalAdvance(t) + chrome;
    return total;
  };
  while (needed(font) > width && font.pointSizeF() > 6.5)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  return font;
}

// Twips of the window's regions.
constexpr int kClientWidth = 9315 / kTwipsPerPixel;
constexpr int kClientHeight = 385;

}  // namespace

TrackingSlider::TrackingSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
  setMouseTracking(true);
}

void TrackingSlider::mouseMoveEvent(QMouseEvent* e) {
  QSlider::mouseMoveEvent(e);  // a drag moves the slider first; the handler sees where it went
  emit used(value());
}

void TrackingSlider::keyPressEvent(QKeyEvent* e) {
  const int before = value();
  QSlider::keyPressEvent(e);
  if (value() != before) emit used(value());
}

MainWindow::MainWindow(AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Pixelune"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(LogoPixmap()));
  QFont small = font();
  small.setPointSize(8);
  setFont(small);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("frmMain_client"));
  central->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(central);

  BuildMenus();
  BuildTabs(central);
  BuildTextColumn(central);
  BuildStatusBar();

  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(kDesignTimerMs);
  connect(timer1_, &QTimer::timeout, this, &MainWindow::Tick);
  // Kept for its place in the window; it has no action.
  delaiParallele_ = new QTimer(this);
  delaiParallele_->setObjectName(QStringLiteral("delai_parallele"));
  delaiParallele_->setInterval(1000);
  // Drains queued serial bytes as the port takes them and lets a lost device come back.
  pump_ = new SerialPump(ctx_.serial, this);

  adjustSize();
  setFixedSize(sizeHint());
}

MainWindow::~MainWindow() {
  if (about_) about_->close();
  ctx_.serial.CloseSerialChannel();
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
            if (ctx_.store.SaveSettings(ctx_.settings)) close();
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

  // The variables tree is a reminder of what exists; its entries do nothing.
  QMenu* vars = bar->addMenu(QStringLiteral("&Variables"));
  vars->setObjectName(QStringLiteral("mnuVariables"));
  QMenu* sys = vars->addMenu(QStringLiteral("Système"));
  QMenu* mem = sys->addMenu(QStringLiteral("Mémoire"));
  for (const char* t : {"Totale", "Libre", "Utilisée"}) mem->addAction(QString::fromUtf8(t));
  QMenu* pages = sys->addMenu(QStringLiteral("Pages"));
  for (const char* t : {"Totale", "Libre", "Utilisées"}) pages->addAction(QString::fromUtf8(t));
  for (const char* t : {"Date", "Heure", "Uptime"}) sys->addAction(QString::fromUtf8(t));
  QMenu* net = sys->addMenu(QStringLiteral("Réseau"));
  for (const char* t : {"Upload", "Download", "Adresse IP"}) net->addAction(QString::fromUtf8(t));
  for (const char* t : {"Mother Boar Monitor", "Winamp", "Divers"})
    vars->addAction(QString::fromUtf8(t));

  QMenu* help = bar->addMenu(QStringLiteral("&?"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  connect(action(help, "mnuHelpAbout", QStringLiteral("À &propos de ")), &QAction::triggered, this,
          &MainWindow::ShowAbout);
}

void MainWindow::BuildTabs(QWidget* central) {
  // The tab header takes two rows between the strip's top and the panels; below it, the
  // strip's client area is a sunken box the panels sit on.
  const int headerTop = TwipsToPixels(240);
  const int headerHeight = TwipsToPixels(960) - headerTop - 4;
  auto* client = new QFrame(central);
  client->setObjectName(QStringLiteral("TabStrip1_client"));
  client->setFrameShape(QFrame::StyledPanel);
  client->setGeometry(TwipsToPixels(240), headerTop + headerHeight, TwipsToPixels(4830),
                      TwipsToPixels(4905) - headerHeight);

  tabs_ = new TabStrip(central);
  tabs_->setObjectName(QStringLiteral("TabStrip1"));
  tabs_->setAccessibleName(QStringLiteral("Onglets"));
  tabs_->setGeometry(TwipsToPixels(240), headerTop, TwipsToPixels(4830), headerHeight);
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

  auto panel = [central](const char* name) {
    auto* p = new QWidget(central);
    p->setObjectName(QLatin1String(name));
    p->setGeometry(TwipsToPixels(360), TwipsToPixels(960), TwipsToPixels(4600),
                   TwipsToPixels(4050));
    return p;
  };
  zeLcd_ = panel("Ze_LCD");
  reglages_ = panel("reglages");
  systeme_ = panel("systeme");
  mbm_ = panel("MBM");
  winamp_ = panel("winamp");
  divers_ = panel("divers");
  tabPanels_ = {zeLcd_, reglages_, systeme_, mbm_, winamp_, nullptr, nullptr, nullptr, divers_};
  BuildZeLcd();
  BuildReglages();
  BuildSysteme();
  BuildMbm();
  BuildWinamp();
  BuildDivers();
  for (QWidget* p : {zeLcd_, reglages_, systeme_, mbm_, winamp_, divers_}) Compact(p);
  connect(tabs_, &TabStrip::currentChanged, this, &MainWindow::ShowTab);
}

QWidget* MainWindow::PanelForTab(int index) const {
  return index >= 0 && index < static_cast<int>(tabPanels_.size()) ? tabPanels_[index] : nullptr;
}

void MainWindow::BuildZeLcd() {
  auto* grid = new QGridLayout(zeLcd_);
  grid->setContentsMargins(4, 4, 4, 4);

  QGroupBox* frame8 = Frame(zeLcd_, "Frame8", QStringLiteral("Type : "));
  auto* typeBox = new QVBoxLayout(frame8);
  const char* types[] = {"Zarvik (interface serie)", "Crystalfontz (serie)",
                         "HD44780 (parralelle)"};
  for (int i = 0; i < 3; ++i) {
    typeA_[i] = Option(frame8, QStringLiteral("Type_A_%1").arg(i), QString::fromUtf8(types[i]));
    typeBox->addWidget(typeA_[i]);
    connect(typeA_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) UpdatePortControls(i);
    });
  }
  grid->addWidget(frame8, 0, 0, 1, 2);

  frame9Port_ = Frame(zeLcd_, "Frame9_0", QStringLiteral("Port :"));
  auto* portBox = new QHBoxLayout(frame9Port_);
  combo3_ = Combo(frame9Port_, "Combo3", QStringLiteral("Adresse du port parallèle"), true);
  combo3_->setMinimumWidth(90);
  portBox->addWidget(combo3_);
  for (int i = 0; i < 2; ++i) {
    port_[i] = Option(frame9Port_, QStringLiteral("Port_%1").arg(i), QString::number(i + 1));
    portBox->addWidget(port_[i]);
  }
  grid->addWidget(frame9Port_, 1, 0, 1, 2);

  QGroupBox* lignes = Frame(zeLcd_, "Frame9_1", QStringLiteral("Lignes :"));
  auto* lignesBox = new QHBoxLayout(lignes);
  QGroupBox* cols = Frame(zeLcd_, "Frame9_2", QStringLiteral("Cols :"));
  auto* colsBox = new QHBoxLayout(cols);
  for (int i = 0; i < 2; ++i) {
    ligne_[i] = Option(lignes, QStringLiteral("Ligne_%1").arg(i),
                       i == 0 ? QStringLiteral("2") : QStringLiteral("4"));
    lignesBox->addWidget(ligne_[i]);
    colonne_[i] = Option(cols, QStringLiteral("Colonne_%1").arg(i),
                         i == 0 ? QStringLiteral("16") : QStringLiteral("20"));
    colsBox->addWidget(colonne_[i]);
  }
  grid->addWidget(lignes, 2, 0);
  grid->addWidget(cols, 2, 1);

  QPushButton* apply = Button(zeLcd_, "Appliquer", QStringLiteral("Appliquer"));
  connect(apply, &QPushButton::clicked, this, &MainWindow::ApplyDisplayTabClicked);
  grid->addWidget(apply, 3, 1, Qt::AlignRight);
  grid->setRowStretch(4, 1);
}

void MainWindow::BuildReglages() {
  auto* row = new QHBoxLayout(reglages_);
  row->setContentsMargins(4, 4, 4, 4);
  auto add = [this, row](const char* frameName, const char* caption, const char* name,
                         const SliderDesign& d) {
    QGroupBox* f = Frame(reglages_, frameName, QString::fromUtf8(caption));
    auto* box = new QVBoxLayout(f);
    auto* s = new TrackingSlider(f);
    s->setObjectName(QLatin1String(name));
    s->setAccessibleName(QString::fromUtf8(caption));
    s->setRange(d.min, d.max);
    s->setSingleStep(d.smallStep);
    s->setPageStep(d.largeStep);
    s->setValue(d.design);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setTickInterval(d.largeStep);
    box->addWidget(s, 0, Qt::AlignHCenter);
    row->addWidget(f);
    connect(s, &QSlider::valueChanged, this, &MainWindow::SliderPositionsChanged);
    return s;
  };
  slider2_ = add("Frame_Contrast", "Contrast", "Slider2", kContrastSlider);
  slider3_ = add("Frame_Backlight", "Backlight", "Slider3", kBacklightSlider);
  slider4_ = add("Frame_Refresh", "Refresh", "Slider4", kRefreshSlider);
  slider1_ = add("Frame_Scrolling", "Scrolling", "Slider1", kScrollingSlider);

  connect(slider1_, &QSlider::valueChanged, this, [this](int v) {
    ctx_.shell.ScrollingChanged(v);
    SyncShell();
  });
  connect(slider2_, &TrackingSlider::used, this, [this](int v) {
    ctx_.shell.ContrastPointerMove(v);
    SyncShell();
  });
  connect(slider3_, &TrackingSlider::used, this, [this](int v) {
    ctx_.shell.BacklightPointerMove(v);
    SyncShell();
  });
  connect(slider4_, &TrackingSlider::used, this, [this](int v) {
    ctx_.shell.RefreshPointerMove(v);
    SyncShell();
  });
}

void MainWindow::BuildSysteme() {
  auto* col = new QVBoxLayout(systeme_);
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(2);

  QGroupBox* mem = Frame(systeme_, "Frame_Memoire", QStringLiteral("Mémoire"));
  auto* memGrid = new QGridLayout(mem);
  const struct {
    const char *name, *caption;
  } memButtons[] = {{"sys_mem_tot", "&Totale"},    {"sys_mem_uti", "Ut&ilisée"},
                    {"sys_mem_lib", "&Libre"},     {"sys_memp_tot", "Pag. tot."},
                    {"sys_memp_uti", "Pag. Uti."}, {"sys_memp_lib", "Pag. Lib."}};
  for (int i = 0; i < 6; ++i)
    memGrid->addWidget(Button(mem, memButtons[i].name, QString::fromUtf8(memButtons[i].caption)),
                       i / 3, i % 3);
  col->addWidget(mem);

  QGroupBox* misc = Frame(systeme_, "Frame_Divers_systeme", QStringLiteral("Divers"));
  auto* miscGrid = new QGridLayout(misc);
  miscGrid->addWidget(Button(misc, "sys_date", QStringLiteral("&Date")), 0, 0);
  miscGrid->addWidget(Button(misc, "sys_heure", QStringLiteral("&Heure")), 0, 1);
  sysIpext_ =
      Button(misc, "sys_ipext", QStringLiteral("&IP externe"), QStringLiteral("Votre IP externe"));
  sysIpext_->setEnabled(false);  // until a prefix to exclude is given
  miscGrid->addWidget(sysIpext_, 0, 2);
  miscGrid->addWidget(Button(misc, "sys_uptime", QStringLiteral("&UpTime"),
                             QStringLiteral("Temps depuis lequel Windows est démarré")),
                      1, 0);
  miscGrid->addWidget(
      Button(misc, "sys_upload", QStringLiteral("U&pload"), QStringLiteral("Total d'upload")), 1,
      1);
  miscGrid->addWidget(Button(misc, "sys_download", QStringLiteral("D&ownload"),
                             QStringLiteral("Total de download")),
                      1, 2);
  auto* check1 = new QCheckBox(QStringLiteral("Exclure IP locale"), misc);
  check1->setObjectName(QStringLiteral("Check1"));
  check1->setAccessibleName(check1->text());
  miscGrid->addWidget(check1, 2, 0, 1, 3);
  connect(check1, &QCheckBox::clicked, this, &MainWindow::ExcludeIpClicked);
  col->addWidget(misc);

  QGroupBox* disks = Frame(systeme_, "Frame_Disques", QStringLiteral("Disque(s)"));
  auto* diskGrid = new QGridLayout(disks);
  comboDisque_ = Combo(disks, "Combo_Disque", QStringLiteral("Disques"), false);
  diskGrid->addWidget(comboDisque_, 0, 0, 1, 2);
  QPushButton* inser = Button(disks, "sys_inser", QStringLiteral("Insérer"));
  connect(inser, &QPushButton::clicked, this, &MainWindow::DiskInsertClicked);
  diskGrid->addWidget(inser, 0, 2);
  const char* kinds[] = {"Libre", "Utilise", "Total"};
  for (int i = 0; i < 3; ++i) {
    QRadioButton* o =
        Option(disks, QStringLiteral("Type_Disque_%1").arg(i), QString::fromUtf8(kinds[i]));
    o->setChecked(i == 0);
    typeDisque_[i] = o;
    diskGrid->addWidget(o, 1, i);
  }
  col->addWidget(disks);
  col->addStretch(1);

  const struct {
    const char *button, *token;
  } inserts[] = {{"sys_mem_tot", "mem_t"},   {"sys_mem_uti", "mem_u"},   {"sys_mem_lib", "mem_l"},
                 {"sys_memp_tot", "memp_t"}, {"sys_memp_uti", "memp_u"}, {"sys_memp_lib", "memp_l"},
                 {"sys_date", "date"},       {"sys_heure", "time"},      {"sys_ipext", "ipext"}};
  for (const auto& i : inserts) ConnectInsertButton(systeme_, i.button, i.token);
}

void MainWindow::BuildMbm() {
  auto* col = new QVBoxLayout(mbm_);
  col->setContentsMargins(2, 2, 2, 2);
  const struct {
    const char *frame, *title, *list, *listName, *button;
  } sensors[] = {{"Frame11", "Températures", "mbm_temp", "Températures", "mbm_inser_temp"},
                 {"Frame7", "Tensions", "mbm_volt", "Tensions", "mbm_inser_volt"},
                 {"Fan", "Ventilateurs", "mbm_fan", "Ventilateurs", "mbm_inser_fan"}};
  for (const auto& s : sensors) {
    QGroupBox* f = Frame(mbm_, s.frame, QString::fromUtf8(s.title));
    auto* row = new QHBoxLayout(f);
    row->addWidget(Combo(f, s.list, QString::fromUtf8(s.listName), false), 1);
    row->addWidget(Button(f, s.button, QStringLiteral("Inserer")));
    col->addWidget(f);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(Button(mbm_, "mbm_frequence", QStringLiteral("Frequence")));
  row->addWidget(Button(mbm_, "mbm_charge", QStringLiteral("Charge CPU")));
  col->addLayout(row);
  col->addStretch(1);
  ConnectMbmButtons();
}

void MainWindow::BuildWinamp() {
  auto* col = new QVBoxLayout(winamp_);
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(2);

  QGroupBox* tag = Frame(winamp_, "Frame_ID3Tag", QStringLiteral("ID3Tag"));
  auto* tagGrid = new QGridLayout(tag);
  const struct {
    const char *name, *caption;
  } tags[] = {{"winamp_titre", "Titre"},
              {"winamp_artist", "Artiste"},
              {"winamp_album", "Album"},
              {"winamp_annee", "Annee"},
              {"winamp_genre", "Genre"}};
  for (int i = 0; i < 5; ++i)
    tagGrid->addWidget(Button(tag, tags[i].name, QString::fromUtf8(tags[i].caption)), i / 3, i % 3);
  auto* label = new QLabel(QStringLiteral("Si l'ID3Tag est vide, afficher :"), tag);
  label->setObjectName(QStringLiteral("winamp_Label"));
  tagGrid->addWidget(label, 2, 0, 1, 3);
  const char* options[] = {"rien", "le nom de fichier", "le chemin complet"};
  for (int i = 0; i < 3; ++i) {
    QRadioButton* o =
        Option(tag, QStringLiteral("Winamp_Option_%1").arg(i), QString::fromUtf8(options[i]));
    o->setChecked(i == 0);
    tagGrid->addWidget(o, i == 2 ? 4 : 3, i == 1 ? 1 : 0, 1, i == 0 ? 1 : 2);
  }
  col->addWidget(tag);

  QGroupBox* misc = Frame(winamp_, "Frame_Divers_winamp", QStringLiteral("Divers"));
  auto* miscGrid = new QGridLayout(misc);
  const struct {
    const char *name, *caption;
  } infos[] = {{"winamp_bitrate", "Bitrate"},
               {"winamp_samplerate", "Samplerate"},
               {"winamp_t_total", "Temps total"},
               {"winamp_t_ecoule", "Temps écoulé"},
               {"winamp_t_restant", "Temps restant"},
               {"winamp_total_playlist", "Total playlist"},
               {"winamp_position", "Position dans la playlist"}};
  for (int i = 0; i < 7; ++i)
    miscGrid->addWidget(Button(misc, infos[i].name, QString::fromUtf8(infos[i].caption)), i / 3,
                        i % 3, 1, i == 6 ? 2 : 1);
  col->addWidget(misc);

  auto* pathRow = new QHBoxLayout;
  winampChemin_ =
      Edit(winamp_, QStringLiteral("winamp_chemin"), QStringLiteral("Chemin de winamp"));
  pathRow->addWidget(winampChemin_, 1);
  pathRow->addWidget(Button(winamp_, "Command2", QStringLiteral("Parcourir")));
  col->addLayout(pathRow);
  col->addStretch(1);
  ConnectWinampPanel();
}

void MainWindow::BuildDivers() {
  auto* col = new QVBoxLayout(divers_);
  col->setContentsMargins(2, 2, 2, 2);

  QGroupBox* seti = Frame(divers_, "Frame_Seti", QStringLiteral("Seti Commander"));
  auto* setiGrid = new QGridLayout(seti);
  setiGrid->addWidget(Button(seti, "divers_seti_progress", QStringLiteral("Progression")), 0, 0);
  setiGrid->addWidget(Button(seti, "divers_seti_cache", QStringLiteral("WUs en cache")), 0, 1);
  setiGrid->addWidget(Button(seti, "divers_seti_fini", QStringLiteral("WUs finies")), 0, 2);
  setiChemin_ =
      Edit(seti, QStringLiteral("seti_chemin"), QStringLiteral("Chemin de seti commander"));
  setiGrid->addWidget(setiChemin_, 1, 0, 1, 2);
  QPushButton* browse = Button(seti, "Command3", QStringLiteral("Parcourir ..."));
  connect(browse, &QPushButton::clicked, this, &MainWindow::BrowseSeti);
  setiGrid->addWidget(browse, 1, 2);
  // Every change, typed or set, takes the folder and saves the settings at once.
  connect(setiChemin_, &QLineEdit::textChanged, this, [this](const QString& text) {
    ApplySetiPath(ToCp1252(text), ctx_.settings, ctx_.store);
  });
  col->addWidget(seti);

  QGroupBox* bars = Frame(divers_, "Frame_Bargraphs", QStringLiteral("Bargraphs : "));
  auto* barGrid = new QGridLayout(bars);
  auto* fillLabel = new QLabel(QStringLiteral("Caractère plein : "), bars);
  fillLabel->setObjectName(QStringLiteral("Label_plein"));
  QComboBox* fill = combo1_ = Combo(bars, "Combo1", QStringLiteral("Caractère plein"), true);
  fill->addItems({"#", ">", "<", "|", "*", " ", "-", "."});
  fillLabel->setBuddy(fill);
  auto* emptyLabel = new QLabel(QStringLiteral("Caractère vide : "), bars);
  emptyLabel->setObjectName(QStringLiteral("Label_vide"));
  QComboBox* empty = combo2_ = Combo(bars, "Combo2", QStringLiteral("Caractère vide"), true);
  empty->addItems({" ", "-", ".", "#", ">", "<", "|"});
  emptyLabel->setBuddy(empty);
  barGrid->addWidget(fillLabel, 0, 0);
  barGrid->addWidget(fill, 0, 1);
  barGrid->addWidget(emptyLabel, 1, 0);
  barGrid->addWidget(empty, 1, 1);
  command4_ = Button(bars, "Command4", QStringLiteral("Appliquer"));
  barGrid->addWidget(command4_, 2, 1);
  connect(command4_, &QPushButton::clicked, this, &MainWindow::ApplyBargraphStrings);
  // Only the fill box previews the bar on the button; the empty box has no preview.
  connect(fill, &QComboBox::editTextChanged, this, [this] {
    const QString caption = FromCp1252(
        BargraphCaption(ToCp1252(combo1_->currentText()), ToCp1252(combo2_->currentText())));
    command4_->setText(caption);
    command4_->setAccessibleName(caption);
  });
  col->addWidget(bars);
  col->addStretch(1);

  const struct {
    const char *button, *token;
  } inserts[] = {{"divers_seti_progress", "seti_progress"},
                 {"divers_seti_cache", "seti_cache"},
                 {"divers_seti_fini", "seti_fini"}};
  for (const auto& i : inserts) ConnectInsertButton(divers_, i.button, i.token);
}

void MainWindow::BuildTextColumn(QWidget* central) {
  frame3_ = new QWidget(central);
  frame3_->setObjectName(QStringLiteral("Frame3"));
  frame3_->setGeometry(TwipsToPixels(5400), TwipsToPixels(-600), TwipsToPixels(3600),
                       TwipsToPixels(6345));

  shape1_ = new QFrame(frame3_);
  shape1_->setObjectName(QStringLiteral("Shape1"));
  Fill(shape1_, Qt::black);
  shape2_ = new QFrame(frame3_);
  shape2_->setObjectName(QStringLiteral("Shape2"));
  Fill(shape2_, QColor(0, 64, 0));
  lcdText_ = new QLabel(frame3_);
  lcdText_->setObjectName(QStringLiteral("LCDText"));
  lcdText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lcdText_->setTextFormat(Qt::PlainText);
  lcdText_->setWordWrap(false);
  lcdText_->setAccessibleDescription(QStringLiteral("Aperçu"));
  QPalette p = lcdText_->palette();
  p.setColor(QPalette::WindowText, ToColor(kPreviewTextDesign));
  lcdText_->setPalette(p);
  Fill(lcdText_, ToColor(kPreviewBackDesign));
  // Design place: the 20 x 4 preview.
  const PreviewLayout design = *PreviewLayoutFor(20, 4);
  Place(shape1_, design.shape1);
  Place(shape2_, design.shape2);
  Place(lcdText_, design.lcdText);
  lcdText_->setFont(PreviewFontFor(lcdText_->size(), 20, 4));

  const int top = TwipsToPixels(2700);
  for (int i = 0; i < 4; ++i) {
    text5_[i] =
        Edit(frame3_, QStringLiteral("Text5_%1").arg(i), QStringLiteral("Ligne %1").arg(i + 1));
    text5_[i]->setGeometry(6, top + i * 26, 186, 22);
    text5_[i]->installEventFilter(this);
    text1_[i] = Edit(frame3_, QStringLiteral("Text1_%1").arg(i),
                     QStringLiteral("Mode ligne %1").arg(i + 1));
    text1_[i]->setText(QStringLiteral("1"));
    text1_[i]->setGeometry(198, top + i * 26, 32, 22);
  }
  QPushButton* apply = Button(frame3_, "Command1", QStringLiteral("&Appliquer"));
  apply->setGeometry(130, top + 4 * 26 + 2, 100, 26);
  connect(apply, &QPushButton::clicked, this, &MainWindow::ApplyLinesClicked);

  auto* label5 = new QLabel(QStringLiteral("Alpha 2.0"), frame3_);
  label5->setObjectName(QStringLiteral("Label5"));
  QFont bold = label5->font();
  bold.setBold(true);
  label5->setFont(bold);
  QPalette red = label5->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  label5->setPalette(red);
  label5->setGeometry(6, top + 4 * 26 + 6, 100, 20);

  auto* image1 = new QLabel(frame3_);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setAccessibleName(QStringLiteral("Pixelune"));
  image1->setPixmap(LogoPixmap());
  image1->setGeometry(72, top + 5 * 26 + 12, 96, 40);

  // Keyboard order down the column: each template, its mode, then "Appliquer".
  QWidget* previous = text5_[0];
  for (int i = 0; i < 4; ++i) {
    if (i > 0) setTabOrder(previous, text5_[i]);
    setTabOrder(text5_[i], text1_[i]);
    previous = text1_[i];
  }
  setTabOrder(previous, apply);
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  const auto& texts = ctx_.shell.StatusTexts();
  // The longest text each panel can hold; the widths follow them.
  const QStringList longest = {
      QStringLiteral("Type : Crystalfontz"), QStringLiteral("@ : 32767"),
      QStringLiteral("Colonnes : 20"),       QStringLiteral("Lignes : 4"),
      QStringLiteral("Refresh : 1000 ms"),   QStringLiteral("Contrast : 15"),
      QStringLiteral("Backlight : 15"),      QStringLiteral("Scrolling : 1000")};
  // The panels sit side by side with narrow gaps, like the design's, so that a larger font
  // fits than the status bar's own wide spacing would allow.
  auto* row = new QWidget(bar);
  row->setObjectName(QStringLiteral("StatusPanels"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kStatusPanelGap);
  for (int i = 0; i < 8; ++i) {
    panels_[i] = new QLabel(FromCp1252(texts[i]), row);
    panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    panels_[i]->setContentsMargins(kStatusTextMargin, 0, 0, 0);
    panels_[i]->setIndent(0);  // a framed label would indent by half an "x" besides the margin
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    panels_[i]->setMinimumWidth(10);
    panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  const int chrome = 2 * panels_[0]->frameWidth() + kStatusTextMargin + kStatusPanelGap;
  const QFont small = StatusBarFont(longest, kClientWidth - kStatusBarMargins, chrome);
  row->setFont(small);
  const QFontMetrics fm(small);
  for (int i = 0; i < 8; ++i)
    layout->addWidget(panels_[i], fm.horizontalAdvance(longest[i]) + chrome);
  bar->addWidget(row, 1);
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
  timer1_->start();
  return true;
}

void MainWindow::ShowSettings() {
  LcdSettings& s = ctx_.settings;
  FillDriveList();
  for (const auto& address : ctx_.store.LoadPortList()) combo3_->addItem(FromCp1252(address));
  combo3_->setCurrentIndex(-1);
  combo3_->setEditText(QString());

  {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(0);
  }
  ShowTab(0);

  if (!mbmPresent_) {
    mbm_->setEnabled(false);
    for (const char* name : {"Frame11", "Frame7", "Fan", "mbm_inser_temp", "mbm_inser_volt",
                             "mbm_inser_fan", "mbm_frequence", "mbm_charge"})
      if (auto* w = mbm_->findChild<QWidget*>(QLatin1String(name))) w->setEnabled(false);
  }
  if (!winampEnabled_)
    for (const char* name :
         {"winamp_titre", "winamp_artist", "winamp_annee", "winamp_album", "winamp_genre",
          "Winamp_Option_0", "Winamp_Option_1", "Winamp_Option_2", "winamp_Label", "winamp_bitrate",
          "winamp_samplerate", "winamp_t_total", "winamp_t_ecoule", "winamp_t_restant",
          "winamp_position", "winamp_total_playlist"})
      if (auto* w = winamp_->findChild<QWidget*>(QLatin1String(name))) w->setEnabled(false);
  if (!setiEnabled_)
    for (const char* name : {"divers_seti_progress", "divers_seti_fini", "divers_seti_cache"})
      if (auto* w = divers_->findChild<QWidget*>(QLatin1String(name))) w->setEnabled(false);

  // Both read the sliders at their design positions: the stored levels go in just after.
  UpdateIndicators("statusbar");
  UpdateIndicators("backlight");

  slider2_->setValue(s.contrast);
  slider3_->setValue(s.backlight);
  slider4_->setValue(s.refresh);
  slider1_->setValue(s.scrolling);  // reacts only when it differs from the design position

  if (s.TypeLCD == kHd44780)
    combo3_->setEditText(QString::number(s.COM));
  else
    port_[s.COM == 1 ? 0 : 1]->setChecked(true);
  colonne_[s.C == 16 ? 0 : 1]->setChecked(true);
  ligne_[s.L == 2 ? 0 : 1]->setChecked(true);
  if (s.TypeLCD >= kZarvik && s.TypeLCD <= kHd44780) typeA_[s.TypeLCD - 1]->setChecked(true);
  if (s.TypeLCD == kHd44780) {
    frame9Port_->setEnabled(true);
    for (QRadioButton* p : port_) {
      p->setEnabled(false);
      ClearOption(p);
    }
  }

  if (winampEnabled_) winampChemin_->setText(FromCp1252(s.rep_winamp + "winamp.exe"));
  if (setiEnabled_) setiChemin_->setText(FromCp1252(s.rep_seti + "seticommander.exe"));
  LayoutPreview();
}

void MainWindow::ShowTab(int index) {
  for (QWidget* p : {zeLcd_, mbm_, reglages_, systeme_, winamp_, divers_}) p->hide();
  if (QWidget* p = PanelForTab(index)) p->show();
}

void MainWindow::LayoutPreview() {
  const LcdSettings& s = ctx_.settings;
  if (const auto state = UpperTemplateBoxState(s.L)) {
    for (QLineEdit* box : {text5_[2], text5_[3]}) {
      box->setEnabled(state->enabled);
      QPalette p = box->palette();
      p.setColor(QPalette::Base, ToColor(state->background));
      box->setPalette(p);
    }
  }
  if (const auto layout = PreviewLayoutFor(s.C, s.L)) {
    Place(shape1_, layout->shape1);
    Place(shape2_, layout->shape2);
    Place(lcdText_, layout->lcdText);
    lcdText_->setFont(PreviewFontFor(lcdText_->size(), s.C, s.L));
  }
}

void MainWindow::UpdateIndicators(const char* selector) {
  ctx_.shell.UpdateIndicators(selector);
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
  if (timer1_ && timer1_->interval() != ctx_.shell.TimerIntervalMs())
    timer1_->setInterval(ctx_.shell.TimerIntervalMs());
}

void MainWindow::SliderPositionsChanged() {
  ctx_.shell.SetSliderPositions(slider1_->value(), slider2_->value(), slider3_->value(),
                                slider4_->value());
}

void MainWindow::UpdatePortControls(int typeIndex) {
  if (typeIndex == 0 || typeIndex == 1) {
    combo3_->setEnabled(false);
    frame9Port_->setEnabled(true);
    for (QRadioButton* p : port_) p->setEnabled(true);
  } else {
    combo3_->setEnabled(true);
    frame9Port_->setEnabled(true);
    for (QRadioButton* p : port_) {
      p->setEnabled(false);
      ClearOption(p);
    }
  }
}

void MainWindow::ApplyDisplayTabClicked() {
  DisplayTabChoice choice;
  choice.type = CheckedIndex(typeA_.data(), 3);
  choice.port = CheckedIndex(port_.data(), 2);
  choice.address = ToCp1252(combo3_->currentText());
  choice.lines = CheckedIndex(ligne_.data(), 2);
  choice.columns = CheckedIndex(colonne_.data(), 2);
  ApplyDisplayTab(
      choice, Templates(),
      {ctx_.settings, ctx_.shell, ctx_.writer, ctx_.engine, ctx_.services.prompts},
      [this] { LayoutPreview(); },
      [this] {
        SyncShell();
        ShowPreview();
      });
}

void MainWindow::ApplyLinesClicked() {
  ctx_.engine.ApplyLines(Templates(), Modes());
}

void MainWindow::Tick() {
  ctx_.engine.RefreshTick();
  ShowPreview();
}

void MainWindow::ShowPreview() {
  // Most ticks draw what is already shown: nothing to convert, nothing to repaint.
  if (ctx_.writer.Preview() == shownPreview_) return;
  shownPreview_ = ctx_.writer.Preview();
  QString text = FromCp1252(shownPreview_);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lcdText_->setText(text);
  lcdText_->setAccessibleName(text);
}

LineTexts MainWindow::Templates() const {
  LineTexts t;
  for (int i = 0; i < 4; ++i) t[i] = ToCp1252(text5_[i]->text());
  return t;
}

LineTexts MainWindow::Modes() const {
  LineTexts m;
  for (int i = 0; i < 4; ++i) m[i] = ToCp1252(text1_[i]->text());
  return m;
}

void MainWindow::NewProfile() {
  for (QLineEdit* box : text5_) box->clear();
  currentLine_.OnBoxFocused(0);
  text5_[0]->setFocus();
}

void MainWindow::OpenProfile() {
  const auto profile = ctx_.profiles.Open();
  if (!profile) return;
  for (int i = 0; i < 4; ++i) {
    text5_[i]->setText(FromCp1252(profile->templates[i]));
    text1_[i]->setText(FromCp1252(profile->modes[i]));
  }
  RestartOpenedLines(ctx_.engine, profile->templates, ctx_.settings.L);
}

void MainWindow::SaveProfile() {
  ctx_.profiles.Save({Templates(), Modes()});
}

void MainWindow::ShowAbout() {
  if (!about_)
    about_ =
        new AboutBox(ctx_.services.fs.SettingsDir(), ctx_.services.fs.PortableSettings(), this);
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void MainWindow::FillDriveList() {
  const std::vector<std::string> entries = ctx_.disks.FillDriveList();
  for (const auto& entry : entries) comboDisque_->addItem(FromCp1252(entry));
  comboDisque_->setCurrentIndex(-1);  // nothing chosen until the user picks a drive
  ctx_.expander.SetDriveEntries(entries);
}

void MainWindow::InsertIntoCurrentLine(const std::string& name, bool withPrefix) {
  TemplateBoxes boxes;
  for (int i = 0; i < 4; ++i) {
    boxes.texts[i] = ToCp1252(text5_[i]->text());
    boxes.enabled[i] = text5_[i]->isEnabled();
  }
  const InsertResult r = withPrefix ? AppendTokenText(boxes, currentLine_, name)
                                    : ::pixelune::InsertToken(boxes, currentLine_, name);
  QLineEdit* box = text5_[r.boxIndex];
  box->setText(FromCp1252(boxes.texts[r.boxIndex]));
  if (r.focus) {
    // What the box's focus event does, also when the window is not active.
    currentLine_.OnBoxFocused(r.boxIndex);
    box->setCursorPosition(static_cast<int>(box->text().size()));
    box->setFocus();
  }
}

void MainWindow::ConnectInsertButton(QWidget* panel, const char* button, const char* token) {
  auto* b = panel->findChild<QPushButton*>(QLatin1String(button));
  const std::string name = token;
  connect(b, &QPushButton::clicked, this, [this, name] { InsertIntoCurrentLine(name); });
}

void MainWindow::DiskInsertClicked() {
  const int option = typeDisque_[0]->isChecked() ? 0 : typeDisque_[1]->isChecked() ? 1 : 2;
  InsertIntoCurrentLine(DiskInsertToken(option, ToCp1252(comboDisque_->currentText())), true);
}

void MainWindow::ExcludeIpClicked() {
  sysIpext_->setEnabled(AskIpExclusionPrefix(ctx_.network, ctx_.services.prompts));
}

void MainWindow::BrowseSeti() {
  const auto path = ctx_.services.prompts.OpenFile(
      "Executable de seti commander (seticommander.exe)|seticommander.exe", 1);
  if (path) setiChemin_->setText(QString::fromStdString(*path));  // a native (UTF-8) path
}

void MainWindow::ApplyBargraphStrings() {
  ctx_.settings.barFill = ToCp1252(combo1_->currentText());
  ctx_.settings.barEmpty = ToCp1252(combo2_->currentText());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    for (int i = 0; i < 4; ++i) {
      if (watched == text5_[i]) {
        currentLine_.OnBoxFocused(i);
        text5_[i]->setCursorPosition(static_cast<int>(text5_[i]->text().size()));
      }
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  timer1_->stop();
  ctx_.serial.CloseSerialChannel();
  if (about_) about_->close();
  e->accept();
  emit unloaded();
}

}  // namespace pixelune
