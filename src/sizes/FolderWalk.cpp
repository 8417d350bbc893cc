/*
 * Queues sub-folders in a frame as they are listed, then reorders them before any is entered.
 */
#include "sizes/FolderWalk.h"

namespace quorvel {

void PutWaiting(WalkFrame& Listed, const FolderEntry& Entry) {
  // Must precede the append, as the old length is the start: after "ab", "cde" gets start 2,
  // length 3.
  Listed.SubFolders.push_back({Listed.Names.size(), Entry.Name.size(), Entry.IsLink, Entry.Identity});
  Listed.Names += Entry.Name;
}

void PutLinksLast(WalkFrame& Listed) {
  // Without links the order already stands, which spares the partition's possible temporary
  // buffer.
  if (std::none_of(Listed.SubFolders.begin(), Listed.SubFolders.end(),
                   [](const WaitingFolder& Waiting) { return Waiting.ThroughLink; }))
    return;
  std::stable_partition(Listed.SubFolders.begin(), Listed.SubFolders.end(),
                        [](const WaitingFolder& Waiting) { return !Waiting.ThroughLink; });
}

}  // namespace quorvel
