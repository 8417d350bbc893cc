// The profile-file syntax, as the Windows reader understands it:
//
// - Every CR and every LF ends a line. Each line is trimmed of blanks (space,
//   tab, VT, FF and byte 0x1A) at both ends; a line left empty is ignored.
// - A line whose first byte is "[" and that holds a "]" after it is a header.
//   The name lies between the "[" and the LAST "]", trimmed; what follows that
//   "]" is ignored. A "[" with no later "]" is an ordinary line.
// - Any other line is an entry of the current section: the name is the text
//   before the first "=", the value the text after it, both trimmed. A line
//   without "=" is an entry that has a name and no value. A name that begins
//   with ";" is a comment: never listed, yet found by a lookup.
// - Lines before the first header form a nameless part.
// - A zero byte ends a name or value where it stands, after the trimming; the
//   rest of the line is still read for its "=" and "]".
// - A value of two bytes or more that begins and ends with the same quote,
//   " or ', loses both. Names keep their quotes.
// - A UTF-8 mark is ordinary text, as Windows reads it: "\xEF\xBB\xBF[config]"
//   on the first line is no header.
// - A file that begins with a UTF-16 mark (FF FE or FE FF) is UTF-16; the
//   platform turns the rest into the 8-bit text that the system's reader
//   answers in (TextFromUtf16), and that text is read by the rules above.
//
// Lookups take the first section of the name and in it the first entry of
// the name, A to Z folded and every other byte exact; later sections of the
// same name are never seen. An entry without "=" found first gives the
// default, even if the same key follows with a value.
//
// The file is parsed once into a table of its lines. Beside it, a hash table
// holds the first entry of every name in every section, so that a lookup
// costs the same however many keys the section has: a request that looks up
// each of n groups does n lookups, not n walks of the section.
#include "config/Profile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "config/ProfileLines.h"
#include "platform/Platform.h"

