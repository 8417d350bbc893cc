#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel {

// Copies Text into a host buffer of Size bytes and ends it with a zero byte,
// never writing past Size: a text that does not fit is cut after Size - 1
// bytes. With a Size of 0 or less nothing is written.
void WriteHostBuffer(char* Buffer, std::int32_t Size, std::string_view Text) noexcept;

}  // namespace quorvel
