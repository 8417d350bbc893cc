#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace quorvel {
namespace {

std::string Repeat(std::string_view Piece, int Times) {
  std::string Text;
  for (int Index = 0; Index < Times; ++Index) Text += Piece;
  return Text;
}

struct FitsCase {
  std::string Mask;
  std::string Name;
  bool Fits;
};

struct MessageCase {
  std::string Mask;
  std::string Message;
};

void ExpectFits(const std::vector<FitsCase>& Cases, const LeadByteSet& LeadBytes) {
  for (const FitsCase& Case : Cases) {
    SCOPED_TRACE("mask \"" + Shown(Case.Mask) + "\" name \"" + Shown(Case.Name) + "\"");
    EXPECT_EQ(NameFitsMask(Case.Name, Case.Mask, LeadBytes), Case.Fits);
  }
}

void ExpectMessages(const std::vector<MessageCase>& Cases, const LeadByteSet& LeadBytes) {
  for (const MessageCase& Case : Cases) {
    SCOPED_TRACE("mask \"" + Shown(Case.Mask) + "\"");
    try {
      CompileMask(Case.Mask, LeadBytes);
      ADD_FAILURE() << "compiled";
    } catch (const EMaskException& Error) {
      EXPECT_EQ(Shown(Error.what()), Shown(Case.Message));
    }
    // The name is never looked at, not even the empty one.
    for (const std::string Name : {"", "x", "[]"}) {
      try {
        NameFitsMask(Name, Case.Mask, LeadBytes);
        ADD_FAILURE() << "NameFitsMask gave an answer for \"" << Name << '"';
      } catch (const EMaskException& Error) {
        EXPECT_EQ(Shown(Error.what()), Shown(Case.Message));
      }
    }
  }
}

TEST(Mask, StarGroupsAndAnchoring) {
  ExpectFits({
      {"*.*", "a.b", true},
      {"*.*", "archive.tar.gz", true},
      {"*.*", ".", true},
      {"*.*", "README", false},
      {"*.", "file.", true},
      {"*.", "file", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"**", "", true},
      {"*?", "", true},
      {"*", "any name at all", true},
      {std::string(100, '*'), "", true},
      {std::string(100, '*'), "xyz", true},
      {"a*?b", "ab", true},
      {"*??", "x", true},
      {"*?x", "x", true},
      {"?*x", "x", false},
      {"?*", "", false},
      {"a?", "a", false},
      {"a[!b]", "a", false},
      {"ab", "abc", false},
      {"bc", "abc", false},
      {"ab*", "AB", true},
      {"ab*", "abc", true},
      {"ab*", "a", false},
      // A later place of the same star group has to be tried.
      {"*ab", "aab", true},
      {"*ab", "abab", true},
      {"*a.b", "a.a.b", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "acb", false},
      {"*x*", "x", true},
      {"*[0-9]", "photo7", true},
      {"*[0-9]", "photo", false},
      // Alone, a mask holds ";" as a plain byte; only a list cuts there.
      {"a;b", "a;b", true},
      {"a;b", "a", false},
      {"*;", "x;", true},
      {"a;*", "a;xyz", true},
  }, {});
}

TEST(Mask, LongMasksAndNames) {
  const std::string ThirtyA(30, 'a');
  const std::string ManyA(4096, 'a');
  ExpectFits({
      {Repeat("*a", 30), ThirtyA, true},
      {Repeat("*a", 30), std::string(29, 'a'), false},
      {Repeat("*a", 30), "x" + Repeat("ya", 30) + "z", false},
      {Repeat("*a", 30) + "b", ManyA, false},
      {Repeat("*a", 30) + "b", ManyA + "b", true},
      {Repeat("*a", 29) + "*b", ManyA + "c", false},
      {Repeat("*?", 50), ManyA, true},
      {"*" + Repeat("a", 40), ManyA, true},
      {Repeat("*ab", 30), Repeat("a", 2000) + Repeat("b", 2000), false},
      {Repeat("*ab", 30), Repeat("ab", 30), true},
      // Around the number of steps that a compiled mask keeps without the heap.
      {std::string(23, 'x'), std::string(23, 'X'), true},
      {std::string(23, 'x'), std::string(24, 'x'), false},
      {Repeat("ab", 12), Repeat("AB", 12), true},
      {Repeat("ab", 12), Repeat("AB", 11) + "A", false},
      {std::string(22, 'x') + "*", std::string(30, 'x'), true},
      // Around the number of sets that it keeps without the heap.
      {"[a][b][c][d]", "ABCD", true},
      {"[a][b][c][d][e]", "abcde", true},
      {"[a][b][c][d][e]", "abcdf", false},
      {"[a][b][c][d][!e]*", "abcdf", true},
      {"*" + Repeat("[ab]", 30), Repeat("ba", 15), true},
      {"*" + Repeat("[ab]", 30), Repeat("ba", 14) + "bc", false},
      {std::string(40, '?'), std::string(40, 'z'), true},
      {std::string(40, '?'), std::string(39, 'z'), false},
  }, {});
}

TEST(Mask, Folding) {
  ExpectFits({
      {"*.TXT", "notes.txt", true},
      {"NOTES.txt", "notes.TXT", true},
      {"[a]", "A", true},
      {"[!a]", "A", false},
      // Only a to z fold: not the accented letters, not "@" and "`".
      {"\xE9", "\xE9", true},
      {"\xE9", "\xC9", false},
      {"[\xE9]", "\xC9", false},
      {"@", "`", false},
      {"]", "}", false},
      // Without lead bytes every high byte stands alone and what follows folds.
      {"\x82" "a", "\x82" "A", true},
  }, {});
}

TEST(Mask, SpacesSeparatorsAndPlainBytes) {
  ExpectFits({
      {" a", "a", false},
      {" a", " a", true},
      {"a ", "a", false},
      {"*\\tmp", "C:\\work\\tmp", true},
      {"C:\\work\\*", "C:\\work\\sub\\x.txt", true},
      {"*/tmp", "/var/tmp", true},
      {"a;b", "a;b", true},
      {"a]", "a]", true},
      {"a!b-c", "A!B-C", true},
  }, {});
}

TEST(Mask, SetsAndRanges) {
  ExpectFits({
      {"[a-c]x", "Bx", true},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "bx", false},
      {"[a-c]", "", false},
      {"[!a]", "", false},
      {"[A-z]", "q", true},
      {"[A-z]", "_", false},
      {"[_-z]", "_", true},
      {"[_-z]", "a", false},
      {"[z-a]", "z", true},
      {"[z-a]", "m", false},
      {"[a-c-e]", "d", true},
      {"[a-c-e]", "f", false},
      // "-" takes any next byte as its upper bound, "]" included.
      {"[a-]]", "\\", true},
      {"[a-]]", "[", true},
      {"[a-]]", "q", true},
      {"[a-]]", "^", false},
      {"[a-]x]", "x", true},
      {"[a--]", "-", false},
      {"[a--]", "a", true},
      // Inside a set, "[", "*", "?" and "!" after the first byte are members.
      {"[[]*", "[x", true},
      {"[*]", "*", true},
      {"[*]", "a", false},
      {"[?]", "?", true},
      {"[?]", "x", false},
      {"[!!]", "!", false},
      {"[!!]", "a", true},
      {"[a!]", "!", true},
  }, {});
}

