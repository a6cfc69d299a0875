#pragma once
// Web requests, never waited on: a GET is started and its answer collected on a later tick,
// the transfer itself runs off the event loop.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pixelune {

struct HttpRequest {
  std::string url;  // http:// or https:// only, redirects included
  int timeoutMs = 10'000;
  // An answer longer than this is an error, not a cut value.
  std::size_t maxBytes = 1 << 20;
  // Basic authentication when `user` is not empty. The password is handed on to the transfer
  // and nowhere else.
  std::string user, password;
  // For https, the certificate authorities to trust in place of the system's (a home server's
  // own); empty for the system's.
  std::string caFile;
};

struct HttpAnswer {
  // Empty when the transfer went through, whatever the status; else why not, in French (UTF-8).
  std::string error;
  long status = 0;   // the last response's HTTP status
  std::string body;  // as the server sent it, after any redirects
};

class HttpClient {
 public:
  using Id = std::uint64_t;

  virtual ~HttpClient() = default;
  // Starts a GET; the id is never 0.
  virtual Id Start(const HttpRequest& request) = 0;
  // The answer once the transfer is over, then forgotten; nullopt while it runs (or for an id
  // it does not know).
  virtual std::optional<HttpAnswer> Collect(Id id) = 0;
  // Stops a transfer and forgets it; its answer is never collected.
  virtual void Cancel(Id id) = 0;
  // Readable while an answer waits to be collected: what the loop waits on.
  virtual int Descriptor() const = 0;
};

}  // namespace pixelune
