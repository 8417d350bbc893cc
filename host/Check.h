// `check`: the settings in the quorvel.ini beside a module, shown as a value
// request of that module sees them, with every slip of the file named by its
// line (Lint.h), malformed masks among them; all of it from one reading.
#pragma once

#include <string>

#include "Lint.h"

namespace quorvel::host {

// How check shows what it finds.
struct CheckForm {
  bool Json = false;      // one JSON object with everything
  bool Settings = false;  // the settings and every mask after the warnings
  std::string Given;      // the module as the user named it; empty for the default one
};

// Prints every slip of the quorvel.ini beside the module at ModulePath, a
// full path (Lint.h), first and one a line, as "quorvel.ini:LINE: text" with
// the folder as given, then on request the settings as a value request sees
// them, and last what it comes to; or all of it as one JSON object. Slips go
// to standard output alone, so that each shows once however the two streams
// are joined. Rules judge the masks. Foreign names what the module is built
// for when this host cannot load it (then Rules are that system's), and is
// empty otherwise. Gives 1 when there is any slip, 0 otherwise.
int RunCheck(const std::string& ModulePath, const CheckForm& Form, const PathRules& Rules, const std::string& Foreign);

}  // namespace quorvel::host
