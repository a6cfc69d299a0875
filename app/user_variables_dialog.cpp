/*
 * Edits a working list of variables through a form and can try one out before it is kept. The form
 * and listed_ are separate: selecting a row copies the variable into the form, and FromForm turns
 * the form back into a checked variable for adding, changing or testing. Add, Change and Remove
 * touch only listed_, and Apply hands that list to the shared variables. A test runs its own
 * fetcher, pumped by a timer on the dialog's thread until EndTest drops it. Model strings are
 * Windows-1252 and are converted at the widgets.
 */
#include "user_variables_dialog.h"

#include <QCheckBox>
#include <QComboBox>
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
namespace {

// "Tester" asks again this often while the fetch runs; only while a test runs.
constexpr int kTrialPollMs = 20;

// A kind that is not in the table shows its raw name instead of a caption, so the row still says
// what the variable holds.
QString ListEntry(const UserVariable& v) {
  const UserVariableKind* k = FindUserVariableKind(v.kind);
  return FromCp1252(v.Token()) + QStringLiteral("  (") +
         (k ? FromCp1252(std::string(k->caption)) : FromCp1252(v.kind)) + QStringLiteral(")");
}

}  // namespace

// BuildForm has to come first, as the calls after it use its widgets. The closing ShowKindFields
// covers an empty list, where no selection sets the fields' enabled state.
UserVariablesDialog::UserVariablesDialog(UserVariables& variables, Prompts& prompts,
                                         const RegionalSettings& regional,
                                         std::function<void(const std::string&)> insert,
                                         QWidget* parent)
    : QDialog(parent),
      variables_(variables),
      prompts_(prompts),
      regional_(regional),
      insert_(std::move(insert)),
      listed_(variables.Definitions()) {
  setObjectName(QStringLiteral("frmVariables"));
  setWindowTitle(QStringLiteral("Variables de l'utilisateur"));
  BuildForm();
  Fill();
  if (!listed_.empty()) list_->setCurrentRow(0);
  ShowKindFields();
}

UserVariablesDialog::~UserVariablesDialog() = default;

