// `quorvel-host summary` of a tree against `quorvel-host -r` of the same tree,
// both with the example settings on a copy of the module, output to
// /dev/null: what the groups make of a tree must cost no more than twice the
// listing that shows every row of it. The tree holds 20,000 files of the
// example's kinds in 400 folders, with the cache warm for both.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchUtil.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace quorvel::bench;

namespace {

constexpr int TopFolders = 20;
constexpr int SubFolders = 20;  // in each top folder
constexpr int FilesPerFolder = 50;
constexpr const char* Kinds[] = {".txt", ".md", ".jpg", ".png", ".zip", ".c", ".h", ".dat", "", ".tar.gz"};

void BuildTree(const fs::path& Root) {
  int Serial = 0;
  for (int Top = 0; Top < TopFolders; ++Top)
    for (int Sub = 0; Sub < SubFolders; ++Sub) {
      const fs::path Folder = Root / "tree" / ("top" + std::to_string(Top)) / (Sub % 5 == 0 ? "src" + std::to_string(Sub) : "folder" + std::to_string(Sub));
      fs::create_directories(Folder);
      for (int File = 0; File < FilesPerFolder; ++File, ++Serial)
        std::ofstream(Folder / ("file" + std::to_string(File) + Kinds[Serial % 10]), std::ios::binary)
            << std::string(static_cast<std::size_t>(Serial * 37 % 3000), 'q');
    }
}

// Runs the host with Arguments, its output to /dev/null; true when it exits 0.
bool RunHost(std::vector<std::string> Arguments) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string Program = QUORVEL_HOST_PATH;
  std::vector<char*> Argv{Program.data()};
  for (std::string& Argument : Arguments) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);
  pid_t Child = 0;
  const int Failed = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  int Status = 0;
  return Failed == 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

}  // namespace

int main() {
  const fs::path Root = fs::temp_directory_path() / ("quorvel-summarybench-" + std::to_string(getpid()));
  BuildTree(Root);
  const fs::path Module = Root / fs::path(QUORVEL_MODULE_PATH).filename();
  fs::copy_file(QUORVEL_MODULE_PATH, Module);
  fs::copy_file(QUORVEL_EXAMPLE_SETTINGS, Root / "quorvel.ini");
  const std::string Tree = (Root / "tree").string();
  const std::vector<std::string> Summary{"summary", "--module", Module.string(), Tree};
  const std::vector<std::string> Listing{"-r", "--module", Module.string(), Tree};

  // Warms the cache, and checks that both run.
  if (!RunHost(Summary) || !RunHost(Listing)) {
    std::fprintf(stderr, "quorvel-host failed on %s\n", Tree.c_str());
    fs::remove_all(Root);
    return 2;
  }
  const PairedSeconds Times = PairedMedianSeconds(5, [&] { RunHost(Summary); }, [&] { RunHost(Listing); });
  const bool Met = PrintRatio("quorvel-host summary vs -r of 20,400 entries", Times.Ours, Times.Peer, 2.0);
  fs::remove_all(Root);
  return Met ? 0 : 1;
}
