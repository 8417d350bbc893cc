// POSIX: folder test, file size, folder identity and the walk; a folder's
// listing is LinuxListing.cpp (getdents64) or PosixListing.cpp (readdir),
// which answer each entry here. This file keeps to POSIX.1-2008 and takes
// O_PATH where the system has it.
//
// A listing answers each entry with one fstatat relative to the open
// folder, not following links: the folder test and the size in one call,
// without the kernel walking the whole composed path again for every entry.
// Only a link costs a second call, which follows it to tell whether it leads
// to a folder.
//
// A walk opens each folder relative to an open ancestor, never by a path
// that the kernel would have to walk from the top or could refuse as longer
// than PATH_MAX. It holds the descriptors of a few folders on its branch,
// the deepest listed that hold sub-folders, and of the folder it listed and
// left last. Coming back up above the ones it holds, it opens a folder
// beside the one left last from that one, by ".." to their parent and its
// name, and takes it when it is the folder that the listing named; a parent
// itself is climbed to the same way and taken when it is the folder recorded
// for its level. So each folder costs one open, wherever the walk goes. Only
// where ".." leads elsewhere (a folder entered through a link, or moved
// meanwhile) is a folder opened by its path from the deepest folder held
// above it; a way of PATH_MAX bytes or more is passed in pieces of whole
// names, each relative to the one before. So a tree of any depth is walked
// with at most HeldFolders + 3 descriptors open, which the host's own limit
// (often 1,024) shares.
//
// "." and ".." are given as folders without a query, which would only cost
// time: they name folders, and where the query on them fails (a folder that
// may be read but not searched) they would count as non-folders of 0 bytes,
// which adds the same nothing.
//
// Links count as a Windows listing counts them. There an entry describes the
// link itself, not its target, and a link holds no data: a link to a file,
// to a device or to nothing is a non-folder of 0 bytes, in a listing and when
// asked for by its own path, and only a link to a folder is a folder. So a
// file counts once however many links name it, and a link to a file outside
// the tree adds nothing. Hard links are names of one file like any other, and
// each counts its size, as each does in a Windows listing.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"
#include "platform/posix/PosixWalk.h"

namespace quorvel {

namespace {

// Passing through a folder needs no more right than the kernel's own walk
// of a path would: Linux has O_PATH for that and POSIX O_SEARCH, which not
// every system has; elsewhere the folder is opened for reading.
#if defined(O_PATH)
constexpr int PassThrough = O_PATH;
#elif defined(O_SEARCH)
constexpr int PassThrough = O_SEARCH;
#else
constexpr int PassThrough = O_RDONLY;
#endif

// Where a system sets no limit, the one that Linux and the BSDs set.
#ifdef PATH_MAX
constexpr std::size_t LongestPath = PATH_MAX;
#else
constexpr std::size_t LongestPath = 4096;
#endif

FolderIdentity IdentityOf(const struct stat& Info) noexcept {
  return {static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino), {}};
}

}  // namespace

