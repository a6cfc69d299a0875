#pragma once
// The byte vocabulary of the Zarvik and Crystalfontz serial modules, shared by the encoder
// (SerialDisplay) and the virtual module's decoder (SerialDecoder).
//
// A frame: 0x01, then each line's characters as 0x1E 0x01 ch closed by a bare 0x1E 0x01,
// lines after the first preceded by 0x0C. Zarvik: 0x0F v contrast, 0x0E v backlight.
// Crystalfontz: 0x14 0x18 set-up.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pixelune::serial_wire {

inline constexpr std::uint8_t kFrameStart = 0x01;
inline constexpr std::uint8_t kLineSeparator = 0x0C;
inline constexpr std::uint8_t kGroup1 = 0x1E;
inline constexpr std::uint8_t kGroup2 = 0x01;
inline constexpr std::uint8_t kContrast = 0x0F;
inline constexpr std::uint8_t kBacklight = 0x0E;
inline constexpr std::uint8_t kSetUp1 = 0x14;
inline constexpr std::uint8_t kSetUp2 = 0x18;

// One line's characters, each as a group, then the closing pair. A byte below 0x20 would be
// read as a control: the caller has made it a blank already.
inline void AppendLine(std::vector<std::uint8_t>& out, std::string_view text) {
  for (char c : text) {
    out.push_back(kGroup1);
    out.push_back(kGroup2);
    out.push_back(static_cast<std::uint8_t>(c));
  }
  out.push_back(kGroup1);
  out.push_back(kGroup2);
}

inline constexpr std::array<std::uint8_t, 2> kCrystalfontzSetUp = {kSetUp1, kSetUp2};

}  // namespace pixelune::serial_wire

namespace pixelune {

// What differs between the two controllers, for both ends of the wire.
struct SerialController {
  std::span<const std::uint8_t> setUp;  // when the templates are applied and after a reconnection
  bool levels = false;                  // the contrast and backlight commands apply
};

inline constexpr SerialController kZarvikController{.setUp = {}, .levels = true};
inline constexpr SerialController kCrystalfontzController{.setUp = serial_wire::kCrystalfontzSetUp,
                                                          .levels = false};

}  // namespace pixelune
