/*
 * Trims the configured address, falling back to loopback when nothing is left, and tests an
 * address for the any-address forms.
 */
#include "lcdproc/listen_address.h"

namespace pixelune::lcdproc {

std::string ListenAddress(const LcdSettings& s) {
  const std::size_t first = s.lcdproc_adresse.find_first_not_of(" \t");
  if (first == std::string::npos) return "127.0.0.1";
  const std::size_t last = s.lcdproc_adresse.find_last_not_of(" \t");
  // Both ends count: " ::1 " has first 1 and last 3, so 3 characters stay.
  return s.lcdproc_adresse.substr(first, last - first + 1);
}

bool ListensEverywhere(std::string_view address) {
  if (address == "0.0.0.0") return true;
  // The IPv6 any-address in each of its spellings: "::", "::0", "0:0:0:0:0:0:0:0".
  return address.find(':') != std::string_view::npos &&
         address.find_first_not_of(":0") == std::string_view::npos;
}

}  // namespace pixelune::lcdproc
