#include "grouping/GroupValue.h"

#include <cstring>

#include "config/PathText.h"
#include "grouping/Mask.h"

namespace quorvel {

void SplitMaskList(std::string_view MaskList, std::vector<std::string_view>& Masks) {
  Masks.clear();
  const char* Begin = MaskList.data();
  const char* const End = Begin + MaskList.size();
  // The library search, called directly: the string_view wrappers around it
  // cost more than the search itself in lists as short as these.
  while (Begin != End) {
    const auto* Separator = static_cast<const char*>(std::memchr(Begin, ';', static_cast<std::size_t>(End - Begin)));
    if (Separator == nullptr) break;
    Masks.emplace_back(Begin, static_cast<std::size_t>(Separator - Begin));
    Begin = Separator + 1;
  }
  Masks.emplace_back(Begin, static_cast<std::size_t>(End - Begin));  // as if one more ";" ended the list
}

std::vector<std::string_view> SplitMaskList(std::string_view MaskList) {
  std::vector<std::string_view> Masks;
  SplitMaskList(MaskList, Masks);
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
  // One list for every group of the request, with room for a usual one.
  std::vector<std::string_view> Masks;
  Masks.reserve(16);
  for (const GroupEntry& Group : Settings.Groups) {
    SplitMaskList(Group.MaskList, Masks);
    for (const std::string_view Mask : Masks)
      if (NameFitsMask(Name, Mask, LeadBytes) && !(Folder && Chosen != nullptr)) Chosen = &Group;
  }
  return {FieldString, Chosen != nullptr ? std::string(Chosen->Name) : Settings.FallbackGroup};
}

}  // namespace quorvel
