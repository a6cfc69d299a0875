/*
 * Converts between doubles and the text a user reads or types, with separators taken from the
 * regional settings. The writers all let std::to_chars produce a plain text with "." and then
 * rework it: sign, digit groups and decimal separator. ParseRegionalNumber goes the other way,
 * rebuilding a plain text for std::from_chars, and reuses GroupDigits to check that typed
 * separators sit where RegionalNumber would put them. No state is kept between calls.
 */
#include "engine/number_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace pixelune {
namespace {

// Inserts the group separator into a run of integer digits.
std::string GroupDigits(std::string_view digits, const std::string& grouping,
                        const std::string& separator) {
  // Each byte of grouping is a group size, counted from the right, and the last one repeats. Sizes
  // 3 then 2 turn 1234567 into 12, 34 and 567.
  if (grouping.empty() || separator.empty()) return std::string(digits);
  std::string out;
  std::size_t remaining = digits.size();
  std::size_t gi = 0;
  int size = static_cast<unsigned char>(grouping[0]);
  std::vector<std::string_view> groups;
  while (remaining > 0) {
    // A size of 0 or CHAR_MAX ends the grouping and leaves the rest in one piece. The >= test
    // stops at the leftmost digits, so a number of exactly three digits gets no separator in
    // front.
    if (size <= 0 || size == CHAR_MAX || static_cast<std::size_t>(size) >= remaining) {
      groups.push_back(digits.substr(0, remaining));
      break;
    }
    const auto n = static_cast<std::size_t>(size);
    groups.push_back(digits.substr(remaining - n, n));
    remaining -= n;
    if (gi + 1 < grouping.size()) size = static_cast<unsigned char>(grouping[++gi]);
  }
  // Groups were collected from the right, so they are joined in reverse.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    if (!out.empty()) out += separator;
    out += *it;
  }
  return out;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

double RoundHalfEven2(double value) {
  if (!std::isfinite(value)) return value;
  // to_chars rounds on the exact binary value, halves to even: exactly the rule wanted.
  char buf[400];
  // The largest double has 309 digits before the point; with sign, point and decimals it still
  // fits the 400 characters.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  if (res.ec != std::errc()) return value;
  double out = value;
  // Reading the text back gives the double nearest to the rounded decimal, with no error from
  // scaling by 100.
  std::from_chars(buf, res.ptr, out);
  return out;
}

std::optional<std::int16_t> RoundToInt16(double value) {
  // A first bound that still lets the halves through; the test after rounding decides them.
  // 32767.5 becomes 32768 and is refused, while -32768.5 becomes -32768 and is kept.
  if (!std::isfinite(value) || value < -32768.5 || value > 32767.5) return std::nullopt;
  double whole = std::floor(value);
  const double diff = value - whole;
  // floor goes down for negatives too, so diff is between 0 and 1 for both signs: 2.5 stays 2, 3.5
  // becomes 4, and -2.5 has whole = -3, which is odd, and becomes -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole < -32768.0 || whole > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(whole);
}

std::string FixedNumberText(double value, int decimals, const RegionalSettings& regional) {
  if (!std::isfinite(value)) return "0";
  decimals = std::clamp(decimals, 0, 9);
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return "0";
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  // Tested on the rounded text, not on the value: -0.04 with one decimal is "-0.0" and loses its
  // sign, while -0.06 is "-0.1" and keeps it.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
    text.remove_prefix(1);  // "-0,0" reads as a different value from "0,0"
  std::string out;
  for (char c : text) {
    if (c == '.')
      out += regional.DecimalSeparator();
    else
      out += c;
  }
  return out;
}

std::string NumberText(double value, const RegionalSettings& regional) {
  // The zero test also catches negative zero, which would otherwise be written with a sign.
  if (!std::isfinite(value) || value == 0.0) return "0";
  // 15 significant digits in scientific form, then written out without exponent.
  char buf[64];
  // Precision 14 plus the digit before the point makes 15 digits, few enough to hide binary noise:
  // 0.1 + 0.2 comes out as 0.3.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  if (res.ec != std::errc()) return "0";
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (IsDigit(c)) digits += c;
  int exponent = 0;
  std::string_view exp = sci.substr(e + 1);
  // from_chars accepts a minus sign but not a plus, and to_chars writes "e+03".
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // The decimal point sits after digit number exponent + 1.
  const int point = exponent + 1;
  std::string intPart, fracPart;
  // Three cases by where the point falls. 0.05 has digits "5" and point -1, so one zero goes
  // before the 5; 1200 has digits "12" and point 4, so two zeros follow; 12.5 has digits "125" and
  // point 2, and is split.
  if (point <= 0) {
    intPart = "0";
    fracPart = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    intPart = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    intPart = digits.substr(0, static_cast<std::size_t>(point));
    fracPart = digits.substr(static_cast<std::size_t>(point));
  }
  std::string out = negative ? "-" : "";
  out += intPart;
  if (!fracPart.empty()) out += regional.DecimalSeparator() + fracPart;
  return out;
}

std::string RegionalNumber(double value, const RegionalSettings& regional) {
  if (!std::isfinite(value)) value = 0.0;
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  if (res.ec != std::errc()) return "0";
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  // The sign comes off before grouping, which would count it as a digit: "-123" must not become "-
  // 123"-like groups such as a lone sign before a separator.
  if (text.front() == '-') {
    text.remove_prefix(1);
    // "-0,00" reads oddly: a value that rounds to zero has no sign.
    if (text.find_first_not_of("0.") != std::string_view::npos) out = "-";
  }
  // The dot is there in every case, as two decimals were asked for.
  const std::size_t dot = text.find('.');
  out += GroupDigits(text.substr(0, dot), regional.Grouping(), regional.GroupSeparator());
  out += regional.DecimalSeparator();
  out += text.substr(dot + 1);
  return out;
}

std::optional<double> ParseRegionalNumber(std::string_view text, const RegionalSettings& regional) {
  std::string canonical;  // the same number with "." as point and no grouping
  // A leading plus is dropped rather than copied, since from_chars would refuse it.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    if (text.front() == '-') canonical += '-';
    text.remove_prefix(1);
  }
  const std::string decimal = regional.DecimalSeparator();
  const std::string group = regional.GroupSeparator();

