#include "config/PluginSettings.h"

#include <algorithm>
#include <utility>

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

bool AddGroup(void* Context, std::string_view Name) {
  static_cast<std::vector<GroupEntry>*>(Context)->push_back({Name, {}});
  return true;
}

}  // namespace

PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath) {
  // The file is read once, and every value below is taken from that reading;
  // each section is sought once for its lookups.
  ProfileFile File = ReadProfileFile(ConfigPath);
  SectionLookup Config = OpenProfileSection(File, "config");
  // The texts are made from what the lookups give, not assigned over their
  // defaults; an initializer is evaluated in order, so the keys are still
  // read from "last" to "tera".
  PluginSettings Settings{.FallbackGroup = std::string(ReadProfileText(Config, "last", "z")),
                          .UnitLabels = {std::string(ReadProfileText(Config, "byte", "b")),
                                         std::string(ReadProfileText(Config, "kilo", "k")),
                                         std::string(ReadProfileText(Config, "mega", "M")),
                                         std::string(ReadProfileText(Config, "giga", "G")),
                                         std::string(ReadProfileText(Config, "tera", "T"))},
                          .Groups = {},
                          .GroupTexts = {}};

  // "max" counts labels from "byte" upward; the limit is the highest index.
  const std::int32_t Max = ReadProfileInteger(Config, "max", 3);
  Settings.UnitLimit = static_cast<int>(std::clamp<std::int32_t>(Max, 1, 5) - 1);

  // The groups are the key list of "group", in file order and duplicates
  // kept, listed straight into the settings; the section has at most one
  // name an entry.
  SectionLookup Group = OpenProfileSection(File, "group");
  Settings.Groups.reserve(Group.End - Group.First);
  VisitKeyList(*File, "group", AddGroup, &Settings.Groups);
  Settings.GroupFolders = ReadProfileInteger(Config, "directory", 0) != 0;

  // Each group's mask list is the text that a lookup of its name gives. Names
  // and mask lists point into the file's own texts (or the default, a
  // literal), so the settings keep it.
  for (GroupEntry& Entry : Settings.Groups) Entry.MaskList = ReadProfileText(Group, Entry.Name, "*.*");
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
