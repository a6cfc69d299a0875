#include "wizard_pages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "common/controllers.h"
#include "output/pcf8574.h"
#include "output/pcf8574_bus.h"
#include "shell/shell.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

// The designed size of every page, 2895 x 4215 twips: the least a page takes.
const QSize kPageSize(TwipsToPixels(2895), TwipsToPixels(4215));

enum class Wrap { kNo, kYes };

// Sentences wrap to the page's width; short captions and values keep to one line.
QLabel* Label(QWidget* parent, const char* name, const QString& text, bool bold = false,
              Wrap wrap = Wrap::kNo) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setWordWrap(wrap == Wrap::kYes);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

QHBoxLayout* ButtonRow(QPushButton* left, QPushButton* right) {
  auto* row = new QHBoxLayout;
  row->addWidget(left);
  row->addWidget(right);
  right->setDefault(true);
  return row;
}

// The first page's options are named after their type number less one.
constexpr int kControllerCount = static_cast<int>(kControllerRows.size());

int CheckedIndex(QWidget* page, const QString& prefix, int count) {
  for (int i = 0; i < count; ++i)
    if (auto* o = page->findChild<QRadioButton*>(prefix + QString::number(i)); o && o->isChecked())
      return i;
  return -1;
}

}  // namespace

WizardPageWindow::WizardPageWindow(const QString& name, const QString& caption)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(name);
  setWindowTitle(caption);
  setAccessibleName(caption);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void WizardPageWindow::FitToContent() {
  QLayout* l = layout();
  l->activate();
  // At least the designed size; wider and taller when the font needs it, wrapped sentences
  // included, and free to grow.
  const QSize least = l->totalMinimumSize();
  const int width = std::max(kPageSize.width(), least.width());
  const int height =
      std::max(least.height(), l->hasHeightForWidth() ? l->totalHeightForWidth(width) : 0);
  setMinimumSize(width, height);
  resize(width, std::max(height, kPageSize.height()));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - this->width()) / 2,
         area.top() + (area.height() - this->height()) / 2);
  }
}

void WizardPageWindow::closeEvent(QCloseEvent* e) {
  e->accept();
  if (onCloseBox) onCloseBox();
}

WizardFlow::WizardFlow(LcdSettings& settings, SettingsStore& store, Prompts& prompts, I2cBus& i2c)
    : wizard_(settings, store, prompts), prompts_(prompts), i2c_(i2c) {}

WizardFlow::~WizardFlow() {
  delete page_;
}

void WizardFlow::Start() {
  Follow();
}

void WizardFlow::Follow() {
  const WizardPage now = wizard_.Page();
  if (now == shown_) return;
  shown_ = now;
  WizardPageWindow* next = nullptr;
  if (now == WizardPage::Welcome) next = BuildWelcome();
  if (now == WizardPage::Port) next = BuildPort();
  if (now == WizardPage::Geometry) next = BuildGeometry();
  if (next) {
    next->FitToContent();
    next->onCloseBox = [this] {
      wizard_.Close();
      Follow();
    };
    next->show();
  }
  // The page left behind goes only after the next one is up, so a window is always open.
  if (page_) {
    page_->onCloseBox = nullptr;
    page_->hide();
    page_->deleteLater();
  }
  page_ = next;
  if (now == WizardPage::MainWindow) emit completed();
  if (now == WizardPage::Ended) emit ended();
}

WizardPageWindow* WizardFlow::BuildWelcome() {
  auto* page =
      new WizardPageWindow(QStringLiteral("Accueil"), QStringLiteral("Pixelune - Configuration"));
  auto* col = new QVBoxLayout(page);
  col->addWidget(
      Label(page, "Label1",
            QStringLiteral(
                "Pour faire marcher pixelune, vous devez auparavant configurer votre afficheur."),
            false, Wrap::kYes));
  QGroupBox* frame = Frame(page, "Frame1", QStringLiteral("Type de LCD"));
  auto* options = new QVBoxLayout(frame);
  const int selected = wizard_.Welcome().type;
  for (const ControllerRow& row : kControllerRows) {
    QRadioButton* o =
        Option(frame, QStringLiteral("T_LCD_%1").arg(row.type - 1), FromCp1252(row.welcome));
    o->setChecked(row.type - 1 == selected);
    options->addWidget(o);
  }
  col->addWidget(frame);
  col->addStretch(1);
  QPushButton* quit = Button(page, "Command1", QStringLiteral("&Quitter"));
  QPushButton* next = Button(page, "Command2", QStringLiteral("&Suivant >>"));
  col->addLayout(ButtonRow(quit, next));
  connect(quit, &QPushButton::clicked, this, [this] {
    wizard_.Quit();
    Follow();
  });
  connect(next, &QPushButton::clicked, this, [this, page] {
    const int type = CheckedIndex(page, QStringLiteral("T_LCD_"), kControllerCount);
    wizard_.NextFromWelcome(type);
    Follow();
  });
  return page;
}

