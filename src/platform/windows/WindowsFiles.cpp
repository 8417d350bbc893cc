// Windows: folder test, file size, folder identity and listings through the
// "A" calls, every handle in a small owner that closes it on every path.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/Platform.h"
#include "platform/windows/WindowsHandle.h"

namespace quorvel {

namespace {

// The one fault that tests cannot make for real while they run with full
// rights; empty outside tests.
std::string RefusedListing;

// A search reads these as wildcards, and no Windows name may hold one, so a
// path with any of them names nothing rather than whatever the search would
// match. None of them is a trail byte of a double-byte code page.
bool HoldsWildcard(const std::string& Path) noexcept { return Path.find_first_of("*?<>\"") != std::string::npos; }

std::int64_t SizeOf(const WIN32_FIND_DATAA& Data) noexcept {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow);
}

}  // namespace

bool IsFolder(const std::string& Path) {
  const DWORD Attributes = GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::int64_t> FileSize(const std::string& Path) {
  if (HoldsWildcard(Path)) return std::nullopt;
  WIN32_FIND_DATAA Data;
  const FindHandle Search(FindFirstFileA(Path.c_str(), &Data));
  if (!Search || (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return SizeOf(Data);
}

std::optional<FolderIdentity> IdentifyFolder(const std::string& Path) {
  // Backup semantics open a folder; without FILE_FLAG_OPEN_REPARSE_POINT a
  // link or junction is followed to the folder it names.
  const FileHandle Folder(CreateFileA(Path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION Info;
  if (!Folder || !GetFileInformationByHandle(Folder.Get(), &Info)) return std::nullopt;
  FolderIdentity Identity{Info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow, {}};
  if (Identity.Volume == 0) {
    // A serial of 0 may name no one volume (see FolderIdentity): the path
    // that the open handle resolves to, links followed, tells its folders
    // apart. A real volume whose serial is 0 merely takes the same care. The
    // wide form, so that no name is lost to the ANSI code page.
    std::wstring Resolved(MAX_PATH, L'\0');
    for (;;) {
      const DWORD Length = GetFinalPathNameByHandleW(Folder.Get(), Resolved.data(),
                                                     static_cast<DWORD>(Resolved.size()), FILE_NAME_NORMALIZED);
      if (Length == 0) return std::nullopt;
      if (Length < Resolved.size()) {
        Resolved.resize(Length);
        break;
      }
      Resolved.resize(Length);  // the room it needs, its zero included
    }
    Identity.Place.assign(reinterpret_cast<const char*>(Resolved.data()), Resolved.size() * sizeof(wchar_t));
  }
  return Identity;
}

bool ListFolder(const std::string& FolderPath, VisitEntry Visit, void* Context) {
  if (HoldsWildcard(FolderPath)) return false;
  if (!RefusedListing.empty() && FolderPath == RefusedListing) return false;
  const std::string Pattern = FolderPath + "\\*";
  WIN32_FIND_DATAA Data;
  // The basic level skips the short names, and the large fetch asks for the
  // entries in bigger batches; the entries are the same.
  const FindHandle Search(FindFirstFileExA(Pattern.c_str(), FindExInfoBasic, &Data, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!Search) return false;
  std::string Child = FolderPath + '\\';
  const std::size_t ChildPrefix = Child.size();
  FolderEntry Entry;
  do {
    Child.resize(ChildPrefix);
    Child += Data.cFileName;
    Entry.Name = Data.cFileName;
    Entry.Size = SizeOf(Data);
    Entry.IsFolder = IsFolder(Child);
    Visit(Context, Entry);
  } while (FindNextFileA(Search.Get(), &Data));
  return true;
}

void RefuseListingForTests(const std::string& FolderPath) { RefusedListing = FolderPath; }

}  // namespace quorvel
