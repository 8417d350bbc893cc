/*
 * Checks how a path is turned into a group name, from cutting mask lists apart to the text the
 * field returns. The grouping rows go through one fixture, which maps a Windows-style path into a
 * temporary folder, asks GetGroupValue about it and compares the text. Whether the entry on disk
 * is a folder decides which rule applies, so entries have to exist before the query. The name-part
 * tests work on plain strings instead and choose their expectations by the platform's separators.
 */
#include "grouping/GroupValue.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>
#include <fstream>

#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

TEST(SplitMaskList, CutsAtEverySemicolonAndTrimsNothing) {
  struct Case { std::string_view List; std::vector<std::string_view> Masks; };
  // The list yields one piece more than it has semicolons, empty pieces included: "a;;b" has two
  // and gives three, and an empty list still gives one empty mask.
  const Case Cases[] = {
      {"*.txt;*.doc", {"*.txt", "*.doc"}},
      {"*.txt;", {"*.txt", ""}},
      {"a;;b", {"a", "", "b"}},
      {";", {"", ""}},
      {"", {""}},
      {"*.txt; *.doc", {"*.txt", " *.doc"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.List);
    EXPECT_EQ(SplitMaskList(C.List), C.Masks);
  }
}

// A small tree standing in for "C:\work": paths in the rows are written the
// Windows way and moved below a fresh temporary folder with the platform's
// separator, so the same rows run on every platform.
class GroupField : public testing::Test {
 protected:
  // Only "work" is created; paths under "C:\gone" stay missing, which is how the rows ask about
  // entries that do not exist.
  void SetUp() override { fs::create_directories(Root / "work"); }

  // "C:\work\x" becomes "<root>/work/x" (or with "\" under Windows).
  std::string Place(std::string_view WindowsPath) const {
    std::string Path = Root.string();
    // Skips the two characters of "C:", so a path passed in must have at least that many or substr
    // throws.
    for (char Byte : WindowsPath.substr(2)) Path += Byte == '\\' ? ChildSeparator() : Byte;
    return Path;
  }

  // The order matters to the tests, which change groups by index: Texts is 1 and Archives is 2.
  static PluginSettings ExampleSettings() {
    PluginSettings Settings;
    Settings.Groups = {{"Pictures", "*.jpg;*.png"}, {"Texts", "*.txt;read*"}, {"Archives", "*.zip"}};
    return Settings;
  }

  std::string GroupOf(std::string_view WindowsPath, const PluginSettings& Settings) const {
    FieldAnswer Answer = GetGroupValue(Place(WindowsPath).c_str(), Settings);
    EXPECT_EQ(Answer.Code, FieldString);
    return Answer.Text;
  }

  // Must stay declared before Root, because members are initialized in declaration order and Root
  // takes its path from here.
  TempFolder Scratch;
  const fs::path Root = Scratch.Path();
};

TEST_F(GroupField, ExampleSection) {
  enum Change { Plain, Folders, LastOther, LastEmpty, WorkFirst, BlankAfterSemicolon, TrailingSemicolon, EmptyGroup };
  enum Entry { File, Folder, Nothing };
  struct Case { Change Setup; Entry Kind; const char* Path; const char* Group; };
  // Missing paths are grouped by the file rule. For "C:\gone\" the name part is empty, so
  // "*.txt;read*;" fits through its empty last mask and gives Texts, while the same mask leaves
  // photo.JPG in Pictures.
  const Case Cases[] = {
      {Plain, File, R"(C:\work\photo.JPG)", "Pictures"},  // a to z fold
      {Plain, File, R"(C:\work\readme.txt)", "Texts"},  // fits both masks of Texts
      {Plain, File, R"(C:\work\report.zip)", "Archives"},
      {Plain, File, R"(C:\work\readme.zip)", "Archives"},  // Texts by "read*", then Archives: the last wins
      {Plain, File, R"(C:\work\readme)", "Texts"},
      {Plain, File, R"(C:\work\Makefile)", "z"},
      {LastOther, File, R"(C:\work\Makefile)", "~other"},
      {LastEmpty, File, R"(C:\work\Makefile)", ""},
      {Plain, Folder, R"(C:\work\pics)", ""},
      {Plain, Folder, R"(C:\work\pics.zip)", ""},
      {Plain, Nothing, R"(C:\gone\notes.txt)", "Texts"},
      {Plain, Nothing, R"(C:\gone\)", "z"},
      {Folders, Folder, R"(C:\work\pics.zip)", "Archives"},
      {Folders, Folder, R"(C:\work\pics)", "z"},
      {Folders, Folder, R"(C:\work\readme.txt)", "Texts"},
      {Folders, Folder, R"(C:\work\readme)", "z"},  // "read*" would have to fit the whole path
      {Folders, File, R"(C:\work\readme.zip)", "Archives"},  // files still take the last group
      {WorkFirst, Folder, R"(C:\work\pics.zip)", "Work"},  // for folders the first fitting group wins
      {WorkFirst, File, R"(C:\work\report.zip)", "Archives"},  // the name part holds no folder
      {BlankAfterSemicolon, File, R"(C:\work\a.log)", "z"},
      {BlankAfterSemicolon, File, R"(C:\work\a.txt)", "Texts"},
      {TrailingSemicolon, Nothing, R"(C:\gone\)", "Texts"},
      {TrailingSemicolon, File, R"(C:\work\photo.JPG)", "Pictures"},
      {EmptyGroup, Nothing, R"(C:\gone\)", "Nameless"},
      {EmptyGroup, File, R"(C:\work\Makefile)", "z"},
  };
  for (const Case& C : Cases) {
    // The setup prints as its enum number, so a failure with "setup 4" means WorkFirst.
    SCOPED_TRACE(testing::Message() << C.Path << " setup " << C.Setup);
    PluginSettings Settings = ExampleSettings();
    const std::string WorkMask = Place(R"(C:\work\*)");
    switch (C.Setup) {
      case Plain: break;
      case Folders: Settings.GroupFolders = true; break;
      case LastOther: Settings.FallbackGroup = "~other"; break;
      case LastEmpty: Settings.FallbackGroup = ""; break;
      case WorkFirst:
        Settings.GroupFolders = true;
        // Index 2 puts Work just ahead of Archives. The folder pics.zip fits both, so the answer
        // Work shows that the earlier group wins.
        Settings.Groups.insert(Settings.Groups.begin() + 2, {"Work", WorkMask});
        break;
      case BlankAfterSemicolon: Settings.Groups[1].MaskList = "*.txt; *.log"; break;
      case TrailingSemicolon: Settings.Groups[1].MaskList = "*.txt;read*;"; break;
      case EmptyGroup: Settings.Groups.push_back({"Nameless", ""}); break;
    }
    const fs::path Made = Place(C.Path);
    if (C.Kind == Folder) fs::create_directories(Made);
    // The temporary stream closes at the end of this statement, so the file is not held open
    // during the query or the removal.
    if (C.Kind == File) std::ofstream(Made) << "x";
    EXPECT_EQ(GroupOf(C.Path, Settings), C.Group);
    // Later rows reuse paths as another kind: readme.txt is first a file, then a folder, and
    // create_directories would fail on a leftover file.
    if (C.Kind != Nothing) fs::remove(Made);
  }
}

TEST_F(GroupField, NamesComeBackByteForByteAndStarDotStarNeedsADot) {
  PluginSettings Settings;
  Settings.Groups = {{"  Mixed Case\xE9 ", "*.*"}};
  EXPECT_EQ(GroupOf(R"(C:\gone\Makefile)", Settings), "z");
  EXPECT_EQ(GroupOf(R"(C:\gone\photo.JPG)", Settings), "  Mixed Case\xE9 ");
}

TEST_F(GroupField, MalformedMaskAnywhereFailsEveryMatchedRequest) {
  PluginSettings Settings = ExampleSettings();
  Settings.Groups[2].MaskList = "*.zip;[]";
  // Pictures fits before the malformed mask is reached: it fails all the same.
  EXPECT_THROW(GetGroupValue(Place(R"(C:\work\photo.JPG)").c_str(), Settings), EMaskException);
  // SetUp made this folder, so the same path gives an empty text here and throws once GroupFolders
  // is on.
  EXPECT_EQ(GroupOf(R"(C:\work)", Settings), "");  // ungrouped folders try no mask
  Settings.GroupFolders = true;
  EXPECT_THROW(GetGroupValue(Place(R"(C:\work)").c_str(), Settings), EMaskException);
}

TEST(NamePart, FollowsThePlatformSeparators) {
  const LeadByteSet NoLeadBytes;
  if (PathSeparators() == "/") {
    EXPECT_EQ(NamePart("/work/notes.txt", NoLeadBytes), "notes.txt");
    EXPECT_EQ(NamePart("C:\\work\\notes.txt", NoLeadBytes), "C:\\work\\notes.txt");
    EXPECT_EQ(NamePart("/gone/", NoLeadBytes), "");
    return;
  }
  EXPECT_EQ(NamePart("C:\\work\\notes.txt", NoLeadBytes), "notes.txt");
  EXPECT_EQ(NamePart("C:notes.txt", NoLeadBytes), "notes.txt");
  // Here the cut falls after the colon, since "/" does not separate under Windows.
  EXPECT_EQ(NamePart("C:/work/readme.md", NoLeadBytes), "/work/readme.md");
  EXPECT_EQ(NamePart("C:\\gone\\", NoLeadBytes), "");
}

TEST(NamePart, BackslashAsTrailByteIsNoSeparator) {
  if (PathSeparators() == "/") GTEST_SKIP() << "\"\\\" is no separator on this platform";
  // Marks 0x81 to 0x9F and 0xE0 to 0xFC as lead bytes, so the result does not depend on the code
  // page of the machine running the test.
  LeadByteSet CodePage932;
  for (unsigned Byte = 0x81; Byte <= 0x9F; ++Byte) CodePage932[Byte] = true;
  for (unsigned Byte = 0xE0; Byte <= 0xFC; ++Byte) CodePage932[Byte] = true;
  // 0x83 0x5C is one character whose second byte is "\".
  EXPECT_EQ(NamePart("C:\\work\\\x83\\.txt", CodePage932), "\x83\\.txt");
  EXPECT_EQ(NamePart("C:\\work\\\x83\x83\\x.txt", CodePage932), "x.txt");  // an even run: "\" stands alone
  // The same bytes as in the first check, but with no lead bytes the "\" separates and only ".txt"
  // remains.
  EXPECT_EQ(NamePart("C:\\work\\\x83\\.txt", LeadByteSet{}), ".txt");
}

TEST(NamePart, UsesTheUserCodePage) {
  if (PathSeparators() == "/" || !UserLeadBytes()[0x83])
    GTEST_SKIP() << "needs Windows with a double-byte ANSI code page";
  PluginSettings Settings;
  Settings.Groups = {{"Katakana", "\x83\\*"}};
  // GetGroupValue is given no lead-byte set, so it has to use the user's own. If it cut at the
  // trail byte, the name would be ".txt" and the mask, which starts with 0x83, would not fit.
  EXPECT_EQ(GetGroupValue("C:\\gone\\\x83\\.txt", Settings).Text, "Katakana");
}

}  // namespace
}  // namespace quorvel
