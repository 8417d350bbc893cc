// For `check` and `why` of the host, and the tests: the settings of a
// reading of quorvel.ini as a request reads them, and beside them where each
// group comes from in the file and what the reader's two limits cut from
// the "group" section, found as the groups are read. A request reads none
// of this.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/PluginSettings.h"
#include "config/Profile.h"
#include "config/ProfileReport.h"

namespace quorvel {

// The lines are indexes of ReadProfileLines(File).Lines of the reading that
// the settings were read from.
struct GroupCuts {
  // The keys of "group" that the listing's ListingBufferSize bytes leave
  // out, in file order up to the first empty name: the one cut short at the
  // limit and all after it. None of them is a group.
  std::size_t GroupsLeftOut = 0;
  // The entries of "group" that the listing walks (ListProfileLines): the
  // first of them that the limit leaves out is Listing.Listed[WholeNames].
  ListedLines Listing;
  std::size_t WholeNames = 0;
  // A group whose mask list is longer than MaxValueSize bytes. It keeps only
  // the masks that lie whole within those bytes; with none, it is no group.
  struct ShortList {
    std::size_t Line = 0;  // the listed entry that names it
    std::string Name;
    std::size_t MasksKept = 0;
    std::size_t MasksLost = 0;  // the masks of the whole list after those, the cut one included
  };
  std::vector<ShortList> ShortLists;  // in file order
  // For each group of the settings, in order: the listed entry that named
  // it, and the entry that the lookup of its name found, whose value its
  // mask list is; nothing when no entry of the name has "=" first and the
  // group took the default.
  struct Origin {
    std::size_t Named = 0;
    std::optional<std::size_t> MasksFrom;
  };
  std::vector<Origin> Origins;
};

// The text that a text key of "config" (ConfigKind::Text) set in Settings.
const std::string& TextSettingOf(const PluginSettings& Settings, ConfigKey Key);

// The settings of a reading of quorvel.ini that is already made, which they
// then keep, as ReadPluginSettingsFrom reads them from the file; and in Cuts
// where their groups come from and what the limits cut from them.
PluginSettings PluginSettingsOf(ProfileFile File, GroupCuts& Cuts);

}  // namespace quorvel
