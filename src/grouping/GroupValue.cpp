#include "grouping/GroupValue.h"

#include "config/PathText.h"
#include "grouping/Mask.h"

namespace quorvel {

std::optional<std::string_view> TakeMask(std::optional<std::string_view>& Rest) noexcept {
  if (!Rest) return std::nullopt;
  const std::string_view List = *Rest;
  const std::size_t End = List.find(';');
  if (End == std::string_view::npos) {
    Rest.reset();  // the list ends as if one more ";" stood there
    return List;
  }
  Rest = List.substr(End + 1);
  return List.substr(0, End);
}

std::vector<std::string_view> SplitMaskList(std::string_view MaskList) {
  std::vector<std::string_view> Masks;
  std::optional<std::string_view> Rest = MaskList;
  while (std::optional<std::string_view> Mask = TakeMask(Rest)) Masks.push_back(*Mask);
  return Masks;
}

std::string_view NamePart(std::string_view Path, const LeadByteSet& LeadBytes) {
  return Path.substr(FolderPartLength(Path, PathSeparators(), LeadBytes));
}

FieldAnswer GetGroupValue(const std::string& Path, const PluginSettings& Settings,
                          const LeadByteSet& LeadBytes) {
  const bool Folder = IsFolder(Path);
  if (Folder && !Settings.GroupFolders) return {FieldString, {}};

  // Folders are judged by their whole path and take the first fitting group;
  // files by their bare name and take the last. Every mask is tried either
  // way, so a malformed mask anywhere fails every such request alike.
  const std::string_view Name = Folder ? std::string_view(Path) : NamePart(Path, LeadBytes);
  const GroupEntry* Chosen = nullptr;
  for (const GroupEntry& Group : Settings.Groups) {
    std::optional<std::string_view> Rest = std::string_view(Group.MaskList);
    while (std::optional<std::string_view> Mask = TakeMask(Rest))
      if (NameFitsMask(Name, *Mask, LeadBytes) && !(Folder && Chosen != nullptr)) Chosen = &Group;
  }
  return {FieldString, Chosen != nullptr ? Chosen->Name : Settings.FallbackGroup};
}

}  // namespace quorvel
