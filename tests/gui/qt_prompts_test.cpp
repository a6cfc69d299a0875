#include "qt_prompts.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "gui_rig.h"
#include "helpers/temp_dir.h"
#include "qt_french.h"
#include "shell/profiles.h"

namespace pixelune {
namespace {

TEST(QtPrompts, SentencesJoinedWithLfCrShowAsTwoLines) {
  struct Case {
    std::string in;
    QString out;
  } cases[] = {
      {"Un.\n\rDeux.", QStringLiteral("Un.\nDeux.")},
      {"a\n\rb\n\rc\n\r", QStringLiteral("a\nb\nc\n")},
      {"a\r\nb", QStringLiteral("a\nb")},
      {"a\rb", QStringLiteral("a\nb")},
      {"Param\xE8tres \x80", QStringLiteral("Paramètres €")},
  };
  for (const auto& c : cases) EXPECT_EQ(PromptText(c.in), c.out) << c.in;
}

TEST(QtPrompts, FiltersBecomeQtNameFilters) {
  EXPECT_EQ(
      QtNameFilters(
          "Tous les fichiers (*.*)|*.*|Fichiers texte(*.txt)|*.txt|Fichiers ini (*.ini)|*.ini"),
      (QStringList{"Tous les fichiers (*)", "Fichiers texte(*.txt)", "Fichiers ini (*.ini)"}));
  EXPECT_EQ(QtNameFilters("Executable de winamp (winamp.exe)|winamp.exe"),
            (QStringList{"Executable de winamp (winamp.exe)"}));
  EXPECT_EQ(QtNameFilters("Images|*.png;*.bmp"), (QStringList{"Images (*.png *.bmp)"}));
  EXPECT_EQ(QtNameFilters("dangling"), QStringList{});
}

// The application as main() sets it up, with Qt's own dialogs rather than a desktop's, which
// a headless run does not have anyway.
void FrenchApp() {
  static const bool installed = [] {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    return InstallQtFrench(testkit::App());
  }();
  ASSERT_TRUE(installed) << "qtbase_fr.qm not found (package qt6-translations-l10n)";
}

// Runs `act` on the first modal dialog of type T once it is up, while the prompt waits.
template <class T>
void WhenShown(std::function<void(T*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      poll->stop();
      poll->deleteLater();
      act(d);
    }
  });
  poll->start();
}

// Debian's French file lacks the file dialogs' Type column; Pixelune's own fills it.
TEST(QtPromptsFrench, FileTypesAreFrenchToo) {
  FrenchApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFileIconProvider icons;
#ifdef _WIN32
  // Qt names a folder there as Explorer does.
  EXPECT_EQ(icons.type(QFileInfo(dir.path())), "Dossier de fichiers");
#else
  EXPECT_EQ(icons.type(QFileInfo(dir.path())), "Dossier");
#endif
  EXPECT_EQ(icons.type(QFileInfo("/")), "Lecteur");
  // Debian's file keeps the word where it has one.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Folder"), "Dossier");
}

TEST(QtPromptsFrench, YesNoCancelBoxSpeaksFrench) {
  FrenchApp();
  QStringList texts;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    box->button(QMessageBox::Cancel)->click();
  });
  QtPrompts prompts;
  EXPECT_EQ(prompts.Message("Configuration", "Vos param\xE8tres", PromptIcon::None,
                            PromptButtons::YesNoCancel),
            PromptAnswer::Cancel);
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"&Non", "&Oui", "Annuler"}));
}

TEST(QtPromptsFrench, FileDialogSpeaksFrench) {
  FrenchApp();
  struct Seen {
    QString title, lookIn, fileName, fileType;
    QStringList buttons;
  };
  for (const bool save : {true, false}) {
    Seen seen;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
      seen.title = d->windowTitle();
      seen.lookIn = d->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
      seen.fileName = d->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text();
      seen.fileType = d->findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text();
      for (QAbstractButton* b : d->findChild<QDialogButtonBox*>()->buttons())
        seen.buttons << b->text();
      d->reject();
    });
    QtPrompts prompts;
    const auto path = save ? prompts.SaveFile(kProfileFilter, kProfileFilterIndex)
                           : prompts.OpenFile(kProfileFilter, kProfileFilterIndex);
    EXPECT_FALSE(path);
    seen.buttons.sort();
    EXPECT_EQ(seen.title, save ? "Enregistrer sous" : "Ouvrir");
    EXPECT_EQ(seen.lookIn, "Voir dans :");
    EXPECT_EQ(seen.fileName, "&Nom de fichier :");
    EXPECT_EQ(seen.fileType, "Fichiers de type :");
    EXPECT_EQ(seen.buttons, (QStringList{save ? "&Enregistrer" : "&Ouvrir", "Annuler"}));
  }
}

// The name typed into Qt's save dialog, with the filter entry chosen, and the file it gives.
TEST(QtPromptsFrench, SavedProfileGetsTheChosenEntrysSuffixUnlessTyped) {
  FrenchApp();
  QTemporaryDir dir;
  const struct {
    const char* typed;
    int entry;  // 0-based, as the dialog lists them
    const char* saved;
  } cases[] = {{"prof1", 2, "prof1.ini"},
               {"prof1.txt", 2, "prof1.txt"},
               {"prof2", 1, "prof2.txt"},
               {"prof3", 0, "prof3"}};  // "Tous les fichiers (*)" names no suffix
  for (const auto& c : cases) {
    WhenShown<QFileDialog>([&](QFileDialog* d) {
      d->setDirectory(dir.path());
      d->selectNameFilter(d->nameFilters().at(c.entry));
      d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
      QMetaObject::invokeMethod(d, "accept");  // as the Save button does
    });
    QtPrompts prompts;
    const auto path = prompts.SaveFile(kProfileFilter, kProfileFilterIndex);
    ASSERT_TRUE(path) << c.typed;
    EXPECT_EQ(*path, QFile::encodeName(dir.filePath(QString::fromUtf8(c.saved))).toStdString());
  }
}

// The dialogs never read a file to name its type: a read of /proc/kmsg or a device blocks
// for good. A file whose bytes say PNG but whose name says nothing shows as an unknown type.
TEST(QtPromptsFrench, FileDialogsNameTypesWithoutReadingFiles) {
  FrenchApp();
  testkit::TempDir dir;
  ASSERT_TRUE(dir.Made());
  dir.Write("image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const QFileInfo info(QString::fromStdString((dir / "image").string()));
  ASSERT_EQ(QMimeDatabase().mimeTypeForFile(info).name(), "image/png");  // the bytes say so
  const NameOnlyIconProvider icons;
  EXPECT_EQ(icons.type(info),
            QMimeDatabase().mimeTypeForName("application/octet-stream").comment());
  const QFileInfo folder(QString::fromStdString(dir.str()));
  EXPECT_EQ(icons.type(folder), QFileIconProvider().type(folder));

  bool used = false;
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    used = dynamic_cast<const NameOnlyIconProvider*>(d->iconProvider()) != nullptr;
    d->reject();
  });
  QtPrompts prompts;
  EXPECT_FALSE(prompts.SaveFile(kProfileFilter, kProfileFilterIndex));
  EXPECT_TRUE(used);
}

}  // namespace
}  // namespace pixelune
