#pragma once
#include <locale.h>

#include <functional>
#include <string>

#include "platform/regional_settings.h"

namespace pixelune {

// The user's formats from their locale environment (LC_ALL, then LC_NUMERIC or LC_TIME,
// then LANG), read once. Works on its own locale objects, so it does not depend on, or
// change, the process locale the GUI toolkit sets. Unknown locales fall back to "C".
class LinuxRegionalSettings : public RegionalSettings {
 public:
  using Environment = std::function<std::string(const char* name)>;
  // Reads the process environment when env is empty.
  explicit LinuxRegionalSettings(Environment env = {});
  ~LinuxRegionalSettings() override;
  LinuxRegionalSettings(const LinuxRegionalSettings&) = delete;
  LinuxRegionalSettings& operator=(const LinuxRegionalSettings&) = delete;

  std::string DecimalSeparator() const override { return decimal_; }
  std::string GroupSeparator() const override { return group_; }
  std::string Grouping() const override { return grouping_; }
  // The locale's date format, with four-digit years.
  std::string ShortDate(const LocalDateTime& t) const override;
  std::string Time(const LocalDateTime& t) const override;

 private:
  std::string Format(const std::string& format, const LocalDateTime& t) const;

  std::string decimal_ = ".", group_, grouping_;
  locale_t time_ = nullptr;
  std::string timeCodeset_, dateFormat_, timeFormat_;
};

// Text in a locale's character set as Windows-1252.
std::string LocaleTextToCp1252(const std::string& text, const std::string& codeset);

}  // namespace pixelune
