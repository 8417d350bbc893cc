// The paths that the host asks about, as a file panel shows them: a folder's
// entries sorted by name without regard to case, and with --recursive each
// sub-folder's entries below it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Messages.h"

namespace quorvel::host {

// A path to show or to ask about.
struct Place {
  std::string Shown;  // as the user wrote it
  std::string Full;   // as the module is asked
};

// Appends the system's separator and Name to Folder, no separator after a
// Folder that already ends in one (a root).
void AppendChild(std::string& Folder, std::string_view Name);

// Hands each entry of Folder to Visit in panel order, each followed by its
// own entries when Recursive; sub-folders reached through links are shown but
// not entered, so a loop of links cannot make the walk endless. Visit tells
// whether the entry is a folder of its own. A folder that cannot be listed
// is added to Unlisted with the system's reason.
void WalkEntries(const Place& Folder, bool Recursive, const std::function<void(const Place&, bool IsOwnFolder)>& Visit,
                 UnlistedFolders& Unlisted);

}  // namespace quorvel::host
