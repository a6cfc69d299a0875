#pragma once
#include <string>

#include "platform/regional_settings.h"

namespace pixelune {

// The user's regional formats from the control panel (GetLocaleInfo), read once.
class WindowsRegionalSettings : public RegionalSettings {
 public:
  WindowsRegionalSettings();
  std::string DecimalSeparator() const override { return decimal_; }
  std::string GroupSeparator() const override { return group_; }
  std::string Grouping() const override { return grouping_; }
  // The user's short date format, with four-digit years.
  std::string ShortDate(const LocalDateTime& t) const override;
  std::string Time(const LocalDateTime& t) const override;

 private:
  std::string decimal_ = ".", group_ = ",", grouping_ = "\3";
  std::wstring datePicture_;
};

// "3;2;0" (the locale's digit grouping) as lconv::grouping bytes: a trailing ";0" repeats the
// last size, its absence stops after the sizes given.
std::string GroupingFromLocale(const std::string& text);

// A date picture with every year field widened to four digits ("dd/MM/yy" → "dd/MM/yyyy").
std::wstring FourDigitYears(const std::wstring& picture);

}  // namespace pixelune
