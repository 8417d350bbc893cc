// The settings of one value request, read afresh from quorvel.ini beside the
// module every time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/Profile.h"

namespace quorvel {

// The two sections that the settings are read from, and the mask list of a
// group whose key is found without "=".
inline constexpr std::string_view ConfigSectionName = "config";
inline constexpr std::string_view GroupSectionName = "group";
inline constexpr std::string_view DefaultMaskList = "*.*";

// How a key of "config" is read: as a text, handed on as the reader gives
// it, or by the integer rule (ParseProfileInteger), its default wherever the
// rule does not take the text.
enum class ConfigKind : std::uint8_t { Text, Integer };

// One key of "config": its name, its default, what it sets and the range or
// rule of its values, in words for telling a user.
struct ConfigSetting {
  std::string_view Key;
  ConfigKind Kind = ConfigKind::Text;
  std::string_view TextDefault;    // a text key's
  std::int32_t IntegerDefault = 0; // an integer key's
  std::string_view Sets;
  std::string_view Rule;
};

// The keys of "config", as indexes of ConfigSettings.
enum ConfigKey : std::size_t {
  LastKey,
  ByteKey,
  KiloKey,
  MegaKey,
  GigaKey,
  TeraKey,
  MaxKey,
  DirectoryKey,
  ThreadsKey,
  ConfigKeyCount
};

// Every key of "config" and its default: the one place that names them. A
// request reads each of them, and PluginSettings takes its defaults from
// here.
inline constexpr std::array<ConfigSetting, ConfigKeyCount> ConfigSettings = {{
    {"last", ConfigKind::Text, "z", 0, "the Group of whatever fits no group", "any text, the empty one too"},
    {"byte", ConfigKind::Text, "b", 0, "label of unit 0", "any text, the empty one too"},
    {"kilo", ConfigKind::Text, "k", 0, "label of unit 1", "any text, the empty one too"},
    {"mega", ConfigKind::Text, "M", 0, "label of unit 2", "any text, the empty one too"},
    {"giga", ConfigKind::Text, "G", 0, "label of unit 3", "any text, the empty one too"},
    {"tera", ConfigKind::Text, "T", 0, "label of unit 4", "any text, the empty one too"},
    {"max", ConfigKind::Integer, {}, 3, "how many labels, from unit 0 upward, the sizes may use",
     "1 to 5: less reads as 1, more as 5"},
    {"directory", ConfigKind::Integer, {}, 0, "whether folders are grouped, by their full path",
     "0 off, any other integer on"},
    {"threads", ConfigKind::Integer, {}, 0, "how many threads may walk a folder's total",
     "0 (or less) as many as the machine has cores, 1 the calling thread alone, N at most N"},
}};

// The unit labels' keys, from unit 0 upward.
inline constexpr std::size_t UnitLabelCount = TeraKey - ByteKey + 1;

// The highest unit index that a "max" of Max lets the sizes reach: "max"
// counts labels from unit 0 upward, held within 1 to UnitLabelCount.
constexpr int UnitLimitOf(std::int32_t Max) noexcept {
  return static_cast<int>(std::clamp<std::int32_t>(Max, 1, static_cast<std::int32_t>(UnitLabelCount)) - 1);
}

// One key of the "group" section, in file order. Its texts belong to the
// settings that hold it (PluginSettings::GroupTexts).
struct GroupEntry {
  std::string_view Name;      // the key as the listing gives it
  std::string_view MaskList;  // its value, masks separated by ";", cut by the Group field
};

// The settings of a request; made by no reading, every key has its default.
struct PluginSettings {
  std::string FallbackGroup = std::string(ConfigSettings[LastKey].TextDefault);
  std::array<std::string, UnitLabelCount> UnitLabels = {
      std::string(ConfigSettings[ByteKey].TextDefault), std::string(ConfigSettings[KiloKey].TextDefault),
      std::string(ConfigSettings[MegaKey].TextDefault), std::string(ConfigSettings[GigaKey].TextDefault),
      std::string(ConfigSettings[TeraKey].TextDefault)};
  int UnitLimit = UnitLimitOf(ConfigSettings[MaxKey].IntegerDefault);  // the highest unit index the size fields may reach
  bool GroupFolders = ConfigSettings[DirectoryKey].IntegerDefault != 0;
  // How many threads may walk a folder's total: 0 (or less) as many as the
  // machine has cores, 1 the calling thread alone, N at most N.
  int Threads = ConfigSettings[ThreadsKey].IntegerDefault;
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
