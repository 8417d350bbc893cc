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

PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath) {
  // The file is read once, and every value below is taken from that reading.
  const ProfileFile File = ReadProfileFile(ConfigPath);
  PluginSettings Settings;

  Settings.FallbackGroup = ReadProfileText(File, "config", "last", "z");
  constexpr const char* LabelKeys[] = {"byte", "kilo", "mega", "giga", "tera"};
  constexpr const char* LabelDefaults[] = {"b", "k", "M", "G", "T"};
  for (std::size_t Unit = 0; Unit < Settings.UnitLabels.size(); ++Unit)
    Settings.UnitLabels[Unit] = ReadProfileText(File, "config", LabelKeys[Unit], LabelDefaults[Unit]);

  // "max" counts labels from "byte" upward; the limit is the highest index.
  const std::int32_t Max = ReadProfileInteger(File, "config", "max", 3);
  Settings.UnitLimit = static_cast<int>(std::clamp<std::int32_t>(Max, 1, 5) - 1);

  const std::vector<std::string_view> KeyList = ListProfileKeys(File, "group");
  Settings.GroupFolders = ReadProfileInteger(File, "config", "directory", 0) != 0;

  // Each name of the key list, in file order and duplicates kept, with the
  // text that a lookup of that name gives. Names and mask lists point into
  // the file's own texts (or the default, a literal), so the settings keep it.
  const std::vector<std::string_view> MaskLists = ReadProfileTexts(File, "group", KeyList, "*.*");
  Settings.Groups.reserve(KeyList.size());
  for (std::size_t Index = 0; Index < KeyList.size(); ++Index) Settings.Groups.push_back({KeyList[Index], MaskLists[Index]});
  Settings.GroupTexts = File;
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
