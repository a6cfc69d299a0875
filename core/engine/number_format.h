#pragma once
// Numbers as the user reads them: regional separators, exact rounding, and the reverse
// reading for bargraph expressions. Never uses the C library locale, which the GUI switches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/regional_settings.h"

namespace pixelune {

// Rounds to 2 decimal places; a value exactly halfway goes to the even neighbour. The
// halfway test is made on the double's exact value, so 2.675 (stored just below) goes down.
double RoundHalfEven2(double value);

// Rounds to a whole number, halves to the even neighbour; nullopt outside the 16-bit range.
std::optional<std::int16_t> RoundToInt16(double value);

// Shortest decimal text with at most 15 significant digits, the regional decimal separator,
// no grouping, no trailing zeros and never an exponent. Non-finite values give "0".
std::string NumberText(double value, const RegionalSettings& regional);

// The value rounded to `decimals` places (0 to 9; exact halves to even, on the double's exact
// value) with the regional decimal separator and no grouping: 21.45 with 1 -> "21,4". A value
// that rounds to zero has no sign. Non-finite values give "0".
std::string FixedNumberText(double value, int decimals, const RegionalSettings& regional);

// The value rounded to 2 decimals (exact halves to even), with the regional decimal
// separator and digit grouping: 16384 -> "16 384,00" under French settings.
std::string RegionalNumber(double value, const RegionalSettings& regional);

// Reads a number as the user writes it: optional sign, digits, optionally the regional
// decimal separator and more digits. The regional group separator is accepted between
// well-formed groups ("16 384,5" but not "1 23"), since memory values carry it.
std::optional<double> ParseRegionalNumber(std::string_view text, const RegionalSettings& regional);

}  // namespace pixelune
