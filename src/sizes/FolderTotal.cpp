// The total of a folder tree: the sizes that the folder walk lists, added up,
// on the calling thread alone or shared with helper threads.
//
// The shared walk. The calling thread walks the tree as the lone walk does,
// and so does each helper, from a folder handed over to it; the identities
// walked are one set for all, in shards that each have their own lock, so
// every folder is still listed once, and the total is the lone walk's to the
// byte. While other threads could take folders (idle ones, or ones not yet
// started), a thread that has just listed a folder hands over the last
// sub-folders waiting in the shallowest frame of its branch that has some,
// or else in the folder just listed, keeping the next for itself. The
// calling thread hands nothing over before it has listed 32 folders (tests
// ask for none), and a chain has no folder waiting, so a small tree or a
// chain is walked on the calling thread alone and no thread is started. A helper starts when a folder is handed over and no started
// thread is idle; one that cannot be started is done without. The walk ends
// when no folder waits and no thread walks one; the request joins every
// helper before it returns, on every path.
//
// Bounds: each thread's walk holds a fixed few descriptors (POSIX: at most
// 8, and where it climbs back through links, checkpoints no more than the
// binary digits of its depth), and the folders handed over and not yet taken
// are never more than the threads that could take them, each holding one:
// 9 descriptors for each thread besides checkpoints, and no more threads than the descriptors that the process has
// left leave room for. What waits in memory is the frames of each thread's
// branch, as in the lone walk, and the handed folders.
//
// Running out of room. A helper that runs out of descriptors or memory gives
// its folder back: it takes what that walk entered out of the shared set,
// drops what it counted of that folder, hands the folder over once more and
// ends, and no helper starts in its place. Where the calling thread runs
// out, every helper gives up so, and the calling thread walks its own folder
// again, alone; only where it runs out alone does the request fail, as it
// would with one thread. Any other failure of a thread stops the others at
// their next folder and ends the request as it would on one thread.

#include "sizes/FolderTotal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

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


// No request starts more threads than this, whatever "threads" asks.
constexpr unsigned MostThreadsEver = 256;

// The identities walked by all the threads of one request, each with the
// walk of a folder handed over (or of the host's path) that entered it.
class SharedWalked {
 public:
  bool FirstWalk(const FolderIdentity& Identity, std::size_t Walk) {
    Shard& Part = ShardOf(Identity);
    const std::lock_guard Holding(Part.Lock);
    return Part.Walked.try_emplace(Identity, Walk).second;
  }
  // Takes out what the walk Walk entered: a scan of every shard, made only
  // where a thread gives its folder back.
  void Forget(std::size_t Walk) {
    for (Shard& Part : Parts) {
      const std::lock_guard Holding(Part.Lock);
      std::erase_if(Part.Walked, [&](const auto& Entered) { return Entered.second == Walk; });
    }
  }

 private:
  struct alignas(64) Shard {
    std::mutex Lock;
    std::unordered_map<FolderIdentity, std::size_t, FolderIdentityHash> Walked;
  };
  // The hash's low bits pick a bucket inside a shard; its mixed high bits
  // pick the shard.
  Shard& ShardOf(const FolderIdentity& Identity) noexcept {
    const std::uint64_t Hash = FolderIdentityHash{}(Identity);
    return Parts[static_cast<std::size_t>((Hash * 0x9E3779B97F4A7C15u) >> 58)];
  }
  std::array<Shard, 64> Parts;
};

// The queries of one batch of a large folder's listing, shared out: each
// thread that joins takes the next part until none is left.
struct QueryJob {
  QueryPart Part = nullptr;
  void* Context = nullptr;
  std::size_t Parts = 0;
  std::atomic<std::size_t> Next{0};
  std::size_t Joined = 0;  // threads other than its own running its parts, under the walk's lock

  void RunParts() noexcept {
    for (std::size_t Index; (Index = Next.fetch_add(1, std::memory_order_relaxed)) < Parts;) Part(Context, Index);
  }
  bool PartsLeft() const noexcept { return Next.load(std::memory_order_relaxed) < Parts; }
};