namespace quorvel {

namespace {

// A name, or a value, as a span of the file's bytes, already trimmed of
// blanks and ended at a zero byte; a value has lost its quotes too.
struct Span {
  std::uint32_t Begin = 0;
  std::uint32_t Size = 0;
};

// A line of a section that is no header: its name, and its value when it
// has an "=".
struct ProfileEntry {
  Span Name;
  Span Value;
  bool HasValue = false;
};

// A header and the entries below it up to the next header:
// Entries[First, End) of the file.
struct ProfileSection {
  Span Name;
  std::uint32_t First = 0;
  std::uint32_t End = 0;
};

// A place of the name table: the index of an entry plus one, 0 for none,
// and the hash of its section and name.
struct NameSlot {
  std::uint32_t Entry = 0;
  std::uint32_t Hash = 0;
};

}  // namespace

// A profile file parsed once: its bytes, its sections in file order with
// their entries, and the table of names. Sections[0] is the nameless part
// before the first header; the headers of the file follow, repeated names
// included.
struct ParsedProfile {
  std::string Bytes;
  std::vector<ProfileSection> Sections;
  std::vector<ProfileEntry> Entries;
  std::vector<NameSlot> Names;  // a power of two in size, at most half full
};

namespace {

constexpr std::size_t MaxValue = ValueBufferSize - 1;
constexpr std::size_t MaxListing = ListingBufferSize - 2;

// ---- Bytes and names

bool IsBlank(char Byte) noexcept { return IsProfileBlank(Byte); }

std::string_view TrimBlanks(std::string_view Text) noexcept { return TrimProfileBlanks(Text); }

// The first Byte in [Begin, End); End when there is none.
const char* FindByte(const char* Begin, const char* End, char Byte) noexcept {
  const void* Found = std::memchr(Begin, Byte, static_cast<std::size_t>(End - Begin));
  return Found != nullptr ? static_cast<const char*>(Found) : End;
}

char FoldAscii(char Byte) noexcept { return Byte >= 'A' && Byte <= 'Z' ? static_cast<char>(Byte + 32) : Byte; }

std::uint64_t Load32(const char* Bytes) noexcept {
  std::uint32_t Word;
  std::memcpy(&Word, Bytes, sizeof Word);
  return Word;
}

std::uint64_t Load64(const char* Bytes) noexcept {
  std::uint64_t Word;
  std::memcpy(&Word, Bytes, sizeof Word);
  return Word;
}

// Whether the two names of one size hold the same bytes, compared a word at
// a time as NameHash reads them.
inline bool SameBytes(const char* Left, const char* Right, std::size_t Size) noexcept {
  if (Size >= 8) {
    for (std::size_t Index = 0; Index + 8 < Size; Index += 8)
      if (Load64(Left + Index) != Load64(Right + Index)) return false;
    return Load64(Left + Size - 8) == Load64(Right + Size - 8);
  }
  if (Size >= 4) return Load32(Left) == Load32(Right) && Load32(Left + Size - 4) == Load32(Right + Size - 4);
  for (std::size_t Index = 0; Index < Size; ++Index)
    if (Left[Index] != Right[Index]) return false;
  return true;
}

// Whether a lookup takes the two names as one: A to Z folded, every other
// byte exact. Most names are asked as they are written.
inline bool SameName(std::string_view Left, std::string_view Right) noexcept {
  if (Left.size() != Right.size()) return false;
  if (SameBytes(Left.data(), Right.data(), Left.size())) return true;
  for (std::size_t Index = 0; Index < Left.size(); ++Index)
    if (FoldAscii(Left[Index]) != FoldAscii(Right[Index])) return false;
  return true;
}

// The hash of a name in the section of index Section; the same for all
// names that SameName takes as one, as the 0x20 bit of every byte is set,
// which makes a letter's two cases one (and a few other pairs too, which
// only costs a comparison). The name is read a word at a time, the last
// word overlapping the one before it; of a name under four bytes, its
// first, middle and last bytes.
inline std::uint32_t NameHash(std::uint32_t Section, std::string_view Name) noexcept {
  constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15u;
  constexpr std::uint64_t CaseBits = 0x2020202020202020u;
  std::uint64_t Hash = (Section + 1) * Multiplier ^ Name.size();
  auto Mix = [&Hash](std::uint64_t Word) noexcept { Hash = (Hash ^ (Word | CaseBits)) * Multiplier; };
  const char* const Bytes = Name.data();
  const std::size_t Size = Name.size();
  if (Size >= 8) {
    for (std::size_t Index = 0; Index + 8 < Size; Index += 8) Mix(Load64(Bytes + Index));
    Mix(Load64(Bytes + Size - 8));
  } else if (Size >= 4) {
    Mix(Load32(Bytes) | Load32(Bytes + Size - 4) << 32);
  } else if (Size > 0) {
    const auto Byte = [Bytes](std::size_t Index) { return std::uint64_t{static_cast<unsigned char>(Bytes[Index])}; };
    Mix(Byte(0) | Byte(Size / 2) << 8 | Byte(Size - 1) << 16);
  }
  // A product's low bits see only the low bits of what it multiplies, and
  // the table's place is taken from the low bits: the high ones are folded
  // down, twice.
  Hash ^= Hash >> 32;
  Hash *= Multiplier;
  Hash ^= Hash >> 32;
  return static_cast<std::uint32_t>(Hash);
}

// ---- Parsing

std::string_view TextOf(const ParsedProfile& Profile, Span Text) noexcept {
  return std::string_view(Profile.Bytes.data() + Text.Begin, Text.Size);
}

// The line [Begin, End) of Profile.Bytes, without its line end and not
// empty, its first byte no blank. HoldsZero tells whether a zero byte lies
// anywhere in it. A header closes the section before it.
void ParseLine(ParsedProfile& Profile, const char* Begin, const char* End, bool HoldsZero) {
  const char* const Text = Profile.Bytes.data();
  // A part of the line as a span of Text; a zero byte ends it where it stands.
  auto SpanOf = [Text, HoldsZero](const char* PartBegin, const char* PartEnd) noexcept {
    if (HoldsZero) PartEnd = FindByte(PartBegin, PartEnd, '\0');
    return Span{static_cast<std::uint32_t>(PartBegin - Text), static_cast<std::uint32_t>(PartEnd - PartBegin)};
  };
  while (IsBlank(End[-1])) --End;  // stops at the first byte, which is no blank
  if (*Begin == '[') {
    const char* Close = End - 1;
    while (Close != Begin && *Close != ']') --Close;
    if (Close != Begin) {
      const auto Count = static_cast<std::uint32_t>(Profile.Entries.size());
      Profile.Sections.back().End = Count;
      const std::string_view Name = TrimBlanks(std::string_view(Begin + 1, Close));
      Profile.Sections.push_back({SpanOf(Name.data(), Name.data() + Name.size()), Count, Count});
      return;
    }
  }
  const char* const Equals = FindByte(Begin, End, '=');
  if (Equals == End) {
    Profile.Entries.push_back({SpanOf(Begin, End), {}, false});
    return;
  }
  // Each side of the "=" has only its inner end left to trim.
  const char* NameEnd = Equals;
  while (NameEnd != Begin && IsBlank(NameEnd[-1])) --NameEnd;
  const char* ValueBegin = Equals + 1;
  while (ValueBegin != End && IsBlank(*ValueBegin)) ++ValueBegin;
  Span Value = SpanOf(ValueBegin, End);
  // The value loses its quotes after it is cut.
  if (Value.Size >= 2 && (*ValueBegin == '"' || *ValueBegin == '\'') && ValueBegin[Value.Size - 1] == *ValueBegin) {
    Value.Begin += 1;
    Value.Size -= 2;
  }
  Profile.Entries.push_back({SpanOf(Begin, NameEnd), Value, true});
}

// The place of Names, the name table, where the entry named Name of Section
// stands, or the empty place where it would go. Hash is the name's hash.
inline std::size_t FindPlace(const ParsedProfile& Profile, const std::vector<NameSlot>& Names,
                             const ProfileSection& Section, std::string_view Name, std::uint32_t Hash) noexcept {
  const std::size_t Mask = Names.size() - 1;
  for (std::size_t Place = Hash & Mask;; Place = (Place + 1) & Mask) {
    const NameSlot& Slot = Names[Place];
    if (Slot.Entry == 0) return Place;
    if (Slot.Hash == Hash && Slot.Entry > Section.First && Slot.Entry <= Section.End &&
        SameName(TextOf(Profile, Profile.Entries[Slot.Entry - 1].Name), Name))
      return Place;
  }
}

// Fills the name table with the first entry of every name of every section,
// the nameless part included; a later entry of a name is never found.
// Sections of a name after the first are never looked up, but their entries
// cost no more than a place each.
void IndexNames(ParsedProfile& Profile) {
  std::size_t Size = 16;
  while (Size < 2 * Profile.Entries.size()) Size *= 2;
  std::vector<NameSlot> Names(Size);
  for (std::uint32_t Index = 0; Index < Profile.Sections.size(); ++Index) {
    const ProfileSection& Section = Profile.Sections[Index];
    for (std::uint32_t Entry = Section.First; Entry < Section.End; ++Entry) {
      const std::string_view Name = TextOf(Profile, Profile.Entries[Entry].Name);
      const std::uint32_t Hash = NameHash(Index, Name);
      NameSlot& Slot = Names[FindPlace(Profile, Names, Section, Name, Hash)];
      if (Slot.Entry == 0) Slot = {Entry + 1, Hash};
    }
  }
  Profile.Names = std::move(Names);
}

// ---- Lookups and listings

// The index of the first section named Name; nothing when there is none.
// Windows lets a "[]" header win over the nameless part for the empty name;
// the nameless part answers only when the file has no such header. A file
// has few sections, so they are sought in turn.
inline std::optional<std::uint32_t> FindSection(const ParsedProfile& Profile, std::string_view Name) noexcept {
  const std::vector<ProfileSection>& Sections = Profile.Sections;
  for (std::uint32_t Index = 1; Index < Sections.size(); ++Index)
    if (SameName(TextOf(Profile, Sections[Index].Name), Name)) return Index;
  if (Name.empty()) return 0;
  return std::nullopt;
}

// The first entry of Key in Section, both trimmed of blanks first; nothing
// when there is none, or when that entry has no "=", so that the default
// applies. One place of the name table answers.
const ProfileEntry* FindEntry(const ParsedProfile& Profile, std::string_view Section, std::string_view Key) noexcept {
  const std::optional<std::uint32_t> Found = FindSection(Profile, TrimBlanks(Section));
  if (!Found) return nullptr;
  Key = TrimBlanks(Key);
  const NameSlot& Slot =
      Profile.Names[FindPlace(Profile, Profile.Names, Profile.Sections[*Found], Key, NameHash(*Found, Key))];
  if (Slot.Entry == 0 || !Profile.Entries[Slot.Entry - 1].HasValue) return nullptr;
  return &Profile.Entries[Slot.Entry - 1];
}

// A default as a lookup delivers it: it loses its trailing spaces, but never
// its first byte, so an all-space default comes back as one space; and it is
// cut to 2047 bytes.
std::string_view DeliveredDefault(std::string_view Default) noexcept {
  while (Default.size() > 1 && Default.back() == ' ') Default.remove_suffix(1);
  return Default.substr(0, MaxValue);
}

// Hands Visit the name of every entry of Section that its listing holds, in
// file order, whole: entries with "=" whose name does not begin with ";".
// Visit returns false to end the walk.
template <typename Visitor>
void WalkListedNames(const ParsedProfile& Profile, const ProfileSection& Section, Visitor&& Visit) {
  for (std::uint32_t Index = Section.First; Index < Section.End; ++Index) {
    const ProfileEntry& Entry = Profile.Entries[Index];
    const std::string_view Name = TextOf(Profile, Entry.Name);
    if (!Entry.HasValue || Name.starts_with(';')) continue;
    if (!Visit(Name)) return;
  }
}

// Hands Visit the names of the listing of Section as the call delivers them
// into its buffer: the name that crosses the limit is cut there, and one
// whose zero byte alone would cross it stays whole (the zero byte is what is
// lost); either is the last.
template <typename Visitor>
void WalkListing(const ParsedProfile& Profile, const ProfileSection& Section, Visitor&& Visit) {
  std::size_t Listed = 0;  // the bytes listed so far, each name with its zero byte
  WalkListedNames(Profile, Section, [&](std::string_view Name) {
    const std::string_view Listing = Name.substr(0, MaxListing - Listed);
    Listed += Listing.size() + 1;
    return Visit(Listing) && Listed < MaxListing;
  });
}

int DigitValue(char Byte, unsigned Base) noexcept {
  int Value = -1;
  if (Byte >= '0' && Byte <= '9') Value = Byte - '0';
  else if (Byte >= 'a' && Byte <= 'f') Value = Byte - 'a' + 10;
  else if (Byte >= 'A' && Byte <= 'F') Value = Byte - 'A' + 10;
  return Value >= 0 && static_cast<unsigned>(Value) < Base ? Value : -1;
}

// Reads one or more digits of Base up to the end of Digits, failing once the
// value passes Limit; leading zeros never count towards it.
std::optional<std::uint64_t> ReadDigits(std::string_view Digits, unsigned Base, std::uint64_t Limit) noexcept {
  if (Digits.empty()) return std::nullopt;
  std::uint64_t Value = 0;
  for (char Byte : Digits) {
    int Digit = DigitValue(Byte, Base);
    if (Digit < 0) return std::nullopt;
    Value = Value * Base + static_cast<unsigned>(Digit);
    if (Value > Limit) return std::nullopt;
  }
  return Value;
}

}  // namespace

ProfileFile ParseProfile(std::string Bytes) {
  auto Profile = std::make_shared<ParsedProfile>();
  // A UTF-16 mark makes the file UTF-16, which the system turns into 8-bit text.
  if (Bytes.starts_with("\xFF\xFE")) Profile->Bytes = TextFromUtf16(std::string_view(Bytes).substr(2), false);
  else if (Bytes.starts_with("\xFE\xFF")) Profile->Bytes = TextFromUtf16(std::string_view(Bytes).substr(2), true);
  else Profile->Bytes = std::move(Bytes);
  // Offsets are 32-bit; no profile file worth reading comes near that.
  if (Profile->Bytes.size() >= std::numeric_limits<std::uint32_t>::max()) Profile->Bytes.clear();

  // Room for a usual configuration file, so that it parses without growing.
  Profile->Sections.reserve(4);
  Profile->Entries.reserve(32);
  Profile->Sections.push_back({});
  const char* const Text = Profile->Bytes.data();
  const char* const End = Text + Profile->Bytes.size();
  ForEachProfileLine(Text, End, FindByte, [&Profile](const char* Line, const char* LineEnd, bool HoldsZero) {
    ParseLine(*Profile, Line, LineEnd, HoldsZero);
  });
  Profile->Sections.back().End = static_cast<std::uint32_t>(Profile->Entries.size());
  IndexNames(*Profile);
  return Profile;
}

ProfileFile ReadProfileFile(const std::string& Path) { return ParseProfile(ReadFileBytes(Path)); }

std::string_view ReadProfileText(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                 std::string_view Default) {
  const ProfileEntry* const Entry = FindEntry(*File, Section, Key);
  if (Entry == nullptr) return DeliveredDefault(Default);
  return TextOf(*File, Entry->Value).substr(0, MaxValue);
}

std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, std::string_view Section,
                                                     std::string_view Key) {
  const ProfileEntry* const Entry = FindEntry(*File, Section, Key);
  if (Entry == nullptr) return std::nullopt;
  return TextOf(*File, Entry->Value);
}

