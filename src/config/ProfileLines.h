// The lines of a profile text, as the reader walks them: every CR and every
// LF ends a line, in any mix, and a line that is empty once its blanks are
// gone is no line. The reader parses them (Profile.cpp) and hands them out
// as it read them (ReadProfileLines); nothing else splits a profile into
// lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvel {

// Tab, VT, FF, 0x1A and space, one bit each.
inline constexpr std::uint64_t ProfileBlankBits =
    1ull << '\t' | 1ull << '\v' | 1ull << '\f' | 1ull << 0x1A | 1ull << ' ';

// Whether Byte is one of the blanks that the reader trims from lines, names
// and values.
inline bool IsProfileBlank(char Byte) noexcept {
  const auto Code = static_cast<unsigned char>(Byte);
  return Code <= ' ' && (ProfileBlankBits >> Code & 1) != 0;
}

// Text without the blanks at either end.
inline std::string_view TrimProfileBlanks(std::string_view Text) noexcept {
  const char* Begin = Text.data();
  const char* End = Begin + Text.size();
  while (Begin != End && IsProfileBlank(*Begin)) ++Begin;
  while (End != Begin && IsProfileBlank(End[-1])) --End;
  return std::string_view(Begin, static_cast<std::size_t>(End - Begin));
}

// Whether Byte is a blank or a line end: what stands between one line's last
// byte that counts and the next line's first.
inline bool IsProfileBlankOrLineEnd(char Byte) noexcept {
  constexpr std::uint64_t Bits = ProfileBlankBits | 1ull << '\n' | 1ull << '\r';
  const auto Code = static_cast<unsigned char>(Byte);
  return Code <= ' ' && (Bits >> Code & 1) != 0;
}

// The next place of one byte value in a text that is read front to back.
// The place found is kept until the reading passes it, so every byte of the
// text is searched once for that value, however many lines it spans: for a
// byte that most lines lack (a CR in a file of LF line ends, an LF in one of
// CR line ends), one search instead of one a line. Find(Begin, End, Byte) is
// the search itself: the first Byte in [Begin, End), or End.
template <typename Finder>
class NextByte {
 public:
  NextByte(Finder& Search, const char* Begin, const char* End, char Wanted) noexcept
      : Find(Search), TextEnd(End), Byte(Wanted), Next(Search(Begin, End, Wanted)) {}
  // The first place of the byte at or after Place; the end when there is none.
  const char* From(const char* Place) noexcept {
    if (Next < Place) Next = Find(Place, TextEnd, Byte);
    return Next;
  }

 private:
  Finder& Find;
  const char* TextEnd;
  char Byte;
  const char* Next;
};

// Hands Visit(Begin, End, HoldsZero) each line of [Text, End) in order: from
// its first byte that is no blank up to its line end or the end of the
// text, trailing blanks still there; HoldsZero tells whether a zero byte lies
// in it. Each byte of the text is searched once for the CR, the LF and the
// zero byte each, whatever the line ends, so the walk costs the same per
// byte for LF, CR LF and CR alone.
template <typename Finder, typename Visitor>
void ForEachProfileLine(const char* Text, const char* End, Finder&& Find, Visitor&& Visit) {
  NextByte<Finder> Lf(Find, Text, End, '\n'), Cr(Find, Text, End, '\r'), Zero(Find, Text, End, '\0');
  for (const char* Line = Text;;) {
    // The blanks before a line's first byte, with the line ends and empty
    // lines before them, so that each line is sought from its first byte.
    while (Line != End && IsProfileBlankOrLineEnd(*Line)) ++Line;
    if (Line == End) return;
    const char* const LineEnd = std::min(Lf.From(Line), Cr.From(Line));
    Visit(Line, LineEnd, Zero.From(Line) < LineEnd);
    Line = LineEnd;
  }
}

}  // namespace quorvel
