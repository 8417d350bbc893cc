// Folder totals on trees built here: what counts, what is skipped, links
// that lead back into the walk or to a folder walked already, and trees
// deeper than paths can reach.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "LinksOnHost.h"
#include "TestSupport.h"
#include "platform/Platform.h"
#include "plugin/Exports.h"
#include "sizes/FolderTotal.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#endif

#ifdef QUORVEL_TESTS_COUNT_OPENAT
// The test program is linked with --wrap=openat: every call of openat in it,
// the walk's included, comes here first and is counted. Other tests make
// requests on several threads at once.
namespace {
struct OpenatCount {
  std::atomic<long> Calls{0};
  std::atomic<long> Names{0};  // the names of the paths passed, "." and ".." included
  std::atomic<int> Highest{-1};  // the highest descriptor given back
} Opened;
}  // namespace

extern "C" int __real_openat(int Folder, const char* Path, int Flags, ...);
extern "C" int __wrap_openat(int Folder, const char* Path, int Flags, ...) {
  long Names = 0;
  for (const char* Byte = Path; *Byte != '\0'; ++Byte)
    if (*Byte != '/' && (Byte == Path || Byte[-1] == '/')) ++Names;
  Opened.Calls.fetch_add(1, std::memory_order_relaxed);
  Opened.Names.fetch_add(Names, std::memory_order_relaxed);
  mode_t Mode = 0;
  if ((Flags & O_CREAT) != 0) {
    va_list Arguments;
    va_start(Arguments, Flags);
    Mode = static_cast<mode_t>(va_arg(Arguments, int));
    va_end(Arguments);
  }
  const int Given = __real_openat(Folder, Path, Flags, Mode);
  for (int Seen = Opened.Highest.load(); Given > Seen && !Opened.Highest.compare_exchange_weak(Seen, Given);) {
  }
  return Given;
}
#endif

namespace quorvel {
namespace {

namespace fs = std::filesystem;

bool OnPosix() { return ChildSeparator() == '/'; }

// "a/b" with the system's separator.
std::string Native(std::string Relative) {
  for (char& Byte : Relative)
    if (Byte == '/') Byte = ChildSeparator();
  return Relative;
}

// While it lives, the folder at Path cannot be listed by a walk that
// AsOneWhoMayNotList (below) runs, and Why is empty; otherwise Why tells why.
#ifdef _WIN32
// Another handle holds the folder open for reading without sharing it, as a
// program may: the listing's own open of it then fails.
struct Unlistable {
  explicit Unlistable(const std::string& Path)
      : Held(CreateFileA(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    if (Held == INVALID_HANDLE_VALUE) Why = "cannot open " + Path + " without sharing it";
  }
  ~Unlistable() {
    if (Held != INVALID_HANDLE_VALUE) CloseHandle(Held);
  }
  HANDLE Held;
  std::string Why;
};

std::string AsOneWhoMayNotList(const std::function<std::string()>& Walk) { return Walk(); }
#else
// The folder's mode grants no one anything. Root reads it all the same, so
// AsOneWhoMayNotList then runs the walk in a child process as "nobody".
struct Unlistable {
  explicit Unlistable(const std::string& Folder) : Path(Folder) {
    struct stat Info;
    if (stat(Path.c_str(), &Info) != 0 || chmod(Path.c_str(), 0) != 0) {
      Why = "cannot change the mode of " + Path;
      return;
    }
    Mode = Info.st_mode & 07777;
    if (geteuid() == 0) return;
    if (DIR* Listing = opendir(Path.c_str())) {
      closedir(Listing);
      Why = "this user lists folders whose mode grants nothing";
    }
  }
  ~Unlistable() {
    if (Mode) chmod(Path.c_str(), *Mode);
  }
  std::string Path;
  std::optional<mode_t> Mode;
  std::string Why;
};

// Work's answer, given in a child process after Prepare has run there (it
// says whether it could), so that what Prepare changes in the process ends
// with the child.
std::string InChild(const std::function<bool()>& Prepare, const std::function<std::string()>& Work) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return "no pipe";
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    const std::string Answer = Prepare() ? Work() : "could not prepare the child";
    const bool Written = write(Pipe[1], Answer.data(), Answer.size()) == static_cast<ssize_t>(Answer.size());
    _exit(Written ? 0 : 1);
  }
  close(Pipe[1]);
  std::string Answer;
  char Bytes[256];
  for (ssize_t Count; (Count = read(Pipe[0], Bytes, sizeof Bytes)) > 0;)
    Answer.append(Bytes, static_cast<std::size_t>(Count));
  close(Pipe[0]);
  int Status = 0;
  if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    return "the child process failed";
  return Answer;
}

// Walk's answer, as root gives it in a child process that has become "nobody"
// (the test's folders grant everyone reading and searching), or as any
// other user gives it here.
std::string AsOneWhoMayNotList(const std::function<std::string()>& Walk) {
  if (geteuid() != 0) return Walk();
  const passwd* Nobody = getpwnam("nobody");
  if (Nobody == nullptr) return "no user nobody";
  const uid_t User = Nobody->pw_uid;
  const gid_t Group = Nobody->pw_gid;
  return InChild([&] { return setgroups(0, nullptr) == 0 && setgid(Group) == 0 && setuid(User) == 0; }, Walk);
}
#endif

// Moves the process into a folder and back: deep trees are built and taken
// down one step at a time, relative to the working folder, where no full path
// would fit the system's limit.
struct WorkingFolder {
  explicit WorkingFolder(const fs::path& Folder) : Saved(fs::current_path()) { fs::current_path(Folder); }
  ~WorkingFolder() { fs::current_path(Saved); }
  fs::path Saved;
};

// The identity of the folder at Path, as a walk that begins there has it.
std::optional<FolderIdentity> IdentityAt(const std::string& Path) {
  return IdentityHere(*BeginWalk(Path.c_str()));
}

// Each test runs with the walk on one thread, and shared among 2 and among 8
// threads that hand folders over from the first, so that even a small tree
// is shared.
class FolderWalk : public testing::TestWithParam<unsigned> {
 protected:
  std::int64_t TotalOf(const std::string& Path) const {
    return GetParam() == 1 ? FolderTotal(Path, 1) : SharedFolderTotal(Path, GetParam(), 0);
  }

