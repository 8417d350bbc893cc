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
// The file is parsed once into a table of its lines. Beside it, an index
// holds the first entry of every name in every section, and one the first
// header of every name when there are more than a few, so that a lookup
// costs the same however many keys and sections the file has: a request
// that looks up each of n groups does n lookups, not n walks of the file.
// An index is a hash table of names folded as lookups fold them; on names
// that would crowd it (names made to share places), it is a sorted list
// instead, so no file costs more than n log n to index.
#include "config/Profile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "config/ProfileLines.h"
#include "config/ProfileReport.h"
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
// has an "=", and the index of its section.
struct ProfileEntry {
  Span Name;
  Span Value;
  bool HasValue = false;
  std::uint32_t Section = 0;
};

// A header and the entries below it up to the next header:
// Entries[First, End) of the file.
struct ProfileSection {
  Span Name;
  std::uint32_t First = 0;
  std::uint32_t End = 0;
};

// A place of a hash table of names: the index of an item (an entry, or a
// section) plus one, 0 for none, and the hash of its name.
struct NameSlot {
  std::uint32_t Item = 0;
  std::uint32_t Hash = 0;
};

// The first item of every name: a hash table, a power of two in size and at
// most half full; or, when that would crowd, the items sorted by their key
// (the section of an entry), their folded name and their place, so that
// the first of a name comes first.
struct NameIndex {
  std::vector<NameSlot> Slots;
  std::vector<std::uint32_t> Sorted;
};

}  // namespace

// A profile file parsed once: its bytes, its sections in file order with
// their entries, and the indexes of their names. Sections[0] is the
// nameless part before the first header; the headers of the file follow,
// repeated names included.
struct ParsedProfile {
  std::string Bytes;
  std::vector<ProfileSection> Sections;
  std::vector<ProfileEntry> Entries;
  NameIndex EntryNames;
  NameIndex SectionNames;  // empty while the file has few headers, which are sought in turn
  ProfileIndexCost IndexCost;
};

namespace {

// ---- Bytes and names

bool IsBlank(char Byte) noexcept { return IsProfileBlank(Byte); }

std::string_view TrimBlanks(std::string_view Text) noexcept { return TrimProfileBlanks(Text); }

// The first Byte in [Begin, End); End when there is none.
const char* FindByte(const char* Begin, const char* End, char Byte) noexcept {
  const void* Found = std::memchr(Begin, Byte, static_cast<std::size_t>(End - Begin));
  return Found != nullptr ? static_cast<const char*>(Found) : End;
}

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
    if (FoldedNameByte(Left[Index]) != FoldedNameByte(Right[Index])) return false;
  return true;
}

// The eight bytes of Word with A to Z folded as FoldedNameByte folds them,
// all at once: the high bit of a byte's place is set where its low seven
// bits reach "A", and where they pass "Z"; of a byte below 0x80 in between,
// it moves down to 0x20.
[[gnu::always_inline]] inline std::uint64_t FoldedWord(std::uint64_t Word) noexcept {
  constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Fu, High = 0x8080808080808080u;
  constexpr std::uint64_t ToA = 0x3F3F3F3F3F3F3F3Fu;       // 0x80 - 'A' in every byte
  constexpr std::uint64_t PastZ = 0x2525252525252525u;     // 0x80 - ('Z' + 1) in every byte
  const std::uint64_t Bits = Word & Low7;
  const std::uint64_t Upper = (Bits + ToA) & ~(Bits + PastZ) & ~Word & High;
  return Word | Upper >> 2;
}

