/*
 * Shows the program's notices, questions and file dialogs with Qt. Texts come in as Windows-1252
 * and are turned into QString on the way to a widget, and typed answers are turned back; file
 * paths go out in the file system's encoding instead. Message, Input and the file dialogs block
 * until answered. OpenFile and SaveFile share FileDialog, which uses translated filter strings and
 * an icon provider that goes by file names.
 */
#include "qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStatusBar>

#include "common/file_filters.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

// Null when no window of the program is active; the dialog then has no parent.
QWidget* DialogParent() {
  return QApplication::activeWindow();
}

}  // namespace

QString PromptText(const std::string& cp1252) {
  QString text = FromCp1252(cp1252);
  // The order matters: a lone \r is replaced last, or "\n\r" would become two line breaks instead
  // of one.
  text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = FromCp1252(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (description.endsWith(QLatin1Char(')')) && open >= 0)
      description = description.left(open) + QLatin1Char('(') + pattern + QLatin1Char(')');
    else
      description += QLatin1String(" (") + pattern + QLatin1Char(')');
    out << description;
  }
  return out;
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  // Anything but a plain file (folders, drives, links to them) is told apart without reading.
  if (!info.isFile()) return QFileIconProvider::icon(info);
  // Matching by extension keeps Qt from opening the file to look at its content, so listing a
  // folder reads none.
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  return QIcon::fromTheme(mime.iconName(), QFileIconProvider::icon(File));
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  if (!info.isFile()) return QFileIconProvider::type(info);
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  // A type with no description shows its MIME name.
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

// Uses the first main window found and does not wait for the user; with none the notice is
// dropped. invokeMethod returns false when the window has no matching ShowNotice.
void QtPrompts::Notice(const std::string& text) {
  constexpr int kShownMs = 15000;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<QMainWindow*>(w)) {
      // The main window gives a notice a place of its own; any other shows it in its bar.
      if (!QMetaObject::invokeMethod(main, "ShowNotice", Q_ARG(QString, FromCp1252(text)),
                                     Q_ARG(int, kShownMs)))
        main->statusBar()->showMessage(FromCp1252(text), kShownMs);
      return;
    }
  }
}

PromptAnswer QtPrompts::Message(const std::string& title, const std::string& text, PromptIcon icon,
                                PromptButtons buttons) {
  QMessageBox box(DialogParent());
  box.setWindowTitle(FromCp1252(title));
  box.setText(PromptText(text));
  // Left to guess, Qt could take a text with < or > in it, such as a quoted condition, for markup.
  box.setTextFormat(Qt::PlainText);
  box.setIcon(icon == PromptIcon::Information ? QMessageBox::Information
              : icon == PromptIcon::Critical  ? QMessageBox::Critical
                                              : QMessageBox::NoIcon);
  if (buttons == PromptButtons::YesNoCancel) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return PromptAnswer::Yes;
    case QMessageBox::No:
      return PromptAnswer::No;
    case QMessageBox::Cancel:
      return PromptAnswer::Cancel;
    default:
      // Escape on a Yes/No/Cancel box is a cancel; on an OK box it is the OK.
      return buttons == PromptButtons::YesNoCancel ? PromptAnswer::Cancel : PromptAnswer::Ok;
  }
}

std::optional<std::string> QtPrompts::Input(const std::string& prompt, const std::string& title,
                                            const std::string& defaultText) {
  bool ok = false;
  const QString value = QInputDialog::getText(DialogParent(), FromCp1252(title), PromptText(prompt),
                                              QLineEdit::Normal, FromCp1252(defaultText), &ok);
  // Cancel gives nullopt, while OK on an empty field gives an empty string.
  if (!ok) return std::nullopt;
  return ToCp1252(value);
}

std::optional<std::string> QtPrompts::OpenFile(const std::string& filter, int filterIndex) {
  return FileDialog(false, filter, filterIndex);
}

std::optional<std::string> QtPrompts::SaveFile(const std::string& filter, int filterIndex) {
  return FileDialog(true, filter, filterIndex);
}

std::optional<std::string> QtPrompts::FileDialog(bool save, const std::string& filter,
                                                 int filterIndex) {
  const QStringList filters = QtNameFilters(filter);
  QFileDialog dialog(DialogParent());
  dialog.setIconProvider(&icons_);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A profile saved over an existing file replaces it without a question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilters(filters);
  // filterIndex counts from 1; 0 or one past the end leaves the dialog on its own choice.
  if (filterIndex >= 1 && filterIndex <= filters.size())
    dialog.selectNameFilter(filters[filterIndex - 1]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const std::string path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  if (!save) return path;
  // A name typed without an extension gets the chosen entry's, so the file is found again
  // under the filter the dialog opens on.
  const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  // chosen counts from 1 as well: the second filter gives 1 + 1 = 2, and one not found gives -1 +
  // 1 = 0.
  return WithDefaultExtension(path, filter, chosen, filterIndex);
}

}  // namespace pixelune