  void TearDown() override {
    // The run-time library would follow links that Wine shows as folders.
    if (LinkedOnHost) RemoveOnHost(Root);
    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
  }
  void Reset() {
    TearDown();
    fs::create_directories(Root);
  }

  std::string At(const std::string& Relative) const {
    return Relative.empty() ? Root : Root + ChildSeparator() + Native(Relative);
  }
  void Folder(const std::string& Relative) const { fs::create_directories(At(Relative)); }
  void File(const std::string& Relative, std::size_t Bytes) const {
    std::ofstream(At(Relative), std::ios::binary) << std::string(Bytes, 'x');
  }
  // False when this system will not make links here.
  bool LinkFolder(const std::string& Relative, const std::string& Target) { return LinkTo(Relative, At(Target)); }
  // Target is a full path, or one relative to the link's folder.
  bool LinkTo(const std::string& Relative, const std::string& Target) {
    std::error_code Error;
    fs::create_directory_symlink(Target, At(Relative), Error);
    if (!Error) return true;
    LinkedOnHost = LinkOnHost(Target, At(Relative)) || LinkedOnHost;
    return IsFolder(At(Relative).c_str());
  }

  // Below the folder Top (relative, "" for the test's folder), Fanout
  // sub-folders in each folder, Depth levels deep, each with a file of as
  // many bytes as its level; gives their sum.
  std::int64_t WideTree(const std::string& Top, int Fanout, int Depth) const {
    std::int64_t Total = 0;
    std::vector<std::string> Level{Top};
    for (int Down = 1; Down <= Depth; ++Down) {
      std::vector<std::string> Below;
      for (const std::string& Here : Level)
        for (int Index = 0; Index < Fanout; ++Index) {
          Below.push_back(Here + (Here.empty() ? "" : "/") + std::to_string(Index));
          Folder(Below.back());
          File(Below.back() + "/f", static_cast<std::size_t>(Down));
          Total += Down;
        }
      Level = std::move(Below);
    }
    return Total;
  }

  const TempFolder Scratch{"quorvel-walk-"};
  const std::string Root = Scratch.Path().string();
  bool LinkedOnHost = false;
};

TEST_P(FolderWalk, OnlyDotEntriesGiveZeroBytes) {
  for (int Field : {1, 2}) {
    const ValueReply Answer = AskValue(Root, Field, 0);
    EXPECT_EQ(Answer.Code, 8);
    EXPECT_EQ(Answer.Text, "0 b");
  }
}

TEST_P(FolderWalk, AFolderOfThousandsOfEntriesCountsEachOnce) {
  // Enough entries for the listing to share their queries out among the
  // threads of a shared walk, in batches: files of many sizes, sub-folders
  // with a file each, and links to those among them.
  std::int64_t Total = 0;
  for (int Index = 0; Index < 3000; ++Index) {
    const std::string Name = "entry" + std::to_string(Index);
    if (Index % 60 == 0) {
      Folder(Name);
      File(Name + "/inside", 1000);
      Total += 1000;
    } else if (Index % 60 == 1 && OnPosix()) {
      fs::create_directory_symlink("entry" + std::to_string(Index - 1), At(Name));
    } else {
      File(Name, static_cast<std::size_t>(Index % 97));
      Total += Index % 97;
    }
  }
  EXPECT_EQ(TotalOf(Root), Total);
}

TEST_P(FolderWalk, FilesInSubFoldersAddUp) {
  File("a.bin", 100);
  Folder("sub");
  File("sub/b.bin", 2000);
  EXPECT_EQ(TotalOf(Root), 2100);
  EXPECT_EQ(AskValue(Root, 1, 0).Text, "2 k");
  EXPECT_EQ(AskValue(Root, 2, 0).Text, "2 k");
}

TEST_P(FolderWalk, HiddenEntriesAndDotNamedFoldersCount) {
  File(".hidden", 7);
  Folder(".cache");
  File(".cache/x", 30);
  Folder("..data");  // begins with "..", but is not ".."
  File("..data/y", 400);
  File("sys.bin", 5000);
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA(At("sys.bin").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA(At(".cache").c_str(), FILE_ATTRIBUTE_HIDDEN));
#endif
  EXPECT_EQ(TotalOf(Root), 5437);
}

TEST_P(FolderWalk, OnlyFlagsOneOnAFolderPutsTheTotalOff) {
  Folder("sub");
  File("sub/b.bin", 2000);
  File("c.bin", 1500);
  for (int Flags : {0, 1, 2, 3}) {
    for (int Field : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "flags " << Flags << " field " << Field);
      const ValueReply ForFolder = AskValue(Root, Field, Flags);
      EXPECT_EQ(ForFolder.Code, Flags == 1 ? -4 : 8);
      EXPECT_EQ(ForFolder.Text, Flags == 1 ? std::string(80, '#') : "3 k");
      const ValueReply ForFile = AskValue(At("c.bin"), Field, Flags);
      EXPECT_EQ(ForFile.Code, 8);
      EXPECT_EQ(ForFile.Text, "1 k");
    }
  }
  // Nothing is kept from one request to the next.
  File("sub/more.bin", 2000);
  EXPECT_EQ(AskValue(Root, 2, 0).Text, "5 k");
}

TEST_P(FolderWalk, APathThatNamesNothingIsEmpty) {
  for (int Flags : {0, 1}) {
    const ValueReply Answer = AskValue(At("missing"), 1, Flags);
    EXPECT_EQ(Answer.Code, -3);
    EXPECT_EQ(Answer.Text, std::string(80, '#'));
  }
}

TEST_P(FolderWalk, AnUnlistableFolderAddsNothingAndTheWalkGoesOn) {
  File("a.bin", 10);
  Folder("blocked/inner");
  File("blocked/b.bin", 1000);
  File("blocked/inner/c.bin", 5);
  Folder("z");
  File("z/c.bin", 20);
  {
    const Unlistable Blocked(At("blocked"));
    if (!Blocked.Why.empty()) GTEST_SKIP() << Blocked.Why;
    EXPECT_EQ(AsOneWhoMayNotList([&] { return std::to_string(TotalOf(Root)); }), "30");
  }
  {
    const Unlistable Blocked(Root);
    EXPECT_EQ(AsOneWhoMayNotList([&] {
                const ValueReply Answer = AskValue(Root, 1, 0);
                return std::to_string(Answer.Code) + " " + Answer.Text;
              }),
              "8 0 b");
  }
}

