// Finding the folder part of a path, byte by byte in the ANSI code page.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Platform.h"

namespace quorvel {

// True when the byte at Index is the second byte of a double-byte character:
// the lead bytes directly before it form a run of odd length.
bool IsTrailByte(std::string_view Text, std::size_t Index, const LeadByteSet& LeadBytes) noexcept;

// The length of the folder part of Path: everything up to and including the
// last byte that is one of Separators (one or two bytes) and not the second
// byte of a double-byte character; 0 when there is none.
std::size_t FolderPartLength(std::string_view Path, std::string_view Separators,
                             const LeadByteSet& LeadBytes) noexcept;

}  // namespace quorvel
