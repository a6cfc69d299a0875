/*
 * Switches the caller's one notifier on and off as its wait comes and goes, and replaces it when
 * the descriptor number changes.
 */
#include "descriptor_watch.h"

namespace pixelune {

void WatchDescriptor(QObject* owner, QSocketNotifier*& notifier, int descriptor, bool wanted,
                     QSocketNotifier::Type type, const std::function<void()>& ready) {
  if (notifier && (!wanted || notifier->socket() != descriptor)) {
    notifier->setEnabled(false);
    // On the same descriptor it is only disabled, ready to be enabled again.
    if (notifier->socket() != descriptor) {
      notifier->deleteLater();  // may be the one whose signal is running
      notifier = nullptr;
    }
  }
  if (!wanted) return;
  if (!notifier) {
    notifier = new QSocketNotifier(descriptor, type, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, ready);
  }
  notifier->setEnabled(true);
}

}  // namespace pixelune
