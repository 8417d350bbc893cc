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
  const ProfileFile File = OpenProfile(ConfigPath);
  const std::string Config = "config";
  PluginSettings Settings;

  Settings.FallbackGroup = ReadProfileText(File, Config, "last", "z");
  static constexpr const char* LabelKeys[] = {"byte", "kilo", "mega", "giga", "tera"};
  for (std::size_t Index = 0; Index < Settings.UnitLabels.size(); ++Index)
    Settings.UnitLabels[Index] =
        ReadProfileText(File, Config, LabelKeys[Index], Settings.UnitLabels[Index]);

  // "max" counts labels from "byte" upward; the limit is the highest index.
  const std::int32_t Max = ReadProfileInteger(File, Config, "max", 3);
  Settings.UnitLimit = static_cast<int>(std::clamp<std::int32_t>(Max, 1, 5) - 1);

  Settings.GroupFolders = ReadProfileInteger(File, Config, "directory", 0) != 0;

  const std::string Group = "group";
  std::vector<std::string> Names = ListProfileKeys(File, Group);
  Settings.Groups.reserve(Names.size());
  for (std::string& Name : Names) {
    std::string MaskList = ReadProfileText(File, Group, Name, "*.*");
    Settings.Groups.push_back({std::move(Name), std::move(MaskList)});
  }
  return Settings;
}

PluginSettings ReadPluginSettings() {
  // Without the module's own folder there is no file beside the module to
  // read; a bare "quorvel.ini" would let the system search elsewhere.
  const std::string Directory = ModuleDirectory();
  if (Directory.empty()) return PluginSettings{};
  return ReadPluginSettingsFrom(Directory + "quorvel.ini");
}

}  // namespace quorvel
