// The two size fields.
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

// The size text of Path: FieldString with the count, one space and the unit's
// label (the space stays when the label is empty); OnDemand for a folder when
// Flags is exactly 1, before anything is listed; FieldEmpty when Path is
// neither a folder nor an existing file.
FieldAnswer GetSizeValue(const std::string& Path, PluginField Field, std::int32_t Flags,
                         const PluginSettings& Settings);

}  // namespace quorvel
