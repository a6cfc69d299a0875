#pragma once
// The "commande" kind: a command line run through /bin/sh -c at the variable's interval, at
// most one run at a time, ended with its process group at its timeout. The value is the chosen
// line of its output; anything on its error output or an exit code other than 0 is a failure.
#include "sources/user_variables.h"

namespace pixelune {

std::unique_ptr<UserVariableFetcher> MakeCommandFetcher(const UserVariable& v,
                                                        const UserVariableServices& services);

}  // namespace pixelune