TEST_P(FolderWalk, AFolderPathEndingInASeparatorIsWalkedAlike) {
  File("a.bin", 100);
  Folder("sub");
  File("sub/b.bin", 2000);
  EXPECT_EQ(TotalOf(Root + ChildSeparator()), 2100);
}

TEST_P(FolderWalk, EachFolderIsWalkedOnceHoweverManyLinksLeadToIt) {
  // Without links the tree holds 620 bytes.
  struct Case { const char* Title; std::vector<std::pair<const char*, const char*>> Links; const char* From; std::int64_t Total; };
  const Case Cases[] = {
      {"to itself", {{"sub/self", "sub"}}, "", 620},
      {"to its parent", {{"sub/up", ""}}, "", 620},
      {"to the root of the walk", {{"sub/deep/top", ""}}, "", 620},
      {"two to one sibling", {{"l1", "s"}, {"l2", "s"}}, "", 620},
      {"two to one sibling, from a folder that holds neither it nor them", {{"sub/l1", "s"}, {"sub/deep/l2", "s"}}, "sub", 520},
      {"into a folder that links to itself", {{"l1", "sub"}, {"sub/self", "sub"}}, "", 620},
      // From sub, the root is no ancestor on the branch: it is walked, and
      // only its way back down into sub is cut.
      {"above the root of the walk", {{"sub/up", ""}}, "sub", 620},
      {"to a sibling, asked for through the link", {{"l1", "s"}}, "l1", 500},
      {"to a sibling that links back, asked for through the link", {{"l1", "s"}, {"s/back", ""}}, "l1", 620},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    Reset();
    File("f", 100);
    Folder("sub/deep");
    File("sub/g", 20);
    Folder("s");
    File("s/x", 500);
    for (const auto& [Link, Target] : C.Links)
      if (!LinkFolder(Link, Target)) GTEST_SKIP() << "links to folders cannot be made here";
    EXPECT_EQ(TotalOf(At(C.From)), C.Total);
  }
}

// An ASCII name in the form of the names that a listing gives: UTF-16LE on
// Windows, the bytes as they are on POSIX.
std::string ListingName(std::string_view Ascii) {
  if (OnPosix()) return std::string(Ascii);
  std::string Units;
  for (const char Byte : Ascii) Units += {Byte, '\0'};
  return Units;
}

// The names of the sub-folders of Folder in the order of its listing, in the
// listing's own form.
std::vector<std::string> ListedFolders(const std::string& Folder) {
  std::vector<std::string> Names;
  TreeWalk Walk = BeginWalk(Folder.c_str());
  ListFolder(
      *Walk,
      [](void* Context, const FolderEntry& Entry) {
        if (Entry.IsFolder) static_cast<std::vector<std::string>*>(Context)->emplace_back(Entry.Name);
      },
      &Names);
  return Names;
}

TEST_P(FolderWalk, AFolderReachedPlainlyAndThroughALinkCountsOnceInEitherOrder) {
  // A folder of 300 bytes beside a link to it, and a file of 4 bytes. The two
  // cases swap the names and, where links may be made before their target
  // (POSIX), the order of making, so that one lists the folder first and the
  // other the link whether a listing goes by name or by age; the listings
  // themselves tell which came first.
  struct Case { const char* Plain; const char* Link; bool LinkMadeFirst; };
  const Case Cases[] = {{"m", "n", false}, {"n", "m", OnPosix()}};
  bool SeenPlainFirst = false, SeenLinkFirst = false;
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "folder " << C.Plain << ", link " << C.Link);
    Reset();
    File("f", 4);
    if (C.LinkMadeFirst) fs::create_directory_symlink(At(C.Plain), At(C.Link));
    Folder(C.Plain);
    File(std::string(C.Plain) + "/x", 300);
    if (!C.LinkMadeFirst && !LinkFolder(C.Link, C.Plain)) GTEST_SKIP() << "links to folders cannot be made here";
    EXPECT_EQ(TotalOf(Root), 304);
    // Also with one more link, deeper than both.
    Folder("deeper");
    LinkFolder("deeper/l", C.Plain);
    EXPECT_EQ(TotalOf(Root), 304);
    for (const std::string& Name : ListedFolders(Root)) {
      if (Name != ListingName(C.Plain) && Name != ListingName(C.Link)) continue;
      (Name == ListingName(C.Plain) ? SeenPlainFirst : SeenLinkFirst) = true;
      break;
    }
  }
  EXPECT_TRUE(SeenPlainFirst && SeenLinkFirst) << "the listings gave the folder and the link in one order only";
}

TEST_P(FolderWalk, LevelsThatEachLinkTwiceToTheLevelBelowCountItsFilesOnce) {
  // Level 0 holds 20 files of 2 bytes; each level above holds two links to
  // the level below. Walked once for every path, level 24 would list level 0
  // 2^24 times and count it as 640 M. The links name their targets relative
  // to themselves: every path from level 24 to level 0 passes 24 of them.
  constexpr int Levels = 24;
  Folder("level0");
  for (int Index = 0; Index < 20; ++Index) File(std::string("level0/file").append(std::to_string(Index)), 2);
  for (int Level = 1; Level <= Levels; ++Level) {
    const std::string Here = "level" + std::to_string(Level);
    Folder(Here);
    for (const char* Link : {"/a", "/b"})
      if (!LinkTo(Here + Link, Native("../level" + std::to_string(Level - 1))))
        GTEST_SKIP() << "links to folders cannot be made here";
  }
  for (int Field : {1, 2}) {
    const ValueReply Answer = AskValue(At("level" + std::to_string(Levels)), Field, 0);
    EXPECT_EQ(Answer.Code, 8);
    EXPECT_EQ(Answer.Text, "40 b");
  }
  EXPECT_EQ(TotalOf(Root), 40);
}

