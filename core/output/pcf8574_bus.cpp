/*
 * Turns HD44780 instructions and characters into expander bytes and keeps up the link that carries
 * them. The driver's calls pile up in one buffer, which leaves as a single transfer on a flush,
 * before a timed wait or when it is full. The link drops what it cannot send, retries a lost slave
 * when a caller next sends or asks about a restart, and then raises a flag that tells the driver
 * to set the module up again. The bus search works apart from both and only builds its message.
 */
#include "output/pcf8574_bus.h"

#include <array>
#include <utility>

#include "common/cp1252.h"
#include "common/text_lines.h"

namespace pixelune {
namespace {

// Same function set and entry mode as Initialise, but 0x0C hides the cursor that 0x0F leaves
// blinking.
constexpr std::array<std::uint8_t, 3> kModes4Bit = {0x28, 0x0C, 0x06};

}  // namespace

std::string I2cOpenFailureText(const std::string& path, const std::string& why) {
  return "Impossible d'ouvrir le bus I2C " + Excerpt(path) + " : " + why + ".";
}

I2cSearch SearchI2cModules(I2cBus& bus, const std::string& path) {
  I2cSearch search;
  // A bus that cannot be probed is kept apart from one where nobody answers: only the first sets
  // `failed`.
  if (const IoResult probed = bus.Probe(path, kPcf8574Addresses, search.found); !probed.Ok()) {
    search.failed = true;
    search.text = I2cOpenFailureText(path, probed.reason);
  } else if (search.found.empty()) {
    search.text =
        "Aucun module ne r\xE9pond sur " + path + " (adresses 0x20 \xE0 0x27 et 0x38 \xE0 0x3F).";
  } else {
    search.text = "Sur " + path + ", ";
    search.text += search.found.size() == 1 ? "un module r\xE9pond \xE0 l'adresse "
                                            : "des modules r\xE9pondent aux adresses ";
    for (std::size_t i = 0; i < search.found.size(); ++i)
      search.text += (i == 0 ? "" : ", ") + I2cAddressText(search.found[i]);
    search.text += ".";
  }
  return search;
}

std::vector<int> SearchI2cModulesAndTell(I2cBus& bus, Prompts& prompts, const std::string& path) {
  I2cSearch search = SearchI2cModules(bus, path);
  prompts.Message("Bus I2C", search.text,
                  search.failed ? PromptIcon::Critical : PromptIcon::Information,
                  PromptButtons::Ok);
  // A member of a local is not moved implicitly; without std::move the vector would be copied.
  return std::move(search.found);
}

// The resting byte: E, RS and RW low, so it latches nothing and sets only the backlight. It is
// also the link's greeting.
std::uint8_t Pcf8574Bus::Idle() const {
  const int level = backlight_ >= 0 ? backlight_ : settings_.backlight;
  return Pcf8574Encode(Pcf8574WiringAt(settings_.i2c_cablage), settings_.i2c_retro_inverse != 0,
                       {.backlight = level != 0});
}

void Pcf8574Bus::Nibble(bool rs, std::uint8_t nibble) {
  const Pcf8574Wiring& w = Pcf8574WiringAt(settings_.i2c_cablage);
  const bool inverted = settings_.i2c_retro_inverse != 0;
  // Starting from the idle lines keeps the backlight as it is in all three bytes; otherwise it
  // would flicker with each nibble.
  Pcf8574Lines lines = Pcf8574Decode(w, inverted, Idle());
  lines.rs = rs;
  lines.nibble = nibble & 0x0F;
  const std::uint8_t settled = Pcf8574Encode(w, inverted, lines);
  lines.e = true;
  const std::uint8_t strobe = Pcf8574Encode(w, inverted, lines);
  // Flushing between triples never splits a strobe: at 8190 bytes, three more would pass 8192.
  if (out_.size() + 3 > kMaxTransfer) Flush();
  out_.insert(out_.end(), {settled, strobe, settled});
}

void Pcf8574Bus::Byte(bool rs, std::uint8_t value) {
  // High nibble first: 0x28 goes out as 2, then 8, the mask in Nibble dropping the upper bits.
  Nibble(rs, static_cast<std::uint8_t>(value >> 4));
  Nibble(rs, value);
}

void Pcf8574Bus::Pause(std::int64_t ns) {
  // The wait must start once the bytes have left, not while they are still queued.
  Flush();
  clock_.Pause(ns);
}

void Pcf8574Bus::Initialise() {
  // Takes the pending restart, since this set-up answers it; left set, it would ask for another.
  link_.TakeRestart();
  // Initialisation by instruction, whatever mode the module was left in: three times
  // "8-bit", then "4-bit" as a single nibble, then whole bytes.
  Pause(kPowerOnNs);
  Nibble(false, 0x3);
  Pause(kFirstWakeUpNs);
  Nibble(false, 0x3);
  Pause(kSecondWakeUpNs);
  Nibble(false, 0x3);
  Nibble(false, 0x2);
  Byte(false, 0x28);  // 4-bit, two lines, 5x8 dots
  Byte(false, 0x0F);  // display on, cursor blinking
  Byte(false, 0x06);  // the address goes up, the picture stays
  // Unlike the bytes above, Clear needs a long wait, and the flush before that wait sends them
  // all.
  Instruction(0x01);
}

void Pcf8574Bus::RestoreModes() {
  for (std::uint8_t instruction : kModes4Bit) Byte(false, instruction);
}

void Pcf8574Bus::Instruction(std::uint8_t instruction) {
  Byte(false, instruction);
  if (const std::int64_t wait = InstructionWaitNs(instruction); wait > kInstructionNs) Pause(wait);
}

void Pcf8574Bus::Characters(std::string_view text) {
  for (char c : text) Byte(true, static_cast<std::uint8_t>(c));
}

void Pcf8574Bus::SetBacklight(int level) {
  backlight_ = level;
  out_.push_back(Idle());
  Flush();
}

void Pcf8574Bus::Flush() {
  if (out_.empty()) return;
  link_.Send(out_);
  out_.clear();
}

void Pcf8574Bus::Connect() {
  // Must come before the link connects, because the greeting calls Idle, which reads this level.
  backlight_ = -1;
  // Bytes queued for the former link must not reach the new one ahead of its set-up.
  if (link_.Connect(settings_.i2c_bus, settings_.i2c_adresse)) out_.clear();
}

void Pcf8574Bus::Disconnect() {
  out_.clear();
  link_.Disconnect();
}

void I2cLink::Send(std::span<const std::uint8_t> bytes) {
  if (link_ == Link::kLost) {
    Retry();
    if (link_ == Link::kOpen) return;
  }
  if (link_ != Link::kOpen) return;
  if (const IoResult sent = i2c_.Write(bytes); !sent.Ok()) return Lose(sent.reason);
  // Back for good only once the slave answered: a link that opens and then fails again
  // belongs to the same loss.
  if (lossTold_ && i2c_.Acknowledged()) lossTold_ = false;
}

bool I2cLink::TakeRestart() {
  // Retrying first lets a caller learn of a returned slave in this same call.
  if (link_ == Link::kLost) Retry();
  const bool restart = restart_;
  restart_ = false;
  return restart;
}

bool I2cLink::Connect(const std::string& path, int address) {
  // A lost link to the same slave stands too, so its retries go on; a closed one is tried again.
  if (path == path_ && address == address_ && link_ != Link::kClosed) return false;
  path_ = path;
  address_ = address;
  OpenLink(true);
  return true;
}

void I2cLink::Disconnect() {
  i2c_.Close();
  link_ = Link::kClosed;
  path_.clear();
  address_ = 0;
}

bool I2cLink::OpenLink(bool tell) {
  if (tell) lossTold_ = false;
  i2c_.Close();
  // A bus that will not open leaves the link closed, without retries, unless Retry marks it lost
  // again.
  if (const IoResult opened = i2c_.Open(path_, address_); !opened.Ok()) {
    link_ = Link::kClosed;
    if (tell)
      prompts_.Tell(
          "Bus I2C",
          I2cOpenFailureText(path_, opened.reason) + "\n\r" + GoesOnWithoutDisplay(prompts_, true),
          PromptIcon::Critical);
    return false;
  }
  if (const IoResult greeted = i2c_.Write(hello_()); !greeted.Ok()) {
    if (tell) {
      Lose(greeted.reason);
    } else {
      i2c_.Close();
    }
    return false;
  }
  link_ = Link::kOpen;
  if (i2c_.Acknowledged()) lossTold_ = false;
  // A module first reached on this link may be in any mode: it is set up before any frame.
  restart_ = true;
  return true;
}

std::string I2cLink::NotAnswering(const std::string& why) const {
  return "Le module I2C " + I2cAddressText(address_) + " ne r\xE9pond pas sur " + Excerpt(path_) +
         " : " + why + ".\n\rL'afficheur reprendra de lui-m\xEAme d\xE8s qu'il r\xE9pondra.";
}

void I2cLink::Lose(const std::string& why) {
  i2c_.Close();
  link_ = Link::kLost;
  nextRetryNs_ = clock_.MonotonicNs() + kRetryNs;
  if (lossTold_) return;
  lossTold_ = true;
  prompts_.Tell("Bus I2C", NotAnswering(why), PromptIcon::Critical);
}

void I2cLink::Retry() {
  const std::int64_t now = clock_.MonotonicNs();
  if (now < nextRetryNs_) return;
  nextRetryNs_ = now + kRetryNs;
  // OpenLink may have left the link closed, a state in which Send drops everything and never
  // retries.
  if (!OpenLink(false)) link_ = Link::kLost;
}

}  // namespace pixelune
