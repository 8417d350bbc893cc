// The total of a folder tree.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// The sum of the sizes, as the listings report them, of every non-folder
// entry in the tree below FolderPath, links to folders followed and each
// folder walked once: a folder already walked in this call, reached again
// through a link or as a plain sub-folder (a link back up included), adds 0.
// Never fails: a folder that cannot be listed adds 0, and an entry whose path
// fails the folder test counts as a non-folder. Uses the heap, not the stack,
// for depth.
std::int64_t FolderTotal(const std::string& FolderPath);

}  // namespace quorvel
