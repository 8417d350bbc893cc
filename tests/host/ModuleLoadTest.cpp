// The built module as a file manager meets it: copied into a folder of its
// own, loaded through the system's loader, and asked only through the two
// exports that it finds by name. Nothing of the module's insides is linked
// in, so these tests see the boundary exactly as a host does: the calling
// convention, the export names, and the folder the module reads its
// quorvel.ini from.
//
//   quorvel_module_tests [gtest flags] [MODULE]
//
// Without MODULE the module is looked for beside the program and in the
// folder above it (the build tree's layout).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "../TestSupport.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

namespace fs = std::filesystem;

// The host's interface: stdcall on 32-bit Windows, the platform's C
// convention elsewhere. A mismatch here would corrupt the stack of every call.
#if defined(_WIN32)
#define HOST_CALL __stdcall
const char* const ModuleFileName = sizeof(void*) == 8 ? "quorvel.wdx64" : "quorvel.wdx";
#else
#define HOST_CALL
const char* const ModuleFileName = "quorvel.so";
#endif

using GetSupportedFieldProc = std::int32_t(HOST_CALL*)(std::int32_t FieldIndex, char* FieldName, char* Units,
                                                       std::int32_t MaxLength);
using GetValueProc = std::int32_t(HOST_CALL*)(char* FileName, std::int32_t FieldIndex, std::int32_t UnitIndex,
                                              void* FieldValue, std::int32_t MaxLength, std::int32_t Flags);

// Set once by main before any test runs.
fs::path ModuleUnderTest;

// ---- The system's loader ---------------------------------------------------

struct ModuleUnloader {
  void operator()(void* Handle) const noexcept {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(Handle));
#else
    dlclose(Handle);
#endif
  }
};
using ModuleHandle = std::unique_ptr<void, ModuleUnloader>;

ModuleHandle LoadModule(const fs::path& Path, std::string& Error) {
#if defined(_WIN32)
  HMODULE Handle = LoadLibraryA(Path.string().c_str());
  if (Handle == nullptr) Error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
  return ModuleHandle(Handle);
#else
  void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle == nullptr) Error = dlerror();
  return ModuleHandle(Handle);
#endif
}

template <typename Proc>
Proc FindExport(const ModuleHandle& Module, const char* Name) {
#if defined(_WIN32)
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Module.get()), Name)));
#else
  return reinterpret_cast<Proc>(dlsym(Module.get(), Name));
#endif
}

fs::path ProgramPath() {
#if defined(_WIN32)
  char Buffer[MAX_PATH + 1];
  const DWORD Length = GetModuleFileNameA(nullptr, Buffer, sizeof Buffer);
  return Length == 0 || Length >= sizeof Buffer ? fs::path() : fs::path(std::string(Buffer, Length));
#else
  std::error_code Error;
  return fs::read_symlink("/proc/self/exe", Error);
#endif
}

fs::path FindModuleBesideProgram() {
  const fs::path Program = ProgramPath();
  if (Program.empty()) return {};
  for (const fs::path& Folder : {Program.parent_path(), Program.parent_path().parent_path()}) {
    std::error_code Error;
    if (fs::is_regular_file(Folder / ModuleFileName, Error)) return Folder / ModuleFileName;
  }
  return {};
}

// ---- Buffers -----------------------------------------------------------------

// Every host buffer is this long and starts filled with the guard byte; the
// size declared to the module is smaller, so a write past the declared size
// lands on guard bytes and shows.
constexpr std::size_t BufferBytes = 96;
constexpr char Guard = '#';

std::string Untouched() { return std::string(BufferBytes, Guard); }

// A buffer after the module wrote Text and its zero byte at the start.
std::string Holding(std::string_view Text) {
  std::string Expected(Text);
  Expected += '\0';
  Expected.resize(BufferBytes, Guard);
  return Expected;
}

struct Reply {
  std::int32_t Code;
  std::string Buffer;  // the whole buffer, guard bytes included
};

// ---- The fixture ----------------------------------------------------------------

