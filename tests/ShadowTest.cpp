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
#include "config/Profile.h"
#include "grouping/GroupValue.h"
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

// The masks are sought through an index of their ends; this holds its
// answers to a plain search of every mask of every group, on sections whose
// masks share many of their ends and differ elsewhere.
TEST(Shadow, TheIndexOfMasksFindsWhatAPlainSearchFinds) {
  const LeadByteSet NoLeadBytes;
  const host::PathRules Rules{PathSeparators(), ChildSeparator() == '/', &NoLeadBytes};
  const std::vector<std::string> Ends = {"", "a", ".gz", "A.GZ", "x.a", "?", "[ab]", "b"};
  const std::vector<std::string> GroupNames = {"G1", "G2", "g1", "G3", "G4", "G5"};
  const std::vector<std::string> Middles = {"", "*", "a*", "*a", "?*", "[!b]*", "ab"};
  Random R(20270105);
  int Found = 0;
  for (int Section = 0; Section < 1500; ++Section) {
    std::vector<std::string> Lists;
    for (std::size_t Count = 2 + R.Below(6); Count > 0; --Count) {
      std::string List;
      for (std::size_t Mask = 1 + R.Below(3); Mask > 0; --Mask) {
        if (!List.empty()) List += ';';
        List += R.Pick(Ends);
        List += R.Pick(Middles);
        List += R.Pick(Ends);
      }
      Lists.push_back(List);
    }
    std::vector<GroupEntry> Groups;
    std::string Shown;
    for (const std::string& List : Lists) {
      Groups.push_back({R.Pick(GroupNames), List});
      Shown += std::string(Groups.back().Name) + "=" + List + "\n";
    }
    for (const bool Folders : {false, true}) {
      std::vector<host::Shadowed> Plain;
      for (std::size_t Index = 0; Index < Groups.size(); ++Index) {
        host::Shadowed Group{Index, {}};
        const std::vector<std::string_view> Masks = SplitMaskList(Groups[Index].MaskList);
        bool Never = true;
        for (std::size_t Mask = 0; Mask < Masks.size() && Never; ++Mask) {
          if (Folders ? Masks[Mask].empty() : host::SeparatorIn(Masks[Mask], Rules) != std::string_view::npos) continue;
          std::optional<host::Cover> By;
          for (std::size_t Other = Folders ? 0 : Index + 1; Other < (Folders ? Index : Groups.size()) && !By; ++Other) {
            if (SameProfileName(Groups[Other].Name, Groups[Index].Name)) continue;
            const std::vector<std::string_view> Theirs = SplitMaskList(Groups[Other].MaskList);
            for (std::size_t OtherMask = 0; OtherMask < Theirs.size() && !By; ++OtherMask) {
              const std::string_view Outer = Theirs[OtherMask];
              const bool CatchAll = Outer == "*.*" || (!Outer.empty() && Outer.find_first_not_of('*') == std::string_view::npos);
              if (!(Folders || !CatchAll)) continue;
              if (MaskCovers(CompileMask(Masks[Mask], NoLeadBytes), CompileMask(Outer, NoLeadBytes)))
                By = host::Cover{Mask, Other, OtherMask};
            }
          }
          if (By) Group.Covers.push_back(*By);
          else Never = false;
        }
        if (Never && !Group.Covers.empty()) Plain.push_back(std::move(Group));
      }
      const std::vector<host::Shadowed> Indexed = FindShadowedGroups(Groups, Folders, Rules);
      Found += static_cast<int>(Indexed.size());
      ASSERT_EQ(Indexed.size(), Plain.size()) << (Folders ? "folders" : "files") << " of\n" << Shown;
      for (std::size_t At = 0; At < Plain.size(); ++At) {
        EXPECT_EQ(Indexed[At].Group, Plain[At].Group) << Shown;
        ASSERT_EQ(Indexed[At].Covers.size(), Plain[At].Covers.size()) << Shown;
        for (std::size_t Cover = 0; Cover < Plain[At].Covers.size(); ++Cover) {
          const host::Cover &Ours = Indexed[At].Covers[Cover], &Theirs = Plain[At].Covers[Cover];
          EXPECT_TRUE(Ours.Mask == Theirs.Mask && Ours.ByGroup == Theirs.ByGroup && Ours.ByMask == Theirs.ByMask)
              << "group " << Plain[At].Group + 1 << " mask " << Theirs.Mask + 1 << " of\n" << Shown;
        }
      }
    }
  }
  EXPECT_GT(Found, 300);
}

}  // namespace
}  // namespace quorvel
