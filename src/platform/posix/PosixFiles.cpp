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
// than PATH_MAX. The walk's path carries a cache of the descriptors of a few
// folders on its branch: the folders listed that hold sub-folders, and the
// parent of a folder listed when the walk has come back above the ones it
// holds. A folder is opened relative to the deepest of them that lies on its
// way; the rest of the way, when it is PATH_MAX bytes or more, is passed in
// pieces of whole names, each relative to the one before. So a tree of any
// depth is walked with at most HeldFolders + 2 descriptors open, which the
// host's own limit (often 1,024) shares, and each listing opens one folder
// by its name alone wherever the walk goes on among siblings.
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

#include <cstring>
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

// The descriptors that one walk holds. Each is the folder of the path Path
// cut to its Length; they go from the top down, so each one's path is a
// prefix of the next one's.
struct WalkCache {
  struct Held {
    std::size_t Length = 0;
    Descriptor Folder;
  };
  std::vector<Held> Folders;
  std::string Path;  // the path of the deepest one
};

namespace {

// The most descriptors that a walk's cache holds between its listings.
constexpr std::size_t HeldFolders = 6;
static_assert(HeldFolders >= 2, "the top folder and one below it");

void EndWalkCache(WalkCache* Cache) noexcept { delete Cache; }

// Puts the descriptor of the folder at Path cut to Length into the cache,
// below those that it holds. When the cache is full, the one below the top
// folder goes: the top stays as the way back for any folder of the walk.
void Hold(WalkCache& Cache, const std::string& Path, std::size_t Length, Descriptor Folder) {
  if (Cache.Folders.size() == HeldFolders) Cache.Folders.erase(Cache.Folders.begin() + 1);
  Cache.Path.append(Path, Cache.Path.size(), Length - Cache.Path.size());
  Cache.Folders.push_back({Length, std::move(Folder)});
}

std::size_t SkipSeparators(const std::string& Path, std::size_t Start) noexcept {
  while (Start < Path.size() && Path[Start] == '/') ++Start;
  return Start;
}

// Where a walk's path leads: Rest, the end of the path, shorter than
// PATH_MAX, relative to Folder. Folder is a held descriptor, Own, or the
// working folder (for a path given from the top). Nothing when a folder on
// the way cannot be opened.
struct Way {
  Descriptor Own{-1};
  int Folder = AT_FDCWD;
  const char* Rest = nullptr;
};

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

std::optional<Way> Reach(const WalkPath& Walked) {
  const std::string& Path = Walked.Units;
  WalkCache* Cache = Walked.Cache.get();
  Way Found;
  std::size_t Start = 0;
  if (Cache != nullptr) {
    // Those not on the way to Path are of a branch that the walk has left.
    while (!Cache->Folders.empty()) {
      const std::size_t Length = Cache->Folders.back().Length;
      if (Length <= Path.size() && (Length == Path.size() || Path[Length] == '/') &&
          std::memcmp(Cache->Path.data(), Path.data(), Length) == 0)
        break;
      Cache->Folders.pop_back();
    }
    Cache->Path.resize(Cache->Folders.empty() ? 0 : Cache->Folders.back().Length);
    if (!Cache->Folders.empty()) {
      Found.Folder = Cache->Folders.back().Folder.Get();
      // Relative to a folder, a path that began with "/" would start from the top.
      Start = SkipSeparators(Path, Cache->Folders.back().Length);
      if (Start == Path.size()) {
        Found.Rest = ".";
        return Found;
      }
    }
  }
  // Mostly a name alone, of a sub-folder of the deepest held folder.
  if (Found.Folder != AT_FDCWD && std::memchr(Path.data() + Start, '/', Path.size() - Start) == nullptr) {
    Found.Rest = Path.c_str() + Start;
    return Found;
  }
  // The last name, and the way to the folder that holds it.
  std::size_t NameEnd = Path.size();
  while (NameEnd > Start + 1 && Path[NameEnd - 1] == '/') --NameEnd;
  const std::size_t Separator = NameEnd > Start ? Path.rfind('/', NameEnd - 1) : std::string::npos;
  const bool Nested = Separator != std::string::npos && Separator > Start;
  if (Nested && Cache != nullptr && !Cache->Folders.empty()) {
    // The walk has come back above the folders it holds: the parent is held,
    // so that its other sub-folders are opened by their names alone.
    std::size_t ParentEnd = Separator;
    while (ParentEnd > Start && Path[ParentEnd - 1] == '/') --ParentEnd;
    Descriptor Parent = OpenPieces(Found.Folder, Path, Start, ParentEnd);
    if (!Parent) return std::nullopt;
    Found.Folder = Parent.Get();
    Hold(*Cache, Path, ParentEnd, std::move(Parent));
    Start = SkipSeparators(Path, Separator);
  } else if (Path.size() - Start >= PATH_MAX) {
    if (!Nested) return std::nullopt;
    Found.Own = OpenPieces(Found.Folder, Path, Start, Separator);
    if (!Found.Own) return std::nullopt;
    Found.Folder = Found.Own.Get();
    Start = SkipSeparators(Path, Separator);
  }
  Found.Rest = Path.c_str() + Start;
  return Found;
}

}  // namespace

// A walk's paths and names are the host's bytes as they are.
WalkPath WalkPathOf(const std::string& HostPath) { return {HostPath, {new WalkCache, EndWalkCache}}; }

std::string WalkNameOf(std::string_view HostName) { return std::string(HostName); }

void AppendWalkChild(WalkPath& Path, std::string_view Name) {
  Path.Units += '/';
  Path.Units += Name;
}

std::optional<FolderIdentity> IdentifyFolder(const WalkPath& Path) {
  const std::optional<Way> Found = Reach(Path);
  struct stat Info;
  if (!Found || fstatat(Found->Folder, Found->Rest, &Info, 0) != 0 || !S_ISDIR(Info.st_mode)) return std::nullopt;
  return IdentityOf(Info);
}

bool ListFolder(const WalkPath& Listed, const FolderIdentity*, VisitEntry Visit, void* Context) {
  if (!RefusedListing.empty() && Listed.Units == RefusedListing) return false;
  Descriptor Listing(-1);
  {
    const std::optional<Way> Found = Reach(Listed);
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
        Entry.Size = 0;
        Entry.Identity.reset();
        Visit(Context, Entry);
        continue;
      }
      struct stat Info;
      bool Named = fstatat(Listing.Get(), Item->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0;
      const bool Link = Named && S_ISLNK(Info.st_mode);
      if (Link) Named = fstatat(Listing.Get(), Item->d_name, &Info, 0) == 0;
      Entry.IsFolder = Named && S_ISDIR(Info.st_mode);
      Entry.Size = Named && !Entry.IsFolder && !Link ? static_cast<std::int64_t>(Info.st_size) : 0;
      Entry.Identity.reset();
      if (Entry.IsFolder) Entry.Identity = IdentityOf(Info);
      HoldsFolders = HoldsFolders || Entry.IsFolder;
      Visit(Context, Entry);
    }
  }
  // Its sub-folders are opened next, relative to it.
  if (HoldsFolders && Listed.Cache) Hold(*Listed.Cache, Listed.Units, Listed.Units.size(), std::move(Listing));
  return true;
}

void RefuseListingForTests(const std::string& FolderPath) { RefusedListing = FolderPath; }

}  // namespace quorvel
