// POSIX: the folder walk. Each folder is opened relative to a folder that
// the walk holds open, never by a path that the kernel must walk from the
// top, or could refuse as longer than PATH_MAX.
//
// A folder is reached in the first of these ways that serves:
//   held         the walk holds its descriptor: the top, and the deepest few
//                folders of the branch that hold sub-folders;
//   beside       from the folder listed and left last, by ".." to their
//                common parent and its name: so a level whose folder is no
//                longer held is walked along with one call a folder;
//   by name      from its parent, which is held; or climbed to from the
//                folder left last by "..", as often as that one is deeper;
//                or opened by its path from the deepest folder held above it,
//                holding the folders halfway there, halfway on from those
//                and so on as checkpoints, so that a walk climbing back up
//                through links reopens each level from one close above;
//   the top      the host's path, from its parent opened in pieces when it is
//                PATH_MAX bytes or longer.
// A way by ".." may lead elsewhere than the walk came down (a folder entered
// through a link, or one moved meanwhile): OpenChecked takes what it opens
// only when it is the folder that the walk recorded there. A path is opened
// in pieces of whole names, each shorter than PATH_MAX and of at most 32
// names, each relative to the one before, so that no lookup passes more
// links than the 40 that one may. So a tree of any depth is walked with at
// most MostHeld + 3 descriptors open, and checkpoints no more than the
// binary digits of its depth (12 at 4,000 levels), which the host's own
// limit (often 1,024) shares.
//
// Opening a folder for want of descriptors or memory (EMFILE, ENFILE,
// ENOMEM) throws WalkRanOut; every other failure is the folder's answer.
#include "platform/posix/PosixWalk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <vector>

namespace quorvel {

namespace {

// Passing through a folder needs no more right than the kernel's own walk
// of a path would: Linux has O_PATH for that and POSIX O_SEARCH, which not
// every system has; elsewhere the folder is opened for reading.
#if defined(O_PATH)
constexpr int PassThrough = O_PATH;
#elif defined(O_SEARCH)
constexpr int PassThrough = O_SEARCH;
#else
constexpr int PassThrough = O_RDONLY;
#endif

// Where a system sets no limit, the one that Linux and the BSDs set.
#ifdef PATH_MAX
constexpr std::size_t LongestPath = PATH_MAX;
#else
constexpr std::size_t LongestPath = 4096;
#endif

// Fewer than the 40 links that one lookup may pass on Linux, and than the
// 32 of the BSDs' SYMLOOP_MAX, even if every name of a piece is one.
constexpr std::size_t MostNamesInOneOpen = 32;

// The most descriptors that a walk holds between its listings, besides the
// one it has left last.
constexpr std::size_t MostHeld = 5;
static_assert(MostHeld >= 2, "the top folder and one below it");

// What one walk of a shared total may hold: its own, and one folder handed
// over to it and waiting.
constexpr std::size_t DescriptorsOfOneWalk = MostHeld + 3 + 1;

FolderIdentity IdentityOf(const struct stat& Info) noexcept {
  return {static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino), {}};
}

// The error of the call that failed last, never 0.
SystemError LastError() noexcept { return errno != 0 ? errno : EIO; }

std::size_t SkipSeparators(const std::string& Path, std::size_t Start) noexcept {
  while (Start < Path.size() && Path[Start] == '/') ++Start;
  return Start;
}

// Opens the folder Way, relative to From, with Flags; when Expected is
// given, only if it is that folder (errno ESTALE when it is another).
Descriptor OpenChecked(int From, const char* Way, int Flags, const FolderIdentity* Expected) {
  Descriptor Opened(openat(From, Way, Flags | O_DIRECTORY | O_CLOEXEC));
  struct stat Info;
  if (Opened && Expected != nullptr && fstat(Opened.Get(), &Info) != 0) Opened = Descriptor(-1);
  if (!Opened) {
    if (RanOut(errno)) throw WalkRanOut{errno};
    return Opened;
  }
  if (Expected != nullptr && IdentityOf(Info) != *Expected) {
    errno = ESTALE;
    return Descriptor(-1);
  }
  return Opened;
}

// Where the piece of Path from Start (up to End) ends, at most
// MostNamesInOneOpen whole names and fewer than PATH_MAX bytes long; Start
// when its first name alone is too long.
std::size_t PieceEnd(const std::string& Path, std::size_t Start, std::size_t End) noexcept {
  std::size_t Cut = Start;
  for (std::size_t Names = 0; Cut < End && Names < MostNamesInOneOpen; ++Names) {
    std::size_t NameStart = Cut;
    while (NameStart < End && Path[NameStart] == '/') ++NameStart;
    if (NameStart == End) return End;
    std::size_t NameEnd = Path.find('/', NameStart);
    if (NameEnd == std::string::npos || NameEnd > End) NameEnd = End;
    if (NameEnd - Start >= LongestPath) break;
    Cut = NameEnd;
  }
  return Cut;
}

// Opens the folder at Path from Start up to End, relative to At, piece by
// piece, to pass through it; when Expected is given, only if it is that
// folder.
Descriptor OpenPieces(int At, const std::string& Path, std::size_t Start, std::size_t End,
                      const FolderIdentity* Expected) {
  Descriptor Opened(-1);
  do {
    const std::size_t Cut = PieceEnd(Path, Start, End);
    if (Cut == Start) {
      errno = ENAMETOOLONG;
      return Descriptor(-1);
    }
    const std::string Piece(Path, Start, Cut - Start);
    Descriptor Next = OpenChecked(At, Piece.c_str(), PassThrough, Cut == End ? Expected : nullptr);
    if (!Next) return Next;
    Opened = std::move(Next);
    At = Opened.Get();
    Start = SkipSeparators(Path, Cut);
  } while (Start < End);
  return Opened;
}

// "..", "../.." and so on, Steps times.
std::string UpTimes(std::size_t Steps) {
  std::string Way;
  Way.reserve(Steps * 3);
  for (std::size_t Step = 0; Step < Steps; ++Step) Way += Step == 0 ? ".." : "/..";
  return Way;
}

}  // namespace

