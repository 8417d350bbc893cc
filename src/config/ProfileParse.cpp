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
#include "config/ProfileParse.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/Platform.h"

namespace quorvel {

namespace {

// Tab, VT, FF, 0x1A and space, one bit each, so that a byte is told with one
// test in place of five comparisons.
constexpr std::uint64_t BlankBits = 1ull << '\t' | 1ull << '\v' | 1ull << '\f' | 1ull << 0x1A | 1ull << ' ';

// The blanks and the two line-end bytes, which all stand between one line's
// last byte that counts and the next line's first.
constexpr std::uint64_t BlankOrLineEndBits = BlankBits | 1ull << '\n' | 1ull << '\r';

// Whether Byte is one of the bytes up to the space whose bits Bits holds.
bool IsOneOf(std::uint64_t Bits, char Byte) noexcept {
  const auto Code = static_cast<unsigned char>(Byte);
  return Code <= ' ' && (Bits >> Code & 1) != 0;
}

bool IsBlank(char Byte) noexcept { return IsOneOf(BlankBits, Byte); }

bool IsBlankOrLineEnd(char Byte) noexcept { return IsOneOf(BlankOrLineEndBits, Byte); }

std::string_view TrimFront(std::string_view Text) noexcept {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  return Text;
}

std::string_view TrimBack(std::string_view Text) noexcept {
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

inline std::string_view TrimBlanks(std::string_view Text) noexcept { return TrimBack(TrimFront(Text)); }

// The first Byte in [Begin, End); End when there is none.
const char* FindByte(const char* Begin, const char* End, char Byte) noexcept {
  const void* Found = std::memchr(Begin, Byte, static_cast<std::size_t>(End - Begin));
  return Found != nullptr ? static_cast<const char*>(Found) : End;
}

// The next place of one byte value in a text that is read front to back.
// The place found is kept until the reading passes it, so every byte of the
// text is searched once for that value, however many lines it spans: for a
// byte that most lines lack, one search instead of one a line.
class NextByte {
 public:
  NextByte(const char* Begin, const char* End, char Wanted) noexcept
      : TextEnd(End), Byte(Wanted), Next(FindByte(Begin, End, Wanted)) {}
  // The first place of the byte at or after Place; the end when there is none.
  const char* From(const char* Place) noexcept {
    if (Next < Place) Next = FindByte(Place, TextEnd, Byte);
    return Next;
  }

 private:
  const char* TextEnd;
  char Byte;
  const char* Next;
};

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
// as one: it mixes the length and the first and last bytes with the 0x20 bit
// set, which makes a letter's two cases one byte (and some other pairs too,
// which only costs a needless search).
std::uint64_t NameBit(std::string_view Name) noexcept {
  if (Name.empty()) return 1;
  const auto Front = static_cast<unsigned char>(Name.front() | 0x20);
  const auto Back = static_cast<unsigned char>(Name.back() | 0x20);
  return std::uint64_t{1} << ((Name.size() * 7 + Front * 3u + Back) % 64);
}

// Ends the section of the header at Lines[Header] before the next line.
void CloseSection(ParsedProfile& Profile, std::uint32_t Header) noexcept {
  Profile.Lines[Header].NextHeader = static_cast<std::uint32_t>(Profile.Lines.size());
}

// The line [Begin, End) of Profile.Bytes, without its line end and not
// empty, its first byte no blank. HoldsZero tells whether a zero byte lies
// anywhere in it. Header is the index of the last header so far, which a
// header line closes and replaces.
void ParseLine(ParsedProfile& Profile, const char* Begin, const char* End, bool HoldsZero, std::uint32_t& Header) {
  const char* const Text = Profile.Bytes.data();
  // A part of the line as a span of Text; a zero byte ends it where it stands.
  auto Span = [Text, HoldsZero](const char* PartBegin, const char* PartEnd) noexcept {
    if (HoldsZero) PartEnd = FindByte(PartBegin, PartEnd, '\0');
    return std::pair{static_cast<std::uint32_t>(PartBegin - Text), static_cast<std::uint32_t>(PartEnd - PartBegin)};
  };
  while (IsBlank(End[-1])) --End;  // stops at the first byte, which is no blank
  if (*Begin == '[') {
    const char* Close = End - 1;
    while (Close != Begin && *Close != ']') --Close;
    if (Close != Begin) {
      CloseSection(Profile, Header);
      Header = static_cast<std::uint32_t>(Profile.Lines.size());
      const std::string_view Name = TrimBlanks(std::string_view(Begin + 1, Close));
      const auto [NameBegin, NameSize] = Span(Name.data(), Name.data() + Name.size());
      Profile.Lines.push_back({.NameBegin = NameBegin, .NameSize = NameSize, .IsHeader = true});
      return;
    }
  }
  const char* const Equals = FindByte(Begin, End, '=');
  if (Equals == End) {
    const auto [NameBegin, NameSize] = Span(Begin, End);
    Profile.Lines.push_back({.NameBegin = NameBegin, .NameSize = NameSize});
    return;
  }
  // Each side of the "=" has only its inner end left to trim.
  const char* NameEnd = Equals;
  while (NameEnd != Begin && IsBlank(NameEnd[-1])) --NameEnd;
  const char* ValueBegin = Equals + 1;
  while (ValueBegin != End && IsBlank(*ValueBegin)) ++ValueBegin;
  const auto [NameBegin, NameSize] = Span(Begin, NameEnd);
  auto [ValueOffset, ValueSize] = Span(ValueBegin, End);
  // The value loses its quotes after it is cut.
  if (ValueSize >= 2 && (*ValueBegin == '"' || *ValueBegin == '\'') && ValueBegin[ValueSize - 1] == *ValueBegin) {
    ValueOffset += 1;
    ValueSize -= 2;
  }
  Profile.Lines.push_back({.NameBegin = NameBegin,
                           .NameSize = NameSize,
                           .ValueBegin = ValueOffset,
                           .ValueSize = ValueSize,
                           .HasValue = true});
}

// Spans were taken from Profile.Bytes, so they lie within it.
std::string_view TextOf(const ParsedProfile& Profile, std::uint32_t Begin, std::uint32_t Size) noexcept {
  return std::string_view(Profile.Bytes.data() + Begin, Size);
}

std::string_view NameOf(const ParsedProfile& Profile, const ProfileLine& Line) noexcept {
  return TextOf(Profile, Line.NameBegin, Line.NameSize);
}

// The entries of a section: Lines[First, End).
struct SectionEntries {
  std::uint32_t First = 0;
  std::uint32_t End = 0;
};

SectionEntries EntriesBelow(const ParsedProfile& Profile, std::uint32_t Header) noexcept {
  return {Header + 1, Profile.Lines[Header].NextHeader};
}

// The entries of the first section named Name; nothing when there is none.
// Windows lets a "[]" header win over the nameless part for the empty name;
// the nameless part answers only when the file has no such header.
std::optional<SectionEntries> FindSection(const ParsedProfile& Profile, std::string_view Name) noexcept {
  const std::vector<ProfileLine>& Lines = Profile.Lines;
  for (std::uint32_t Header = Lines[0].NextHeader; Header < Lines.size(); Header = Lines[Header].NextHeader)
    if (SameName(NameOf(Profile, Lines[Header]), Name)) return EntriesBelow(Profile, Header);
  if (Name.empty()) return EntriesBelow(Profile, 0);
  return std::nullopt;
}

constexpr std::size_t MaxValue = ValueBufferSize - 1;

// The first entry of Lines[Begin, End), entries of one section, named Key;
// nothing when there is none.
inline const ProfileLine* FirstEntryNamed(const ParsedProfile& Profile, std::uint32_t Begin, std::uint32_t End,
                                          std::string_view Key) noexcept {
  for (std::uint32_t Index = Begin; Index < End; ++Index)
    if (SameName(NameOf(Profile, Profile.Lines[Index]), Key)) return &Profile.Lines[Index];
  return nullptr;
}

// The value that Entry, the first of its name in its section, gives a lookup:
// nothing when there is no entry or it has no "=", so that the default applies.
std::optional<std::string_view> ValueOf(const ParsedProfile& Profile, const ProfileLine* Entry) noexcept {
  if (Entry == nullptr || !Entry->HasValue) return std::nullopt;
  return TextOf(Profile, Entry->ValueBegin, std::min<std::uint32_t>(Entry->ValueSize, MaxValue));
}

// The value of Key, trimmed, whose bit is KeyBit. Each key is sought from
// just past the entry that the key before it found. An earlier entry of the
// key's name, which answers in its place, can only be among the entries
// passed over, and is sought there only where the key's bit is set in
// Passed. Out of line, so that a lookup that needs no search stays short.
[[gnu::noinline]] std::optional<std::string_view> SeekSectionValue(SectionLookup& Lookup, std::string_view Key,
                                                                    std::uint64_t KeyBit) noexcept {
  const ParsedProfile& Profile = *Lookup.Profile;
  if ((Lookup.Passed & KeyBit) != 0)
    if (const ProfileLine* Earlier = FirstEntryNamed(Profile, Lookup.First, Lookup.Next, Key))
      return ValueOf(Profile, Earlier);
  if (Lookup.Next == Lookup.End) return std::nullopt;
  const ProfileLine* Entry = FirstEntryNamed(Profile, Lookup.Next, Lookup.End, Key);
  if (Entry != nullptr)
    for (const ProfileLine* Walked = &Profile.Lines[Lookup.Next]; Walked <= Entry; ++Walked, ++Lookup.Next)
      Lookup.Passed |= NameBit(NameOf(Profile, *Walked));
  return ValueOf(Profile, Entry);
}

// The names of the listing of Section, handed to Visit; with KeyList, only
// those before the first empty name.
void WalkListing(const ParsedProfile& Profile, std::string_view Section, bool KeyList, VisitListedKey Visit,
                 void* Context) {
  // The call counts at most MaxListing bytes. The name that crosses the limit
  // is listed cut there; one whose zero byte alone would cross it stays whole
  // (the zero byte is what is lost); either is the last.
  constexpr std::size_t MaxListing = ListingBufferSize - 2;
  const std::optional<SectionEntries> Found = FindSection(Profile, Section);
  if (!Found) return;
  std::size_t Listed = 0;  // the bytes listed so far, each name with its zero byte
  for (std::uint32_t Index = Found->First; Index < Found->End && Listed < MaxListing; ++Index) {
    const ProfileLine& Entry = Profile.Lines[Index];
    const std::string_view Name = NameOf(Profile, Entry);
    if (!Entry.HasValue || Name.starts_with(';')) continue;
    const std::string_view Listing(Name.data(), std::min(Name.size(), MaxListing - Listed));
    Listed += Listing.size() + 1;
    if ((KeyList && Listing.empty()) || !Visit(Context, Listing)) return;
  }
}

}  // namespace

ParsedProfile ParseProfile(std::string Bytes) {
  ParsedProfile Profile;
  // A UTF-16 mark makes the file UTF-16, which the system turns into 8-bit text.
  if (Bytes.starts_with("\xFF\xFE")) Profile.Bytes = TextFromUtf16(std::string_view(Bytes).substr(2), false);
  else if (Bytes.starts_with("\xFE\xFF")) Profile.Bytes = TextFromUtf16(std::string_view(Bytes).substr(2), true);
  else Profile.Bytes = std::move(Bytes);
  // Offsets are 32-bit; no profile file worth reading comes near that.
  if (Profile.Bytes.size() >= std::numeric_limits<std::uint32_t>::max()) Profile.Bytes.clear();

  // Room for a usual configuration file, so that it parses without growing.
  Profile.Lines.reserve(32);
  Profile.Lines.push_back({.IsHeader = true});
  std::uint32_t Header = 0;
  const char* const Text = Profile.Bytes.data();
  const char* const End = Text + Profile.Bytes.size();
  NextByte Cr(Text, End, '\r'), Zero(Text, End, '\0');
  for (const char* Line = Text;;) {
    // The blanks before a line's first byte, with the line ends and empty
    // lines before them, so that each line is sought from its first byte.
    while (Line != End && IsBlankOrLineEnd(*Line)) ++Line;
    if (Line == End) break;
    const char* const LineEnd = std::min(FindByte(Line, End, '\n'), Cr.From(Line));
    ParseLine(Profile, Line, LineEnd, Zero.From(Line) < LineEnd, Header);
    Line = LineEnd;
  }
  CloseSection(Profile, Header);
  return Profile;
}

SectionLookup BeginSectionLookup(const ParsedProfile& Profile, std::string_view Section) noexcept {
  const SectionEntries Found = FindSection(Profile, TrimBlanks(Section)).value_or(SectionEntries{});
  return {&Profile, Found.First, Found.End, Found.First, 0};
}

std::optional<std::string_view> FindSectionValue(SectionLookup& Lookup, std::string_view Key) noexcept {
  // Trimmed first even when it is a listed name: a zero byte can leave an
  // entry's name ending in a blank, which the lookup of that name loses.
  Key = TrimBlanks(Key);
  const std::uint64_t KeyBit = NameBit(Key);
  // A listed name is a view of its own entry's name, which needs no
  // comparison; it answers itself unless an entry passed over may share it.
  if ((Lookup.Passed & KeyBit) == 0) {
    if (Lookup.Next == Lookup.End) return std::nullopt;
    const ParsedProfile& Profile = *Lookup.Profile;
    const ProfileLine& Following = Profile.Lines[Lookup.Next];
    if (Key.data() == Profile.Bytes.data() + Following.NameBegin && Key.size() == Following.NameSize) {
      ++Lookup.Next;
      Lookup.Passed |= KeyBit;
      return ValueOf(Profile, &Following);
    }
  }
  return SeekSectionValue(Lookup, Key, KeyBit);
}

std::string_view DeliveredDefault(std::string_view Default) noexcept {
  while (Default.size() > 1 && Default.back() == ' ') Default.remove_suffix(1);
  return Default.substr(0, MaxValue);
}

KeyListCut FindKeyListCut(const ParsedProfile& Profile, std::string_view Section) noexcept {
  constexpr std::size_t MaxListing = ListingBufferSize - 2;
  KeyListCut Cut;
  const std::optional<SectionEntries> Found = FindSection(Profile, Section);
  if (!Found) return Cut;
  std::size_t Listed = 0;
  for (std::uint32_t Index = Found->First; Index < Found->End; ++Index) {
    const ProfileLine& Entry = Profile.Lines[Index];
    const std::string_view Name = NameOf(Profile, Entry);
    if (!Entry.HasValue || Name.starts_with(';')) continue;
    if (Name.empty()) break;
    // A name is whole when all its bytes are listed; its zero byte may be lost.
    if (Cut.KeysLeftOut == 0 && Listed < MaxListing && Name.size() <= MaxListing - Listed) {
      ++Cut.WholeNames;
      Listed += Name.size() + 1;
    } else {
      ++Cut.KeysLeftOut;
    }
  }
  return Cut;
}

std::optional<std::string_view> FindWholeValue(const ParsedProfile& Profile, std::string_view Section,
                                               std::string_view Key) noexcept {
  const SectionEntries Found = FindSection(Profile, TrimBlanks(Section)).value_or(SectionEntries{});
  const ProfileLine* Entry = FirstEntryNamed(Profile, Found.First, Found.End, TrimBlanks(Key));
  if (Entry == nullptr || !Entry->HasValue) return std::nullopt;
  return TextOf(Profile, Entry->ValueBegin, Entry->ValueSize);
}

void VisitListedKeys(const ParsedProfile& Profile, std::string_view Section, VisitListedKey Visit, void* Context) {
  WalkListing(Profile, Section, false, Visit, Context);
}

void VisitKeyList(const ParsedProfile& Profile, std::string_view Section, VisitListedKey Visit, void* Context) {
  WalkListing(Profile, Section, true, Visit, Context);
}

}  // namespace quorvel
