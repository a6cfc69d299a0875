#pragma once
// The "web" kind: a GET of an http or https address at the variable's interval, at most one at
// a time, given up at its timeout. The value is the chosen line of the answer, or a field of
// its JSON; a failed transfer or a status other than 2xx is a failure.
#include "sources/user_variables.h"

namespace pixelune {

std::unique_ptr<UserVariableFetcher> MakeWebFetcher(const UserVariable& v,
                                                    const UserVariableServices& services);

}  // namespace pixelune
