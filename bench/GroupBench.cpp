// Group requests as a host makes them, through the module loaded with
// dlopen:
//
// - against the system calls that it makes, alone: the same quorvel.ini
//   opened, asked for its type and size, read and closed, and the path's
//   stat; the whole request should cost little more than those;
// - by the instructions that callgrind counts, which stay the same from run
//   to run and machine to machine: a request on the bench file; the cost
//   of each group added to a section, which must stay the same however many
//   groups there are; a request on a file of 400 KB whose lines end in CR
//   alone against the same file with LF line ends; and a request on 8,000
//   group names chosen to collide in a careless hash against 8,000
//   ordinary ones;
// - by the system calls that strace counts: open, fstat, read and close of
//   the file, and the folder test's stat.
//
// Run as "GroupBench --requests FILE COUNT" it makes COUNT requests on FILE
// and nothing else: a number of groups of three masks (0: the bench file),
// "lf" or "cr" for the long file of those line ends, or "colliding" or
// "ordinary" for the 8,000 names; the counting rows run it so under
// valgrind and strace.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "BenchModule.h"
#include "BenchUtil.h"
#include "GroupBenchFile.h"

namespace fs = std::filesystem;
using namespace quorvel::bench;

namespace {

// The bench file answers "Group0" for this name; the many groups answer
// "other" for any name.
constexpr const char* BenchName = "holiday-photo-0001.JPG";

int MakeRequests(const std::string& File, int Count) {
  const bool Long = File == "lf" || File == "cr";
  const bool Named = File == "colliding" || File == "ordinary";
  const int Groups = Long ? 0 : Named ? 8000 : std::atoi(File.c_str());
  const LoadedModule Loaded(Long    ? LongFile(File == "cr" ? "\r" : "\n")
                            : Named ? NamedGroups(File == "colliding")
                            : Groups == 0 ? GroupSection() : ManyGroups(Groups));
  std::string Path = (Loaded.Folder / BenchName).string();
  char Value[256];
  for (int Index = 0; Index < Count; ++Index) Loaded.ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0);
  return std::string(Value) == (Groups == 0 ? "Group0" : "other") ? 0 : 2;
}

// Runs this program in its request mode under Tool (BenchModule.h); Read
// takes the count from the tool's output.
template <typename Reader>
std::optional<double> CountRequests(const std::string& Self, const std::string& Tool, const std::string& File,
                                    int Count, Reader&& Read) {
  return CountedRun(Tool, Self + " --requests " + File + " " + std::to_string(Count), Read);
}

// Instructions of one request inside ContentGetValue: the difference of two
// runs, so that loading and the first request's setting up fall out.
std::optional<double> InstructionsPerRequest(const std::string& Self, const std::string& File) {
  const auto Count = [&](int Requests) {
    return CountRequests(Self, "valgrind --tool=callgrind --toggle-collect=ContentGetValue --callgrind-out-file=",
                         File, Requests, [](const std::string& Out) { return NumberAfter(Out, "totals:"); });
  };
  const std::optional<double> Few = Count(10), More = Count(30);
  if (!Few || !More) return std::nullopt;
  return (*More - *Few) / 20;
}

// System calls of one request, the difference of two runs as above.
std::optional<double> SystemCallsPerRequest(const std::string& Self) {
  const auto Count = [&](int Requests) {
    return CountRequests(Self, StraceTool, "0", Requests, StracedCalls);
  };
  const std::optional<double> Few = Count(100), More = Count(300);
  if (!Few || !More) return std::nullopt;
  return (*More - *Few) / 200;
}

