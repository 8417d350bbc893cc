// Our reader against the system's GetPrivateProfileStringA on random profile
// files built from the pieces that the INI table shows to be tricky: blanks
// of every kind around names, values and headers, quotes, comment lines,
// repeated sections and keys, empty names and values, lines without "=",
// every kind of line end, values and listings at and past their limits,
// bytes from 0x80 up (in a double-byte code page, whole double-byte
// characters), and files with a UTF-16 mark. Every listing and lookup is
// asked of both, and the answers must be equal.
//
// The files keep out of the cases in which Wine is known to part from
// Windows (the marked rows of the table): no UTF-8 mark, no header whose name
// is empty (Wine finds the nameless part for the empty name first), no quoted
// value of exactly 2047 bytes, and in a double-byte code page no lone lead
// byte and no trail byte below 0x80.
//
// Wine also drops an empty key name from a listing where it comes first in
// its section or right after another empty name, while it lists one that
// follows a name (as the table shows). What Windows does there is not known
// here, so a listing that holds an empty name is compared up to it: the key
// list that the settings walk, which ends there anyway.
//
// The seed is fixed, so every run asks the same questions. Each system call
// costs up to about 2 ms under Wine; 300 files of some 15 questions each keep
// the test to about 10 seconds a suite even then.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "SystemProfileReader.h"
#include "config/Profile.h"

