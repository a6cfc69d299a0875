/*
 * Runs JsonField over literal JSON texts and dotted paths, and compares the text it returns, or
 * the message it leaves in the error string when it returns nullopt. Lookups that succeed and
 * lookups that miss share kWeather, while broken documents are written out case by case. JSON goes
 * in as UTF-8 but values and messages come out in Windows-1252, so the expected strings hold
 * single-byte escapes such as \xE9.
 */
#include "common/json_field.h"

#include <gtest/gtest.h>

namespace pixelune {
namespace {

// An answer shaped like the weather services' (an object with arrays of objects).
constexpr const char* kWeather = R"({
  "current": {"temperature_2m": 21.5, "time": "2026-12-31T08:00", "is_day": 1, "rain": 0.0},
  "list": [{"main": {"temp": -3.25}}, {"main": {"temp": 4}}],
  "city": "Besançon", "ok": true, "none": null,
  "big": 18446744073709551615, "neg": -9223372036854775808, "tiny": 1e-7,
  "0": "key that looks like an index", "tags": ["a", "b"], "obj": {"x": [1, 2]}
})";

TEST(JsonField, ValuesByPath) {
  struct Case {
    const char* path;
    // A JSON null is found, so it gives a result holding empty text, which does not compare equal
    // to the nullopt of a missing field. Numbers come back as text: 0.0 keeps its fraction and
    // 1e-7 becomes 1e-07.
    std::string value;
  } cases[] = {
      {"current.temperature_2m", "21.5"},
      {"current.time", "2026-12-31T08:00"},
      {"current.is_day", "1"},
      {"current.rain", "0.0"},
      {"list.0.main.temp", "-3.25"},
      {"list.1.main.temp", "4"},
      {"city", "Besan\xE7on"},  // UTF-8 in, Windows-1252 out
      {"ok", "true"},
      {"none", ""},
      {"big", "18446744073709551615"},
      {"neg", "-9223372036854775808"},
      {"tiny", "1e-07"},
      {"0", "key that looks like an index"},  // a digit segment is a key in an object
      {"tags", "[\"a\",\"b\"]"},
      {"obj", "{\"x\":[1,2]}"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(JsonField(kWeather, c.path, error), c.value) << c.path << ": " << error;
  }
}

TEST(JsonField, WholeDocumentWithEmptyPath) {
  std::string error;
  // The literal is split before C because a hex escape takes in every hex digit that follows:
  // \xB0C would be read as one escape.
  EXPECT_EQ(JsonField("  \"18.0 \xC2\xB0"
                      "C\"\n",
                      "", error),
            "18.0 \xB0"
            "C");
  EXPECT_EQ(JsonField("42", "", error), "42");
}

TEST(JsonField, ErrorsNameWhatWentWrong) {
  struct Case {
    // A std::string rather than a pointer because one text holds a NUL: its 10 bytes are the 8 of
    // the object, the NUL and a brace.
    std::string json;
    const char* path;
    // A missing field is named up to the segment that failed, so list.2.main reports list.2; a
    // malformed path is quoted whole.
    std::string error;
  } cases[] = {
      {"<html>404</html>", "a", "la r\xE9ponse n'est pas du JSON"},
      {"", "", "la r\xE9ponse n'est pas du JSON"},
      {"{\"a\": 1", "a", "la r\xE9ponse n'est pas du JSON"},  // cut short
      {"{\"a\": 1} trailing", "a", "la r\xE9ponse n'est pas du JSON"},
      {std::string("{\"a\": 1}\0{", 10), "a", "la r\xE9ponse n'est pas du JSON"},
      {"{\"a\": \"\xE9\"}", "a", "la r\xE9ponse n'est pas du JSON"},  // Latin-1, not UTF-8
      {kWeather, "current.wind", "pas de champ \xAB current.wind \xBB dans le JSON"},
      {kWeather, "list.2.main", "pas de champ \xAB list.2 \xBB dans le JSON"},
      {kWeather, "list.01", "pas de champ \xAB list.01 \xBB dans le JSON"},
      {kWeather, "list.-1", "pas de champ \xAB list.-1 \xBB dans le JSON"},
      {kWeather, "list.99999999999999999999",
       "pas de champ \xAB list.99999999999999999999 \xBB dans le JSON"},
      {kWeather, "city.name", "pas de champ \xAB city.name \xBB dans le JSON"},  // into a string
      {kWeather, "current..time", "chemin JSON mal form\xE9 \xAB current..time \xBB"},
      {kWeather, "current.", "chemin JSON mal form\xE9 \xAB current. \xBB"},
      {kWeather, ".current", "chemin JSON mal form\xE9 \xAB .current \xBB"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(JsonField(c.json, c.path, error), std::nullopt) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

// A hostile payload nested far deeper than any answer is refused, never a crash; an answer
// nested as deep as real ones still reads.
TEST(JsonField, DepthIsBounded) {
  std::string error;
  const std::string hostile = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(JsonField(hostile, "0", error), std::nullopt);
  EXPECT_EQ(error, "JSON trop imbriqu\xE9");
  std::string objects = "1";
  for (int i = 0; i < 99; ++i) objects = "{\"a\":" + objects + "}";
  // With the array around them the 99 objects make 100 levels. Path 0.a enters the array, then the
  // outermost object; substr drops that object's first 5 characters and its closing brace, 6 in
  // all.
  EXPECT_EQ(JsonField("[" + objects + "]", "0.a", error), objects.substr(5, objects.size() - 6))
      << error;
}

}  // namespace
}  // namespace pixelune
