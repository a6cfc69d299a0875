/*
 * Builds a panel of insert buttons, an untagged-track choice and a path row, and turns their
 * clicks into signals without acting on them itself. The constructor makes the widgets and records
 * the pointers that the later methods use to disable, select or read them.
 */
#include "winamp_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "widget_kit.h"

namespace pixelune {

WinampPanel::WinampPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("winamp"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(2);

  // Makes one insert button, wires it and records it in inserts_, so DisableTrackControls reaches
  // it later. The token is copied into a string that the click handler owns; false says the name
  // comes without its prefix.
  auto insert = [this](QWidget* frame, const char* name, const char* caption, const char* token) {
    QPushButton* b = Button(frame, name, QString::fromUtf8(caption));
    const std::string t = token;
    connect(b, &QPushButton::clicked, this, [this, t] { emit insertToken(t, false); });
    inserts_.push_back(b);
    return b;
  };

  QGroupBox* tag = Frame(this, "Frame_ID3Tag", QStringLiteral("ID3Tag"));
  auto* tagGrid = new QGridLayout(tag);
  // Object name and token are separate because they can differ: winamp_artist inserts
  // winamp_artiste.
  const struct {
    const char *name, *caption, *token;
  } tags[] = {{"winamp_titre", "Titre", "winamp_titre"},
              {"winamp_artist", "Artiste", "winamp_artiste"},
              {"winamp_album", "Album", "winamp_album"},
              {"winamp_annee", "Annee", "winamp_annee"},
              {"winamp_genre", "Genre", "winamp_genre"}};
  // Three to a row: index 4 lands in row 1, column 1.
  for (int i = 0; i < 5; ++i)
    tagGrid->addWidget(insert(tag, tags[i].name, tags[i].caption, tags[i].token), i / 3, i % 3);
  emptyTagLabel_ = new QLabel(QStringLiteral("Si l'ID3Tag est vide, afficher :"), tag);
  emptyTagLabel_->setObjectName(QStringLiteral("winamp_Label"));
  tagGrid->addWidget(emptyTagLabel_, 2, 0, 1, 3);
  const char* options[] = {"rien", "le nom de fichier", "le chemin complet"};
  for (int i = 0; i < 3; ++i) {
    QRadioButton* o =
        Option(tag, QStringLiteral("Winamp_Option_%1").arg(i), QString::fromUtf8(options[i]));
    // Checking the default before connecting keeps construction from emitting
    // emptyTagChoiceChanged.
    o->setChecked(i == 0);
    emptyTagChoice_[i] = o;
    // Options 0 and 1 share row 3, from columns 0 and 1; option 2 goes to row 4.
    tagGrid->addWidget(o, i == 2 ? 4 : 3, i == 1 ? 1 : 0, 1, i == 0 ? 1 : 2);
    connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
      // A switch toggles two options; only the one turned on reports, so listeners get one signal.
      if (on) emit emptyTagChoiceChanged(i);
    });
  }
  TabStopOnChecked(emptyTagChoice_);
  col->addWidget(tag);

  QGroupBox* misc = Frame(this, "Frame_Divers_winamp", QStringLiteral("Divers"));
  auto* miscGrid = new QGridLayout(misc);
  const struct {
    const char *name, *caption, *token;
  } infos[] = {{"winamp_bitrate", "Bitrate", "winamp_bit"},
               {"winamp_samplerate", "Samplerate", "winamp_sample"},
               {"winamp_t_total", "Temps total", "winamp_t_total"},
               {"winamp_t_ecoule", "Temps écoulé", "winamp_t_ecoule"},
               {"winamp_t_restant", "Temps restant", "winamp_t_restant"},
               {"winamp_total_playlist", "Total playlist", "winamp_total"},
               {"winamp_position", "Position dans la playlist", "winamp_position"}};
  // Index 6 is alone on row 2 and spans two columns.
  for (int i = 0; i < 7; ++i)
    miscGrid->addWidget(insert(misc, infos[i].name, infos[i].caption, infos[i].token), i / 3, i % 3,
                        1, i == 6 ? 2 : 1);
  col->addWidget(misc);

  auto* pathRow = new QHBoxLayout;
  path_ = Edit(this, QStringLiteral("winamp_chemin"), QStringLiteral("Chemin de winamp"));
  pathRow->addWidget(path_, 1);
  browse_ = Button(this, "Command2", QStringLiteral("Parcourir"));
  pathRow->addWidget(browse_);
  col->addLayout(pathRow);
  col->addStretch(1);

  connect(path_, &QLineEdit::returnPressed, this, &WinampPanel::pathEntered);
  connect(browse_, &QPushButton::clicked, this, &WinampPanel::browseClicked);
}

void WinampPanel::DisableTrackControls() {
  for (QPushButton* b : inserts_) b->setEnabled(false);
  for (QRadioButton* o : emptyTagChoice_) o->setEnabled(false);
  emptyTagLabel_->setEnabled(false);
}

// Values outside 0 to 2 leave the choice as it is. Selecting a different option emits
// emptyTagChoiceChanged just as a click does, while reselecting the current one emits nothing.
void WinampPanel::ShowEmptyTagChoice(int choice) {
  if (choice >= 0 && choice < static_cast<int>(emptyTagChoice_.size()))
    emptyTagChoice_[static_cast<std::size_t>(choice)]->setChecked(true);
}

void WinampPanel::SetPathText(const QString& path) {
  path_->setText(path);
}

QString WinampPanel::PathText() const {
  return path_->text();
}

}  // namespace pixelune
