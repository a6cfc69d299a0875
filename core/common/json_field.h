#pragma once
// One value out of a JSON text (a web answer, an MQTT payload), named by a path of keys and
// array indexes separated by dots: "current.temperature_2m", "list.0.main.temp".
#include <optional>
#include <string>
#include <string_view>

namespace pixelune {

// The value at `path` as core text (Windows-1252): a string as it is, a number in plain C
// notation, true or false, null as empty, an object or array as its compact JSON. An empty
// path names the whole document. nullopt, with the reason as core text in `error`, when the
// text is not JSON or the path leads nowhere.
std::optional<std::string> JsonField(std::string_view json, std::string_view path,
                                     std::string& error);

}  // namespace pixelune