// What the threads of one shared walk have in common.
struct Sharing {
  explicit Sharing(unsigned MostThreads) : MostHelpers(MostThreads - 1) { CountWanted(); }

  SharedWalked Walked;
  std::mutex Lock;  // guards everything below but the atomics
  std::condition_variable Wake;
  std::vector<FolderHandOver> Waiting;  // handed over, taken last first
  std::vector<QueryJob*> Jobs;          // queries shared out, each until its listing has them all
  std::vector<std::thread> Helpers;
  std::size_t MostHelpers;
  std::size_t HelpersLeft = 0;  // started and not yet ended
  std::size_t Promised = 0;     // folders being handed over, not yet waiting
  std::size_t Idle = 0;         // threads waiting for a folder to be handed over
  std::size_t Walking = 1;      // threads walking a folder: the calling thread first
  bool Done = false;            // set once, when no thread walks and none can hand over more
  std::exception_ptr Failure;
  std::int64_t HelpersTotal = 0;
  // Read without the lock by a thread at each folder: how many other
  // threads could take a folder now; whether a thread has failed, so that
  // every other stops; whether the helpers are to give up, as the calling
  // thread ran out of room.
  std::atomic<std::size_t> Wanted{0};
  std::atomic<bool> Stopped{false};
  std::atomic<bool> GiveUp{false};
  // The folders handed over and walked to their end, and the folders that
  // they held.
  std::atomic<std::size_t> HandsWalked{0};
  std::atomic<std::size_t> WalksBegun{0};  // numbers each walk, for SharedWalked
  std::atomic<std::size_t> FoldersInHands{0};

  // Under Lock.
  void CountWanted() noexcept {
    const std::size_t Takers = Idle + (MostHelpers - Helpers.size());
    const std::size_t Given = Waiting.size() + Promised;
    Wanted.store(Takers > Given ? Takers - Given : 0, std::memory_order_relaxed);
  }
};

// A thread hands folders over at most once in this many listings, or in
// SmallHandsEvery while the folders handed over have held fewer than
// SmallHand folders each, on average (the side folders of a comb): walking
// them on other threads would cost the one that hands them over more than
// it saves.
constexpr std::size_t HandEvery = 8;
constexpr std::size_t SmallHandsEvery = 512;
constexpr std::size_t SmallHand = 4;

// Thrown through a thread's walk when another thread has failed.
struct StopWalking {};
// Thrown through a helper's walk when the calling thread ran out of room.
struct GiveUpWalking {};

void HelpWalk(Sharing& Shared) noexcept;

// Starts the helpers that Wanted more folders or parts would keep busy, as
// far as MostHelpers allows; under the walk's lock.
void StartHelpers(Sharing& Shared, std::size_t Wanted) {
  while (!Shared.Done && Wanted > Shared.Idle && Shared.Helpers.size() < Shared.MostHelpers) {
    try {
      Shared.Helpers.emplace_back(HelpWalk, std::ref(Shared));
      ++Shared.HelpersLeft;
      --Wanted;
    } catch (const std::system_error&) {
      Shared.MostHelpers = Shared.Helpers.size();  // go on with the threads there are
    }
  }
}

// The sub-folders of Frame still waiting to be walked.
std::size_t StillWaiting(const WalkFrame& Frame) noexcept { return Frame.SubFolders.size() - Frame.NextSubFolder; }

