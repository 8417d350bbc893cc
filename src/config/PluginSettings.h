// The settings of one value request, read afresh from quorvel.ini beside the
// module every time.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/Profile.h"

namespace quorvel {

// One key of the "group" section, in file order. Its texts belong to the
// settings that hold it (PluginSettings::GroupTexts).
struct GroupEntry {
  std::string_view Name;      // the key as the listing gives it
  std::string_view MaskList;  // its value, masks separated by ";", cut by the Group field
};

struct PluginSettings {
  std::string FallbackGroup = "z";
  std::array<std::string, 5> UnitLabels = {"b", "k", "M", "G", "T"};
  int UnitLimit = 2;  // the highest unit index the size fields may reach, 0 to 4
  bool GroupFolders = false;
  std::vector<GroupEntry> Groups;
  // What the texts of Groups point into when they were read from a file: the
  // reader's one reading of it, shared by every copy of these settings, so
  // that no text is copied. Groups set up by other means point at texts that
  // must outlive the settings.
  ProfileFile GroupTexts;
};

// The folder of the plugin's own module file with its trailing separator;
// empty when the module's path cannot be had or holds no separator.
std::string ModuleDirectory();

// Reads quorvel.ini in ModuleDirectory. Never fails: whatever cannot be read
// takes its default, and with no module folder nothing is read at all. The
// groups are the key list of "group" without the name that the listing's
// limit may cut short, which names no key; a mask list over the limit of a
// value keeps the masks that lie whole within it, and without one it is no
// group (SettingsReport.h tells both).
PluginSettings ReadPluginSettings();

// The same from a given file; ReadPluginSettings is this on the file beside
// the module.
PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath);

}  // namespace quorvel