std::int32_t ReadProfileInteger(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                std::int32_t Default) {
  return ParseProfileInteger(ReadProfileText(File, Section, Key, "")).value_or(Default);
}

// The section of a listing is compared with A to Z folded, but unlike that
// of a lookup it is not trimmed.
std::vector<std::string_view> ListProfileKeys(const ProfileFile& File, std::string_view Section) {
  std::vector<std::string_view> Names;
  const std::optional<std::uint32_t> Found = FindSection(*File, Section);
  if (!Found) return Names;
  const ProfileSection& Listed = File->Sections[*Found];
  Names.reserve(Listed.End - Listed.First);  // at most one name an entry
  WalkListing(*File, Listed, [&Names](std::string_view Name) {
    if (Name.empty()) return false;
    Names.push_back(Name);
    return true;
  });
  return Names;
}

KeyListCut FindKeyListCut(const ProfileFile& File, std::string_view Section) {
  KeyListCut Cut;
  const std::optional<std::uint32_t> Found = FindSection(*File, Section);
  if (!Found) return Cut;
  std::size_t Listed = 0;
  WalkListedNames(*File, File->Sections[*Found], [&](std::string_view Name) {
    if (Name.empty()) return false;
    // A name is whole when all its bytes are listed; its zero byte may be lost.
    if (Cut.KeysLeftOut == 0 && Listed < MaxListing && Name.size() <= MaxListing - Listed) {
      ++Cut.WholeNames;
      Listed += Name.size() + 1;
    } else {
      ++Cut.KeysLeftOut;
    }
    return true;
  });
  return Cut;
}

