// Shared by the benchmarks that load the POSIX module as a host does: a copy
// of the module in a folder of its own beside a quorvel.ini of the row's
// settings, and the counts that valgrind (callgrind) and strace give of one
// run of a command, which stay the same from run to run and machine to
// machine where wall time does not.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace quorvel::bench {

using GetValue = int (*)(char*, int, int, void*, int, int);

// A folder of its own with a copy of the module at ModulePath and a
// quorvel.ini holding Settings, the module loaded from there: each copy
// reads its own settings, so two rows of one program may differ in them.
struct LoadedModule {
  std::filesystem::path Folder;
  void* Handle = nullptr;
  GetValue ContentGetValue = nullptr;

  explicit LoadedModule(const std::string& Settings, const std::string& ModulePath = QUORVEL_MODULE_PATH) {
    static int Made = 0;
    Folder = std::filesystem::temp_directory_path() /
             ("quorvel-bench-module-" + std::to_string(getpid()) + "-" + std::to_string(Made++));
    std::filesystem::create_directories(Folder);
    const std::filesystem::path Module = Folder / "quorvel.so";
    std::filesystem::copy_file(ModulePath, Module);
    std::ofstream((Folder / "quorvel.ini").string()) << Settings;
    Handle = dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", Module.c_str(), dlerror());
      std::exit(2);
    }
    ContentGetValue = reinterpret_cast<GetValue>(dlsym(Handle, "ContentGetValue"));
  }
  ~LoadedModule() {
    dlclose(Handle);
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
};

// The settings of the walk rows: sizes in bytes alone (the unit limit 0),
// so that a total reads exactly; the walk on the calling thread alone, or
// on as many threads as it finds worth it.
inline constexpr const char* OneThreadSettings = "[config]\nmax=1\nthreads=1\n";
inline constexpr const char* AutomaticSettings = "[config]\nmax=1\n";

// The total of the folder Path as Module gives it in bytes under those
// settings, or -1 when it gives none.
inline std::int64_t TotalBytes(const LoadedModule& Module, const std::string& Path) {
  std::string Asked = Path;
  char Value[64] = "";
  if (Module.ContentGetValue(Asked.data(), 1, 0, Value, sizeof Value, 0) != 8) return -1;
  char* End = nullptr;
  const long long Bytes = std::strtoll(Value, &End, 10);
  return End != Value && std::string(End) == " b" ? Bytes : -1;
}

// The program mode that the counting rows run: Count totals of Path from a
// module with Settings, and nothing else; 0 when each gave one.
inline int AskTotals(const char* Settings, const std::string& Path, int Count) {
  const LoadedModule Module(Settings);
  for (int Index = 0; Index < Count; ++Index)
    if (TotalBytes(Module, Path) < 0) return 2;
  return 0;
}

// The first number after Label in the file at Path.
inline std::optional<double> NumberAfter(const std::string& Path, const std::string& Label) {
  std::ifstream In(Path);
  std::string Line;
  while (std::getline(In, Line)) {
    const std::size_t At = Line.find(Label);
    if (At == std::string::npos) continue;
    std::istringstream Rest(Line.substr(At + Label.size()));
    double Number = 0;
    if (Rest >> Number) return Number;
  }
  return std::nullopt;
}

// The calls of all kinds that "strace -c" wrote to Path, from its total
// line: "100.00 seconds usecs/call calls errors total".
inline std::optional<double> StracedCalls(const std::string& Path) {
  std::ifstream In(Path);
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.find("total") == std::string::npos) continue;
    std::istringstream Fields(Line);
    double Percent = 0, Seconds = 0, PerCall = 0, Calls = 0;
    if (Fields >> Percent >> Seconds >> PerCall >> Calls) return Calls;
  }
  return std::nullopt;
}

// The tools, each ending in the option that names its output file.
inline constexpr const char* CallgrindTool = "valgrind --tool=callgrind --callgrind-out-file=";
inline constexpr const char* StraceTool = "strace -f -c -o ";

// Runs Command, its output dropped, under Tool, and gives what Read takes
// from the tool's output file; nothing when the run fails.
template <typename Reader>
std::optional<double> CountedRun(const std::string& Tool, const std::string& Command, Reader&& Read) {
  const std::string Out =
      (std::filesystem::temp_directory_path() / ("quorvel-bench-count-" + std::to_string(getpid()))).string();
  const std::string Line = Tool + Out + " " + Command + " >/dev/null 2>&1";
  const int Status = std::system(Line.c_str());
  std::optional<double> Counted = Status == 0 ? Read(Out) : std::nullopt;
  std::remove(Out.c_str());
  return Counted;
}

// What one run of a body costs by Tool's count: Command(Count) is the
// command line that makes Count runs of it, and the difference of two runs
// and one drops what the program costs to start, load and end.
template <typename MakeCommand, typename Reader>
std::optional<double> CountedPerRun(const std::string& Tool, MakeCommand&& Command, Reader&& Read) {
  const std::optional<double> One = CountedRun(Tool, Command(1), Read), Two = CountedRun(Tool, Command(2), Read);
  if (!One || !Two) return std::nullopt;
  return *Two - *One;
}

}  // namespace quorvel::bench
