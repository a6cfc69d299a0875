#include "linux_http_client.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "common/numbers.h"

namespace pixelune {

struct LinuxHttpClient::Transfer {
  Id id = 0;
  HttpRequest request;
  CURL* easy = nullptr;
  std::string body;
  bool tooLong = false;
};

namespace {

constexpr long kMaxRedirects = 5;

std::once_flag curlInit;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<LinuxHttpClient::Transfer*>(user);
  const std::size_t n = size * count;
  // Refusing the bytes ends the transfer at once: nothing past the cap is kept or read on.
  if (n > t->request.maxBytes - t->body.size()) {
    t->tooLong = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

std::string SizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return IntText(bytes >> 20) + " Mio";
  if (bytes >= 1024 && bytes % 1024 == 0) return IntText(bytes >> 10) + " Kio";
  return IntText(static_cast<long long>(bytes)) + " octets";
}

CURL* MakeEasy(LinuxHttpClient::Transfer& t) {
  CURL* e = curl_easy_init();
  if (!e) return nullptr;
  curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t.request.timeoutMs));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.request.timeoutMs));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.maxBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Pixelune");
  // Every encoding curl can undo; the cap counts the bytes once undone.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  if (!t.request.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.request.caFile.c_str());
  if (!t.request.user.empty()) {
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(e, CURLOPT_USERNAME, t.request.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, t.request.password.c_str());
  }
  return e;
}

}  // namespace

std::string HttpErrorText(int curlCode, std::size_t maxBytes) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "adresse ni http ni https";
    case CURLE_URL_MALFORMAT:
      return "adresse mal formée";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "nom de serveur inconnu";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "nom de proxy inconnu";
    case CURLE_COULDNT_CONNECT:
      return "connexion au serveur impossible";
    case CURLE_OPERATION_TIMEDOUT:
      return "pas de réponse dans le délai";
    case CURLE_TOO_MANY_REDIRECTS:
      return "trop de redirections";
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
      return "réponse de plus de " + SizeText(maxBytes);
    case CURLE_PEER_FAILED_VERIFICATION:
      return "certificat du serveur refusé";
    case CURLE_SSL_CONNECT_ERROR:
      return "échec de la connexion chiffrée";
    case CURLE_SSL_CACERT_BADFILE:
      return "fichier de certificats illisible";
    case CURLE_GOT_NOTHING:
      return "le serveur n'a rien répondu";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return "connexion coupée";
    case CURLE_PARTIAL_FILE:
      return "réponse incomplète";
    case CURLE_WEIRD_SERVER_REPLY:
      return "réponse du serveur incompréhensible";
    case CURLE_BAD_CONTENT_ENCODING:
      return "réponse compressée illisible";
    default:
      return "échec du transfert (erreur curl " + IntText(curlCode) + ")";
  }
}

LinuxHttpClient::LinuxHttpClient() : ready_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

LinuxHttpClient::~LinuxHttpClient() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    Wake();
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
  }
  if (ready_ >= 0) ::close(ready_);
}

void LinuxHttpClient::MarkReady() {
  std::uint64_t n = 0;
  if (done_.empty()) {
    [[maybe_unused]] const auto r = ::read(ready_, &n, sizeof n);
  } else {
    n = 1;
    [[maybe_unused]] const auto w = ::write(ready_, &n, sizeof n);
  }
}

void LinuxHttpClient::Wake() {
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

HttpClient::Id LinuxHttpClient::Start(const HttpRequest& request) {
  // Nothing of curl's, and no thread, in a run that never asks the web.
  if (!worker_.joinable()) {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { Run(); });
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  Id id;
  {
    std::lock_guard lock(mutex_);
    id = t->id = ++last_;
    toStart_.push_back(std::move(t));
    ++running_;
  }
  Wake();
  return id;
}

std::optional<HttpAnswer> LinuxHttpClient::Collect(Id id) {
  std::lock_guard lock(mutex_);
  const auto it = done_.find(id);
  if (it == done_.end()) return std::nullopt;
  HttpAnswer answer = std::move(it->second);
  done_.erase(it);
  MarkReady();
  return answer;
}

void LinuxHttpClient::Cancel(Id id) {
  {
    std::lock_guard lock(mutex_);
    if (done_.erase(id)) {
      MarkReady();
      return;
    }
    for (auto it = toStart_.begin(); it != toStart_.end(); ++it) {
      if ((*it)->id == id) {
        toStart_.erase(it);
        --running_;
        return;
      }
    }
    if (id == 0 || id > last_) return;
    toCancel_.insert(id);
  }
  Wake();
}

std::size_t LinuxHttpClient::InFlight() {
  std::lock_guard lock(mutex_);
  return running_;
}

void LinuxHttpClient::Run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::map<Id, std::unique_ptr<Transfer>> running;
  const auto drop = [&](std::map<Id, std::unique_ptr<Transfer>>::iterator it) {
    curl_multi_remove_handle(multi, it->second->easy);
    curl_easy_cleanup(it->second->easy);
    running.erase(it);
  };
  for (;;) {
    std::vector<std::unique_ptr<Transfer>> starting;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      starting.swap(toStart_);
      for (auto it = toCancel_.begin(); it != toCancel_.end();) {
        if (const auto r = running.find(*it); r != running.end()) {
          drop(r);
          --running_;
          it = toCancel_.erase(it);
        } else {
          ++it;  // over already, its answer not yet stored: dropped when it is
        }
      }
    }
    for (auto& t : starting) {
      t->easy = MakeEasy(*t);
      if (!t->easy || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
        if (t->easy) curl_easy_cleanup(t->easy);
        std::lock_guard lock(mutex_);
        done_[t->id] = HttpAnswer{.error = HttpErrorText(CURLE_OUT_OF_MEMORY, 0)};
        MarkReady();
        --running_;
        continue;
      }
      const Id id = t->id;
      running.emplace(id, std::move(t));
    }
    int still = 0;
    curl_multi_perform(multi, &still);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      HttpAnswer answer;
      const CURLcode code = msg->data.result;
      if (code != CURLE_OK)
        answer.error = HttpErrorText(t->tooLong ? CURLE_WRITE_ERROR : code, t->request.maxBytes);
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &answer.status);
      if (code == CURLE_OK) answer.body = std::move(t->body);
      const Id id = t->id;
      drop(running.find(id));
      std::lock_guard lock(mutex_);
      if (!toCancel_.erase(id)) {
        done_[id] = std::move(answer);
        MarkReady();
      }
      --running_;
    }
    // Idle, it sleeps until woken; a transfer's own timers shorten the wait.
    curl_multi_poll(multi, nullptr, 0, running.empty() ? 3'600'000 : 1000, nullptr);
  }
  while (!running.empty()) drop(running.begin());
}

}  // namespace pixelune
