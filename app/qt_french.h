#pragma once
// Qt's own texts (standard buttons, file dialogs) in French, like the rest of the program.
class QCoreApplication;

namespace pixelune {

// Loads Qt's French translation whatever the user's locale, and Pixelune's own for the few
// texts it lacks (the file dialogs' "Folder"). False when Qt's is not installed (Debian
// package qt6-translations-l10n): Qt's texts then stay in English.
bool InstallQtFrench(QCoreApplication& app);

}  // namespace pixelune
