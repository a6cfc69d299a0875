/*
 * Shows the setup wizard as a chain of separate windows, one for each page. SetupWizard holds the
 * state and decides every transition; the windows only display its views and hand back what was
 * chosen. A button or the close box calls one transition on wizard_ and then Follow(), which
 * compares the wizard's page with the one shown, builds and shows the new window, and retires the
 * old one. When the wizard reaches its main-window or ended state there is no next window, and a
 * signal tells the owner. A new transition must likewise be followed by Follow(), or the screen
 * stays on the old page.
 */
#include "wizard_pages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "common/controllers.h"
#include "port_widget.h"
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
  // Enter therefore goes forward on each page. The row has no parent yet: the caller's addLayout()
  // takes it over.
  right->setDefault(true);
  return row;
}

// The checked option's place in `options`, or -1.
template <std::size_t N>
int CheckedIndex(const std::array<QRadioButton*, N>& options) {
  // Null slots are passed over, since BuildWelcome fills its array by type number and a gap in the
  // numbers would leave one empty.
  for (std::size_t i = 0; i < N; ++i)
    if (options[i] && options[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

}  // namespace

WizardPageWindow::WizardPageWindow(const QString& name, const QString& caption)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(name);
  setWindowTitle(caption);
  setAccessibleName(caption);
  // Closing only hides the window; WizardFlow owns it and deletes it in Follow() or in its
  // destructor.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void WizardPageWindow::FitToContent() {
  QLayout* l = layout();
  // The window is not shown yet, so the layout has to be worked out now for its sizes to be right.
  // A page must have its layout before this call.
  l->activate();
  // At least the designed size; wider and taller when the font needs it, wrapped sentences
  // included, and free to grow.
  const QSize least = l->totalMinimumSize();
  // Width is settled first because wrapped text gets its height from it. If the content needs at
  // least 210 x 250 but its sentences take 265 at the final width of 210, the minimum becomes 210
  // x 265.
  const int width = std::max(kPageSize.width(), least.width());
  const int height =
      std::max(least.height(), l->hasHeightForWidth() ? l->totalHeightForWidth(width) : 0);
  setMinimumSize(width, height);
  // The designed height applies to the opening size only; the minimum set above lets the user
  // shrink the page down to its content.
  resize(width, std::max(height, kPageSize.height()));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // The screen's own origin is added because it need not be at 0, 0. This follows resize(), as
    // it uses the final size.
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
  // Pages have no parent, so nothing else would delete the current one. The pointer is null before
  // Start() and after the last page.
  delete page_;
}

void WizardFlow::Start() {
  // shown_ starts as Ended, so the first Follow() sees any other page as a change and opens it.
  Follow();
}

void WizardFlow::Follow() {
  const WizardPage now = wizard_.Page();
  // A transition that stays on the same page keeps its window, with whatever the user has entered
  // there.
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
    // Not deleted at once: Follow() usually runs inside a click or close handler of this very
    // page.
    page_->deleteLater();
  }
  page_ = next;
  // Signalled last, when page_ is already null and the old window hidden, so a listener finds the
  // wizard off the screen.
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
  // Each option at its type number less one, as its name says.
  std::array<QRadioButton*, kControllerRows.size()> types{};
  for (const ControllerRow& row : kControllerRows) {
    QRadioButton* o =
        Option(frame, QStringLiteral("T_LCD_%1").arg(row.type - 1), FromCp1252(row.welcome));
    // Type numbers start at 1 and the wizard's selection at 0: type 1 is T_LCD_0, checked when the
    // selection is 0. If no row matches, nothing is checked and Next passes -1.
    o->setChecked(row.type - 1 == selected);
    options->addWidget(o);
    if (row.type >= 1 && static_cast<std::size_t>(row.type) <= types.size())
      types[static_cast<std::size_t>(row.type - 1)] = o;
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
  // The array is copied into the handler because the local one is gone by the time of the click;
  // the buttons live as long as the page.
  connect(next, &QPushButton::clicked, this, [this, types] {
    wizard_.NextFromWelcome(CheckedIndex(types));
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
  // Only the controls of the type's port: its transport's widget, as the LCD tab has it.
  auto* inner = new QVBoxLayout(frame);
  PortWidget* ports = MakePortWidget(view.port, PortPlace::kWizard, {i2c_, prompts_}, frame);
  ports->FillAddressList(view.addresses);
  ports->Load(wizard_.Settings());
  ports->Choose(ControllerFor(wizard_.Settings().TypeLCD));
  inner->addWidget(ports);
  col->addWidget(frame);
  col->addStretch(1);
  QPushButton* back = Button(page, "Command1", QStringLiteral("<< &Retour"));
  QPushButton* next = Button(page, "Command2", QStringLiteral("&Suivant >>"));
  col->addLayout(ButtonRow(back, next));
  // Going back hands the wizard nothing from the controls, unlike Next.
  connect(back, &QPushButton::clicked, this, [this] {
    wizard_.BackFromPort();
    Follow();
  });
  // The entry is read at the click, so it holds the latest input. The port widget is a child of
  // the frame and lives as long as this button.
  connect(next, &QPushButton::clicked, this, [this, ports] {
    wizard_.NextFromPort(ports->Entry());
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
  std::array<QRadioButton*, 2> lineChoices{}, columnChoices{};
  for (std::size_t i = 0; i < 2; ++i) {
    // Index 0 means 2 lines or 16 columns, index 1 means 4 or 20; a 4 x 20 display reaches
    // Finish() as 1, 1. Each set has its own frame as parent, which keeps the two choices
    // exclusive separately.
    lineChoices[i] = Option(frame2, QStringLiteral("Ma_Ligne_%1").arg(i),
                            i == 0 ? QStringLiteral("2") : QStringLiteral("4"));
    lines->addWidget(lineChoices[i]);
    columnChoices[i] = Option(frame3, QStringLiteral("ma_colonne_%1").arg(i),
                              i == 0 ? QStringLiteral("16") : QStringLiteral("20"));
    // Only the columns start with a choice. Until the user picks a line count, Finish() receives
    // -1 for it.
    columnChoices[i]->setChecked(i == 0);
    cols->addWidget(columnChoices[i]);
  }
  structure->addWidget(frame2);
  structure->addWidget(frame3);
  col->addWidget(frame1);
  QComboBox* charset = nullptr;
  // Without character sets the frame is left out and charset stays null, which the finish handler
  // turns into -1. The handler copies the pointer, so it must be connected after this.
  if (!view.charsets.empty()) col->addWidget(CharsetFrame(page, "Frame4", charset, view.charsets));
  col->addStretch(1);
  QPushButton* back = Button(page, "Command1", QStringLiteral("<< &Retour"));
  QPushButton* finish = Button(page, "Command2", QStringLiteral("&Terminer"));
  col->addLayout(ButtonRow(back, finish));
  connect(back, &QPushButton::clicked, this, [this] {
    wizard_.BackFromGeometry();
    Follow();
  });
  connect(finish, &QPushButton::clicked, this, [this, lineChoices, columnChoices, charset] {
    wizard_.Finish(CheckedIndex(lineChoices), CheckedIndex(columnChoices),
                   charset ? charset->currentIndex() : -1);
    Follow();
  });
  return page;
}

}  // namespace pixelune