namespace quorvel {
namespace {

using namespace std::literals;

constexpr std::uint32_t Seed = 20261220;
constexpr int FileCount = 300;

// Bytes from 0x80 up that read back as themselves: in code page 932 the
// single-byte katakana and whole characters whose trail byte is 0x80 or
// more; elsewhere any such byte.
std::string HighText(Random& R, bool DoubleByte) {
  static const std::vector<std::string> Cp932 = {"\xB1", "\xDF", "\xA1", "\x82\xA0", "\x82\xF1", "\x88\x9F",
                                                 "\x93\xFA", "\x81\x80", "\xE0\x9F", "\x89\xBF"};
  static const std::vector<std::string> Single = {"\xE9", "\xC9", "\xA0", "\x80", "\x81", "\x8D",
                                                  "\x9D", "\xFF", "\xC3\xA9", "\xB5"};
  std::string Text;
  for (std::size_t Count = 1 + R.Below(3); Count > 0; --Count) Text += R.Pick(DoubleByte ? Cp932 : Single);
  return Text;
}

// A run of blanks of every kind, often none.
std::string Blanks(Random& R) {
  static const std::string Kinds = " \t\v\f\x1A";
  std::string Run;
  if (R.Below(3) != 0) return Run;
  for (std::size_t Count = 1 + R.Below(3); Count > 0; --Count) Run += Kinds[R.Below(Kinds.size())];
  return Run;
}

std::string LineEnd(Random& R) {
  static const std::vector<std::string> Ends = {"\n", "\r\n", "\r", "\n\r", "\r\r\n"};
  return R.Pick(Ends);
}

// A letter of Name in its other case, now and then.
std::string OtherCase(Random& R, std::string Name) {
  for (char& Byte : Name)
    if (((Byte | 0x20) >= 'a' && (Byte | 0x20) <= 'z') && R.OneIn(2)) Byte = static_cast<char>(Byte ^ 0x20);
  return Name;
}

struct Maker {
  Random& R;
  bool DoubleByte;
  bool AsciiOnly;  // for a file that is written as UTF-16
};

std::string SectionName(Maker& M) {
  static const std::vector<std::string> Names = {"s", "S", "config", "Config", "group", "a b", "x.y", "#h", "s]"};
  if (!M.AsciiOnly && M.R.OneIn(8)) return "s" + HighText(M.R, M.DoubleByte);
  return M.R.Pick(Names);
}

std::string KeyName(Maker& M) {
  static const std::vector<std::string> Names = {"k",  "K",  "key", "KEY", "last", "g1",  "G1",
                                                 "a b", "",  ";c", "#k",  "[k",  "\"q\"", "k'"};
  if (!M.AsciiOnly && M.R.OneIn(8)) return "k" + HighText(M.R, M.DoubleByte);
  return M.R.Pick(Names);
}

std::string Value(Maker& M) {
  static const std::vector<std::string> Values = {"",     "v",    "a b",   "\"x\"", "'x'",   "\"x'",  "\"",
                                                  "'",    "\"\"", "a=b",   "v ; c", "\" v \"", "'\"'", "x\"",
                                                  "==",   "[x]",  "\"a\"b\""};
  // Not in a UTF-16 file, where the system cuts a value in UTF-16 units
  // before it converts the value into bytes.
  switch (M.AsciiOnly ? 1 + M.R.Below(9) : M.R.Below(10)) {
    case 0: {
      // At and past the limit of 2047 bytes; a quoted one never holds exactly
      // 2047, where Wine loses a byte.
      static const std::vector<std::size_t> Sizes = {2045, 2046, 2047, 2048, 2050, 3000};
      const std::size_t Size = M.R.Pick(Sizes);
      const std::string Long(Size, static_cast<char>('a' + M.R.Below(26)));
      if (Size != 2047 && M.R.OneIn(2)) return "\"" + Long + "\"";
      return Long;
    }
    case 1:
      if (!M.AsciiOnly) return "v" + HighText(M.R, M.DoubleByte) + "w";
      [[fallthrough]];
    default:
      return M.R.Pick(Values);
  }
}

// One line of a section, without its line end.
std::string Line(Maker& M) {
  switch (M.R.Below(12)) {
    case 0: return Blanks(M.R) + KeyName(M) + Blanks(M.R);  // no "="
    case 1: return Blanks(M.R) + ";" + KeyName(M) + "=" + Value(M);
    case 2: return Blanks(M.R);
    case 3: return "[" + SectionName(M);  // no "]": an ordinary line
    default: return Blanks(M.R) + KeyName(M) + Blanks(M.R) + "=" + Blanks(M.R) + Value(M) + Blanks(M.R);
  }
}

std::string Header(Maker& M, const std::string& Name) {
  std::string Text = Blanks(M.R) + "[" + Blanks(M.R) + Name + Blanks(M.R) + "]";
  if (M.R.OneIn(5)) Text += M.R.OneIn(2) ? " trailing" : "]";
  return Text + Blanks(M.R);
}

// Long names that carry a listing to and past its limit of 16,382 bytes.
std::string LongListing(Maker& M) {
  std::string Text;
  std::size_t Total = 0;
  for (int Index = 0; Total < 16300 + M.R.Below(200); ++Index) {
    const std::size_t Size = 700 + M.R.Below(3000);
    Text += std::string(Size, static_cast<char>('a' + Index % 26)) + "=" + std::to_string(Index) + LineEnd(M.R);
    Total += Size + 1;
  }
  return Text;
}

struct RandomFile {
  std::string Bytes;                  // as written
  std::vector<std::string> Sections;  // names written in headers, "" for the nameless part
  std::vector<std::string> Keys;      // names written in entries
};

RandomFile MakeFile(Random& R, bool DoubleByte) {
  const bool Utf16 = R.OneIn(6);
  Maker M{R, DoubleByte, Utf16};
  RandomFile File;
  const bool Nameless = R.OneIn(3);
  if (Nameless) {
    File.Sections.push_back("");
    for (std::size_t Count = 1 + R.Below(3); Count > 0; --Count) File.Bytes += Line(M) + LineEnd(R);
  }
  for (std::size_t Section = 1 + R.Below(5); Section > 0; --Section) {
    std::string Name = SectionName(M);
    if (!File.Sections.empty() && R.OneIn(4)) Name = OtherCase(R, R.Pick(File.Sections));  // repeated
    if (Name.empty()) Name = "s";
    File.Sections.push_back(Name);
    File.Bytes += Header(M, Name) + LineEnd(R);
    if (!Utf16 && R.OneIn(10)) File.Bytes += LongListing(M);
    for (std::size_t Count = R.Below(8); Count > 0; --Count) {
      const std::string Text = Line(M);
      File.Bytes += Text + (R.OneIn(20) && Section == 1 && Count == 1 ? "" : LineEnd(R));
    }
  }
  for (std::size_t Count = 0; Count < 6; ++Count) File.Keys.push_back(KeyName(M));
  if (Utf16) {
    // ASCII text as UTF-16, with characters beyond it in some values: ones
    // that the code page has, best fits and ones it lacks, and a lone
    // surrogate; none that becomes a byte of the syntax.
    static const std::vector<char16_t> Wide = {0x00E9, 0x0100, 0x4E00, 0x2019, 0x20AC, 0x00B5,
                                               0x30A2, 0xFF71, 0x0141, 0xD800, 0x3042};
    const bool BigEndian = R.OneIn(2);
    std::string Units = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto Put = [&](char16_t Unit) {
      const char High = static_cast<char>(Unit >> 8), Low = static_cast<char>(Unit & 0xFF);
      Units += BigEndian ? High : Low;
      Units += BigEndian ? Low : High;
    };
    for (std::size_t Index = 0; Index < File.Bytes.size(); ++Index) {
      Put(static_cast<unsigned char>(File.Bytes[Index]));
      if (File.Bytes[Index] == '=' && R.OneIn(3)) Put(R.Pick(Wide));
    }
    File.Bytes = Units;
  }
  return File;
}

struct Asked {
  bool Listing = false;
  std::string Section, Key, Default;
};

std::vector<Asked> Questions(Random& R, const RandomFile& File, const ProfileFile& Ours) {
  static const std::vector<std::string> Defaults = {"D", "dflt  ", "   ", "", "a b", std::string(3000, 'd')};
  std::vector<Asked> List;
  std::vector<std::string> Sections = File.Sections;
  Sections.push_back("absent");
  for (const std::string& Section : Sections) {
    const std::string Name = R.OneIn(3) ? OtherCase(R, Section) : Section;
    List.push_back({true, R.OneIn(8) ? " " + Name : Name, "", ""});
  }
  for (int Count = 0; Count < 10; ++Count) {
    const std::string Section = OtherCase(R, R.Pick(Sections));
    std::string Key;
    const std::vector<std::string_view> Listed = ListProfileKeys(Ours, Section).Names;
    if (!Listed.empty() && R.OneIn(2)) Key = std::string(Listed[R.Below(Listed.size())]);
    else Key = R.Pick(File.Keys);
    Key = OtherCase(R, Key);
    if (R.OneIn(6)) Key = Blanks(R) + Key + Blanks(R);
    List.push_back({false, R.OneIn(6) ? Blanks(R) + Section + Blanks(R) : Section, Key, R.Pick(Defaults)});
  }
  return List;
}

// The keys written in File, to be asked all at once, each with a default of
// its own.
std::vector<ProfileLookup> LookupsOf(const RandomFile& File) {
  static const std::vector<std::string_view> Defaults = {"D", "dflt  ", "   ", "", "a b"};
  std::vector<ProfileLookup> Lookups;
  for (std::size_t Key = 0; Key < File.Keys.size(); ++Key)
    Lookups.push_back({.Key = File.Keys[Key], .Default = Defaults[Key % Defaults.size()], .Text = {}});
  return Lookups;
}

// A listing up to its first empty name, when it has one.
std::string_view UpToEmptyName(std::string_view Block) {
  if (Block.starts_with('\0')) return {};
  const std::size_t Empty = Block.find("\0\0"sv);
  return Empty == std::string_view::npos ? Block : Block.substr(0, Empty + 1);
}

TEST(ProfileDifferential, OurReaderAnswersAsTheSystemReaderOnRandomFiles) {
  if (!SystemReaderPresent()) GTEST_SKIP() << "no GetPrivateProfileStringA to compare with on this system";
  const bool DoubleByte = DoubleByteCodePage();
  Random R(Seed);
  const TempFolder Folder;
  int Asks = 0, Failures = 0;
  for (int Index = 0; Index < FileCount && Failures < 10; ++Index) {
    const RandomFile File = MakeFile(R, DoubleByte);
    // A name of its own for every file: the system keeps files it has read
    // by name.
    const std::string Path = Folder.PathOf("case" + std::to_string(Index) + ".ini");
    WriteFile(Path, File.Bytes);
    const ProfileFile Ours = ReadProfileFile(Path);
    // The key list of each section looked up name by name, as the settings
    // read the groups, against the system's lookup of each name.
    for (const std::string& Section : File.Sections) {
      const std::vector<std::string_view> Keys = ListProfileKeys(Ours, Section).Names;
      for (std::size_t Key = 0; Key < Keys.size() && Key < 12 && Failures < 10; ++Key) {
        ++Asks;
        const std::string_view Text = ReadProfileText(Ours, Section, Keys[Key], "dflt");
        const std::string Theirs = SystemValue(Path, Section, std::string(Keys[Key]), "dflt");
        if (Text == Theirs) continue;
        ++Failures;
        ADD_FAILURE() << "seed " << Seed << ", file " << Index << " (" << Path << "): \"" << Shown(File.Bytes, 600)
                      << "\"\n  value of listed key " << Key << " of [" << Shown(Section, 600) << "] \""
                      << Shown(Keys[Key], 600) << "\"\n  ours:   \"" << Shown(Text, 600) << "\"\n  system: \""
                      << Shown(Theirs, 600) << "\"";
      }
    }
    // Many keys of one section at once, as the settings read "config",
    // against the system's lookup of each.
    for (const std::string& Section : File.Sections) {
      std::vector<ProfileLookup> Lookups = LookupsOf(File);
      ReadProfileTexts(Ours, FindProfileSection(Ours, Section), Lookups);
      for (std::size_t Key = 0; Key < Lookups.size() && Failures < 10; ++Key) {
        ++Asks;
        const std::string Theirs = SystemValue(Path, Section, File.Keys[Key], std::string(Lookups[Key].Default));
        if (Lookups[Key].Text == Theirs) continue;
        ++Failures;
        ADD_FAILURE() << "seed " << Seed << ", file " << Index << " (" << Path << "): \"" << Shown(File.Bytes, 600)
                      << "\"\n  value of [" << Shown(Section, 600) << "] \"" << Shown(File.Keys[Key], 600)
                      << "\" asked with the others\n  ours:   \"" << Shown(Lookups[Key].Text, 600)
                      << "\"\n  system: \"" << Shown(Theirs, 600) << "\"";
      }
    }
    for (const Asked& Question : Questions(R, File, Ours)) {
      ++Asks;
      const std::string Mine = Question.Listing
                                   ? ProfileKeyBlock(Ours, Question.Section)
                                   : std::string(ReadProfileText(Ours, Question.Section, Question.Key, Question.Default));
      const std::string Theirs = Question.Listing
                                     ? SystemKeyBlock(Path, Question.Section)
                                     : SystemValue(Path, Question.Section, Question.Key, Question.Default);
      if (Mine == Theirs || (Question.Listing && UpToEmptyName(Mine) != Mine && UpToEmptyName(Mine) == UpToEmptyName(Theirs)))
        continue;
      ++Failures;
      ADD_FAILURE() << "seed " << Seed << ", file " << Index << " (" << Path << "): \"" << Shown(File.Bytes, 600)
                    << "\"\n  "
                    << (Question.Listing ? "keys of [" + Shown(Question.Section, 600) + "]"
                                         : "value of [" + Shown(Question.Section, 600) + "] \"" + Shown(Question.Key, 600) +
                                               "\" default \"" + Shown(Question.Default, 40) + "\"")
                    << "\n  ours:   \"" << Shown(Mine, 600) << "\"\n  system: \"" << Shown(Theirs, 600) << "\"";
    }
  }
  EXPECT_GT(Asks, FileCount * 10);
}

// Where no system reader is present as well: many keys of one section
// asked at once give what one lookup a key gives, on the same random files,
// in every section and in one the file lacks.
TEST(ProfileDifferential, KeysAskedAtOnceAnswerAsOneLookupEach) {
  Random R(Seed);
  int Asks = 0;
  for (int Index = 0; Index < FileCount; ++Index) {
    RandomFile File = MakeFile(R, false);
    File.Keys.push_back(" " + File.Keys.front() + "\t");
    const ProfileFile Ours = ParseProfile(File.Bytes);
    std::vector<std::string> Sections = File.Sections;
    Sections.push_back("absent");
    for (const std::string& Section : Sections) {
      std::vector<ProfileLookup> Lookups = LookupsOf(File);
      ReadProfileTexts(Ours, FindProfileSection(Ours, Section), Lookups);
      for (std::size_t Key = 0; Key < Lookups.size(); ++Key, ++Asks)
        EXPECT_EQ(Lookups[Key].Text, ReadProfileText(Ours, Section, File.Keys[Key], Lookups[Key].Default))
            << "file " << Index << ": \"" << Shown(File.Bytes, 600) << "\"\n  [" << Shown(Section, 600) << "] \""
            << Shown(File.Keys[Key], 600) << "\"";
    }
  }
  EXPECT_GT(Asks, FileCount * 7);
}

}  // namespace
}  // namespace quorvel