bool IsFolder(const char* Path) {
  struct stat Info;
  return stat(Path, &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::optional<std::int64_t> FileSize(const std::string& Path) {
  struct stat Info;
  if (lstat(Path.c_str(), &Info) != 0) return std::nullopt;
  if (S_ISLNK(Info.st_mode)) {
    // A link to a folder is the folder, which has no size of its own.
    if (stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode)) return std::nullopt;
    return 0;
  }
  if (S_ISDIR(Info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(Info.st_size);
}

// A walk: the path of the folder where it stands, the folders of its
// branch from the top down, and the descriptors of a few of them. The top
// folder is the host's path; each folder below it is its parent's path, "/"
// and its name.
struct WalkState {
  std::string Path;
  struct Level {
    std::size_t NameStart = 0;  // where its name begins in Path (0 for the top: the whole path)
    std::size_t PathEnd = 0;    // where its path ends
    // Who the folder is, once the walker has told or asked: what a way back
    // up to it must lead to.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool Known = false;
  };
  std::vector<Level> Levels;  // the top first, the folder where the walk stands last
  struct Held {
    std::size_t Level = 0;
    Descriptor Folder;
  };
  std::vector<Held> Folders;  // in the order of their levels, at most HeldFolders
  // The folder listed last that the walk has left: Up times ".." from it
  // leads back to the folder of the branch at level Junction, unless a
  // folder has moved meanwhile or it was entered through a link.
  Descriptor Back{-1};
  std::size_t Junction = 0;
  std::size_t Up = 0;
};

TreeWalk::~TreeWalk() { delete State; }

namespace {

// The most descriptors that a walk holds between its listings, besides the
// one it has left last.
constexpr std::size_t HeldFolders = 5;
static_assert(HeldFolders >= 2, "the top folder and one below it");

// The descriptor held for the folder at Level, or null.
const Descriptor* HeldAt(const WalkState& Walk, std::size_t Level) noexcept {
  for (const WalkState::Held& Held : Walk.Folders)
    if (Held.Level == Level) return &Held.Folder;
  return nullptr;
}

// Holds Folder as the descriptor of the folder at Level, the deepest held.
// When the walk holds its fill, the one below the top folder goes: the top
// stays as the way back for any folder of the walk.
int Hold(WalkState& Walk, std::size_t Level, Descriptor Folder) {
  if (Walk.Folders.size() == HeldFolders) Walk.Folders.erase(Walk.Folders.begin() + 1);
  Walk.Folders.push_back({Level, std::move(Folder)});
  return Walk.Folders.back().Folder.Get();
}

// Whether the open Folder is the one whose device and inode these are.
bool IsThe(const Descriptor& Folder, std::uint64_t Device, std::uint64_t Inode) noexcept {
  struct stat Info;
  return fstat(Folder.Get(), &Info) == 0 && static_cast<std::uint64_t>(Info.st_dev) == Device &&
         static_cast<std::uint64_t>(Info.st_ino) == Inode;
}

std::size_t SkipSeparators(const std::string& Path, std::size_t Start) noexcept {
  while (Start < Path.size() && Path[Start] == '/') ++Start;
  return Start;
}

// Opens the folder at Path from Start up to End, relative to At, in pieces
// of whole names shorter than PATH_MAX, to pass through it.
Descriptor OpenPieces(int At, const std::string& Path, std::size_t Start, std::size_t End) {
  Descriptor Opened(-1);
  do {
    std::size_t Cut = End;
    if (Cut - Start >= LongestPath) {
      Cut = Path.rfind('/', Start + LongestPath - 1);
      if (Cut == std::string::npos || Cut <= Start) return Descriptor(-1);  // a name past NAME_MAX
    }
    const std::string Piece(Path, Start, Cut - Start);
    Descriptor Next(openat(At, Piece.c_str(), PassThrough | O_DIRECTORY | O_CLOEXEC));
    if (!Next) return Next;
    Opened = std::move(Next);
    At = Opened.Get();
    Start = SkipSeparators(Path, Cut);
  } while (Start < End);
  return Opened;
}

// "..", "../.." and so on, Up times.
std::string UpTimes(std::size_t Up) {
  std::string Way;
  Way.reserve(Up * 3);
  for (std::size_t Step = 0; Step < Up; ++Step) Way += Step == 0 ? ".." : "/..";
  return Way;
}

// The deepest held folder at Level or above it; null for none.
const WalkState::Held* HeldAbove(const WalkState& Walk, std::size_t Level) noexcept {
  const WalkState::Held* Found = nullptr;
  for (const WalkState::Held& Held : Walk.Folders) {
    if (Held.Level > Level) break;
    Found = &Held;
  }
  return Found;
}

// Whether the way up from the folder left last reaches the folder at Level
// with no more names than its path from the deepest folder held above it.
bool BackIsShorter(const WalkState& Walk, std::size_t Level) noexcept {
  if (!Walk.Back || Walk.Junction != Level || !Walk.Levels[Level].Known) return false;
  const WalkState::Held* Above = HeldAbove(Walk, Level);
  return Walk.Up <= (Above != nullptr ? Level - Above->Level : Level + 1);
}

// The descriptor of the folder at Level, a folder above the one where the
// walk stands: held; or climbed to from the folder left last, when that
// leads to the folder recorded for Level; or opened by its path from the
// deepest folder held above it, or from the top. It is then held. -1 when a
// folder on the way cannot be opened.
int FolderAt(WalkState& Walk, std::size_t Level) {
  if (const Descriptor* Held = HeldAt(Walk, Level)) return Held->Get();
  if (BackIsShorter(Walk, Level)) {
    const std::string Up = UpTimes(Walk.Up);
    Descriptor Climbed = OpenPieces(Walk.Back.Get(), Up, 0, Up.size());
    if (Climbed) {
      const WalkState::Level& There = Walk.Levels[Level];
      if (IsThe(Climbed, There.Device, There.Inode)) return Hold(Walk, Level, std::move(Climbed));
      Walk.Back = Descriptor(-1);  // it leads elsewhere
    }
  }
  const WalkState::Held* Above = HeldAbove(Walk, Level);
  const int From = Above != nullptr ? Above->Folder.Get() : AT_FDCWD;
  const std::size_t Start = Above != nullptr ? SkipSeparators(Walk.Path, Walk.Levels[Above->Level].PathEnd) : 0;
  Descriptor Opened = OpenPieces(From, Walk.Path, Start, Walk.Levels[Level].PathEnd);
  return Opened ? Hold(Walk, Level, std::move(Opened)) : -1;
}

// Where the folder where the walk stands lies: Rest, shorter than PATH_MAX,
// relative to Folder, a held descriptor, Own, or the working folder.
struct Way {
  Descriptor Own{-1};
  int Folder = AT_FDCWD;
  const char* Rest = nullptr;
};

std::optional<Way> Reach(WalkState& Walk) {
  Way Found;
  const std::size_t Level = Walk.Levels.size() - 1;
  if (const Descriptor* Held = HeldAt(Walk, Level)) {
    Found.Folder = Held->Get();
    Found.Rest = ".";
  } else if (Level > 0) {
    Found.Folder = FolderAt(Walk, Level - 1);
    if (Found.Folder < 0) return std::nullopt;
    Found.Rest = Walk.Path.c_str() + Walk.Levels[Level].NameStart;
  } else if (Walk.Path.size() < LongestPath) {
    Found.Rest = Walk.Path.c_str();
  } else {
    // A host's path past PATH_MAX: the way to its last name in pieces.
    std::size_t NameEnd = Walk.Path.size();
    while (NameEnd > 1 && Walk.Path[NameEnd - 1] == '/') --NameEnd;
    const std::size_t Separator = Walk.Path.rfind('/', NameEnd - 1);
    if (Separator == std::string::npos || Separator == 0) return std::nullopt;
    Found.Own = OpenPieces(AT_FDCWD, Walk.Path, 0, Separator);
    if (!Found.Own) return std::nullopt;
    Found.Folder = Found.Own.Get();
    Found.Rest = Walk.Path.c_str() + SkipSeparators(Walk.Path, Separator);
  }
  return Found;
}

void Record(WalkState& Walk, const FolderIdentity& Identity) noexcept {
  WalkState::Level& Here = Walk.Levels.back();
  Here.Device = Identity.Volume;
  Here.Inode = Identity.Index;
  Here.Known = true;
}

}  // namespace

// A walk's paths and names are the host's bytes as they are.
TreeWalk BeginWalk(const char* HostPath) {
  TreeWalk Walk(new WalkState);
  Walk->Path = HostPath;
  Walk->Levels.push_back({0, Walk->Path.size()});
  return Walk;
}

std::string WalkNameOf(std::string_view HostName) { return std::string(HostName); }

void EnterFolder(TreeWalk& Walk, std::string_view Name) {
  Walk->Path += '/';
  Walk->Levels.push_back({Walk->Path.size(), Walk->Path.size() + Name.size()});
  Walk->Path += Name;
}

void LeaveFolder(TreeWalk& Walk) {
  WalkState& State = *Walk;
  const std::size_t Left = State.Levels.size() - 1;
  if (Left == 0) return;
  if (!State.Folders.empty() && State.Folders.back().Level == Left) {
    State.Back = std::move(State.Folders.back().Folder);
    State.Folders.pop_back();
    State.Junction = Left - 1;
    State.Up = 1;
  } else if (State.Back && State.Junction == Left) {
    State.Junction = Left - 1;
    ++State.Up;
  }
  State.Levels.pop_back();
  State.Path.resize(State.Levels.back().PathEnd);
}

std::optional<FolderIdentity> IdentifyFolder(TreeWalk& Walk) {
  const std::optional<Way> Found = Reach(*Walk);
  struct stat Info;
  if (!Found || fstatat(Found->Folder, Found->Rest, &Info, 0) != 0 || !S_ISDIR(Info.st_mode)) return std::nullopt;
  Record(*Walk, IdentityOf(Info));
  return IdentityOf(Info);
}

// The listing's two shares of the work, in the order in which it needs them.

// A sibling of the folder left last is opened from that one, by ".." and its
// name, and taken when it is the folder that the walker knows: so a walk
// that comes back up a branch whose descriptors it no longer holds opens
// each folder beside it with one call, and never walks the branch's path
// again.
Descriptor OpenListing(WalkState& Walk, const FolderIdentity* Identity) {
  if (Identity != nullptr) Record(Walk, *Identity);
  const std::size_t Level = Walk.Levels.size() - 1;
  if (Identity != nullptr && Level > 0 && HeldAt(Walk, Level) == nullptr && HeldAt(Walk, Level - 1) == nullptr &&
      BackIsShorter(Walk, Level - 1) && Walk.Up * 3 + Walk.Path.size() - Walk.Levels[Level].NameStart < LongestPath) {
    // The name with the separator before it.
    const std::string Beside = UpTimes(Walk.Up) + (Walk.Path.c_str() + Walk.Levels[Level].NameStart - 1);
    Descriptor Listing(openat(Walk.Back.Get(), Beside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Listing) {
      if (IsThe(Listing, Identity->Volume, Identity->Index)) return Listing;
      Walk.Back = Descriptor(-1);  // it leads elsewhere
    }
  }
  const std::optional<Way> Found = Reach(Walk);
  return Found ? Descriptor(openat(Found->Folder, Found->Rest, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) : Descriptor(-1);
}

void KeepListing(WalkState& Walk, Descriptor Listing, bool HoldsFolders) {
  const std::size_t Level = Walk.Levels.size() - 1;
  if (!Listing || HeldAt(Walk, Level) != nullptr) return;
  if (HoldsFolders) {
    Hold(Walk, Level, std::move(Listing));
  } else if (Level > 0) {
    Walk.Back = std::move(Listing);
    Walk.Junction = Level - 1;
    Walk.Up = 1;
  }
}

bool AnswerEntry(int Listing, const char* Name, FolderEntry& Entry) {
  Entry.Name = Name;
  Entry.Identity.reset();
  if (Entry.Name == "." || Entry.Name == "..") {
    Entry.IsFolder = true;
    Entry.IsLink = false;
    Entry.Size = 0;
    return false;
  }
  struct stat Info;
  bool Named = fstatat(Listing, Name, &Info, AT_SYMLINK_NOFOLLOW) == 0;
  Entry.IsLink = Named && S_ISLNK(Info.st_mode);
  if (Entry.IsLink) Named = fstatat(Listing, Name, &Info, 0) == 0;
  Entry.IsFolder = Named && S_ISDIR(Info.st_mode);
  Entry.Size = Named && !Entry.IsFolder && !Entry.IsLink ? static_cast<std::int64_t>(Info.st_size) : 0;
  if (Entry.IsFolder) Entry.Identity = IdentityOf(Info);
  return Entry.IsFolder;
}

}  // namespace quorvel
