// The winamp panel's behaviour: its insert buttons, the Winamp path box and browse button,
// and the choice of what an untagged track shows.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main_window.h"
#include "sources/winamp.h"
#include "widget_kit.h"

namespace pixelune {

void MainWindow::ConnectWinampPanel() {
  const struct {
    const char *button, *token;
  } inserts[] = {{"winamp_titre", "winamp_titre"},       {"winamp_artist", "winamp_artiste"},
                 {"winamp_album", "winamp_album"},       {"winamp_annee", "winamp_annee"},
                 {"winamp_genre", "winamp_genre"},       {"winamp_bitrate", "winamp_bit"},
                 {"winamp_samplerate", "winamp_sample"}, {"winamp_t_total", "winamp_t_total"},
                 {"winamp_t_ecoule", "winamp_t_ecoule"}, {"winamp_t_restant", "winamp_t_restant"},
                 {"winamp_position", "winamp_position"}, {"winamp_total_playlist", "winamp_total"}};
  for (const auto& i : inserts) ConnectInsertButton(winamp_, i.button, i.token);

  // Only Enter or a chosen file sets the folder; typing alone changes nothing.
  connect(winampChemin_, &QLineEdit::returnPressed, this, [this] {
    ApplyWinampPath(ToCp1252(winampChemin_->text()), ctx_.settings, ctx_.services.prompts);
  });
  auto* browse = winamp_->findChild<QPushButton*>(QStringLiteral("Command2"));
  connect(browse, &QPushButton::clicked, this, [this] {
    const auto path = ctx_.services.prompts.OpenFile(kWinampBrowseFilter, 1);
    if (!path) return;
    winampChemin_->setText(QString::fromStdString(*path));  // a native (UTF-8) path
    ApplyWinampPath(ToCp1252(winampChemin_->text()), ctx_.settings, ctx_.services.prompts);
  });

  for (int i = 0; i < 3; ++i) {
    auto* option = winamp_->findChild<QRadioButton*>(QStringLiteral("Winamp_Option_%1").arg(i));
    if (option->isChecked()) ctx_.winamp.SetEmptyTagChoice(static_cast<EmptyTagChoice>(i));
    connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) ctx_.winamp.SetEmptyTagChoice(static_cast<EmptyTagChoice>(i));
    });
  }
}

}  // namespace pixelune
