// The compiler and matcher against the plain oracle, on random masks and
// names over bytes that stress the language.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MaskOracle.h"
#include "ModuleConfig.h"
#include "TestSupport.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"
#include "plugin/PluginField.h"

namespace quorvel {
namespace {

const std::string SingleByteAlphabet = "abAB.x*?[]!- ";
// Two lead bytes and a trail byte that is no lead byte; the other bytes of
// the alphabet serve as trail bytes too, "]" and "a" among them.
const std::string DoubleByteAlphabet = SingleByteAlphabet + "\x81\xE0\x40";

// A name made from the mask, so that many names fit or nearly fit: stars
// become runs of up to MaxRun bytes; other bytes are kept, or, once in Odds,
// dropped, replaced or changed in case.
std::string NameLike(Random& R, const std::string& Mask, const std::string& Alphabet,
                     std::size_t MaxRun = 3, std::size_t Odds = 8) {
  std::string Name;
  for (const char C : Mask) {
    if (C == '*') {
      Name += R.Text(Alphabet, MaxRun);
      continue;
    }
    switch (R.Below(Odds)) {
      case 0: break;                                   // dropped
      case 1: Name += Alphabet[R.Below(Alphabet.size())]; break;
      case 2: Name += static_cast<char>(C ^ 0x20); break;  // the other case, for letters
      default: Name += C;
    }
  }
  return Name;
}

struct Tally {
  int Malformed = 0;
  int Fitting = 0;
  int NotFitting = 0;
};

// Compiles Mask both ways; both must fail with the same message or give the
// same steps. Gives the steps, or nothing for a malformed mask.
std::optional<CompiledMask> CompileBoth(const std::string& Mask, const LeadByteSet& LeadBytes,
                                        Tally& Counts) {
  std::optional<CompiledMask> Compiled;
  OracleSteps Expected;
  const std::string Ours = MaskFaultOf([&] { Compiled = CompileMask(Mask, LeadBytes); });
  const std::string Theirs = MaskFaultOf([&] { Expected = OracleCompileMask(Mask, LeadBytes); });
  EXPECT_EQ(Shown(Ours), Shown(Theirs)) << "mask \"" << Shown(Mask) << '"';
  if (Compiled && Theirs.empty()) {
    EXPECT_TRUE(OracleStepsOf(*Compiled) == Expected) << "steps of \"" << Shown(Mask) << '"';
  }
  if (!Compiled) ++Counts.Malformed;
  return Compiled;
}

// Where the names of CompareNames come from: one in RandomEvery is random
// text of up to MaxLength bytes, the others are made like the mask.
struct NameSource {
  const std::string& Alphabet;
  const LeadByteSet& LeadBytes;
  int RandomEvery;
  std::size_t MaxLength;
};

// Asks Fits and NameFitsMask about eight names for Mask; both must give the
// answer of the oracle's search. False after the first disagreement.
bool CompareNames(Random& R, const std::string& Mask, const CompiledMask& Compiled, const OracleSteps& Steps,
                  const NameSource& Names, Tally& Counts) {
  for (int Attempt = 0; Attempt < 8; ++Attempt) {
    const std::string Name = Attempt % Names.RandomEvery == 0 ? R.Text(Names.Alphabet, Names.MaxLength)
                                                              : NameLike(R, Mask, Names.Alphabet);
    const bool Expected = OracleSearchFits(Steps, Name);
    if (Fits(Compiled, Name) != Expected || NameFitsMask(Name, Mask, Names.LeadBytes) != Expected) {
      ADD_FAILURE() << "Fits or NameFitsMask(\"" << Shown(Mask) << "\", \"" << Shown(Name) << "\") != " << Expected;
      return false;
    }
    ++(Expected ? Counts.Fitting : Counts.NotFitting);
  }
  return true;
}

void CompareShortInputs(const std::string& Alphabet, const LeadByteSet& LeadBytes, std::uint32_t Seed) {
  Random R(Seed);
  Tally Counts;
  for (int Round = 0; Round < 20000; ++Round) {
    const std::string Mask = R.Text(Alphabet, 12);
    const std::optional<CompiledMask> Compiled = CompileBoth(Mask, LeadBytes, Counts);
    if (!Compiled) continue;
    if (!CompareNames(R, Mask, *Compiled, OracleStepsOf(*Compiled), {Alphabet, LeadBytes, 2, 12}, Counts)) return;
  }
  // Each side must be well covered, or the comparison proves little.
  EXPECT_GT(Counts.Malformed, 1000);
  EXPECT_GT(Counts.Fitting, 10000);
  EXPECT_GT(Counts.NotFitting, 10000);
}

// Masks with up to 30 star groups against long names: too much for the
// search, so the matcher is held to the table of the definition.
void CompareLongInputs(const std::string& Alphabet, const LeadByteSet& LeadBytes, std::uint32_t Seed) {
  Random R(Seed);
  Tally Counts;
  for (int Round = 0; Round < 1500; ++Round) {
    std::string Mask;
    const std::size_t Pieces = 1 + R.Below(30);
    for (std::size_t Piece = 0; Piece < Pieces; ++Piece) {
      Mask += '*';
      Mask += R.Text(Alphabet, 3);
    }
    const std::optional<CompiledMask> Compiled = CompileBoth(Mask, LeadBytes, Counts);
    if (!Compiled) continue;
    const OracleSteps Steps = OracleStepsOf(*Compiled);
    for (int Attempt = 0; Attempt < 4; ++Attempt) {
      const std::string Name = Attempt == 3 ? R.Text(Alphabet, 200)
                               : NameLike(R, Mask, Alphabet, Attempt == 2 ? 3 : 60, 40);
      const bool Expected = OracleTableFits(Steps, Name);
      if (Fits(*Compiled, Name) != Expected) {
        ADD_FAILURE() << "Fits(\"" << Shown(Mask) << "\", \"" << Shown(Name) << "\") != " << Expected;
        return;
      }
      ++(Expected ? Counts.Fitting : Counts.NotFitting);
    }
  }
  EXPECT_GT(Counts.Fitting, 500);
  EXPECT_GT(Counts.NotFitting, 500);
}

// NameFitsMask answers masks of plain bytes around at most one star group
// from their text; those answers must be the compiled mask's. The bytes are
// chosen to tell folding apart (letters of both cases, accented letters that
// do not fold) and, with lead bytes, double-byte characters, which compare
// exactly and so must never be answered as folded bytes.
void ComparePlainMasks(const std::string& Alphabet, const LeadByteSet& LeadBytes, std::uint32_t Seed) {
  Random R(Seed);
  Tally Counts;
  for (int Round = 0; Round < 20000; ++Round) {
    std::string Mask = R.Text(Alphabet, 6);
    if (R.Below(4) != 0) {
      const std::string Stars[] = {"*", "**", "*?", "*?*", "?*"};
      Mask.insert(R.Below(Mask.size() + 1), Stars[R.Below(std::size(Stars))]);
    }
    const NameSource Names{Alphabet, LeadBytes, 4, 8};
    if (!CompareNames(R, Mask, CompileMask(Mask, LeadBytes), OracleCompileMask(Mask, LeadBytes), Names, Counts)) return;
  }
  EXPECT_GT(Counts.Fitting, 20000);
  EXPECT_GT(Counts.NotFitting, 20000);
}

// NameFitsAnyMask reads a whole mask list in one pass, answering its plain
// masks from their text; it must answer as the oracle does for each mask of
// the list cut at every ";", and fail with the first malformed mask's
// message. Most masks are plain, some not, a few malformed.
void CompareMaskLists(const std::string& Alphabet, const LeadByteSet& LeadBytes, std::uint32_t Seed) {
  Random R(Seed);
  int Fitting = 0, NotFitting = 0, Failing = 0;
  for (int Round = 0; Round < 20000; ++Round) {
    std::vector<std::string> Masks(1 + R.Below(4));
    std::string List;
    for (std::string& Mask : Masks) {
      Mask = R.Text(R.Below(5) == 0 ? Alphabet + "[]?" : Alphabet, 5);
      if (R.Below(3) != 0) Mask.insert(R.Below(Mask.size() + 1), R.Below(2) == 0 ? "*" : "**");
      if (&Mask != &Masks.front()) List += ';';
      List += Mask;
    }
    const std::string Name = NameLike(R, Masks[R.Below(Masks.size())], Alphabet);
    bool Expected = false;
    std::string ExpectedFault;
    for (const std::string& Mask : Masks) {
      const std::string Fault = MaskFaultOf([&] { Expected = OracleSearchFits(OracleCompileMask(Mask, LeadBytes), Name) || Expected; });
      if (!Fault.empty()) {
        ExpectedFault = Fault;
        break;
      }
    }
    bool Got = false;
    const std::string Fault = MaskFaultOf([&] { Got = NameFitsAnyMask(Name, List, LeadBytes); });
    if (Fault != ExpectedFault || (ExpectedFault.empty() && Got != Expected)) {
      ADD_FAILURE() << "NameFitsAnyMask(\"" << Shown(Name) << "\", \"" << Shown(List) << "\") gives " << Got << " \""
                    << Fault << "\", expected " << Expected << " \"" << ExpectedFault << '"';
      return;
    }
    ++(!ExpectedFault.empty() ? Failing : Expected ? Fitting : NotFitting);
  }
  EXPECT_GT(Fitting, 4000);
  EXPECT_GT(NotFitting, 4000);
  EXPECT_GT(Failing, 500);
}

// Each comparison runs over both kinds of code page: one without lead bytes,
// and that of code page 932, whose alphabets add lead bytes and trail bytes.
struct CodePage {
  const char* Name;
  LeadByteSet LeadBytes;
  std::string Alphabet;       // for masks of every kind
  std::string PlainAlphabet;  // for plain masks and mask lists
  std::uint32_t ShortSeed, LongSeed, PlainSeed, ListSeed;
};

std::vector<CodePage> CodePages() {
  return {{"single-byte", {}, SingleByteAlphabet, "abAB. \xE9\xC9\\", 20261220, 4096, 1252, 1253},
          {"double-byte", Cp932LeadBytes(), DoubleByteAlphabet, "abAB. \xE9\x81\xE0", 932, 30, 9320, 9321}};
}

// Every comparison over both code pages, each with its own seed.
TEST(MaskDifferential, ShortAndLongInputsPlainMasksAndMaskLists) {
  for (const CodePage& Each : CodePages()) {
    SCOPED_TRACE(Each.Name);
    {
      SCOPED_TRACE("short inputs");
      CompareShortInputs(Each.Alphabet, Each.LeadBytes, Each.ShortSeed);
    }
    {
      SCOPED_TRACE("long inputs");
      CompareLongInputs(Each.Alphabet, Each.LeadBytes, Each.LongSeed);
    }
    {
      SCOPED_TRACE("plain masks");
      ComparePlainMasks(Each.PlainAlphabet, Each.LeadBytes, Each.PlainSeed);
    }
    {
      SCOPED_TRACE("mask lists");
      CompareMaskLists(Each.PlainAlphabet, Each.LeadBytes, Each.ListSeed);
    }
  }
}

// The table itself agrees with the search where both can run.
TEST(MaskDifferential, TableAgreesWithSearch) {
  Random R(7);
  for (int Round = 0; Round < 5000; ++Round) {
    const std::string Mask = R.Text(DoubleByteAlphabet, 10);
    OracleSteps Steps;
    try {
      Steps = OracleCompileMask(Mask, Cp932LeadBytes());
    } catch (const EMaskException&) {
      continue;
    }
    for (int Attempt = 0; Attempt < 4; ++Attempt) {
      const std::string Name = NameLike(R, Mask, DoubleByteAlphabet);
      ASSERT_EQ(OracleTableFits(Steps, Name), OracleSearchFits(Steps, Name))
          << "mask \"" << Shown(Mask) << "\" name \"" << Shown(Name) << '"';
    }
  }
}

// The Group field against the oracle, through the exported function as a
// host asks it: random sections of mask lists written beside the module, and
// names made like their masks. Every mask of every list is tried, so one
// malformed mask anywhere leaves the field empty and the buffer as it was;
// otherwise the last group with a fitting mask names the file, and "last"
// names a file that none fits. The lead bytes are those of the process, so
// under a double-byte code page the double-byte cases are real.
TEST(GroupDifferential, RandomSectionsThroughTheExportedFunction) {
  const LeadByteSet& LeadBytes = UserLeadBytes();
  // Most masks come without sets, so that most sections are well formed.
  const std::string WithoutSets = "abAB.x*?!- \x81\xE0\x40";
  // Names never name anything: a file of a folder that does not exist.
  const std::string Folder = ModuleDirectory() + "quorvel-no-such-folder" + ChildSeparator();
  ConfigBesideModule Config("");
  Random R(2026);
  int Malformed = 0, Grouped = 0, Fallen = 0;
  for (int Round = 0; Round < 400; ++Round) {
    struct Group {
      std::string Name;
      std::vector<std::string> Masks;
    };
    std::vector<Group> Groups(1 + R.Below(5));
    std::string Section = "[config]\nlast=Other\n[group]\n";
    for (std::size_t Index = 0; Index < Groups.size(); ++Index) {
      Group& G = Groups[Index];
      G.Name = "G";
      G.Name += std::to_string(Index);
      G.Masks.resize(1 + R.Below(4));
      std::string List;
      for (std::string& Mask : G.Masks) {
        Mask = R.Text(R.Below(8) == 0 ? DoubleByteAlphabet : WithoutSets, 6);
        if (&Mask != &G.Masks.front()) List += ';';
        List += Mask;
      }
      Section += G.Name + "=" + List + "\n";
      // The file's reader trims the value's blanks, which only the first and
      // last mask of the list can lose.
      while (!G.Masks.front().empty() && G.Masks.front().front() == ' ') G.Masks.front().erase(0, 1);
      while (!G.Masks.back().empty() && G.Masks.back().back() == ' ') G.Masks.back().pop_back();
    }
    Config.Write(Section);

    for (int Attempt = 0; Attempt < 8; ++Attempt) {
      const Group& From = Groups[R.Below(Groups.size())];
      std::string Name = Attempt % 4 == 0 ? R.Text(WithoutSets, 8)
                                          : NameLike(R, From.Masks[R.Below(From.Masks.size())], WithoutSets);
      // The host's path is a C string, which ends at a zero byte.
      std::erase(Name, '\0');
      // Windows reads a name of dots and spaces alone as a step up the tree.
      if (Name.find_first_not_of(". ") == std::string::npos) Name += 'a';

      bool AnyMalformed = false;
      const Group* Fitting = nullptr;
      for (const Group& G : Groups)
        for (const std::string& Mask : G.Masks) try {
            if (OracleSearchFits(OracleCompileMask(Mask, LeadBytes), Name)) Fitting = &G;
          } catch (const EMaskException&) {
            AnyMalformed = true;
          }

      const ValueReply Reply = AskValue(Folder + Name, GroupField, 0);
      if (AnyMalformed) {
        ++Malformed;
        EXPECT_EQ(Reply.Code, FieldEmpty);
        EXPECT_EQ(Reply.Buffer, std::string(80, '#'));
      } else {
        ++(Fitting != nullptr ? Grouped : Fallen);
        EXPECT_EQ(Reply.Code, FieldString);
        EXPECT_EQ(Reply.Text, Fitting != nullptr ? Fitting->Name : "Other");
      }
      if (testing::Test::HasFailure()) {
        ADD_FAILURE() << "section:\n" << Shown(Section) << "\nname \"" << Shown(Name) << '"';
        return;
      }
    }
  }
  // Each kind of answer must be well covered, or the comparison proves little.
  EXPECT_GT(Malformed, 250);
  EXPECT_GT(Grouped, 500);
  EXPECT_GT(Fallen, 800);
}

}  // namespace
}  // namespace quorvel
