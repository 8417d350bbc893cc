#include "sizes/SizeValue.h"

#include "platform/Platform.h"

namespace quorvel {

ScaledSize ScaleSize(std::int64_t Size, PluginField Field, int UnitLimit) noexcept {
  const std::int64_t Step = Field == SizeHexField ? 1024 : 1000;
  ScaledSize Scaled{Size, 0};
  while (Scaled.Count >= Step && Scaled.UnitIndex < UnitLimit) {
    Scaled.Count /= Step;
    ++Scaled.UnitIndex;
  }
  return Scaled;
}

FieldAnswer GetSizeValue(const std::string& Path, PluginField Field, std::int32_t Flags,
                         const PluginSettings& Settings) {
  std::int64_t Size = 0;
  if (IsFolder(Path)) {
    if (Flags == 1) return {OnDemand, {}};
    Size = FolderTotal(Path);
  } else if (std::optional<std::int64_t> File = FileSize(Path)) {
    Size = *File;
  } else {
    return {FieldEmpty, {}};
  }
  const ScaledSize Scaled = ScaleSize(Size, Field, Settings.UnitLimit);
  return {FieldString, std::to_string(Scaled.Count) + ' ' + Settings.UnitLabels[Scaled.UnitIndex]};
}

}  // namespace quorvel
