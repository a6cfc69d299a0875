#pragma once
// The "mqtt" kind: a topic on a broker, subscribed once over a connection that comes back by
// itself. The value is the chosen line of the last message, or a field of its JSON; a
// connection down or refused is a failure, and the value comes back with it.
#include "sources/user_variables.h"

namespace pixelune {

std::unique_ptr<UserVariableFetcher> MakeMqttFetcher(const UserVariable& v,
                                                     const UserVariableServices& services);

}  // namespace pixelune