  std::string_view intPart = text, fracPart;
  bool hasPoint = false;
  if (!decimal.empty()) {
    // Splits at the first decimal separator. A second one lands in the fraction, where the
    // digits-only check refuses it, as it does a group separator.
    if (const std::size_t at = text.find(decimal); at != std::string_view::npos) {
      intPart = text.substr(0, at);
      fracPart = text.substr(at + decimal.size());
      hasPoint = true;
    }
  }
  std::string intDigits;
  bool grouped = false;
  for (std::size_t i = 0; i < intPart.size();) {
    if (IsDigit(intPart[i])) {
      intDigits += intPart[i++];
    } else if (!group.empty() && intPart.substr(i).starts_with(group)) {
      grouped = true;
      i += group.size();
    } else {
      return std::nullopt;
    }
  }
  // Separators must sit where the user's own formatting would put them.
  if (grouped && GroupDigits(intDigits, regional.Grouping(), group) != intPart) return std::nullopt;
  for (char c : fracPart)
    if (!IsDigit(c)) return std::nullopt;
  // One side may be empty: with a comma as separator ",5" reads as 0.5 and "5," as 5. A lone sign,
  // a lone separator or an empty text has no digits and is refused.
  if (intDigits.empty() && fracPart.empty()) return std::nullopt;

  canonical += intDigits.empty() ? "0" : intDigits;
  if (hasPoint && !fracPart.empty()) {
    canonical += '.';
    canonical += fracPart;
  }
  double value = 0;
  const auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  // A number too large for a double is refused here, not turned into infinity.
  if (res.ec != std::errc() || res.ptr != canonical.data() + canonical.size()) return std::nullopt;
  return value;
}

}  // namespace pixelune
