// The integer rule of the configuration file. Texts and key lists are read
// through the platform's profile calls (ProfileValues, ListProfileKeyValues),
// which give each value as a lookup of its key would.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

// After leading spaces (byte 32 only), a decimal number with an optional sign
// within the signed 32-bit range, or one of the prefixes "$", "x", "X", "0x",
// "0X" and up to 32 bits of hexadecimal digits, read as unsigned and wrapped
// to signed. Nothing may follow. Any other text, the empty text of an absent
// key included, gives nothing, and the key then takes its default.
std::optional<std::int32_t> ParseProfileInteger(std::string_view Text) noexcept;

}  // namespace quorvel
