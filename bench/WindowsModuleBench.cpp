// The Windows module as a host loads it (LoadLibraryA, ContentGetValue),
// built with MinGW-w64 and run under Wine for the 32-bit and the 64-bit DLL:
//
// - a Group request against the least that it must do: CreateFileA +
//   ReadFile + CloseHandle of the same quorvel.ini (GroupBench's file) and
//   the folder test, GetFileAttributesA of the path;
// - a file's Size request against the least that it must do: that read,
//   the attribute query and one FindFirstFileA with FindClose of the path;
// - and, printed beside them, the time of a request on 100 to 1,600 groups;
// - a folder's total (field 1, flags 0) of 100,000 files in 2,000 folders
//   against a plain wide walk of the same tree, written here: the listing
//   (FindFirstFileExW, FindNextFileW) of each folder's "\\?\" path and one
//   GetFileAttributesW of every entry's path, with no identity of folders;
//   with the walk on the calling thread alone ("threads=1") and with it
//   shared among threads as the module sees fit (no "threads" key), each a
//   copy of the module with its own quorvel.ini;
// - and the shared walk against the walk on one thread, which must never be
//   slower, whatever it gains.
//
// With --peak-memory MODULE FOLDER it measures instead: it loads MODULE, asks
// for the total of FOLDER once and prints the peak working set before and
// after, in this process alone.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "BenchUtil.h"
#include "GroupBenchFile.h"

namespace fs = std::filesystem;
using namespace quorvel::bench;