TEST(Mask, MalformedMasksNameTheirPosition) {
  ExpectMessages({
      {"[]", "'[]' is an invalid mask at (2)"},
      {"[!]", "'[!]' is an invalid mask at (3)"},
      {"[-a]", "'[-a]' is an invalid mask at (2)"},
      {"[!-a]", "'[!-a]' is an invalid mask at (3)"},
      {"[abc", "'[abc' is an invalid mask at (5)"},
      {"[a-]", "'[a-]' is an invalid mask at (5)"},
      {"x[a-", "'x[a-' is an invalid mask at (5)"},
      {"[", "'[' is an invalid mask at (2)"},
      {"[!", "'[!' is an invalid mask at (3)"},
      {"[]]", "'[]]' is an invalid mask at (2)"},
      // The leftmost malformed set is the one named.
      {"[-][]", "'[-][]' is an invalid mask at (2)"},
      {"[a][]", "'[a][]' is an invalid mask at (5)"},
      // The mask is data, never a format.
      {"%s%n[", "'%s%n[' is an invalid mask at (6)"},
      {"%d[]", "'%d[]' is an invalid mask at (4)"},
  }, {});
}

TEST(Mask, ThirtyOneStarGroupsAreMalformed) {
  ExpectMessages({
      {Repeat("*a", 31), "'" + Repeat("*a", 31) + "' is an invalid mask at (62)"},
      {Repeat("*a", 30) + "*", "'" + Repeat("*a", 30) + "*' is an invalid mask at (62)"},
      {Repeat("*a", 30) + "?*", "'" + Repeat("*a", 30) + "?*' is an invalid mask at (63)"},
      {Repeat("*[a]", 31), "'" + Repeat("*[a]", 31) + "' is an invalid mask at (124)"},
      // A malformed set wins, even after the 31st star group.
      {Repeat("*a", 31) + "[]", "'" + Repeat("*a", 31) + "[]' is an invalid mask at (64)"},
      {Repeat("*a", 30) + "*[b][", "'" + Repeat("*a", 30) + "*[b][' is an invalid mask at (66)"},
  }, {});
  // Thirty is allowed, and "*?" repeated is a single group.
  EXPECT_NO_THROW(CompileMask(Repeat("*a", 30), {}));
  EXPECT_NO_THROW(CompileMask(Repeat("*?", 40) + "a", {}));
}

