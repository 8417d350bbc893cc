// A folder's total with the walk shared among threads as the module sees
// fit (no "threads" key) against the walk on the calling thread alone
// ("threads=1"), each a copy of the module with its own quorvel.ini, on the
// shapes of tree that tell whether sharing pays and that it never costs:
//
// - 400,000 files in 20,040 folders, warm: the goal depends on the cores
//   that this process may run on (0.35 from 4 cores, 0.6 on 2 or 3; on one
//   core, for the record); beside it, for the record, the instructions
//   (callgrind, every thread's) and the system calls (strace) of one total;
// - the same tree against `gdu` (non-interactive, the total alone, apparent
//   sizes), capped at as many threads as there are cores: at most 0.6;
// - one folder of 200,000 files, whose entries' queries must be shared out
//   to gain anything: 0.6 from 4 cores;
// - a chain of 2,000 folders, one in the other, with no breadth for a
//   helper to take: never slower, 1.05;
// - the large tree cold, the page cache dropped before every timed total,
//   where this runs as root and /proc/sys/vm/drop_caches may be written:
//   0.4 from 4 cores.
//
// The trees are made once (BenchTrees.h). gdu is timed as the program that
// it is, started for each total; the module in this process, as a host has
// it loaded.
//
// Run as "FolderThreadsBench --totals one|automatic PATH COUNT" it asks for
// COUNT totals of PATH and nothing else; the counting rows run it so.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "BenchModule.h"
#include "BenchTrees.h"
#include "BenchUtil.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace quorvel::bench;

