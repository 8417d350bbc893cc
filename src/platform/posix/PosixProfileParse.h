// POSIX: our reader of profile (INI) files, working on bytes in memory.
//
// It answers lookups and listings as GetPrivateProfileStringA does on the
// same bytes. PosixProfile.cpp reads a file once and parses it here; the fuzz
// target parses its input here directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quorvel {

// The room that the listing call is given; the listing holds at most
// ListingBufferSize - 2 bytes.
inline constexpr std::size_t ListingBufferSize = 16384;

// The room that a value lookup is given; a value holds at most
// ValueBufferSize - 1 bytes.
inline constexpr std::size_t ValueBufferSize = 2048;

// One line of a section that is not a header. Names and values are spans of
// ParsedProfile::Bytes, already trimmed of blanks and ended at a zero byte;
// a value has lost its quotes too.
struct ProfileEntry {
  std::uint32_t NameBegin = 0;
  std::uint32_t NameSize = 0;
  std::uint32_t ValueBegin = 0;
  std::uint32_t ValueSize = 0;
  bool HasValue = false;  // false for a line without "="
};

// A header and the entries below it, up to the next header.
struct ProfileSection {
  std::uint32_t NameBegin = 0;
  std::uint32_t NameSize = 0;
  std::uint32_t FirstEntry = 0;  // index into ParsedProfile::Entries
  std::uint32_t EntryEnd = 0;    // one past the last entry
};

// A profile file parsed once: its bytes and where every section and entry
// lies in them. Sections[0] is the nameless part before the first header;
// the other sections follow in file order, repeated names included.
struct ParsedProfile {
  std::string Bytes;
  std::vector<ProfileSection> Sections;
  std::vector<ProfileEntry> Entries;
};

// Parses the bytes of a whole file. Never fails: every byte sequence is some
// profile. A file with a UTF-16 mark is converted to UTF-8 first; a file of
// 4 GiB or more reads as empty.
ParsedProfile ParseProfile(std::string Bytes);

// Each lookup of Lookups as the system's lookup answers it into a buffer of
// 2048 bytes: at most 2047 bytes, or the default (less its trailing spaces)
// when the section or key is absent or the key's first line has no "=".
// Section and keys are trimmed of blanks and compared with A to Z folded;
// the section is sought once for all of them.
void FindProfileValues(const ParsedProfile& Profile, std::string_view Section,
                       std::span<const ProfileLookup> Lookups);

// The key listing of Section as the listing call delivers it into a buffer
// of 16,384 bytes: the bytes that the call counts, each name ended by a zero
// byte, a cut name at the end when the list does not fit. Section is compared
// with A to Z folded but not trimmed.
std::string ListProfileSectionKeys(const ParsedProfile& Profile, std::string_view Section);

// Visits each name of ListProfileSectionKeys(Profile, Section), in order,
// with the value that a lookup of that name with Default gives, until Visit
// gives false; the answers of those calls, with no listing built.
void ListProfileSectionKeyValues(const ParsedProfile& Profile, std::string_view Section,
                                 std::string_view Default, VisitProfileKey Visit, void* Context);

}  // namespace quorvel
