// The Windows module as a host loads it (LoadLibraryA, ContentGetValue),
// built with MinGW-w64 and run under Wine for the 32-bit and the 64-bit DLL:
//
// - a Group request against the least that it must do: CreateFileA +
//   ReadFile + CloseHandle of the same quorvel.ini (GroupBench's file) and
//   the folder test, GetFileAttributesA of the path;
// - a file's Size request against the least that it must do: that read,
//   the attribute query and one FindFirstFileA with FindClose of the path;
// - and, printed beside them, the time of a request on 100 to 1,600 groups.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

bool Row(const std::string& Name, const PairedSeconds& Times, double Goal) {
  return PrintRatio(("Wine " + std::string(Bits) + ": " + Name).c_str(), Times.Ours, Times.Peer, Goal);
}

}  // namespace

int main() {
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

  FreeLibrary(Handle);
  std::error_code Ignored;
  fs::remove_all(Folder, Ignored);
  return GroupMet && SizeMet ? 0 : 1;
}
