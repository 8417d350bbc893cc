// The Group field: which group of the "group" section a file or folder is in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/PluginSettings.h"
#include "platform/Platform.h"
#include "plugin/PluginField.h"

namespace quorvel {

// The part of Path after its last path separator ("\" and ":" on Windows,
// "/" on POSIX) that is not the second byte of a double-byte character; the
// whole path when it has none.
std::string_view NamePart(std::string_view Path, const LeadByteSet& LeadBytes);

// The Group text of Path, a zero-terminated text as the host gives it (read
// in place, never copied), always with FieldString. Files, and paths that name
// nothing, are matched by their name part and take the last fitting group;
// folders are matched by their full path and take the first, or get the empty
// text while folders are not grouped. Throws EMaskException when any mask of
// the section is malformed, since every mask is tried.
FieldAnswer GetGroupValue(const char* Path, const PluginSettings& Settings,
                          const LeadByteSet& LeadBytes = UserLeadBytes());

}  // namespace quorvel
