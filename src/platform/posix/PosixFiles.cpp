// POSIX (Linux): folder test, file size, folder identity and listings.
//
// A listing reads the folder's entries with getdents64 into one buffer (with
// no stat of the folder itself, which opendir would make) and answers each
// entry with one fstatat relative to the open folder, not following links:
// the folder test and the size in one call, without the kernel walking the
// whole composed path again for every entry. Only a link costs a second
// call, which follows it to tell whether it leads to a folder. The one place
// the two differ from stat on the composed child path is a composed path of
// PATH_MAX bytes or more, which stat refuses; such an entry fails the folder
// test here as well. (Past the kernel's limit of links in one path, stat
// fails where fstatat does not; but opening such a folder fails too, so it
// still adds nothing.)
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

bool IsFolder(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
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

// A walk's paths and names are the host's bytes as they are.
WalkPath WalkPathOf(const std::string& HostPath) { return {HostPath}; }

std::string WalkNameOf(std::string_view HostName) { return std::string(HostName); }

void AppendWalkChild(WalkPath& Path, std::string_view Name) {
  Path.Units += '/';
  Path.Units += Name;
}

std::optional<FolderIdentity> IdentifyFolder(const WalkPath& Path) {
  struct stat Info;
  if (stat(Path.Units.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode)) return std::nullopt;
  return IdentityOf(Info);
}

bool ListFolder(const WalkPath& Listed, const FolderIdentity*, VisitEntry Visit, void* Context) {
  const std::string& FolderPath = Listed.Units;
  if (!RefusedListing.empty() && FolderPath == RefusedListing) return false;
  const Descriptor Listing(open(FolderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Listing) return false;
  const std::size_t ChildPrefix = FolderPath.size() + 1;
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
      const bool Folder = Named && S_ISDIR(Info.st_mode);
      Entry.IsFolder = Folder && ChildPrefix + Entry.Name.size() < PATH_MAX;
      Entry.Size = Named && !Folder && !Link ? static_cast<std::int64_t>(Info.st_size) : 0;
      Entry.Identity.reset();
      if (Entry.IsFolder) Entry.Identity = IdentityOf(Info);
      Visit(Context, Entry);
    }
  }
  return true;
}

void RefuseListingForTests(const std::string& FolderPath) { RefusedListing = FolderPath; }

}  // namespace quorvel
