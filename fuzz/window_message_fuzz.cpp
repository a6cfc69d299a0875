// Window-message records as a client's bytes reach the server: taken from a stream fed whole
// or in pieces, the same requests come out and the same record closes the connection; a
// request taken and encoded again gives back its 20 bytes, and an answer its 4.
#include <cstring>

#include "fuzz_check.h"
#include "window_message_wire.h"

using namespace pixelune;

namespace {

struct Outcome {
  std::vector<std::array<std::uint8_t, wire::kRequestSize>> requests;
  bool closed = false;
  std::size_t left = 0;  // bytes of an unfinished record still waiting
  bool operator==(const Outcome&) const = default;
};

// What the server does with its pending bytes after each arrival.
Outcome Serve(const std::string& stream, const std::vector<std::size_t>& pieces) {
  Outcome out;
  std::vector<std::uint8_t> pending;
  std::size_t at = 0;
  for (std::size_t n : pieces) {
    pending.insert(pending.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    std::size_t used = 0;
    for (;;) {
      const wire::Taken t = wire::TakeRequest(pending.data() + used, pending.size() - used);
      if (t.what == wire::Take::NeedMore) {
        FUZZ_CHECK(pending.size() - used < wire::kRequestSize);
        break;
      }
      FUZZ_CHECK(pending.size() - used >= wire::kRequestSize);
      const auto again = wire::EncodeRequest(t.request);
      FUZZ_CHECK(std::memcmp(again.data(), pending.data() + used, again.size()) == 0);
      if (t.what == wire::Take::Close) {
        FUZZ_CHECK(t.request.message != wire::kUserMessage);
        out.closed = true;
        return out;
      }
      FUZZ_CHECK(t.request.message == wire::kUserMessage);
      out.requests.push_back(again);
      used += wire::kRequestSize;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  }
  out.left = pending.size();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pixelune::fuzz::Bytes in(data, size);
  const std::uint8_t seed = in.Byte();
  const std::string stream = in.Rest();

  const Outcome whole = Serve(stream, {stream.size()});
  const Outcome pieces = Serve(stream, pixelune::fuzz::PieceSizes(stream.size(), seed));
  FUZZ_CHECK(whole == pieces);
  if (!whole.closed) {
    FUZZ_CHECK(whole.requests.size() == stream.size() / wire::kRequestSize);
    FUZZ_CHECK(whole.left == stream.size() % wire::kRequestSize);
  }

  // Any four bytes are an answer that encodes back to them.
  if (stream.size() >= wire::kReplySize) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data());
    const auto reply = wire::EncodeReply(wire::DecodeReply(p));
    FUZZ_CHECK(std::memcmp(reply.data(), p, reply.size()) == 0);
  }
  return 0;
}
