// The plugin's whole view of the operating system.
//
// Every question that the core asks of the file, module, profile-file and
// code-page services is one function here. Two sets of files define them
// all: windows/WindowsFiles.cpp, WindowsModule.cpp and WindowsProfile.cpp
// with the real Win32 calls ("A" calls on the host's paths, "W" calls inside
// a folder walk), and posix/PosixFiles.cpp, PosixModule.cpp and
// PosixProfile.cpp with POSIX calls, with a folder's listing in
// LinuxListing.cpp (getdents64) or PosixListing.cpp (readdir), each set
// sharing the owners of its handles (WindowsHandle.h, PosixDescriptor.h);
// the build compiles exactly one set.
// Nothing of <windows.h>, <dirent.h> or <sys/stat.h> appears in this header.
//
// Soft failures are answers, never errors: an unlistable folder visits
// nothing, a missing profile file reads as empty, a path that names nothing
// is no folder.
#pragma once

#include <bitset>
#include <cstdint>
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

// A walk of one folder tree, held by whoever walks it and changed only
// through the calls below. It stands at one folder at a time: first the one
// that the host's path names, then any folder below it, entered by the name
// that a listing gave and left again. What the system needs to reach that
// folder is kept in the walk: on Windows its full path in the system's own
// wide form, "\\?\" ("\\?\UNC\" for "\\server\share") and UTF-16, which
// neither the ANSI code page nor the 260-character limit cuts short; on
// POSIX the descriptors of a few folders of the branch, so that each folder
// is opened relative to its parent, and no path need fit PATH_MAX.
struct WalkState;

// Owns one walk: when it goes, the walk ends and closes all that it holds.
class TreeWalk {
 public:
  explicit TreeWalk(WalkState* Begun) noexcept : State(Begun) {}
  TreeWalk(TreeWalk&& Other) noexcept : State(Other.State) { Other.State = nullptr; }
  TreeWalk(const TreeWalk&) = delete;
  TreeWalk& operator=(const TreeWalk&) = delete;
  TreeWalk& operator=(TreeWalk&&) = delete;
  ~TreeWalk();
  WalkState& operator*() const noexcept { return *State; }
  WalkState* operator->() const noexcept { return State; }

 private:
  WalkState* State;
};

// A walk standing at the folder that HostPath (the host's 8-bit path) names.
// Nothing is opened yet. Windows: MultiByteToWideChar with the ANSI code
// page, GetFullPathNameW, then the prefix; where that cannot be done (a path
// with a wildcard, or one that the system will not make full) the walk lists
// nothing and has no identity, however deep it goes.
TreeWalk BeginWalk(const char* HostPath);

// HostName in the form of the names that a listing gives (UTF-16LE bytes on
// Windows, the bytes as they are on POSIX), so that the walk can tell "."
// and ".." by their exact names.
std::string WalkNameOf(std::string_view HostName);

// Moves the walk into the sub-folder Name of the folder where it stands,
// Name as the listing of that folder gave it. Nothing is opened yet: a
// folder that cannot be reached lists nothing and has no identity.
void EnterFolder(TreeWalk& Walk, std::string_view Name);

// Moves the walk back to the folder that it entered the one where it stands
// from. At the folder where the walk began it stays there.
void LeaveFolder(TreeWalk& Walk);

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

// The identity of the folder where the walk stands; nothing when it cannot
// be had.
std::optional<FolderIdentity> IdentifyFolder(TreeWalk& Walk);

// One entry of a folder listing, valid during the visit only.
struct FolderEntry {
  std::string_view Name;  // in the walk's form, as the listing gives it, "." and ".." included
  // What the listing reports: the size of a file, 0 for a folder and for a
  // link to anything but a folder (a link holds no data).
  std::int64_t Size = 0;
  bool IsFolder = false;  // the folder test on the listed folder's path extended by Name
  // The entry itself is a link: POSIX a symbolic link, Windows a reparse
  // point (a link, a junction, a mount point). Links to folders are folders.
  bool IsLink = false;
  // For folders where the listing has it for free; otherwise empty, and
  // IdentifyFolder once the walk has entered it gives it. POSIX: from the
  // query that is the folder test. Windows: the listing's file index on the
  // volume of the folder listed, for a sub-folder that is no reparse point,
  // which alone can lead to another volume.
  std::optional<FolderIdentity> Identity;
};

// What a listing hands each entry to. A plain function pointer with a context
// keeps the hot loop free of allocation and indirection through std::function.
using VisitEntry = void (*)(void* Context, const FolderEntry& Entry);

// Lists every entry of the folder where the walk stands, hidden and system
// ones included, in the order of the listing, and closes the listing before
// it returns (also when Visit throws), so a walk holds at most one listing
// open however deep it goes; on POSIX the folder's descriptor may stay in
// the walk, which holds a fixed few. Identity is the folder's own when the
// walker has it, else null: Windows takes the volume of its sub-folders from
// it, as the query of a volume costs far more than a listing, and POSIX
// checks against it the way back up to this folder. A folder that cannot be
// listed (no access, gone, a path past the system's own limit) visits
// nothing and gives false.
bool ListFolder(TreeWalk& Walk, const FolderIdentity* Identity, VisitEntry Visit, void* Context);

// ---- Profile files ---------------------------------------------------------

// What differs between systems in reading a profile file; the reader itself
// (config/Profile.h) is the same everywhere.

// The whole content of the file at Path, read at once and closed. Empty when
// it is absent or cannot be opened or read (a folder, a file locked against
// reading), as the system's profile reader then reads it. Windows opens it
// sharing read, write and delete, so that no writer is kept out.
std::string ReadFileBytes(const std::string& Path);

// The 8-bit text that the system's profile reader answers in for a file with
// a UTF-16 mark: Units are the bytes after the mark, little-endian unless
// BigEndian; an odd last byte is half a unit and is dropped. Windows: the
// ANSI code page, as WideCharToMultiByte gives it without flags; POSIX: UTF-8.
std::string TextFromUtf16(std::string_view Units, bool BigEndian);

}  // namespace quorvel