// The hash of a name under Key (the index of an entry's section; 0 for the
// names of headers); the same for all names that SameName takes as one, as
// it hashes their folded bytes, so that only names that are one, and the
// few that the hash itself joins, share it. The name is read a word at a
// time, the last word overlapping the one before it; of a name under four
// bytes, its first, middle and last bytes.
[[gnu::always_inline]] inline std::uint32_t NameHash(std::uint32_t Key, std::string_view Name) noexcept {
  constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t Hash = (Key + 1) * Multiplier ^ Name.size();
  auto Mix = [&Hash](std::uint64_t Word) noexcept { Hash = (Hash ^ FoldedWord(Word)) * Multiplier; };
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

// Whether Left comes before Right in the order of folded names: byte by
// byte folded, a shorter name before the longer one that it begins.
inline bool FoldedBefore(std::string_view Left, std::string_view Right) noexcept {
  const std::size_t Common = std::min(Left.size(), Right.size());
  for (std::size_t Index = 0; Index < Common; ++Index) {
    const auto A = static_cast<unsigned char>(FoldedNameByte(Left[Index]));
    const auto B = static_cast<unsigned char>(FoldedNameByte(Right[Index]));
    if (A != B) return A < B;
  }
  return Left.size() < Right.size();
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
    Profile.Entries.push_back({SpanOf(Begin, End), {}, false, static_cast<std::uint32_t>(Profile.Sections.size() - 1)});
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
  Profile.Entries.push_back({SpanOf(Begin, NameEnd), Value, true, static_cast<std::uint32_t>(Profile.Sections.size() - 1)});
}

// ---- Indexes of names

// The items of the entries' index: every entry, under its section.
struct EntryItems {
  const ParsedProfile& Profile;
  std::uint32_t Key(std::uint32_t Item) const noexcept { return Profile.Entries[Item].Section; }
  std::string_view Name(std::uint32_t Item) const noexcept { return TextOf(Profile, Profile.Entries[Item].Name); }
};

// The items of the headers' index: every section but the nameless part.
struct SectionItems {
  const ParsedProfile& Profile;
  std::uint32_t Key(std::uint32_t) const noexcept { return 0; }
  std::string_view Name(std::uint32_t Item) const noexcept { return TextOf(Profile, Profile.Sections[Item].Name); }
};

// Sections up to this many headers are sought in turn, which costs less
// than a hash of the name.
constexpr std::size_t SectionsSoughtInTurn = 8;

// The place of Slots where the item of Key named Name stands, or the empty
// place where it would go; Hash is their hash. Places counts the places
// looked at.
template <typename Items>
inline std::size_t FindPlace(const std::vector<NameSlot>& Slots, const Items& Of, std::uint32_t Key,
                             std::string_view Name, std::uint32_t Hash, std::size_t& Places) noexcept {
  const std::size_t Mask = Slots.size() - 1;
  for (std::size_t Place = Hash & Mask;; Place = (Place + 1) & Mask) {
    ++Places;
    const NameSlot& Slot = Slots[Place];
    if (Slot.Item == 0) return Place;
    if (Slot.Hash == Hash && Of.Key(Slot.Item - 1) == Key && SameName(Of.Name(Slot.Item - 1), Name)) return Place;
  }
}

// The index of the first item of every name among the items [Begin, End),
// a later one of a name never found; and in Cost what it cost. A hash
// table, unless filling it looks at more than a few places an item, which
// only names that share places do: then the items sorted, which costs
// n log n comparisons whatever the names.
template <typename Items>
NameIndex IndexNames(const Items& Of, std::uint32_t Begin, std::uint32_t End, ProfileIndexCost& Cost) {
  const std::size_t Count = End - Begin;
  std::size_t Size = 16;
  while (Size < 2 * Count) Size *= 2;
  const std::size_t MostPlaces = 8 * Count + 64;
  NameIndex Index;
  Index.Slots.resize(Size);
  std::size_t Places = 0;
  for (std::uint32_t Item = Begin; Item < End && Places <= MostPlaces; ++Item) {
    const std::string_view Name = Of.Name(Item);
    const std::uint32_t Hash = NameHash(Of.Key(Item), Name);
    NameSlot& Slot = Index.Slots[FindPlace(Index.Slots, Of, Of.Key(Item), Name, Hash, Places)];
    if (Slot.Item == 0) Slot = {Item + 1, Hash};
  }
  Cost.Places += Places;
  if (Places <= MostPlaces) return Index;

  Index.Slots = {};
  Index.Sorted.resize(Count);
  for (std::uint32_t Item = Begin; Item < End; ++Item) Index.Sorted[Item - Begin] = Item;
  std::size_t Comparisons = 0;
  std::sort(Index.Sorted.begin(), Index.Sorted.end(), [&](std::uint32_t Left, std::uint32_t Right) {
    ++Comparisons;
    if (Of.Key(Left) != Of.Key(Right)) return Of.Key(Left) < Of.Key(Right);
    if (FoldedBefore(Of.Name(Left), Of.Name(Right))) return true;
    if (FoldedBefore(Of.Name(Right), Of.Name(Left))) return false;
    return Left < Right;
  });
  Cost.Comparisons += Comparisons;
  Cost.Sorted = true;
  return Index;
}

// The first item of Key named Name in Index; nothing when there is none.
template <typename Items>
inline std::optional<std::uint32_t> FindFirst(const NameIndex& Index, const Items& Of, std::uint32_t Key,
                                              std::string_view Name, std::size_t& Places) noexcept {
  if (!Index.Slots.empty()) {
    const NameSlot& Slot = Index.Slots[FindPlace(Index.Slots, Of, Key, Name, NameHash(Key, Name), Places)];
    if (Slot.Item == 0) return std::nullopt;
    return Slot.Item - 1;
  }
  const auto Found = std::lower_bound(Index.Sorted.begin(), Index.Sorted.end(), Name, [&](std::uint32_t Item, std::string_view Wanted) {
    ++Places;
    return Of.Key(Item) != Key ? Of.Key(Item) < Key : FoldedBefore(Of.Name(Item), Wanted);
  });
  if (Found == Index.Sorted.end() || Of.Key(*Found) != Key || !SameName(Of.Name(*Found), Name)) return std::nullopt;
  return *Found;
}

// ---- Lookups and listings

// The index of the first section named Name; nothing when there is none.
// Windows lets a "[]" header win over the nameless part for the empty name;
// the nameless part answers only when the file has no such header.
inline std::optional<std::uint32_t> FindSection(const ParsedProfile& Profile, std::string_view Name,
                                                std::size_t& Looked) noexcept {
  const std::vector<ProfileSection>& Sections = Profile.Sections;
  std::optional<std::uint32_t> Found;
  if (Sections.size() <= SectionsSoughtInTurn + 1) {
    for (std::uint32_t Index = 1; Index < Sections.size() && !Found; ++Index, ++Looked)
      if (SameName(TextOf(Profile, Sections[Index].Name), Name)) Found = Index;
  } else {
    Found = FindFirst(Profile.SectionNames, SectionItems{Profile}, 0, Name, Looked);
  }
  if (!Found && Name.empty()) return 0;
  return Found;
}

inline std::optional<std::uint32_t> FindSection(const ParsedProfile& Profile, std::string_view Name) noexcept {
  std::size_t Looked = 0;
  return FindSection(Profile, Name, Looked);
}

// The index of the first entry of Key in Section, both trimmed of blanks
// first, with "=" or without; nothing when there is none.
std::optional<std::uint32_t> FindFirstEntry(const ParsedProfile& Profile, std::string_view Section,
                                            std::string_view Key, std::size_t& Looked) noexcept {
  const std::optional<std::uint32_t> Found = FindSection(Profile, TrimBlanks(Section), Looked);
  if (!Found) return std::nullopt;
  return FindFirst(Profile.EntryNames, EntryItems{Profile}, *Found, TrimBlanks(Key), Looked);
}

inline std::optional<std::uint32_t> FindFirstEntry(const ParsedProfile& Profile, std::string_view Section,
                                                   std::string_view Key) noexcept {
  std::size_t Looked = 0;
  return FindFirstEntry(Profile, Section, Key, Looked);
}

// The first entry of Key in the section found, trimmed of blanks; nothing
// when there is none, or when that entry has no "=", so that the default
// applies.
const ProfileEntry* FindEntry(const ParsedProfile& Profile, ProfileSectionRef Section, std::string_view Key) noexcept {
  if (!Section.Index) return nullptr;
  std::size_t Looked = 0;
  const std::optional<std::uint32_t> Found =
      FindFirst(Profile.EntryNames, EntryItems{Profile}, *Section.Index, TrimBlanks(Key), Looked);
  if (!Found || !Profile.Entries[*Found].HasValue) return nullptr;
  return &Profile.Entries[*Found];
}

// A default as a lookup delivers it: it loses its trailing spaces, but never
// its first byte, so an all-space default comes back as one space; and it is
// cut to 2047 bytes.
std::string_view DeliveredDefault(std::string_view Default) noexcept {
  while (Default.size() > 1 && Default.back() == ' ') Default.remove_suffix(1);
  return Default.substr(0, MaxValueSize);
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
  if (Profile->Bytes.size() >= ProfileSizeLimit) Profile->Bytes.clear();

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
  Profile->EntryNames =
      IndexNames(EntryItems{*Profile}, 0, static_cast<std::uint32_t>(Profile->Entries.size()), Profile->IndexCost);
  if (Profile->Sections.size() > SectionsSoughtInTurn + 1)
    Profile->SectionNames =
        IndexNames(SectionItems{*Profile}, 1, static_cast<std::uint32_t>(Profile->Sections.size()), Profile->IndexCost);
  return Profile;
}

ProfileFile ReadProfileFile(const std::string& Path) { return ParseProfile(ReadFileBytes(Path)); }

ProfileSectionRef FindProfileSection(const ProfileFile& File, std::string_view Section) noexcept {
  return {FindSection(*File, TrimBlanks(Section))};
}

std::string_view ReadProfileText(const ProfileFile& File, ProfileSectionRef Section, std::string_view Key,
                                 std::string_view Default) {
  const ProfileEntry* const Entry = FindEntry(*File, Section, Key);
  if (Entry == nullptr) return DeliveredDefault(Default);
  return TextOf(*File, Entry->Value).substr(0, MaxValueSize);
}

std::string_view ReadProfileText(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                 std::string_view Default) {
  return ReadProfileText(File, FindProfileSection(File, Section), Key, Default);
}

// The section's entries are walked from its last to its first, so that
// the last one to set a key's text is the first entry of its name, which a
// lookup finds.
void ReadProfileTexts(const ProfileFile& File, ProfileSectionRef Section, std::span<ProfileLookup> Lookups) {
  for (ProfileLookup& Lookup : Lookups) {
    Lookup.Key = TrimBlanks(Lookup.Key);
    Lookup.Text = DeliveredDefault(Lookup.Default);
  }
  if (!Section.Index) return;
  const ParsedProfile& Profile = *File;
  const ProfileSection& Walked = Profile.Sections[*Section.Index];
  for (std::uint32_t Index = Walked.End; Index-- > Walked.First;) {
    const ProfileEntry& Entry = Profile.Entries[Index];
    const std::string_view Name = TextOf(Profile, Entry.Name);
    for (ProfileLookup& Lookup : Lookups) {
      if (!SameName(Name, Lookup.Key)) continue;
      Lookup.Text = Entry.HasValue ? TextOf(Profile, Entry.Value).substr(0, MaxValueSize) : DeliveredDefault(Lookup.Default);
    }
  }
}

std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, ProfileSectionRef Section,
                                                     std::string_view Key) {
  const ProfileEntry* const Entry = FindEntry(*File, Section, Key);
  if (Entry == nullptr) return std::nullopt;
  return TextOf(*File, Entry->Value);
}

