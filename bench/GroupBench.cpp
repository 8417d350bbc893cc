// One Group request as a host makes it, through the module loaded with
// dlopen, against a bare open, read and close of the same quorvel.ini: the
// whole request, reading the file included, should cost little more than
// reading the file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchUtil.h"
#include "GroupBenchFile.h"

namespace fs = std::filesystem;
using namespace quorvel::bench;

namespace {

using GetValue = int (*)(char*, int, int, void*, int, int);

}  // namespace

int main() {
  const fs::path Folder = fs::temp_directory_path() / ("quorvel-groupbench-" + std::to_string(getpid()));
  fs::create_directories(Folder);
  const fs::path Module = Folder / "quorvel.so";
  fs::copy_file(QUORVEL_MODULE_PATH, Module);
  const std::string Config = (Folder / "quorvel.ini").string();
  std::ofstream(Config) << GroupSection();

  void* Handle = dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", Module.c_str(), dlerror());
    return 2;
  }
  auto ContentGetValue = reinterpret_cast<GetValue>(dlsym(Handle, "ContentGetValue"));

  std::string Path = (Folder / "holiday-photo-0001.JPG").string();
  char Value[256];
  if (ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0) != 8 || std::string(Value) != "Group0") {
    std::fprintf(stderr, "unexpected Group answer \"%s\"\n", Value);
    return 2;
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
          ContentGetValue(Path.data(), 0, 0, Value, sizeof Value, 0);
          KeepAlive(Value);
        }
      },
      [&] {
        char Bytes[4096];
        for (int Index = 0; Index < Requests; ++Index) {
          const int File = open(Config.c_str(), O_RDONLY);
          while (read(File, Bytes, sizeof Bytes) > 0) {
          }
          close(File);
          KeepAlive(Bytes);
        }
      });
  const bool Met = PrintRatio("group request vs open+read+close of quorvel.ini", Times.Ours, Times.Peer, 1.75);
  dlclose(Handle);
  fs::remove_all(Folder);
  return Met ? 0 : 1;
}
