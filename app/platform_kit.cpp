#include "platform_kit.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "app_context.h"
#include "common/cp1252.h"

namespace pixelune {
namespace {

std::string ToCp1252(const QString& s) {
  return Utf8ToCp1252(s.toStdString());
}

}  // namespace

std::string QtRegionalSettings::DecimalSeparator() const {
  return ToCp1252(QLocale::system().decimalPoint());
}

std::string QtRegionalSettings::GroupSeparator() const {
  return ToCp1252(QLocale::system().groupSeparator());
}

std::string QtRegionalSettings::ShortDate(const LocalDateTime& t) const {
  return ToCp1252(QLocale::system().toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat));
}

std::string QtRegionalSettings::Time(const LocalDateTime& t) const {
  // The long format carries the seconds; the time zone is not wanted on a display line.
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t')).replace(QLatin1String("  "), QLatin1String(" "));
  return ToCp1252(QTime(t.hour, t.minute, t.second).toString(format.trimmed()));
}

Services DesktopPlatform::Get() {
  return Services{fs_, prompts_, serial_, portIo_, clock_, regional_};
}

}  // namespace pixelune