// Hands the last sub-folders waiting in Listed, the frame of the branch's
// folder at Level, over to other threads, as many as could take them and
// keeping Kept for this thread; starts the helpers that are wanted for them.
// False when none could be handed over.
bool HandOver(Sharing& Shared, WalkState& Walk, WalkFrame& Listed, std::size_t Level, std::size_t Kept) {
  std::size_t Promised = 0;
  {
    const std::lock_guard Holding(Shared.Lock);
    Promised = std::min(Shared.Wanted.load(std::memory_order_relaxed), StillWaiting(Listed) - Kept);
    Shared.Promised += Promised;
    Shared.CountWanted();
  }
  std::vector<FolderHandOver> Handed;
  const auto Deliver = [&] {
    const std::lock_guard Holding(Shared.Lock);
    Shared.Promised -= Promised;
    if (!Shared.Done)
      for (FolderHandOver& Folder : Handed) Shared.Waiting.push_back(std::move(Folder));
    StartHelpers(Shared, Shared.Waiting.size());
    Shared.CountWanted();
    for (std::size_t Each = 0; Each < Handed.size(); ++Each) Shared.Wake.notify_one();
  };
  try {
    for (; Handed.size() < Promised; Listed.SubFolders.pop_back()) {
      const WaitingFolder& Last = Listed.SubFolders.back();
      FolderHandOver Folder = HandOverSubFolder(
          Walk, Level, std::string_view(Listed.Names).substr(Last.NameStart, Last.NameLength), Last.Identity);
      if (!Folder) break;  // this thread walks it itself
      Handed.push_back(std::move(Folder));
    }
  } catch (...) {
    Deliver();
    throw;
  }
  Deliver();
  return !Handed.empty();
}

// QuerySharing's Run for a listing on a thread of Shared: the parts are
// offered to the idle helpers, and to as many more as may start, while this
// thread runs them too; it returns once every part has run.
void RunQueries(void* Walk, std::size_t Parts, QueryPart Part, void* Context) {
  Sharing& Shared = *static_cast<Sharing*>(Walk);
  QueryJob Job;
  Job.Part = Part;
  Job.Context = Context;
  Job.Parts = Parts;
  bool Offered = false;
  if (Parts > 1 && !Shared.GiveUp.load(std::memory_order_relaxed)) {
    const std::lock_guard Holding(Shared.Lock);
    if (!Shared.Done) {
      Shared.Jobs.push_back(&Job);
      StartHelpers(Shared, Parts - 1);
      Shared.CountWanted();
      Shared.Wake.notify_all();
      Offered = true;
    }
  }
  Job.RunParts();
  if (!Offered) return;
  std::unique_lock Holding(Shared.Lock);
  std::erase(Shared.Jobs, &Job);
  Shared.Wake.wait(Holding, [&] { return Job.Joined == 0; });
}

// The guide of one thread of a shared walk. The identities that it enters in
// the shared set bear the number of the walk it is on, so that a thread
// that gives its folder back can take them out again.
struct SharedGuide {
  Sharing& Shared;
  bool Helps = false;
  std::size_t WarmUpFolders = 0;
  std::size_t FoldersListed = 0;
  std::size_t LastHandedAt = 0;  // FoldersListed when this thread last handed folders over
  // The frames of the branch below this level have no sub-folder waiting.
  std::size_t Shallowest = 0;
  std::size_t WalkNumber = 0;  // of the walk that this thread is on
  QuerySharing Sharer{RunQueries, &Shared};

  const QuerySharing* Queries() const noexcept { return &Sharer; }

  bool FirstWalk(const FolderIdentity& Identity) {
    if (Shared.Stopped.load(std::memory_order_relaxed)) throw StopWalking{};
    if (Helps && Shared.GiveUp.load(std::memory_order_relaxed)) throw GiveUpWalking{};
    return Shared.Walked.FirstWalk(Identity, WalkNumber);
  }
  // Hands folders over from the shallowest frame that has some waiting, as
  // they lead to the most work, else from the folder just listed, whose next
  // sub-folder this thread keeps. Only the last frame is new since the last
  // listing, so Shallowest passes each frame once.
  void Listed(WalkState& Walk, std::vector<WalkFrame>& Branch) {
    const std::size_t Deepest = Branch.size() - 1;
    Shallowest = std::min(Shallowest, Deepest);
    if (++FoldersListed <= WarmUpFolders || FoldersListed - LastHandedAt < HandEvery ||
        Shared.Wanted.load(std::memory_order_relaxed) == 0)
      return;
    if (FoldersListed - LastHandedAt < SmallHandsEvery &&
        Shared.FoldersInHands.load(std::memory_order_relaxed) <
            SmallHand * Shared.HandsWalked.load(std::memory_order_relaxed))
      return;
    while (Shallowest < Deepest && StillWaiting(Branch[Shallowest]) == 0) ++Shallowest;
    if ((Shallowest < Deepest && HandOver(Shared, Walk, Branch[Shallowest], Shallowest, 0)) ||
        (StillWaiting(Branch[Deepest]) >= 2 && HandOver(Shared, Walk, Branch[Deepest], Deepest, 1)))
      LastHandedAt = FoldersListed;
  }
  // What this thread walked of the folder it gives back is walked again.
  void ForgetEntered() { Shared.Walked.Forget(WalkNumber); }
};

