#pragma once
// The command line shared by every program of the suite: one way to read options, one
// wording for each mistake, one set of exit codes. Texts are UTF-8, for the terminal.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pixelune::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadUse = 1;
inline constexpr int kExitFailed = 2;

struct OptionSpec {
  std::string name;  // with its dashes: "--profile"
  bool takesValue = false;
  bool repeatable = false;
};

// The options as given, in order; --help and --version are known to every program.
struct Options {
  std::vector<std::pair<std::string, std::string>> given;

  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;
};

// Reads "--name VALUE" and "--name=VALUE". A value may not be empty, an option not
// repeatable may be given once, and anything else on the line is a mistake. The problem is
// returned in the wording below.
std::variant<Options, std::string> Parse(const std::vector<std::string>& args,
                                         const std::vector<OptionSpec>& specs);
std::variant<Options, std::string> Parse(int argc, char** argv,
                                         const std::vector<OptionSpec>& specs);

// One wording per mistake, for the parser and for each program's own checks.
std::string UnknownOption(const std::string& arg);
std::string MissingValue(const std::string& option);
std::string GivenTwice(const std::string& option);
std::string BadValue(const std::string& option, const std::string& value,
                     const std::string& expected);
std::string Required(const std::string& options);
std::string NotTogether(const std::string& first, const std::string& second);
std::string OnlyWith(const std::string& option, const std::string& other);

// "program: problem" then the usage on stderr; returns kExitBadUse.
int BadUse(const std::string& program, const std::string& problem, const std::string& usage);
// "program: problem" on stderr; returns kExitFailed.
int Failed(const std::string& program, const std::string& problem);
// "program: text" on stderr, for the messages of a run.
void Say(const std::string& program, const std::string& text);

// --help prints the usage on stdout, --version "program VERSION"; each then ends the run
// with kExitOk, returned here. Nothing when neither was given.
std::optional<int> HelpOrVersion(const Options& options, const std::string& program,
                                 const std::string& usage, const std::string& version);

}  // namespace pixelune::cli