// The descriptors below the lowest free one are taken to be the process's
// own, the rest of its limit free: open hands out the lowest free number.
unsigned WalksWithRoom(unsigned Wanted) noexcept {
  rlimit Limit{};
  if (getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY) return Wanted;
  const int Lowest = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Lowest < 0) return 1;
  close(Lowest);
  const rlim_t Free = Limit.rlim_cur > static_cast<rlim_t>(Lowest) ? Limit.rlim_cur - static_cast<rlim_t>(Lowest) : 0;
  const rlim_t Walks = Free / DescriptorsOfOneWalk;
  return Walks < 1 ? 1 : Walks < Wanted ? static_cast<unsigned>(Walks) : Wanted;
}

bool RanOut(int Error) noexcept { return Error == EMFILE || Error == ENFILE || Error == ENOMEM; }

std::optional<HostPlace> PlaceOfHostPath(const std::string& Path) {
  if (Path.size() < LongestPath) return HostPlace{Descriptor(-1), AT_FDCWD, 0};
  std::size_t NameEnd = Path.size();
  while (NameEnd > 1 && Path[NameEnd - 1] == '/') --NameEnd;
  const std::size_t Separator = Path.rfind('/', NameEnd - 1);
  if (Separator == std::string::npos || Separator == 0) {
    errno = ENAMETOOLONG;  // a name past NAME_MAX
    return std::nullopt;
  }
  HostPlace Place{OpenPieces(AT_FDCWD, Path, 0, Separator, nullptr), -1, SkipSeparators(Path, Separator)};
  if (!Place.Parent) return std::nullopt;
  Place.Folder = Place.Parent.Get();
  return Place;
}

