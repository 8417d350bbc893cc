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

#include "../host/Lint.h"
#include "../host/Shadow.h"
#include "MaskOracle.h"
#include "TestSupport.h"
#include "config/PluginSettings.h"
#include "config/Profile.h"
#include "config/ProfileReport.h"
#include "grouping/GroupValue.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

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
// to win it, as files take the last fitting group and folders the first. The
// masks hold path separators in sets and out of them, and under code page
// 932 a separator after a lead byte is the second byte of a character, which
// a file's name part keeps.
TEST(Shadow, AGroupSaidNeverToWinWinsNoName) {
  const std::string Separator(1, PathSeparators().front());
  const std::vector<std::string> MaskPieces = {"a",  "b", "A",         ".",       "x",       "?",
                                           "*",  "*", "[ab]",      "[!a]",    "[a-b]",   "**",
                                           Separator, "[" + Separator + "x]", "[!" + Separator + "]", "\\"};
  const std::string NameBytes = "aAb.x" + Separator + "\\\x81";
  std::vector<std::string> Names = {""};
  for (std::size_t From = 0; From < Names.size(); ++From)
    if (Names[From].size() < 4)
      for (const char Byte : NameBytes) Names.push_back(Names[From] + Byte);
  Random R(20270104);
  int Found = 0, FoundUnderLeadBytes = 0;
  for (int Section = 0; Section < 600; ++Section) {
    const LeadByteSet LeadBytes = Section % 2 == 0 ? LeadByteSet() : Cp932LeadBytes();
    const host::PathRules Rules{PathSeparators(), ChildSeparator() == '/', &LeadBytes};
    std::vector<std::string> Lists;
    std::vector<GroupEntry> Groups;
    const std::vector<std::string> GroupNames = {"G1", "G2", "G3", "G4"};
    const auto NewMask = [&] {
      std::string Text;
      for (std::size_t Count = R.Below(5); Count > 0; --Count) Text += R.Pick(MaskPieces);
      return Text;
    };
    for (std::size_t Count = 2 + R.Below(3); Count > 0; --Count) {
      std::string List = NewMask();
      for (std::size_t More = R.Below(3); More > 0; --More) {
        List += ';';
        List += NewMask();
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
        Compiled.back().push_back(OracleCompileMask(Rest.substr(0, Cut), LeadBytes));
        if (Cut == Rest.size()) break;
      }
    }
    for (const bool Folders : {false, true}) {
      const std::vector<host::Shadowed> Never = FindShadowedGroups(Groups, Folders, Rules);
      Found += static_cast<int>(Never.size());
      if (LeadBytes.any()) FoundUnderLeadBytes += static_cast<int>(Never.size());
      for (const std::string& Name : Names) {
        // A folder's full path is never empty; a file's name part is what
        // follows the last path separator.
        if (Folders ? Name.empty() : NamePart(Name, LeadBytes) != Name) continue;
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
  EXPECT_GT(FoundUnderLeadBytes, 100);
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
          if (Folders ? Masks[Mask].empty() : !host::FitsSomeFile(CompileMask(Masks[Mask], NoLeadBytes), Rules)) continue;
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

// check as a whole, held to the module's own Group field: on random sections,
// under no lead bytes and under code page 932, no group that check says
// never gets a file gets one, and no mask that check says fits nothing fits
// a file's name part. The masks hold path separators in sets and out of
// them, and the names lead bytes before separators.
TEST(Shadow, CheckWarnsOfNoGroupThatTheModuleGivesAFile) {
  const std::string Separator(1, PathSeparators().front());
  const std::vector<std::string> MaskPieces = {"a", "b",  "x", ".",  "?", "*", "*", "[ab]", "[!a]", Separator, Separator,
                                           "[" + Separator + "x]", "[!" + Separator + "]", "[" + Separator + "]", "\\"};
  const std::string NameBytes = "abx." + Separator + "\\\x81";
  std::vector<std::string> Names = {""};
  for (std::size_t From = 0; From < Names.size(); ++From)
    if (Names[From].size() < 5)
      for (const char Byte : NameBytes) Names.push_back(Names[From] + Byte);
  // Each name below a folder that does not exist, so that it is a file.
  const std::string Folder = std::string("quorvel-no-such-folder") + ChildSeparator();
  Random R(20270106);
  int Claims = 0, ClaimsUnderLeadBytes = 0;
  for (int Section = 0; Section < 400; ++Section) {
    const LeadByteSet LeadBytes = Section % 2 == 0 ? LeadByteSet() : Cp932LeadBytes();
    const host::PathRules Rules{PathSeparators(), ChildSeparator() == '/', &LeadBytes};
    // Line 4 holds the first group.
    std::string Ini = std::string("[config]\ndirectory=") + (R.OneIn(2) ? "1" : "0") + "\n[group]\n";
    std::vector<std::vector<std::string>> Lists;
    for (std::size_t Count = 2 + R.Below(3); Count > 0; --Count) {
      Lists.emplace_back();
      for (std::size_t Masks = 1 + R.Below(3); Masks > 0; --Masks) {
        std::string Mask;
        for (std::size_t Piece = 1 + R.Below(4); Piece > 0; --Piece) Mask += R.Pick(MaskPieces);
        Lists.back().push_back(Mask);
      }
      Ini += "G" + std::to_string(Lists.size()) + "=";
      for (const std::string& Mask : Lists.back()) Ini += Mask + (&Mask == &Lists.back().back() ? "\n" : ";");
    }
    const ProfileFile File = ParseProfile(Ini);
    GroupCuts Cuts;
    const PluginSettings Settings = PluginSettingsOf(File, Cuts);
    ASSERT_EQ(Settings.Groups.size(), Lists.size());
    // What check says: groups that never get a file, and masks that fit none.
    std::vector<std::size_t> NeverGroups;
    std::vector<std::pair<std::size_t, CompiledMask>> NoFileMasks;
    for (const host::Slip& Each : host::FindSlips(File, Settings, Cuts, Rules)) {
      const std::size_t Group = Each.Line - 4;
      if (Each.Kind == "shadowed group") NeverGroups.push_back(Group);
      if (Each.Kind != "path separator" && Each.Kind != "folder mask without *") continue;
      const std::size_t At = Each.Text.find(", mask ") + 7;
      const std::size_t Mask = std::stoul(Each.Text.substr(At)) - 1;
      NoFileMasks.emplace_back(Group, CompileMask(Lists[Group][Mask], LeadBytes));
    }
    const std::size_t Said = NeverGroups.size() + NoFileMasks.size();
    Claims += static_cast<int>(Said);
    if (LeadBytes.any()) ClaimsUnderLeadBytes += static_cast<int>(Said);
    if (Said == 0) continue;
    for (const std::string& Name : Names) {
      const std::string Path = Folder + Name;
      const std::string_view Part = NamePart(Path, LeadBytes);
      for (const auto& [Group, Compiled] : NoFileMasks)
        if (Fits(Compiled, Part))
          ADD_FAILURE() << "check says that a mask of G" << Group + 1 << " fits no file, but \"" << Part
                        << "\" fits it, in\n" << Ini;
      for (const std::size_t Group : NeverGroups) {
        if (!NameFitsAnyMask(Part, Settings.Groups[Group].MaskList, LeadBytes) || IsFolder(Path.c_str())) continue;
        if (GetGroupValue(Path.c_str(), Settings, LeadBytes).Text == Settings.Groups[Group].Name)
          ADD_FAILURE() << "check says that G" << Group + 1 << " never gets a file, but \"" << Part
                        << "\" gets it, in\n" << Ini;
      }
    }
  }
  EXPECT_GT(Claims, 150);
  EXPECT_GT(ClaimsUnderLeadBytes, 50);
}

}  // namespace
}  // namespace quorvel
