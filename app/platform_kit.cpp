/*
 * Gathers the platform's members into a Services, whose sharedMemory pointer needs this object to
 * outlive it.
 */
#include "platform_kit.h"

#include "app_context.h"

namespace pixelune {

Services DesktopPlatform::Get() {
  Services s{fs_, prompts_, serial_, portIo_, clock_, regional_, memory_, adapters_, drives_,
             windows_};
  s.sharedMemory = &sharedMemory_;
  return s;
}

}  // namespace pixelune
