#pragma once
// The user's own variables: named values of several kinds (a command's output, a line of a
// file, and the kinds that plug in beside them), kept in one file of the settings folder and
// shown as the token "%%u_<name>". Fetching runs between ticks, through the descriptors and
// deadlines the loops wait on; a tick only reads the text last made.
//
// How a kind plugs in:
//  1. One file, core/sources/user_<kind>.{h,cpp}: a class deriving from UserVariableFetcher
//     and its factory `std::unique_ptr<UserVariableFetcher> Make<Kind>Fetcher(const
//     UserVariable&, const UserVariableServices&)`. Pump() starts a fetch when one is due,
//     takes what has come and gives up on a fetch past its timeout; Waits() and NextDueNs()
//     tell the loop when to call it again. A client that runs on a thread of its own hands
//     the loop a descriptor it makes readable as something comes (an eventfd).
//  2. One row in kUserVariableKinds (user_variables.cpp): the `type=` word, the dialog's
//     caption, the default interval and timeout, the factory. The platform client it needs
//     goes in UserVariableServices, filled by the front ends from the platform.
//  3. Its fields are those of UserVariable; the file's keys are in kUserVariableKeys.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/subscription.h"
#include "common/waitable.h"
#include "engine/source_registry.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/mqtt_client.h"
#include "platform/prompts.h"
#include "platform/regional_settings.h"

namespace pixelune {

inline constexpr const char* kUserVariablesFileName = "variables.ini";
inline constexpr std::string_view kUserTokenPrefix = "%%u_";  // no built-in token starts so
inline constexpr std::size_t kMaxUserVariableName = 32;
inline constexpr std::size_t kMaxUserVariables = 64;
// What is shown for a variable whose last fetch failed.
inline constexpr std::string_view kUserErrorMark = "?";
// The longest value kept, as the command output kept.
inline constexpr std::size_t kMaxUserValueBytes = 4096;
inline constexpr const char* kUserVariablesTitle = "Variables de l'utilisateur";

// One variable as its file describes it. Texts are Windows-1252.
struct UserVariable {
  std::string name;               // letters, digits and "_"
  std::string kind;               // a row's `type=` word: "commande", "fichier", ...
  std::string command;            // commande: given to /bin/sh -c
  std::string path;               // fichier
  std::string url;                // web
  std::string host;               // mqtt
  int port = 0;                   // mqtt; 0: the kind's default
  std::string user;               // web, mqtt
  std::string passwordFile;       // web, mqtt: the password is read from there, never kept here
  bool tls = false;               // mqtt
  std::string caFile;             // mqtt with tls: the authorities trusted instead of the system's
  std::string topic;              // mqtt
  std::string field;              // web, mqtt: a JSON path such as "current.temperature_2m"
  int intervalS = 0;              // 0: the kind's default
  int timeoutS = 0;               // 0: the kind's default
  int line = 1;                   // the line of the output or file shown, from 1
  int decimals = -1;              // a numeric value rounded to this many; -1: shown as it came
  std::string unit;               // after a value, as written ("°C", " W")
  std::string placeholder = "-";  // before the first value
  bool operator==(const UserVariable&) const = default;

