// The walk of a folder tree that counts its entries, depth-first without
// recursion: the module's folder total walks it, and so does the host's
// summary, which must reach the same entries.
//
// The walk keeps its branch in a vector of frames on the heap, so no depth of
// tree can overflow the calling thread's stack (a host thread may have no
// more than 1 MiB). Each folder is listed in one go: the listing is closed
// before any of its sub-folders is entered, so one walk holds one listing
// open at a time however deep it goes. Entries are handed on as they are
// listed; only the names of the sub-folders wait in the frame. They are
// walked in listing order, the plain sub-folders first and those reached
// through a link after them: the walk then enters a link from a folder that
// it need not come back to for another sub-folder, so a chain of folders
// each entered through a link is walked to its bottom and left without any
// way back up through the links.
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
// identity cannot be had is walked; such a descent ends where the folder can
// no longer be reached.
//
// The walk (TreeWalk) begins at the host's path and enters each sub-folder by
// the name that the listing gave, in the listing's own form, so no name is
// changed on its way back to the system.
//
// The walker is a template argument, so that its calls are inlined into the
// listing's own loop.
#pragma once

#include <algorithm>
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

// A sub-folder waiting on the branch to be walked: where its name lies in
// its frame's names, whether the listing found it through a link, and its
// identity when the listing had it.
struct WaitingFolder {
  std::size_t NameStart = 0;
  std::size_t NameLength = 0;
  bool ThroughLink = false;
  std::optional<FolderIdentity> Identity;
};

// One folder on the current branch. The names of its sub-folders lie one
// after another in one text, so that a folder of hundreds of thousands of
// them costs a few bytes beside each name rather than a text of its own.
struct WalkFrame {
  std::string Names;
  std::vector<WaitingFolder> SubFolders;
  std::size_t NextSubFolder = 0;
};

struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& Key) const noexcept {
    // Folders of one volume differ in their index alone.
    const std::size_t Numbers = std::hash<std::uint64_t>{}(Key.Index ^ (Key.Volume * 0x9E3779B97F4A7C15u));
    return Key.Place.empty() ? Numbers : Numbers ^ std::hash<std::string_view>{}(Key.Place);
  }
};

// The identities walked in one request.
using WalkedFolders = std::unordered_set<FolderIdentity, FolderIdentityHash>;

// Puts the listed sub-folder Entry on Listed to wait for its walk.
void PutWaiting(WalkFrame& Listed, const FolderEntry& Entry);

// Puts the sub-folders of Listed that were found through a link after the
// plain ones, each part in listing order.
void PutLinksLast(WalkFrame& Listed);

// What a listing of the walk hands its entries on with.
template <class Walker>
struct WalkListing {
  Walker Visit;  // first, so that a listing reaches it as directly as a record of its own
  WalkFrame* Listed = nullptr;
};

template <class Walker>
void HandOnEntry(void* Context, const FolderEntry& Entry) {
  WalkListing<Walker>& Into = *static_cast<WalkListing<Walker>*>(Context);
  Into.Visit.Entry(Entry);
  if (Entry.IsFolder) PutWaiting(*Into.Listed, Entry);
}

// Walks the tree below the folder where Walk stands, tells Into.Visit of it
// (see WalkFolderTree) and asks Guide:
//   Guide.FirstWalk(const FolderIdentity&)  whether the folder of that
//                                           identity is to be listed, as no
//                                           walk of the request has yet;
//   Guide.Queries()                         how a large folder's listing
//                                           may share its entries' queries
//                                           out (null: it may not);
//   Guide.Listed(WalkState&, Branch)       the folder where the walk stands
//                                           is listed, its frame the last of
//                                           the branch (a vector of
//                                           WalkFrame, one for each level).
template <class Walker, class Guide>
void WalkFromHere(WalkState& Walk, WalkListing<Walker>& Into, Guide& Guided) {
  std::vector<WalkFrame> Branch;

  // Lists the folder where the walk stands and puts it on the branch; false,
  // with nothing listed, when its identity tells that it has been walked
  // already.
  const auto List = [&] {
    const std::optional<FolderIdentity>& Identity = IdentityHere(Walk);
    if (Identity && !Guided.FirstWalk(*Identity)) return false;
    WalkFrame Listed;
    Into.Listed = &Listed;
    if (const SystemError Failed = ListFolder(Walk, HandOnEntry<Walker>, &Into, Guided.Queries()))
      Into.Visit.Unlisted(Failed);
    PutLinksLast(Listed);
    Branch.push_back(std::move(Listed));
    Guided.Listed(Walk, Branch);
    return true;
  };

  List();
  while (!Branch.empty()) {
    WalkFrame& Top = Branch.back();
    if (Top.NextSubFolder == Top.SubFolders.size()) {
      Branch.pop_back();
      if (Branch.empty()) break;
      LeaveFolder(Walk);
      Into.Visit.Left();
      continue;
    }
    const WaitingFolder& Next = Top.SubFolders[Top.NextSubFolder++];
    const std::string_view Name = std::string_view(Top.Names).substr(Next.NameStart, Next.NameLength);
    EnterFolder(Walk, Name, Next.Identity);
    Into.Visit.Entered(Name);
    if (!List()) {
      LeaveFolder(Walk);
      Into.Visit.Left();
    }
  }
}

// The guide of a walk on one thread: the identities walked are its own.
struct LoneWalk {
  WalkedFolders Walked;
  bool FirstWalk(const FolderIdentity& Identity) { return Walked.insert(Identity).second; }
  void Listed(WalkState&, std::vector<WalkFrame>&) noexcept {}
  const QuerySharing* Queries() const noexcept { return nullptr; }
};

// Walks the tree below the folder that HostPath (the host's 8-bit path)
// names, on the calling thread alone, tells Visit of it and gives Visit back:
//   Visit.Entry(const FolderEntry&)  each entry listed;
//   Visit.Entered(std::string_view)  the walk went into the sub-folder of
//                                    that name, in the listing's form;
//   Visit.Left()                     it went back up, whether the folder was
//                                    listed or skipped as walked before;
//   Visit.Unlisted(SystemError)      the folder where it stands, to be
//                                    walked, could not be listed, and why.
// Throws WalkRanOut, or std::bad_alloc, where the system has no room for the
// walk: what it had counted would be short.
template <class Walker>
Walker WalkFolderTree(const char* HostPath, Walker Visit) {
  TreeWalk Walk = BeginWalk(HostPath);
  WalkListing<Walker> Into{std::move(Visit), nullptr};
  LoneWalk Guide;
  WalkFromHere(*Walk, Into, Guide);
  return std::move(Into.Visit);
}

}  // namespace quorvel
