#include "common/json_field.h"

#include <nlohmann/json.hpp>

#include "common/cp1252.h"
#include "common/numbers.h"

namespace pixelune {

namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 100;

// A segment names an array element only when it is all digits; "01" and "-1" do not.
std::optional<std::size_t> IndexOf(std::string_view segment) {
  if (segment.empty() || segment.size() > 9) return std::nullopt;
  if (segment.size() > 1 && segment[0] == '0') return std::nullopt;
  std::size_t n = 0;
  for (const char c : segment) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

std::string Quoted(std::string_view utf8) {
  return "\xAB " + Utf8ToCp1252(utf8) + " \xBB";
}

}  // namespace

std::optional<std::string> JsonField(std::string_view json, std::string_view path,
                                     std::string& error) {
  // Outside bytes: parsed without exceptions, and no deeper than the writer's recursion can
  // take when an object is shown as text.
  bool tooDeep = false;
  const Json::parser_callback_t depthCheck = [&tooDeep](int depth, Json::parse_event_t event,
                                                        Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxDepth)
      tooDeep = true;
    return !tooDeep;
  };
  const Json doc = Json::parse(json.begin(), json.end(), depthCheck, /*allow_exceptions=*/false);
  if (tooDeep) {
    error = "JSON trop imbriqu\xE9";
    return std::nullopt;
  }
  // The parser takes a NUL byte for the end of the text, and would read "1\0junk" as 1.
  if (doc.is_discarded() || json.find('\0') != std::string_view::npos) {
    error = "la r\xE9ponse n'est pas du JSON";
    return std::nullopt;
  }
  const Json* node = &doc;
  std::string_view rest = path;
  std::string walked;
  while (!path.empty()) {
    const std::size_t dot = rest.find('.');
    const std::string_view segment = rest.substr(0, dot);
    if (segment.empty()) {
      error = "chemin JSON mal form\xE9 " + Quoted(path);
      return std::nullopt;
    }
    walked += walked.empty() ? "" : ".";
    walked += segment;
    const Json* next = nullptr;
    if (node->is_object()) {
      const auto it = node->find(std::string(segment));
      if (it != node->end()) next = &*it;
    } else if (node->is_array()) {
      if (const auto index = IndexOf(segment); index && *index < node->size())
        next = &(*node)[*index];
    }
    if (!next) {
      error = "pas de champ " + Quoted(walked) + " dans le JSON";
      return std::nullopt;
    }
    node = next;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  switch (node->type()) {
    case Json::value_t::string:
      return Utf8ToCp1252(node->get_ref<const std::string&>());
    case Json::value_t::null:
      return std::string();
    case Json::value_t::number_integer:
      return IntText(node->get<long long>());
    default:
      // Unsigned and floating numbers, booleans, objects and arrays as compact JSON: a
      // double is written in its shortest exact form, always with "." as separator.
      return Utf8ToCp1252(node->dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

}  // namespace pixelune
