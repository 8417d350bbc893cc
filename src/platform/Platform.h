// The plugin's whole view of the operating system.
//
// Every question that the core asks of the file, module, profile-file and
// code-page services is one function here. Two sets of files define them
// all: windows/WindowsFiles.cpp, WindowsModule.cpp and WindowsProfile.cpp
// with the real Win32 calls ("A" calls on the host's paths, "W" calls inside
// a folder walk), and posix/PosixFiles.cpp, PosixWalk.cpp, PosixModule.cpp
// and PosixProfile.cpp with POSIX calls, with a folder's listing in
// LinuxListing.cpp (getdents64) or PosixListing.cpp (readdir), each set
// sharing the owners of its handles (WindowsHandle.h, PosixDescriptor.h);
// the build compiles exactly one set.
// Nothing of <windows.h>, <dirent.h> or <sys/stat.h> appears in this header.
//
// Soft failures are answers, never errors: an unlistable folder visits
// nothing and says why, a missing profile file reads as empty, a path that
// names nothing is no folder. Only a walk that the system has no room for
// throws (WalkRanOut, std::bad_alloc).
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The byte values that begin a double-byte character in the user's ANSI
// code page. Windows takes them from GetCPInfo at load; POSIX has none.
using LeadByteSet = std::bitset<256>;

// The set taken when the module was loaded; only read afterwards.
const LeadByteSet& UserLeadBytes() noexcept;

// ---- Paths -----------------------------------------------------------------

// The bytes that end a folder in a path: "\" and ":" on Windows, "/" on POSIX.
std::string_view PathSeparators() noexcept;

// The byte put between a folder path and a child's name: "\" or "/".
char ChildSeparator() noexcept;

// ---- Module ----------------------------------------------------------------

// The full path of the plugin's own module file (never the host program's),
// or nothing when the system cannot tell or the path does not fit its limit.
// The text has room for ModulePathSpareRoom more bytes: every request puts
// the name of a file beside the module in the place of its own.
std::optional<std::string> ModuleFilePath();
inline constexpr std::size_t ModulePathSpareRoom = 16;

// ---- Files -----------------------------------------------------------------

// The folder test: the system's attribute query on Path, a zero-terminated
// text such as the host's own, succeeds and reports a folder. Links and
// junctions to folders are folders.
bool IsFolder(const char* Path);

// The size of the non-folder entry that Path names, as the system's search
// for that one path reports it; nothing when Path names no such entry.
// Windows: a path holding a wildcard ("*", "?", "<", ">", '"') names no
// file, so it gives nothing rather than the size of whatever the search
// would match.
std::optional<std::int64_t> FileSize(const std::string& Path);

// ---- The folder walk -------------------------------------------------------

// The system's own number for a failure: errno on POSIX, GetLastError on
// Windows.
using SystemError = int;

// The system's own words for Error, for telling a user.
std::string SystemErrorText(SystemError Error);

// Thrown by the walk's calls when the system has run out of what a walk
// needs, descriptors or memory (POSIX EMFILE, ENFILE, ENOMEM; Windows
// ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY).
// A folder that the system refuses is an answer; one that it has no room to
// open is not, since counting it as empty would make the whole total short.
struct WalkRanOut {
  SystemError Error = 0;
};

// Who a folder is, whatever path reached it: a folder seen through a link has
// the identity of the folder linked to, and two folders never share one.
// POSIX: device and inode; Windows: volume serial number and file index.
struct FolderIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  // Empty, but where volume and index can be the same for two folders: on
  // Windows a volume serial number of 0, which Wine reports for every Linux
  // file system mounted below a drive letter without one of its own (tmpfs,
  // /proc, /sys ...), with their inode numbers, which overlap (each root is
  // 1), as file indexes. There it is the folder's full path with links
  // resolved, as the system gives it; its bytes are only compared.
  std::string Place;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// One entry of a folder listing, valid during the visit only. "." and ".."
// are never visited: the listings leave them out by their exact names, as
// the folders that they name.
struct FolderEntry {
  std::string_view Name;  // in the walk's form: UTF-16LE bytes on Windows, the bytes as they are on POSIX
  // What the listing reports: the size of a file, 0 for a folder and for a
  // link to anything but a folder (a link holds no data).
  std::int64_t Size = 0;
  bool IsFolder = false;  // the folder test on the listed folder's path extended by Name
  // The entry itself is a link: POSIX a symbolic link, Windows a reparse
  // point (a link, a junction, a mount point). Links to folders are folders.
  bool IsLink = false;
  // For folders where the listing has it for free, else empty. POSIX: from
  // the query that is the folder test, always. Windows: the listing's file
  // index on the volume of the folder listed, for a sub-folder that is no
  // reparse point (which alone can lead to another volume) and needs no
  // place.
  std::optional<FolderIdentity> Identity;
};

// A walk of one folder tree, held by whoever walks it and changed only
// through the calls below. It stands at one folder at a time: first the one
// that the host's path names, then any folder below it, entered by the name
// that a listing gave and left again. What the system needs to reach that
// folder is kept in the walk: on Windows its full path in the system's own
// wide form, "\\?\" ("\\?\UNC\" for "\\server\share") and UTF-16, which
// neither the ANSI code page nor the 260-character limit cuts short, and
// the handles of the deepest few folders of the branch; on POSIX the
// descriptors of a few folders of the branch. So each folder is opened
// relative to its parent, no path need fit PATH_MAX, and no lookup passes
// more links than the system follows in one.
struct WalkState;
struct EndWalk {
  void operator()(WalkState* Walk) const noexcept;  // closes all that the walk holds
};
using TreeWalk = std::unique_ptr<WalkState, EndWalk>;

