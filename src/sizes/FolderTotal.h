// The total of a folder tree.
#pragma once

#include <cstdint>
#include <cstddef>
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
//
// Threads, the "threads" setting: 1 walks on the calling thread alone; any
// other number shares the walk with helper threads that the call starts and
// joins before it returns, at most Threads in all, or at most the machine's
// cores for 0 (or less). The total is the same either way.
std::int64_t FolderTotal(const std::string& FolderPath, int Threads);

// The most threads that a walk of the "threads" setting Threads takes.
unsigned WalkThreads(int Threads) noexcept;

// FolderTotal's shared walk, of at most MostThreads threads (2 or more): the
// calling thread hands no folder over to another before it has listed
// WarmUpFolders folders.
std::int64_t SharedFolderTotal(const std::string& FolderPath, unsigned MostThreads, std::size_t WarmUpFolders);

// Total + Size, as every total of sizes adds them. Sizes are signed 64-bit.
// Sparse files, and links or hard links that list one file many times, can
// in principle pass the largest total; it then stays at the largest, where a
// wrapped sum would turn negative.
inline std::int64_t AddSize(std::int64_t Total, std::int64_t Size) noexcept {
  std::int64_t Sum = 0;
  return __builtin_add_overflow(Total, Size, &Sum) ? std::numeric_limits<std::int64_t>::max() : Sum;
}

}  // namespace quorvel
