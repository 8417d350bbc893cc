// The reader of quorvel.ini, the same on every platform: a file read once for
// a request, and the lookups, integers and key listings that the settings
// are read with, answered from that one reading as GetPrivateProfileStringA
// answers them from the file; what its two limits cut; and its lines as it
// read them, for telling a user about the file. The syntax it reads is
// described in Profile.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The room that the listing call is given; a listing holds at most
// ListingBufferSize - 2 bytes.
inline constexpr std::size_t ListingBufferSize = 16384;

// The room that a value lookup is given; a value holds at most
// ValueBufferSize - 1 bytes.
inline constexpr std::size_t ValueBufferSize = 2048;

// One reading of a profile file. Shared, so that texts taken from it can
// keep it; what it holds is the reader's own.
struct ParsedProfile;
using ProfileFile = std::shared_ptr<const ParsedProfile>;

// Reads the file at Path once, afresh. Never fails: a file that is absent or
// cannot be read answers every lookup with its default and every listing
// with nothing.
ProfileFile ReadProfileFile(const std::string& Path);

// The same from the bytes of a whole file. Every byte sequence is some
// profile; a file with a UTF-16 mark is made 8-bit text first, and one of
// 4 GiB or more reads as empty.
ProfileFile ParseProfile(std::string Bytes);

// The value of Key in Section, at most 2047 bytes, or Default when the
// section or key is absent; as GetPrivateProfileStringA gives it into a
// buffer of 2048 bytes. Section, Key and Default hold no zero byte, as the
// C strings of the system's call cannot. The text is a view of File or of
// Default.
std::string_view ReadProfileText(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                 std::string_view Default);

// The value of Key in Section read by the integer rule (ParseProfileInteger),
// with the empty text as the text's default; Default when the rule does not
// accept it, as for an absent key.
std::int32_t ReadProfileInteger(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                std::int32_t Default);

// After leading spaces (byte 32 only), a decimal number with an optional sign
// within the signed 32-bit range, or one of the prefixes "$", "x", "X", "0x",
// "0X" and up to 32 bits of hexadecimal digits, read as unsigned and wrapped
// to signed. Nothing may follow. Any other text, the empty text of an absent
// key included, gives nothing, and the key then takes its default.
std::optional<std::int32_t> ParseProfileInteger(std::string_view Text) noexcept;

// The key names of Section in file order, duplicates kept: the names of the
// system's listing into a buffer of 16,384 bytes, walked from its start up
// to the first empty name, so the last may be cut short at the limit. Empty
// when the file or section is absent or has no keys. Section holds no zero
// byte. The names are views of File.
std::vector<std::string_view> ListProfileKeys(const ProfileFile& File, std::string_view Section);

// How the listing's limit cuts the key list of Section: its first WholeNames
// names are keys as the file holds them, and KeysLeftOut more keys follow
// them in the section, up to its first empty name, the one cut short at the
// limit included.
struct KeyListCut {
  std::size_t WholeNames = 0;
  std::size_t KeysLeftOut = 0;
};
KeyListCut FindKeyListCut(const ProfileFile& File, std::string_view Section);

// The value of Key in Section as ReadProfileText finds it, but whole, before
// the cut to 2047 bytes; nothing where the default applies.
std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, std::string_view Section,
                                                     std::string_view Key);

// Whether a lookup takes the two names as one: A to Z folded, every other
// byte exact.
bool SameProfileName(std::string_view Left, std::string_view Right) noexcept;

// A line of the file as the reader took it: a section header, or an entry of
// the section above it. Its texts are views of the file's reading.
struct ProfileLine {
  std::size_t Begin = 0;   // the place of its first byte that is no blank, in ProfileReading::Text
  std::string_view Text;   // the whole line, trimmed of blanks
  bool IsHeader = false;
  std::string_view Name;   // the header's or the entry's name, trimmed and ended at a zero byte
  bool HasEquals = false;  // an entry with "=", which has a value
  std::string_view Value;  // an entry's value, trimmed, ended at a zero byte, its quotes gone; not cut
  std::size_t Section = 0; // the header above it (a header's own), from 1 in file order; 0 before the first
};

// The lines of one reading, in file order, the empty ones left out; and the
// text they lie in, the file as 8-bit text (made from UTF-16 when the file
// has that mark). Every entry that a lookup or listing finds is one of them.
struct ProfileReading {
  std::string_view Text;
  std::vector<ProfileLine> Lines;
};
ProfileReading ReadProfileLines(const ProfileFile& File);

}  // namespace quorvel