TEST_P(FolderWalk, ALinkToAnythingButAFolderIsAnEntryOfNoBytes) {
  // As a Windows listing reports a link: by itself, holding no data. (Wine
  // reports a Linux link with its target's size, so this is for POSIX.)
  if (!OnPosix()) GTEST_SKIP() << "what a listing reports for a link is the system's own on Windows";
  // The tree walked is "tree", with a file of 100 bytes; beside it, outside,
  // a file of 900 bytes and a folder holding 300.
  enum Kind { Symbolic, Hard };
  struct Case {
    const char* Title;
    Kind Made;
    const char* Target;  // relative to the test's folder, or a full path
    std::int64_t TreeTotal;
    bool LinkIsFolder;     // so that a request for the link's own path with flags 1 is put off
    const char* LinkText;  // the size request for the link's own path, flags 0
  };
  const Case Cases[] = {
      {"a link to a file inside the tree", Symbolic, "tree/f", 100, false, "0 b"},
      {"a link to a file outside the tree", Symbolic, "outside/big", 100, false, "0 b"},
      {"a link to nothing", Symbolic, "tree/gone", 100, false, "0 b"},
      {"a link to a link to a file", Symbolic, "outside/to-f", 100, false, "0 b"},
      {"a link to a device", Symbolic, "/dev/null", 100, false, "0 b"},
      {"a link to a folder outside the tree", Symbolic, "outside/folder", 400, true, "300 b"},
      {"a link to a link to a folder", Symbolic, "outside/to-folder", 400, true, "300 b"},
      {"a hard link to a file inside the tree", Hard, "tree/f", 200, false, "100 b"},
      {"a hard link to a file outside the tree", Hard, "outside/big", 1000, false, "900 b"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    Reset();
    Folder("tree");
    File("tree/f", 100);
    Folder("outside/folder");
    File("outside/big", 900);
    File("outside/folder/x", 300);
    // Links between links stand outside the tree, where they add nothing.
    std::error_code Error;
    fs::create_symlink(At("tree/f"), At("outside/to-f"), Error);
    fs::create_directory_symlink(At("outside/folder"), At("outside/to-folder"), Error);
    ASSERT_FALSE(Error);
    const std::string Target = C.Target[0] == '/' ? C.Target : At(C.Target);
    if (C.Made == Symbolic)
      fs::create_symlink(Target, At("tree/link"), Error);
    else
      fs::create_hard_link(Target, At("tree/link"), Error);
    ASSERT_FALSE(Error) << Error.message();
    EXPECT_EQ(TotalOf(At("tree")), C.TreeTotal);
    EXPECT_EQ(AskValue(At("tree/link"), 1, 0).Text, C.LinkText);
    EXPECT_EQ(AskValue(At("tree/link"), 1, 1).Code, C.LinkIsFolder ? -4 : 8);
  }
}

TEST_P(FolderWalk, ManyLinksToOneFileCountItOnce) {
  if (!OnPosix()) GTEST_SKIP() << "what a listing reports for a link is the system's own on Windows";
  File("big", 1048576);
  for (int Index = 0; Index < 10; ++Index) {
    std::error_code Error;
    fs::create_symlink(Index % 2 ? At("big") : "big", At("link" + std::to_string(Index)), Error);
    ASSERT_FALSE(Error);
  }
  EXPECT_EQ(TotalOf(Root), 1048576);
  EXPECT_EQ(AskValue(Root, 1, 0).Text, "1 M");
}

TEST_P(FolderWalk, FoldersOfDifferentFileSystemsHaveDifferentIdentities) {
  // The roots of the Linux file systems that most systems mount, and a
  // folder beside them on the main disk. Under Wine the ones without a drive
  // letter of their own report the same volume serial (0) and the same file
  // index (1), as if they were one folder.
  std::vector<std::string> Folders;
  for (const char* Linux : {"/proc", "/sys", "/dev", "/dev/shm", "/dev/pts", "/sys/fs/cgroup", "/run", "/tmp"}) {
    const std::string Path = OnPosix() ? std::string(Linux) : "Z:" + Native(Linux);
    if (IsFolder(Path.c_str()) && IdentityAt(Path)) Folders.push_back(Path);
  }
  if (Folders.size() < 2) GTEST_SKIP() << "no Linux file systems to be seen here";
  for (std::size_t First = 0; First < Folders.size(); ++First)
    for (std::size_t Second = First + 1; Second < Folders.size(); ++Second)
      EXPECT_NE(IdentityAt(Folders[First]), IdentityAt(Folders[Second]))
          << Folders[First] << " and " << Folders[Second];
}

TEST_P(FolderWalk, LinksToAFolderOfAnotherFileSystemLeadToItsIdentity) {
  // A folder of our own in /dev/shm, a tmpfs, linked to from the test's
  // folder on the main disk: the links are the folder, and the walk counts
  // its sub-folder once. (No link here leads to a folder not our own, which
  // a failed clean-up could then empty.)
  const std::string Shm = OnPosix() ? "/dev/shm" : "Z:\\dev\\shm";
  if (!IsFolder(Shm.c_str())) GTEST_SKIP() << "no /dev/shm here";
  const std::string Own = Shm + ChildSeparator() + fs::path(Root).filename().string();
  const std::string Sub = Own + ChildSeparator() + "sub";
  fs::create_directories(Sub);
  struct Removed {
    std::string Path;
    ~Removed() { std::error_code Ignored; fs::remove_all(Path, Ignored); }
  } Cleanup{Own};
  std::ofstream(Sub + ChildSeparator() + "x", std::ios::binary) << std::string(300, 'x');
  if (!LinkTo("a", Own) || !LinkTo("b", Sub)) GTEST_SKIP() << "links to folders cannot be made here";
  EXPECT_EQ(IdentityAt(At("a")), IdentityAt(Own));
  EXPECT_EQ(IdentityAt(At("b")), IdentityAt(Sub));
  EXPECT_NE(IdentityAt(Own), IdentityAt(Sub));
  EXPECT_EQ(TotalOf(Root), 300);
}

// Runs the total of Threads threads on a thread with a small stack: a walk
// that took stack for each level would overflow it on a deep tree. -2 when
// the walk ran out.
std::int64_t TotalOnSmallStack(const std::string& Path, unsigned Threads) {
  struct Job {
    std::string Path;
    unsigned Threads = 1;
    std::int64_t Total = -1;
  } Work{Path, Threads};
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, 256 * 1024);
  pthread_t Thread;
  const auto Run = [](void* Context) -> void* {
    Job& Walk = *static_cast<Job*>(Context);
    try {
      Walk.Total = Walk.Threads == 1 ? FolderTotal(Walk.Path, 1) : SharedFolderTotal(Walk.Path, Walk.Threads, 0);
    } catch (const WalkRanOut&) {
      Walk.Total = -2;
    }
    return nullptr;
  };
  if (pthread_create(&Thread, &Attributes, Run, &Work) == 0) pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attributes);
  return Work.Total;
}

