// A folder's total as the host asks for it (field 1, flags 0) with the walk
// on the calling thread alone ("threads=1"), on a tree of 100,000 files in
// 2,000 folders with the cache warm, against:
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
// Beside the floor's row: the instructions (callgrind) of one total against
// the floor's, for the record, and its system calls (strace), at most 1.02
// times the floor's.
//
// The tree holds no links, where the walks would differ (du follows links
// to files as well, the module only those to folders), so all make the same
// queries: one for each entry and a listing of each folder.
//
// Run as "FolderBench --walks floor|module PATH COUNT" it makes COUNT walks
// of PATH and nothing else; the counting rows run it so.
#include <dirent.h>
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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchModule.h"
#include "BenchTrees.h"
#include "BenchUtil.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace quorvel::bench;

namespace {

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

BenchTree Tree() {
  return TreeMadeOnce("spread-40x50x50", [](int Root) { return MakeSpreadTree(Root, 40, 50, 50); });
}

int MakeWalks(std::string_view Walker, const std::string& Path, int Count) {
  if (Walker == "floor") {
    for (int Index = 0; Index < Count; ++Index) KeepAlive(BareWalk(AT_FDCWD, Path.c_str()));
    return 0;
  }
  return AskTotals(OneThreadSettings, Path, Count);
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count == 5 && std::string_view(Arguments[1]) == "--walks")
    return MakeWalks(Arguments[2], Arguments[3], std::atoi(Arguments[4]));

  const BenchTree Made = Tree();
  const std::string& Path = Made.Path;
  const LoadedModule Module(OneThreadSettings);

  // The module built with the portable listing, when there is one.
  std::unique_ptr<LoadedModule> Portable;
  if (const char* Given = std::getenv("QUORVEL_PORTABLE_MODULE"); Given != nullptr && *Given != '\0')
    Portable = std::make_unique<LoadedModule>(OneThreadSettings, Given);

  // Warms the cache, and checks the answers once.
  const std::int64_t Answer = TotalBytes(Module, Path), PortableAnswer = Portable ? TotalBytes(*Portable, Path) : Answer;
  if (Answer != Made.Total || PortableAnswer != Made.Total || BareWalk(AT_FDCWD, Path.c_str()) != Made.Total ||
      !RunDu(Path)) {
    std::fprintf(stderr, "totals %lld and %lld (want %lld), a wrong bare walk or du failed\n",
                 static_cast<long long>(Answer), static_cast<long long>(PortableAnswer),
                 static_cast<long long>(Made.Total));
    return 2;
  }

  // All run on one processor, du inheriting it: the kernel's cached entries
  // then sit in the same processor caches for each, whoever ran last.
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(sched_getcpu(), &One);
  sched_setaffinity(0, sizeof One, &One);

  const auto Total = [&] { KeepAlive(TotalBytes(Module, Path)); };
  const auto Floor = [&] { KeepAlive(BareWalk(AT_FDCWD, Path.c_str())); };
  const RoundRatio AgainstFloor = MedianRoundRatio(15, Total, Floor);
  const RoundRatio AgainstDu = MedianRoundRatio(9, Total, [&] { RunDu(Path); });
  bool Met = PrintRatio("one thread: folder total of 100,000 files vs a bare walk (getdents64 + one fstatat an entry)",
                        AgainstFloor, 1.05);
  Met = PrintRatio("one thread: folder total of 100,000 files vs du -sbL", AgainstDu, 0.8) && Met;
  if (Portable)
    PrintRecord("portable listing (readdir), one thread: folder total of 100,000 files vs the bare walk",
                MedianRoundRatio(15, [&] { KeepAlive(TotalBytes(*Portable, Path)); }, Floor));

  // What the floor's row costs in instructions and system calls.
  const std::string Self = fs::canonical("/proc/self/exe").string();
  const auto Walks = [&](const char* Walker) {
    return [&, Walker](int Walked) { return Self + " --walks " + Walker + " " + Path + " " + std::to_string(Walked); };
  };
  const auto Instructions = [](const std::string& Out) { return NumberAfter(Out, "totals:"); };
  const auto Print = [&](const char* Name, const std::optional<double>& Ours, const std::optional<double>& Peer,
                         std::optional<double> Goal) {
    if (!Ours || !Peer) return false;
    if (Goal) Met = PrintRatio(Name, *Ours, *Peer, *Goal) && Met;
    else PrintRecord(Name, *Ours, *Peer);
    return true;
  };
  // The walk makes the floor's calls, and a few for the request around it.
  const bool Counted =
      Print("one thread: instructions of a folder total of 100,000 files vs the bare walk's",
            CountedPerRun(CallgrindTool, Walks("module"), Instructions),
            CountedPerRun(CallgrindTool, Walks("floor"), Instructions), std::nullopt) &&
      Print("one thread: system calls of a folder total of 100,000 files vs the bare walk's",
            CountedPerRun(StraceTool, Walks("module"), StracedCalls), CountedPerRun(StraceTool, Walks("floor"), StracedCalls),
            1.02);
  if (!Counted) {
    std::fprintf(stderr, "FolderBench: valgrind or strace could not count the walks\n");
    return 2;
  }
  return Met ? 0 : 1;
}