// Each test gets a fresh folder holding a copy of the module, loads that copy
// and unloads it at the end, so the quorvel.ini beside it is the test's own.
class ModuleLoad : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ModuleUnderTest, Folder / ModuleUnderTest.filename());
    fs::create_directory(Folder / "data");
    fs::create_directory(Folder / "data" / "empty");
    std::ofstream(Folder / "data" / "thousand.bin", std::ios::binary) << std::string(1000, 'x');

    std::string Error;
    Module = LoadModule(Folder / ModuleUnderTest.filename(), Error);
    ASSERT_TRUE(Module) << "cannot load " << (Folder / ModuleUnderTest.filename()).string() << ": " << Error;
    GetSupportedField = FindExport<GetSupportedFieldProc>(Module, "ContentGetSupportedField");
    GetValue = FindExport<GetValueProc>(Module, "ContentGetValue");
    ASSERT_NE(GetSupportedField, nullptr) << "no export ContentGetSupportedField";
    ASSERT_NE(GetValue, nullptr) << "no export ContentGetValue";
  }

  void TearDown() override {
    Module.reset();
  }

  // The full path of an entry of the data folder, as the host names it.
  std::string DataPath(const char* Name) const { return (Folder / "data" / Name).string(); }

  void WriteConfig(std::string_view Text) const {
    std::ofstream(Folder / "quorvel.ini", std::ios::binary | std::ios::trunc)
        .write(Text.data(), static_cast<std::streamsize>(Text.size()));
  }

  Reply AskValue(const std::string& Path, std::int32_t Field, std::int32_t Flags, std::int32_t Size = 64) const {
    std::string Name = Path;
    std::string Buffer = Untouched();
    const std::int32_t Code = GetValue(Name.data(), Field, 0, Buffer.data(), Size, Flags);
    return {Code, Buffer};
  }

  // Unloaded before the folder goes: the module is the folder's.
  const quorvel::TempFolder Scratch{"quorvel-host-"};
  const fs::path Folder = Scratch.Path();
  ModuleHandle Module;
  GetSupportedFieldProc GetSupportedField = nullptr;
  GetValueProc GetValue = nullptr;
};

// ---- The field list ---------------------------------------------------------------

TEST_F(ModuleLoad, ListsThreeStringFieldsWithEmptyUnits) {
  struct Case { std::int32_t Index; const char* Name; };
  const Case Cases[] = {{0, "Group"}, {1, "Size (Hex)"}, {2, "Size (Dec)"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "field " << C.Index);
    std::string Name = Untouched(), Units = Untouched();
    EXPECT_EQ(GetSupportedField(C.Index, Name.data(), Units.data(), 32), 8);
    EXPECT_EQ(Name, Holding(C.Name));
    EXPECT_EQ(Units, Holding(""));
  }
}

TEST_F(ModuleLoad, EndsTheFieldListPastTheTableWithoutWriting) {
  for (const std::int32_t Index : {3, 100, -1}) {
    SCOPED_TRACE(testing::Message() << "field " << Index);
    std::string Name = Untouched(), Units = Untouched();
    EXPECT_EQ(GetSupportedField(Index, Name.data(), Units.data(), 32), 0);
    EXPECT_EQ(Name, Untouched());
    EXPECT_EQ(Units, Untouched());
  }
}

TEST_F(ModuleLoad, CutsFieldNamesToTheDeclaredSize) {
  struct Case { std::int32_t Size; std::string Name; std::string Units; };
  const std::string Nothing = Untouched();
  const Case Cases[] = {
      {11, Holding("Size (Hex)"), Holding("")},  // exactly fits, zero byte included
      {10, Holding("Size (Hex"), Holding("")},
      {5, Holding("Size"), Holding("")},
      {1, Holding(""), Holding("")},
      {0, Nothing, Nothing},
      {-5, Nothing, Nothing},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "size " << C.Size);
    std::string Name = Untouched(), Units = Untouched();
    EXPECT_EQ(GetSupportedField(1, Name.data(), Units.data(), C.Size), 8);
    EXPECT_EQ(Name, C.Name);
    EXPECT_EQ(Units, C.Units);
  }
}

// ---- Values -----------------------------------------------------------------------

TEST_F(ModuleLoad, ValueRequestsPastTheTableWriteNothing) {
  for (const std::int32_t Field : {3, -1}) {
    SCOPED_TRACE(testing::Message() << "field " << Field);
    const Reply R = AskValue(DataPath("thousand.bin"), Field, 0);
    EXPECT_EQ(R.Code, 0);
    EXPECT_EQ(R.Buffer, Untouched());
  }
}

TEST_F(ModuleLoad, AnswersEachFieldWithoutConfiguration) {
  struct Case { const char* Entry; std::int32_t Field; std::int32_t Flags; std::int32_t Code; std::string Buffer; };
  const std::string Nothing = Untouched();
  const Case Cases[] = {
      // Group: files and paths that name nothing take the fallback name,
      // folders are left ungrouped, and the flags word plays no part.
      {"thousand.bin", 0, 0, 8, Holding("z")},
      {"missing.txt", 0, 0, 8, Holding("z")},
      {"empty", 0, 0, 8, Holding("")},
      {"empty", 0, 1, 8, Holding("")},
      // Sizes: a folder's total is put off only for the flags word 1.
      {"empty", 1, 1, -4, Nothing},
      {"empty", 2, 1, -4, Nothing},
      {"empty", 1, 0, 8, Holding("0 b")},
      {"empty", 2, 0, 8, Holding("0 b")},
      {"thousand.bin", 1, 0, 8, Holding("1000 b")},
      {"thousand.bin", 2, 0, 8, Holding("1 k")},
      {"thousand.bin", 2, 1, 8, Holding("1 k")},
      {"missing.txt", 1, 0, -3, Nothing},
      {"missing.txt", 2, 0, -3, Nothing},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Entry << " field " << C.Field << " flags " << C.Flags);
    const Reply R = AskValue(DataPath(C.Entry), C.Field, C.Flags);
    EXPECT_EQ(R.Code, C.Code);
    EXPECT_EQ(R.Buffer, C.Buffer);
  }
}

