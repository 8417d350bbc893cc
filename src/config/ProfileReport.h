// For `check` and `why` of the host, and the tests: the reader's one reading
// of a quorvel.ini as lines, with where each stands, and where the entries
// that a lookup or the key listing finds stand among them. A request reads
// nothing of this; it is the same reading that the request's lookups answer
// from, so what it tells is what a request sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Profile.h"

namespace quorvel {

// A line of the file as the reader took it: a section header, or an entry of
// the section above it. Its texts are views of the file's reading.
struct ProfileLine {
  std::size_t Number = 0;  // as an editor counts lines, from 1: CR LF, a lone CR and a lone LF each end one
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

// Whether a lookup takes the two names as one: A to Z folded, every other
// byte exact.
bool SameProfileName(std::string_view Left, std::string_view Right) noexcept;

// Name with A to Z folded as lookups fold it, so that names a lookup takes as
// one are one text.
std::string FoldedProfileName(std::string_view Name);

// The entry that a lookup of Key in Section finds first, with or without
// "=", as an index of ReadProfileLines(File).Lines; nothing when the section
// or the key is absent. Without "=", the lookup gives its default.
std::optional<std::size_t> FindProfileLine(const ProfileFile& File, std::string_view Section, std::string_view Key);

// The entries of Section that its key listing walks, as indexes of
// ReadProfileLines(File).Lines, in file order: Listed holds one for each
// name of ListProfileKeys and then one for each key that it left out; when
// an empty name ended the listing, EmptyName is its line and ListedAfter
// counts the entries with "=" after it that a listing would have named.
struct ListedLines {
  std::vector<std::size_t> Listed;
  std::optional<std::size_t> EmptyName;
  std::size_t ListedAfter = 0;
};
ListedLines ListProfileLines(const ProfileFile& File, std::string_view Section);

// What building the reading's name indexes cost: the places of the hash
// tables looked at, and the names compared while sorting, when the tables
// would have cost more than a few places a name and a sorted index was made
// instead. The same on every machine; a reading of n names costs a small
// multiple of n, or of n log n, whatever the names.
struct ProfileIndexCost {
  std::size_t Places = 0;
  std::size_t Comparisons = 0;
  bool Sorted = false;  // the entries' index is sorted, not hashed
};
ProfileIndexCost IndexCostOf(const ProfileFile& File);

// What a lookup of Key in Section costs: the headers that it compares and
// the places of the indexes that it looks at. A few, whatever the file.
std::size_t LookupCostOf(const ProfileFile& File, std::string_view Section, std::string_view Key);

// The hash by which the indexes place a name under Key (the section of an
// entry; 0 for the names of headers): names that a lookup takes as one hash
// alike. A test makes names that share places with it.
std::uint32_t ProfileNameHash(std::uint32_t Key, std::string_view Name) noexcept;

}  // namespace quorvel
