// The settings of one value request, read afresh from quorvel.ini beside the
// module every time.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quorvel {

// One key of the "group" section, in file order.
struct GroupEntry {
  std::string Name;      // the key as the listing gives it
  std::string MaskList;  // its value, masks separated by ";", cut by the Group field
};

struct PluginSettings {
  std::string FallbackGroup = "z";
  std::array<std::string, 5> UnitLabels = {"b", "k", "M", "G", "T"};
  int UnitLimit = 2;  // the highest unit index the size fields may reach, 0 to 4
  bool GroupFolders = false;
  std::vector<GroupEntry> Groups;
};

// The folder of the plugin's own module file with its trailing separator;
// empty when the module's path cannot be had or holds no separator.
std::string ModuleDirectory();

// Reads quorvel.ini in ModuleDirectory. Never fails: whatever cannot be read
// takes its default, and with no module folder nothing is read at all.
PluginSettings ReadPluginSettings();

// The same from a given file; ReadPluginSettings is this on the file beside
// the module.
PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath);

}  // namespace quorvel
