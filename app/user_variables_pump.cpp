/*
 * Connects the user variables to a descriptor pump, which learns from these callbacks what to wait
 * for, when the next work is due and how to do it; a change in the waits triggers a new Sync.
 */
#include "user_variables_pump.h"

namespace pixelune {

UserVariablesPump::UserVariablesPump(UserVariables& variables, const Clock& clock, QObject* parent)
    : DescriptorPump(QStringLiteral("UserVariablesPump"),
                     {.waits =
                          [this](std::vector<WatchedDescriptor>& out) {
                            variableWaits_.clear();
                            variables_.Waits(variableWaits_);
                            for (const auto& w : variableWaits_)
                              out.push_back({w.descriptor, w.read, w.write});
                          },
                      .pump = [this] { variables_.Pump(); },
                      .nextDueNs = [this] { return variables_.NextDueNs(); },
                      .clock = &clock},
                     parent),
      variables_(variables) {
  waitChanged_ = variables_.OnWaitChanged([this] { Sync(); });
  // The callbacks use variables_, which is initialised after the base class, so the first Sync
  // belongs here in the body.
  Sync();
}

}  // namespace pixelune
