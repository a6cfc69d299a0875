#pragma once
// The "fichier" kind: the chosen line of a regular file, read at the variable's interval.
#include "sources/user_variables.h"

namespace pixelune {

std::unique_ptr<UserVariableFetcher> MakeFileFetcher(const UserVariable& v,
                                                     const UserVariableServices& services);

}  // namespace pixelune
