/*
 * Edits a working copy of the page list and hands it to the run only when Apply succeeds. The
 * draft and the condition texts are two vectors sharing one index, so adding, moving and removing
 * change both. Edits go from the fields through TakeFields into the entry at shown_; ShowList
 * rebuilds the list and calls ShowPage, which fills the fields back. filling_ is up while code
 * changes the widgets, so their signals do not write into the draft. A separate object keeps a
 * caption of the pages current with its own timer.
 */
#include "pages_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "widget_kit.h"

namespace pixelune {

PagesDialog::PagesDialog(AppContext& ctx, std::function<Profile()> currentLines, QWidget* parent)
    : QDialog(parent), ctx_(ctx), currentLines_(std::move(currentLines)) {
  setObjectName(QStringLiteral("frmPages"));
  setWindowTitle(QStringLiteral("Pages"));
  // A copy, with each condition turned back into text: closing the dialog drops whatever was not
  // applied.
  draft_ = ctx_.pages.Pages();
  for (const Page& p : draft_) conditions_.push_back(ConditionText(p.condition));

  auto* columns = new QHBoxLayout;
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("lstPages"));
  list_->setAccessibleName(QStringLiteral("Pages, dans l'ordre de leurs tours"));
  auto* listLabel = new QLabel(QStringLiteral("&Pages, dans l'ordre de leurs tours :"), this);
  listLabel->setBuddy(list_);
  auto* left = new QVBoxLayout;
  left->addWidget(listLabel);
  left->addWidget(list_, 1);
  columns->addLayout(left, 1);

  auto* buttons = new QVBoxLayout;
  const auto add = [&](const char* name, const QString& caption, auto slot) {
    QPushButton* b = Button(this, name, caption);
    // Push buttons in a QDialog are auto-default, so Enter typed in a field could otherwise press
    // one of these.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
    return b;
  };
  add("cmdAjouterProfil", QStringLiteral("Ajouter un p&rofil..."), [this] { AddProfile(); });
  add("cmdAjouterLignes", QStringLiteral("Ajouter les lignes en &cours"),
      [this] { AddCurrentLines(); });
  add("cmdMonter", QStringLiteral("&Monter"), [this] { Move(-1); });
  add("cmdDescendre", QStringLiteral("&Descendre"), [this] { Move(1); });
  add("cmdRetirer", QStringLiteral("Re&tirer"), [this] { Remove(); });
  buttons->addStretch(1);
  columns->addLayout(buttons);

  auto* fields = new QFormLayout;
  name_ = Edit(this, QStringLiteral("txtNom"), QStringLiteral("Nom de la page"));
  dwell_ = new QSpinBox(this);
  dwell_->setObjectName(QStringLiteral("spnDuree"));
  dwell_->setAccessibleName(QStringLiteral("Durée de la page en secondes"));
  dwell_->setRange(kMinDwellS, kMaxDwellS);
  dwell_->setSuffix(QStringLiteral(" s"));
  condition_ = Edit(this, QStringLiteral("txtCondition"), QStringLiteral("Condition de la page"));
  condition_->setPlaceholderText(QStringLiteral("toujours ; %%cpu_temp > 70 ~ 2 ; lecture"));
  alert_ = new QCheckBox(
      QStringLiteral("A&lerte : interrompt les tours tant que la condition tient"), this);
  alert_->setObjectName(QStringLiteral("chkAlerte"));
  blink_ = new QCheckBox(QStringLiteral("Faire cli&gnoter le rétroéclairage"), this);
  blink_->setObjectName(QStringLiteral("chkClignote"));
  auto labelled = [&](const QString& caption, QWidget* w) {
    auto* l = new QLabel(caption, this);
    l->setBuddy(w);
    fields->addRow(l, w);
  };
  labelled(QStringLiteral("&Nom :"), name_);
  labelled(QStringLiteral("D&urée :"), dwell_);
  labelled(QStringLiteral("C&ondition :"), condition_);
  fields->addRow(alert_);
  fields->addRow(blink_);

  auto* box = new QDialogButtonBox(this);
  QPushButton* apply = Button(this, "cmdAppliquer", QStringLiteral("&Appliquer"));
  QPushButton* close = Button(this, "cmdFermer", QStringLiteral("&Fermer"));
  box->addButton(apply, QDialogButtonBox::ApplyRole);
  box->addButton(close, QDialogButtonBox::RejectRole);
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* all = new QVBoxLayout(this);
  all->addLayout(columns, 1);
  all->addLayout(fields);
  all->addWidget(box);

  // shown_ still names the page being left when this runs, so its fields are taken first; ShowPage
  // then moves shown_ to the new row.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_) return;
    TakeFields();
    ShowPage(row);
  });
  for (QLineEdit* e : {name_, condition_})
    connect(e, &QLineEdit::textEdited, this, [this] { TakeFields(); });
  connect(dwell_, &QSpinBox::valueChanged, this, [this] { TakeFields(); });
  connect(alert_, &QCheckBox::toggled, this, [this] { TakeFields(); });
  connect(blink_, &QCheckBox::toggled, this, [this] { TakeFields(); });
  ShowList(draft_.empty() ? -1 : 0);
}

// Clearing and refilling the list emits currentRowChanged. Without filling_ that would write the
// old fields into whatever page now sits at shown_, for instance after two pages were swapped.
void PagesDialog::ShowList(int row) {
  filling_ = true;
  list_->clear();
  for (const Page& p : draft_) list_->addItem(FromCp1252(p.name));
  list_->setCurrentRow(row);
  filling_ = false;
  ShowPage(row);
}

