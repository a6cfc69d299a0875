#pragma once
// Shared by the fuzz targets: a property check that stops the run with a readable line, and
// a small reader that cuts the fuzzer's bytes into parameters and a remaining text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define FUZZ_CHECK(cond)                                                                      \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace pixelune::fuzz {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next byte, or 0 once the input is used up.
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Up to n bytes taken from the front.
  std::string Text(std::size_t n) {
    const std::size_t take = n < size_ - at_ ? n : size_ - at_;
    std::string out(reinterpret_cast<const char*>(data_ + at_), take);
    at_ += take;
    return out;
  }
  std::string Rest() { return Text(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Cut points for feeding a stream in pieces: a small generator seeded from the input, so a
// failing case replays with the same pieces.
inline std::vector<std::size_t> PieceSizes(std::size_t total, std::uint8_t seed) {
  std::vector<std::size_t> sizes;
  std::uint32_t state = 0x9E3779B9u ^ seed;
  for (std::size_t done = 0; done < total;) {
    state = state * 1664525u + 1013904223u;
    std::size_t n = 1 + (state >> 24) % 7;  // mostly tiny pieces, so every boundary is tried
    if ((state & 0xF) == 0) n = 1 + (state >> 8) % 300;
    if (n > total - done) n = total - done;
    sizes.push_back(n);
    done += n;
  }
  return sizes;
}

}  // namespace pixelune::fuzz