std::optional<std::int32_t> ParseProfileInteger(std::string_view Text) noexcept {
  std::size_t Start = Text.find_first_not_of(' ');
  if (Start == std::string_view::npos) return std::nullopt;
  Text.remove_prefix(Start);

  for (std::string_view Prefix : {"0x", "0X", "$", "x", "X"}) {
    if (!Text.starts_with(Prefix)) continue;
    auto Value = ReadDigits(Text.substr(Prefix.size()), 16, 0xFFFFFFFFu);
    if (!Value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*Value));
  }

  bool Negative = false;
  if (Text.starts_with('+') || Text.starts_with('-')) {
    Negative = Text.front() == '-';
    Text.remove_prefix(1);
  }
  const std::uint64_t Limit = Negative ? 2147483648u : 2147483647u;
  auto Value = ReadDigits(Text, 10, Limit);
  if (!Value) return std::nullopt;
  std::int64_t Signed = Negative ? -static_cast<std::int64_t>(*Value) : static_cast<std::int64_t>(*Value);
  return static_cast<std::int32_t>(Signed);
}

bool SameProfileName(std::string_view Left, std::string_view Right) noexcept { return SameName(Left, Right); }

// The lines are walked again as the parse walked them, so that the n-th line
// is the n-th of the records that it made: the entries of the nameless part,
// then each header and its entries.
ProfileReading ReadProfileLines(const ProfileFile& File) {
  const ParsedProfile& Profile = *File;
  ProfileReading Reading{Profile.Bytes, {}};
  Reading.Lines.reserve(Profile.Sections.size() - 1 + Profile.Entries.size());
  const char* const Text = Profile.Bytes.data();
  std::size_t Section = 0, Entry = 0;
  ForEachProfileLine(Text, Text + Profile.Bytes.size(), FindByte, [&](const char* Begin, const char* End, bool) {
    while (IsBlank(End[-1])) --End;
    ProfileLine Line;
    Line.Begin = static_cast<std::size_t>(Begin - Text);
    Line.Text = std::string_view(Begin, static_cast<std::size_t>(End - Begin));
    if (Entry < Profile.Sections[Section].End) {
      const ProfileEntry& Each = Profile.Entries[Entry++];
      Line.Name = TextOf(Profile, Each.Name);
      Line.HasEquals = Each.HasValue;
      Line.Value = TextOf(Profile, Each.Value);
    } else {
      Line.IsHeader = true;
      Line.Name = TextOf(Profile, Profile.Sections[++Section].Name);
    }
    Line.Section = Section;
    Reading.Lines.push_back(Line);
  });
  return Reading;
}

}  // namespace quorvel
