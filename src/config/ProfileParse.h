// Our reader of profile (INI) files, working on bytes in memory, the same on
// every platform.
//
// It answers lookups and listings as GetPrivateProfileStringA does on the
// same bytes; the syntax it reads is described in ProfileParse.cpp.
// config/Profile.h reads a file once for a request and answers from it here;
// the fuzz target parses its input here directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The room that the listing call is given; the listing holds at most
// ListingBufferSize - 2 bytes.
inline constexpr std::size_t ListingBufferSize = 16384;

// The room that a value lookup is given; a value holds at most
// ValueBufferSize - 1 bytes.
inline constexpr std::size_t ValueBufferSize = 2048;

// One line of the file that is not blank: a header, or an entry of the
// section that the header above it opens. Names and values are spans of
// ParsedProfile::Bytes, already trimmed of blanks and ended at a zero byte;
// a value has lost its quotes too.
struct ProfileLine {
  std::uint32_t NameBegin = 0;
  std::uint32_t NameSize = 0;
  std::uint32_t ValueBegin = 0;  // an entry's value
  std::uint32_t ValueSize = 0;
  // A header's section is its entries up to the next header, whose index
  // this is; the number of lines for the last header.
  std::uint32_t NextHeader = 0;
  bool IsHeader = false;
  bool HasValue = false;  // an entry's: false for a line without "="
};

// A profile file parsed once: its bytes and its lines in file order, in one
// table. Lines[0] is a header of no line, for the nameless part before the
// first header; the headers of the file follow, repeated names included.
struct ParsedProfile {
  std::string Bytes;
  std::vector<ProfileLine> Lines;
};

// Parses the bytes of a whole file. Never fails: every byte sequence is some
// profile. A file with a UTF-16 mark is made 8-bit text first; a file of
// 4 GiB or more reads as empty.
ParsedProfile ParseProfile(std::string Bytes);

// The lookups of keys in one section, as the system's lookup delivers each
// value into a buffer of 2048 bytes. The section is sought once, trimmed of
// blanks and compared with A to Z folded. Keys asked in the order of the
// section's entries, as a listing gives them, are found in one walk of it;
// keys in any other order give the same answers, sought further.
struct SectionLookup {
  const ParsedProfile* Profile = nullptr;
  // The section's entries are Lines[First, End); none when it is absent.
  std::uint32_t First = 0;
  std::uint32_t End = 0;
  std::uint32_t Next = 0;    // the entry after the last that a lookup walked to
  std::uint64_t Passed = 0;  // a bit for the name of every entry before Next
};

// Seeks Section in Profile, which must outlive the lookup.
SectionLookup BeginSectionLookup(const ParsedProfile& Profile, std::string_view Section) noexcept;

// The value of Key, at most 2047 bytes and a view of Profile.Bytes; nothing
// when the section or key is absent or the key's first line has no "=",
// where the default applies. Key is trimmed of blanks and compared with A to
// Z folded.
std::optional<std::string_view> FindSectionValue(SectionLookup& Lookup, std::string_view Key) noexcept;

// A default as a lookup delivers it: it loses its trailing spaces, but never
// its first byte, so an all-space default comes back as one space; and it is
// cut to 2047 bytes. A view of Default.
std::string_view DeliveredDefault(std::string_view Default) noexcept;

// What VisitListedKeys hands each name to; returning false ends the walk.
using VisitListedKey = bool (*)(void* Context, std::string_view Name);

// The names of the key listing of Section, in file order, as the listing
// call delivers them into a buffer of 16,384 bytes: each name that the call
// counts, empty ones included, the last perhaps cut at the limit. Section is
// compared with A to Z folded but not trimmed. Names are views of
// Profile.Bytes.
void VisitListedKeys(const ParsedProfile& Profile, std::string_view Section, VisitListedKey Visit,
                     void* Context);

// The key list of Section: the names that VisitListedKeys hands over, up to
// its first empty name, where a walk of the listing's bytes from their start
// stops. The empty name is not handed over.
void VisitKeyList(const ParsedProfile& Profile, std::string_view Section, VisitListedKey Visit, void* Context);

// How the limit of the listing call cuts the key list of Section: the first
// WholeNames names of VisitKeyList are keys as the file holds them, and
// KeysLeftOut more keys follow them in the section, up to its first empty
// name, the one that the limit cuts short included.
struct KeyListCut {
  std::size_t WholeNames = 0;
  std::size_t KeysLeftOut = 0;
};
KeyListCut FindKeyListCut(const ParsedProfile& Profile, std::string_view Section) noexcept;

// The value of Key in Section as a lookup finds it, but whole, not cut to
// 2047 bytes; nothing where the default applies.
std::optional<std::string_view> FindWholeValue(const ParsedProfile& Profile, std::string_view Section,
                                               std::string_view Key) noexcept;

}  // namespace quorvel
