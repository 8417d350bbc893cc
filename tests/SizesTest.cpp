// The size texts of files, stepped by 1024 and by 1000 under a unit limit.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/PluginSettings.h"
#include "sizes/SizeValue.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#endif

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Creates files of exact sizes in a scratch folder and checks the text that GetSizeValue answers
// for them. Each test gets its own folder through the fixture, fills it with MakeFile, then passes
// the returned path and a PluginSettings of its own to GetSizeValue, so unit limit and labels vary
// without a configuration file. Paths that match no file by their exact name are asked for as
// well.
class Sizes : public testing::Test {
 protected:
  // A sparse file of Bytes bytes, so that a terabyte costs nothing on disk.
  std::string MakeFile(const std::string& Name, std::uintmax_t Bytes) const {
    const std::string Path = (Root / Name).string();
#ifdef _WIN32
    // The run-time library's resize_file stops short of a terabyte.
    const HANDLE File = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(File, INVALID_HANDLE_VALUE);
    // DeviceIoControl needs this variable because no OVERLAPPED is passed, though the count goes
    // unread.
    DWORD Returned = 0;
    // Marked sparse before the end is moved, so the range added below takes no disk space.
    DeviceIoControl(File, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &Returned, nullptr);
    LARGE_INTEGER End;
    End.QuadPart = static_cast<LONGLONG>(Bytes);
    // SetEndOfFile cuts or extends at the current file pointer, so the pointer has to move first.
    EXPECT_TRUE(SetFilePointerEx(File, End, nullptr, FILE_BEGIN) && SetEndOfFile(File));
    CloseHandle(File);
#else
    // The temporary stream creates the file, or empties an old one, and closes it at the
    // semicolon; resize_file needs an existing file.
    std::ofstream{Path, std::ios::binary};
    fs::resize_file(Path, Bytes);
#endif
    return Path;
  }

  TempFolder Scratch;
  // Declared after Scratch because its initializer reads Scratch's path, and members are
  // initialized in order of declaration.
  const fs::path Root = Scratch.Path();
};

TEST_F(Sizes, TextsOfFilesUnderEachUnitLimit) {
  struct Case { std::int64_t Bytes; int UnitLimit; const char* HexText; const char* DecText; };
  // Counts are cut, not rounded: 999999 / 1024 is 976.56 and gives "976 k". The limit is the last
  // unit index reached, so 5 * 1024^3 bytes stay at "5120 M" under 2 and become "5 G" under 4.
  const Case Cases[] = {
      // The default limit 2.
      {0, 2, "0 b", "0 b"},
      {999, 2, "999 b", "999 b"},
      {1000, 2, "1000 b", "1 k"},
      {1023, 2, "1023 b", "1 k"},
      {1024, 2, "1 k", "1 k"},
      {1536, 2, "1 k", "1 k"},
      {2047, 2, "1 k", "2 k"},
      {999999, 2, "976 k", "999 k"},
      {1048575, 2, "1023 k", "1 M"},
      {1048576, 2, "1 M", "1 M"},
      {5368709120, 2, "5120 M", "5368 M"},
      {1099511627776, 2, "1048576 M", "1099511 M"},
      // Both 32-bit halves of the size count.
      {4294967295, 2, "4095 M", "4294 M"},
      {4294967296, 2, "4096 M", "4294 M"},
      // "max" 5.
      {5368709120, 4, "5 G", "5 G"},
      {1099511627776, 4, "1 T", "1 T"},
      // "max" 1 or less.
      {5368709120, 0, "5368709120 b", "5368709120 b"},
      {1023, 0, "1023 b", "1023 b"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Bytes << " bytes, unit limit " << C.UnitLimit);
    // Sizes listed under two limits share a name; MakeFile then replaces the earlier file with one
    // of the same size.
    std::string Name = "f";
    Name += std::to_string(C.Bytes);
    const std::string Path = MakeFile(Name, static_cast<std::uintmax_t>(C.Bytes));
    PluginSettings Settings;
    Settings.UnitLimit = C.UnitLimit;
    for (const auto& [Field, Expected] : {std::pair{SizeHexField, C.HexText}, std::pair{SizeDecField, C.DecText}}) {
      const FieldAnswer Answer = GetSizeValue(Path, Field, 0, Settings);
      EXPECT_EQ(Answer.Code, FieldString);
      EXPECT_EQ(Answer.Text, Expected) << "field " << Field;
    }
  }
}

TEST_F(Sizes, LabelsComeFromTheSettingsAndAnEmptyOneKeepsTheSpace) {
  PluginSettings Settings;
  // Labels are used verbatim: the blank ending "MiB " survives into the "3 MiB " expected for 3 *
  // 1024 * 1024 bytes.
  Settings.UnitLabels = {"", "KiB", "MiB ", "G", "T"};
  const std::string Small = MakeFile("small", 1023);
  EXPECT_EQ(GetSizeValue(Small, SizeHexField, 0, Settings).Text, "1023 ");
  EXPECT_EQ(GetSizeValue(Small, SizeDecField, 0, Settings).Text, "1 KiB");
  EXPECT_EQ(GetSizeValue(MakeFile("large", 3145728), SizeHexField, 0, Settings).Text, "3 MiB ");
}

TEST_F(Sizes, PathsThatNameNoFileAreEmpty) {
  MakeFile("a.txt", 10);
  // A search would read these as wildcards and find a.txt.
  for (const char* Name : {"missing.txt", "*.txt", "a.tx?", "*"}) {
    SCOPED_TRACE(Name);
    const FieldAnswer Answer = GetSizeValue((Root / Name).string(), SizeHexField, 0, PluginSettings{});
    EXPECT_EQ(Answer.Code, FieldEmpty);
    EXPECT_EQ(Answer.Text, "");
  }
}

}  // namespace
}  // namespace quorvel
