// The rules of paths by which `check` judges masks: those of the system that
// the module is built for, which are this host's own for every module that
// it loads.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Platform.h"

namespace quorvel::host {

struct PathRules {
  std::string_view Separators;             // the bytes that end a folder
  bool PosixPaths = false;                 // a full path begins with "/", not with a drive or "\\\\"
  const LeadByteSet* LeadBytes = nullptr;  // of the ANSI code page
};

// This host's own rules.
PathRules HostPathRules();

// The rules of the other system, for a module that this host cannot load:
// on Windows "\" and ":" end a folder; the user's code page is not known
// here, so it is taken as one without double-byte characters.
PathRules WindowsPathRules();
PathRules PosixPathRules();

// The byte of Mask at which a path separator stands, not counting the second
// byte of a double-byte character; npos when there is none.
std::size_t SeparatorIn(std::string_view Mask, const PathRules& Rules);

}  // namespace quorvel::host
