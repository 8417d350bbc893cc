// The settings of a request as ReadPluginSettingsFrom builds them from a
// quorvel.ini, and the integer rule of the file. Each row writes its own
// file into a fresh temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "TestSupport.h"
#include "config/PluginSettings.h"
#include "config/Profile.h"
#include "config/SettingsReport.h"
#include "platform/Platform.h"

namespace quorvel {
namespace {

using namespace std::literals;
using GroupList = std::vector<std::pair<std::string, std::string>>;

// The groups become plain pairs of name and mask list, which EXPECT_EQ can compare and print as
// one list. Order and duplicates are kept, so a sorted or merged result fails.
GroupList GroupsOf(const PluginSettings& Settings) {
  GroupList Groups;
  for (const GroupEntry& Entry : Settings.Groups) Groups.emplace_back(Entry.Name, Entry.MaskList);
  return Groups;
}

void ExpectSettings(const PluginSettings& Got, const PluginSettings& Want) {
  EXPECT_EQ(Got.FallbackGroup, Want.FallbackGroup);
  EXPECT_EQ(Got.UnitLabels, Want.UnitLabels);
  EXPECT_EQ(Got.UnitLimit, Want.UnitLimit);
  EXPECT_EQ(Got.GroupFolders, Want.GroupFolders);
  EXPECT_EQ(Got.Threads, Want.Threads);
  EXPECT_EQ(GroupsOf(Got), GroupsOf(Want));
}

// The file exists only during this call: the result is built first, then Folder goes out of scope
// and removes it. A test that reads the same file twice needs a folder of its own.
PluginSettings ReadFromText(std::string_view Text) {
  const TempFolder Folder;
  const std::string Path = Folder.PathOf("quorvel.ini");
  WriteFile(Path, Text);
  return ReadPluginSettingsFrom(Path);
}

// What the limits cut from the groups of the file at Path, gathered as the
// settings are read; the settings are the same whether asked for or not.
GroupCuts CutsOf(const std::string& Path) {
  GroupCuts Cuts;
  const PluginSettings Settings = PluginSettingsOf(ReadProfileFile(Path), Cuts);
  ExpectSettings(Settings, ReadPluginSettingsFrom(Path));
  return Cuts;
}

// The expected groups, their texts written in place.
PluginSettings WithGroups(std::vector<GroupEntry> Groups) {
  // All but the groups stays at its default, so a row that uses this also checks that a [group]
  // section changes no other setting.
  PluginSettings Settings;
  Settings.Groups = std::move(Groups);
  return Settings;
}

// These rows call the parser directly, without a file, so they can hold texts that a profile line
// would not deliver unchanged, such as one with leading spaces or a zero byte.
TEST(ProfileInteger, DecimalAndHexadecimalTexts) {
  struct Case {
    std::string_view Text;
    // No value means that the text is refused, which differs from 0: "-0" must give 0, but "-"
    // must give nothing.
    std::optional<std::int32_t> Value;
  };
  // Decimal texts must fit a signed 32-bit integer, while prefixed ones may use all 32 bits and
  // are taken as two's complement: "2147483648" is refused, yet "$80000000" is the lowest value
  // and "$FFFFFFFF" is -1. Leading zeros do not count towards the limit. The lowest value is
  // written as -2147483647 - 1 because the literal 2147483648 does not fit an int. The sv suffix
  // on "12\0" keeps the zero byte in the length; a plain literal would end before it and read as
  // 12.
  const Case Cases[] = {
      // decimal
      {"0", 0}, {"7", 7}, {"007", 7}, {"-0", 0}, {"+4", 4}, {"-17", -17},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"000000000002147483647", 2147483647}, {"-00000000002147483648", -2147483647 - 1},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
      // the five prefixes
      {"$5", 5}, {"x5", 5}, {"X5", 5}, {"0x5", 5}, {"0X5", 5}, {"$aBcD", 0xABCD}, {"0x10", 16},
      {"$7FFFFFFF", 2147483647}, {"$80000000", -2147483647 - 1}, {"$FFFFFFFF", -1}, {"0xffffffff", -1},
      {"$0000000000000001", 1}, {"$100000000", std::nullopt}, {"x1FFFFFFFF", std::nullopt},
      // leading spaces, and only spaces, are skipped
      {"   5", 5}, {"  $10", 16}, {" -3", -3}, {"\t5", std::nullopt}, {"\v5", std::nullopt},
      // nothing may follow the digits
      {"5 ", std::nullopt}, {"5.", std::nullopt}, {"5x", std::nullopt}, {"1e3", std::nullopt},
      {"0x5g", std::nullopt}, {"$5 ", std::nullopt}, {"12\0"sv, std::nullopt},
      // no digits, or a sign before a prefix
      {"", std::nullopt}, {"   ", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {"$", std::nullopt}, {"x", std::nullopt}, {"0x", std::nullopt}, {"0X", std::nullopt},
      {"-$10", std::nullopt}, {"-0x10", std::nullopt}, {"+$1", std::nullopt}, {"- 5", std::nullopt},
      {"$-1", std::nullopt}, {"0 x5", std::nullopt}, {"$G", std::nullopt}, {"yes", std::nullopt},
  };
  for (const Case& C : Cases) {
    // The quotes in the trace make blanks at either end of a failing text visible.
    SCOPED_TRACE(testing::Message() << "text \"" << C.Text << '"');
    EXPECT_EQ(ParseProfileInteger(C.Text), C.Value);
  }
}

TEST(Settings, EveryKeyAndItsDefault) {
  struct Case {
    const char* Title;
    std::string File;
    PluginSettings Expected;
  };
  PluginSettings Everything;
  Everything.FallbackGroup = "other";
  Everything.UnitLabels = {"B", "KiB", "MiB", "GiB", "TiB"};
  Everything.UnitLimit = 4;
  Everything.GroupFolders = true;
  Everything.Threads = 4;
  Everything.Groups = {{"Pictures", "*.jpg;*.png"}};

  PluginSettings EmptyTexts;
  EmptyTexts.FallbackGroup = "";
  EmptyTexts.UnitLabels = {"", "k", "", "G", "T"};

  PluginSettings Cut;
  Cut.FallbackGroup = std::string(2047, 'z');

  PluginSettings AfterBigLine;
  AfterBigLine.FallbackGroup = "after";
  PluginSettings AfterBigFile;
  AfterBigFile.FallbackGroup = "end";

  const Case Cases[] = {
      {"an empty file", "", PluginSettings{}},
      {"other sections and keys are never read",
       "[other]\nlast=no\n[config]\nLAST2=no\nunknown=1\n", PluginSettings{}},
      {"every key of config, and one group",
       "[config]\nlast=other\nbyte=B\nkilo=KiB\nmega=MiB\ngiga=GiB\ntera=TiB\nmax=5\ndirectory=1\nthreads=4\n"
       "[group]\nPictures=*.jpg;*.png\n",
       Everything},
      {"keys are found in any case", "[CONFIG]\nLast=other\nBYTE=B\nKilo=KiB\nMEGA=MiB\ngIGA=GiB\nTera=TiB\n"
       "MAX=5\nDirectory=1\nThreads=$4\n[Group]\nPictures=*.jpg;*.png\n",
       Everything},
      {"a group section alone", "[group]\nPictures=*.jpg;*.png\nDocs=*.txt\n",
       WithGroups({{"Pictures", "*.jpg;*.png"}, {"Docs", "*.txt"}})},
      {"an empty last and empty labels are empty, not the default",
       "[config]\nlast=\nbyte=\nmega=   \n", EmptyTexts},
      {"groups in file order, never sorted", "[group]\nC=*.c\nA=*.a\nB=*.b\n",
       WithGroups({{"C", "*.c"}, {"A", "*.a"}, {"B", "*.b"}})},
      {"an empty group value is an empty mask list; a line without '=' is no group",
       "[group]\nEmpty=\nNoEquals\nOther=x\n", WithGroups({{"Empty", ""}, {"Other", "x"}})},
      {"two groups of one name in two cases both look up the first",
       "[group]\nPictures=*.jpg;*.png\npictures=*.gif\n",
       WithGroups({{"Pictures", "*.jpg;*.png"}, {"pictures", "*.jpg;*.png"}})},
      {"a group whose first line has no '=' takes \"*.*\"", "[group]\nAll\nAll=*.txt\n",
       WithGroups({{"All", "*.*"}})},
      {"the listing ends at an empty name", "[group]\nA=*.a\n=*.b\nC=*.c\n", WithGroups({{"A", "*.a"}})},
      {"comments are no groups", "[group]\n;Old=*.bak\nNew=*.new\n", WithGroups({{"New", "*.new"}})},
      {"a group name that a zero byte leaves ending in a blank is looked up trimmed",
       "[group]\nc=*.c\n c \0x=*.x\n"s, WithGroups({{"c", "*.c"}, {"c ", "*.c"}})},
      {"values of 2048 bytes or more keep their first 2047",
       "[config]\nlast=" + std::string(3000, 'z') + "\n", Cut},
      {"a line of 1 MB is read past",
       "[config]\n" + std::string(1 << 20, 'j') + "\nlast=after\n", AfterBigLine},
      {"a file of 10 MB is read to its end",
       std::string(10 << 20, '\n') + "[config]\nlast=end\n", AfterBigFile},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    ExpectSettings(ReadFromText(C.File), C.Expected);
  }
}

TEST(Settings, UnitLimitFromMax) {
  struct Case {
    std::string_view Line;
    int UnitLimit;
  };
  // What max reads as where its text is no integer: its default's limit.
  const int Default = UnitLimitOf(ConfigSettings[MaxKey].IntegerDefault);
  const Case Cases[] = {
      {"max=-2147483648", 0}, {"max=-5", 0}, {"max=0", 0}, {"max=1", 0}, {"max=2", 1}, {"max=3", 2},
      {"max=4", 3}, {"max=5", 4}, {"max=6", 4}, {"max=2147483647", 4},
      // texts as the reader delivers them; quotes keep blanks in the value
      {"max=+4", 3}, {"max=0x5", 4}, {"max=0X5", 4}, {"max=$5", 4}, {"max=x5", 4}, {"max=X5", 4},
      {"max=\"  5\"", 4}, {"max=\"5 \"", Default}, {"max=5.", Default}, {"max=5x", Default}, {"max=\"\t5\"", Default},
      {"max=2147483648", Default}, {"max=$FFFFFFFF", 0}, {"max=", Default}, {"max=four", Default}, {"nomax=5", Default},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(ReadFromText("[config]\n" + std::string(C.Line) + "\n").UnitLimit, C.UnitLimit);
  }
}

TEST(Settings, GroupFoldersFromDirectory) {
  struct Case {
    std::string_view Line;
    bool GroupFolders;
  };
  const bool Default = ConfigSettings[DirectoryKey].IntegerDefault != 0;
  const Case Cases[] = {
      {"other=1", Default}, {"directory=", Default}, {"directory=0", false}, {"directory=$0", false},
      {"directory=yes", Default}, {"directory=1", true}, {"directory=-1", true}, {"directory=$10", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(ReadFromText("[config]\n" + std::string(C.Line) + "\n").GroupFolders, C.GroupFolders);
  }
}

// Each key of the table is read under its own name, into its own setting,
// and the settings made by no reading hold the table's defaults.
TEST(Settings, EachKeyOfTheTableSetsItsOwnSetting) {
  const PluginSettings Defaults;
  for (std::size_t Index = 0; Index < ConfigKeyCount; ++Index) {
    const ConfigKey Key = ConfigKey(Index);
    const ConfigSetting& Row = ConfigSettings[Key];
    SCOPED_TRACE(std::string(Row.Key));
    if (Row.Kind == ConfigKind::Text) {
      EXPECT_EQ(TextSettingOf(Defaults, Key), Row.TextDefault);
      const PluginSettings Read = ReadFromText("[config]\n" + std::string(Row.Key) + "=set\n");
      EXPECT_EQ(TextSettingOf(Read, Key), "set");
      for (std::size_t Other = 0; Other < ConfigKeyCount; ++Other) {
        if (Other != Index && ConfigSettings[Other].Kind == ConfigKind::Text) {
          EXPECT_EQ(TextSettingOf(Read, ConfigKey(Other)), ConfigSettings[Other].TextDefault);
        }
      }
    }
  }
  EXPECT_EQ(Defaults.UnitLimit, UnitLimitOf(ConfigSettings[MaxKey].IntegerDefault));
  EXPECT_EQ(Defaults.GroupFolders, ConfigSettings[DirectoryKey].IntegerDefault != 0);
  EXPECT_EQ(ReadFromText("[config]\nmax=1\n").UnitLimit, 0);
  EXPECT_EQ(ReadFromText("[config]\ndirectory=7\n").GroupFolders, true);
}

// Both versions are written to one path on purpose: a reader that remembered the file by its name
// would answer "first" again.
TEST(Settings, AnEditShowsAtTheNextRead) {
  const TempFolder Folder;
  const std::string Path = Folder.PathOf("quorvel.ini");
  const std::string_view Edited = "[config]\nlast=second\nmax=5\n[group]\nB=*.b\n";
  WriteFile(Path, "[config]\nlast=first\n[group]\nA=*.a\n");
  EXPECT_EQ(ReadPluginSettingsFrom(Path).FallbackGroup, "first");

  WriteFile(Path, Edited);
  // The second result must hold B alone; a group A here would mean that something of the first
  // read was carried over.
  const PluginSettings Second = ReadPluginSettingsFrom(Path);
  EXPECT_EQ(Second.FallbackGroup, "second");
  EXPECT_EQ(Second.UnitLimit, 4);
  EXPECT_EQ(GroupsOf(Second), (GroupList{{"B", "*.b"}}));

  // Reading never changes the file.
  std::ifstream Reread(Path, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string Bytes((std::istreambuf_iterator<char>(Reread)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Bytes, Edited);
}

TEST(Settings, FilesThatCannotBeReadGiveDefaults) {
  enum class Make { Nothing, Folder, Bytes };
  struct Case {
    const char* Title;
    Make What;
    std::string Bytes;
  };
  // 4096 rounds of all 256 byte values make 1 MB that includes zero bytes, line ends, brackets and
  // equals signs.
  std::string Binary;
  for (int Round = 0; Round < 4096; ++Round)
    for (int Byte = 0; Byte < 256; ++Byte) Binary.push_back(static_cast<char>(Byte));
  // The row of 10 MB ends in a well-formed "last=x", which must still be ignored because no
  // section comes before it.
  const Case Cases[] = {
      {"no file", Make::Nothing, ""},
      {"a folder named quorvel.ini", Make::Folder, ""},
      {"a binary file", Make::Bytes, Binary},
      {"10 MB without a section", Make::Bytes, std::string(10 << 20, 'x') + "\nlast=x\n"},
      {"one line of 1 MB", Make::Bytes, std::string(1 << 20, 'j')},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    const TempFolder Folder;
    const std::string Path = Folder.PathOf("quorvel.ini");
    // For Make::Nothing neither branch runs, and the path names nothing in an empty folder.
    if (C.What == Make::Folder) std::filesystem::create_directory(Path);
    if (C.What == Make::Bytes) WriteFile(Path, C.Bytes);
    ExpectSettings(ReadPluginSettingsFrom(Path), PluginSettings{});
  }
}

// A file of 4 GiB reads as empty, and is not read: a sparse one, its
// settings at the start.
TEST(Settings, AFileOf4GiBOrMoreReadsAsEmpty) {
  const TempFolder Folder;
  const std::string Path = Folder.PathOf("quorvel.ini");
  WriteFile(Path, "[config]\nlast=big\n");
  std::error_code Failed;
  std::filesystem::resize_file(Path, ProfileSizeLimit + 1, Failed);
  if (Failed) GTEST_SKIP() << "no sparse file of 4 GiB here: " << Failed.message();
  ExpectSettings(ReadPluginSettingsFrom(Path), PluginSettings{});
}

#ifndef _WIN32
// What is no regular file reads as absent and is never read: a FIFO that a
// writer filled keeps every byte, and a link to a device gives the defaults.
TEST(Settings, AFifoOrADeviceReadsAsAbsentAndIsNeverRead) {
  const TempFolder Folder;
  const std::string Path = Folder.PathOf("quorvel.ini");
  ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0);
  const int Writer = open(Path.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(Writer, 0);
  const std::string_view Written = "[config]\nlast=fifo\n";
  ASSERT_EQ(write(Writer, Written.data(), Written.size()), static_cast<ssize_t>(Written.size()));
  ExpectSettings(ReadPluginSettingsFrom(Path), PluginSettings{});
  char Left[64] = {};
  EXPECT_EQ(read(Writer, Left, sizeof Left), static_cast<ssize_t>(Written.size()));
  EXPECT_EQ(std::string_view(Left, Written.size()), Written);
  close(Writer);

  const std::string Device = Folder.PathOf("device.ini");
  std::filesystem::create_symlink("/dev/zero", Device);
  ExpectSettings(ReadPluginSettingsFrom(Device), PluginSettings{});
}
#endif

// "[group]" with the keys Name(0) to Name(Count - 1), each with Value(Index).
template <typename NameOf, typename ValueOf>
std::string GroupKeys(int Count, NameOf Name, ValueOf Value) {
  std::string File = "[group]\n";
  for (int Index = 0; Index < Count; ++Index) File += Name(Index) + "=" + Value(Index) + "\n";
  return File;
}

// Format must take exactly one int, and the result is cut to 31 characters. "%04d" gives names of
// equal length for indexes up to 9999, which the byte counts of the listing test rely on.
std::string Numbered(const char* Format, int Index) {
  char Text[32];
  std::snprintf(Text, sizeof Text, Format, Index);
  return Text;
}

// The listing holds 16,382 bytes of names, each with its zero byte. The name
// that the limit cuts short names no key of the file and is no group; the
// names after it are no groups either.
TEST(Settings, TheListingLimitLeavesOutTheCutNameAndAllAfterIt) {
  struct Case {
    const char* Title;
    std::string File;
    std::size_t Groups;
    std::pair<std::string, std::string> Last;  // the last group
    std::size_t LeftOut;
  };
  const std::string Long16382(16382, 'a'), Long16383(16383, 'a');
  const Case Cases[] = {
      // 8 bytes a name: 2047 whole names, and "key2047" would be cut to "key204".
      {"2100 names of 7 bytes", GroupKeys(2100, [](int I) { return Numbered("key%04d", I); },
                                          [](int I) { return Numbered("*.%d", I); }),
       2047, {"key2046", "*.2046"}, 53},
      // 6 bytes a name: 2730 whole names, and "G2731" would be cut to "G2",
      // a group of "*.*" that took every name with a dot.
      {"5000 names of 5 bytes", GroupKeys(5000, [](int I) { return Numbered("G%04d", I + 1); },
                                          [](int I) { return Numbered("*.e%04d", I + 1); }),
       2730, {"G2730", "*.e2730"}, 2270},
      {"one name of 16,383 bytes is cut", "[group]\n" + Long16383 + "=*.x\n", 0, {}, 1},
      {"one name of 16,382 bytes is whole, though its zero byte is lost", "[group]\n" + Long16382 + "=*.x\nb=*.b\n",
       1, {Long16382, "*.x"}, 1},
      {"a whole name that ends the listing leaves no cut name", "[group]\n" + std::string(16381, 'a') + "=*.x\nb=*.b\n",
       1, {std::string(16381, 'a'), "*.x"}, 1},
      {"the keys after an empty name are no groups and are not counted", "[group]\nA=*.a\n=*.e\nB=*.b\n", 1, {"A", "*.a"}, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    const TempFolder Folder;
    const std::string Path = Folder.PathOf("quorvel.ini");
    WriteFile(Path, C.File);
    const GroupList Groups = GroupsOf(ReadPluginSettingsFrom(Path));
    ASSERT_EQ(Groups.size(), C.Groups);
    if (!Groups.empty()) {
      EXPECT_EQ(Groups.back(), C.Last);
    }
    const GroupCuts Cuts = CutsOf(Path);
    EXPECT_EQ(Cuts.GroupsLeftOut, C.LeftOut);
    EXPECT_TRUE(Cuts.ShortLists.empty());
  }
}

// A mask list is read up to 2,047 bytes; only the masks that lie whole within
// them are kept, and the piece at the cut is no mask.
TEST(Settings, AMaskListOverTheValueLimitKeepsItsWholeMasks) {
  struct Case {
    const char* Title;
    std::string List;
    std::optional<std::string> Kept;  // nothing: no mask is whole, so there is no group
    std::size_t MasksKept, MasksLost;
  };
  const std::string X2041(2041, 'x'), A2047(2047, 'a');
  const Case Cases[] = {
      {"a cut right after a '*' leaves no \"*\"", "*.a;" + X2041 + ";*.zip;*.b", "*.a;" + X2041, 2, 2},
      {"a ';' just past the limit ends a whole mask", A2047 + ";*.b", A2047, 1, 1},
      {"a ';' as the last byte kept ends a whole mask and leaves no empty one",
       std::string(2046, 'a') + ";*.b", std::string(2046, 'a'), 1, 1},
      {"a list of one long mask keeps none", std::string(3000, 'm'), std::nullopt, 0, 1},
      {"a quoted list is cut in its content", "\"*.a;" + X2041 + ";*.zip\"", "*.a;" + X2041, 2, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    const TempFolder Folder;
    const std::string Path = Folder.PathOf("quorvel.ini");
    WriteFile(Path, "[group]\nFirst=*.f\nLong=" + C.List + "\nlong=*.other\nLast=*.l\n");
    const std::string Kept = C.Kept.value_or("");
    GroupList Expected = {{"First", "*.f"}};
    if (C.Kept) Expected.insert(Expected.end(), {{"Long", Kept}, {"long", Kept}});
    Expected.push_back({"Last", "*.l"});
    EXPECT_EQ(GroupsOf(ReadPluginSettingsFrom(Path)), Expected);
    // Both keys of the name look up the first one's list, and both lose masks.
    const GroupCuts Cuts = CutsOf(Path);
    EXPECT_EQ(Cuts.GroupsLeftOut, 0u);
    ASSERT_EQ(Cuts.ShortLists.size(), 2u);
    for (std::size_t Index = 0; Index < 2; ++Index) {
      const GroupCuts::ShortList& Short = Cuts.ShortLists[Index];
      // The lines of the reading: [group] is line 0, First line 1.
      EXPECT_EQ(Short.Line, Index + 2);
      EXPECT_EQ(Short.Name, Index == 0 ? "Long" : "long");
      EXPECT_EQ(Short.MasksKept, C.MasksKept);
      EXPECT_EQ(Short.MasksLost, C.MasksLost);
    }
  }
}

}  // namespace
}  // namespace quorvel
