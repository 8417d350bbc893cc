// Windows: the folder test and the size of a file through the "A" calls on
// the host's own paths; folder walks through the "W" calls on the full
// "\\?\" form of the folder asked for, so that no name is lost to the ANSI
// code page and no depth to the 260-character limit. The walk holds the
// handles of the deepest few folders of its branch and opens each folder
// relative to its parent's handle (WindowsOpenAt.h), so that no depth of
// links stops it; an entry is asked by its path, and through its folder's
// handle where the path is past what the system follows. Every handle is in
// a small owner that closes it on every path.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/windows/WindowsHandle.h"
#include "platform/windows/WindowsOpenAt.h"

namespace quorvel {

namespace {

// A search reads these as wildcards, and no Windows name may hold one, so a
// path with any of them names nothing rather than whatever the search would
// match. None of them is a trail byte of a double-byte code page.
bool HoldsWildcard(std::string_view Path) noexcept { return Path.find_first_of("*?<>\"") != std::string::npos; }

template <typename FindData>
std::int64_t SizeOf(const FindData& Data) noexcept {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow);
}

// The host's 8-bit text in UTF-16, read in the ANSI code page; empty when the
// system will not convert it.
std::wstring WideOf(std::string_view Text) {
  if (Text.empty()) return {};
  const int Size = static_cast<int>(Text.size());
  const int Length = MultiByteToWideChar(CP_ACP, 0, Text.data(), Size, nullptr, 0);
  if (Length <= 0) return {};
  std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Text.data(), Size, Wide.data(), Length);
  return Wide;
}

// A walk's bytes hold UTF-16LE code units, which are wchar_t here.
std::string UnitsOf(std::wstring_view Wide) {
  return std::string(reinterpret_cast<const char*>(Wide.data()), Wide.size() * sizeof(wchar_t));
}

// The room for one batch of a listing: big enough that a folder of many
// entries takes few calls, small enough for every walk to take at once.
constexpr DWORD ListingBatchBytes = 64 * 1024;

}  // namespace