namespace {

// The host's interface: stdcall on 32-bit Windows.
using GetValueProc = std::int32_t(__stdcall*)(char* FileName, std::int32_t FieldIndex, std::int32_t UnitIndex,
                                              void* FieldValue, std::int32_t MaxLen, std::int32_t Flags);

constexpr const char* Bits = sizeof(void*) == 8 ? "64-bit" : "32-bit";

// The bare read of a file, as a request makes it.
void ReadWhole(const std::string& Path) {
  char Bytes[4096];
  const HANDLE File = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD Count = 0;
  while (ReadFile(File, Bytes, sizeof Bytes, &Count, nullptr) && Count > 0) {
  }
  CloseHandle(File);
  KeepAlive(Bytes);
}

// The folder tree of the folder row: as bench/FolderBench.cpp builds it.
constexpr int TopFolders = 40;
constexpr int SubFolders = 50;
constexpr int FilesPerFolder = 50;

// The size of the file numbered Serial in the tree.
std::int64_t BytesOfFile(int Serial) { return Serial * 37 % 3000; }

std::int64_t TreeTotal() {
  std::int64_t Total = 0;
  for (int Serial = 0; Serial < TopFolders * SubFolders * FilesPerFolder; ++Serial) Total += BytesOfFile(Serial);
  return Total;
}

// Builds the tree. Each file is made with its size and no content, which the
// file system keeps as a hole. Wine makes files slowly (half a millisecond
// each), so scripts/bench makes the tree once, on the host, for both modules
// (QUORVEL_WINDOWS_BENCH_TREE), and this is for a run by hand.
void BuildTree(const fs::path& Root) {
  int Serial = 0;
  for (int Top = 0; Top < TopFolders; ++Top) {
    for (int Sub = 0; Sub < SubFolders; ++Sub) {
      const fs::path Folder = Root / ("top" + std::to_string(Top)) / ("folder" + std::to_string(Sub));
      fs::create_directories(Folder);
      for (int Index = 0; Index < FilesPerFolder; ++Index, ++Serial) {
        const std::wstring Name = (Folder / ("file" + std::to_string(Index) + ".dat")).wstring();
        const HANDLE File = CreateFileW(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER End;
        End.QuadPart = BytesOfFile(Serial);
        SetFilePointerEx(File, End, nullptr, FILE_BEGIN);
        SetEndOfFile(File);
        CloseHandle(File);
      }
    }
  }
}

// The peer: what the folder total must do at least, and nothing more. Each
// folder is listed to its end before its sub-folders are walked, as the
// module does, and every entry's path has its attribute query.
std::int64_t PlainWideWalk(std::wstring& Path) {
  std::int64_t Total = 0;
  std::vector<std::wstring> Folders;
  const std::size_t Length = Path.size();
  Path += L"\\*";
  WIN32_FIND_DATAW Data;
  const HANDLE Search =
      FindFirstFileExW(Path.c_str(), FindExInfoBasic, &Data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (Search != INVALID_HANDLE_VALUE) {
    do {
      Path.resize(Length + 1);
      Path += Data.cFileName;
      const DWORD Attributes = GetFileAttributesW(Path.c_str());
      if (Attributes == INVALID_FILE_ATTRIBUTES || (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        Total += static_cast<std::int64_t>((static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow);
      else if (std::wstring_view(Data.cFileName) != L"." && std::wstring_view(Data.cFileName) != L"..")
        Folders.emplace_back(Data.cFileName);
    } while (FindNextFileW(Search, &Data));
    FindClose(Search);
  }
  for (const std::wstring& Name : Folders) {
    Path.resize(Length + 1);
    Path += Name;
    Total += PlainWideWalk(Path);
  }
  Path.resize(Length);
  return Total;
}

// A copy of the module in a folder of its own beside a quorvel.ini of
// Settings, loaded from there: each copy reads its own settings.
struct LoadedModule {
  fs::path Folder;
  HMODULE Handle = nullptr;
  GetValueProc ContentGetValue = nullptr;

  LoadedModule(const fs::path& Into, const std::string& Settings) : Folder(Into) {
    fs::create_directories(Folder);
    const fs::path Module = Folder / fs::path(QUORVEL_MODULE_PATH).filename();
    fs::copy_file(QUORVEL_MODULE_PATH, Module, fs::copy_options::overwrite_existing);
    std::ofstream((Folder / "quorvel.ini").string()) << Settings;
    Handle = LoadLibraryA(Module.string().c_str());
    if (Handle == nullptr) {
      std::fprintf(stderr, "cannot load %s: error %lu\n", Module.string().c_str(), GetLastError());
      std::exit(2);
    }
    ContentGetValue = reinterpret_cast<GetValueProc>(reinterpret_cast<void*>(GetProcAddress(Handle, "ContentGetValue")));
  }
  ~LoadedModule() { FreeLibrary(Handle); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // The total of the folder Path in bytes, under settings of the unit limit
  // 0 ("max=1"), or -1 when the module gives none.
  std::int64_t TotalBytes(const std::string& Path) const {
    std::string Asked = Path;
    char Value[64] = "";
    if (ContentGetValue(Asked.data(), 1, 0, Value, sizeof Value, 0) != 8) return -1;
    char* End = nullptr;
    const long long Bytes = std::strtoll(Value, &End, 10);
    return End != Value && std::string_view(End) == " b" ? Bytes : -1;
  }
};

// The peak working set of this process, in MiB.
double PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS Counters{};
  Counters.cb = sizeof Counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters)) return 0;
  return static_cast<double>(Counters.PeakWorkingSetSize) / 1048576.0;
}

int MeasurePeakMemory(const char* ModulePath, const char* FolderPath) {
  const HMODULE Handle = LoadLibraryA(ModulePath);
  const auto ContentGetValue =
      Handle ? reinterpret_cast<GetValueProc>(reinterpret_cast<void*>(GetProcAddress(Handle, "ContentGetValue"))) : nullptr;
  if (ContentGetValue == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", ModulePath);
    return 2;
  }
  std::string Path = FolderPath;
  char Value[64] = "";
  const double Before = PeakWorkingSet();
  const int Code = ContentGetValue(Path.data(), 2, 0, Value, sizeof Value, 0);
  const double After = PeakWorkingSet();
  std::printf("%s: code %d \"%s\"; peak working set %.1f MiB before the request, %.1f MiB after (+%.1f MiB)\n",
              FolderPath, Code, Value, Before, After, After - Before);
  return 0;
}

bool Row(const std::string& Name, const PairedSeconds& Times, double Goal) {
  return PrintRatio(("Wine " + std::string(Bits) + ": " + Name).c_str(), Times.Ours, Times.Peer, Goal);
}
bool Row(const std::string& Name, const RoundRatio& Times, double Goal) {
  return PrintRatio(("Wine " + std::string(Bits) + ": " + Name).c_str(), Times, Goal);
}

// The folder rows, with copies of the module in Folder.
bool FolderRows(const fs::path& Folder) {
  // The folder rows: every total checked once, which also warms the caches.
  const char* Given = std::getenv("QUORVEL_WINDOWS_BENCH_TREE");
  const fs::path Tree = Given != nullptr && *Given != '\0' ? fs::path(Given) : Folder / "tree";
  if (Given == nullptr || *Given == '\0') BuildTree(Tree);
  const std::int64_t Expected = TreeTotal();
  const std::string TreePath = Tree.string();
  std::wstring WidePath = L"\\\\?\\" + fs::absolute(Tree).wstring();
  const LoadedModule One(Folder / "one-thread", "[config]\nmax=1\nthreads=1\n");
  const LoadedModule Automatic(Folder / "automatic", "[config]\nmax=1\n");
  const std::int64_t Walked = PlainWideWalk(WidePath), OneTotal = One.TotalBytes(TreePath),
                     AutomaticTotal = Automatic.TotalBytes(TreePath);
  if (OneTotal != Expected || AutomaticTotal != Expected || Walked != Expected) {
    std::fprintf(stderr, "folder totals %lld and %lld, plain walk %lld, want %lld\n", static_cast<long long>(OneTotal),
                 static_cast<long long>(AutomaticTotal), static_cast<long long>(Walked),
                 static_cast<long long>(Expected));
    std::exit(2);
  }
  const auto Total = [&](const LoadedModule& Module) { return [&] { KeepAlive(Module.TotalBytes(TreePath)); }; };
  const auto Plain = [&] { KeepAlive(PlainWideWalk(WidePath)); };
  // The shared walk on every processor that it may take.
  bool Met = Row("automatic vs one thread: folder total of 100,000 files",
                      MedianRoundRatio(15, Total(Automatic), Total(One)), 1.0);
  Met = Row("automatic: folder total of 100,000 files vs a plain wide walk (FindFirstFileExW + GetFileAttributesW)",
                 MedianRoundRatio(15, Total(Automatic), Plain), 1.1) &&
             Met;
  // The two one-thread walks on one processor, as bench/FolderBench.cpp
  // keeps its own: the system's cached entries then sit in the same
  // processor caches for both.
  SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(1) << GetCurrentProcessorNumber());
  Met = Row("one thread: folder total of 100,000 files vs a plain wide walk (FindFirstFileExW + GetFileAttributesW)",
                 MedianRoundRatio(15, Total(One), Plain), 1.1) &&
             Met;
  return Met;
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count == 4 && std::string_view(Arguments[1]) == "--peak-memory") return MeasurePeakMemory(Arguments[2], Arguments[3]);
  const fs::path Folder = fs::temp_directory_path() / ("quorvel-winbench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(Folder);
  const fs::path Module = Folder / fs::path(QUORVEL_MODULE_PATH).filename();
  fs::copy_file(QUORVEL_MODULE_PATH, Module);
  const std::string Config = (Folder / "quorvel.ini").string();
  std::ofstream(Config) << GroupSection();
  std::string Path = (Folder / "holiday-photo-0001.JPG").string();
  std::ofstream(Path) << std::string(5000, 'x');

  const HMODULE Handle = LoadLibraryA(Module.string().c_str());
  if (Handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: error %lu\n", Module.string().c_str(), GetLastError());
    return 2;
  }
  const auto ContentGetValue = reinterpret_cast<GetValueProc>(reinterpret_cast<void*>(GetProcAddress(Handle, "ContentGetValue")));
  char Value[256];
  if (ContentGetValue == nullptr || ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0) != 8 ||
      std::string(Value) != "Group0" || ContentGetValue(Path.data(), 1, 0, Value, sizeof Value, 0) != 8 ||
      std::string(Value) != "4 k") {
    std::fprintf(stderr, "unexpected answer \"%s\"\n", Value);
    return 2;
  }

  // Alternating short rounds, so that a change in the machine's load falls on
  // both alike; the medians of the rounds are compared.
  constexpr int Requests = 400;
  constexpr int Rounds = 21;
  const PairedSeconds Group = PairedMedianSeconds(
      Rounds,
      [&] {
        for (int Index = 0; Index < Requests; ++Index) {
          ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0);
          KeepAlive(Value);
        }
      },
      [&] {
        for (int Index = 0; Index < Requests; ++Index) {
          ReadWhole(Config);
          const DWORD Attributes = GetFileAttributesA(Path.c_str());
          KeepAlive(Attributes);
        }
      });
  const PairedSeconds Size = PairedMedianSeconds(
      Rounds,
      [&] {
        for (int Index = 0; Index < Requests; ++Index) {
          ContentGetValue(Path.data(), 1, 0, Value, sizeof Value, 0);
          KeepAlive(Value);
        }
      },
      [&] {
        for (int Index = 0; Index < Requests; ++Index) {
          ReadWhole(Config);
          const DWORD Attributes = GetFileAttributesA(Path.c_str());
          WIN32_FIND_DATAA Found;
          const HANDLE Search = FindFirstFileA(Path.c_str(), &Found);
          if (Search != INVALID_HANDLE_VALUE) FindClose(Search);
          KeepAlive(Attributes);
          KeepAlive(Found);
        }
      });
  const bool GroupMet = Row("group request vs that read + GetFileAttributesA", Group, 1.3);
  const bool SizeMet = Row("file size request vs that read + GetFileAttributesA + FindFirstFileA/FindClose", Size, 1.3);

  // Groups of three masks that the name does not fit, as GroupBench counts
  // them: the time of a request and of each group added, for the record.
  // Time under Wine varies too much from round to round for a goal; the
  // instructions that GroupBench counts are the guard.
  const int Counts[] = {100, 400, 800, 1600};
  double Previous = 0;
  for (std::size_t Index = 0; Index < std::size(Counts); ++Index) {
    std::ofstream(Config, std::ios::trunc) << ManyGroups(Counts[Index]);
    const int Asked = 40000 / Counts[Index];
    const double Seconds = PairedMedianSeconds(
                               Rounds,
                               [&] {
                                 for (int Request = 0; Request < Asked; ++Request) {
                                   ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0);
                                   KeepAlive(Value);
                                 }
                               },
                               [] {})
                               .Ours /
                           Asked;
    std::printf("Wine %s: %5d groups  %8.1f us a request", Bits, Counts[Index], Seconds * 1e6);
    if (Index > 0)
      std::printf("  %6.3f us a group added since %d", (Seconds - Previous) * 1e6 / (Counts[Index] - Counts[Index - 1]),
                  Counts[Index - 1]);
    std::printf("\n");
    Previous = Seconds;
  }

  const bool TotalMet = FolderRows(Folder);
  FreeLibrary(Handle);
  std::error_code Ignored;
  fs::remove_all(Folder, Ignored);
  return GroupMet && SizeMet && TotalMet ? 0 : 1;
}
