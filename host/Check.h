// `check`: the settings in the quorvel.ini beside a module, shown as a value
// request of that module sees them, with every slip of the file named by its
// line (Lint.h), malformed masks among them; all of it from one reading.
#pragma once

#include <string>

#include "Lint.h"

namespace quorvel::host {

// Prints the settings to standard output, or as one JSON object with Json,
// and every slip of the file (Lint.h) with its line, a malformed mask with
// the plugin's own message, judged by Rules; each slip goes to standard
// error as well, unless both are a terminal. ModulePath is a full path.
// Foreign names what the module is built for when this host cannot load it
// (then Rules are that system's), and is empty otherwise. Gives 1 when there
// is any slip, 0 otherwise.
int RunCheck(const std::string& ModulePath, bool Json, const PathRules& Rules, const std::string& Foreign);

}  // namespace quorvel::host
