// The POSIX benchmarks' folder trees, made once in a scratch folder outside
// the checkout and reused by every run after: large trees take longer to
// make than to measure. QUORVEL_BENCH_TREES names the folder, else it is
// ${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/bench-trees.
//
// A tree NAME is whole once its stamp NAME.total beside it holds its total:
// a tree without one (a run stopped while making it) is made again. A lock
// on the folder keeps two runs from making one tree at once. Files are made
// with their size and no content, which the file system keeps as a hole:
// the walks read sizes only.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace quorvel::bench {

struct BenchTree {
  std::string Path;
  std::int64_t Total = 0;  // the sum of its file sizes
};

inline std::filesystem::path BenchTreesFolder() {
  if (const char* Given = std::getenv("QUORVEL_BENCH_TREES"); Given != nullptr && *Given != '\0') return Given;
  const char* Cache = std::getenv("XDG_CACHE_HOME");
  if (Cache != nullptr && *Cache != '\0') return std::filesystem::path(Cache) / "quorvel" / "bench-trees";
  const char* Home = std::getenv("HOME");
  return std::filesystem::path(Home != nullptr && *Home != '\0' ? Home : "/tmp") / ".cache" / "quorvel" /
         "bench-trees";
}

// The size of the file numbered Serial in a tree: from 0 to 2,999 bytes.
inline std::int64_t BenchFileBytes(std::int64_t Serial) { return Serial * 37 % 3000; }

// Makes the file Name in the open folder Folder with Bytes of size.
inline void MakeBenchFile(int Folder, const std::string& Name, std::int64_t Bytes) {
  const int File = openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (File < 0 || ftruncate(File, static_cast<off_t>(Bytes)) != 0) {
    std::perror(Name.c_str());
    std::exit(2);
  }
  close(File);
}

// Makes the folder Name in Folder and gives it open.
inline int MakeBenchFolder(int Folder, const std::string& Name) {
  const int Made =
      mkdirat(Folder, Name.c_str(), 0755) == 0 ? openat(Folder, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (Made < 0) {
    std::perror(Name.c_str());
    std::exit(2);
  }
  return Made;
}

// The tree Name, Make'd into its open, empty root folder where it is not
// whole yet; Make gives the total of what it made.
inline BenchTree TreeMadeOnce(const std::string& Name, const std::function<std::int64_t(int Root)>& Make) {
  namespace fs = std::filesystem;
  const fs::path Folder = BenchTreesFolder();
  fs::create_directories(Folder);
  const fs::path Root = Folder / Name, Stamp = Folder / (Name + ".total");
  const int Lock = open((Folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (Lock < 0 || flock(Lock, LOCK_EX) != 0) {
    std::perror("the lock of the bench trees");
    std::exit(2);
  }
  BenchTree Tree{Root.string(), -1};
  if (!(std::ifstream(Stamp) >> Tree.Total) || !fs::is_directory(Root)) {
    std::fprintf(stderr, "making the bench tree %s once\n", Tree.Path.c_str());
    fs::remove(Stamp);
    fs::remove_all(Root);
    const int Made = MakeBenchFolder(AT_FDCWD, Tree.Path);
    Tree.Total = Make(Made);
    close(Made);
    const fs::path Writing = Folder / (Name + ".total.new");
    std::ofstream(Writing) << Tree.Total << "\n";
    fs::rename(Writing, Stamp);
  }
  close(Lock);
  return Tree;
}

// Tops folders of Subs folders of Files files each.
inline std::int64_t MakeSpreadTree(int Root, int Tops, int Subs, int Files) {
  std::int64_t Total = 0, Serial = 0;
  for (int Top = 0; Top < Tops; ++Top) {
    const int TopFolder = MakeBenchFolder(Root, "top" + std::to_string(Top));
    for (int Sub = 0; Sub < Subs; ++Sub) {
      const int SubFolder = MakeBenchFolder(TopFolder, "folder" + std::to_string(Sub));
      for (int File = 0; File < Files; ++File, ++Serial) {
        MakeBenchFile(SubFolder, "file" + std::to_string(File) + ".dat", BenchFileBytes(Serial));
        Total += BenchFileBytes(Serial);
      }
      close(SubFolder);
    }
    close(TopFolder);
  }
  return Total;
}

// Files files in the root alone.
inline std::int64_t MakeWideFolder(int Root, int Files) {
  std::int64_t Total = 0;
  for (int File = 0; File < Files; ++File) {
    MakeBenchFile(Root, "file" + std::to_string(File) + ".dat", BenchFileBytes(File));
    Total += BenchFileBytes(File);
  }
  return Total;
}

// Levels folders, each in the one before, each with one file beside the
// next: a tree with no breadth at all.
inline std::int64_t MakeChain(int Root, int Levels) {
  std::int64_t Total = 0;
  int Level = dup(Root);
  for (int Depth = 0; Depth < Levels; ++Depth) {
    MakeBenchFile(Level, "data", BenchFileBytes(Depth));
    Total += BenchFileBytes(Depth);
    const int Next = MakeBenchFolder(Level, "level");
    close(Level);
    Level = Next;
  }
  close(Level);
  return Total;
}

}  // namespace quorvel::bench
