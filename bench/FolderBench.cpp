// A folder's total as the host asks for it (field 1, flags 0) against
// `du -sbL` on the same tree of 100,000 files in 2,000 folders, with the
// cache warm for both. The tree holds no links, where the two would differ
// (du follows links to files as well, the walk only those to folders), so
// both make the same queries: one for each entry and a listing of each folder.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

  // Warms the cache, and checks the answer once: the total in MiB as text.
  const std::string Want = std::to_string(Expected / 1024 / 1024) + " M";
  if (ContentGetValue(Path.data(), 1, 0, Value, sizeof Value, 0) != 8 || Want != Value || !RunDu(Path)) {
    std::fprintf(stderr, "unexpected answer \"%s\" (want \"%s\") or du failed\n", Value, Want.c_str());
    fs::remove_all(Root);
    return 2;
  }

  // Both run on one processor, du inheriting it: the kernel's cached entries
  // then sit in the same processor caches for both, whoever ran last.
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(sched_getcpu(), &One);
  sched_setaffinity(0, sizeof One, &One);

  const PairedSeconds Times = PairedMedianSeconds(
      9,
      [&] {
        ContentGetValue(Path.data(), 1, 0, Value, sizeof Value, 0);
        KeepAlive(Value);
      },
      [&] { RunDu(Path); });
  const bool Met = PrintRatio("folder total of 100,000 files vs du -sbL", Times.Ours, Times.Peer, 0.75);
  fs::remove_all(Root);
  return Met ? 0 : 1;
}
