// A field of a web answer or an MQTT message: any bytes give a value or a reason, never both
// or neither, and a document put one level down under a key or in an array gives the same
// field one step further along the path.
#include "common/json_field.h"
#include "fuzz_check.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::string path = in.Text(in.Byte() % 32);
  const std::string json = in.Rest();

  std::string error;
  const auto value = JsonField(json, path, error);
  FUZZ_CHECK(value.has_value() == error.empty());
  // A byte order mark may open a whole text only, not a value inside one.
  if (!value || json.starts_with("\xEF\xBB\xBF")) return 0;

  const std::string sub = path.empty() ? "" : "." + path;
  const std::string tooDeep = "JSON trop imbriqu\xE9";
  // One level more may pass the depth bound; anything else must read the same.
  std::string keyedError, indexedError;
  const auto keyed = JsonField("{\"k\":" + json + "}", "k" + sub, keyedError);
  FUZZ_CHECK(keyed == value || keyedError == tooDeep);
  const auto indexed = JsonField("[" + json + "]", "0" + sub, indexedError);
  FUZZ_CHECK(indexed == value || indexedError == tooDeep);
  return 0;
}
