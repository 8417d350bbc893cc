#include "config/PluginSettings.h"

#include <algorithm>
#include <utility>

#include "config/PathText.h"
#include "config/Profile.h"
#include "config/SettingsReport.h"
#include "platform/Platform.h"

namespace quorvel {

std::string ModuleDirectory() {
  std::optional<std::string> ModulePath = ModuleFilePath();
  if (!ModulePath) return {};
  ModulePath->resize(FolderPartLength(*ModulePath, PathSeparators(), UserLeadBytes()));
  return std::move(*ModulePath);
}

namespace {

// The masks of a list longer than the MaxValueSize bytes that a lookup delivers:
// those that lie whole within them, up to the last ";" that the cut leaves
// or that stands right after it. Nothing when not even the first one fits.
std::optional<std::string_view> WholeMasks(std::string_view WholeList) noexcept {
  const std::size_t LastSeparator = WholeList.substr(0, MaxValueSize + 1).rfind(';');
  if (LastSeparator == std::string_view::npos) return std::nullopt;
  return WholeList.substr(0, LastSeparator);
}

// The whole list of Name when the lookup cut it; nothing when it was not cut.
std::optional<std::string_view> CutMaskList(const ProfileFile& File, ProfileSectionRef Group, std::string_view Name,
                                            std::string_view MaskList) {
  if (MaskList.size() < MaxValueSize) return std::nullopt;
  const std::optional<std::string_view> Whole = ReadWholeProfileText(File, Group, Name);
  if (!Whole || Whole->size() <= MaxValueSize) return std::nullopt;
  return Whole;
}

std::size_t CountMasks(std::string_view List) noexcept {
  return static_cast<std::size_t>(std::count(List.begin(), List.end(), ';')) + 1;
}

// The settings of File, and with Cuts what the limits cut from its groups,
// noted as each group is read. A request notes nothing, and its walk holds
// no noting at all. Made a part of the request's own code: left a call of
// its own, it costs a Group request some 250 instructions, 2% (GroupBench).
template <bool NoteCuts>
[[gnu::always_inline]] inline PluginSettings ReadSettings(ProfileFile File, GroupCuts* Cuts) {
  // Each section is found once for all its lookups, and the keys of
  // "config" are all looked up in one walk of its entries, each read as its
  // row of the table says (an integer key with the empty text as the text's
  // default). The members are made in order from what the lookups give.
  const ProfileSectionRef Config = FindProfileSection(File, ConfigSectionName);
  std::array<ProfileLookup, ConfigKeyCount> Lookups;
  for (std::size_t Key = 0; Key < ConfigKeyCount; ++Key)
    Lookups[Key] = {.Key = ConfigSettings[Key].Key, .Default = ConfigSettings[Key].TextDefault, .Text = {}};
  ReadProfileTexts(File, Config, Lookups);
  const auto Text = [&](ConfigKey Key) { return std::string(Lookups[Key].Text); };
  const auto Integer = [&](ConfigKey Key) {
    return ParseProfileInteger(Lookups[Key].Text).value_or(ConfigSettings[Key].IntegerDefault);
  };
  PluginSettings Settings{
      .FallbackGroup = Text(LastKey),
      .UnitLabels = {Text(ByteKey), Text(KiloKey), Text(MegaKey), Text(GigaKey), Text(TeraKey)},
      .UnitLimit = UnitLimitOf(Integer(MaxKey)),
      .GroupFolders = false,
      .Threads = Integer(ThreadsKey),
      .Groups = {},
      .GroupTexts = {}};
  // The key list of "group" without a name that the listing's limit cut
  // short: such a name is a piece of a key, not a key of the file.
  KeyListing Listing = ListProfileKeys(File, GroupSectionName);
  std::vector<std::string_view>& Names = Listing.Names;
  Names.resize(Listing.WholeNames);
  Settings.GroupFolders = Integer(DirectoryKey) != 0;
  const ProfileSectionRef Group = FindProfileSection(File, GroupSectionName);
  if constexpr (NoteCuts) {
    *Cuts = {};
    Cuts->GroupsLeftOut = Listing.KeysLeftOut;
    Cuts->Listing = ListProfileLines(File, GroupSectionName);
    Cuts->WholeNames = Listing.WholeNames;
  }

  // Each group's mask list is the text that a lookup of its name gives. A
  // list that the lookup cut keeps only its whole masks, as the piece at the
  // cut is no mask; with none it can fit nothing, and is no group.
  Settings.Groups.reserve(Names.size());
  for (const std::string_view& Name : Names) {
    std::string_view MaskList = ReadProfileText(File, Group, Name, DefaultMaskList);
    if (const std::optional<std::string_view> Whole = CutMaskList(File, Group, Name, MaskList)) {
      const std::optional<std::string_view> Kept = WholeMasks(*Whole);
      if constexpr (NoteCuts) {
        const std::size_t MasksKept = Kept ? CountMasks(*Kept) : 0;
        Cuts->ShortLists.push_back({.Line = Cuts->Listing.Listed[static_cast<std::size_t>(&Name - Names.data())],
                                    .Name = std::string(Name),
                                    .MasksKept = MasksKept,
                                    .MasksLost = CountMasks(*Whole) - MasksKept});
      }
      if (!Kept) continue;
      MaskList = *Kept;
    }
    Settings.Groups.push_back({Name, MaskList});
    if constexpr (NoteCuts)
      Cuts->Origins.push_back({.Named = Cuts->Listing.Listed[static_cast<std::size_t>(&Name - Names.data())],
                               .MasksFrom = FindProfileLine(File, GroupSectionName, Name)});
  }
  // Names and mask lists point into the file's own texts (or the default, a
  // literal), so the settings keep it.
  Settings.GroupTexts = std::move(File);
  return Settings;
}

}  // namespace

const std::string& TextSettingOf(const PluginSettings& Settings, ConfigKey Key) {
  if (Key >= ByteKey && Key <= TeraKey) return Settings.UnitLabels[Key - ByteKey];
  return Settings.FallbackGroup;
}

PluginSettings PluginSettingsOf(ProfileFile File, GroupCuts& Cuts) { return ReadSettings<true>(std::move(File), &Cuts); }

PluginSettings ReadPluginSettingsFrom(const std::string& ConfigPath) {
  // The file is read once, and every value is taken from that reading.
  return ReadSettings<false>(ReadProfileFile(ConfigPath), nullptr);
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
