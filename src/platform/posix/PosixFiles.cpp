// POSIX (Linux): folder test, file size, folder identity and listings.
//
// A listing reads the folder's entries with getdents64 into one buffer (with
// no stat of the folder itself, which opendir would make) and answers each
// entry with one fstatat relative to the open folder, not following links:
// the folder test and the size in one call, without the kernel walking the
// whole composed path again for every entry. Only a link costs a second
// call, which follows it to tell whether it leads to a folder.
//
// A walk opens each folder relative to an open ancestor, never by a path
// that the kernel would have to walk from the top or could refuse as longer
// than PATH_MAX. The walk holds the descriptors of a few folders on its
// branch: the folders listed that hold sub-folders, and the parent of a
// folder listed when the walk has come back above the ones it holds. A
// folder is opened relative to the deepest of them that lies on its way; the
// rest of the way, when it is PATH_MAX bytes or more, is passed in pieces of
// whole names, each relative to the one before. So a tree of any depth is
// walked with at most HeldFolders + 2 descriptors open, which the host's own
// limit (often 1,024) shares, and each listing opens one folder by its name
// alone wherever the walk goes on among siblings.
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
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"

namespace quorvel {

namespace {

// The one fault that tests cannot make for real while they run with full
// rights; empty outside tests.
std::string RefusedListing;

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
  };
  std::vector<Level> Levels;  // the top first, the folder where the walk stands last
  struct Held {
    std::size_t Level = 0;
    Descriptor Folder;
  };
  std::vector<Held> Folders;  // in the order of their levels, at most HeldFolders
};

void EndWalk::operator()(WalkState* State) const noexcept { delete State; }

namespace {

// The most descriptors that a walk holds between its listings.
constexpr std::size_t HeldFolders = 6;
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

std::size_t SkipSeparators(const std::string& Path, std::size_t Start) noexcept {
  while (Start < Path.size() && Path[Start] == '/') ++Start;
  return Start;
}

// Opens the folder at Path from Start up to End, relative to At, in pieces
// of whole names shorter than PATH_MAX. O_PATH: passing through a folder
// needs no more right than the kernel's own walk of a path would.
Descriptor OpenPieces(int At, const std::string& Path, std::size_t Start, std::size_t End) {
  Descriptor Opened(-1);
  do {
    std::size_t Cut = End;
    if (Cut - Start >= PATH_MAX) {
      Cut = Path.rfind('/', Start + PATH_MAX - 1);
      if (Cut == std::string::npos || Cut <= Start) return Descriptor(-1);  // a name past NAME_MAX
    }
    const std::string Piece(Path, Start, Cut - Start);
    Descriptor Next(openat(At, Piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!Next) return Next;
    Opened = std::move(Next);
    At = Opened.Get();
    Start = SkipSeparators(Path, Cut);
  } while (Start < End);
  return Opened;
}

// The descriptor of the folder at Level, a folder above the one where the
// walk stands: held, or opened from the deepest one held above it, or from
// the top, and then held. -1 when a folder on the way cannot be opened.
int FolderAt(WalkState& Walk, std::size_t Level) {
  if (const Descriptor* Held = HeldAt(Walk, Level)) return Held->Get();
  int From = AT_FDCWD;
  std::size_t Start = 0;
  for (const WalkState::Held& Held : Walk.Folders) {
    if (Held.Level > Level) break;
    From = Held.Folder.Get();
    Start = SkipSeparators(Walk.Path, Walk.Levels[Held.Level].PathEnd);
  }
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
  } else if (Walk.Path.size() < PATH_MAX) {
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
  if (Walk->Levels.size() == 1) return;
  const std::size_t Left = Walk->Levels.size() - 1;
  while (!Walk->Folders.empty() && Walk->Folders.back().Level >= Left) Walk->Folders.pop_back();
  Walk->Levels.pop_back();
  Walk->Path.resize(Walk->Levels.back().PathEnd);
}

std::optional<FolderIdentity> IdentifyFolder(TreeWalk& Walk) {
  const std::optional<Way> Found = Reach(*Walk);
  struct stat Info;
  if (!Found || fstatat(Found->Folder, Found->Rest, &Info, 0) != 0 || !S_ISDIR(Info.st_mode)) return std::nullopt;
  return IdentityOf(Info);
}

bool ListFolder(TreeWalk& Walk, const FolderIdentity*, VisitEntry Visit, void* Context) {
  if (!RefusedListing.empty() && Walk->Path == RefusedListing) return false;
  Descriptor Listing(-1);
  {
    const std::optional<Way> Found = Reach(*Walk);
    if (!Found) return false;
    Listing = Descriptor(openat(Found->Folder, Found->Rest, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!Listing) return false;
  bool HoldsFolders = false;
  FolderEntry Entry;
  alignas(dirent64) char Batch[32768];
  for (;;) {
    const ssize_t Filled = getdents64(Listing.Get(), Batch, sizeof Batch);
    if (Filled <= 0) break;
    for (ssize_t Offset = 0; Offset < Filled;) {
      const dirent64* Item = reinterpret_cast<const dirent64*>(Batch + Offset);
      Offset += Item->d_reclen;
      Entry.Name = Item->d_name;
      if (Entry.Name == "." || Entry.Name == "..") {
        Entry.IsFolder = true;
        Entry.IsLink = false;
        Entry.Size = 0;
        Entry.Identity.reset();
        Visit(Context, Entry);
        continue;
      }
      struct stat Info;
      bool Named = fstatat(Listing.Get(), Item->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0;
      Entry.IsLink = Named && S_ISLNK(Info.st_mode);
      if (Entry.IsLink) Named = fstatat(Listing.Get(), Item->d_name, &Info, 0) == 0;
      Entry.IsFolder = Named && S_ISDIR(Info.st_mode);
      Entry.Size = Named && !Entry.IsFolder && !Entry.IsLink ? static_cast<std::int64_t>(Info.st_size) : 0;
      Entry.Identity.reset();
      if (Entry.IsFolder) Entry.Identity = IdentityOf(Info);
      HoldsFolders = HoldsFolders || Entry.IsFolder;
      Visit(Context, Entry);
    }
  }
  // Its sub-folders are opened next, relative to it.
  const std::size_t Level = Walk->Levels.size() - 1;
  if (HoldsFolders && HeldAt(*Walk, Level) == nullptr) Hold(*Walk, Level, std::move(Listing));
  return true;
}

void RefuseListingForTests(const std::string& FolderPath) { RefusedListing = FolderPath; }

}  // namespace quorvel