// A walk: the path of the folder where it stands, the folders of its branch
// from the top down, and the descriptors of a few of them. The top folder is
// the host's path; each folder below it is its parent's path, "/" and its
// name.
struct WalkState {
  std::string Path;
  struct Level {
    std::size_t NameStart = 0;  // where its name begins in Path (0 for the top: the whole path)
    std::size_t PathEnd = 0;    // where its path ends
    // Given when the walk entered it, or asked then: what a way back to it
    // by ".." must lead to.
    std::optional<FolderIdentity> Identity;
  };
  std::vector<Level> Branch;  // the top first, the folder where the walk stands last
  struct HeldFolder {
    std::size_t Level = 0;
    Descriptor Folder;
    bool Checkpoint = false;  // held on the way to a folder reopened by its path
  };
  // In the order of their levels: at most MostHeld that are no checkpoints,
  // and checkpoints no more than the binary digits of the branch's depth.
  std::vector<HeldFolder> Held;
  // The folder listed last that the walk has left: ClimbSteps times ".."
  // from it lead back to the folder of the branch at level ClimbTo, unless a
  // folder has moved meanwhile or was entered through a link.
  Descriptor LeftLast{-1};
  std::size_t ClimbTo = 0;
  std::size_t ClimbSteps = 0;
  // The top of a walk begun at a handed folder, opened for its listing.
  Descriptor TopToList{-1};
  bool BegunAtHanded = false;
};

void EndWalk::operator()(WalkState* Walk) const noexcept { delete Walk; }

struct HandedFolder {
  Descriptor Folder;
  std::optional<FolderIdentity> Identity;
};

void EndHandedFolder::operator()(HandedFolder* Handed) const noexcept { delete Handed; }

