// `check`: the settings in the quorvel.ini beside a module, shown as a value
// request of that module sees them, with every malformed mask named.
#pragma once

#include <string>

namespace quorvel::host {

// Prints the settings to standard output and each malformed mask, with the
// plugin's own message and its group, to standard error as well. ModulePath
// is a full path. Gives 1 when any mask is malformed, 0 otherwise.
int RunCheck(const std::string& ModulePath);

}  // namespace quorvel::host