WizardPageWindow* WizardFlow::BuildPort() {
  const PortView view = wizard_.Port();
  auto* page =
      new WizardPageWindow(QStringLiteral("Config_2"), QStringLiteral("Pixelune - Configuration"));
  auto* col = new QVBoxLayout(page);
  col->addWidget(Label(page, "Label1", QStringLiteral("Controleur sélectionné :")));
  QLabel* controller = Label(page, "Label2", FromCp1252(view.controller), true);
  controller->setAlignment(Qt::AlignHCenter);
  col->addWidget(controller);
  col->addWidget(
      Label(page, "Label3",
            QStringLiteral(
                "Pour ce type de controleur, vous devez sélectionner un port de communication :"),
            false, Wrap::kYes));
  QGroupBox* frame = Frame(page, "Frame1", FromCp1252(view.frameCaption));
  // Only the controls of the type's port are shown: COM1 and COM2, the address box, or the
  // I2C module's bus (with "Chercher"), address, wiring and backlight polarity.
  auto* inner = new QGridLayout(frame);
  inner->setColumnStretch(1, 1);
  for (int i = 0; i < 2; ++i) {
    QRadioButton* o =
        Option(frame, QStringLiteral("Num_com_port_%1").arg(i), QStringLiteral("COM%1").arg(i + 1));
    o->setChecked(i == view.comIndex);
    o->setVisible(view.serial);
    inner->addWidget(o, i, 0, 1, 3);
  }
  const bool addressShown = !view.serial && !view.i2c;
  auto* combo = Combo(frame, "Combo1",
                      view.address.empty() ? QStringLiteral("Adresse du port parallèle")
                                           : QStringLiteral("Adresse de LCDd"),
                      true);
  for (const auto& address : view.addresses) combo->addItem(FromCp1252(address));
  combo->setCurrentIndex(-1);
  combo->setEditText(FromCp1252(view.address));
  FitWidthTo(combo, QStringLiteral("127.0.0.1:13666"));
  QLabel* comboLabel = BuddyLabel(frame, "Label_adresse", QStringLiteral("Adresse :"),
                                  combo->accessibleName(), combo);
  for (QWidget* w : std::initializer_list<QWidget*>{comboLabel, combo}) w->setVisible(addressShown);
  inner->addWidget(comboLabel, 2, 0);
  inner->addWidget(combo, 2, 1, 1, 2);

  QLineEdit* bus = Edit(frame, QStringLiteral("i2c_bus"), QStringLiteral("Bus I2C"));
  bus->setText(FromCp1252(view.i2cBus));
  FitWidthTo(bus, QStringLiteral("/dev/i2c-10"));
  QPushButton* search = Button(frame, "Chercher", QStringLiteral("Chercher"));
  QComboBox* address = Combo(frame, "i2c_adresse", QStringLiteral("Adresse du module I2C"), false);
  for (int a : kPcf8574Addresses) address->addItem(QString::fromStdString(I2cAddressText(a)), a);
  address->setCurrentIndex(std::max(0, address->findData(view.i2cAddress)));
  QComboBox* wiring = Combo(frame, "i2c_cablage", QStringLiteral("Câblage du module I2C"), false);
  wiring->addItem(QStringLiteral("P0 RS, P4-P7 D4-D7"));
  wiring->addItem(QStringLiteral("P0-P3 D4-D7, P4 RS"));
  wiring->setCurrentIndex(view.i2cWiring == 1 ? 1 : 0);
  auto* inverted = new QCheckBox(QStringLiteral("Rétroéclairage inversé"), frame);
  inverted->setObjectName(QStringLiteral("i2c_retro_inverse"));
  inverted->setAccessibleName(inverted->text());
  inverted->setChecked(view.i2cInverted);
  QLabel* busLabel =
      BuddyLabel(frame, "Label_bus", QStringLiteral("Bus :"), bus->accessibleName(), bus);
  QLabel* addressLabel = BuddyLabel(frame, "Label_i2c_adresse", QStringLiteral("Adresse :"),
                                    address->accessibleName(), address);
  QLabel* wiringLabel = BuddyLabel(frame, "Label_i2c_cablage", QStringLiteral("Câblage :"),
                                   wiring->accessibleName(), wiring);
  inner->addWidget(busLabel, 3, 0);
  inner->addWidget(bus, 3, 1);
  inner->addWidget(search, 3, 2);
  inner->addWidget(addressLabel, 4, 0);
  inner->addWidget(address, 4, 1, 1, 2);
  inner->addWidget(wiringLabel, 5, 0);
  inner->addWidget(wiring, 5, 1, 1, 2);
  inner->addWidget(inverted, 6, 0, 1, 3);
  for (QWidget* w : std::initializer_list<QWidget*>{busLabel, bus, search, addressLabel, address,
                                                    wiringLabel, wiring, inverted})
    w->setVisible(view.i2c);
  connect(search, &QPushButton::clicked, this, [this, bus, address] {
    const std::vector<int> found =
        SearchI2cModulesAndTell(i2c_, prompts_, ToCp1252(bus->text().trimmed()));
    if (!found.empty()) address->setCurrentIndex(std::max(0, address->findData(found.front())));
  });
  col->addWidget(frame);
  col->addStretch(1);
  QPushButton* back = Button(page, "Command1", QStringLiteral("<< &Retour"));
  QPushButton* next = Button(page, "Command2", QStringLiteral("&Suivant >>"));
  col->addLayout(ButtonRow(back, next));
  connect(back, &QPushButton::clicked, this, [this] {
    wizard_.BackFromPort();
    Follow();
  });
  const bool i2c = view.i2c;
  connect(next, &QPushButton::clicked, this, [=, this] {
    if (i2c)
      wizard_.NextFromI2cPort(ToCp1252(bus->text().trimmed()), address->currentData().toInt(),
                              wiring->currentIndex(), inverted->isChecked());
    else
      wizard_.NextFromPort(CheckedIndex(page, QStringLiteral("Num_com_port_"), 2),
                           ToCp1252(combo->currentText()));
    Follow();
  });
  return page;
}

