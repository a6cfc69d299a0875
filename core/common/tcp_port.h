#pragma once
// A TCP port number as the settings hold one: LCDd's lcdd_port as its text, the LCDproc
// server's lcdproc_port as a number. Both follow the same rule: 1 to 65535, and as text
// plain decimal with nothing around it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/numbers.h"

namespace pixelune {

class TcpPort {
 public:
  static constexpr int kFirst = 1;
  static constexpr int kLast = 65535;

  static constexpr std::optional<TcpPort> Of(long long number) {
    if (number < kFirst || number > kLast) return std::nullopt;
    return TcpPort(static_cast<std::uint16_t>(number));
  }
  static std::optional<TcpPort> Parse(std::string_view text) {
    const auto number = ParseWhole(text);
    return number ? Of(*number) : std::nullopt;
  }

  constexpr std::uint16_t Number() const { return number_; }
  std::string Text() const { return std::to_string(number_); }

 private:
  constexpr explicit TcpPort(std::uint16_t number) : number_(number) {}
  std::uint16_t number_;
};

}  // namespace pixelune
