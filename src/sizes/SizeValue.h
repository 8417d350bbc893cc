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
// least one step and the unit index is below UnitLimit; remainders are dropped.
ScaledSize ScaleSize(std::int64_t Size, PluginField Field, int UnitLimit) noexcept;

// The sum of the sizes of every non-folder entry in the tree below
// FolderPath. Never fails: a folder that cannot be listed adds 0.
std::int64_t FolderTotal(const std::string& FolderPath);

// The size text of Path: FieldString with "count label"; OnDemand for a folder
// when Flags is exactly 1; FieldEmpty when Path is neither folder nor file.
FieldAnswer GetSizeValue(const std::string& Path, PluginField Field, std::int32_t Flags,
                         const PluginSettings& Settings);

}  // namespace quorvel