namespace {

// The descriptor held for the folder at Level, or null.
const Descriptor* HeldAt(const WalkState& Walk, std::size_t Level) noexcept {
  for (const WalkState::HeldFolder& Held : Walk.Held)
    if (Held.Level == Level) return &Held.Folder;
  return nullptr;
}

// Holds Folder as the descriptor of the folder at Level, the deepest held.
// When the walk holds its fill, the shallowest below the top folder goes
// (a checkpoint only for another): the top stays as the way back for any
// folder of the walk.
int Hold(WalkState& Walk, std::size_t Level, Descriptor Folder, bool Checkpoint = false) {
  std::vector<WalkState::HeldFolder>& Held = Walk.Held;
  const auto Checkpoints = static_cast<std::size_t>(
      std::count_if(Held.begin(), Held.end(), [](const WalkState::HeldFolder& Each) { return Each.Checkpoint; }));
  const bool Full = Checkpoint ? Checkpoints >= static_cast<std::size_t>(std::bit_width(Walk.Branch.size()))
                               : Held.size() - Checkpoints >= MostHeld;
  if (Full) {
    const auto Goes = std::find_if(Held.begin() + 1, Held.end(),
                                   [&](const WalkState::HeldFolder& Each) { return Each.Checkpoint == Checkpoint; });
    if (Goes != Held.end()) Held.erase(Goes);
  }
  Held.push_back({Level, std::move(Folder), Checkpoint});
  return Held.back().Folder.Get();
}

// The deepest held folder at Level or above it; null for none.
const WalkState::HeldFolder* HeldAbove(const WalkState& Walk, std::size_t Level) noexcept {
  const WalkState::HeldFolder* Found = nullptr;
  for (const WalkState::HeldFolder& Held : Walk.Held) {
    if (Held.Level > Level) break;
    Found = &Held;
  }
  return Found;
}

// Whether the climb from the folder left last reaches the folder at Level
// with no more names than its path from the deepest folder held above it.
bool ClimbIsShorter(const WalkState& Walk, std::size_t Level) noexcept {
  if (!Walk.LeftLast || Walk.ClimbTo != Level || !Walk.Branch[Level].Identity) return false;
  const WalkState::HeldFolder* Above = HeldAbove(Walk, Level);
  return Walk.ClimbSteps <= (Above != nullptr ? Level - Above->Level : Level + 1);
}

// The descriptor of the folder at Level, a folder above the one where the
// walk stands: held; or climbed to from the folder left last; or opened by
// its path from the deepest folder held above it, or from the top. It is
// then held. -1 when a folder on the way cannot be opened.
int FolderAt(WalkState& Walk, std::size_t Level) {
  if (const Descriptor* Held = HeldAt(Walk, Level)) return Held->Get();
  if (ClimbIsShorter(Walk, Level)) {
    const std::string Up = UpTimes(Walk.ClimbSteps);
    Descriptor Climbed = OpenPieces(Walk.LeftLast.Get(), Up, 0, Up.size(), &*Walk.Branch[Level].Identity);
    if (Climbed) return Hold(Walk, Level, std::move(Climbed));
    Walk.LeftLast = Descriptor(-1);  // it leads elsewhere
  }
  const WalkState::HeldFolder* Above = HeldAbove(Walk, Level);
  // A walk begun at a handed folder has no path above its top, which it
  // holds once listed; it can have let it go only for want of descriptors.
  if (Above == nullptr && Walk.BegunAtHanded) throw WalkRanOut{EMFILE};
  int From = Above != nullptr ? Above->Folder.Get() : AT_FDCWD;
  std::size_t Start = Above != nullptr ? SkipSeparators(Walk.Path, Walk.Branch[Above->Level].PathEnd) : 0;
  // On the way down from a held folder, the folders halfway to Level, then
  // halfway on from there, and so on, are held as checkpoints: a walk that
  // climbs back up level by level where ".." leads elsewhere (through
  // links) then reopens each level from a checkpoint close above it, and
  // passes names in proportion to the depth times its logarithm, not to
  // its square.
  for (std::size_t Reached = Above != nullptr ? Above->Level : Level; Level - Reached >= 2;) {
    const std::size_t Halfway = Reached + (Level - Reached) / 2;
    Descriptor Checkpoint = OpenPieces(From, Walk.Path, Start, Walk.Branch[Halfway].PathEnd, nullptr);
    if (!Checkpoint) return -1;
    From = Hold(Walk, Halfway, std::move(Checkpoint), true);
    Start = SkipSeparators(Walk.Path, Walk.Branch[Halfway].PathEnd);
    Reached = Halfway;
  }
  Descriptor Opened = OpenPieces(From, Walk.Path, Start, Walk.Branch[Level].PathEnd, nullptr);
  return Opened ? Hold(Walk, Level, std::move(Opened)) : -1;
}

// Where the folder where the walk stands lies: Name, shorter than PATH_MAX,
// relative to From, a held descriptor, Parent or the working folder.
struct WayHere {
  Descriptor Parent{-1};
  int From = AT_FDCWD;
  const char* Name = nullptr;
};

std::optional<WayHere> FindWayHere(WalkState& Walk) {
  WayHere Found;
  const std::size_t Level = Walk.Branch.size() - 1;
  if (const Descriptor* Held = HeldAt(Walk, Level)) {
    Found.From = Held->Get();
    Found.Name = ".";
  } else if (Level > 0) {
    Found.From = FolderAt(Walk, Level - 1);
    if (Found.From < 0) return std::nullopt;
    Found.Name = Walk.Path.c_str() + Walk.Branch[Level].NameStart;
  } else {
    std::optional<HostPlace> Place = PlaceOfHostPath(Walk.Path);
    if (!Place) return std::nullopt;
    Found.Parent = std::move(Place->Parent);
    Found.From = Place->Folder;
    Found.Name = Walk.Path.c_str() + Place->NameStart;
  }
  return Found;
}

// Who the folder where the walk stands is, asked of the system.
std::optional<FolderIdentity> AskIdentity(WalkState& Walk) {
  const std::optional<WayHere> Found = FindWayHere(Walk);
  struct stat Info;
  if (!Found) return std::nullopt;
  if (fstatat(Found->From, Found->Name, &Info, 0) != 0) {
    if (RanOut(errno)) throw WalkRanOut{errno};
    return std::nullopt;
  }
  return S_ISDIR(Info.st_mode) ? std::optional<FolderIdentity>(IdentityOf(Info)) : std::nullopt;
}

}  // namespace

// A walk's paths and names are the host's bytes as they are.
TreeWalk BeginWalk(const char* HostPath) {
  TreeWalk Walk(new WalkState);
  Walk->Path = HostPath;
  Walk->Branch.push_back({0, Walk->Path.size(), {}});
  Walk->Branch.back().Identity = AskIdentity(*Walk);
  return Walk;
}

