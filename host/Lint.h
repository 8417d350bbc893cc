// The slips that `check` names: what a quorvel.ini says that its writer
// most likely did not mean, found from the file's own lines and from what
// the module's reader and mask code make of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/PluginSettings.h"
#include "config/Profile.h"
#include "config/SettingsReport.h"
#include "PathRules.h"

namespace quorvel::host {

struct Slip {
  std::size_t Line = 0;   // of quorvel.ini, from 1; 0 for the file as a whole
  std::string_view Kind;  // a fixed name for the kind of slip, for scripts
  std::string Text;       // what it is and what the module does with it
  bool AsIf = false;      // found on a line under a misspelt header, read as if it were right
};

// Every slip of a quorvel.ini, by line, from File, the module's one reading
// of it: its lines as the reader took them, and Settings and Cuts, which the
// module reads from it (PluginSettingsOf), judged by Rules. A file that is
// absent has none.
std::vector<Slip> FindSlips(const ProfileFile& File, const PluginSettings& Settings, const GroupCuts& Cuts,
                            const PathRules& Rules);

// What the value that Settings hold for the integer key Key of "config"
// does, in words: the one text of it, beside the key in check's settings and
// after the default in the warning for a text that the integer rule refuses.
std::string IntegerMeaning(ConfigKey Key, const PluginSettings& Settings);

// The name of Known nearest to Name, A to Z folded, when it is near enough
// to be the one meant; empty otherwise.
std::string_view NearestName(std::string_view Name, const std::vector<std::string_view>& Known);

}  // namespace quorvel::host
