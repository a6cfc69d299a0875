#pragma once
// The virtual I2C bus: what Pixelune's I2C layer (or the test stand-in for /dev/i2c-N) sends
// to a virtual module's socket, and what comes back. Replay files hold the master's side.
//
// Master to module, one message per transfer: the kind, the 7-bit address, the length (two
// bytes, high first), then that many bytes. kProbe carries none: it asks whether a slave
// answers at the address. Module to master, one byte per message: kAck when the addressed
// slave took every byte, kNak when no slave has that address.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pixelune::i2c_wire {

inline constexpr char kWrite = 'W';
inline constexpr char kProbe = 'P';
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kMaxLength = 8192;  // as much as i2c-dev takes in one write()

inline std::string Encode(char kind, int address, std::span<const std::uint8_t> bytes) {
  std::string m;
  m.reserve(kHeaderSize + bytes.size());
  m += kind;
  m += static_cast<char>(address & 0x7F);
  m += static_cast<char>((bytes.size() >> 8) & 0xFF);
  m += static_cast<char>(bytes.size() & 0xFF);
  m.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return m;
}

struct Message {
  char kind = 0;
  int address = 0;
  std::string bytes;
};

// Cuts a stream arriving in pieces of any size into messages. A stream that breaks the
// format (an unknown kind, a length beyond kMaxLength) is broken for good: nothing after it
// can be trusted to start a message.
class Reader {
 public:
  void Feed(std::string_view bytes) {
    if (!broken_) pending_.append(bytes);
  }
  // The next whole message, if one is in.
  bool Next(Message& m) {
    if (broken_ || pending_.size() < kHeaderSize) return false;
    const char kind = pending_[0];
    const std::size_t length =
        (static_cast<std::size_t>(static_cast<std::uint8_t>(pending_[2])) << 8) |
        static_cast<std::uint8_t>(pending_[3]);
    // An address past 7 bits is no I2C address: outside the format, like an unknown kind.
    if ((kind != kWrite && kind != kProbe) || length > kMaxLength ||
        (kind == kProbe && length != 0) || static_cast<std::uint8_t>(pending_[1]) > 0x7F) {
      broken_ = true;
      pending_.clear();
      return false;
    }
    if (pending_.size() < kHeaderSize + length) return false;
    m.kind = kind;
    m.address = static_cast<std::uint8_t>(pending_[1]);
    m.bytes.assign(pending_, kHeaderSize, length);
    pending_.erase(0, kHeaderSize + length);
    return true;
  }
  bool Broken() const { return broken_; }

 private:
  std::string pending_;
  bool broken_ = false;
};

}  // namespace pixelune::i2c_wire
