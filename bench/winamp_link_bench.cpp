// The media player link as one refresh tick sees it: window messages to the bridge's answers,
// served from another thread over the real socket.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/fakes.h"
#include "linux_file_system.h"
#include "linux_window_messages.h"
#include "shell/settings.h"
#include "sources/builtin.h"
#include "sources/winamp.h"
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

// One line holding every Winamp token through Pixelune's own link and expansion: the window
// looked up, the playlist rewritten by the bridge and read to the current entry, the tag read,
// and one message per token.
void BM_WinampLineRound(benchmark::State& state) {
  Link link;
  LcdSettings settings;
  settings.rep_winamp = link.root + "/";
  LinuxFileSystem files;
  testkit::FakeRegional regional;
  WinampLink winamp(*link.messages, files, settings, regional);
  BuiltinExpander expander({.regional = &regional, .winamp = &winamp});
  const std::string line =
      "%%winamp_total %%winamp_position %%winamp_sample %%winamp_bit %%winamp_t_total "
      "%%winamp_t_ecoule %%winamp_t_restant %%winamp_titre %%winamp_artiste %%winamp_album "
      "%%winamp_annee %%winamp_genre %%winamp_comment %%winamp_s_total %%winamp_s_ecoule "
      "%%winamp_s_restant";
  if (expander.Expand("%%winamp_sample %%winamp_position %%winamp_t_ecoule") != "44100 2 01:05") {
    state.SkipWithError("the link does not answer");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(expander.Expand(line));
}
BENCHMARK(BM_WinampLineRound);

}  // namespace
}  // namespace pixelune
