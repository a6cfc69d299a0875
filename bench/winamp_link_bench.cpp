// The media player link as one refresh tick sees it: window messages to the bridge's answers
// served from another thread over the real socket, the playlist rewritten and read back, and
// the current track's last 128 bytes read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "linux_window_messages.h"
#include "winamp_answers.h"
#include "window_message_server.h"

namespace pixelune {
namespace {

constexpr const char* kClass = "Winamp v1.x";

struct Link {
  std::string root;
  std::unique_ptr<mpris::WinampAnswers> answers;
  std::unique_ptr<WindowMessageServer> server;
  std::unique_ptr<LinuxWindowMessages> messages;
  std::string track;

  Link() {
    char tmpl[] = "/tmp/pxb-XXXXXX";
    root = ::mkdtemp(tmpl);
    track = root + "/track.mp3";
    std::ofstream(track, std::ios::binary)
        << std::string(4096, '\xff') << "TAG" << std::string(125, ' ');
    answers = std::make_unique<mpris::WinampAnswers>(root);
    mpris::PlayerView view;
    view.entries = {{"file:///other.mp3", "Other", 1'000'000},
                    {"file://" + track, "Track", 183'000'000}};
    view.current = 1;
    view.positionUs = 65'432'000;
    view.ratesUrl = view.entries[1].url;
    view.rates = {44100, 128};
    answers->Publish(view);
    std::string error;
    server = WindowMessageServer::Start(
        kClass, [this](const wire::Request& r) { return answers->Answer(r); }, error,
        {.root = root});
    messages = std::make_unique<LinuxWindowMessages>(WindowMessagesOptions{.root = root});
  }
  ~Link() {
    server.reset();
    std::filesystem::remove_all(root);
  }
};

void BM_WindowMessageRoundTrip(benchmark::State& state) {
  Link link;
  for (auto _ : state) benchmark::DoNotOptimize(link.messages->SendUserMessage(kClass, 105, 0));
}
BENCHMARK(BM_WindowMessageRoundTrip);

// One line holding every Winamp token: the window looked up, the playlist rewritten and read
// to the current entry, the tag read, and the twelve messages of the eleven tokens.
void BM_WinampLineRound(benchmark::State& state) {
  Link link;
  const std::string playlist = link.root + "/winamp.m3u";
  for (auto _ : state) {
    link.messages->FindWindow(kClass);
    const auto r = link.messages->SendUserMessage(kClass, 120, 0).value_or(0);
    std::ifstream in(playlist, std::ios::binary);
    std::string line;
    for (std::int64_t i = 0; i < 2 * r + 3; ++i) std::getline(in, line, '\n');
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char tag[128];
    const int fd = ::open(line.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    benchmark::DoNotOptimize(::pread(fd, tag, sizeof tag, 4096));
    ::close(fd);
    for (auto [command, w] : {std::pair{124, 0},
                              {125, 0},
                              {126, 0},
                              {126, 1},
                              {105, 1},
                              {105, 0},
                              {105, 0},
                              {105, 1},
                              {105, 1},
                              {105, 0},
                              {105, 0},
                              {105, 1}})
      benchmark::DoNotOptimize(link.messages->SendUserMessage(kClass, command, w));
  }
}
BENCHMARK(BM_WinampLineRound);

}  // namespace
}  // namespace pixelune
