#include "platform_kit.h"

#include "app_context.h"

namespace pixelune {

Services DesktopPlatform::Get() {
  return Services{fs_, prompts_, serial_, portIo_, clock_, regional_, memory_, adapters_, drives_,
                  windows_};
}

}  // namespace pixelune
