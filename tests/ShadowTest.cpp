// Which masks cover others and which groups never win, held to the mask
// language's reference: never a warning where a name exists that the group
// would win. The names are every short text of an alphabet that holds the
// bytes the masks speak of, a letter in both cases and one more byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../host/Shadow.h"
#include "MaskOracle.h"
#include "TestSupport.h"
#include "grouping/Mask.h"

namespace quorvel {
namespace {

using host::FindShadowedGroups;
using host::MaskCovers;

// Pieces of masks: plain bytes, both cases of a letter, any byte, sets and
// star groups.
const std::vector<std::string> Pieces = {"a", "b", "A", ".", "x", "?", "*", "*", "[ab]", "[!a]", "[a-b]", "**"};
const std::string Alphabet = "aAb.xz";

std::string RandomMask(Random& R) {
  std::string Mask;
  for (std::size_t Count = R.Below(5); Count > 0; --Count) Mask += R.Pick(Pieces);
  return Mask;
}

// Every text of Alphabet up to MaxLength bytes.
std::vector<std::string> ShortNames(std::size_t MaxLength) {
  std::vector<std::string> Names = {""};
  for (std::size_t From = 0; From < Names.size(); ++From)
    if (Names[From].size() < MaxLength)
      for (const char Byte : Alphabet) Names.push_back(Names[From] + Byte);
  return Names;
}

TEST(Shadow, AMaskCoversAnotherOnlyWhenEveryNameOfItFitsTheOther) {
  const LeadByteSet NoLeadBytes;
  const std::vector<std::string> Names = ShortNames(5);
  Random R(20270103);
  int Covered = 0;
  for (int Pair = 0; Pair < 3000; ++Pair) {
    const std::string Inner = RandomMask(R), Outer = RandomMask(R);
    if (!MaskCovers(CompileMask(Inner, NoLeadBytes), CompileMask(Outer, NoLeadBytes))) continue;
    ++Covered;
    const OracleSteps InnerSteps = OracleCompileMask(Inner, NoLeadBytes);
    const OracleSteps OuterSteps = OracleCompileMask(Outer, NoLeadBytes);
    for (const std::string& Name : Names)
      if (OracleSearchFits(InnerSteps, Name) && !OracleSearchFits(OuterSteps, Name))
        ADD_FAILURE() << "\"" << Inner << "\" is said to lie under \"" << Outer << "\", but \"" << Name
                      << "\" fits the one and not the other";
  }
  EXPECT_GT(Covered, 300);
}

TEST(Shadow, PlainMasksUnderOthersAreFoundAtoZFolded) {
  const LeadByteSet NoLeadBytes;
  struct Case {
    std::string Inner, Outer;
    bool Covers;
  };
  const Case Cases[] = {
      {"*.1.gz", "*.gz", true},      {"IMG_*.jpg", "*.jpg", true}, {"Makefile", "Make*", true},
      {"makefile", "MAKE*", true},   {"*.JPG", "*.jpg", true},     {"a?c", "a*", true},
      {"abc", "[a-c]b?", true},      {"*.gz", "*.1.gz", false},    {"Make*", "Makefile", false},
      {"*.jpg", "IMG_*", false},     {"a*", "*a", false},          {"?", "[ab]", false},
      {"", "*", true},               {"", "?*", false},            {"*.tar.gz", "*.gz", true},
      {"a*b", "a*", true},           {"a*b", "*b", true},          {"ab", "a*b", true},
      {"a", "a*b", false},           {"*a*", "*", false},          {"\xE9", "\xC9", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Inner + " under " + C.Outer);
    EXPECT_EQ(MaskCovers(CompileMask(C.Inner, NoLeadBytes), CompileMask(C.Outer, NoLeadBytes)), C.Covers);
  }
}

// Random sections: no name of the alphabet takes a group that is said never
// to win it, as files take the last fitting group and folders the first.
TEST(Shadow, AGroupSaidNeverToWinWinsNoName) {
  const LeadByteSet NoLeadBytes;
  const std::vector<std::string> Names = ShortNames(4);
  Random R(20270104);
  int Found = 0;
  for (int Section = 0; Section < 800; ++Section) {
    std::vector<std::string> Lists;
    std::vector<GroupEntry> Groups;
    const std::vector<std::string> GroupNames = {"G1", "G2", "G3", "G4"};
    for (std::size_t Count = 2 + R.Below(3); Count > 0; --Count) {
      std::string List = RandomMask(R);
      for (std::size_t More = R.Below(3); More > 0; --More) {
        List += ';';
        List += RandomMask(R);
      }
      Lists.push_back(List);
    }
    for (std::size_t Index = 0; Index < Lists.size(); ++Index) Groups.push_back({GroupNames[Index], Lists[Index]});
    // The masks of each group as the reference compiles them.
    std::vector<std::vector<OracleSteps>> Compiled;
    for (const std::string& List : Lists) {
      Compiled.emplace_back();
      std::string_view Rest = List;
      for (std::size_t Cut;; Rest.remove_prefix(Cut + 1)) {
        Cut = std::min(Rest.find(';'), Rest.size());
        Compiled.back().push_back(OracleCompileMask(Rest.substr(0, Cut), NoLeadBytes));
        if (Cut == Rest.size()) break;
      }
    }
    for (const bool Folders : {false, true}) {
      const std::vector<host::Shadowed> Never = FindShadowedGroups(Groups, Folders, {PathSeparators(), ChildSeparator() == '/', &NoLeadBytes});
      Found += static_cast<int>(Never.size());
      for (const std::string& Name : Names) {
        // A folder's full path is never empty.
        if (Folders && Name.empty()) continue;
        std::optional<std::size_t> Winner;
        for (std::size_t Index = 0; Index < Groups.size(); ++Index) {
          bool Fits = false;
          for (const OracleSteps& Mask : Compiled[Index]) Fits = Fits || OracleSearchFits(Mask, Name);
          if (Fits && !(Folders && Winner)) Winner = Index;
        }
        for (const host::Shadowed& Each : Never)
          if (Winner == Each.Group)
            ADD_FAILURE() << "group " << Each.Group + 1 << " of \"" << Lists[0] << "\", \"" << Lists[1]
                          << "\"... is said never to win a " << (Folders ? "folder" : "file") << ", but \"" << Name
                          << "\" takes it";
      }
    }
  }
  EXPECT_GT(Found, 200);
}

}  // namespace
}  // namespace quorvel
