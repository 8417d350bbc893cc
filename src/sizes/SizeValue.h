// The two size fields and the total of a folder tree.
#pragma once

#include <cstdint>
#include <string>

#include "config/PluginSettings.h"
#include "plugin/PluginField.h"

namespace quorvel {

struct ScaledSize {
  std::int64_t Count = 0;
  int UnitIndex = 0;  // 0 to 4, an index into UnitLabels
};

// Steps Size down by 1024 (SizeHexField) or 1000 (SizeDecField) while it is at
// least one step and the unit index is below UnitLimit (never above 4);
// remainders are dropped, nothing is rounded.
ScaledSize ScaleSize(std::int64_t Size, PluginField Field, int UnitLimit) noexcept;

// The sum of the sizes, as the listings report them, of every non-folder
// entry in the tree below FolderPath, links to folders followed and each
// folder walked once: a folder already walked in this call, reached again
// through a link or as a plain sub-folder (a link back up included), adds 0.
// Never fails: a folder that cannot be listed adds 0, and an entry whose path
// fails the folder test counts as a non-folder. Uses the heap, not the stack,
// for depth.
std::int64_t FolderTotal(const std::string& FolderPath);

// The size text of Path: FieldString with the count, one space and the unit's
// label (the space stays when the label is empty); OnDemand for a folder when
// Flags is exactly 1, before anything is listed; FieldEmpty when Path is
// neither a folder nor an existing file.
FieldAnswer GetSizeValue(const std::string& Path, PluginField Field, std::int32_t Flags,
                         const PluginSettings& Settings);

}  // namespace quorvel
