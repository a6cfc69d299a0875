#pragma once
// One way a descriptor can be ready, watched from the window's event loop only while its
// owner waits for it.
#include <QSocketNotifier>
#include <functional>

namespace pixelune {

// Keeps `notifier` on `descriptor` for `type` while `wanted`, calling `ready` when it is.
// A new descriptor (a reconnection) gets a new notifier: a closed one must not stay watched.
void WatchDescriptor(QObject* owner, QSocketNotifier*& notifier, int descriptor, bool wanted,
                     QSocketNotifier::Type type, const std::function<void()>& ready);

}  // namespace pixelune