std::vector<FitsCase> DoubleByteFitsCases() {
  return {
      // "?" takes one byte, so one double-byte character needs "??".
      {"??", "\x82\xA0", true},
      {"?", "\x82\xA0", false},
      {"?a", "\x82" "a", true},
      {"\x82\xA0", "\x82\xA0", true},
      // Double-byte characters do not fold, not even a letter in second place.
      {"\x82" "a", "\x82" "a", true},
      {"\x82" "a", "\x82" "A", false},
      {"\x82" "A", "\x82" "a", false},
      {"\x81\x81" "x", "\x81\x81" "X", true},
      {"\x81]", "\x81]", true},
      // Inside a set a double-byte character is skipped and adds nothing.
      {"[\x81\x40" "a]", "a", true},
      {"[\x81\x40" "a]", "\x81\x40", false},
      {"[\x81\x40" "a]", "\x81", false},
      {"[!\x81\x40" "a]", "\x81", true},
      // After "-" any byte is the upper bound, a lead byte too.
      {"[a-\x81]", "~", true},
      {"[a-\x81\x40]", "@", true},
      // A star group finds a double-byte character at any byte offset.
      {"*\x81\x40", "a\x81\x40", true},
      {"*\x81\x40", "\x81\x81\x40", true},
      {"*\x81\x40", "\x81\x40\x81", false},
      {"*\x81\x40", "\x81", false},
      {"*\x81\x40" "x", "\x81\x40\x81\x40" "x", true},
      {"*\xE0\x40*\x81\x40", "a\xE0\x40" "b\x81\x40", true},
      {"*\xE0\x40*\x81\x40", "a\x81\x40" "b\xE0\x40", false},
      // A lead byte that ends the mask stands for itself.
      {"a\x81", "a\x81", true},
      {"a\x81", "A\x81", true},
      {"a\x81", "a\x81\x40", false},
      {"*\xE0", "xy\xE0", true},
  };
}