TEST_P(FolderWalk, ATreeDeeperThanAPathMayBeLongCountsToItsBottom) {
  if (OnPosix()) GTEST_SKIP() << "the POSIX trees deeper than PATH_MAX are in DeepTreesCountEveryFile";
  // A file near the top, and one at the bottom.
  Folder("d");
  File("d/top", 1000);
  // Windows: 200 levels of "\dd" are past the 260 bytes of a path. Only a
  // "\\?\" path reaches that deep to build the tree and take it down, and
  // the walk goes by such paths, so it counts the deepest file too.
  std::vector<fs::path> Levels{"\\\\?\\" + fs::absolute(At("d")).string()};
  std::error_code Error;
  while (Levels.size() < 200 && !Error) {
    Levels.push_back(Levels.back() / "dd");
    fs::create_directory(Levels.back(), Error);
  }
  if (Error) GTEST_SKIP() << "cannot build a tree past the path limit here: " << Error.message();
  std::ofstream(Levels.back() / "deep") << "1234567";
  ASSERT_TRUE(fs::exists(Levels.back() / "deep"));
  EXPECT_EQ(TotalOnSmallStack(Root, GetParam()), 1007);
  fs::remove(Levels.back() / "deep");
  while (Levels.size() > 1) {
    fs::remove(Levels.back());
    Levels.pop_back();
  }
}

#ifndef _WIN32
// Builds a chain of Levels folders below Root, each named Name, by moving
// into each in turn: no full path past PATH_MAX is ever given to the system.
// Each level gets what Fill puts there (relative to the level, the chain's
// next folder being Name). Gives the sum of the file sizes made.
template <typename Filler>
std::int64_t BuildChain(const std::string& Root, int Levels, const std::string& Name, Filler Fill) {
  const WorkingFolder Here(Root);
  std::int64_t Total = 0;
  for (int Level = 1; Level <= Levels; ++Level) {
    fs::create_directory(Name);
    fs::current_path(Name);
    Total += Fill(Level);
  }
  return Total;
}

// Takes such a chain away from the bottom up, each step relative to the
// working folder.
void RemoveChain(const std::string& Root, int Levels, const std::string& Name) {
  const WorkingFolder Here(Root);
  for (int Level = 1; Level < Levels; ++Level) fs::current_path(Name);
  for (int Level = 1; Level <= Levels; ++Level) {
    if (Level > 1) fs::current_path("..");
    fs::remove_all(Name);
  }
}

std::int64_t MakeFile(const std::string& Name, std::size_t Bytes) {
  std::ofstream(Name, std::ios::binary) << std::string(Bytes, 'x');
  return static_cast<std::int64_t>(Bytes);
}

// A tree of the test's folder, named by its title, and its total.
struct TreeShape {
  const char* Title;
  std::int64_t Total = 0;
};

// Below Root: "comb", Levels levels each holding the next level "n" and the
// side folders "a" and "z" with a file of 1 and of 2 bytes; "chain", Levels
// folders "c" one in the next, a file of one byte in each.
std::vector<TreeShape> CombAndChain(const std::string& Root, int Levels) {
  std::int64_t Comb = 0;
  {
    fs::create_directory(Root + "/comb");
    const WorkingFolder Here(Root + "/comb");
    for (int Level = 1; Level <= Levels; ++Level) {
      for (const char* Name : {"a", "n", "z"}) fs::create_directory(Name);
      Comb += MakeFile("a/f", 1) + MakeFile("z/f", 2);
      fs::current_path("n");
    }
  }
  fs::create_directory(Root + "/chain");
  return {{"comb", Comb}, {"chain", BuildChain(Root + "/chain", Levels, "c", [](int) { return MakeFile("f", 1); })}};
}

void RemoveCombAndChain(const std::string& Root, int Levels) {
  RemoveChain(Root + "/comb", Levels, "n");
  RemoveChain(Root + "/chain", Levels, "c");
}

