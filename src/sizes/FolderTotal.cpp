// The total of a folder tree: the sizes that the folder walk lists, added up.
#include "sizes/FolderTotal.h"

#include <limits>

#include "sizes/FolderWalk.h"

namespace quorvel {

namespace {

// Sizes are signed 64-bit. Sparse files, and links or hard links that list
// one file many times, can in principle pass the largest total; it then stays
// at the largest, where a wrapped sum would turn negative.
std::int64_t AddSize(std::int64_t Total, std::int64_t Size) noexcept {
  std::int64_t Sum = 0;
  return __builtin_add_overflow(Total, Size, &Sum) ? std::numeric_limits<std::int64_t>::max() : Sum;
}

struct Tally {
  std::int64_t Total = 0;
  void Entry(const FolderEntry& Listed) noexcept {
    if (!Listed.IsFolder) Total = AddSize(Total, Listed.Size);
  }
  void Entered(std::string_view) noexcept {}
  void Left() noexcept {}
  void Unlisted() noexcept {}
};

}  // namespace

std::int64_t FolderTotal(const std::string& FolderPath) {
  return WalkFolderTree(FolderPath.c_str(), Tally{}).Total;
}

}  // namespace quorvel
