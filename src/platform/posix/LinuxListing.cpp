// Linux: a folder's listing read with getdents64 into one buffer, with none
// of the stat and fcntl calls that fdopendir makes of the folder, nor the
// descriptor that the walk keeps beside a stream: five system calls a
// folder fewer than PosixListing.cpp.
#include <dirent.h>
#include <sys/types.h>

#include <cerrno>

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"
#include "platform/posix/PosixWalk.h"

namespace quorvel {

SystemError ListFolder(WalkState& Walk, VisitEntry Visit, void* Context) {
  Descriptor Listing = OpenListing(Walk);
  if (!Listing) return ListingError();
  bool HoldsFolders = false;
  FolderEntry Entry;
  alignas(dirent64) char Batch[32768];
  for (;;) {
    const ssize_t Filled = getdents64(Listing.Get(), Batch, sizeof Batch);
    if (Filled < 0) {
      if (RanOut(errno)) throw WalkRanOut{errno};
      return ListingError();
    }
    if (Filled == 0) break;
    for (ssize_t Offset = 0; Offset < Filled;) {
      const dirent64* Item = reinterpret_cast<const dirent64*>(Batch + Offset);
      Offset += Item->d_reclen;
      if (!AnswerEntry(Listing.Get(), Item->d_name, Entry)) continue;
      HoldsFolders = HoldsFolders || Entry.IsFolder;
      Visit(Context, Entry);
    }
  }
  KeepListing(Walk, std::move(Listing), HoldsFolders);
  return 0;
}

}  // namespace quorvel
