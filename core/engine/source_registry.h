#pragma once
// Where the expansion finds its values: each source registers the tokens it answers, how a
// read of each costs and when its value can next change. The engine knows no source by name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace pixelune {

enum class ReadCost {
  kCheap,  // read in the tick
  kSlow,   // fetched off the loop by the source; a read gives the last value at once
};

// How a token's name is matched in a line.
enum class TokenForm {
  kExact,     // the name itself
  kNumbered,  // the name and a number from 1 to `last` that no further digit follows
  kKeyed,     // the name and one of the keys the source holds now (drive letters)
};

struct TokenRule {
  std::string_view name;  // with its "%%"
  TokenForm form = TokenForm::kExact;
  int last = 0;  // kNumbered only
  ReadCost cost = ReadCost::kCheap;
};

class Source {
 public:
  virtual ~Source() = default;
  // The tokens in the order they are replaced. A value may hold a later token of the same
  // source, which is then replaced too; earlier ones are not searched again.
  virtual std::span<const TokenRule> Tokens() const = 0;
  // Text a line must hold before the source is asked at all; empty: any of its tokens.
  virtual std::string_view Gate() const { return {}; }
  // The keys of a kKeyed token, by index; an empty key is skipped.
  virtual std::span<const std::string> Keys() const { return {}; }

  // Around the lines of one refresh tick.
  virtual void BeginTick() {}
  virtual void EndTick() {}
  // Once for each line that passed the gate, before its reads; false keeps every token of
  // the source as typed in that line.
  virtual bool BeginLine() = 0;
  // The value of token `token` (its index in Tokens()); `index` is the number of a kNumbered
  // token, the key's index for a kKeyed one. The text stays valid until the next read.
  virtual std::string_view Read(std::size_t token, int index) = 0;

  // The first moment, on the monotonic clock, at which the value of `token` can differ from
  // what the last tick showed; nowNs means "at every tick".
  virtual std::int64_t NextChangeNs(std::size_t /*token*/, std::int64_t nowNs) const {
    return nowNs;
  }
};

class SourceRegistry {
 public:
  // Sources are asked in the order they are added; each is held, not owned.
  void Add(Source& source) { sources_.push_back(&source); }
  // Takes a source out (a reader that went away); its tokens then stay as typed.
  void Remove(const Source& source);

  void BeginTick();
  void EndTick();
  // Replaces every registered token in `text`; an unknown token stays as typed.
  void Expand(std::string& text);
  // The first moment any token `text` holds can change; kNeverNs for text without any.
  std::int64_t NextChangeNs(std::string_view text, std::int64_t nowNs) const;

  std::span<Source* const> Sources() const { return sources_; }

 private:
  static bool Passes(const Source& source, std::string_view text);
  std::vector<Source*> sources_;
};

// Replaces every occurrence of token, left to right; inserted values are not searched again.
void ReplaceAll(std::string& text, std::string_view token, std::string_view value);

// Replaces the numbered token prefix + n where no further digit follows, so that "%%temp1"
// leaves "%%temp10" alone.
void ReplaceNumbered(std::string& text, std::string_view prefix, int n, std::string_view value);

// Whether text holds prefix + n with no digit after it.
bool HoldsNumbered(std::string_view text, std::string_view prefix, int n);

}  // namespace pixelune
