// The total of a folder tree, walked depth-first without recursion.
//
// The walk keeps its branch in a vector of frames on the heap, so no depth of
// tree can overflow the calling thread's stack (a host thread may have no
// more than 1 MiB). Each folder is listed in one go: the listing is closed
// before any of its sub-folders is entered, so one walk holds one listing
// open at a time however deep it goes. Sizes are summed as they are listed;
// only the names of the sub-folders wait in the frame, and they are walked
// in listing order. The sum is the same as that of a walk that descends with
// the listing still open.
//
// Links and junctions to folders are followed like folders. A folder whose
// identity is that of a folder on the current branch (the folder being
// listed, or one of those above it up to the requested folder) is a link back
// into the branch; it adds nothing and is not entered, which is what ends a
// cycle. Any other folder reached through a link is walked again each time,
// so two links to one folder count it twice. A folder whose identity cannot
// be had is walked; the descent through it still ends where the file
// services refuse the longer path.
#include <limits>
#include <optional>
#include <vector>

#include "platform/Platform.h"
#include "sizes/SizeValue.h"

namespace quorvel {

namespace {

struct SubFolder {
  std::string Name;
  std::optional<FolderIdentity> Identity;
};

// One folder on the current branch.
struct Frame {
  std::size_t PathLength = 0;  // its path is the walk's path cut to this length
  std::optional<FolderIdentity> Identity;
  std::vector<SubFolder> SubFolders;
  std::size_t NextSubFolder = 0;
};

// Sizes are signed 64-bit. Sparse files and links that count one folder
// several times can in principle pass the largest total; it then stays at the
// largest, where a wrapped sum would turn negative.
std::int64_t AddSize(std::int64_t Total, std::int64_t Size) noexcept {
  std::int64_t Sum = 0;
  return __builtin_add_overflow(Total, Size, &Sum) ? std::numeric_limits<std::int64_t>::max() : Sum;
}

struct Tally {
  std::int64_t Total = 0;
  std::vector<SubFolder>* SubFolders = nullptr;
};

void TallyEntry(void* Context, const FolderEntry& Entry) {
  Tally& Counted = *static_cast<Tally*>(Context);
  if (!Entry.IsFolder) {
    Counted.Total = AddSize(Counted.Total, Entry.Size);
    return;
  }
  // Skipped by exact name, and only once the folder test has found them folders.
  if (Entry.Name == "." || Entry.Name == "..") return;
  Counted.SubFolders->push_back({std::string(Entry.Name), Entry.Identity});
}

bool IsOnBranch(const std::vector<Frame>& Branch, const FolderIdentity& Identity) {
  for (const Frame& Above : Branch)
    if (Above.Identity == Identity) return true;
  return false;
}

}  // namespace

std::int64_t FolderTotal(const std::string& FolderPath) {
  std::int64_t Total = 0;
  std::string Path = FolderPath;
  std::vector<Frame> Branch;

  // Lists the folder at Path, adds its sizes and puts it on the branch.
  const auto Enter = [&](std::optional<FolderIdentity> Identity) {
    Frame Entered{Path.size(), Identity, {}, 0};
    Tally Counted{0, &Entered.SubFolders};
    ListFolder(Path, TallyEntry, &Counted);
    Total = AddSize(Total, Counted.Total);
    Branch.push_back(std::move(Entered));
  };

  Enter(IdentifyFolder(Path));
  while (!Branch.empty()) {
    Frame& Top = Branch.back();
    if (Top.NextSubFolder == Top.SubFolders.size()) {
      Branch.pop_back();
      continue;
    }
    const SubFolder& Next = Top.SubFolders[Top.NextSubFolder++];
    Path.resize(Top.PathLength);
    Path += ChildSeparator();
    Path += Next.Name;
    const std::optional<FolderIdentity> Identity = Next.Identity ? Next.Identity : IdentifyFolder(Path);
    if (Identity && IsOnBranch(Branch, *Identity)) continue;
    Enter(Identity);
  }
  return Total;
}

}  // namespace quorvel
