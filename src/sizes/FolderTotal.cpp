// The total of a folder tree: the sizes that the folder walk lists, added up.
#include "sizes/FolderTotal.h"

#include "sizes/FolderWalk.h"

namespace quorvel {

namespace {

struct Tally {
  std::int64_t Total = 0;
  void Entry(const FolderEntry& Listed) noexcept {
    if (!Listed.IsFolder) Total = AddSize(Total, Listed.Size);
  }
  void Entered(std::string_view) noexcept {}
  void Left() noexcept {}
  void Unlisted(SystemError) noexcept {}
};

}  // namespace

std::int64_t FolderTotal(const std::string& FolderPath) {
  return WalkFolderTree(FolderPath.c_str(), Tally{}).Total;
}

}  // namespace quorvel
