// The total of a folder tree.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace quorvel {

// The sum of the sizes, as the listings report them, of every non-folder
// entry in the tree below FolderPath, links to folders followed and each
// folder walked once: a folder already walked in this call, reached again
// through a link or as a plain sub-folder (a link back up included), adds 0.
// A folder that cannot be listed adds 0, and an entry whose path fails the
// folder test counts as a non-folder. Where the system runs out of
// descriptors or memory, the walk throws (WalkRanOut, std::bad_alloc) rather
// than give a total that would be short. Uses the heap, not the stack, for
// depth.
std::int64_t FolderTotal(const std::string& FolderPath);

// Total + Size, as every total of sizes adds them. Sizes are signed 64-bit.
// Sparse files, and links or hard links that list one file many times, can
// in principle pass the largest total; it then stays at the largest, where a
// wrapped sum would turn negative.
inline std::int64_t AddSize(std::int64_t Total, std::int64_t Size) noexcept {
  std::int64_t Sum = 0;
  return __builtin_add_overflow(Total, Size, &Sum) ? std::numeric_limits<std::int64_t>::max() : Sum;
}

}  // namespace quorvel
