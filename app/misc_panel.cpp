/*
 * Builds the tab with the Seti inserts, the bargraph characters and the shutdown settings, and
 * passes user actions on as signals. The values live in the widgets: BarFill and BarEmpty read the
 * fields when called and convert them to Windows-1252. There are two ways to set a value from
 * code. ShowSmoothBars and ShowFarewell block the widgets' signals, so showing a state is not
 * reported as a change, while SetSetiPath and SetGoodbyePage let the change through as if the user
 * had typed it.
 */
#include "misc_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "engine/bargraph.h"
#include "widget_kit.h"

namespace pixelune {

MiscPanel::MiscPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("divers"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(2, 2, 2, 2);

  QGroupBox* seti = Frame(this, "Frame_Seti", QStringLiteral("Seti Commander"));
  auto* setiGrid = new QGridLayout(seti);
  const struct {
    const char *name, *caption, *token;
  } inserts[] = {{"divers_seti_progress", "Progression", "seti_progress"},
                 {"divers_seti_cache", "WUs en cache", "seti_cache"},
                 {"divers_seti_fini", "WUs finies", "seti_fini"}};
  // i picks the table row, the grid column and the place in setiInserts_, so another button means
  // changing the table and this bound, and checking the array's size and the row below.
  for (int i = 0; i < 3; ++i) {
    QPushButton* b = Button(seti, inserts[i].name, QString::fromUtf8(inserts[i].caption));
    // The lambda gets its own copy of the token, since the table is local to the constructor and
    // gone before a click.
    const std::string token = inserts[i].token;
    connect(b, &QPushButton::clicked, this, [this, token] { emit insertToken(token, false); });
    setiInserts_[i] = b;
    setiGrid->addWidget(b, 0, i);
  }
  setiPath_ = Edit(seti, QStringLiteral("seti_chemin"), QStringLiteral("Chemin de seti commander"));
  // The field spans columns 0 and 1 and the browse button takes column 2, which lines this row up
  // under the three inserts.
  setiGrid->addWidget(setiPath_, 1, 0, 1, 2);
  QPushButton* browse = Button(seti, "Command3", QStringLiteral("Parcourir ..."));
  // Signal to signal: the panel opens no dialog itself. A chosen path can come back through
  // SetSetiPath.
  connect(browse, &QPushButton::clicked, this, &MiscPanel::browseSetiClicked);
  setiGrid->addWidget(browse, 1, 2);
  // textChanged fires on each edit, not just when the field is left, so receivers also see
  // half-typed paths.
  connect(setiPath_, &QLineEdit::textChanged, this, &MiscPanel::setiPathChanged);
  col->addWidget(seti);

  QGroupBox* bars = Frame(this, "Frame_Bargraphs", QStringLiteral("Bargraphs : "));
  auto* barGrid = new QGridLayout(bars);
  auto* fillLabel = new QLabel(QStringLiteral("Caractère plein : "), bars);
  fillLabel->setObjectName(QStringLiteral("Label_plein"));
  barFill_ = Combo(bars, "Combo1", QStringLiteral("Caractère plein"), true);
  // Suggestions only: the field is editable. Qt makes the first entry of an empty combo current,
  // so the bar starts with "#" as its fill and, from the list below, a space as its empty
  // character.
  barFill_->addItems({"#", ">", "<", "|", "*", " ", "-", "."});
  fillLabel->setBuddy(barFill_);
  auto* emptyLabel = new QLabel(QStringLiteral("Caractère vide : "), bars);
  emptyLabel->setObjectName(QStringLiteral("Label_vide"));
  barEmpty_ = Combo(bars, "Combo2", QStringLiteral("Caractère vide"), true);
  barEmpty_->addItems({" ", "-", ".", "#", ">", "<", "|"});
  emptyLabel->setBuddy(barEmpty_);
  barGrid->addWidget(fillLabel, 0, 0);
  barGrid->addWidget(barFill_, 0, 1);
  barGrid->addWidget(emptyLabel, 1, 0);
  barGrid->addWidget(barEmpty_, 1, 1);
  barApply_ = Button(bars, "Command4", QStringLiteral("Appliquer"));
  barApply_->setAccessibleName(QStringLiteral("Appliquer les caractères du bargraph"));
  barGrid->addWidget(barApply_, 2, 1);
  // Takes effect at once, like the other check boxes: it changes how bars are drawn, not
  // the characters the button applies.
  smoothBars_ = new QCheckBox(QStringLiteral("Barres lisses"), bars);
  smoothBars_->setObjectName(QStringLiteral("barres_lisses"));
  smoothBars_->setAccessibleName(smoothBars_->text());
  smoothBars_->setToolTip(
      QStringLiteral("Sur un HD44780, dessine les barres pixel par pixel avec les caractères "
                     "définis par l'utilisateur"));
  barGrid->addWidget(smoothBars_, 3, 0, 1, 2);
  connect(smoothBars_, &QCheckBox::toggled, this, &MiscPanel::smoothBarsToggled);
  connect(barApply_, &QPushButton::clicked, this, &MiscPanel::bargraphApplied);
  // Only the fill box previews the bar on the button; the empty box has no preview.
  connect(barFill_, &QComboBox::editTextChanged, this, [this] {
    // The connection is made after the lists are filled, so the button reads "Appliquer" until the
    // fill text first changes. The caption takes both fields as they stand at that moment.
    const QString caption = FromCp1252(BargraphCaption(BarFill(), BarEmpty()));
    barApply_->setText(caption);
    // The caption is a picture of the bar; the name keeps saying what the button does.
    barApply_->setAccessibleDescription(QStringLiteral("Aperçu : ") + caption);
  });
  col->addWidget(bars);

  // Read when the window closes or the machine goes to sleep: a change needs no "Appliquer".
  QGroupBox* stop = Frame(this, "Frame_Arret", QStringLiteral("Arrêt et mise en veille"));
  auto* stopGrid = new QGridLayout(stop);
  goodbyePage_ = Edit(stop, QStringLiteral("page_au_revoir"), QStringLiteral("Page d'au revoir"));
  goodbyePage_->setToolTip(
      QStringLiteral("Un profil, écrit sur l'afficheur à l'arrêt et avant la mise en veille ; "
                     "vide : l'afficheur garde sa dernière page"));
  QLabel* pageLabel = BuddyLabel(stop, "Label_au_revoir", QStringLiteral("Page d'au &revoir : "),
                                 QStringLiteral("Page d'au revoir"), goodbyePage_);
  QPushButton* browsePage = Button(stop, "Command_au_revoir", QStringLiteral("Parcourir ..."));
  browsePage->setAccessibleName(QStringLiteral("Parcourir ... : la page d'au revoir"));
  stopGrid->addWidget(pageLabel, 0, 0);
  stopGrid->addWidget(goodbyePage_, 0, 1);
  stopGrid->addWidget(browsePage, 0, 2);
  backlightOff_ =
      new QCheckBox(QStringLiteral("É&teindre le rétroéclairage à l'arrêt et en veille"), stop);
  backlightOff_->setObjectName(QStringLiteral("retro_eteint_arret"));
  // The "&" in the caption marks the access key; an accessible name is plain text, where the mark
  // would be read as a character.
  backlightOff_->setAccessibleName(WithoutAccessKey(backlightOff_->text()));
  backlightOff_->setToolTip(
      QStringLiteral("Sur les afficheurs dont Pixelune commande le rétroéclairage"));
  stopGrid->addWidget(backlightOff_, 1, 0, 1, 3);
  // Connected to textChanged, so SetGoodbyePage is reported too, while ShowFarewell is not.
  connect(goodbyePage_, &QLineEdit::textChanged, this, &MiscPanel::goodbyePageChanged);
  connect(browsePage, &QPushButton::clicked, this, &MiscPanel::browseGoodbyeClicked);
  connect(backlightOff_, &QCheckBox::toggled, this, &MiscPanel::backlightOffToggled);
  col->addWidget(stop);
  col->addStretch(1);
}

void MiscPanel::DisableSetiButtons() {
  // Only the three inserts are disabled; the path field and its browse button stay usable, so a
  // path can still be entered.
  for (QPushButton* b : setiInserts_) b->setEnabled(false);
}

void MiscPanel::SetSetiPath(const QString& path) {
  // Not blocked: setiPathChanged goes out when the text differs from what the field holds, and
  // setting the same path again sends nothing.
  setiPath_->setText(path);
}

void MiscPanel::ShowSmoothBars(bool on) {
  // Holds until the method returns. Without it, setChecked would emit toggled on a change and
  // smoothBarsToggled would go out as for a click.
  const QSignalBlocker block(smoothBars_);
  smoothBars_->setChecked(on);
}

void MiscPanel::ShowFarewell(const QString& page, bool backlightOff) {
  // Each widget needs its own blocker, and both must exist before the first setter runs, or
  // showing the page or the box would send a change signal.
  const QSignalBlocker blockPage(goodbyePage_);
  const QSignalBlocker blockBox(backlightOff_);
  goodbyePage_->setText(page);
  backlightOff_->setChecked(backlightOff);
}

void MiscPanel::SetGoodbyePage(const QString& path) {
  // Unlike ShowFarewell this reports the new path through goodbyePageChanged, and it leaves the
  // backlight box alone.
  goodbyePage_->setText(path);
}

std::string MiscPanel::BarFill() const {
  // currentText is what the field shows, so a typed "=" counts although the list does not offer
  // it. It is also the current text before the button is pressed, not the last one applied.
  return ToCp1252(barFill_->currentText());
}

std::string MiscPanel::BarEmpty() const {
  // The text is not trimmed here, because a space is a valid choice and differs from an empty
  // field.
  return ToCp1252(barEmpty_->currentText());
}

}  // namespace pixelune
