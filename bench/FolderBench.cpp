// A folder's total as the host asks for it (field 1, flags 0), on a tree of
// 100,000 files in 2,000 folders with the cache warm, against:
//
// - the floor: a bare walk written here, getdents64 of each folder and one
//   fstatat of each entry, nothing else (no settings read, no folder
//   identities, no descriptors kept);
// - `du -sbL` of the same tree, a peer that users know, whose ratio moves
//   with the machine more than the floor's;
// - and, for the record, the module built with the portable listing
//   (fdopendir and readdir), when scripts/bench names it in
//   QUORVEL_PORTABLE_MODULE, against the same floor.
//
// The tree holds no links, where the walks would differ (du follows links
// to files as well, the module only those to folders), so all make the same
// queries: one for each entry and a listing of each folder.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "plugin/Exports.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace quorvel::bench;

namespace {

constexpr int TopFolders = 40;
constexpr int SubFolders = 50;  // in each top folder: 2,000 folders below the root
constexpr int FilesPerFolder = 50;

// Builds the tree and gives the sum of its file sizes.
std::int64_t BuildTree(const fs::path& Root) {
  std::int64_t Total = 0;
  int Serial = 0;
  for (int Top = 0; Top < TopFolders; ++Top) {
    for (int Sub = 0; Sub < SubFolders; ++Sub) {
      const fs::path Folder = Root / ("top" + std::to_string(Top)) / ("folder" + std::to_string(Sub));
      fs::create_directories(Folder);
      for (int File = 0; File < FilesPerFolder; ++File, ++Serial) {
        const std::size_t Bytes = static_cast<std::size_t>(Serial * 37 % 3000);
        std::ofstream(Folder / ("file" + std::to_string(File) + ".dat"), std::ios::binary) << std::string(Bytes, 'q');
        Total += static_cast<std::int64_t>(Bytes);
      }
    }
  }
  return Total;
}

// The floor: each folder listed to its end and each entry asked once, its
// sub-folders walked after, each opened relative to its parent.
std::int64_t BareWalk(int Parent, const char* Name) {
  const int Folder = openat(Parent, Name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Folder < 0) return 0;
  std::int64_t Total = 0;
  std::vector<std::string> Below;
  alignas(dirent64) char Batch[32768];
  for (ssize_t Filled; (Filled = getdents64(Folder, Batch, sizeof Batch)) > 0;) {
    for (ssize_t Offset = 0; Offset < Filled;) {
      const dirent64* Item = reinterpret_cast<const dirent64*>(Batch + Offset);
      Offset += Item->d_reclen;
      if (std::strcmp(Item->d_name, ".") == 0 || std::strcmp(Item->d_name, "..") == 0) continue;
      struct stat Info;
      if (fstatat(Folder, Item->d_name, &Info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(Info.st_mode))
        Below.emplace_back(Item->d_name);
      else
        Total += Info.st_size;
    }
  }
  for (const std::string& Sub : Below) Total += BareWalk(Folder, Sub.c_str());
  close(Folder);
  return Total;
}

using GetValueFunction = int (*)(char*, int, int, void*, int, int);

bool RunDu(const std::string& Root) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char Program[] = "du", Options[] = "-sbL";
  std::string Folder = Root;
  char* Arguments[] = {Program, Options, Folder.data(), nullptr};
  pid_t Child = 0;
  const int Failed = posix_spawnp(&Child, "du", &Actions, nullptr, Arguments, environ);
  posix_spawn_file_actions_destroy(&Actions);
  int Status = 0;
  return Failed == 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

}  // namespace

int main() {
  const fs::path Root = fs::temp_directory_path() / ("quorvel-folderbench-" + std::to_string(getpid()));
  const std::int64_t Expected = BuildTree(Root);
  std::string Path = Root.string();
  char Value[64];

  // The module built with the portable listing, when there is one.
  GetValueFunction PortableGetValue = nullptr;
  if (const char* Portable = std::getenv("QUORVEL_PORTABLE_MODULE"); Portable != nullptr && *Portable != '\0') {
    void* Module = dlopen(Portable, RTLD_NOW | RTLD_LOCAL);
    if (Module != nullptr) PortableGetValue = reinterpret_cast<GetValueFunction>(dlsym(Module, "ContentGetValue"));
    if (PortableGetValue == nullptr) std::fprintf(stderr, "cannot load the portable module %s\n", Portable);
  }

  // Warms the cache, and checks the answers once: the total in MiB as text.
  const std::string Want = std::to_string(Expected / 1024 / 1024) + " M";
  const bool Answered = ContentGetValue(Path.data(), 1, 0, Value, sizeof Value, 0) == 8 && Want == Value;
  const bool PortableAnswered = PortableGetValue == nullptr ||
                                (PortableGetValue(Path.data(), 1, 0, Value, sizeof Value, 0) == 8 && Want == Value);
  if (!Answered || !PortableAnswered || BareWalk(AT_FDCWD, Path.c_str()) != Expected || !RunDu(Path)) {
    std::fprintf(stderr, "unexpected answer \"%s\" (want \"%s\"), a wrong bare walk or du failed\n", Value,
                 Want.c_str());
    fs::remove_all(Root);
    return 2;
  }

  // All run on one processor, du inheriting it: the kernel's cached entries
  // then sit in the same processor caches for each, whoever ran last.
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(sched_getcpu(), &One);
  sched_setaffinity(0, sizeof One, &One);

  const auto Module = [&] {
    ContentGetValue(Path.data(), 1, 0, Value, sizeof Value, 0);
    KeepAlive(Value);
  };
  const auto Floor = [&] { KeepAlive(BareWalk(AT_FDCWD, Path.c_str())); };
  const PairedSeconds AgainstFloor = PairedMedianSeconds(15, Module, Floor);
  const PairedSeconds AgainstDu = PairedMedianSeconds(9, Module, [&] { RunDu(Path); });
  const bool FloorMet = PrintRatio("folder total of 100,000 files vs a bare walk (getdents64 + one fstatat an entry)",
                                   AgainstFloor.Ours, AgainstFloor.Peer, 1.05);
  const bool DuMet = PrintRatio("folder total of 100,000 files vs du -sbL", AgainstDu.Ours, AgainstDu.Peer, 0.8);
  if (PortableGetValue != nullptr) {
    const PairedSeconds Portable = PairedMedianSeconds(
        15,
        [&] {
          PortableGetValue(Path.data(), 1, 0, Value, sizeof Value, 0);
          KeepAlive(Value);
        },
        Floor);
    PrintRecord("portable listing (readdir): folder total of 100,000 files vs the bare walk", Portable.Ours,
                Portable.Peer);
  }
  fs::remove_all(Root);
  return FloorMet && DuMet ? 0 : 1;
}