std::vector<MessageCase> DoubleByteMessageCases() {
  return {
      {"[\x81\x40]", "'[\x81\x40]' is an invalid mask at (4)"},
      {"[\x81", "'[\x81' is an invalid mask at (3)"},
      {"[\x81]", "'[\x81]' is an invalid mask at (4)"},
      {"[a\x81", "'[a\x81' is an invalid mask at (4)"},
      {"[!\x81\x40\xE0\x40]", "'[!\x81\x40\xE0\x40]' is an invalid mask at (7)"},
      {Repeat("*\x81\x40", 31), "'" + Repeat("*\x81\x40", 31) + "' is an invalid mask at (93)"},
      {Repeat("*a", 30) + "*\x81", "'" + Repeat("*a", 30) + "*\x81' is an invalid mask at (62)"},
  };
}

TEST(Mask, DoubleByteWithSuppliedLeadBytes) {
  ExpectFits(DoubleByteFitsCases(), Cp932LeadBytes());
  ExpectMessages(DoubleByteMessageCases(), Cp932LeadBytes());
}

// Under Windows (or Wine) started in a Japanese locale, the set taken at load.
TEST(Mask, DoubleByteWithTheUsersCodePage) {
  if (!UserLeadBytes()[0x81]) GTEST_SKIP() << "the ANSI code page has no lead byte 0x81";
  ASSERT_EQ(UserLeadBytes(), Cp932LeadBytes()) << "a code page other than 932";
  ExpectFits(DoubleByteFitsCases(), UserLeadBytes());
  ExpectMessages(DoubleByteMessageCases(), UserLeadBytes());
}

TEST(Mask, CompiledStepsCarryFoldedBytesAndSets) {
  const CompiledMask Compiled = CompileMask("*?a[!b-c]\x81" "b" "?", Cp932LeadBytes());
  const std::span<const MaskStep> Steps = MaskSteps(Compiled);
  ASSERT_EQ(Steps.size(), 5u);
  EXPECT_EQ(Steps[0], (MaskStep{.Star = true, .Kind = MaskStepKind::Literal, .Byte = 'A'}));
  EXPECT_EQ(Steps[1].Kind, MaskStepKind::ByteSet);
  EXPECT_FALSE(Steps[1].Star);
  EXPECT_TRUE(Steps[1].Negated);
  ByteMembers Members;
  Members.set('B');
  Members.set('C');
  EXPECT_EQ(Steps[1].Members, Members);
  EXPECT_EQ(Steps[2], (MaskStep{.Kind = MaskStepKind::DoubleByte, .Byte = 0x81, .Trail = 'b'}));
  EXPECT_EQ(Steps[3], (MaskStep{.Kind = MaskStepKind::AnyByte}));
  EXPECT_EQ(Steps[4], (MaskStep{.Kind = MaskStepKind::End}));
}

// The steps, and the sets that they hold, survive a copy and a move, and a
// compiled mask answers the same however often it is asked.
TEST(Mask, CopiedAndMovedMasksKeepTheirSteps) {
  struct Case {
    std::string Mask;
    std::string Fitting;
    std::string Other;
  };
  const Case Cases[] = {
      {"*.[jp]*", "a.png", "a.gif"},
      {"[a][b][c][d][!e]", "abcdx", "abcde"},
      {"abcdefghijklmnopqrstuvwxyz*[xy]", "ABCDEFGHIJKLMNOPQRSTUVWXYZ-y", "abcdefghijklmnopqrstuvwxyz-z"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Mask);
    CompiledMask Original = CompileMask(C.Mask, {});
    const CompiledMask Copy = Original;
    const CompiledMask Moved = std::move(Original);
    for (const CompiledMask* Compiled : {&Copy, &Moved}) {
      for (int Round = 0; Round < 2; ++Round) {
        EXPECT_TRUE(Fits(*Compiled, C.Fitting));
        EXPECT_FALSE(Fits(*Compiled, C.Other));
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
