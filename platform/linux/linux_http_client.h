#pragma once
// Web requests through libcurl's multi interface on one worker thread, started with the first
// request: any number run at once, and none of them ever waits on the caller's loop. Start,
// Collect and Cancel are for one thread, the owner's.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/http_client.h"

namespace pixelune {

class LinuxHttpClient : public HttpClient {
 public:
  LinuxHttpClient();
  ~LinuxHttpClient() override;
  LinuxHttpClient(const LinuxHttpClient&) = delete;
  LinuxHttpClient& operator=(const LinuxHttpClient&) = delete;

  Id Start(const HttpRequest& request) override;
  std::optional<HttpAnswer> Collect(Id id) override;
  void Cancel(Id id) override;
  int Descriptor() const override { return ready_; }

  // Transfers started and not yet over or cancelled (for the tests).
  std::size_t InFlight();

  struct Transfer;

 private:
  void Run();
  void Wake();
  // Keeps `ready_` readable exactly while `done_` holds an answer; under `mutex_`.
  void MarkReady();

  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> toStart_;
  std::set<Id> toCancel_;
  std::map<Id, HttpAnswer> done_;
  std::size_t running_ = 0;
  Id last_ = 0;
  bool stop_ = false;
  const int ready_;        // an eventfd
  void* multi_ = nullptr;  // the CURLM, the worker's own
  std::thread worker_;     // started by the first request
};

// The French words for a failed transfer: curl's code, and whether the answer passed the cap.
std::string HttpErrorText(int curlCode, std::size_t maxBytes);

}  // namespace pixelune
