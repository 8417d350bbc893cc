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

// The "group" section as its listing is walked: every name and mask list is
// copied into Texts, one after another, and Groups holds their sizes in order,
// until PointIntoTexts makes them views of the copies.
struct GroupReading {
  std::string Texts;
  std::vector<GroupEntry> Groups;
};

bool AddGroup(void* Context, std::string_view Name, std::string_view MaskList) {
  if (Name.empty()) return false;  // a walk of the key listing ends at its first empty name
  auto& Reading = *static_cast<GroupReading*>(Context);
  Reading.Texts.append(Name).append(MaskList);
  // Views of the listing's own texts for now, which end with the visit:
  // only their sizes are used afterwards.
  Reading.Groups.push_back({Name, MaskList});
  return true;
}

void PointIntoTexts(std::vector<GroupEntry>& Groups, const std::string& Texts) noexcept {
  const char* Next = Texts.data();
  auto Take = [&Next](std::string_view& Text) noexcept {
    Text = std::string_view(Next, Text.size());
    Next += Text.size();
  };
  for (GroupEntry& Group : Groups) {
    Take(Group.Name);
    Take(Group.MaskList);
  }
}

}  // namespace

PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath) {
  const ProfileFile File = OpenProfile(ConfigPath);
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
  GroupReading Reading;
  // Room for the groups of a usual file, so that they are added without moving.
  Reading.Texts.reserve(512);
  Reading.Groups.reserve(16);
  ListProfileKeyValues(File, "group", "*.*", AddGroup, &Reading);
  auto Texts = std::make_shared<const std::string>(std::move(Reading.Texts));
  PointIntoTexts(Reading.Groups, *Texts);
  Settings.Groups = std::move(Reading.Groups);
  Settings.GroupTexts = std::move(Texts);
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