void UserVariablesDialog::BuildForm() {
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("var_liste"));
  list_->setAccessibleName(QStringLiteral("Variables"));
  auto* listLabel = new QLabel(QStringLiteral("&Variables :"), this);
  listLabel->setBuddy(list_);
  left->addWidget(listLabel);
  left->addWidget(list_, 1);
  auto* rowButtons = new QHBoxLayout;
  const struct {
    const char* name;
    const char* caption;
    void (UserVariablesDialog::*slot)();
  } rowActions[] = {{"var_ajouter", "&Ajouter", &UserVariablesDialog::Add},
                    {"var_modifier", "&Modifier", &UserVariablesDialog::Change},
                    {"var_supprimer", "&Supprimer", &UserVariablesDialog::Remove}};
  for (const auto& a : rowActions) {
    QPushButton* b = Button(this, a.name, QString::fromUtf8(a.caption));
    connect(b, &QPushButton::clicked, this, a.slot);
    rowButtons->addWidget(b);
  }
  left->addLayout(rowButtons);
  columns->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* form = new QFormLayout;
  // key lists the kinds a field belongs to, separated by spaces; a field without one applies to
  // all kinds and is never greyed. ShowKindFields and FromForm both read it back from the "key"
  // property, so a name here must equal a kind's name in the table.
  const auto edit = [&](const char* name, const char* caption, const char* key = nullptr) {
    auto* e = Edit(this, QLatin1String(name), WithoutAccessKey(QString::fromUtf8(caption)));
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setBuddy(e);
    form->addRow(label, e);
    if (key) kindRows_.emplace_back(label, e);
    e->setProperty("key", key ? QString::fromLatin1(key) : QString());
    return e;
  };
  const auto spin = [&](const char* name, const char* caption, int low, int high,
                        const QString& special = {}) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    // Qt shows this text in place of the lowest value. The number itself stays: a port shown as
    // "par défaut" reads back as 0, and decimals shown as "telles quelles" as -1.
    if (!special.isEmpty()) s->setSpecialValueText(special);
    s->setAccessibleName(WithoutAccessKey(QString::fromUtf8(caption)));
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setBuddy(s);
    form->addRow(label, s);
    return s;
  };
  name_ = edit("var_nom", "&Nom :");
  kind_ = Combo(this, "var_type", QStringLiteral("Type"), false);
  // The caption is for display; the item data carries the kind's name, which FromForm stores and
  // ShowSelected looks up.
  for (const UserVariableKind& k : UserVariableKinds())
    kind_->addItem(FromCp1252(std::string(k.caption)),
                   QString::fromLatin1(k.name.data(), static_cast<int>(k.name.size())));
  auto* kindLabel = new QLabel(QStringLiteral("&Type :"), this);
  kindLabel->setBuddy(kind_);
  form->addRow(kindLabel, kind_);
  // Connected once the box is filled, because the first item added becomes current and would
  // already send the signal.
  connect(kind_, &QComboBox::currentIndexChanged, this, &UserVariablesDialog::ShowKindFields);
  command_ = edit("var_commande", "&Commande :", "commande");
  path_ = edit("var_fichier", "&Fichier :", "fichier");
  url_ = edit("var_url", "&URL :", "web");
  host_ = edit("var_hote", "&Hôte :", "mqtt");
  port_ = spin("var_port", "P&ort :", 0, 65535, QStringLiteral("par défaut"));
  // The spin helper takes no key, so the port is registered by hand, with the label the helper put
  // in the form.
  kindRows_.emplace_back(form->labelForField(port_), port_);
  port_->setProperty("key", QStringLiteral("mqtt"));
  tls_ = new QCheckBox(QStringLiteral("TL&S"), this);
  tls_->setObjectName(QStringLiteral("var_tls"));
  tls_->setProperty("key", QStringLiteral("mqtt"));
  form->addRow(QString(), tls_);
  // The check box carries its own caption, so there is no label to enable; ShowKindFields tests
  // for the null.
  kindRows_.emplace_back(nullptr, tls_);
  caFile_ = edit("var_fichier_ca", "Fichier des auto&rités (TLS) :", "mqtt");
  topic_ = edit("var_sujet", "Su&jet :", "mqtt");
  user_ = edit("var_utilisateur", "Utilisat&eur :", "web mqtt");
  passwordFile_ = edit("var_mot_de_passe", "Fichier du mot de &passe :", "web mqtt");
  field_ = edit("var_champ", "C&hamp JSON :", "web mqtt");
  interval_ = spin("var_intervalle", "&Intervalle (s) :", 0, 86400, QStringLiteral("par défaut"));
  timeout_ = spin("var_delai", "&Délai (s) :", 0, 3600, QStringLiteral("par défaut"));
  line_ = spin("var_ligne", "&Ligne :", 1, 1000);
  decimals_ = spin("var_decimales", "D&écimales :", -1, 9, QStringLiteral("telles quelles"));
  unit_ = edit("var_unite", "U&nité :");
  placeholder_ = edit("var_attente", "&Attente :");
  // Taken from a default variable, so an untouched form gives the same waiting text as the type
  // does.
  placeholder_->setText(FromCp1252(UserVariable{}.placeholder));
  placeholder_->setToolTip(QStringLiteral("Ce qui s'affiche avant la première valeur"));
  right->addLayout(form);

  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("var_resultat"));
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  right->addWidget(result_);
  auto* actions = new QHBoxLayout;
  testButton_ = Button(this, "var_tester", QStringLiteral("&Tester"),
                       QStringLiteral("Lance la variable une fois et montre sa valeur"));
  connect(testButton_, &QPushButton::clicked, this, &UserVariablesDialog::Test);
  auto* insertButton = Button(this, "var_inserer", QStringLiteral("&Insérer"),
                              QStringLiteral("Ajoute la variable à la ligne en cours"));
  connect(insertButton, &QPushButton::clicked, this, &UserVariablesDialog::Insert);
  auto* apply = Button(this, "var_appliquer", QStringLiteral("A&ppliquer"),
                       QStringLiteral("Enregistre les variables et s'en sert"));
  connect(apply, &QPushButton::clicked, this, &UserVariablesDialog::Apply);
  auto* close = Button(this, "var_fermer", QStringLiteral("&Fermer"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  for (QPushButton* b : {testButton_, insertButton, apply, close}) actions->addWidget(b);
  right->addLayout(actions);
  columns->addLayout(right, 2);

  trialTimer_ = new QTimer(this);
  trialTimer_->setObjectName(QStringLiteral("var_tester_minuterie"));
  trialTimer_->setInterval(kTrialPollMs);
  connect(trialTimer_, &QTimer::timeout, this, &UserVariablesDialog::PumpTest);
  // Connected last, when the widgets that ShowSelected writes to exist.
  connect(list_, &QListWidget::currentRowChanged, this, &UserVariablesDialog::ShowSelected);
}

// Signals are blocked while the rows are rebuilt, so the form does not follow passing selections.
// The old row is selected again after unblocking, which reloads the form from listed_; callers
// must therefore read the form before calling this.
void UserVariablesDialog::Fill() {
  const int row = list_->currentRow();
  list_->blockSignals(true);
  list_->clear();
  for (const UserVariable& v : listed_) list_->addItem(ListEntry(v));
  list_->blockSignals(false);
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
}

void UserVariablesDialog::ShowSelected() {
  const int row = list_->currentRow();
  // With nothing selected the form keeps its contents, so they can still be added as a new
  // variable.
  if (row < 0 || row >= static_cast<int>(listed_.size())) return;
  const UserVariable& v = listed_[static_cast<std::size_t>(row)];
  name_->setText(FromCp1252(v.name));
  const int kind = kind_->findData(FromCp1252(v.kind));
  // findData gives -1 for an unknown kind, which falls back to the first one. Change would then
  // store that kind.
  kind_->setCurrentIndex(std::max(kind, 0));
  command_->setText(FromCp1252(v.command));
  path_->setText(FromCp1252(v.path));
  url_->setText(FromCp1252(v.url));
  host_->setText(FromCp1252(v.host));
  port_->setValue(v.port);
  user_->setText(FromCp1252(v.user));
  passwordFile_->setText(FromCp1252(v.passwordFile));
  tls_->setChecked(v.tls);
  caFile_->setText(FromCp1252(v.caFile));
  topic_->setText(FromCp1252(v.topic));
  field_->setText(FromCp1252(v.field));
  interval_->setValue(v.intervalS);
  timeout_->setValue(v.timeoutS);
  line_->setValue(v.line);
  decimals_->setValue(v.decimals);
  unit_->setText(FromCp1252(v.unit));
  placeholder_->setText(FromCp1252(v.placeholder));
  // The combo box signals only when its index changes, so the fields are also updated here for the
  // case where the kind stays the same.
  ShowKindFields();
}

void UserVariablesDialog::ShowKindFields() {
  const QString kind = kind_->currentData().toString();
  for (const auto& [label, field] : kindRows_) {
    // The key is split into words so that whole names are compared: "web mqtt" matches web and
    // mqtt but not a part of either. A disabled field keeps its text, so switching the kind back
    // brings it into use again.
    const bool on = field->property("key").toString().split(QLatin1Char(' ')).contains(kind);
    field->setEnabled(on);
    if (label) label->setEnabled(on);
  }
}

std::optional<UserVariable> UserVariablesDialog::FromForm() {
  UserVariable v;
  v.name = ToCp1252(name_->text().trimmed());
  v.kind = ToCp1252(kind_->currentData().toString());
  const QString kind = kind_->currentData().toString();
  // Only the fields of the chosen kind are kept: the file stays as a hand would write it.
  const auto take = [&](QLineEdit* e) {
    // A field without a key is kept whatever its state; one with a key counts only while it is
    // enabled for the chosen kind.
    return e->isEnabled() || e->property("key").toString().isEmpty() ? ToCp1252(e->text().trimmed())
                                                                     : std::string();
  };
  v.command = take(command_);
  v.path = take(path_);
  v.url = take(url_);
  v.host = take(host_);
  v.port = port_->isEnabled() ? port_->value() : 0;
  v.user = take(user_);
  v.passwordFile = take(passwordFile_);
  v.tls = tls_->isEnabled() && tls_->isChecked();
  v.caFile = take(caFile_);
  v.topic = take(topic_);
  v.field = take(field_);
  v.intervalS = interval_->value();
  v.timeoutS = timeout_->value();
  v.line = line_->value();
  v.decimals = decimals_->value();
  // Unit and waiting text are not trimmed, unlike the other texts, so a space typed in front of a
  // unit survives.
  v.unit = ToCp1252(unit_->text());
  v.placeholder = ToCp1252(placeholder_->text());
  if (std::string problem = UserVariableProblem(v); !problem.empty()) {
    prompts_.Message(kUserVariablesTitle, "Cette variable ne peut pas servir : " + problem + ".",
                     PromptIcon::Critical, PromptButtons::Ok);
    return std::nullopt;
  }
  return v;
}

void UserVariablesDialog::Add() {
  auto v = FromForm();
  if (!v) return;
  // Names are compared exactly, so two that differ in case count as different.
  if (std::any_of(listed_.begin(), listed_.end(),
                  [&](const UserVariable& o) { return o.name == v->name; })) {
    prompts_.Message(kUserVariablesTitle,
                     "Une variable s'appelle d\xE9j\xE0 " + v->name +
                         ".\n\rChoisissez un autre nom, ou Modifier pour changer celle-ci.",
                     PromptIcon::Critical, PromptButtons::Ok);
    return;
  }
  if (listed_.size() >= kMaxUserVariables) {
    prompts_.Message(kUserVariablesTitle, "Il y a d\xE9j\xE0 le plus de variables possible.",
                     PromptIcon::Critical, PromptButtons::Ok);
    return;
  }
  listed_.push_back(std::move(*v));
  // Fill may select the old row and load it into the form; the next line then moves to the new
  // entry, whose values have been stored by then.
  Fill();
  list_->setCurrentRow(static_cast<int>(listed_.size()) - 1);
}

void UserVariablesDialog::Change() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(listed_.size())) return;
  auto v = FromForm();
  if (!v) return;
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    // The row being changed is left out, so a variable may keep its own name.
    if (static_cast<int>(i) != row && listed_[i].name == v->name) {
      prompts_.Message(kUserVariablesTitle, "Une variable s'appelle d\xE9j\xE0 " + v->name + ".",
                       PromptIcon::Critical, PromptButtons::Ok);
      return;
    }
  }
  listed_[static_cast<std::size_t>(row)] = std::move(*v);
  Fill();
}

