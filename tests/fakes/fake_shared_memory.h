#pragma once
// Named segments in memory, with the held-segment rule of the real platform: a held name
// keeps the latest contents read after the segment is gone.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

namespace pixelune::testkit {

class FakeSharedMemory : public SharedMemory {
 public:
  std::map<std::string, std::vector<std::uint8_t>> segments;
  int reads = 0;

  bool Hold(const std::string& name) override {
    auto it = segments.find(name);
    if (it == segments.end()) return false;
    held_[name] = it->second;
    return true;
  }
  std::optional<std::vector<std::uint8_t>> Read(const std::string& name,
                                                std::size_t size) override {
    ++reads;
    const std::vector<std::uint8_t>* source = nullptr;
    if (auto it = segments.find(name); it != segments.end()) {
      source = &it->second;
      if (auto h = held_.find(name); h != held_.end()) h->second = it->second;
    } else if (auto h = held_.find(name); h != held_.end()) {
      source = &h->second;
    }
    if (!source) return std::nullopt;
    std::vector<std::uint8_t> out(size, 0);
    std::copy_n(source->begin(), std::min(size, source->size()), out.begin());
    return out;
  }

 private:
  std::map<std::string, std::vector<std::uint8_t>> held_;
};

// Builds segment images byte by byte, little-endian, as a writer lays them out.
struct SegmentImage {
  std::vector<std::uint8_t> bytes;
  explicit SegmentImage(std::size_t size, std::uint8_t fill = 0) : bytes(size, fill) {}
  SegmentImage& Int32(std::size_t at, std::int32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    return *this;
  }
  SegmentImage& Double(std::size_t at, double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
    return *this;
  }
  SegmentImage& Text(std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return *this;
  }
  // Motherboard Monitor's data fields, sensors counted from 1.
  SegmentImage& Temp(int n, std::int32_t v) { return Int32(4 * (n - 1), v); }
  SegmentImage& Volt(int n, double v) { return Double(40 + 8 * (n - 1), v); }
  SegmentImage& Fan(int n, std::int32_t v) { return Int32(120 + 4 * (n - 1), v); }
  SegmentImage& Freq(std::int32_t v) { return Int32(160, v); }
  SegmentImage& Charge(double v) { return Double(168, v); }
  // Names: 11-byte fields, temperatures 1 to 10, then fans 1 to 10.
  SegmentImage& TempName(int n, const std::string& t) { return Text(11 * (n - 1), t); }
  SegmentImage& FanName(int n, const std::string& t) { return Text(110 + 11 * (n - 1), t); }
};

}  // namespace pixelune::testkit
