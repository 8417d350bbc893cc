// The reader's walk of a profile's lines costs the same per byte whatever
// the line ends. The bytes that its searches examine are counted, which is
// the same on every machine: a walk that searches from every line to the
// next LF (in a file without one, to the end) examines the file once a line.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProfileLines.h"

namespace quorvel {
namespace {

using namespace std::literals;

// A search for one byte, as the reader's, that counts the bytes it looks at.
struct CountingSearch {
  std::size_t Examined = 0;
  const char* operator()(const char* Begin, const char* End, char Byte) {
    const void* Found = std::memchr(Begin, Byte, static_cast<std::size_t>(End - Begin));
    const char* Stop = Found != nullptr ? static_cast<const char*>(Found) + 1 : End;
    Examined += static_cast<std::size_t>(Stop - Begin);
    return Found != nullptr ? static_cast<const char*>(Found) : End;
  }
};

// Some 400 KB of entries, each line ended by LineEnd; the lines as written.
std::string ManyLines(std::string_view LineEnd, std::vector<std::string>& Lines) {
  std::string Text = "[history]";
  Lines = {Text};
  Text += LineEnd;
  for (int Index = 0; Text.size() < 400 * 1024; ++Index) {
    char Line[64];
    std::snprintf(Line, sizeof Line, "entry%05d=a value of some length, %d", Index, Index * 7);
    Lines.emplace_back(Line);
    Text.append(Line).append(LineEnd);
  }
  return Text;
}

TEST(ProfileLines, EachByteIsSearchedAFewTimesWhateverTheLineEnds) {
  for (const std::string_view LineEnd : {"\n", "\r\n", "\r", "\n\r", "\r\r\n"}) {
    SCOPED_TRACE(LineEnd == "\r" ? "CR" : LineEnd == "\n" ? "LF" : "CR and LF");
    std::vector<std::string> Written;
    const std::string Text = ManyLines(LineEnd, Written);
    CountingSearch Search;
    std::vector<std::string> Walked;
    ForEachProfileLine(Text.data(), Text.data() + Text.size(), Search,
                       [&](const char* Begin, const char* End, bool HoldsZero) {
                         EXPECT_FALSE(HoldsZero);
                         Walked.emplace_back(Begin, End);
                       });
    EXPECT_EQ(Walked, Written);
    // Once for each of CR, LF and the zero byte, and the byte found again
    // where a search starts on it.
    EXPECT_LE(Search.Examined, 3 * Text.size() + 3 * Written.size());
  }
}

TEST(ProfileLines, LinesEndAtEveryCrAndLfAndLoseTheBlanksBeforeThem) {
  const std::string Text = " \t[s]\r\nk=1\r\r\n\v j=2\n\rl=3 \rm\0=4"s;
  std::vector<std::string> Walked;
  std::vector<bool> Zeros;
  CountingSearch Search;
  ForEachProfileLine(Text.data(), Text.data() + Text.size(), Search,
                     [&](const char* Begin, const char* End, bool HoldsZero) {
                       Walked.emplace_back(Begin, End);
                       Zeros.push_back(HoldsZero);
                     });
  EXPECT_EQ(Walked, (std::vector<std::string>{"[s]", "k=1", "j=2", "l=3 ", "m\0=4"s}));
  EXPECT_EQ(Zeros, (std::vector<bool>{false, false, false, false, true}));
}

}  // namespace
}  // namespace quorvel