// A walk standing at the folder that HostPath (the host's 8-bit path) names,
// its identity asked. Windows: MultiByteToWideChar with the ANSI code page,
// GetFullPathNameW, then the prefix; where that cannot be done (a path with
// a wildcard, or one that the system will not make full) the walk lists
// nothing and has no identity, however deep it goes.
TreeWalk BeginWalk(const char* HostPath);

// Moves the walk into the sub-folder Name of the folder where it stands,
// Name as the listing of that folder gave it, and Listed the identity that
// the listing gave it, if any (else it is asked). Only the identity is
// asked: a folder that cannot be reached lists nothing and has none.
void EnterFolder(WalkState& Walk, std::string_view Name, const std::optional<FolderIdentity>& Listed);

// Moves the walk back to the folder that it entered the one where it stands
// from. At the folder where the walk began it stays there.
void LeaveFolder(WalkState& Walk);

// The identity of the folder where the walk stands, as it was given or
// asked when the walk got there; nothing when it could not be had.
const std::optional<FolderIdentity>& IdentityHere(const WalkState& Walk) noexcept;

// A folder that one walk has opened for another to begin at, on another
// thread of the same request: POSIX its descriptor, Windows its full path;
// with its identity, when it was known.
struct HandedFolder;
struct EndHandedFolder {
  void operator()(HandedFolder* Handed) const noexcept;  // closes what it holds
};
using FolderHandOver = std::unique_ptr<HandedFolder, EndHandedFolder>;

// Opens the sub-folder Name of the folder of Walk's branch at Level (0 for
// its top; a folder listed), Listed the identity that its listing gave, for
// another walk to begin at; nothing where that folder is not held open
// (POSIX) or the sub-folder cannot be opened, for want of descriptors too:
// the walk then goes there itself.
FolderHandOver HandOverSubFolder(WalkState& Walk, std::size_t Level, std::string_view Name,
                                 const std::optional<FolderIdentity>& Listed);

// A walk standing at the folder handed over, the top of its own walk.
TreeWalk BeginWalkAt(FolderHandOver Handed);

// The top folder of Walk, handed over again to be walked anew (the walk
// itself is then to be dropped); nothing where it is no longer held.
FolderHandOver HandBackTop(WalkState& Walk);

// How many walks of one request, up to Wanted, the descriptors that the
// process has left leave room for, each walk with those it may hold and one
// folder handed over (POSIX: 9); at least 1.
unsigned WalksWithRoom(unsigned Wanted) noexcept;

// What a listing hands each entry to. A plain function pointer with a context
// keeps the hot loop free of allocation and indirection through std::function.
using VisitEntry = void (*)(void* Context, const FolderEntry& Entry);

// How a listing may share its entries' queries out among the threads of a
// shared walk: Run calls Part(Context, Index) for every Index below Parts, on
// whatever threads it has, the calling one among them, and returns once
// every call has returned.
using QueryPart = void (*)(void* Context, std::size_t Index) noexcept;
struct QuerySharing {
  void (*Run)(void* Sharer, std::size_t Parts, QueryPart Part, void* Context) = nullptr;
  void* Sharer = nullptr;
};

// Lists every entry of the folder where the walk stands but "." and "..",
// hidden and system ones included, in the order of the listing, and closes
// the listing before it returns (also when Visit throws), so a walk holds at
// most one listing open however deep it goes; the folder's descriptor or
// handle may stay in the walk, which holds a fixed few. Gives 0, or why
// the folder could not be listed (no access, gone, a path past the system's
// own limit), having visited nothing; a listing that fails part of the way
// gives why too. Throws WalkRanOut where the system ran out. With Queries,
// a large folder's entries are asked in parts through Queries->Run (Linux);
// they are visited in the listing's order all the same, on the calling
// thread.
SystemError ListFolder(WalkState& Walk, VisitEntry Visit, void* Context, const QuerySharing* Queries = nullptr);

// ---- Profile files ---------------------------------------------------------

// What differs between systems in reading a profile file; the reader itself
// (config/Profile.h) is the same everywhere.

// A profile file of this many bytes or more reads as empty: the reader's
// offsets are 32-bit, and no profile file worth reading comes near that.
inline constexpr std::uint64_t ProfileSizeLimit = 0xFFFFFFFFu;

// The whole content of the file at Path, read at once and closed. Empty when
// it is absent or cannot be opened or read (a file locked against reading),
// when it is no regular file (a folder, a FIFO, a device, a socket: nothing
// of it is read), and when it holds ProfileSizeLimit bytes or more (nothing
// of it is read either), as the system's profile reader then reads it.
// Windows opens it sharing read, write and delete, so that no writer is kept
// out.
std::string ReadFileBytes(const std::string& Path);

// The 8-bit text that the system's profile reader answers in for a file with
// a UTF-16 mark: Units are the bytes after the mark, little-endian unless
// BigEndian; an odd last byte is half a unit and is dropped. Windows: the
// ANSI code page, as WideCharToMultiByte gives it without flags; POSIX: UTF-8.
std::string TextFromUtf16(std::string_view Units, bool BigEndian);

}  // namespace quorvel