// A row outside the draft becomes -1, which disables the fields. The guard matters midway:
// setValue on the dwell would otherwise make TakeFields store the previous page's condition, still
// in its box, under this page.
void PagesDialog::ShowPage(int row) {
  shown_ = row >= 0 && static_cast<std::size_t>(row) < draft_.size() ? row : -1;
  filling_ = true;
  const bool any = shown_ >= 0;
  for (QWidget* w : std::initializer_list<QWidget*>{name_, dwell_, condition_, alert_, blink_})
    w->setEnabled(any);
  if (any) {
    const Page& p = draft_[static_cast<std::size_t>(shown_)];
    name_->setText(FromCp1252(p.name));
    // The spin box clamps to its range, so a dwell outside it shows as the nearest bound, and that
    // value is stored at the next TakeFields.
    dwell_->setValue(p.dwell);
    condition_->setText(FromCp1252(conditions_[static_cast<std::size_t>(shown_)]));
    alert_->setChecked(p.alert);
    blink_->setChecked(p.blink);
    blink_->setEnabled(p.alert);
  } else {
    name_->clear();
    condition_->clear();
  }
  filling_ = false;
}

// Copies all the fields whichever one changed. The condition stays text, since half-typed it need
// not parse; Apply reads it.
void PagesDialog::TakeFields() {
  if (filling_ || shown_ < 0) return;
  const auto i = static_cast<std::size_t>(shown_);
  Page& p = draft_[i];
  p.name = ToCp1252(name_->text());
  p.dwell = dwell_->value();
  conditions_[i] = ToCp1252(condition_->text());
  p.alert = alert_->isChecked();
  blink_->setEnabled(p.alert);
  // Without an alert the page stores no blink, but the box keeps its tick: ticking the alert again
  // before another page is shown brings the blink back.
  p.blink = p.alert && blink_->isChecked();
  if (QListWidgetItem* item = list_->item(shown_)) item->setText(name_->text());
}

void PagesDialog::AddProfile() {
  TakeFields();
  std::string path;
  const auto profile = ctx_.profiles.Open(&path);
  if (!profile) return;
  draft_.push_back(PageFromProfile(path, *profile, ctx_.services.fs.SettingsDir()));
  conditions_.emplace_back();
  ShowList(static_cast<int>(draft_.size()) - 1);
}

void PagesDialog::AddCurrentLines() {
  TakeFields();
  const Profile lines = currentLines_();
  draft_.push_back(PageFromLines(lines.templates, lines.modes, draft_.size() + 1));
  conditions_.emplace_back();
  ShowList(static_cast<int>(draft_.size()) - 1);
}

void PagesDialog::Move(int by) {
  TakeFields();
  const int to = shown_ + by;
  // With nothing selected, moving down gives -1 + 1 = 0, a row that may exist, so shown_ is tested
  // on its own.
  if (shown_ < 0 || to < 0 || static_cast<std::size_t>(to) >= draft_.size()) return;
  std::swap(draft_[static_cast<std::size_t>(shown_)], draft_[static_cast<std::size_t>(to)]);
  std::swap(conditions_[static_cast<std::size_t>(shown_)],
            conditions_[static_cast<std::size_t>(to)]);
  ShowList(to);
}

void PagesDialog::Remove() {
  if (shown_ < 0) return;
  const auto i = static_cast<std::size_t>(shown_);
  draft_.erase(draft_.begin() + static_cast<std::ptrdiff_t>(i));
  conditions_.erase(conditions_.begin() + static_cast<std::ptrdiff_t>(i));
  // The page that slides into the gap is selected, or the new last one: removing row 2 of three
  // gives min(2, 1) = 1. Removing the only page gives -1 and disables the fields.
  ShowList(std::min(shown_, static_cast<int>(draft_.size()) - 1));
}

// Parses into a copy, so a condition that is refused leaves both the draft and the run's pages
// untouched. The first one refused ends the attempt.
void PagesDialog::Apply() {
  TakeFields();
  std::vector<Page> pages = draft_;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto condition = ParseCondition(conditions_[i]);
    if (!condition) {
      ctx_.services.prompts.Message(
          kPagesTitle,
          "La condition de la page " + pages[i].name +
              " n'est pas comprise : " + Excerpt(conditions_[i]) +
              ".\n\rPar exemple \"%%cpu_temp > 70 ~ 2\", \"%%mem_l < 512\" ou \"lecture\" ; "
              "vide, la page montre toujours.",
          PromptIcon::Critical, PromptButtons::Ok);
      ShowList(static_cast<int>(i));
      condition_->setFocus();
      return;
    }
    pages[i].condition = *condition;
  }
  ctx_.pages.SetPages(pages);
  ctx_.pages.SaveOrSay();
}

// Child of the label, so it goes when the label does. The timer is not started here: Update has to
// be called from outside once there is something to say.
PagesCaptionLabel::PagesCaptionLabel(AppContext& ctx, QLabel* label)
    : QObject(label), ctx_(ctx), label_(label), timer_(new QTimer(this)) {
  label_->setObjectName(QStringLiteral("lblPages"));
  label_->setWordWrap(true);
  label_->hide();
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &PagesCaptionLabel::Update);
}

// An empty caption hides the label and stops the timer, so after that only a call from outside can
// bring it back.
void PagesCaptionLabel::Update() {
  const std::string text =
      PagesCaption(ctx_.pages, ctx_.lcdproc, ctx_.services.clock.MonotonicNs());
  label_->setVisible(!text.empty());
  // The time left counts down between ticks: a second's timer only while pages turn.
  if (text.empty())
    timer_->stop();
  else if (!timer_->isActive())
    timer_->start();
  const QString shown = FromCp1252(text);
  if (label_->text() != shown) label_->setText(shown);
}

}  // namespace pixelune
