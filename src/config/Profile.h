// The reader of quorvel.ini, the same on every platform: a file read once for
// a request, and the lookups, integers and key listings that the settings
// are read with, answered from that one reading as GetPrivateProfileStringA
// answers them from the file, and what its two limits cut. Its lines as it
// read them, for telling a user about the file, are in ProfileReport.h. The
// syntax it reads is described in Profile.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The reader's two limits, as GetPrivateProfileStringA has them with the
// rooms that the settings give it: a key listing is made in a room of
// ListingBufferSize bytes and holds at most MaxListingSize of them, each
// name with its zero byte; a value holds at most MaxValueSize bytes, its
// room one more for the zero byte.
inline constexpr std::size_t ListingBufferSize = 16384;
inline constexpr std::size_t MaxListingSize = ListingBufferSize - 2;
inline constexpr std::size_t MaxValueSize = 2047;
inline constexpr std::size_t ValueBufferSize = MaxValueSize + 1;

// The fold of names by which lookups take two names as one: A to Z as a to
// z, every other byte exact.
constexpr char FoldedNameByte(char Byte) noexcept {
  return Byte >= 'A' && Byte <= 'Z' ? static_cast<char>(Byte + ('a' - 'A')) : Byte;
}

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

// The value of Key in Section, at most MaxValueSize bytes, or Default when
// the section or key is absent; as GetPrivateProfileStringA gives it into a
// buffer of ValueBufferSize bytes. Section, Key and Default hold no zero byte, as the
// C strings of the system's call cannot. The text is a view of File or of
// Default.
std::string_view ReadProfileText(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                 std::string_view Default);

// The section that lookups of Section read, trimmed of blanks first as they
// trim it: found once for many lookups, which then give what the same
// lookups by its name give. Section holds no zero byte.
struct ProfileSectionRef {
  std::optional<std::uint32_t> Index;  // nothing when the file has no such section
};
ProfileSectionRef FindProfileSection(const ProfileFile& File, std::string_view Section) noexcept;
std::string_view ReadProfileText(const ProfileFile& File, ProfileSectionRef Section, std::string_view Key,
                                 std::string_view Default);
std::int32_t ReadProfileInteger(const ProfileFile& File, ProfileSectionRef Section, std::string_view Key,
                                std::int32_t Default);
std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, ProfileSectionRef Section,
                                                     std::string_view Key);

// Many keys of one section looked up at once, in one walk of its entries
// rather than one search a key: each Text becomes what ReadProfileText
// gives for its Key and Default, and each Key is left trimmed of blanks, as
// lookups trim it. Costs the section's entries times the keys, for the few
// keys of a settings table.
struct ProfileLookup {
  std::string_view Key;
  std::string_view Default;
  std::string_view Text;
};
void ReadProfileTexts(const ProfileFile& File, ProfileSectionRef Section, std::span<ProfileLookup> Lookups);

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

// The key names of Section in file order, duplicates kept, as the system's
// listing gives them into a buffer of ListingBufferSize bytes, walked from
// its start up to the first empty name; and what the limit cut. Names[0,
// WholeNames) are keys as the file holds them; a name after them is the
// one cut short at the limit, which names no key. KeysLeftOut counts the
// keys that follow the whole names in the section up to its first empty
// name, that cut one included. Section holds no zero byte; the names are
// views of File. Empty when the file or section is absent or has no keys.
struct KeyListing {
  std::vector<std::string_view> Names;
  std::size_t WholeNames = 0;
  std::size_t KeysLeftOut = 0;
};
KeyListing ListProfileKeys(const ProfileFile& File, std::string_view Section);

// The value of Key in Section as ReadProfileText finds it, but whole, before
// the cut to MaxValueSize bytes; nothing where the default applies.
std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, std::string_view Section,
                                                     std::string_view Key);

}  // namespace quorvel