// A folder handed over for this thread to walk; nothing once the walk is
// done or has failed, or a helper is to give up. Walking tells whether
// this thread has walked a folder until now.
FolderHandOver TakeFolder(Sharing& Shared, bool Helps, bool Walking) {
  std::unique_lock Holding(Shared.Lock);
  if (Walking) --Shared.Walking;
  for (;;) {
    if (Shared.Done || Shared.Failure || (Helps && Shared.GiveUp)) return nullptr;
    // A listing waits for its queries: they go first.
    const auto Job = std::find_if(Shared.Jobs.begin(), Shared.Jobs.end(), [](const QueryJob* Each) { return Each->PartsLeft(); });
    if (Job != Shared.Jobs.end()) {
      QueryJob& Joined = **Job;
      ++Joined.Joined;
      Holding.unlock();
      Joined.RunParts();
      Holding.lock();
      if (--Joined.Joined == 0) Shared.Wake.notify_all();
      continue;
    }
    if (!Shared.Waiting.empty()) {
      FolderHandOver Folder = std::move(Shared.Waiting.back());
      Shared.Waiting.pop_back();
      ++Shared.Walking;
      Shared.CountWanted();
      return Folder;
    }
    if (Shared.Walking == 0) {
      Shared.Done = true;
      Shared.Wake.notify_all();
      return nullptr;
    }
    ++Shared.Idle;
    Shared.CountWanted();
    Shared.Wake.wait(Holding);
    --Shared.Idle;
    Shared.CountWanted();
  }
}

// The calling thread has run out of room: every helper gives its folder
// back and ends, and no other starts. False, with nothing changed, when
// there is no helper to give up, so that the request fails.
bool TakeWalkAlone(Sharing& Shared) {
  std::unique_lock Holding(Shared.Lock);
  if (Shared.HelpersLeft == 0) return false;
  Shared.MostHelpers = Shared.Helpers.size();
  Shared.GiveUp.store(true, std::memory_order_relaxed);
  Shared.CountWanted();
  Shared.Wake.notify_all();
  Shared.Wake.wait(Holding, [&] { return Shared.HelpersLeft == 0; });
  return true;
}

// Walks the tree of Walk and adds its sizes to Total. True when walked;
// false when this helper gave its folder back, having run out of room or
// been told to give up. Where the calling thread runs out, the helpers give
// up and it walks the folder again alone (a new walk from Again): only where
// it runs out alone, or a folder cannot be given back, does this throw.
template <class WalkAgain>
bool WalkOneFolder(Sharing& Shared, SharedGuide& Guide, TreeWalk Walk, std::int64_t& Total, WalkAgain Again) {
  for (;;) {
    WalkListing<Tally> Into{Tally{}, nullptr};
    const std::size_t ListedBefore = Guide.FoldersListed;
    Guide.WalkNumber = Shared.WalksBegun.fetch_add(1, std::memory_order_relaxed);
    try {
      try {
        WalkFromHere(*Walk, Into, Guide);
        Total = AddSize(Total, Into.Visit.Total);
        if (Guide.Helps) {
          Shared.FoldersInHands.fetch_add(Guide.FoldersListed - ListedBefore, std::memory_order_relaxed);
          Shared.HandsWalked.fetch_add(1, std::memory_order_relaxed);
        }
        return true;
      } catch (const WalkRanOut&) {
        if (!Guide.Helps && !TakeWalkAlone(Shared)) throw;
      } catch (const std::bad_alloc&) {
        if (!Guide.Helps && !TakeWalkAlone(Shared)) throw;
      }
    } catch (const GiveUpWalking&) {
    }
    if (!Guide.Helps) {
      Guide.ForgetEntered();
      Walk = Again(*Walk);
      if (!Walk) throw WalkRanOut{};
      continue;
    }
    // The helper ends; no other starts in its place.
    FolderHandOver Back = HandBackTop(*Walk);
    if (!Back) throw WalkRanOut{};
    Walk.reset();
    Guide.ForgetEntered();
    const std::lock_guard Holding(Shared.Lock);
    Shared.Waiting.push_back(std::move(Back));
    --Shared.Walking;
    Shared.MostHelpers = Shared.Helpers.size();
    Shared.CountWanted();
    Shared.Wake.notify_all();
    return false;
  }
}

