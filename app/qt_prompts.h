#pragma once
// Message boxes, the input box and the file dialogs with Qt widgets.
#include <QFileIconProvider>
#include <QString>
#include <QStringList>

#include "platform/prompts.h"

class QWidget;

namespace pixelune {

// A Windows-1252 message text as Qt shows it: the "\n\r" between two sentences, and any other
// CR LF, LF CR or lone CR, becomes one line break.
QString PromptText(const std::string& cp1252);

// "Desc|pattern|Desc|pattern" as Qt name filters. A description's own trailing "(...)" is
// replaced by its pattern, and "*.*" becomes "*" so files without a dot are listed too.
QStringList QtNameFilters(const std::string& filter);

// The file dialogs' icons and type names from the file name alone. Qt's own provider reads a
// file's first bytes to guess its type, and a read from /proc/kmsg or a device never returns,
// which froze the dialog as soon as such a folder was typed.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

class QtPrompts : public Prompts {
 public:
  PromptAnswer Message(const std::string& title, const std::string& text, PromptIcon icon,
                       PromptButtons buttons) override;
  std::optional<std::string> Input(const std::string& prompt, const std::string& title,
                                   const std::string& defaultText) override;
  // File names come back as native (UTF-8) paths.
  std::optional<std::string> OpenFile(const std::string& filter, int filterIndex) override;
  std::optional<std::string> SaveFile(const std::string& filter, int filterIndex) override;
  // On the main window's status bar for a while, over its panels.
  void Notice(const std::string& text) override;

 private:
  std::optional<std::string> FileDialog(bool save, const std::string& filter, int filterIndex);

  NameOnlyIconProvider icons_;
};

}  // namespace pixelune
