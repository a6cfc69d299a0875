// The two serial controllers: their bytes come through a pseudo-terminal.
#include "output/serial_decoder.h"
#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

// The controller is a template argument so that each instantiation is a plain function whose
// address fits makeScreen, a pointer that cannot carry state.
template <const SerialController& controller>
std::unique_ptr<VirtualScreen> MakeSerialScreen(const Options& o) {
  return std::make_unique<SerialDecoder>(controller, o.columns, o.lines);
}

std::unique_ptr<LiveInput> OpenSerialLive(const Options&, std::string& error) {
  return OpenPseudoTerminal(error);
}

// RegisterScreenKind returns true, so && goes on to the second registration.
const bool registered =
    RegisterScreenKind({"zarvik", &MakeSerialScreen<kZarvikController>, &OpenSerialLive}) &&
    RegisterScreenKind(
        {"crystalfontz", &MakeSerialScreen<kCrystalfontzController>, &OpenSerialLive});

}  // namespace
}  // namespace pixelune::vlcd