// A handed folder is opened for listing, from its parent's held descriptor
// (a folder that holds sub-folders is held when listed, and the top stays
// held); the walk that begins there lists through that descriptor and then
// holds it as its top, so the folders below are reached from it as in any
// walk, and its path is no more than the names below it.
FolderHandOver HandOverSubFolder(WalkState& Walk, std::size_t Level, std::string_view Name,
                                 const std::optional<FolderIdentity>& Listed) {
  const Descriptor* Here = HeldAt(Walk, Level);
  if (Here == nullptr) return nullptr;
  const std::string SubFolder(Name);
  Descriptor Opened(openat(Here->Get(), SubFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Opened) return nullptr;
  return FolderHandOver(new HandedFolder{std::move(Opened), Listed});
}

TreeWalk BeginWalkAt(FolderHandOver Handed) {
  TreeWalk Walk(new WalkState);
  std::optional<FolderIdentity> Identity = std::move(Handed->Identity);
  struct stat Info;
  if (!Identity && fstat(Handed->Folder.Get(), &Info) == 0) Identity = IdentityOf(Info);
  Walk->Branch.push_back({0, 0, std::move(Identity)});
  Walk->TopToList = std::move(Handed->Folder);
  Walk->BegunAtHanded = true;
  return Walk;
}

FolderHandOver HandBackTop(WalkState& Walk) {
  Descriptor Top = std::move(Walk.TopToList);
  if (!Top && !Walk.Held.empty() && Walk.Held.front().Level == 0) Top = std::move(Walk.Held.front().Folder);
  // Listed from its start again.
  if (!Top || lseek(Top.Get(), 0, SEEK_SET) != 0) return nullptr;
  return FolderHandOver(new HandedFolder{std::move(Top), Walk.Branch.front().Identity});
}

void EnterFolder(WalkState& Walk, std::string_view Name, const std::optional<FolderIdentity>& Listed) {
  Walk.Path += '/';
  Walk.Branch.push_back({Walk.Path.size(), Walk.Path.size() + Name.size(), Listed});
  Walk.Path += Name;
  if (!Listed) Walk.Branch.back().Identity = AskIdentity(Walk);
}

void LeaveFolder(WalkState& Walk) {
  const std::size_t Left = Walk.Branch.size() - 1;
  if (Left == 0) return;
  if (!Walk.Held.empty() && Walk.Held.back().Level == Left) {
    Walk.LeftLast = std::move(Walk.Held.back().Folder);
    Walk.Held.pop_back();
    Walk.ClimbTo = Left - 1;
    Walk.ClimbSteps = 1;
  } else if (Walk.LeftLast && Walk.ClimbTo == Left) {
    Walk.ClimbTo = Left - 1;
    ++Walk.ClimbSteps;
  }
  Walk.Branch.pop_back();
  Walk.Path.resize(Walk.Branch.back().PathEnd);
}

const std::optional<FolderIdentity>& IdentityHere(const WalkState& Walk) noexcept { return Walk.Branch.back().Identity; }

Descriptor OpenListing(WalkState& Walk) {
  if (Walk.TopToList) return std::move(Walk.TopToList);
  const std::size_t Level = Walk.Branch.size() - 1;
  const WalkState::Level& Here = Walk.Branch.back();
  if (Here.Identity && Level > 0 && HeldAt(Walk, Level) == nullptr && HeldAt(Walk, Level - 1) == nullptr &&
      ClimbIsShorter(Walk, Level - 1) && Walk.ClimbSteps * 3 + Here.PathEnd - Here.NameStart < LongestPath) {
    // The name with the separator before it.
    const std::string Beside = UpTimes(Walk.ClimbSteps) + (Walk.Path.c_str() + Here.NameStart - 1);
    Descriptor Listing = OpenChecked(Walk.LeftLast.Get(), Beside.c_str(), O_RDONLY, &*Here.Identity);
    if (Listing) return Listing;
    Walk.LeftLast = Descriptor(-1);  // it leads elsewhere
  }
  const std::optional<WayHere> Found = FindWayHere(Walk);
  if (!Found) return Descriptor(-1);
  return OpenChecked(Found->From, Found->Name, O_RDONLY, nullptr);
}

void KeepListing(WalkState& Walk, Descriptor Listing, bool HoldsFolders) {
  const std::size_t Level = Walk.Branch.size() - 1;
  if (!Listing || HeldAt(Walk, Level) != nullptr) return;
  if (HoldsFolders) {
    Hold(Walk, Level, std::move(Listing));
  } else if (Level > 0) {
    Walk.LeftLast = std::move(Listing);
    Walk.ClimbTo = Level - 1;
    Walk.ClimbSteps = 1;
  }
}

SystemError ListingError() noexcept { return LastError(); }

}  // namespace quorvel