namespace {

BenchTree LargeTree() {
  return TreeMadeOnce("spread-40x500x20", [](int Root) { return MakeSpreadTree(Root, 40, 500, 20); });
}
BenchTree WideFolder() {
  return TreeMadeOnce("wide-200000", [](int Root) { return MakeWideFolder(Root, 200000); });
}
BenchTree Chain() {
  return TreeMadeOnce("chain-2000", [](int Root) { return MakeChain(Root, 2000); });
}

// The processors that this process may run on.
int Cores() {
  cpu_set_t Allowed;
  CPU_ZERO(&Allowed);
  return sched_getaffinity(0, sizeof Allowed, &Allowed) == 0 ? CPU_COUNT(&Allowed) : 1;
}

// gdu's total of Path on at most Threads threads; what it printed in Out
// when Out is given, else nothing is kept. True when it exits 0.
bool RunGdu(const std::string& Path, int Threads, const char* Out = "/dev/null") {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, Out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> Words{"gdu", "--non-interactive", "--summarize", "--no-progress", "--show-apparent-size",
                                 "--no-prefix", "--max-cores", std::to_string(Threads), Path};
  std::vector<char*> Arguments;
  for (std::string& Word : Words) Arguments.push_back(Word.data());
  Arguments.push_back(nullptr);
  pid_t Child = 0;
  const int Failed = posix_spawnp(&Child, "gdu", &Actions, nullptr, Arguments.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  int Status = 0;
  return Failed == 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Drops the page cache and the cached entries and inodes, after writing out
// what waits; false where that may not be done.
bool DropPageCache() {
  sync();
  const int Control = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  const bool Dropped = Control >= 0 && write(Control, "3\n", 2) == 2;
  if (Control >= 0) close(Control);
  return Dropped;
}

// The goal of a row on this machine: from 4 cores, or on 2 or 3, when the
// row has one there.
struct CoreGoal {
  double FromFour;
  std::optional<double> OnTwo;
};

// Prints the row with the goal that this machine's cores give it, or for
// the record where they give none; true unless it misses its goal.
bool Row(const std::string& Name, const RoundRatio& Times, const CoreGoal& Goal, int CoreCount) {
  if (CoreCount >= 4) return PrintRatio(Name.c_str(), Times, Goal.FromFour);
  if (CoreCount >= 2 && Goal.OnTwo) return PrintRatio(Name.c_str(), Times, *Goal.OnTwo);
  PrintRecord(Name.c_str(), Times);
  return true;
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count == 5 && std::string_view(Arguments[1]) == "--totals")
    return AskTotals(std::string_view(Arguments[2]) == "one" ? OneThreadSettings : AutomaticSettings, Arguments[3],
                     std::atoi(Arguments[4]));

  const int CoreCount = Cores();
  std::printf("FolderThreadsBench: %d cores\n", CoreCount);
  const LoadedModule One(OneThreadSettings), Automatic(AutomaticSettings);
  bool Met = true, Measured = true;

  // Each total checked once, which warms the cache too; Repeat totals in
  // each timed body, for a tree that takes little time.
  const auto Compare = [&](const BenchTree& Tree, int Rounds, int Repeat) {
    if (TotalBytes(One, Tree.Path) != Tree.Total || TotalBytes(Automatic, Tree.Path) != Tree.Total) {
      std::fprintf(stderr, "a wrong total of %s: want %lld\n", Tree.Path.c_str(), static_cast<long long>(Tree.Total));
      std::exit(2);
    }
    const auto Totals = [&](const LoadedModule& Module) {
      return [&] {
        for (int Index = 0; Index < Repeat; ++Index) KeepAlive(TotalBytes(Module, Tree.Path));
      };
    };
    return MedianRoundRatio(Rounds, Totals(Automatic), Totals(One));
  };

  const BenchTree Large = LargeTree();
  Met = Row("automatic vs one thread: folder total of 400,000 files in 20,040 folders, warm", Compare(Large, 9, 1),
            {0.35, 0.6}, CoreCount) &&
        Met;

  // The instructions of every thread and the system calls, beside it.
  const std::string Self = fs::canonical("/proc/self/exe").string();
  const auto Totals = [&](const char* Walker) {
    return [&, Walker](int Asked) { return Self + " --totals " + Walker + " " + Large.Path + " " + std::to_string(Asked); };
  };
  const auto Instructions = [](const std::string& Out) { return NumberAfter(Out, "totals:"); };
  for (const auto& [Name, Tool, Reader] :
       {std::tuple{"automatic vs one thread: instructions of a total of 400,000 files", CallgrindTool,
                   std::function<std::optional<double>(const std::string&)>(Instructions)},
        std::tuple{"automatic vs one thread: system calls of a total of 400,000 files", StraceTool,
                   std::function<std::optional<double>(const std::string&)>(StracedCalls)}}) {
    const std::optional<double> Ours = CountedPerRun(Tool, Totals("automatic"), Reader),
                                Peer = CountedPerRun(Tool, Totals("one"), Reader);
    if (Ours && Peer) PrintRecord(Name, *Ours, *Peer);
    else {
      std::fprintf(stderr, "FolderThreadsBench: no count for \"%s\" (valgrind and strace needed)\n", Name);
      Measured = false;
    }
  }

  // gdu, its answer checked once: our bytes, and its folders' own besides.
  const std::string GduOut = (fs::temp_directory_path() / ("quorvel-gdu-" + std::to_string(getpid()))).string();
  long long GduBytes = -1;
  if (RunGdu(Large.Path, CoreCount, GduOut.c_str())) {
    if (std::FILE* Printed = std::fopen(GduOut.c_str(), "r")) {
      if (std::fscanf(Printed, "%lld", &GduBytes) != 1) GduBytes = -1;
      std::fclose(Printed);
    }
  }
  std::remove(GduOut.c_str());
  if (GduBytes < Large.Total) {
    std::fprintf(stderr, "FolderThreadsBench: gdu is missing or gave %lld for %s (scripts/bench installs it)\n",
                 GduBytes, Large.Path.c_str());
    Measured = false;
  } else {
    const RoundRatio AgainstGdu = MedianRoundRatio(
        9, [&] { KeepAlive(TotalBytes(Automatic, Large.Path)); }, [&] { RunGdu(Large.Path, CoreCount); });
    Met = PrintRatio(("automatic vs gdu --max-cores " + std::to_string(CoreCount) + ": the same tree, warm").c_str(),
                     AgainstGdu, 0.6) &&
          Met;
  }

  Met = Row("automatic vs one thread: one folder of 200,000 files, warm", Compare(WideFolder(), 9, 1), {0.6, {}},
            CoreCount) &&
        Met;
  Met = PrintRatio("automatic vs one thread: a chain of 2,000 folders, warm (20 totals)", Compare(Chain(), 15, 20),
                   1.05) &&
        Met;

  if (geteuid() == 0 && DropPageCache()) {
    const RoundRatio Cold = MedianRoundRatio(
        5, [&] { KeepAlive(TotalBytes(Automatic, Large.Path)); }, [&] { KeepAlive(TotalBytes(One, Large.Path)); },
        [] { DropPageCache(); });
    Met = Row("automatic vs one thread: folder total of 400,000 files, the page cache dropped", Cold, {0.4, {}},
              CoreCount) &&
          Met;
  } else {
    std::printf("FolderThreadsBench: the cold row is skipped: the page cache can be dropped only as root, "
                "through a writable /proc/sys/vm/drop_caches\n");
  }
  if (!Measured) return 2;
  return Met ? 0 : 1;
}
