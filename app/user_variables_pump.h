#pragma once
// Runs the user's variables from the window's event loop: a read notifier per descriptor they
// wait on (a command's pipes, its end) and a single-shot timer for their next fetch or
// timeout. The variables decide everything; this only wakes them.
#include "common/subscription.h"
#include "descriptor_pump.h"
#include "sources/user_variables.h"

namespace pixelune {

class UserVariablesPump : public DescriptorPump {
  Q_OBJECT
 public:
  UserVariablesPump(UserVariables& variables, const Clock& clock, QObject* parent);

 private:
  UserVariables& variables_;
  std::vector<UserVariableWait> variableWaits_;
  Subscription waitChanged_;  // last: it goes first, before what Sync() uses
};

}  // namespace pixelune