// While it lives, the process can open only Free more descriptors: the
// limit is lowered to just past the Free lowest unused numbers, which are
// the ones that open hands out.
struct DescriptorBudget {
  explicit DescriptorBudget(int Free) {
    getrlimit(RLIMIT_NOFILE, &Saved);
    rlim_t Limit = 0;
    for (int Unused = 0; Unused < Free; ++Limit)
      if (fcntl(static_cast<int>(Limit), F_GETFD) == -1) ++Unused;
    rlimit Lowered = Saved;
    Lowered.rlim_cur = Limit;
    Set = setrlimit(RLIMIT_NOFILE, &Lowered) == 0;
  }
  ~DescriptorBudget() { setrlimit(RLIMIT_NOFILE, &Saved); }
  // How many descriptors can be opened now; they are closed again.
  static int Openable() {
    std::vector<int> Opened;
    for (int Fd; Opened.size() < 10000 && (Fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) Opened.push_back(Fd);
    for (int Fd : Opened) close(Fd);
    return static_cast<int>(Opened.size());
  }
  rlimit Saved{};
  bool Set = false;
};

TEST_P(FolderWalk, DeepTreesCountEveryFile) {
  // Deeper than the 4096 bytes of a POSIX path, each walked as a whole and
  // with no more than 10 descriptors to spare (a walk that kept one for each
  // level would need 40 and more), on a thread with a small stack.
  struct Case {
    const char* Title;
    int Levels;
    std::size_t NameBytes;
    bool FileInEach;     // 100 to 4,000 bytes; else 7 bytes at the bottom only
    bool SubFolderInEach;  // beside the next level, with a file: the walk comes back to every level
  };
  const Case Cases[] = {
      {"2,100 levels of one-byte names", 2100, 1, false, false},
      {"40 levels of 204-byte names, a file in each", 40, 204, true, false},
      {"40 levels of 204-byte names, each with a sub-folder beside the next", 40, 204, true, true},
      {"300 levels of 30-byte names, each with a sub-folder beside the next", 300, 30, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    Reset();
    const std::string Name(C.NameBytes, 'n');
    const std::int64_t Total = BuildChain(Root, C.Levels, Name, [&](int Level) -> std::int64_t {
      std::int64_t Made = 0;
      if (C.FileInEach) Made += MakeFile("f", 100 + static_cast<std::size_t>(Level * 97 % 3901));
      if (!C.FileInEach && Level == C.Levels) Made += MakeFile("f", 7);
      if (C.SubFolderInEach) {
        fs::create_directory("s");
        Made += MakeFile("s/g", static_cast<std::size_t>(Level));
      }
      return Made;
    });
    ASSERT_GT(Root.size() + static_cast<std::size_t>(C.Levels) * (C.NameBytes + 1), 4096u);
    EXPECT_EQ(TotalOf(Root), Total);
    {
      const DescriptorBudget Budget(10);
      ASSERT_TRUE(Budget.Set);
      ASSERT_EQ(DescriptorBudget::Openable(), 10);
      EXPECT_EQ(TotalOnSmallStack(Root, GetParam()), Total);
      EXPECT_EQ(DescriptorBudget::Openable(), 10) << "the walk left descriptors open";
    }
    RemoveChain(Root, C.Levels, Name);
  }
}

TEST_P(FolderWalk, ADeepCombCostsOpensInProportionToItsFolders) {
#ifndef QUORVEL_TESTS_COUNT_OPENAT
  GTEST_SKIP() << "the linker here cannot count the calls of openat";
#else
  // A comb: each of 1,000 levels holds the next level "n" and, made before
  // and after it, the side folders "a" and "z", each with a file of one byte,
  // so that whatever order the listing gives, the walk comes back up to
  // every level. A walk that reached a side folder's parent again by its
  // path from a held folder far above would pass names in proportion to the
  // square of the depth: some 500,000 here.
  constexpr int Levels = 1000;
  {
    const WorkingFolder Here(Root);
    for (int Level = 1; Level <= Levels; ++Level) {
      for (const char* Name : {"a", "n", "z"}) fs::create_directory(Name);
      MakeFile("a/f", 1);
      MakeFile("z/f", 1);
      fs::current_path("n");
    }
  }
  const long CallsBefore = Opened.Calls, NamesBefore = Opened.Names;
  EXPECT_EQ(TotalOf(Root), 2 * Levels);
  const long Calls = Opened.Calls - CallsBefore, Names = Opened.Names - NamesBefore;
  // Each folder is opened with one call: by its name from its parent or,
  // once the walk has come back up, from the folder it left last by ".."
  // to their common parent and its name. Coming back to a level costs at
  // most one call more.
  const long Folders = 3 * Levels + 1;
  EXPECT_LE(Calls, Folders + Levels) << Names << " names in " << Calls << " calls";
  EXPECT_LE(Names, 3 * Folders) << Names << " names in " << Calls << " calls";
  RemoveChain(Root, Levels, "n");
#endif
}

TEST_P(FolderWalk, ChainsOfTwoLinksALevelCostNamesInProportionToTheirDepth) {
#ifndef QUORVEL_TESTS_COUNT_OPENAT
  GTEST_SKIP() << "the linker here cannot count the calls of openat";
#else
  // r0 ... rN side by side, each with a file of two bytes. In "twice", each
  // level holds links "a" and "b" to the next. In "apart", "a" leads to the
  // next level and "b" to a folder q beside it, with a file of one byte and
  // a link "c" to the level after next: whichever link a listing gives
  // first, the walk comes back up to every level through links, where ".."
  // leads elsewhere, to enter the other. A walk that reopened each level by
  // its path from a folder held far above would pass names in proportion to
  // the square of the depth (some 250,000 at 1,000 levels).
  struct Case { const char* Title; bool Apart; };
  for (const Case& C : {Case{"twice", false}, Case{"apart", true}}) {
    for (const int Levels : {500, 1000}) {
      SCOPED_TRACE(testing::Message() << C.Title << ", " << Levels << " levels");
      Reset();
      std::int64_t Total = 0;
      {
        const WorkingFolder Here(Root);
        for (int Level = 0; Level <= Levels; ++Level) {
          const std::string Name = "r" + std::to_string(Level);
          fs::create_directory(Name);
          Total += MakeFile(Name + "/f", 2);
          if (Level == Levels) continue;
          const std::string Next = "../r" + std::to_string(Level + 1);
          fs::create_directory_symlink(Next, Name + "/a");
          if (!C.Apart) fs::create_directory_symlink(Next, Name + "/b");
          if (!C.Apart || Level + 2 > Levels) continue;
          const std::string Side = "q" + std::to_string(Level + 1);
          fs::create_directory(Side);
          Total += MakeFile(Side + "/g", 1);
          fs::create_directory_symlink("../r" + std::to_string(Level + 2), Side + "/c");
          fs::create_directory_symlink("../" + Side, Name + "/b");
        }
      }
      const long NamesBefore = Opened.Names;
      EXPECT_EQ(TotalOf(At("r0")), Total);
      const long Names = Opened.Names - NamesBefore;
      // Each folder is opened by a few names; coming back up to a level
      // costs a few more, and a share of a reopened path that halves level
      // by level.
      EXPECT_LE(Names, 10L * Levels + 100) << Names << " names";
    }
  }
#endif
}

// The descriptors that the process has open.
int OpenDescriptors() {
  int Open = 0;
  for (int Fd = 0; Fd < 4096; ++Fd)
    if (fcntl(Fd, F_GETFD) != -1) ++Open;
  return Open;
}

// The threads of the process (Linux; 0 elsewhere).
int RunningThreads() {
  std::error_code Error;
  int Threads = 0;
  for (fs::directory_iterator Task("/proc/self/task", Error), End; !Error && Task != End; Task.increment(Error))
    ++Threads;
  return Threads;
}

TEST_P(FolderWalk, EachThreadHoldsAFewDescriptorsWhateverTheShape) {
#ifndef QUORVEL_TESTS_COUNT_OPENAT
  GTEST_SKIP() << "the linker here cannot count the calls of openat";
#else
  // A comb and a chain of 1,000 levels, and a tree of 12 sub-folders in
  // each folder, 3 levels deep (1,884 folders). open hands out the lowest
  // free number, so when the highest that openat gave back during a walk is
  // H, every free number up to H was taken at that moment: the walk held as
  // many descriptors as there were free numbers up to H. (The readdir
  // listing keeps a copy made by fcntl, which is not seen here.)
  std::vector<TreeShape> Shapes = CombAndChain(Root, 1000);
  Folder("wide");
  Shapes.push_back({"wide", WideTree("wide", 12, 3)});
  const int Bound = GetParam() == 1 ? 8 : 9 * static_cast<int>(GetParam());
  for (const TreeShape& Tree : Shapes) {
    SCOPED_TRACE(Tree.Title);
    std::vector<bool> Free(4096);
    for (int Fd = 0; Fd < 4096; ++Fd) Free[Fd] = fcntl(Fd, F_GETFD) == -1;
    Opened.Highest = -1;
    EXPECT_EQ(TotalOf(At(Tree.Title)), Tree.Total);
    const int Highest = Opened.Highest;
    ASSERT_GE(Highest, 0);
    ASSERT_LT(Highest, 4096);
    int Held = 0;
    for (int Fd = 0; Fd <= Highest; ++Fd) Held += Free[Fd] ? 1 : 0;
    EXPECT_LE(Held, Bound);
  }
  RemoveCombAndChain(Root, 1000);
#endif
}

TEST_P(FolderWalk, ATreeChangedUnderTheWalkFaultsNothingAndLeavesNothingOpen) {
  // A chain of 40 levels "d", each with a side folder "s" holding a file.
  // While walks go through it, a thread keeps changing it: a deep folder
  // moved up to the top and back, a side folder renamed and back, one taken
  // away and made again, and a folder swapped for a link to the top and
  // back. What a walk then counts cannot be told; it must end without a
  // fault and with every descriptor that it opened closed.
  std::string Deep;
  for (int Level = 1; Level <= 40; ++Level) {
    Deep += (Deep.empty() ? "" : "/") + std::string("d");
    Folder(Deep + "/s");
    File(Deep + "/s/f", 10);
  }
  const int OpenBefore = OpenDescriptors();
  const int ThreadsBefore = RunningThreads();
  std::atomic<bool> Done{false};
  std::thread Changer([&] {
    std::error_code Ignored;
    const std::string Middle = At(Deep.substr(0, 2 * 20 - 1));  // level 20
    for (int Round = 0; !Done; ++Round) {
      fs::rename(At(Deep.substr(0, 2 * 30 - 1)), At("up"), Ignored);
      fs::rename(At("up"), At(Deep.substr(0, 2 * 30 - 1)), Ignored);
      fs::rename(Middle + "/s", Middle + "/t", Ignored);
      fs::rename(Middle + "/t", Middle + "/s", Ignored);
      fs::remove_all(At("d/d/s"), Ignored);
      fs::create_directory(At("d/d/s"), Ignored);
      fs::rename(At("d/d/d/d"), At("away"), Ignored);
      fs::create_directory_symlink(Root, At("d/d/d/d"), Ignored);
      fs::remove(At("d/d/d/d"), Ignored);
      fs::rename(At("away"), At("d/d/d/d"), Ignored);
    }
  });
  for (int Walk = 0; Walk < 300; ++Walk) EXPECT_GE(TotalOf(Root), 0);
  Done = true;
  Changer.join();
  EXPECT_EQ(OpenDescriptors(), OpenBefore);
  EXPECT_EQ(RunningThreads(), ThreadsBefore) << "a walk left a thread running";
}

TEST_P(FolderWalk, FoldersWhosePathsAreAboutPathMaxBytesLongAllCount) {
  // Folders of 200-byte names, and a last one, up to a folder whose path has
  // exactly 3900 bytes. Below it folders whose own paths have 4095, 4096 and
  // 4097 bytes, each with a file and a sub-folder with a file, and a file
  // whose path has 4096 bytes.
  std::string Relative;
  while (Root.size() + Relative.size() + 201 < 3900 - 20) Relative += "/" + std::string(200, 'p');
  Relative += "/" + std::string(3900 - Root.size() - Relative.size() - 1, 'q');
  const std::string Parent = Root + Relative;
  ASSERT_EQ(Parent.size(), 3900u);
  fs::create_directories(Parent);
  std::int64_t Total = 0;
  std::vector<std::string> Made;
  const WorkingFolder Here(Parent);
  std::size_t Serial = 1;
  for (const std::size_t Bytes : {194, 195, 196}) {
    const std::string Name(Bytes, static_cast<char>('a' + Serial));
    fs::create_directory(Name);
    Total += MakeFile(Name + "/f", 10 * Serial++);
    fs::create_directory(Name + "/sub");
    Total += MakeFile(Name + "/sub/g", 10 * Serial++);
    Made.push_back(Name);
  }
  Made.push_back(std::string(195, 'z'));
  Total += MakeFile(Made.back(), 1000);
  EXPECT_EQ(TotalOf(Parent), Total);
  EXPECT_EQ(TotalOf(Root), Total);
  // The host may name them by paths that long, too: each is still a folder,
  // or a file, of its size.
  std::int64_t Inside = 10;
  for (std::size_t Index = 0; Index < 3; ++Index, Inside += 20) {
    const std::string Path = Parent + "/" + Made[Index];
    SCOPED_TRACE(testing::Message() << "a folder path of " << Path.size() << " bytes");
    EXPECT_EQ(AskValue(Path, 1, 1).Code, -4);
    const ValueReply Answer = AskValue(Path, 1, 0);
    EXPECT_EQ(Answer.Code, 8);
    EXPECT_EQ(Answer.Text, std::to_string(2 * Inside + 10) + " b");
  }
  const ValueReply File = AskValue(Parent + "/" + Made.back(), 1, 0);
  EXPECT_EQ(File.Code, 8);
  EXPECT_EQ(File.Text, "1000 b");
  for (const std::string& Name : Made) fs::remove_all(Name);
}

TEST_P(FolderWalk, AChainEnteredThroughALinkAtEachLevelCountsEveryByte) {
  // r1 ... r5000 side by side, each with side folders "a" and "z" of one
  // byte each and "n", a link to the next one: walked from r1, every level
  // is reached through 1 to 4,999 links, far more than the 40 that one
  // lookup may pass.
  constexpr int Levels = 5000;
  {
    const WorkingFolder Here(Root);
    for (int Level = 1; Level <= Levels; ++Level) {
      const std::string Name = "r" + std::to_string(Level);
      for (const char* Side : {"/a", "/z"}) {
        fs::create_directories(Name + Side);
        MakeFile(Name + Side + "/f", 1);
      }
      if (Level < Levels) fs::create_directory_symlink("../r" + std::to_string(Level + 1), Name + "/n");
    }
  }
  EXPECT_EQ(TotalOf(At("r1")), 2 * Levels);
  EXPECT_EQ(TotalOf(Root), 2 * Levels);
}

TEST_P(FolderWalk, DescriptorsTakenByAnotherThreadMidWalkNeverMakeATotalShort) {
  // A tree of 8 sub-folders in each folder, 3 levels deep, walked in child
  // processes with 60 descriptors free while another thread of the process
  // takes every free descriptor for a moment, once the walk has begun: the
  // walk's threads then run out wherever they are, give their folders back
  // or fail the request, and the total is exact or there is none.
  const std::int64_t Total = WideTree("", 8, 3);
  int Exact = 0;
  for (int Round = 0; Round < 12; ++Round) {
    SCOPED_TRACE(testing::Message() << "round " << Round);
    const std::string Answer = InChild(
        [] {
          rlimit Limit{};
          getrlimit(RLIMIT_NOFILE, &Limit);
          int Lowest = 0;
          for (int Unused = 0; Unused < 60; ++Lowest)
            if (fcntl(Lowest, F_GETFD) == -1) ++Unused;
          Limit.rlim_cur = static_cast<rlim_t>(Lowest);
          return setrlimit(RLIMIT_NOFILE, &Limit) == 0;
        },
        [&] {
          std::atomic<bool> Begun{false};
          std::thread Hog([&] {
            while (!Begun) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(200 * Round));
            std::vector<int> Taken;
            for (int Fd; (Fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) Taken.push_back(Fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (const int Fd : Taken) close(Fd);
          });
          std::string Outcome;
          try {
            Begun = true;
            Outcome = std::to_string(TotalOf(Root));
          } catch (const WalkRanOut&) {
            Outcome = "ran out";
          }
          Hog.join();
          return Outcome;
        });
    EXPECT_TRUE(Answer == std::to_string(Total) || Answer == "ran out") << Answer;
    Exact += Answer == std::to_string(Total) ? 1 : 0;
  }
  EXPECT_GT(Exact, 0) << "no walk went through";
}

TEST_P(FolderWalk, WithTooFewDescriptorsATotalIsExactOrTheRequestFails) {
  // A comb, a chain and a wide tree, each walked with 1 to 12 descriptors
  // free, in a child process whose limit is lowered: a walk that takes a
  // folder it cannot open for an empty one would give a short total.
  std::vector<TreeShape> Shapes = CombAndChain(Root, 40);
  Folder("wide");
  Shapes.push_back({"wide", WideTree("wide", 3, 4)});
  for (const TreeShape& Tree : Shapes) {
    bool AnyExact = false;
    for (int Free = 1; Free <= 12; ++Free) {
      SCOPED_TRACE(testing::Message() << Tree.Title << ", " << Free << " descriptors free");
      const std::string Answer = InChild(
          [&] {
            rlimit Limit{};
            getrlimit(RLIMIT_NOFILE, &Limit);
            int Lowest = 0;
            for (int Unused = 0; Unused < Free; ++Lowest)
              if (fcntl(Lowest, F_GETFD) == -1) ++Unused;
            Limit.rlim_cur = static_cast<rlim_t>(Lowest);
            return setrlimit(RLIMIT_NOFILE, &Limit) == 0;
          },
          [&] {
            std::string Outcome;
            try {
              Outcome = std::to_string(TotalOf(At(Tree.Title)));
            } catch (const WalkRanOut&) {
              Outcome = "ran out";
            }
            const ValueReply Request = AskValue(At(Tree.Title), 2, 0);
            return Outcome + "|" + std::to_string(Request.Code) + " " + (Request.Code == 8 ? Request.Text : "");
          });
      const std::string Exact = std::to_string(Tree.Total);
      const std::string ExactRequest = "8 " + std::to_string(Tree.Total) + " b";
      const std::string Total = Answer.substr(0, Answer.find('|'));
      const std::string Request = Answer.substr(Total.size() + 1);
      EXPECT_TRUE(Total == "ran out" || Total == Exact) << Answer;
      EXPECT_TRUE(Request == ExactRequest || Request == "-3 ") << Answer;
      AnyExact = AnyExact || Answer == Exact + "|" + ExactRequest;
    }
    EXPECT_TRUE(AnyExact) << Tree.Title << ": no walk went through with 12 descriptors or fewer";
  }
  RemoveCombAndChain(Root, 40);
}
#endif

INSTANTIATE_TEST_SUITE_P(Threads, FolderWalk, testing::Values(1u, 2u, 8u),
                         [](const testing::TestParamInfo<unsigned>& Info) {
                           return Info.param == 1 ? std::string("OneThread")
                                                  : "SharedAmong" + std::to_string(Info.param);
                         });

}  // namespace
}  // namespace quorvel
