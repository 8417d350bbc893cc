/*
 * Bounds the texts that the exports copy to the host.
 */
#include "plugin/HostBuffer.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

void WriteHostBuffer(char* Buffer, std::int32_t Size, std::string_view Text) noexcept {
  if (Buffer == nullptr || Size <= 0) return;
  // Size is at least 1 here, so this cannot wrap; 4 cuts "Group" to "Gro".
  const std::size_t Count = std::min<std::size_t>(Text.size(), static_cast<std::size_t>(Size) - 1);
  std::memcpy(Buffer, Text.data(), Count);
  Buffer[Count] = '\0';
}

}  // namespace quorvel
