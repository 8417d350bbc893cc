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
// Links and junctions to folders are followed like folders, and every
// folder is walked at most once in one request: a folder whose identity is
// that of one already walked, reached through a link or as a plain
// sub-folder, adds nothing and is not entered. So a link back into the branch
// ends a cycle, two links to one folder count it once, and a tree in which
// many paths of links lead to one folder costs one walk of each folder, not
// one for every path (each level of folders that holds two links to the one
// below would otherwise double the time). The set of walked identities
// belongs to the request and goes with it. A folder whose identity cannot
// be had is walked; a descent through such folders still ends where the file
// services refuse the longer path.
//
// The walk (TreeWalk) begins at the host's path and enters each sub-folder by
// the name that the listing gave, in the listing's own form, so no name is
// changed on its way back to the system.
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/Platform.h"
#include "sizes/FolderTotal.h"

namespace quorvel {

namespace {

// A sub-folder waiting on the branch to be walked: where its name ends in
// its frame's names and, when the listing had it, its identity. Its name
// begins where the one before ends.
struct SubFolder {
  std::size_t NameEnd = 0;
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  bool Known = false;
};

// One folder on the current branch. The names of its sub-folders lie one
// after another in one text, so that a folder of hundreds of thousands of
// them costs a few bytes beside each name rather than a text of its own.
struct Frame {
  std::string Names;
  std::vector<SubFolder> SubFolders;
  std::size_t NextSubFolder = 0;
};

// Sizes are signed 64-bit. Sparse files, and links or hard links that list
// one file many times, can in principle pass the largest total; it then stays
// at the largest, where a wrapped sum would turn negative.
std::int64_t AddSize(std::int64_t Total, std::int64_t Size) noexcept {
  std::int64_t Sum = 0;
  return __builtin_add_overflow(Total, Size, &Sum) ? std::numeric_limits<std::int64_t>::max() : Sum;
}

struct Tally {
  std::int64_t Total = 0;
  Frame* Listed = nullptr;
  std::string_view Dot, DotDot;  // the two names in the listing's form
};

void TallyEntry(void* Context, const FolderEntry& Entry) {
  Tally& Counted = *static_cast<Tally*>(Context);
  if (!Entry.IsFolder) {
    Counted.Total = AddSize(Counted.Total, Entry.Size);
    return;
  }
  // Skipped by exact name, and only once the folder test has found them folders.
  if (Entry.Name == Counted.Dot || Entry.Name == Counted.DotDot) return;
  Frame& Listed = *Counted.Listed;
  Listed.Names += Entry.Name;
  SubFolder Waiting{Listed.Names.size()};
  // An identity that needs its place (which no listing gives) is asked for
  // again when the folder is entered.
  if (Entry.Identity && Entry.Identity->Place.empty())
    Waiting = {Listed.Names.size(), Entry.Identity->Volume, Entry.Identity->Index, true};
  Listed.SubFolders.push_back(Waiting);
}

// The identities walked in one request. Most are a volume and an index
// alone, kept in 16 bytes each; the few that need their place as well (see
// FolderIdentity) are kept whole beside them.
struct WalkedFolders {
  struct Numbered {
    std::uint64_t Volume = 0;
    std::uint64_t Index = 0;
    friend bool operator==(const Numbered&, const Numbered&) = default;
  };
  struct Hash {
    // Folders of one volume differ in their index alone.
    static std::size_t Of(std::uint64_t Volume, std::uint64_t Index) noexcept {
      return std::hash<std::uint64_t>{}(Index ^ (Volume * 0x9E3779B97F4A7C15u));
    }
    std::size_t operator()(const Numbered& Key) const noexcept { return Of(Key.Volume, Key.Index); }
    std::size_t operator()(const FolderIdentity& Key) const noexcept {
      return Of(Key.Volume, Key.Index) ^ std::hash<std::string_view>{}(Key.Place);
    }
  };
  std::unordered_set<Numbered, Hash> ByNumber;
  std::unordered_set<FolderIdentity, Hash> ByPlace;
};

// Whether Identity is walked here for the first time in the request.
bool FirstWalk(WalkedFolders& Walked, const FolderIdentity& Identity) {
  if (Identity.Place.empty()) return Walked.ByNumber.insert({Identity.Volume, Identity.Index}).second;
  return Walked.ByPlace.insert(Identity).second;
}

}  // namespace

std::int64_t FolderTotal(const std::string& FolderPath) {
  TreeWalk Walk = BeginWalk(FolderPath.c_str());
  const std::string Dot = WalkNameOf("."), DotDot = WalkNameOf("..");
  std::int64_t Total = 0;
  std::vector<Frame> Branch;
  WalkedFolders Walked;

  // Lists the folder where the walk stands, adds its sizes and puts it on
  // the branch; false, with nothing listed, when its identity tells that it
  // has been walked already.
  const auto Visit = [&](const std::optional<FolderIdentity>& Identity) {
    if (Identity && !FirstWalk(Walked, *Identity)) return false;
    Frame Listed;
    Tally Counted{0, &Listed, Dot, DotDot};
    ListFolder(Walk, Identity ? &*Identity : nullptr, TallyEntry, &Counted);
    Total = AddSize(Total, Counted.Total);
    Branch.push_back(std::move(Listed));
    return true;
  };

  Visit(IdentifyFolder(Walk));
  while (!Branch.empty()) {
    Frame& Top = Branch.back();
    if (Top.NextSubFolder == Top.SubFolders.size()) {
      Branch.pop_back();
      if (!Branch.empty()) LeaveFolder(Walk);
      continue;
    }
    const std::size_t NameStart = Top.NextSubFolder == 0 ? 0 : Top.SubFolders[Top.NextSubFolder - 1].NameEnd;
    const SubFolder Next = Top.SubFolders[Top.NextSubFolder++];
    EnterFolder(Walk, std::string_view(Top.Names).substr(NameStart, Next.NameEnd - NameStart));
    const std::optional<FolderIdentity> Identity =
        Next.Known ? std::optional<FolderIdentity>(FolderIdentity{Next.Volume, Next.Index, {}}) : IdentifyFolder(Walk);
    if (!Visit(Identity)) LeaveFolder(Walk);
  }
  return Total;
}

}  // namespace quorvel