  std::string Token() const { return std::string(kUserTokenPrefix) + name; }
};

// The file's keys, in the order a variable is written.
struct UserVariableKeys {
  static constexpr const char* kType = "type";
  static constexpr const char* kCommand = "commande";
  static constexpr const char* kPath = "fichier";
  static constexpr const char* kUrl = "url";
  static constexpr const char* kHost = "hote";
  static constexpr const char* kPort = "port";
  static constexpr const char* kUser = "utilisateur";
  static constexpr const char* kPasswordFile = "fichier_mot_de_passe";
  static constexpr const char* kTls = "tls";
  static constexpr const char* kCaFile = "fichier_ca";
  static constexpr const char* kTopic = "sujet";
  static constexpr const char* kField = "champ";
  static constexpr const char* kInterval = "intervalle";
  static constexpr const char* kTimeout = "delai";
  static constexpr const char* kLine = "ligne";
  static constexpr const char* kDecimals = "decimales";
  static constexpr const char* kUnit = "unite";
  static constexpr const char* kPlaceholder = "attente";
};

// The outcome of the last fetch that ended.
struct FetchOutcome {
  enum class State { kNone, kValue, kError };
  State state = State::kNone;  // kNone: nothing has ended yet
  std::string text;            // the value (Windows-1252, one line) or why it failed, in French
  bool operator==(const FetchOutcome&) const = default;
};

// One variable's fetching, made by its kind's factory.
class UserVariableFetcher {
 public:
  virtual ~UserVariableFetcher() = default;
  // Starts a fetch when one is due (the first at once), takes what has come, gives up on one
  // past its timeout. Never blocks. True when Latest() changed.
  virtual bool Pump(std::int64_t nowNs) = 0;
  // The descriptors to wait on until the next Pump.
  virtual void Waits(std::vector<DescriptorWait>& out) const { (void)out; }
  // The next moment Pump has something to do that no descriptor announces; kNeverNs: none.
  virtual std::int64_t NextDueNs() const = 0;
  virtual const FetchOutcome& Latest() const = 0;
  // While nothing has come: why the first value may be long in coming, once that is known
  // (a topic with no retained message), in French; empty otherwise. What "Tester" tells
  // instead of waiting out the timeout.
  virtual std::string Awaiting() const { return {}; }
};

// What the kinds fetch through. Null members: that kind then always fails, saying so.
struct UserVariableServices {
  const Clock* clock = nullptr;
  FileSystem* fs = nullptr;
  CommandRunner* commands = nullptr;
  HttpClient* http = nullptr;
  MqttClient* mqtt = nullptr;
};

using UserVariableFactory = std::unique_ptr<UserVariableFetcher> (*)(const UserVariable&,
                                                                     const UserVariableServices&);

struct UserVariableKind {
  std::string_view name;     // the `type=` word
  std::string_view caption;  // the dialog's, Windows-1252
  int intervalS;             // default interval; 0: the kind has none (a subscription)
  int timeoutS;              // default timeout
  UserVariableFactory make;
};
std::span<const UserVariableKind> UserVariableKinds();
const UserVariableKind* FindUserVariableKind(std::string_view name);

// The fetcher of a variable's kind; one that fails at once, saying why, for a variable that
// cannot run here. Never null.
std::unique_ptr<UserVariableFetcher> MakeUserVariableFetcher(const UserVariable& v,
                                                             const UserVariableServices& services);

// The interval and timeout a variable runs with, its own or its kind's.
int IntervalSOf(const UserVariable& v);
int TimeoutSOf(const UserVariable& v);

// Whether `name` can name a variable: 1 to kMaxUserVariableName letters, digits or "_".
bool ValidUserVariableName(std::string_view name);

// --- The file ---
struct UserVariablesFile {
  std::vector<UserVariable> variables;
  std::vector<std::string> problems;  // a line each, in French: what was left out and why
};
// Reads the file's text; what is wrong in a variable leaves that variable out.
UserVariablesFile ParseUserVariables(std::string_view bytes);
// The file's text for these variables, Windows-1252 with CR LF; only what differs from the
// defaults is written.
std::string FormatUserVariables(const std::vector<UserVariable>& variables);
// Why a variable cannot run as it is, in French; empty when it can.
std::string UserVariableProblem(const UserVariable& v);

// A file that can run commands or holds a password is read only when it is a regular file
// owned by the user (or root) that neither the group nor others may write. The refusal's
// text, naming the file and the command that fixes it; empty when it may be read (or when
// nothing is there).
std::string PrivateFileRefusal(FileSystem& fs, const std::string& path);

// --- Values ---
// Line `line` (from 1) of `text`, without its line end; nullopt when there are fewer lines.
std::optional<std::string_view> LineOf(std::string_view text, int line);
// Outside text as core text: valid UTF-8 converted, anything else taken as Windows-1252;
// control bytes as blanks, cut to kMaxUserValueBytes.
std::string ValueText(std::string_view bytes);
// What the display shows for a variable: the placeholder, the error mark, or the value with
// its decimals (the regional separator, as the sensors' values) and its unit.
std::string ShownText(const UserVariable& v, const FetchOutcome& outcome,
                      const RegionalSettings& regional);

// The variables of a run: the source of their tokens, and what the loops pump.
class UserVariables : public Source, public Waitable {
 public:
  UserVariables(UserVariableServices services, Prompts& prompts, const RegionalSettings& regional);
  ~UserVariables() override;
  UserVariables(const UserVariables&) = delete;
  UserVariables& operator=(const UserVariables&) = delete;

  // The file in the settings folder.
  std::string FilePath() const;
  // Reads the file and uses its variables; a missing file gives none. A refused or unreadable
  // file is told and keeps the variables in use. False when it was not taken.
  bool Load();
  // Writes the file; the reason is told and returned when it cannot be written.
  std::string Save(const std::vector<UserVariable>& variables);
  // Uses these variables: an unchanged one keeps its fetch and value, the others start anew.
  void Set(std::vector<UserVariable> variables);
  const std::vector<UserVariable>& Definitions() const { return defs_; }
  const UserVariableServices& Services() const { return services_; }
  // The text the display shows for variable `name` now; nullopt for no such variable.
  std::optional<std::string> Shown(std::string_view name) const;

  // --- The loop ---
  void Waits(std::vector<DescriptorWait>& out) const override;
  // The next moment Pump has work that no descriptor announces; kNeverNs: none.
  std::int64_t NextDueNs() const;
  std::int64_t DeadlineNs() const override { return NextDueNs(); }
  // Runs every fetcher: fetches due, what came, timeouts. Never blocks.
  void Pump() override;
  // Told when Waits() or NextDueNs() may have changed outside a Pump (new definitions).
  Subscription OnWaitChanged(std::function<void()> callback) override {
    return waitChanged_.Set(std::move(callback));
  }

  // --- Source ---
  std::span<const TokenRule> Tokens() const override { return rules_; }
  bool BeginLine() override { return true; }
  std::string_view Read(std::size_t token, int index) override;
  std::int64_t NextChangeNs(std::size_t token, std::int64_t nowNs) const override;

 private:
  struct Running;
  void Rebuild();
  void Take(Running& r);

  UserVariableServices services_;
  Prompts& prompts_;
  const RegionalSettings& regional_;
  std::vector<UserVariable> defs_;
  std::vector<std::unique_ptr<Running>> running_;  // by definition
  std::vector<std::string> tokens_;                // the rules' names
  std::vector<TokenRule> rules_;      // longest name first: "%%u_ab" is not read as "%%u_a" + "b"
  std::vector<std::size_t> ruleVar_;  // the definition of each rule
  CallbackSlot<void()> waitChanged_;
};

}  // namespace pixelune
