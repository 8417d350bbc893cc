// The walk of a folder tree that counts its entries, depth-first without
// recursion: the module's folder total walks it, and so does the host's
// summary, which must reach the same entries.
//
// The walk keeps its branch in a vector of frames on the heap, so no depth of
// tree can overflow the calling thread's stack (a host thread may have no
// more than 1 MiB). Each folder is listed in one go: the listing is closed
// before any of its sub-folders is entered, so one walk holds one listing
// open at a time however deep it goes. Entries are handed on as they are
// listed; only the names of the sub-folders wait in the frame, and they are
// walked in listing order. What is handed on is the same as in a walk that
// descends with the listing still open.
//
// Links and junctions to folders are followed like folders, and every
// folder is walked at most once in one request: a folder whose identity is
// that of one already walked, reached through a link or as a plain
// sub-folder, is entered and left again without being listed. So a link back
// into the branch ends a cycle, two links to one folder list it once, and a
// tree in which many paths of links lead to one folder costs one walk of
// each folder, not one for every path (each level of folders that holds two
// links to the one below would otherwise double the time). The set of walked
// identities belongs to the request and goes with it. A folder whose
// identity cannot be had is walked; a descent through such folders still
// ends where the file services refuse the longer path.
//
// The walk (TreeWalk) begins at the host's path and enters each sub-folder by
// the name that the listing gave, in the listing's own form, so no name is
// changed on its way back to the system.
//
// The walker is a template argument, so that its calls are inlined into the
// listing's own loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace quorvel {

// A sub-folder waiting on the branch to be walked: where its name ends in
// its frame's names and, when the listing had it, its identity. Its name
// begins where the one before ends.
struct WaitingFolder {
  std::size_t NameEnd = 0;
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  bool Known = false;
};

// One folder on the current branch. The names of its sub-folders lie one
// after another in one text, so that a folder of hundreds of thousands of
// them costs a few bytes beside each name rather than a text of its own.
struct WalkFrame {
  std::string Names;
  std::vector<WaitingFolder> SubFolders;
  std::size_t NextSubFolder = 0;
};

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
bool FirstWalk(WalkedFolders& Walked, const FolderIdentity& Identity);

// Puts the listed sub-folder Entry on Listed to wait for its walk.
void PutWaiting(WalkFrame& Listed, const FolderEntry& Entry);

// What a listing of the walk hands its entries on with.
template <class Walker>
struct WalkListing {
  Walker Visit;  // first, so that a listing reaches it as directly as a record of its own
  WalkFrame* Listed = nullptr;
  std::string Dot, DotDot;  // the two names in the listing's form
};

template <class Walker>
void HandOnEntry(void* Context, const FolderEntry& Entry) {
  WalkListing<Walker>& Into = *static_cast<WalkListing<Walker>*>(Context);
  if (!Entry.IsFolder) {
    Into.Visit.Entry(Entry);
    return;
  }
  // Skipped by exact name, and only once the folder test has found them folders.
  if (Entry.Name == Into.Dot || Entry.Name == Into.DotDot) return;
  Into.Visit.Entry(Entry);
  PutWaiting(*Into.Listed, Entry);
}

// Walks the tree below the folder that HostPath (the host's 8-bit path)
// names, tells Visit of it and gives Visit back:
//   Visit.Entry(const FolderEntry&)  each entry listed, "." and ".." not;
//   Visit.Entered(std::string_view)  the walk went into the sub-folder of
//                                    that name, in the listing's form;
//   Visit.Left()                     it went back up, whether the folder was
//                                    listed or skipped as walked before;
//   Visit.Unlisted()                 the folder where it stands, to be
//                                    walked, could not be listed.
template <class Walker>
Walker WalkFolderTree(const char* HostPath, Walker Visit) {
  TreeWalk Walk = BeginWalk(HostPath);
  WalkListing<Walker> Into{std::move(Visit), nullptr, WalkNameOf("."), WalkNameOf("..")};
  std::vector<WalkFrame> Branch;
  WalkedFolders Walked;

  // Lists the folder where the walk stands and puts it on the branch; false,
  // with nothing listed, when its identity tells that it has been walked
  // already.
  const auto List = [&](const std::optional<FolderIdentity>& Identity) {
    if (Identity && !FirstWalk(Walked, *Identity)) return false;
    WalkFrame Listed;
    Into.Listed = &Listed;
    if (!ListFolder(Walk, Identity ? &*Identity : nullptr, HandOnEntry<Walker>, &Into)) Into.Visit.Unlisted();
    Branch.push_back(std::move(Listed));
    return true;
  };

  List(IdentifyFolder(Walk));
  while (!Branch.empty()) {
    WalkFrame& Top = Branch.back();
    if (Top.NextSubFolder == Top.SubFolders.size()) {
      Branch.pop_back();
      if (Branch.empty()) break;
      LeaveFolder(Walk);
      Into.Visit.Left();
      continue;
    }
    const std::size_t NameStart = Top.NextSubFolder == 0 ? 0 : Top.SubFolders[Top.NextSubFolder - 1].NameEnd;
    const WaitingFolder Next = Top.SubFolders[Top.NextSubFolder++];
    const std::string_view Name = std::string_view(Top.Names).substr(NameStart, Next.NameEnd - NameStart);
    EnterFolder(Walk, Name);
    Into.Visit.Entered(Name);
    const std::optional<FolderIdentity> Identity =
        Next.Known ? std::optional<FolderIdentity>(FolderIdentity{Next.Volume, Next.Index, {}}) : IdentifyFolder(Walk);
    if (!List(Identity)) {
      LeaveFolder(Walk);
      Into.Visit.Left();
    }
  }
  return std::move(Into.Visit);
}

}  // namespace quorvel
