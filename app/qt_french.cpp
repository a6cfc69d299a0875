#include "qt_french.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pixelune {

// translations/pixelune_fr.ts as built by lrelease.
extern const unsigned char kPixeluneFrQm[];
extern const int kPixeluneFrQm_size;

bool InstallQtFrench(QCoreApplication& app) {
  // Our own file first: a translator installed later is asked first, and Debian's file must
  // keep the word on everything it has.
  auto* own = new QTranslator(&app);
  if (own->load(kPixeluneFrQm, kPixeluneFrQm_size))
    QCoreApplication::installTranslator(own);
  else
    delete own;
  auto* translator = new QTranslator(&app);
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString& place : {dir, QStringLiteral("/usr/share/qt6/translations")}) {
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                         QStringLiteral("_"), place)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
  }
  delete translator;
  return false;
}

}  // namespace pixelune
