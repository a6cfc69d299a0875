#include "engine/source_registry.h"

#include <algorithm>
#include <bitset>

#include "common/numbers.h"

namespace pixelune {
namespace {

bool Holds(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Start of the next numbered token at or after `from`, or npos.
std::size_t FindNumbered(std::string_view text, std::string_view token, std::size_t from) {
  for (std::size_t at = text.find(token, from); at != std::string_view::npos;
       at = text.find(token, at + 1)) {
    const std::size_t end = at + token.size();
    if (end >= text.size() || !IsDigit(text[end])) return at;
  }
  return std::string_view::npos;
}

std::string NumberedToken(std::string_view prefix, int n) {
  std::string token(prefix);
  token += IntText(n);
  return token;
}

// Replaces each place `find` reports, left to right; inserted values are not searched. The
// result is built in a kept buffer that then trades storage with the text: linear however
// many tokens a line holds, and no allocation once the buffers have grown.
template <class Find>
void ReplaceFound(std::string& text, std::size_t tokenSize, std::string_view value, Find find) {
  std::size_t at = find(0);
  if (at == std::string::npos) return;
  thread_local std::string out;
  out.clear();
  std::size_t from = 0;
  for (; at != std::string::npos; at = find(from)) {
    out.append(text, from, at - from);
    out += value;
    from = at + tokenSize;
  }
  out.append(text, from);
  text.swap(out);
}

}  // namespace

void ReplaceAll(std::string& text, std::string_view token, std::string_view value) {
  if (token.empty()) return;
  ReplaceFound(text, token.size(), value, [&](std::size_t from) { return text.find(token, from); });
}

bool HoldsNumbered(std::string_view text, std::string_view prefix, int n) {
  return FindNumbered(text, NumberedToken(prefix, n), 0) != std::string_view::npos;
}

void ReplaceNumbered(std::string& text, std::string_view prefix, int n, std::string_view value) {
  const std::string token = NumberedToken(prefix, n);
  ReplaceFound(text, token.size(), value,
               [&](std::size_t from) { return FindNumbered(text, token, from); });
}

void SourceRegistry::Remove(const Source& source) {
  std::erase(sources_, &source);
}

void SourceRegistry::BeginTick() {
  for (Source* s : sources_) s->BeginTick();
}

void SourceRegistry::EndTick() {
  for (Source* s : sources_) s->EndTick();
}

bool SourceRegistry::Passes(const Source& source, std::string_view text) {
  if (!source.Gate().empty()) return Holds(text, source.Gate());
  const auto tokens = source.Tokens();
  return std::any_of(tokens.begin(), tokens.end(),
                     [&](const TokenRule& t) { return Holds(text, t.name); });
}

void SourceRegistry::Expand(std::string& text) {
  std::string keyed;
  for (Source* source : sources_) {
    if (!Passes(*source, text) || !source->BeginLine()) continue;
    const auto tokens = source->Tokens();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const TokenRule& rule = tokens[i];
      switch (rule.form) {
        case TokenForm::kExact:
          if (Holds(text, rule.name)) ReplaceAll(text, rule.name, source->Read(i, 0));
          break;
        case TokenForm::kNumbered:
          for (int n = 1; n <= rule.last; ++n) {
            if (HoldsNumbered(text, rule.name, n))
              ReplaceNumbered(text, rule.name, n, source->Read(i, n));
          }
          break;
        case TokenForm::kKeyed: {
          if (!Holds(text, rule.name)) break;
          const auto keys = source->Keys();
          for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].empty()) continue;
            keyed.assign(rule.name);
            keyed += keys[k];
            // Only keys named in the line are read: a read per key would cost each one a
            // query every tick for nothing shown.
            if (Holds(text, keyed)) ReplaceAll(text, keyed, source->Read(i, static_cast<int>(k)));
          }
          break;
        }
      }
    }
  }
}

std::int64_t SourceRegistry::NextChangeNs(std::string_view text, std::int64_t nowNs) const {
  std::int64_t next = kNeverNs;
  if (!Holds(text, "%%")) return next;
  // Asked whenever a loop is about to wait: a name is searched for only when the text has
  // its first letter right after a "%%", instead of every name through the whole text.
  std::bitset<256> afterMarks;
  for (std::size_t at = text.find("%%"); at != std::string_view::npos; at = text.find("%%", at + 1))
    if (at + 2 < text.size()) afterMarks.set(static_cast<unsigned char>(text[at + 2]));
  const auto mayHold = [&](std::string_view name) {
    if (name.size() > 2 && name.starts_with("%%") &&
        !afterMarks.test(static_cast<unsigned char>(name[2])))
      return false;
    return Holds(text, name);
  };
  for (const Source* source : sources_) {
    const auto tokens = source->Tokens();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      // A family's name alone is enough: waking once too often shows the same frame.
      if (mayHold(tokens[i].name)) next = std::min(next, source->NextChangeNs(i, nowNs));
    }
  }
  return next;
}

}  // namespace pixelune