std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, std::string_view Section,
                                                     std::string_view Key) {
  return ReadWholeProfileText(File, FindProfileSection(File, Section), Key);
}

std::int32_t ReadProfileInteger(const ProfileFile& File, ProfileSectionRef Section, std::string_view Key,
                                std::int32_t Default) {
  return ParseProfileInteger(ReadProfileText(File, Section, Key, "")).value_or(Default);
}

std::int32_t ReadProfileInteger(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                std::int32_t Default) {
  return ReadProfileInteger(File, FindProfileSection(File, Section), Key, Default);
}

// The section of a listing is compared with A to Z folded, but unlike that
// of a lookup it is not trimmed. The keys after the listing's limit are
// counted in the same walk: only a listing that fills its room has any.
KeyListing ListProfileKeys(const ProfileFile& File, std::string_view Section) {
  KeyListing Listing;
  const std::optional<std::uint32_t> Found = FindSection(*File, Section);
  if (!Found) return Listing;
  const ProfileSection& Listed = File->Sections[*Found];
  Listing.Names.reserve(Listed.End - Listed.First);  // at most one name an entry
  std::size_t Bytes = 0;  // the bytes listed so far, each name with its zero byte
  WalkListedNames(*File, Listed, [&](std::string_view Name) {
    if (Name.empty()) return false;
    if (Bytes >= MaxListingSize) {
      ++Listing.KeysLeftOut;
      return true;
    }
    // The name that crosses the limit is cut there; one whose zero byte
    // alone would cross it stays whole, and the zero byte is what is lost.
    const std::size_t Room = MaxListingSize - Bytes;
    Listing.Names.push_back(Name.substr(0, Room));
    if (Name.size() <= Room) ++Listing.WholeNames;
    else ++Listing.KeysLeftOut;
    Bytes += Name.size() + 1;
    return true;
  });
  return Listing;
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

std::string FoldedProfileName(std::string_view Name) {
  std::string Folded(Name);
  for (char& Byte : Folded) Byte = FoldedNameByte(Byte);
  return Folded;
}

// The lines of ReadProfileLines are the nameless part's entries, then each
// header followed by its entries: the entry of index Entry in section
// Section is line Entry + Section.
std::optional<std::size_t> FindProfileLine(const ProfileFile& File, std::string_view Section, std::string_view Key) {
  const std::optional<std::uint32_t> Found = FindFirstEntry(*File, Section, Key);
  if (!Found) return std::nullopt;
  return std::size_t{*Found} + File->Entries[*Found].Section;
}

ListedLines ListProfileLines(const ProfileFile& File, std::string_view Section) {
  ListedLines Lines;
  const std::optional<std::uint32_t> Found = FindSection(*File, Section);
  if (!Found) return Lines;
  const ProfileSection& Listed = File->Sections[*Found];
  // The bytes that the listing holds so far, each name with its zero byte,
  // as ListProfileKeys counts them; an empty name holds its zero byte too.
  std::size_t Bytes = 0;
  bool Full = false;
  for (std::uint32_t Entry = Listed.First; Entry < Listed.End; ++Entry) {
    const ProfileEntry& Each = File->Entries[Entry];
    const std::string_view Name = TextOf(*File, Each.Name);
    if (!Each.HasValue || Name.starts_with(';')) continue;
    const bool Whole = !Full && Bytes < MaxListingSize && Name.size() <= MaxListingSize - Bytes;
    Full = !Whole;
    if (Whole) Bytes += Name.size() + 1;
    if (Lines.EmptyName) {
      if (!Whole) break;
      ++Lines.ListedAfter;
    } else if (Name.empty()) {
      Lines.EmptyName = std::size_t{Entry} + *Found;
    } else {
      Lines.Listed.push_back(std::size_t{Entry} + *Found);
    }
  }
  return Lines;
}

ProfileIndexCost IndexCostOf(const ProfileFile& File) { return File->IndexCost; }

std::size_t LookupCostOf(const ProfileFile& File, std::string_view Section, std::string_view Key) {
  std::size_t Looked = 0;
  FindFirstEntry(*File, Section, Key, Looked);
  return Looked;
}

std::uint32_t ProfileNameHash(std::uint32_t Key, std::string_view Name) noexcept { return NameHash(Key, Name); }



// The lines are walked again as the parse walked them, so that the n-th line
// is the n-th of the records that it made: the entries of the nameless part,
// then each header and its entries.
ProfileReading ReadProfileLines(const ProfileFile& File) {
  const ParsedProfile& Profile = *File;
  ProfileReading Reading{Profile.Bytes, {}};
  Reading.Lines.reserve(Profile.Sections.size() - 1 + Profile.Entries.size());
  const char* const Text = Profile.Bytes.data();
  std::size_t Section = 0, Entry = 0;
  // Lines as an editor counts them: CR LF is one line end, and so is a lone
  // CR or LF (each of which ends a line for the reader too). A line begins
  // after its line end, so no CR LF lies across the place where one count
  // ends and the next begins; each byte is counted once.
  std::size_t Number = 1;
  const char* Counted = Text;
  ForEachProfileLine(Text, Text + Profile.Bytes.size(), FindByte, [&](const char* Begin, const char* End, bool) {
    for (; Counted < Begin; ++Counted)
      if (*Counted == '\r' || (*Counted == '\n' && (Counted == Text || Counted[-1] != '\r'))) ++Number;
    while (IsBlank(End[-1])) --End;
    ProfileLine Line;
    Line.Number = Number;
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