TEST_F(ModuleLoad, CutsAValueToTheDeclaredSize) {
  // A fallback name read from the quorvel.ini beside the copied module, so
  // the module must have found its own folder rather than the program's.
  const std::string Long = "EverythingThatFitsNoGroupAtAll";  // 30 bytes
  WriteConfig("[config]\r\nlast=" + Long + "\r\n");
  struct Case { std::int32_t Size; std::string Buffer; };
  const Case Cases[] = {
      {64, Holding(Long)},
      {31, Holding(Long)},
      {30, Holding("EverythingThatFitsNoGroupAtAl")},
      {10, Holding("Everythin")},
      {1, Holding("")},
      {0, Untouched()},
      {-1, Untouched()},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "size " << C.Size);
    const Reply R = AskValue(DataPath("thousand.bin"), 0, 0, C.Size);
    EXPECT_EQ(R.Code, 8);
    EXPECT_EQ(R.Buffer, C.Buffer);
  }
}

TEST_F(ModuleLoad, SeesAnEditOfTheConfigurationAtTheNextRequest) {
  WriteConfig("[config]\r\nlast=Before\r\nbyte=B\r\n");
  EXPECT_EQ(AskValue(DataPath("thousand.bin"), 0, 0).Buffer, Holding("Before"));
  EXPECT_EQ(AskValue(DataPath("empty"), 1, 0).Buffer, Holding("0 B"));

  WriteConfig("[config]\r\nlast=After\r\nbyte=bytes\r\n");
  EXPECT_EQ(AskValue(DataPath("thousand.bin"), 0, 0).Buffer, Holding("After"));
  EXPECT_EQ(AskValue(DataPath("empty"), 1, 0).Buffer, Holding("0 bytes"));

  fs::remove(Folder / "quorvel.ini");
  EXPECT_EQ(AskValue(DataPath("thousand.bin"), 0, 0).Buffer, Holding("z"));
  EXPECT_EQ(AskValue(DataPath("empty"), 1, 0).Buffer, Holding("0 b"));
}

// The two limits of what is read: no group is made of a name that the
// listing's 16,384 bytes cut short, and no mask of a piece that the value's
// 2,047 bytes cut off. A path that names nothing is matched by its name.
TEST_F(ModuleLoad, MakesNoGroupAndNoMaskAtTheCuts) {
  struct Case {
    const char* Title;
    std::string Config;
    const char* Name;
    const char* Group;
  };
  // 5000 names of 5 bytes: the listing holds G0001 to G2730 and "G2" of G2731.
  std::string ManyGroups = "[config]\r\nlast=none\r\n[group]\r\n";
  for (int Index = 1; Index <= 5000; ++Index) {
    char Line[32];
    std::snprintf(Line, sizeof Line, "G%04d=*.e%04d\r\n", Index, Index);
    ManyGroups += Line;
  }
  // A list cut right after a "*": that "*" would fit every name.
  const std::string CutList = "[config]\r\nlast=none\r\n[group]\r\nZip=*.zip\r\nCut=*.a;" + std::string(2041, 'x') +
                              ";*.b\r\n";
  const Case Cases[] = {
      {"a name of the listing", ManyGroups, "x.e0001", "G0001"},
      {"the name at the listing's cut", ManyGroups, "x.other", "none"},
      {"a name after the cut", ManyGroups, "x.e4000", "none"},
      {"a whole mask before the value's cut", CutList, "x.a", "Cut"},
      {"the piece at the value's cut", CutList, "x.zip", "Zip"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    WriteConfig(C.Config);
    const Reply R = AskValue((Folder / "data" / C.Name).string(), 0, 0);
    EXPECT_EQ(R.Code, 8);
    EXPECT_EQ(R.Buffer, Holding(C.Group));
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ModuleUnderTest = argc > 1 ? fs::path(argv[1]) : FindModuleBesideProgram();
  std::error_code Error;
  if (ModuleUnderTest.empty() || !fs::is_regular_file(ModuleUnderTest, Error)) {
    std::fprintf(stderr, "quorvel_module_tests: no module %s; pass its path as the argument\n",
                 ModuleUnderTest.empty() ? ModuleFileName : ModuleUnderTest.string().c_str());
    return 2;
  }
  ModuleUnderTest = fs::absolute(ModuleUnderTest);
  return RUN_ALL_TESTS();
}
