// POSIX: what the folder test and a folder's listing (LinuxListing.cpp or
// PosixListing.cpp) ask of the walk in PosixWalk.cpp.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"

namespace quorvel {

// Where the host's path Path lies: the rest of Path from NameStart, relative
// to Folder. A path shorter than PATH_MAX is itself, relative to the working
// folder (AT_FDCWD), with nothing opened; a longer one is its last name,
// relative to its parent folder opened in pieces (Parent). Nothing when that
// parent cannot be opened; errno then tells why. Throws WalkRanOut where the
// system ran out.
struct HostPlace {
  Descriptor Parent{-1};
  int Folder = -1;
  std::size_t NameStart = 0;
};
std::optional<HostPlace> PlaceOfHostPath(const std::string& Path);

// Whether Error means that the system has run out of descriptors or memory.
bool RanOut(int Error) noexcept;

// The folder where the walk stands, opened to be listed (O_RDONLY and
// O_DIRECTORY); no descriptor when it cannot be, and then ListingError tells
// why.
Descriptor OpenListing(WalkState& Walk);

// The error of the call that failed last (errno), never 0.
SystemError ListingError() noexcept;

// Answers the entry Name of the open folder Listing into Entry: the folder
// test, the size, whether it is a link, and a folder's identity. False for
// "." and "..", which are not to be visited. Throws WalkRanOut where the
// system ran out. Here, so that each listing's loop has it inlined.
inline bool AnswerEntry(int Listing, const char* Name, FolderEntry& Entry) {
  Entry.Name = Name;
  // The folder listed and its parent: folders that the walk reaches by its
  // own ways, left out by their exact names without a query.
  if (Entry.Name == "." || Entry.Name == "..") return false;
  Entry.Identity.reset();
  struct stat Info;
  bool Named = fstatat(Listing, Name, &Info, AT_SYMLINK_NOFOLLOW) == 0;
  Entry.IsLink = Named && S_ISLNK(Info.st_mode);
  if (Entry.IsLink) Named = fstatat(Listing, Name, &Info, 0) == 0;
  if (!Named && RanOut(errno)) throw WalkRanOut{errno};
  Entry.IsFolder = Named && S_ISDIR(Info.st_mode);
  Entry.Size = Named && !Entry.IsFolder && !Entry.IsLink ? static_cast<std::int64_t>(Info.st_size) : 0;
  if (Entry.IsFolder)
    Entry.Identity = FolderIdentity{static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino), {}};
  return true;
}

// Keeps Listing, the descriptor of the folder just listed: held while the
// walk stands there or below when HoldsFolders, so that its sub-folders are
// opened relative to it, or else as the folder left last.
void KeepListing(WalkState& Walk, Descriptor Listing, bool HoldsFolders);

}  // namespace quorvel