// Walks the folders handed over until the walk is done, or this helper gives
// up (and is no longer walking); adds their sizes to Total.
void WalkHandedFolders(Sharing& Shared, SharedGuide& Guide, std::int64_t& Total, bool Walking) {
  const auto HandedAgain = [](WalkState& Failed) {
    FolderHandOver Back = HandBackTop(Failed);
    return Back ? BeginWalkAt(std::move(Back)) : TreeWalk();
  };
  while (FolderHandOver Folder = TakeFolder(Shared, Guide.Helps, Walking)) {
    Walking = true;
    if (!WalkOneFolder(Shared, Guide, BeginWalkAt(std::move(Folder)), Total, HandedAgain)) break;
  }
}

// Keeps the first failure of any thread and stops the others.
void Fail(Sharing& Shared) noexcept {
  const std::lock_guard Holding(Shared.Lock);
  if (!Shared.Failure) Shared.Failure = std::current_exception();
  Shared.Stopped.store(true, std::memory_order_relaxed);
  Shared.Wake.notify_all();
}

void HelpWalk(Sharing& Shared) noexcept {
  std::int64_t Total = 0;
  SharedGuide Guide{Shared, true, 0, 0};
  try {
    WalkHandedFolders(Shared, Guide, Total, false);
  } catch (const StopWalking&) {
  } catch (...) {
    Fail(Shared);
  }
  const std::lock_guard Holding(Shared.Lock);
  Shared.HelpersTotal = AddSize(Shared.HelpersTotal, Total);
  --Shared.HelpersLeft;
  Shared.Wake.notify_all();
}

}  // namespace

std::int64_t SharedFolderTotal(const std::string& FolderPath, unsigned MostThreads, std::size_t WarmUpFolders) {
  // No more threads than the descriptors left leave room for: a walk that
  // would run out gives its helpers up first.
  MostThreads = WalksWithRoom(MostThreads);
  if (MostThreads == 1) return WalkFolderTree(FolderPath.c_str(), Tally{}).Total;
  Sharing Shared(MostThreads);
  std::int64_t Total = 0;
  SharedGuide Guide{Shared, false, WarmUpFolders, 0};
  try {
    const auto FromTheTop = [&](WalkState&) { return BeginWalk(FolderPath.c_str()); };
    WalkOneFolder(Shared, Guide, BeginWalk(FolderPath.c_str()), Total, FromTheTop);
    WalkHandedFolders(Shared, Guide, Total, true);
  } catch (const StopWalking&) {
  } catch (...) {
    Fail(Shared);
  }
  {
    // No helper is started after this.
    const std::lock_guard Holding(Shared.Lock);
    Shared.Done = true;
    Shared.Wake.notify_all();
  }
  for (std::thread& Helper : Shared.Helpers) Helper.join();
  if (Shared.Failure) std::rethrow_exception(Shared.Failure);
  return AddSize(Total, Shared.HelpersTotal);
}

unsigned WalkThreads(int Threads) noexcept {
  if (Threads == 1) return 1;
  const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
  if (Threads <= 0) return Cores;
  return std::min(static_cast<unsigned>(Threads), MostThreadsEver);
}

std::int64_t FolderTotal(const std::string& FolderPath, int Threads) {
  const unsigned MostThreads = WalkThreads(Threads);
  if (MostThreads == 1) return WalkFolderTree(FolderPath.c_str(), Tally{}).Total;
  // A small tree, or a chain, is walked on the calling thread alone.
  return SharedFolderTotal(FolderPath, MostThreads, 32);
}

}  // namespace quorvel
