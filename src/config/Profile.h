// The reader of quorvel.ini: a file read once for a request, and the lookups,
// integers and key listings that the settings are read with, answered from
// that one reading as GetPrivateProfileStringA answers them from the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProfileParse.h"

namespace quorvel {

// One reading of a profile file. Shared, so that settings whose texts point
// into it can keep it.
using ProfileFile = std::shared_ptr<const ParsedProfile>;

// Reads the file at Path once, afresh. Never fails: a file that is absent or
// cannot be read answers every lookup with its default and every listing
// with nothing.
ProfileFile ReadProfileFile(const std::string& Path);

// The value of Key in Section, at most 2047 bytes, or Default when the
// section or key is absent; as GetPrivateProfileStringA gives it into a
// buffer of 2048 bytes. Section, Key and Default hold no zero byte, as the
// C strings of the system's call cannot. The text is a view of File or of
// Default.
std::string_view ReadProfileText(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                 std::string_view Default);

// Section of File sought once for the lookups below, which answer as
// ReadProfileText and ReadProfileInteger with that section do; keys asked in
// the order of a key listing are found in one walk of the section. It points
// into File, which must outlive it.
SectionLookup OpenProfileSection(const ProfileFile& File, std::string_view Section);
std::string_view ReadProfileText(SectionLookup& Section, std::string_view Key, std::string_view Default);
std::int32_t ReadProfileInteger(SectionLookup& Section, std::string_view Key, std::int32_t Default);

// The value of Key in Section read by the integer rule (ParseProfileInteger),
// with the empty text as the text's default; Default when the rule does not
// accept it, as for an absent key.
std::int32_t ReadProfileInteger(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                std::int32_t Default);

// The key names of Section in file order, duplicates kept: the names of the
// system's listing into a buffer of 16,384 bytes, walked from its start up
// to the first empty name. Empty when the file or section is absent or has
// no keys. Section holds no zero byte. The names are views of File.
std::vector<std::string_view> ListProfileKeys(const ProfileFile& File, std::string_view Section);

// How the listing's limit cuts the key list of Section (KeyListCut): how many
// of its first names are whole keys, and how many keys follow them.
KeyListCut FindProfileKeyCut(const ProfileFile& File, std::string_view Section);

// The value of Key in Section as ReadProfileText finds it, before the cut to
// 2047 bytes; nothing where the default applies.
std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, std::string_view Section,
                                                     std::string_view Key);

// The listing of Section as GetPrivateProfileStringA delivers it into a
// buffer of 16,384 bytes: the bytes that its result counts, each name ended
// by a zero byte, empty names included, a cut name at the end when the list
// does not fit.
std::string ProfileKeyBlock(const ProfileFile& File, std::string_view Section);

// After leading spaces (byte 32 only), a decimal number with an optional sign
// within the signed 32-bit range, or one of the prefixes "$", "x", "X", "0x",
// "0X" and up to 32 bits of hexadecimal digits, read as unsigned and wrapped
// to signed. Nothing may follow. Any other text, the empty text of an absent
// key included, gives nothing, and the key then takes its default.
std::optional<std::int32_t> ParseProfileInteger(std::string_view Text) noexcept;

}  // namespace quorvel
