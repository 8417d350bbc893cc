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
//
// Lookups take the first section of the name and in it the first entry of
// the name, A to Z folded and every other byte exact; later sections of the
// same name are never seen. An entry without "=" found first gives the
// default, even if the same key follows with a value.
#include "platform/posix/PosixProfileParse.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace quorvel {

namespace {

bool IsBlank(char Byte) noexcept {
  return Byte == ' ' || Byte == '\t' || Byte == '\v' || Byte == '\f' || Byte == '\x1A';
}

std::string_view TrimFront(std::string_view Text) noexcept {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  return Text;
}

std::string_view TrimBack(std::string_view Text) noexcept {
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

inline std::string_view TrimBlanks(std::string_view Text) noexcept { return TrimBack(TrimFront(Text)); }

// The index of the first Byte at or after From; the end when there is none.
std::size_t FindByte(std::string_view Text, char Byte, std::size_t From) noexcept {
  const std::size_t Index = Text.find(Byte, From);
  return Index == std::string_view::npos ? Text.size() : Index;
}

// The next place of one byte value in a text that is read front to back.
// The place found is kept until the reading passes it, so every byte of the
// text is searched once for that value, however many lines it spans: for a
// byte that most lines lack, one search instead of one a line.
class NextByte {
 public:
  NextByte(std::string_view Whole, char Wanted) noexcept
      : Text(Whole), Byte(Wanted), Next(FindByte(Whole, Wanted, 0)) {}
  // The first place of the byte at or after From; the end when there is none.
  std::size_t From(std::size_t Index) noexcept {
    if (Next < Index) Next = FindByte(Text, Byte, Index);
    return Next;
  }

 private:
  std::string_view Text;
  char Byte;
  std::size_t Next;
};

std::string_view UpToZeroByte(std::string_view Text) noexcept {
  return Text.substr(0, Text.find('\0'));
}

std::string_view WithoutQuotes(std::string_view Value) noexcept {
  if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') &&
      Value.back() == Value.front())
    return Value.substr(1, Value.size() - 2);
  return Value;
}

char FoldAscii(char Byte) noexcept { return Byte >= 'A' && Byte <= 'Z' ? static_cast<char>(Byte + 32) : Byte; }

// Compared from the end: names in one file often share their beginning
// (Group1, Group2), so a difference shows soonest there.
inline bool SameName(std::string_view Left, std::string_view Right) noexcept {
  if (Left.size() != Right.size()) return false;
  for (std::size_t Index = Left.size(); Index-- > 0;) {
    const char LeftByte = Left[Index], RightByte = Right[Index];
    // Bytes that differ in more than the 0x20 bit are never a letter's two cases.
    if (LeftByte != RightByte &&
        ((LeftByte ^ RightByte) != 0x20 || FoldAscii(LeftByte) != FoldAscii(RightByte)))
      return false;
  }
  return true;
}

// One of 64 bits for a name, the same bit for all names that a lookup takes
// as one: it mixes the length and the first and last bytes, A to Z folded.
std::uint64_t NameBit(std::string_view Name) noexcept {
  if (Name.empty()) return 1;
  const auto Front = static_cast<unsigned char>(FoldAscii(Name.front()));
  const auto Back = static_cast<unsigned char>(FoldAscii(Name.back()));
  return std::uint64_t{1} << ((Name.size() * 7 + Front * 3u + Back) % 64);
}

void AppendUtf8(std::string& Out, std::uint32_t Code) {
  if (Code < 0x80) {
    Out.push_back(static_cast<char>(Code));
  } else if (Code < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else if (Code < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (Code >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  }
}

// Windows reads a file with a UTF-16 mark as UTF-16 and answers in the ANSI
// code page. Here texts are UTF-8, so such a file is converted to UTF-8 and
// then read like any other: ASCII names and values come out as on Windows.
// A unit that is half of no pair becomes "?", as a character with no ANSI
// form does on Windows; an odd last byte is half a unit and is dropped.
std::string Utf16ToUtf8(std::string_view Units, bool BigEndian) {
  auto UnitAt = [&](std::size_t Index) -> std::uint32_t {
    const std::uint32_t First = static_cast<unsigned char>(Units[Index]);
    const std::uint32_t Second = static_cast<unsigned char>(Units[Index + 1]);
    return BigEndian ? First << 8 | Second : Second << 8 | First;
  };
  std::string Out;
  Out.reserve(Units.size());
  for (std::size_t Index = 0; Index + 1 < Units.size(); Index += 2) {
    const std::uint32_t Unit = UnitAt(Index);
    if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 3 < Units.size()) {
      const std::uint32_t Next = UnitAt(Index + 2);
      if (Next >= 0xDC00 && Next <= 0xDFFF) {
        AppendUtf8(Out, 0x10000 + ((Unit - 0xD800) << 10) + (Next - 0xDC00));
        Index += 2;
        continue;
      }
    }
    if (Unit >= 0xD800 && Unit <= 0xDFFF) Out.push_back('?');
    else AppendUtf8(Out, Unit);
  }
  return Out;
}

// Where Part, a piece of Profile.Bytes, lies in it.
std::pair<std::uint32_t, std::uint32_t> SpanOf(const ParsedProfile& Profile, std::string_view Part) noexcept {
  return {static_cast<std::uint32_t>(Part.data() - Profile.Bytes.data()), static_cast<std::uint32_t>(Part.size())};
}

void CloseSection(ParsedProfile& Profile) noexcept {
  Profile.Sections.back().EntryEnd = static_cast<std::uint32_t>(Profile.Entries.size());
}

// Line is one line of Profile.Bytes without its line end, not yet trimmed;
// HoldsZero tells whether a zero byte lies anywhere in it.
void ParseLine(ParsedProfile& Profile, std::string_view Line, bool HoldsZero) {
  // Only a line that holds a zero byte has parts to cut at one.
  auto Cut = [HoldsZero](std::string_view Part) noexcept { return HoldsZero ? UpToZeroByte(Part) : Part; };
  const std::string_view Trimmed = TrimBlanks(Line);
  if (Trimmed.empty()) return;
  if (Trimmed.front() == '[') {
    const std::size_t Close = Trimmed.rfind(']');
    if (Close != std::string_view::npos) {
      CloseSection(Profile);
      const auto [Begin, Size] = SpanOf(Profile, Cut(TrimBlanks(Trimmed.substr(1, Close - 1))));
      const auto First = static_cast<std::uint32_t>(Profile.Entries.size());
      Profile.Sections.push_back({Begin, Size, First, First});
      return;
    }
  }
  ProfileEntry Entry;
  const std::size_t Equals = Trimmed.find('=');
  if (Equals == std::string_view::npos) {
    std::tie(Entry.NameBegin, Entry.NameSize) = SpanOf(Profile, Cut(Trimmed));
  } else {
    // Each side of the "=" has only its inner end left to trim.
    std::tie(Entry.NameBegin, Entry.NameSize) = SpanOf(Profile, Cut(TrimBack(Trimmed.substr(0, Equals))));
    std::tie(Entry.ValueBegin, Entry.ValueSize) =
        SpanOf(Profile, WithoutQuotes(Cut(TrimFront(Trimmed.substr(Equals + 1)))));
    Entry.HasValue = true;
  }
  Profile.Entries.push_back(Entry);
}

// Spans were taken from Profile.Bytes, so they lie within it.
std::string_view TextOf(const ParsedProfile& Profile, std::uint32_t Begin, std::uint32_t Size) noexcept {
  return std::string_view(Profile.Bytes.data() + Begin, Size);
}

std::string_view NameOf(const ParsedProfile& Profile, const ProfileEntry& Entry) noexcept {
  return TextOf(Profile, Entry.NameBegin, Entry.NameSize);
}

// The first section named Name. Windows lets a "[]" header win over the
// nameless part for the empty name; the nameless part answers only when the
// file has no such header.
const ProfileSection* FindSection(const ParsedProfile& Profile, std::string_view Name) noexcept {
  for (std::size_t Index = 1; Index < Profile.Sections.size(); ++Index) {
    const ProfileSection& Section = Profile.Sections[Index];
    if (SameName(TextOf(Profile, Section.NameBegin, Section.NameSize), Name)) return &Section;
  }
  return Name.empty() ? &Profile.Sections.front() : nullptr;
}

constexpr std::size_t MaxValue = ValueBufferSize - 1;

// The first entry of Entries[Begin, End) named Key; nothing when there is none.
inline const ProfileEntry* FirstEntryNamed(const ParsedProfile& Profile, std::uint32_t Begin,
                                           std::uint32_t End, std::string_view Key) noexcept {
  for (std::uint32_t Index = Begin; Index < End; ++Index)
    if (SameName(NameOf(Profile, Profile.Entries[Index]), Key)) return &Profile.Entries[Index];
  return nullptr;
}

// The value that Entry, the first of its name in its section, gives a lookup:
// nothing when there is no entry or it has no "=", so that the default applies.
std::optional<std::string_view> ValueOf(const ParsedProfile& Profile, const ProfileEntry* Entry) noexcept {
  if (Entry == nullptr || !Entry->HasValue) return std::nullopt;
  return TextOf(Profile, Entry->ValueBegin, std::min<std::uint32_t>(Entry->ValueSize, MaxValue));
}

// The default as a lookup delivers it: it loses its trailing spaces, but
// never its first byte, so an all-space default comes back as one space.
std::string_view DeliveredDefault(std::string_view Default) noexcept {
  while (Default.size() > 1 && Default.back() == ' ') Default.remove_suffix(1);
  return Default.substr(0, MaxValue);
}

}  // namespace

ParsedProfile ParseProfile(std::string Bytes) {
  ParsedProfile Profile;
  if (Bytes.starts_with("\xFF\xFE")) Profile.Bytes = Utf16ToUtf8(std::string_view(Bytes).substr(2), false);
  else if (Bytes.starts_with("\xFE\xFF")) Profile.Bytes = Utf16ToUtf8(std::string_view(Bytes).substr(2), true);
  else Profile.Bytes = std::move(Bytes);
  // Offsets are 32-bit; no profile file worth reading comes near that.
  if (Profile.Bytes.size() >= std::numeric_limits<std::uint32_t>::max()) Profile.Bytes.clear();

  // Room for a usual configuration file, so that it parses without growing.
  Profile.Sections.reserve(4);
  Profile.Entries.reserve(32);
  Profile.Sections.push_back({});
  const std::string_view Text = Profile.Bytes;
  NextByte Cr(Text, '\r'), Zero(Text, '\0');
  for (std::size_t LineBegin = 0; LineBegin < Text.size();) {
    const std::size_t LineEnd = std::min(FindByte(Text, '\n', LineBegin), Cr.From(LineBegin));
    ParseLine(Profile, Text.substr(LineBegin, LineEnd - LineBegin), Zero.From(LineBegin) < LineEnd);
    LineBegin = LineEnd + 1;
  }
  CloseSection(Profile);
  return Profile;
}

void FindProfileValues(const ParsedProfile& Profile, std::string_view Section,
                       std::span<const ProfileLookup> Lookups) {
  const ProfileSection* Found = FindSection(Profile, TrimBlanks(Section));
  for (const ProfileLookup& Lookup : Lookups) {
    const ProfileEntry* Entry =
        Found != nullptr ? FirstEntryNamed(Profile, Found->FirstEntry, Found->EntryEnd, TrimBlanks(Lookup.Key))
                         : nullptr;
    const std::optional<std::string_view> Value = ValueOf(Profile, Entry);
    Lookup.Value->assign(Value ? *Value : DeliveredDefault(Lookup.Default));
  }
}

std::string ListProfileSectionKeys(const ParsedProfile& Profile, std::string_view Section) {
  // The call counts at most this many bytes; when the whole list with its
  // closing zero byte would need the full buffer or more, it is cut here and
  // the two bytes after the cut are both zero, the first of them being the
  // terminator of the returned text.
  constexpr std::size_t MaxListing = ListingBufferSize - 2;
  std::string Listing;
  const ProfileSection* Found = FindSection(Profile, Section);
  if (Found == nullptr) return Listing;
  for (std::uint32_t Index = Found->FirstEntry; Index < Found->EntryEnd; ++Index) {
    const ProfileEntry& Entry = Profile.Entries[Index];
    const std::string_view Name = NameOf(Profile, Entry);
    if (!Entry.HasValue || Name.starts_with(';')) continue;
    Listing.append(Name);
    Listing.push_back('\0');
    if (Listing.size() > MaxListing) break;
  }
  if (Listing.size() > MaxListing) Listing.resize(MaxListing);
  return Listing;
}

void ListProfileSectionKeyValues(const ParsedProfile& Profile, std::string_view Section,
                                 std::string_view Default, VisitProfileKey Visit, void* Context) {
  constexpr std::size_t MaxListing = ListingBufferSize - 2;
  const ProfileSection* Found = FindSection(Profile, Section);
  if (Found == nullptr) return;
  // A lookup trims the section's name and the listing does not, so where a
  // zero byte left a header's name ending in a blank the two differ.
  const std::string_view LookupName = TrimBlanks(Section);
  const ProfileSection* Looked = LookupName.size() == Section.size() ? Found : FindSection(Profile, LookupName);
  const std::string_view Fallback = DeliveredDefault(Default);
  // The bytes that the listing holds so far, each name with its zero byte.
  // The name that crosses the limit is handed on cut there, and one whose
  // zero byte would cross it keeps its bytes; either is the last.
  std::size_t Listed = 0;
  // The NameBit of every entry before this one, listed or not: where the
  // entry's own bit is clear, no earlier entry has its name.
  std::uint64_t EarlierNames = 0;
  for (std::uint32_t Index = Found->FirstEntry; Index < Found->EntryEnd && Listed < MaxListing; ++Index) {
    const ProfileEntry& Entry = Profile.Entries[Index];
    std::string_view Name = NameOf(Profile, Entry);
    const std::uint64_t Bit = NameBit(Name);
    const bool MaybeEarlier = (EarlierNames & Bit) != 0;
    EarlierNames |= Bit;
    if (!Entry.HasValue || Name.starts_with(';')) continue;
    const bool Cut = Name.size() > MaxListing - Listed;
    if (Cut) Name = Name.substr(0, MaxListing - Listed);
    Listed += Name.size() + 1;
    // A lookup of the listed text: the entry itself answers unless an earlier
    // one has its name. A name cut at the limit, or one that a zero byte left
    // ending in blanks (a lookup trims them), may name any entry instead.
    const std::string_view Key = TrimBlanks(Name);
    const ProfileEntry* Decides = nullptr;
    if (Looked == Found && !Cut && Key.size() == Name.size()) {
      if (MaybeEarlier) Decides = FirstEntryNamed(Profile, Found->FirstEntry, Index, Key);
      if (Decides == nullptr) Decides = &Entry;
    } else if (Looked != nullptr) {
      Decides = FirstEntryNamed(Profile, Looked->FirstEntry, Looked->EntryEnd, Key);
    }
    const std::optional<std::string_view> Value = ValueOf(Profile, Decides);
    if (!Visit(Context, Name, Value ? *Value : Fallback) || Cut) return;
  }
}

}  // namespace quorvel
