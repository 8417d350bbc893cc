// Reading texts, integers and key lists from the configuration file.
//
// None of these fail: whatever cannot be read gives the default, and a file
// or section that is absent lists no keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quorvel {

// The most bytes of a value that a lookup delivers.
inline constexpr std::size_t MaxProfileText = 2047;

// The value of Key in Section, at most 2047 bytes, or Default when the file,
// the section or the key is absent. An empty value is the empty text.
std::string ReadProfileText(const ProfileFile& File, const std::string& Section,
                            const std::string& Key, const std::string& Default);

// The integer rule of the configuration file: after leading spaces (byte 32
// only), a decimal number with an optional sign within the signed 32-bit
// range, or one of the prefixes "$", "x", "X", "0x", "0X" and up to 32 bits of
// hexadecimal digits, read as unsigned and wrapped to signed. Nothing may
// follow. Any other text gives nothing.
std::optional<std::int32_t> ParseProfileInteger(std::string_view Text) noexcept;

// The value of Key in Section read by the integer rule, or Default when the
// key is absent or its text is not accepted.
std::int32_t ReadProfileInteger(const ProfileFile& File, const std::string& Section,
                                const std::string& Key, std::int32_t Default);

// The names of Section's keys in file order, duplicates kept, as far as a
// listing of 16,384 bytes holds them; the first empty name ends the list.
std::vector<std::string> ListProfileKeys(const ProfileFile& File, const std::string& Section);

}  // namespace quorvel
