// Any POSIX.1-2008 system (FreeBSD, macOS and the others): a folder's
// listing read with fdopendir and readdir. The build gives this file strict
// POSIX headers on Linux, where LinuxListing.cpp is the one shipped, so that
// a call beyond POSIX.1-2008 fails to build here as it would elsewhere.
#include <dirent.h>
#include <fcntl.h>

#include <cerrno>

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"
#include "platform/posix/PosixWalk.h"

namespace quorvel {

namespace {

// Owns a folder's stream and the descriptor that it reads through.
struct Stream {
  explicit Stream(DIR* Opened) noexcept : Listing(Opened) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (Listing != nullptr) closedir(Listing);
  }
  DIR* const Listing;
};

}  // namespace

// readdir gives one entry at a time: its queries are never shared out.
SystemError ListFolder(WalkState& Walk, VisitEntry Visit, void* Context, const QuerySharing*) {
  Descriptor Opened = OpenListing(Walk);
  if (!Opened) return ListingError();
  const Stream Read(fdopendir(Opened.Get()));
  if (Read.Listing == nullptr) {
    if (RanOut(errno)) throw WalkRanOut{errno};
    return ListingError();
  }
  Opened.Release();  // the stream's now
  const int Folder = dirfd(Read.Listing);
  bool HoldsFolders = false;
  FolderEntry Entry;
  for (;;) {
    errno = 0;
    const dirent* Item = readdir(Read.Listing);
    if (Item == nullptr) break;
    if (!AnswerEntry(Folder, Item->d_name, Entry)) continue;
    HoldsFolders = HoldsFolders || Entry.IsFolder;
    Visit(Context, Entry);
  }
  if (errno != 0) {
    if (RanOut(errno)) throw WalkRanOut{errno};
    return errno;
  }
  // The stream closes its descriptor; the walk keeps one of its own, which
  // may be the only way to the folder's sub-folders (the top of a walk begun
  // at a handed folder).
  Descriptor Kept(fcntl(Folder, F_DUPFD_CLOEXEC, 0));
  if (!Kept && HoldsFolders && RanOut(errno)) throw WalkRanOut{errno};
  KeepListing(Walk, std::move(Kept), HoldsFolders);
  return 0;
}

}  // namespace quorvel
