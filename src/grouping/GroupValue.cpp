#include "grouping/GroupValue.h"

namespace quorvel {

// Placeholder until the Group field lands: every path takes the fallback name.
FieldAnswer GetGroupValue(const std::string& Path, const PluginSettings& Settings, const LeadByteSet&) {
  if (IsFolder(Path) && !Settings.GroupFolders) return {FieldString, {}};
  return {FieldString, Settings.FallbackGroup};
}

}  // namespace quorvel
