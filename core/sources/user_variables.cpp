/*
 * Reads, checks and writes the variables file, and keeps one fetcher running per accepted
 * variable. Load passes the parsed definitions to Set, which reuses or creates a Running for each
 * and rebuilds the token rules. Between ticks, Pump advances the fetchers and Take turns a changed
 * outcome into shown text. A tick copies that text through Read, and NextChangeNs compares the
 * copy with the current text to say whether another tick is needed. Token numbers follow the order
 * of rules_, not of the file, so they hold only until the next Set.
 */
#include "sources/user_variables.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text_lines.h"
#include "engine/number_format.h"
#include "sources/user_command.h"
#include "sources/user_file.h"
#include "sources/user_mqtt.h"
#include "sources/user_web.h"

namespace pixelune {
namespace {

// One row per kind; the order is the dialog's. A row without a factory is a kind the file
// may name but this build cannot fetch: its variables show the mark and say why.
constexpr UserVariableKind kUserVariableKinds[] = {
    {"commande", "Commande", 10, 5, MakeCommandFetcher},
    {"fichier", "Fichier", 10, 5, MakeFileFetcher},
    {"web", "Web", 60, 10, MakeWebFetcher},
    {"mqtt", "MQTT", 0, 10, MakeMqttFetcher},
};

using Keys = UserVariableKeys;

// Stands for a variable that cannot run: its reason, once, and nothing more to do.
class FailedFetcher : public UserVariableFetcher {
 public:
  explicit FailedFetcher(std::string why) : outcome_{FetchOutcome::State::kError, std::move(why)} {}
  // std::exchange gives back the old flag: true on the first call, false afterwards, so Take hears
  // of the failure a single time.
  bool Pump(std::int64_t) override { return !std::exchange(told_, true); }
  // 0 is a moment already past, which gets the first Pump called without delay; after it there is
  // nothing left to wait for.
  std::int64_t NextDueNs() const override { return told_ ? kNeverNs : 0; }
  // Before the first Pump the state is kNone, so a variable that cannot run starts with its
  // placeholder and then turns to the error mark.
  const FetchOutcome& Latest() const override { return told_ ? outcome_ : none_; }

