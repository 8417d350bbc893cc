// POSIX: the folder test and the size of a file, on the host's path; the
// walk is PosixWalk.cpp. This file keeps to POSIX.1-2008.
//
// A host's path of PATH_MAX bytes or more, which stat refuses, is asked
// relative to its parent folder, opened in pieces as the walk opens
// folders: a folder that the walk can reach is a folder here too.
//
// Links count as a Windows listing counts them. There an entry describes the
// link itself, not its target, and a link holds no data: a link to a file,
// to a device or to nothing is a non-folder of 0 bytes, in a listing and when
// asked for by its own path, and only a link to a folder is a folder. So a
// file counts once however many links name it, and a link to a file outside
// the tree adds nothing. Hard links are names of one file like any other, and
// each counts its size, as each does in a Windows listing.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/PosixWalk.h"

namespace quorvel {

namespace {

// fstatat of the host's Path with Flags.
bool StatHostPath(const std::string& Path, struct stat& Info, int Flags) {
  const std::optional<HostPlace> Place = PlaceOfHostPath(Path);
  return Place && fstatat(Place->Folder, Path.c_str() + Place->NameStart, &Info, Flags) == 0;
}

}  // namespace

bool IsFolder(const char* Path) {
  struct stat Info;
  return StatHostPath(Path, Info, 0) && S_ISDIR(Info.st_mode);
}

std::optional<std::int64_t> FileSize(const std::string& Path) {
  struct stat Info;
  if (!StatHostPath(Path, Info, AT_SYMLINK_NOFOLLOW)) return std::nullopt;
  if (S_ISLNK(Info.st_mode)) {
    // A link to a folder is the folder, which has no size of its own.
    if (StatHostPath(Path, Info, 0) && S_ISDIR(Info.st_mode)) return std::nullopt;
    return 0;
  }
  if (S_ISDIR(Info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(Info.st_size);
}

std::string SystemErrorText(SystemError Error) { return std::strerror(Error); }

}  // namespace quorvel
