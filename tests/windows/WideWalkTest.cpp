// Folder totals of trees that only the wide calls can make on Windows: paths
// past 260 characters, names outside the ANSI code page, and names that end
// in a dot or a blank. Each tree is made and taken down through "\\?\"
// paths, which the system passes on as they are.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "plugin/Exports.h"
#include "sizes/FolderTotal.h"

namespace quorvel {
namespace {

std::wstring Wide(const std::string& Ansi) {
  const int Length = MultiByteToWideChar(CP_ACP, 0, Ansi.data(), static_cast<int>(Ansi.size()), nullptr, 0);
  std::wstring Text(static_cast<std::size_t>(Length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Ansi.data(), static_cast<int>(Ansi.size()), Text.data(), Length);
  return Text;
}

// Whether the ANSI code page has no character for some part of Name, so
// that an "A" listing could not give it back.
bool OutsideAnsiCodePage(const std::wstring& Name) {
  BOOL Lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Name.data(), static_cast<int>(Name.size()), nullptr, 0, nullptr,
                      &Lost);
  return Lost != FALSE;
}

// The total of Root on one thread, and shared among 2 and among 8 threads
// that hand folders over from the first, is Expected.
void ExpectTotal(const std::string& Root, std::int64_t Expected) {
  for (const unsigned Threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(testing::Message() << Threads << " threads");
    EXPECT_EQ(Threads == 1 ? FolderTotal(Root, 1) : SharedFolderTotal(Root, Threads, 0), Expected);
  }
}

// A tree below a fresh folder of the temporary folder, named and taken down
// by "\\?\" paths only.
class WideWalk : public testing::Test {
 protected:
  void SetUp() override {
    char Temp[MAX_PATH + 1];
    const DWORD Length = GetTempPathA(sizeof Temp, Temp);
    ASSERT_GT(Length, 0u);
    ASSERT_LT(Length, sizeof Temp);
    Root = std::string(Temp, Length) + "quorvel-wide-" + std::to_string(std::random_device{}());
    ASSERT_TRUE(CreateDirectoryA(Root.c_str(), nullptr));
    WideRoot = L"\\\\?\\" + Wide(Root);
  }
  void TearDown() override { RemoveTree(WideRoot); }