 private:
  FetchOutcome outcome_, none_;
  bool told_ = false;
};

// The marks are the Windows-1252 guillemets, since the messages built here are core text and not
// UTF-8.
std::string Quoted(std::string_view text) {
  return "\xAB " + Excerpt(text) + " \xBB";
}

// The lead byte gives the count n of bytes that follow and the smallest code point that length may
// carry. For C3 A9, n is 1 and cp goes from 3 to (3 << 6) | 0x29 = 0xE9. Windows-1252 "café" ends
// in a lone E9, which announces two more bytes, so it is refused and ValueText keeps it as it is.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (C0 80 gives 0, below 0x80), surrogates, and code points past the
    // Unicode limit, such as those of the lead bytes F5 to F7, which pass the mask above.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// A number as commands and files write one: optional sign, digits, "." or "," and digits.
std::optional<double> PlainNumber(std::string_view text) {
  text = TrimBlanks(text);
  // std::from_chars takes no leading "+", so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::string copy(text);
  bool point = false, digit = false;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    char& c = copy[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
      c = '.';
    } else if (!(c == '-' && i == 0)) {
      // Letters stop here, which keeps out "inf", "nan" and exponents that from_chars would
      // otherwise accept.
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  double value = 0;
  const auto res = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  if (res.ec != std::errc() || res.ptr != copy.data() + copy.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A value written back: blanks around it or a starting quote would not read back the same.
std::string FileValue(std::string_view value) {
  std::string v;
  // A line end inside a value would start a new line of the file, to be read as a key or a
  // section; it becomes a blank like the other control bytes.
  for (char c : value) v += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
  // The parser trims, then removes one pair of quotes, so " W" survives only when quoted. A quote
  // at the end alone needs nothing, because the parser wants one at both ends.
  if (!v.empty() && (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t' ||
                     v.front() == '"'))
    v = "\"" + v + "\"";
  return v;
}

// Both ends are included.
struct IntRange {
  int low, high;
};

}  // namespace

std::span<const UserVariableKind> UserVariableKinds() {
  return kUserVariableKinds;
}

// The match is exact, case included. The pointer is into a static table, so it stays valid for the
// whole run.
const UserVariableKind* FindUserVariableKind(std::string_view name) {
  for (const UserVariableKind& k : kUserVariableKinds)
    if (k.name == name) return &k;
  return nullptr;
}

std::unique_ptr<UserVariableFetcher> MakeUserVariableFetcher(const UserVariable& v,
                                                             const UserVariableServices& services) {
  const UserVariableKind* kind = FindUserVariableKind(v.kind);
  std::string problem = UserVariableProblem(v);
  std::unique_ptr<UserVariableFetcher> fetcher;
  // A factory is called only for a definition without a problem, so it can count on the fields
  // UserVariableProblem requires. A null from it ends in a FailedFetcher, like a missing factory.
  if (problem.empty() && kind && kind->make) fetcher = kind->make(v, services);
  if (!fetcher)
    fetcher = std::make_unique<FailedFetcher>(
        problem.empty() ? "ce type de variable n'est pas disponible ici" : problem);
  return fetcher;
}

// The result is above 0 even for a kind whose row says 0: mqtt without intervalle= gives 10.
int IntervalSOf(const UserVariable& v) {
  if (v.intervalS > 0) return v.intervalS;
  const UserVariableKind* k = FindUserVariableKind(v.kind);
  return k && k->intervalS > 0 ? k->intervalS : 10;
}

int TimeoutSOf(const UserVariable& v) {
  if (v.timeoutS > 0) return v.timeoutS;
  const UserVariableKind* k = FindUserVariableKind(v.kind);
  return k ? k->timeoutS : 5;
}

bool ValidUserVariableName(std::string_view name) {
  if (name.empty() || name.size() > kMaxUserVariableName) return false;
  // Written as ranges so that neither the locale nor an accented Windows-1252 letter can count as
  // a letter.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Gives the first problem found: the name, then the kind, then the kind's keys. The text has no
// final period because ParseUserVariables and Take add their own.
std::string UserVariableProblem(const UserVariable& v) {
  if (!ValidUserVariableName(v.name))
    return "le nom " + Quoted(v.name) +
           " doit compter de 1 \xE0 32 lettres sans accent, chiffres ou _";
  const UserVariableKind* kind = FindUserVariableKind(v.kind);
  if (!kind) {
    std::string kinds;
    for (const UserVariableKind& k : kUserVariableKinds)
      kinds += (kinds.empty() ? "" : ", ") + std::string(k.name);
    return v.kind.empty() ? "le type manque (" + kinds + ")"
                          : "le type " + Quoted(v.kind) + " est inconnu (" + kinds + ")";
  }
  const auto needs = [](const std::string& value, const char* key) {
    return value.empty() ? std::string("il manque la cl\xE9 ") + key : std::string();
  };
  if (v.kind == "commande") return needs(v.command, Keys::kCommand);
  if (v.kind == "fichier") return needs(v.path, Keys::kPath);
  if (v.kind == "web") return needs(v.url, Keys::kUrl);
  if (v.kind == "mqtt") {
    if (std::string n = needs(v.host, Keys::kHost); !n.empty()) return n;
    // Authorities of one's own only serve a connection that checks them.
    if (!v.caFile.empty() && !v.tls)
      return std::string("la cl\xE9 ") + Keys::kCaFile + " demande " + Keys::kTls + "=1";
    return needs(v.topic, Keys::kTopic);
  }
  // A kind with no branch above is accepted with its fields unchecked, so a new kind with required
  // keys needs its own test here.
  return {};
}

UserVariablesFile ParseUserVariables(std::string_view bytes) {
  UserVariablesFile file;
  std::optional<UserVariable> current;
  std::string currentProblem;
  bool skipping = false;  // in a section whose name was refused
  // Ends the open section: the variable is either kept or reported with its first problem, a bad
  // key coming before what UserVariableProblem finds. Only kept variables count for duplicates and
  // for the limit, so a name refused once may still be used further down.
  const auto close = [&] {
    if (!current) return;
    if (currentProblem.empty()) currentProblem = UserVariableProblem(*current);
    const bool twice = std::any_of(file.variables.begin(), file.variables.end(),
                                   [&](const UserVariable& v) { return v.name == current->name; });
    if (currentProblem.empty() && twice) currentProblem = "ce nom est d\xE9j\xE0 pris";
    if (currentProblem.empty() && file.variables.size() >= kMaxUserVariables)
      currentProblem = "plus de " + IntText(kMaxUserVariables) + " variables";
    if (currentProblem.empty())
      file.variables.push_back(std::move(*current));
    else
      file.problems.push_back("[" + Excerpt(current->name) + "] : " + currentProblem + ".");
    current.reset();
    currentProblem.clear();
  };
  int lineNo = 0;
  for (const std::string& raw : SplitLines(bytes)) {
    ++lineNo;
    const std::string_view line = TrimBlanks(raw);
    // A comment takes a whole line; a ";" or "#" further on belongs to the value.
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      close();
      skipping = false;
      if (line.back() != ']') {
        file.problems.push_back("Ligne " + IntText(lineNo) + " : " + Quoted(line) +
                                " n'est pas un nom de variable entre crochets.");
        // Keys below a refused header are dropped without a message each, until the next line that
        // starts with "[".
        skipping = true;
        continue;
      }
      current.emplace();
      // The length is at least 2 here: a lone "[" does not end in "]" and was refused above.
      current->name = std::string(TrimBlanks(line.substr(1, line.size() - 2)));
      continue;
    }
    const std::size_t eq = line.find('=');
    // Inside a section, a line without "=" is reported but does not reject the variable, unlike an
    // unknown key or a bad number.
    if (eq == std::string_view::npos || (!current && !skipping)) {
      if (!skipping)
        file.problems.push_back("Ligne " + IntText(lineNo) + " : " + Quoted(line) +
                                (eq == std::string_view::npos
                                     ? " n'est ni [nom] ni cl\xE9=valeur."
                                     : " ne suit aucun [nom] de variable."));
      continue;
    }
    if (!current) continue;
    const std::string key(TrimBlanks(line.substr(0, eq)));
    std::string_view value = TrimBlanks(line.substr(eq + 1));
    // One pair of quotes goes, and only one, which makes "" an empty value; a single quote
    // character stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    UserVariable& v = *current;
    // The range is tested before the cast to int, so a number too large for int is refused and not
    // wrapped. On refusal the field keeps its default, and the problem makes close() leave the
    // variable out.
    const auto number = [&](int& into, IntRange range) {
      const auto n = ParseWhole(value);
      if (n && *n >= range.low && *n <= range.high) {
        into = static_cast<int>(*n);
      } else if (currentProblem.empty()) {
        currentProblem = Quoted(key) + " doit \xEAtre un nombre entier de " + IntText(range.low) +
                         " \xE0 " + IntText(range.high);
      }
    };
    std::string* text = nullptr;
    if (key == Keys::kType)
      text = &v.kind;
    else if (key == Keys::kCommand)
      text = &v.command;
    else if (key == Keys::kPath)
      text = &v.path;
    else if (key == Keys::kUrl)
      text = &v.url;
    else if (key == Keys::kHost)
      text = &v.host;
    else if (key == Keys::kUser)
      text = &v.user;
    else if (key == Keys::kPasswordFile)
      text = &v.passwordFile;
    else if (key == Keys::kCaFile)
      text = &v.caFile;
    else if (key == Keys::kTopic)
      text = &v.topic;
    else if (key == Keys::kField)
      text = &v.field;
    else if (key == Keys::kUnit)
      text = &v.unit;
    else if (key == Keys::kPlaceholder)
      text = &v.placeholder;
    if (text) {
      text->assign(value);
      // Only a tab, which a command may hold, of the control bytes: the others would show
      // as nothing or move the display's cursor.
      for (char& ch : *text)
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') ch = ' ';
    } else if (key == Keys::kPort) {
      number(v.port, {1, 65535});
    } else if (key == Keys::kTls) {
      int tls = 0;
      number(tls, {0, 1});
      v.tls = tls == 1;
    } else if (key == Keys::kInterval) {
      // 0 stands for the kind's default and is refused here; leaving the key out is how to get it.
      number(v.intervalS, {1, 86400});
    } else if (key == Keys::kTimeout) {
      number(v.timeoutS, {1, 3600});
    } else if (key == Keys::kLine) {
      number(v.line, {1, 1000});
    } else if (key == Keys::kDecimals) {
      number(v.decimals, {0, 9});
    } else if (currentProblem.empty()) {
      // An unknown key rejects the whole variable, so a misspelt one is reported and not silently
      // replaced by a default.
      currentProblem = "la cl\xE9 " + Quoted(key) + " est inconnue";
    }
  }
  // No header follows the last section, so it is closed here.
  close();
  return file;
}

std::string FormatUserVariables(const std::vector<UserVariable>& variables) {
  // The literal is split after \xE9 because the "c" that follows is a hex digit and would be read
  // as part of the escape.
  std::vector<std::string> lines = {
      "; Variables de l'utilisateur de Pixelune : chacune s'\xE9"
      "crit %%u_<nom> dans un "
      "mod\xE8le de ligne.",
      "; type=commande (commande=), fichier (fichier=), web (url=) ou mqtt (hote=, sujet=) ;",
      "; intervalle= et delai= en secondes, ligne=, decimales=, unite=, attente=."};
  for (const UserVariable& v : variables) {
    lines.emplace_back();
    lines.push_back("[" + v.name + "]");
    const auto text = [&](const char* key, const std::string& value) {
      if (!value.empty()) lines.push_back(std::string(key) + "=" + FileValue(value));
    };
    // The caller says when to write, since the default differs by field: 0 for the port, 1 for the
    // line, -1 for the decimals.
    const auto number = [&](const char* key, int value, bool written) {
      if (written) lines.push_back(std::string(key) + "=" + IntText(value));
    };
    text(Keys::kType, v.kind);
    text(Keys::kCommand, v.command);
    text(Keys::kPath, v.path);
    text(Keys::kUrl, v.url);
    text(Keys::kHost, v.host);
    number(Keys::kPort, v.port, v.port != 0);
    text(Keys::kUser, v.user);
    text(Keys::kPasswordFile, v.passwordFile);
    number(Keys::kTls, 1, v.tls);
    text(Keys::kCaFile, v.caFile);
    text(Keys::kTopic, v.topic);
    text(Keys::kField, v.field);
    number(Keys::kInterval, v.intervalS, v.intervalS != 0);
    number(Keys::kTimeout, v.timeoutS, v.timeoutS != 0);
    number(Keys::kLine, v.line, v.line != 1);
    number(Keys::kDecimals, v.decimals, v.decimals >= 0);
    text(Keys::kUnit, v.unit);
    // An empty placeholder differs from the default "-", so it is written as attente=""; with the
    // key left out it would come back as "-".
    if (v.placeholder != UserVariable{}.placeholder)
      lines.push_back(std::string(Keys::kPlaceholder) + "=" +
                      (v.placeholder.empty() ? "\"\"" : FileValue(v.placeholder)));
  }
  return JoinCrLf(lines);
}

// Only the first reason is given, so a file with both a wrong owner and wrong rights gets the
// chmod advice once its owner is corrected.
std::string PrivateFileRefusal(FileSystem& fs, const std::string& path) {
  const auto own = fs.Ownership(path);
  if (!own) return {};
  const std::string shown = Utf8ToCp1252(path);
  if (!own->regular)
    return "Le fichier " + shown + " n'est pas un fichier ordinaire : il n'est pas lu.";
  if (!own->ownerTrusted)
    return "Le fichier " + shown +
           " appartient \xE0 un autre utilisateur : il n'est pas lu, car il peut lancer des "
           "commandes ou tient un mot de passe.\n\rPour le corriger : chown \"$USER\" " +
           shown;
  if (own->othersMayWrite)
    return "Le fichier " + shown +
           " peut \xEAtre modifi\xE9 par d'autres utilisateurs : il n'est pas lu, car il peut "
           "lancer des commandes ou tient un mot de passe.\n\rPour le corriger : chmod go-w " +
           shown;
  return {};
}

std::optional<std::string_view> LineOf(std::string_view text, int line) {
  if (line < 1) return std::nullopt;
  std::size_t at = 0;
  for (int n = 1;; ++n) {
    if (at >= text.size()) return std::nullopt;  // a final line end starts no other line
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    if (n == line) return text.substr(at, end - at);
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
}

std::string ValueText(std::string_view bytes) {
  std::string out = ValidUtf8(bytes) ? Utf8ToCp1252(bytes) : std::string(bytes);
  // The cut comes after the conversion, when a character is one byte, so it cannot split a UTF-8
  // sequence.
  if (out.size() > kMaxUserValueBytes) out.resize(kMaxUserValueBytes);
  for (char& c : out) {
    // Without the unsigned cast, accented letters would be negative where char is signed and would
    // be blanked as control bytes.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return out;
}

std::string ShownText(const UserVariable& v, const FetchOutcome& outcome,
                      const RegionalSettings& regional) {
  switch (outcome.state) {
    case FetchOutcome::State::kNone:
      return v.placeholder;
    case FetchOutcome::State::kError:
      // The reason is not shown on the display; Take tells it.
      return std::string(kUserErrorMark);
    case FetchOutcome::State::kValue:
      break;
  }
  std::string text = outcome.text;
  // With decimales=1 and unite=" W", "12,34" is read as 12.34 and shown with one decimal, then "
  // W". Text that is not a number, such as "n/a", stays as it came but still gets the unit.
  if (v.decimals >= 0)
    if (const auto n = PlainNumber(text)) text = FixedNumberText(*n, v.decimals, regional);
  return text + v.unit;
}

// --- The run's variables ---

struct UserVariables::Running {
  // Set compares the whole definition to decide whether this entry can be kept.
  UserVariable def;
  std::unique_ptr<UserVariableFetcher> fetcher;
  std::string shown;     // what a tick shows now
  std::string lastRead;  // what the last tick showed
  bool read = false;     // a tick has shown it
  bool failing = false;  // its failure has been told
};

// The prompts and regional settings are held by reference and must outlive this object. It has no
// variables until Load or Set.
UserVariables::UserVariables(UserVariableServices services, Prompts& prompts,
                             const RegionalSettings& regional)
    : services_(services), prompts_(prompts), regional_(regional) {}

// Defined here because destroying running_ needs the complete Running, which the header only
// declares.
UserVariables::~UserVariables() = default;

std::string UserVariables::FilePath() const {
  return services_.fs ? services_.fs->SettingsDir() + kUserVariablesFileName : std::string();
}

bool UserVariables::Load() {
  if (!services_.fs) return false;
  FileSystem& fs = *services_.fs;
  const std::string path = FilePath();
  if (!fs.EntryExists(path)) {
    // A missing file counts as an empty one: the fetchers in use are dropped.
    Set({});
    return true;
  }
  const std::string shown = Utf8ToCp1252(path);
  if (std::string refusal = PrivateFileRefusal(fs, path); !refusal.empty()) {
    prompts_.Tell(kUserVariablesTitle, refusal, PromptIcon::Critical);
    return false;
  }
  const auto bytes = fs.ReadFile(path, kMaxTextFileBytes);
  if (!bytes) {
    const std::string why = fs.ReadFailure(path, kMaxTextFileBytes);
    prompts_.Tell(kUserVariablesTitle,
                  "Impossible de lire " + shown + (why.empty() ? "." : " : " + why + "."),
                  PromptIcon::Critical);
    return false;
  }
  UserVariablesFile file = ParseUserVariables(*bytes);
  // Problems do not stop the load: they are told together, and the variables that passed are still
  // used.
  if (!file.problems.empty()) {
    std::string text = "Le fichier " + shown +
                       " comporte des erreurs ; ce qu'elles touchent est "
                       "laiss\xE9 de c\xF4t\xE9 :";
    for (const std::string& p : file.problems) text += "\n\r" + p;
    prompts_.Tell(kUserVariablesTitle, text, PromptIcon::Critical);
  }
  Set(std::move(file.variables));
  return true;
}

// Only the file changes; the running variables stay as they are until Load or Set.
std::string UserVariables::Save(const std::vector<UserVariable>& variables) {
  if (!services_.fs) return "aucun dossier de param\xE8tres";
  const std::string path = FilePath();
  std::string why = services_.fs->WriteFileAtomic(path, FormatUserVariables(variables)).reason;
  if (!why.empty())
    prompts_.Message(kUserVariablesTitle,
                     "Impossible d'enregistrer " + Utf8ToCp1252(path) + " : " + why + ".",
                     PromptIcon::Critical, PromptButtons::Ok);
  return why;
}

void UserVariables::Set(std::vector<UserVariable> variables) {
  std::vector<std::unique_ptr<Running>> next;
  for (UserVariable& v : variables) {
    // Entries already moved to `next` are null, hence the test on r. Equality covers every field,
    // so changing just the unit also starts a new fetch.
    auto same = std::find_if(running_.begin(), running_.end(),
                             [&](const auto& r) { return r && r->def == v; });
    if (same != running_.end()) {
      next.push_back(std::move(*same));
      continue;
    }
    auto r = std::make_unique<Running>();
    r->def = std::move(v);
    r->fetcher = MakeUserVariableFetcher(r->def, services_);
    // Nothing has been pumped yet, so this is normally the placeholder.
    r->shown = ShownText(r->def, r->fetcher->Latest(), regional_);
    next.push_back(std::move(r));
  }
  // Fetchers that were not moved to `next` are destroyed here.
  running_ = std::move(next);
  defs_.clear();
  for (const auto& r : running_) defs_.push_back(r->def);
  Rebuild();
  // Called last, so that a callback asking for Waits() or NextDueNs() finds the new variables.
  waitChanged_();
}

// Sorts definition numbers and leaves running_ in file order. With "a" then "ab", ruleVar_ becomes
// {1, 0}: token 0 is "%%u_ab" and reads definition 1. Names of equal length keep the file's order.
void UserVariables::Rebuild() {
  ruleVar_.resize(running_.size());
  for (std::size_t i = 0; i < ruleVar_.size(); ++i) ruleVar_[i] = i;
  std::stable_sort(ruleVar_.begin(), ruleVar_.end(), [this](std::size_t a, std::size_t b) {
    return running_[a]->def.name.size() > running_[b]->def.name.size();
  });
  tokens_.clear();
  // All the names are in place before the first rule is made, as growing tokens_ could move
  // strings that a rule refers to.
  for (std::size_t i : ruleVar_) tokens_.push_back(running_[i]->def.Token());
  rules_.clear();
  for (const std::string& t : tokens_) rules_.push_back({.name = t, .cost = ReadCost::kSlow});
}

std::optional<std::string> UserVariables::Shown(std::string_view name) const {
  for (const auto& r : running_)
    if (r->def.name == name) return r->shown;
  return std::nullopt;
}

void UserVariables::Waits(std::vector<DescriptorWait>& out) const {
  for (const auto& r : running_) r->fetcher->Waits(out);
}

std::int64_t UserVariables::NextDueNs() const {
  std::int64_t due = kNeverNs;
  for (const auto& r : running_) due = std::min(due, r->fetcher->NextDueNs());
  return due;
}

void UserVariables::Pump() {
  // Without a clock no fetch starts, and new variables stay at their placeholder.
  if (!services_.clock) return;
  for (const auto& r : running_) {
    // The clock is read again for each fetcher, so time spent in one is seen by the next.
    if (r->fetcher->Pump(services_.clock->MonotonicNs())) Take(*r);
  }
}

void UserVariables::Take(Running& r) {
  const FetchOutcome& outcome = r.fetcher->Latest();
  // Updated before the early return below, since a new value must show even when the failing state
  // is the same.
  r.shown = ShownText(r.def, outcome, regional_);
  const bool failing = outcome.state == FetchOutcome::State::kError;
  // A second failure in a row is silent even if its reason differs, and a first value after no
  // failure gives no notice.
  if (failing == r.failing) return;  // one message per change, never one per run
  r.failing = failing;
  if (failing)
    prompts_.Tell(kUserVariablesTitle,
                  "La variable " + r.def.Token() + " n'a pas de valeur : " + outcome.text +
                      ". Elle affiche " + std::string(kUserErrorMark) + ".",
                  PromptIcon::Critical);
  else
    prompts_.Notice("La variable " + r.def.Token() + " a de nouveau une valeur.");
}

// `token` indexes rules_ and must be in range. The view points to lastRead, a copy, so a Pump that
// changes `shown` leaves it intact; the next Read of the same variable or a Set may end it.
std::string_view UserVariables::Read(std::size_t token, int) {
  Running& r = *running_[ruleVar_[token]];
  r.lastRead = r.shown;
  r.read = true;
  return r.lastRead;
}

std::int64_t UserVariables::NextChangeNs(std::size_t token, std::int64_t nowNs) const {
  const Running& r = *running_[ruleVar_[token]];
  // Due at once until a tick has read the current text, then never, because only a Pump can bring
  // another. A fetch that yields the same text causes no new tick.
  return !r.read || r.lastRead != r.shown ? nowNs : kNeverNs;
}

}  // namespace pixelune
