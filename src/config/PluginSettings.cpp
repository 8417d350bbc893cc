#include "config/PluginSettings.h"

#include <algorithm>

#include "config/PathText.h"
#include "config/Profile.h"
#include "platform/Platform.h"

namespace quorvel {

std::string ModuleDirectory() {
  std::optional<std::string> ModulePath = ModuleFilePath();
  if (!ModulePath) return {};
  ModulePath->resize(FolderPartLength(*ModulePath, PathSeparators(), UserLeadBytes()));
  return std::move(*ModulePath);
}

namespace {

bool AddGroup(void* Context, std::string_view Name, std::string_view MaskList) {
  if (Name.empty()) return false;  // a walk of the key listing ends at its first empty name
  auto& Groups = *static_cast<std::vector<GroupEntry>*>(Context);
  // Room for the groups of a usual file, so that they are added without moving.
  if (Groups.empty()) Groups.reserve(16);
  Groups.push_back({Name, MaskList});
  return true;
}

}  // namespace

PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath) {
  ProfileFile File = OpenProfile(ConfigPath);
  PluginSettings Settings;

  // Every key of "config" as a lookup of it gives it, in one search of the
  // section. The integers are read with the empty text as default, which the
  // integer rule does not accept, so that an absent key takes its own default.
  std::string MaxText, DirectoryText;
  const ProfileLookup ConfigKeys[] = {
      {"last", "z", &Settings.FallbackGroup},
      {"byte", "b", &Settings.UnitLabels[0]},
      {"kilo", "k", &Settings.UnitLabels[1]},
      {"mega", "M", &Settings.UnitLabels[2]},
      {"giga", "G", &Settings.UnitLabels[3]},
      {"tera", "T", &Settings.UnitLabels[4]},
      {"max", "", &MaxText},
      {"directory", "", &DirectoryText},
  };
  ProfileValues(File, "config", ConfigKeys);

  // "max" counts labels from "byte" upward; the limit is the highest index.
  const std::int32_t Max = ParseProfileInteger(MaxText).value_or(3);
  Settings.UnitLimit = static_cast<int>(std::clamp<std::int32_t>(Max, 1, 5) - 1);
  Settings.GroupFolders = ParseProfileInteger(DirectoryText).value_or(0) != 0;

  // Each name of the key listing, in file order and duplicates kept, with the
  // text that a lookup of that name gives, in one walk of the section.
  // The groups point into the file's own texts, so the settings keep it.
  ListProfileKeyValues(File, "group", "*.*", AddGroup, &Settings.Groups);
  Settings.GroupTexts = std::move(File);
  return Settings;
}

PluginSettings ReadPluginSettings() {
  // Without the module's own folder there is no file beside the module to
  // read; a bare "quorvel.ini" would let the system search elsewhere.
  std::string ConfigPath = ModuleDirectory();
  if (ConfigPath.empty()) return PluginSettings{};
  ConfigPath += "quorvel.ini";
  return ReadPluginSettingsFrom(ConfigPath);
}

}  // namespace quorvel