  // Relative uses "\" between names.
  std::wstring At(const std::wstring& Relative) const { return Relative.empty() ? WideRoot : WideRoot + L"\\" + Relative; }
  void Folder(const std::wstring& Relative) const {
    ASSERT_TRUE(CreateDirectoryW(At(Relative).c_str(), nullptr)) << "error " << GetLastError();
  }
  void File(const std::wstring& Relative, std::int64_t Bytes) const {
    const HANDLE Made = CreateFileW(At(Relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(Made, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    LARGE_INTEGER End;
    End.QuadPart = Bytes;
    const bool Sized = SetFilePointerEx(Made, End, nullptr, FILE_BEGIN) && SetEndOfFile(Made);
    CloseHandle(Made);
    ASSERT_TRUE(Sized);
  }

  static void RemoveTree(const std::wstring& Path) {
    WIN32_FIND_DATAW Data;
    const HANDLE Search = FindFirstFileW((Path + L"\\*").c_str(), &Data);
    if (Search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring Name = Data.cFileName;
        if (Name == L"." || Name == L"..") continue;
        const std::wstring Child = Path + L"\\" + Name;
        if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(Child);
        else
          DeleteFileW(Child.c_str());
      } while (FindNextFileW(Search, &Data));
      FindClose(Search);
    }
    RemoveDirectoryW(Path.c_str());
  }

  std::string Root;
  std::wstring WideRoot;
};

TEST_F(WideWalk, TreesPastTwoHundredSixtyCharactersTotalExactly) {
  // Chains of folders, one file in each, the n-th holding n * Step bytes.
  struct Case { const char* Title; std::size_t NameLength; int Levels; std::int64_t Step; };
  const Case Cases[] = {
      {"12 folders of 38-character names, about 480 characters deep", 38, 12, 1000},
      // Under Wine a path ends at the 4096 bytes of its Linux path, where no
      // call makes or lists a folder any more.
      {"15 folders of 200-character names, about 3,000 characters deep", 200, 15, 100},
      {"300 folders of 2-character names, about 900 characters deep", 2, 300, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    TearDown();
    SetUp();
    std::wstring Relative;
    std::int64_t Expected = 0;
    for (int Level = 1; Level <= C.Levels; ++Level) {
      Relative += (Relative.empty() ? L"" : L"\\") + std::wstring(C.NameLength, static_cast<wchar_t>(L'a' + Level % 26));
      Folder(Relative);
      File(Relative + L"\\file.bin", Level * C.Step);
      Expected += Level * C.Step;
    }
    ASSERT_GT(At(Relative).size(), 260u + 4u);
    ExpectTotal(Root, Expected);
  }
}

TEST_F(WideWalk, SubFoldersNamedOutsideTheAnsiCodePageCount) {
  // Beside a plain sub-folder of 300 bytes, each case's name is given to a
  // sub-folder of 5000 bytes and to a file of 7000 bytes; a file and a folder
  // of one tree may not share a name, so the file's name ends in ".bin".
  // Which names the code page lacks depends on it: Cyrillic is outside 1252
  // but inside 932, Hangul and a character beyond 16 bits outside both.
  const wchar_t* Names[] = {
      L"\u0416\u0443\u043a \u043f\u0430\u043f\u043a\u0430",  // Cyrillic "Жук папка"
      L"\ud55c\uae00 \ud3f4\ub354",                          // Hangul
      L"\u03a9\u03bc\u03ad\u03b3\u03b1",                     // Greek
      L"box \U0001F4C1",                                     // a character of two UTF-16 units
  };
  int Outside = 0;
  for (const wchar_t* Name : Names) {
    const std::wstring Folder = Name;
    SCOPED_TRACE(testing::Message() << "name of " << Folder.size() << " UTF-16 units, code page " << GetACP());
    TearDown();
    SetUp();
    if (OutsideAnsiCodePage(Folder)) ++Outside;
    this->Folder(L"plain");
    File(L"plain\\x", 300);
    this->Folder(Folder);
    File(Folder + L"\\inside", 5000);
    File(Folder + L".bin", 7000);
    ExpectTotal(Root, 12300);
    // What the host is told: the total as Size (Dec) in bytes needs "max" 1,
    // which these tests do not set, so they ask FolderTotal and check the
    // text of the request only where it fits the default labels.
    const ValueReply Size = AskValue(Root, 2, 0);
    EXPECT_EQ(Size.Code, 8);
    EXPECT_EQ(Size.Text, "12 k");
  }
  EXPECT_GE(Outside, 2) << "too few names outside code page " << GetACP() << " to test anything";
}

TEST_F(WideWalk, NamesEndingInADotOrABlankCountOnceAndExactly) {
  // Made through "\\?\", "same." and "same " are names of their own beside
  // "same"; a path without that prefix would lose the dot or the blank and
  // name "same" instead, counting it twice and the others never.
  struct Case { const char* Title; std::vector<std::wstring> Folders; std::vector<std::pair<std::wstring, std::int64_t>> Files; std::int64_t Total; };
  const Case Cases[] = {
      {"folders beside their plain namesake",
       {L"same", L"same.", L"same "},
       {{L"same\\f", 1}, {L"same.\\f", 20}, {L"same \\f", 300}},
       321},
      {"a folder ending in two dots and one ending in a dot and a blank",
       {L"deep..", L"deep. "},
       {{L"deep..\\f", 4000}, {L"deep. \\f", 50000}},
       54000},
      {"files ending in a dot or a blank, one of them inside a folder that does too",
       {L"box.", L"box. "},
       {{L"file.", 600000}, {L"file ", 7000000}, {L"box.\\in. ", 80000000}, {L"box. \\in", 900000000}},
       987600000},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    TearDown();
    SetUp();
    for (const std::wstring& Name : C.Folders) Folder(Name);
    for (const auto& [Name, Bytes] : C.Files) File(Name, Bytes);
    ExpectTotal(Root, C.Total);
  }
}

}  // namespace
}  // namespace quorvel