void UserVariablesDialog::Remove() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(listed_.size())) return;
  const std::string token = listed_[static_cast<std::size_t>(row)].Token();
  // No and Cancel both leave the list alone.
  if (prompts_.Message(kUserVariablesTitle, "Supprimer la variable " + token + " ?",
                       PromptIcon::None, PromptButtons::YesNoCancel) != PromptAnswer::Yes)
    return;
  listed_.erase(listed_.begin() + row);
  Fill();
  // Selects the entry that moved up into the gap, or the new last one: removing row 2 of three
  // leaves two, and min(2, 1) picks row 1.
  if (!listed_.empty()) list_->setCurrentRow(std::min(row, static_cast<int>(listed_.size()) - 1));
}

// Tests what the form holds, not the selected entry, so edits can be tried before they are added.
// The definition stays in trialDef_ because PumpTest needs it to format the value.
void UserVariablesDialog::Test() {
  auto v = FromForm();
  if (!v) return;
  trialDef_ = *v;
  trial_ = MakeUserVariableFetcher(trialDef_, variables_.Services());
  // Its own timeout ends the run; this bound only guards against a kind that never answers.
  trialLimitMs_ = static_cast<std::int64_t>(TimeoutSOf(trialDef_)) * 1000 + 1000;
  trialClock_.start();
  testButton_->setEnabled(false);
  result_->setText(QStringLiteral("Test en cours…"));
  trialTimer_->start();
  // Pumps at once rather than waiting for the first tick. The button and timer are set before this
  // because the call may already end the test, and EndTest reverses both.
  PumpTest();
}

