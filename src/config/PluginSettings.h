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
// limit may cut short, which names no key; a mask list over 2,047 bytes
// keeps the masks that lie whole within them, and without one it is no
// group (GroupCuts tells both).
PluginSettings ReadPluginSettings();

// The same from a given file; ReadPluginSettings is this on the file beside
// the module.
PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath);

// What the reader's two limits cut from the "group" section of a file, which
// the settings therefore leave out; for telling a user, never read by a
// request.
struct GroupCuts {
  // The keys of "group" that the listing's 16,384 bytes leave out, in file
  // order up to the first empty name: the one cut short at the limit and all
  // after it. None of them is a group.
  std::size_t GroupsLeftOut = 0;
  // A group whose mask list is longer than 2,047 bytes. It keeps only the
  // masks that lie whole within those bytes; with none, it is no group.
  struct ShortList {
    // Its place among the whole names of the key list, from 0: its index in
    // Groups unless an earlier list kept no mask.
    std::size_t Place = 0;
    std::string Name;
    std::size_t MasksKept = 0;
    std::size_t MasksLost = 0;  // the masks of the whole list after those, the cut one included
  };
  std::vector<ShortList> ShortLists;  // in file order
};

// The settings of a reading of quorvel.ini that is already made, which they
// then keep, as ReadPluginSettingsFrom reads them from the file; and in Cuts
// what the limits cut from its groups, found as the groups are read.
PluginSettings PluginSettingsOf(ProfileFile File, GroupCuts& Cuts);

}  // namespace quorvel
