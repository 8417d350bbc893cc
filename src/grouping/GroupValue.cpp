#include "grouping/GroupValue.h"


#include "config/PathText.h"
#include "grouping/Mask.h"

namespace quorvel {

std::string_view NamePart(std::string_view Path, const LeadByteSet& LeadBytes) {
  return Path.substr(FolderPartLength(Path, PathSeparators(), LeadBytes));
}

FieldAnswer GetGroupValue(const char* Path, const PluginSettings& Settings,
                          const LeadByteSet& LeadBytes) {
  const bool Folder = IsFolder(Path);
  if (Folder && !Settings.GroupFolders) return {FieldString, {}};

  // Folders are judged by their whole path and take the first fitting group;
  // files by their bare name and take the last. Every mask is tried either
  // way, so a malformed mask anywhere fails every such request alike.
  const std::string_view Whole(Path);
  const std::string_view Name = Folder ? Whole : NamePart(Whole, LeadBytes);
  const GroupEntry* Chosen = nullptr;
  for (const GroupEntry& Group : Settings.Groups)
    if (NameFitsAnyMask(Name, Group.MaskList, LeadBytes) && !(Folder && Chosen != nullptr)) Chosen = &Group;
  return {FieldString, Chosen != nullptr ? std::string(Chosen->Name) : Settings.FallbackGroup};
}

}  // namespace quorvel