void UserVariablesDialog::PumpTest() {
  // Ignores a tick that arrives after the test has ended.
  if (!trial_) return;
  const Clock* clock = variables_.Services().clock;
  trial_->Pump(clock ? clock->MonotonicNs() : 0);
  const FetchOutcome& out = trial_->Latest();
  // The text is built before EndTest runs, so nothing is read from the trial after it is dropped.
  if (out.state == FetchOutcome::State::kValue)
    return EndTest(QStringLiteral("Valeur : ") + FromCp1252(ShownText(trialDef_, out, regional_)));
  if (out.state == FetchOutcome::State::kError)
    return EndTest(QStringLiteral("Erreur : ") + FromCp1252(out.text) + QStringLiteral("."));
  if (const std::string awaiting = trial_->Awaiting(); !awaiting.empty())
    return EndTest(QStringLiteral("Pas encore de valeur : ") + FromCp1252(awaiting) +
                   QStringLiteral("."));
  // Checked after the outcomes, so an answer found on the last pass still counts even when the
  // time is up.
  if (trialClock_.elapsed() > trialLimitMs_) EndTest(QStringLiteral("Erreur : pas de réponse."));
}

void UserVariablesDialog::EndTest(const QString& text) {
  trialTimer_->stop();
  trial_.reset();  // a run still going ends with its group
  result_->setText(text);
  testButton_->setEnabled(true);
}

void UserVariablesDialog::Insert() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(listed_.size()) || !insert_) return;
  // Token() begins with "%%" and the callback expects the bare name, so the first two characters
  // are dropped. The listed entry is used, not unsaved edits in the form.
  insert_(listed_[static_cast<std::size_t>(row)].Token().substr(2));
}

void UserVariablesDialog::Apply() {
  variables_.Save(listed_);  // a failure has been said; what is listed is used all the same
  variables_.Set(listed_);
}

}  // namespace pixelune