bool IsFolder(const char* Path) {
  const DWORD Attributes = GetFileAttributesA(Path);
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::int64_t> FileSize(const std::string& Path) {
  if (HoldsWildcard(Path)) return std::nullopt;
  WIN32_FIND_DATAA Data;
  const FindHandle Search(FindFirstFileA(Path.c_str(), &Data));
  if (!Search || (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return SizeOf(Data);
}

// A walk: the full path of the folder where it stands, and for each folder
// of its branch where its path ends, who it is and, for the deepest few,
// its open handle.
struct WalkState {
  std::wstring Path;  // empty when the host's path could not be made full
  struct Level {
    std::size_t PathEnd = 0;
    std::optional<FolderIdentity> Identity;  // given when the walk entered it, or asked then
    // Opened to be listed, or to be asked who it is, and kept while it is
    // one of the deepest HeldFolders held: its sub-folders are opened and
    // its entries asked through it.
    FileHandle Folder{INVALID_HANDLE_VALUE};
    // Its entries' paths are past what the system follows (too many links
    // in one lookup, or too long): they are asked through its handle alone,
    // and so are those of the folders below it.
    bool PastThePath = false;
  };
  std::vector<Level> Branch;  // the top first, the folder where the walk stands last
  std::vector<std::size_t> Held;  // the levels whose handles are held, the deepest last
  // One batch of a listing, made at the walk's first listing and kept for
  // the next: on the heap, as a host thread's stack is small.
  std::unique_ptr<std::uint64_t[]> Batch;
};

void EndWalk::operator()(WalkState* Walk) const noexcept { delete Walk; }

namespace {

// Enough for the way down a link taken last, after its folder's other
// sub-folders, and for the folders just above the one where the walk stands.
constexpr std::size_t HeldFolders = 4;

bool RanOut(DWORD Error) noexcept {
  return Error == ERROR_TOO_MANY_OPEN_FILES || Error == ERROR_NOT_ENOUGH_MEMORY || Error == ERROR_OUTOFMEMORY ||
         Error == ERROR_NO_SYSTEM_RESOURCES;
}

// Throws WalkRanOut when the call that failed last failed for want of room.
void ThrowWhereRanOut() {
  const DWORD Error = GetLastError();
  if (RanOut(Error)) throw WalkRanOut{static_cast<SystemError>(Error)};
}

// The error of the call that failed last, never 0.
SystemError LastError() noexcept {
  const DWORD Error = GetLastError();
  return Error != 0 ? static_cast<SystemError>(Error) : static_cast<SystemError>(ERROR_GEN_FAILURE);
}

// The full "\\?\" form of the host's path, or empty.
std::wstring FullWidePath(const char* HostPath) {
  const std::string_view Host(HostPath);
  if (Host.empty() || HoldsWildcard(Host)) return {};
  const std::wstring Wide = WideOf(Host);
  if (Wide.empty()) return {};
  std::wstring Full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetFullPathNameW(Wide.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
    if (Length == 0) return {};
    if (Length < Full.size()) {
      Full.resize(Length);
      break;
    }
    Full.resize(Length);  // the room it needs, its zero included
  }
  // Already in a form that the system takes as it stands.
  if (Full.starts_with(L"\\\\?\\") || Full.starts_with(L"\\\\.\\")) return Full;
  if (Full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + Full.substr(2);
  return L"\\\\?\\" + Full;
}

// Appends the separator and Name, in the walk's form as a listing gave it:
// no separator after a path that already ends in one, as the system does not
// read two as one in the "\\?\" form.
void AppendName(std::wstring& Path, std::string_view Name) {
  if (!Path.ends_with(L'\\')) Path += L'\\';
  const std::size_t Start = Path.size();
  Path.resize(Start + Name.size() / sizeof(wchar_t));
  std::memcpy(Path.data() + Start, Name.data(), (Path.size() - Start) * sizeof(wchar_t));
}

// Opens the folder where the walk stands, unless it is open: relative to its
// parent's handle where the walk holds that, else by its path. Backup
// semantics open a folder; without FILE_FLAG_OPEN_REPARSE_POINT a link or
// junction is followed to the folder it names. The handle is held while
// the folder is one of the deepest HeldFolders; INVALID_HANDLE_VALUE, the
// last error set, where it cannot be opened.
HANDLE HoldHere(WalkState& Walk) {
  const std::size_t Depth = Walk.Branch.size() - 1;
  WalkState::Level& Here = Walk.Branch.back();
  if (Here.Folder) return Here.Folder.Get();
  constexpr ACCESS_MASK Access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
  if (Depth > 0 && Walk.Branch[Depth - 1].Folder) {
    std::wstring_view Name = std::wstring_view(Walk.Path).substr(0, Here.PathEnd).substr(Walk.Branch[Depth - 1].PathEnd);
    if (Name.starts_with(L'\\')) Name.remove_prefix(1);
    Here.Folder = OpenInFolder(Walk.Branch[Depth - 1].Folder.Get(), Name, Access, true);
  } else if (!Walk.Path.empty()) {
    Here.Folder = FileHandle(CreateFileW(Walk.Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  } else {
    SetLastError(ERROR_INVALID_NAME);
  }
  if (!Here.Folder) return INVALID_HANDLE_VALUE;
  Walk.Held.push_back(Depth);
  if (Walk.Held.size() > HeldFolders) {
    Walk.Branch[Walk.Held.front()].Folder = FileHandle(INVALID_HANDLE_VALUE);
    Walk.Held.erase(Walk.Held.begin());
  }
  return Here.Folder.Get();
}

// Who the folder open as Folder is, asked of the system.
std::optional<FolderIdentity> IdentityOf(HANDLE Folder) {
  BY_HANDLE_FILE_INFORMATION Info;
  if (Folder == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(Folder, &Info)) {
    ThrowWhereRanOut();
    return std::nullopt;
  }
  FolderIdentity Identity{Info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow, {}};
  if (Identity.Volume == 0) {
    // A serial of 0 may name no one volume (see FolderIdentity): the path
    // that the open handle resolves to, links followed, tells its folders
    // apart. A real volume whose serial is 0 merely takes the same care.
    std::wstring Resolved(MAX_PATH, L'\0');
    for (;;) {
      const DWORD Length = GetFinalPathNameByHandleW(Folder, Resolved.data(),
                                                     static_cast<DWORD>(Resolved.size()), FILE_NAME_NORMALIZED);
      if (Length == 0) {
        ThrowWhereRanOut();
        return std::nullopt;
      }
      if (Length < Resolved.size()) {
        Resolved.resize(Length);
        break;
      }
      Resolved.resize(Length);  // the room it needs, its zero included
    }
    Identity.Place = UnitsOf(Resolved);
  }
  return Identity;
}

}  // namespace

TreeWalk BeginWalk(const char* HostPath) {
  TreeWalk Walk(new WalkState);
  Walk->Path = FullWidePath(HostPath);
  Walk->Branch.push_back({Walk->Path.size(), std::nullopt});
  Walk->Branch.back().Identity = IdentityOf(HoldHere(*Walk));
  return Walk;
}

struct HandedFolder {
  std::wstring Path;
  FileHandle Folder{INVALID_HANDLE_VALUE};  // opened for the walk that begins there, where it could be
  std::optional<FolderIdentity> Identity;
  bool PastThePath = false;
};

void EndHandedFolder::operator()(HandedFolder* Handed) const noexcept { delete Handed; }

// A folder is handed over with its full path and, where its parent's handle
// is held, a handle opened relative to that one; one whose path is past
// what the system follows only so.
FolderHandOver HandOverSubFolder(WalkState& Walk, std::size_t Level, std::string_view Name,
                                 const std::optional<FolderIdentity>& Listed) {
  if (Walk.Path.empty() || Level >= Walk.Branch.size()) return nullptr;
  const WalkState::Level& Parent = Walk.Branch[Level];
  FolderHandOver Handed(new HandedFolder{Walk.Path.substr(0, Parent.PathEnd), FileHandle(INVALID_HANDLE_VALUE), Listed,
                                         Parent.PastThePath});
  AppendName(Handed->Path, Name);
  if (Parent.Folder) {
    const std::wstring_view Wide(reinterpret_cast<const wchar_t*>(Name.data()), Name.size() / sizeof(wchar_t));
    Handed->Folder = OpenInFolder(Parent.Folder.Get(), Wide, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                  true);
  }
  if (!Handed->Folder && Handed->PastThePath) return nullptr;
  return Handed;
}

TreeWalk BeginWalkAt(FolderHandOver Handed) {
  TreeWalk Walk(new WalkState);
  Walk->Path = std::move(Handed->Path);
  Walk->Branch.push_back({Walk->Path.size(), std::move(Handed->Identity)});
  WalkState::Level& Top = Walk->Branch.back();
  Top.PastThePath = Handed->PastThePath;
  if (Handed->Folder) {
    Top.Folder = std::move(Handed->Folder);
    Walk->Held.push_back(0);
  }
  if (!Top.Identity) Top.Identity = IdentityOf(HoldHere(*Walk));
  return Walk;
}

FolderHandOver HandBackTop(WalkState& Walk) {
  WalkState::Level& Top = Walk.Branch.front();
  if (Walk.Path.empty() || (!Top.Folder && Top.PastThePath)) return nullptr;
  return FolderHandOver(new HandedFolder{Walk.Path.substr(0, Top.PathEnd), std::move(Top.Folder), Top.Identity,
                                         Top.PastThePath});
}

void EnterFolder(WalkState& Walk, std::string_view Name, const std::optional<FolderIdentity>& Listed) {
  // A walk that could not begin stays at no folder.
  if (!Walk.Path.empty()) AppendName(Walk.Path, Name);
  const bool PastThePath = Walk.Branch.back().PastThePath;
  Walk.Branch.push_back({Walk.Path.size(), Listed});
  Walk.Branch.back().PastThePath = PastThePath;
  if (!Listed) Walk.Branch.back().Identity = IdentityOf(HoldHere(Walk));
}

void LeaveFolder(WalkState& Walk) {
  if (Walk.Branch.size() == 1) return;
  if (!Walk.Held.empty() && Walk.Held.back() == Walk.Branch.size() - 1) Walk.Held.pop_back();
  Walk.Branch.pop_back();
  Walk.Path.resize(Walk.Branch.back().PathEnd);
}

const std::optional<FolderIdentity>& IdentityHere(const WalkState& Walk) noexcept { return Walk.Branch.back().Identity; }

// The entries' queries are not shared out: under Wine each is a call to its
// one server, which would take them one at a time all the same.
SystemError ListFolder(WalkState& Walk, VisitEntry Visit, void* Context, const QuerySharing*) {
  std::wstring& Path = Walk.Path;
  if (Path.empty()) return ERROR_INVALID_NAME;
  // A listing through the folder's own handle gives each entry's file index
  // beside its name, size and attributes, so that a sub-folder needs no
  // query of its own to be known; it costs what a search costs.
  const HANDLE Listing = HoldHere(Walk);
  WalkState::Level& Here = Walk.Branch.back();
  if (Listing == INVALID_HANDLE_VALUE) {
    ThrowWhereRanOut();
    return LastError();
  }
  // Each entry's path is the folder's, extended in place and cut back.
  const std::size_t FolderEnd = Path.size();
  struct CutBack {
    std::wstring& Path;
    std::size_t End;
    ~CutBack() { Path.resize(End); }
  } Restore{Path, FolderEnd};
  if (!Path.ends_with(L'\\')) Path += L'\\';
  const std::size_t ChildPrefix = Path.size();
  // The folder's own volume is its plain sub-folders' volume; a serial of 0
  // needs each folder's place (see FolderIdentity), which only its own query
  // gives.
  const std::optional<FolderIdentity>& Identity = IdentityHere(Walk);
  const bool SameVolume = Identity && Identity->Place.empty();
  if (!Walk.Batch) Walk.Batch.reset(new std::uint64_t[ListingBatchBytes / sizeof(std::uint64_t)]);
  FILE_INFO_BY_HANDLE_CLASS Class = FileIdBothDirectoryRestartInfo;
  FolderEntry Entry;
  while (GetFileInformationByHandleEx(Listing, Class, Walk.Batch.get(), ListingBatchBytes)) {
    Class = FileIdBothDirectoryInfo;
    const char* Next = reinterpret_cast<const char*>(Walk.Batch.get());
    for (;;) {
      const FILE_ID_BOTH_DIR_INFO& Item = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(Next);
      const std::wstring_view Name(Item.FileName, Item.FileNameLength / sizeof(wchar_t));
      // The folder listed and its parent, left out by their exact names
      // without a query: in the "\\?\" form the system takes them as names,
      // which no entry has, and the query would fail.
      if (Name != L"." && Name != L"..") {
        Entry.Name = std::string_view(reinterpret_cast<const char*>(Name.data()), Name.size() * sizeof(wchar_t));
        Entry.Identity.reset();
        Entry.IsLink = (Item.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        Path.resize(ChildPrefix);
        Path += Name;
        DWORD Attributes = Here.PastThePath ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Path.c_str());
        if (Attributes == INVALID_FILE_ATTRIBUTES) {
          const DWORD Error = Here.PastThePath ? ERROR_CANT_RESOLVE_FILENAME : GetLastError();
          if (RanOut(Error)) throw WalkRanOut{static_cast<SystemError>(Error)};
          // The same question through the folder's handle, where the path
          // passes more links than one lookup follows, or is too long.
          if (Error == ERROR_CANT_RESOLVE_FILENAME || Error == ERROR_FILENAME_EXCED_RANGE ||
              Error == ERROR_PATH_NOT_FOUND) {
            Attributes = AttributesInFolder(Listing, Name);
            if (Attributes != INVALID_FILE_ATTRIBUTES) Here.PastThePath = true;
            else ThrowWhereRanOut();
          }
        }
        Entry.IsFolder = Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        Entry.Size = static_cast<std::int64_t>(Item.EndOfFile.QuadPart);
        // A file system without file IDs lists 0, and one whose IDs do not
        // fit 64 bits lists all ones: those are asked one by one.
        const std::uint64_t Index = static_cast<std::uint64_t>(Item.FileId.QuadPart);
        if (Entry.IsFolder && SameVolume && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && Index != 0 &&
            Index != ~std::uint64_t{0})
          Entry.Identity = FolderIdentity{Identity->Volume, Index, {}};
        Visit(Context, Entry);
      }
      if (Item.NextEntryOffset == 0) break;
      Next += Item.NextEntryOffset;
    }
  }
  if (GetLastError() == ERROR_NO_MORE_FILES) return 0;
  ThrowWhereRanOut();
  return LastError();
}

// A process's handles are many millions; nothing sets a lower limit.
unsigned WalksWithRoom(unsigned Wanted) noexcept { return Wanted; }

std::string SystemErrorText(SystemError Error) {
  char* Text = nullptr;
  const DWORD Length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(Error), 0, reinterpret_cast<LPSTR>(&Text), 0, nullptr);
  std::string Message = Length != 0 ? std::string(Text, Length) : "system error " + std::to_string(Error);
  LocalFree(Text);
  while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r' || Message.back() == ' '))
    Message.pop_back();
  return Message;
}

}  // namespace quorvel