bool WallTimeRow() {
  const LoadedModule Loaded(GroupSection());
  const std::string Config = (Loaded.Folder / "quorvel.ini").string();
  std::string Path = (Loaded.Folder / BenchName).string();
  char Value[256];
  if (Loaded.ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0) != 8 || std::string(Value) != "Group0") {
    std::fprintf(stderr, "unexpected Group answer \"%s\"\n", Value);
    std::exit(2);
  }

  // Both run on one processor, in alternating short rounds, so that a change
  // in the machine's load falls on both alike.
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(sched_getcpu(), &One);
  sched_setaffinity(0, sizeof One, &One);

  constexpr int Requests = 4000;
  const PairedSeconds Times = PairedMedianSeconds(
      31,
      [&] {
        for (int Index = 0; Index < Requests; ++Index) {
          Loaded.ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0);
          KeepAlive(Value);
        }
      },
      [&] {
        // The system calls that the module makes: the file opened, asked
        // whether it is a regular file and for its size, read in one read of
        // that size and closed; and the folder test's stat of the path.
        char Bytes[4096];
        for (int Index = 0; Index < Requests; ++Index) {
          const int File = open(Config.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
          struct stat Info;
          if (fstat(File, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size <= static_cast<off_t>(sizeof Bytes))
            KeepAlive(read(File, Bytes, static_cast<std::size_t>(Info.st_size)));
          close(File);
          KeepAlive(stat(Path.c_str(), &Info));
          KeepAlive(Bytes);
        }
      });
  // Both make the same five system calls, and the request does its own work
  // between them, so this ratio depends on what a system call costs on the
  // machine: the cheaper the call, the larger the ratio. The counts below
  // hold on any machine.
  return PrintRatio("group request vs its system calls alone (open, fstat, read, close, stat)", Times.Ours, Times.Peer,
                    2.5);
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count == 4 && std::string(Arguments[1]) == "--requests")
    return MakeRequests(Arguments[2], std::atoi(Arguments[3]));

  bool Met = WallTimeRow();

  const std::string Self = fs::canonical("/proc/self/exe").string();
  if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "GroupBench: no valgrind, so no instructions are counted\n");
    return 2;
  }
  // The bench file: today's request costs no more than 15,000 instructions.
  const std::optional<double> Bench = InstructionsPerRequest(Self, "0");
  if (!Bench) return 2;
  Met = PrintRatio("instructions of a group request on the bench file vs 15,000", *Bench, 15000, 1.0) && Met;

  // Each group added from 400 to 1,600 costs no more than one added from 100
  // to 400, give or take.
  std::printf("instructions of a group request, groups of three masks that the name does not fit:\n");
  double Instructions[7] = {};
  const int Groups[7] = {10, 100, 200, 400, 800, 1200, 1600};
  for (int Index = 0; Index < 7; ++Index) {
    const std::optional<double> Counted = InstructionsPerRequest(Self, std::to_string(Groups[Index]));
    if (!Counted) return 2;
    Instructions[Index] = *Counted;
    std::printf("  %5d groups  %10.0f instructions  %7.1f a group\n", Groups[Index], *Counted, *Counted / Groups[Index]);
  }
  const double Early = (Instructions[3] - Instructions[1]) / 300, Late = (Instructions[6] - Instructions[3]) / 1200;
  Met = PrintRatio("instructions a group added, 400 to 1600 groups vs 100 to 400", Late, Early, 1.3) && Met;

  // A file of CR line ends costs what the same file of LF line ends does.
  const std::optional<double> Cr = InstructionsPerRequest(Self, "cr"), Lf = InstructionsPerRequest(Self, "lf");
  if (!Cr || !Lf) return 2;
  Met = PrintRatio("instructions of a group request on 400 KB, CR line ends vs LF", *Cr, *Lf, 1.1) && Met;

  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "GroupBench: no strace, so no system calls are counted\n");
    return 2;
  }
  // Names that a careless hash takes as one cost what ordinary names do.
  const std::optional<double> Colliding = InstructionsPerRequest(Self, "colliding"),
                              Ordinary = InstructionsPerRequest(Self, "ordinary");
  if (!Colliding || !Ordinary) return 2;
  Met = PrintRatio("instructions of a group request on 8,000 colliding names vs 8,000 ordinary ones", *Colliding,
                   *Ordinary, 1.1) &&
        Met;

  const std::optional<double> Calls = SystemCallsPerRequest(Self);
  if (!Calls) return 2;
  Met = PrintRatio("system calls of a group request vs open, fstat, read, close and stat", *Calls, 5, 1.0) && Met;
  return Met ? 0 : 1;
}
