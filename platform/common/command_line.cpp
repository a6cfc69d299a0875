/*
 * Checks a program's arguments against its option specs and yields either the name/value pairs or
 * one French sentence about the first mistake met. Has, Value and Values then search those pairs
 * in the order given, and HelpOrVersion uses them to tell whether the run ends there. The sentence
 * builders only return text; BadUse, Failed and Say write to stderr, and the first two return an
 * exit code.
 */
#include "command_line.h"

#include <cstdio>

namespace pixelune::cli {

bool Options::Has(const std::string& name) const {
  for (const auto& [n, v] : given)
    if (n == name) return true;
  return false;
}

// The first match wins. A flag given without a value yields an empty string, so nullopt means only
// that the option is absent.
std::optional<std::string> Options::Value(const std::string& name) const {
  for (const auto& [n, v] : given)
    if (n == name) return v;
  return std::nullopt;
}

std::vector<std::string> Options::Values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : given)
    if (n == name) out.push_back(v);
  return out;
}

std::variant<Options, std::string> Parse(const std::vector<std::string>& args,
                                         const std::vector<OptionSpec>& specs) {
  std::vector<OptionSpec> all = specs;
  // Neither takes a value or repeats: "--help=x" is refused as unknown, a second "--help" as given
  // twice.
  all.push_back({"--help"});
  all.push_back({"--version"});
  Options out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Cut at the first equals sign: "--profile=a=b" gives "--profile" and "a=b". With npos, substr
    // keeps the whole word as the name.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionSpec* known = nullptr;
    for (const OptionSpec& s : all)
      if (s.name == name) known = &s;
    if (known == nullptr) return UnknownOption(arg);
    std::string value;
    // The following word is taken whatever it looks like, dashes included, and ++i keeps it from
    // being read as an option. "--profile=" does not reach for that word and stays empty.
    if (known->takesValue) {
      if (equals != std::string::npos)
        value = arg.substr(equals + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      if (value.empty()) return MissingValue(name);
    } else if (equals != std::string::npos) {
      return UnknownOption(arg);
    }
    if (!known->repeatable && out.Has(name)) return GivenTwice(name);
    out.given.emplace_back(name, std::move(value));
  }
  return out;
}

// Skips argv[0], so argc must be at least 1.
std::variant<Options, std::string> Parse(int argc, char** argv,
                                         const std::vector<OptionSpec>& specs) {
  return Parse(std::vector<std::string>(argv + 1, argv + argc), specs);
}

std::string UnknownOption(const std::string& arg) {
  return "option inconnue : \xC2\xAB " + arg + " \xC2\xBB";
}

std::string MissingValue(const std::string& option) {
  return "l'option " + option + " demande une valeur";
}

std::string GivenTwice(const std::string& option) {
  // The literal is split after \xA9 because a hex escape would take the following "e" as another
  // digit.
  return "l'option " + option +
         " est donn\xC3\xA9"
         "e deux fois";
}

std::string BadValue(const std::string& option, const std::string& value,
                     const std::string& expected) {
  return "valeur incorrecte pour " + option + " : \xC2\xAB " + value +
         " \xC2\xBB (attendu : " + expected + ")";
}

std::string Required(const std::string& options) {
  return "il manque " + options;
}

std::string NotTogether(const std::string& first, const std::string& second) {
  return "les options " + first + " et " + second + " ne vont pas ensemble";
}

std::string OnlyWith(const std::string& option, const std::string& other) {
  return "l'option " + option + " ne va qu'avec " + other;
}

int BadUse(const std::string& program, const std::string& problem, const std::string& usage) {
  // No newline follows the usage, so the text must bring its own.
  std::fprintf(stderr, "%s: %s\n%s", program.c_str(), problem.c_str(), usage.c_str());
  return kExitBadUse;
}

int Failed(const std::string& program, const std::string& problem) {
  Say(program, problem);
  return kExitFailed;
}

void Say(const std::string& program, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
}

std::optional<int> HelpOrVersion(const Options& options, const std::string& program,
                                 const std::string& usage, const std::string& version) {
  // Tested first, so help wins when both are given.
  if (options.Has("--help")) {
    std::fputs(usage.c_str(), stdout);
    return kExitOk;
  }
  if (options.Has("--version")) {
    std::printf("%s %s\n", program.c_str(), version.c_str());
    return kExitOk;
  }
  return std::nullopt;
}

}  // namespace pixelune::cli
