#include "sizes/SizeValue.h"

#include "platform/Platform.h"
#include "sizes/FolderTotal.h"

namespace quorvel {

ScaledSize ScaleSize(std::int64_t Size, PluginField Field, int UnitLimit) noexcept {
  const std::int64_t Step = Field == SizeHexField ? 1024 : 1000;
  // The labels end at index 4, whatever limit is asked for.
  const int Limit = UnitLimit < 4 ? UnitLimit : 4;
  ScaledSize Scaled{Size, 0};
  while (Scaled.Count >= Step && Scaled.UnitIndex < Limit) {
    Scaled.Count /= Step;
    ++Scaled.UnitIndex;
  }
  return Scaled;
}

FieldAnswer GetSizeValue(const std::string& Path, PluginField Field, std::int32_t Flags,
                         const PluginSettings& Settings) {
  std::int64_t Size = 0;
  if (IsFolder(Path.c_str())) {
    if (Flags == 1) return {OnDemand, {}};
    Size = FolderTotal(Path, Settings.Threads);
  } else if (const std::optional<std::int64_t> File = FileSize(Path)) {
    // One search is both the file test and the size, so no file can go away
    // between the two.
    Size = *File;
  } else {
    return {FieldEmpty, {}};
  }
  const ScaledSize Scaled = ScaleSize(Size, Field, Settings.UnitLimit);
  return {FieldString, std::to_string(Scaled.Count) + ' ' + Settings.UnitLabels[Scaled.UnitIndex]};
}

}  // namespace quorvel