WizardPageWindow* WizardFlow::BuildGeometry() {
  const GeometryView view = wizard_.Geometry();
  auto* page =
      new WizardPageWindow(QStringLiteral("Config_3"), QStringLiteral("pixelune - Configuration"));
  auto* col = new QVBoxLayout(page);
  auto* grid = new QGridLayout;
  grid->addWidget(Label(page, "Label1", QStringLiteral("Controleur : ")), 0, 0);
  grid->addWidget(Label(page, "Label3", FromCp1252(view.controller), true), 0, 1);
  grid->addWidget(Label(page, "Label2", FromCp1252(view.portLabel)), 1, 0);
  grid->addWidget(Label(page, "Label4", FromCp1252(view.port), true), 1, 1);
  col->addLayout(grid);

  QGroupBox* frame1 = Frame(page, "Frame1", QStringLiteral("Structure du LCD : "));
  auto* structure = new QHBoxLayout(frame1);
  QGroupBox* frame2 = Frame(frame1, "Frame2", QStringLiteral("Lignes : "));
  auto* lines = new QVBoxLayout(frame2);
  QGroupBox* frame3 = Frame(frame1, "Frame3", QStringLiteral("Colonnes : "));
  auto* cols = new QVBoxLayout(frame3);
  for (int i = 0; i < 2; ++i) {
    lines->addWidget(Option(frame2, QStringLiteral("Ma_Ligne_%1").arg(i),
                            i == 0 ? QStringLiteral("2") : QStringLiteral("4")));
    QRadioButton* c = Option(frame3, QStringLiteral("ma_colonne_%1").arg(i),
                             i == 0 ? QStringLiteral("16") : QStringLiteral("20"));
    c->setChecked(i == 0);
    cols->addWidget(c);
  }
  structure->addWidget(frame2);
  structure->addWidget(frame3);
  col->addWidget(frame1);
  QComboBox* charset = nullptr;
  if (!view.charsets.empty()) col->addWidget(CharsetFrame(page, "Frame4", charset, view.charsets));
  col->addStretch(1);
  QPushButton* back = Button(page, "Command1", QStringLiteral("<< &Retour"));
  QPushButton* finish = Button(page, "Command2", QStringLiteral("&Terminer"));
  col->addLayout(ButtonRow(back, finish));
  connect(back, &QPushButton::clicked, this, [this] {
    wizard_.BackFromGeometry();
    Follow();
  });
  connect(finish, &QPushButton::clicked, this, [this, page, charset] {
    wizard_.Finish(CheckedIndex(page, QStringLiteral("Ma_Ligne_"), 2),
                   CheckedIndex(page, QStringLiteral("ma_colonne_"), 2),
                   charset ? charset->currentIndex() : -1);
    Follow();
  });
  return page;
}

}  // namespace pixelune
