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

constexpr std::size_t MaxValue = ValueBufferSize - 1;

// The masks of a list longer than the 2,047 bytes that a lookup delivers:
// those that lie whole within them, up to the last ";" that the cut leaves,
// or that stands right after it. Nothing when not even the first mask fits.
std::optional<std::string_view> WholeMasks(std::string_view WholeList) noexcept {
  const std::size_t LastSeparator = WholeList.substr(0, MaxValue + 1).rfind(';');
  if (LastSeparator == std::string_view::npos) return std::nullopt;
  return WholeList.substr(0, LastSeparator);
}

std::size_t CountMasks(std::string_view List) noexcept {
  return static_cast<std::size_t>(std::count(List.begin(), List.end(), ';')) + 1;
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

  // A name cut short by the listing's limit names no key of the file, so it
  // is no group; and a mask list cut by the lookup's limit keeps only its
  // whole masks, as the piece at the cut is no mask.
  const KeyListCut Cut = FindProfileKeyCut(File, "group");
  Settings.Groups.resize(std::min(Settings.Groups.size(), Cut.WholeNames));
  std::erase_if(Settings.Groups, [&File](GroupEntry& Entry) {
    if (Entry.MaskList.size() < MaxValue) return false;
    const std::optional<std::string_view> Whole = ReadWholeProfileText(File, "group", Entry.Name);
    if (!Whole || Whole->size() <= MaxValue) return false;
    const std::optional<std::string_view> Kept = WholeMasks(*Whole);
    if (!Kept) return true;
    Entry.MaskList = *Kept;
    return false;
  });
  Settings.GroupTexts = std::move(File);
  return Settings;
}

GroupCuts ReadGroupCuts(const std::string& ConfigPath) {
  const ProfileFile File = ReadProfileFile(ConfigPath);
  const KeyListCut Cut = FindProfileKeyCut(File, "group");
  GroupCuts Cuts{.GroupsLeftOut = Cut.KeysLeftOut, .ShortLists = {}};
  std::vector<std::string_view> Names = ListProfileKeys(File, "group");
  Names.resize(std::min(Names.size(), Cut.WholeNames));
  for (std::size_t Place = 0; Place < Names.size(); ++Place) {
    const std::optional<std::string_view> Whole = ReadWholeProfileText(File, "group", Names[Place]);
    if (!Whole || Whole->size() <= MaxValue) continue;
    const std::optional<std::string_view> Kept = WholeMasks(*Whole);
    const std::size_t MasksKept = Kept ? CountMasks(*Kept) : 0;
    Cuts.ShortLists.push_back({.Place = Place,
                               .Name = std::string(Names[Place]),
                               .MasksKept = MasksKept,
                               .MasksLost = CountMasks(*Whole) - MasksKept});
  }
  return Cuts;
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
