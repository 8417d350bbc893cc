// POSIX: dlopen and dlsym, paths with "/", readdir, characters as the
// locale decodes them.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <filesystem>

#include "HostSystem.h"

namespace quorvel::host {

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed opendir never reaches
// closedir.
struct DirectoryCloser {
  void operator()(DIR* Directory) const noexcept { closedir(Directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// The length of the well-formed UTF-8 sequence at Text[Index], or 0.
std::size_t Utf8SequenceLength(std::string_view Text, std::size_t Index) {
  // Plain char may be signed; without the cast a byte such as 0xE2 could be negative and pass for
  // ASCII below.
  const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Text[At]); };
  const unsigned char Lead = Byte(Index);
  if (Lead < 0x80) return 1;
  std::size_t Length = 0;
  unsigned char Low = 0x80, High = 0xBF;  // bounds of the second byte
  // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, so they fall through to the 0
  // below, as do stray continuation bytes 0x80 to 0xBF.
  if (Lead >= 0xC2 && Lead <= 0xDF) Length = 2;
  else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;   // no overlong forms
    if (Lead == 0xED) High = 0x9F;  // no surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads that follow: a sequence cut off by the end of Text counts as
  // malformed, and no byte past the end is touched.
  if (Index + Length > Text.size()) return 0;
  // E0 80 80 fails here, since 0x80 lies below the 0xA0 that the lead E0 demands.
  if (Byte(Index + 1) < Low || Byte(Index + 1) > High) return 0;
  for (std::size_t At = Index + 2; At < Index + Length; ++At)
    if (Byte(At) < 0x80 || Byte(At) > 0xBF) return 0;
  return Length;
}

}  // namespace

void ModuleHandleDeleter::operator()(void* Handle) const noexcept { dlclose(Handle); }

ModuleLoad LoadModule(const std::string& Path) {
  ModuleLoad Load;
  // RTLD_NOW binds all undefined functions at once, so a module that lacks one fails here with a
  // reason instead of in a later call. RTLD_LOCAL keeps its symbols from libraries loaded
  // afterwards.
  Load.Handle.reset(dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!Load.Handle) {
    // dlerror describes the latest failure and clears it, so it is asked once, before any other dl
    // call.
    const char* Reason = dlerror();
    Load.Error = Reason != nullptr ? Reason : "the loader gave no reason";
  }
  return Load;
}

AnyFunction FindExport(const ModuleHandle& Module, const char* Name) {
  void* Address = dlsym(Module.get(), Name);
  // POSIX guarantees that a function's address survives the trip through void*.
  AnyFunction Function = nullptr;
  static_assert(sizeof Function == sizeof Address);
  // Copies the pointer's bytes, as standard C++ does not promise a cast from an object pointer to
  // a function pointer; a null address becomes a null Function.
  std::memcpy(&Function, &Address, sizeof Function);
  return Function;
}

std::optional<std::string> HostProgramPath() {
  std::error_code Error;
  // Where /proc is not mounted or has no such link, Error is set and the caller gets nothing.
  std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error) return std::nullopt;
  return Program.string();
}

std::string FullPath(const std::string& Path) {
  std::error_code Error;
  const std::filesystem::path Absolute = std::filesystem::absolute(Path, Error);
  if (Error) return Path;
  // Works on the text alone and follows no link: "/a/b/../c/" becomes "/a/c/", and the loop then
  // drops the last "/". The size test keeps "/" itself.
  std::string Full = Absolute.lexically_normal().string();
  while (Full.size() > 1 && Full.back() == '/') Full.pop_back();
  return Full;
}

bool EntryExists(const std::string& Path) {
  struct stat Info;
  // lstat looks at the link itself, so a dangling link counts as an entry here, while KindOfFile,
  // which follows it, reports that nothing exists.
  return lstat(Path.c_str(), &Info) == 0;
}

bool IsFolderPath(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool IsLinkPath(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

bool AppendHostName(std::string& Path, std::string_view WalkName) {
  Path += WalkName;
  return true;
}

FileKind KindOfFile(const std::string& Path) {
  struct stat Info;
  // An absent file leaves Kind empty; another failure, such as a folder that may not be searched,
  // puts the system's reason there.
  if (stat(Path.c_str(), &Info) != 0) return {false, false, errno == ENOENT || errno == ENOTDIR ? "" : std::strerror(errno)};
  if (S_ISREG(Info.st_mode)) return {true, true, {}};
  const char* Kind = S_ISDIR(Info.st_mode)    ? "a folder"
                     : S_ISFIFO(Info.st_mode) ? "a FIFO (named pipe)"
                     : S_ISCHR(Info.st_mode)  ? "a character device"
                     : S_ISBLK(Info.st_mode)  ? "a block device"
                     : S_ISSOCK(Info.st_mode) ? "a socket"
                                              : "no plain file";
  return {true, false, Kind};
}

std::filesystem::path LibraryPath(const std::string& Path) { return std::filesystem::path(Path); }

std::string SystemPath(const std::filesystem::path& Path) { return Path.string(); }

std::optional<std::string> WhyUnreadable(const std::string& Path) {
  // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. A folder opens too, so
  // nothing returned does not mean that Path is a regular file.
  const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (File < 0) return std::string(std::strerror(errno));
  close(File);
  return std::nullopt;
}

std::optional<std::string> NoRegularFile(const std::string& Path) {
  struct stat Info;
  // A path that cannot be examined gives nothing too, the same answer as for a regular file or a
  // folder.
  if (stat(Path.c_str(), &Info) != 0) return std::nullopt;
  if (S_ISFIFO(Info.st_mode)) return "a FIFO";
  if (S_ISCHR(Info.st_mode) || S_ISBLK(Info.st_mode)) return "a device";
  if (S_ISSOCK(Info.st_mode)) return "a socket";
  return std::nullopt;
}

std::optional<std::vector<ListedEntry>> ListEntries(const std::string& Path, std::string& Reason) {
  DirectoryHandle Directory(opendir(Path.c_str()));
  if (!Directory) {
    Reason = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<ListedEntry> Entries;
  while (const dirent* Entry = readdir(Directory.get())) {
    const std::string Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    // Asked relative to the open folder, so that an entry whose full path is
    // longer than the system takes is still known for a folder, and then
    // named as one that cannot be listed rather than passed over.
    struct stat Info;
    // d_type usually settles it without a further call; some file systems report DT_UNKNOWN, and
    // only then is the entry asked for. AT_SYMLINK_NOFOLLOW keeps a link to a folder from counting
    // as an own folder.
    const bool OwnFolder = Entry->d_type == DT_DIR ||
                           (Entry->d_type == DT_UNKNOWN &&
                            fstatat(dirfd(Directory.get()), Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISDIR(Info.st_mode));
    Entries.push_back({Name, OwnFolder});
  }
  return Entries;
}

void UseUsersCharacterSet() {
  const char* Name = std::setlocale(LC_CTYPE, "");
  // Name is null when the environment asks for a locale that is not installed; that case takes the
  // same fallback.
  if (Name == nullptr || std::strcmp(Name, "C") == 0 || std::strcmp(Name, "POSIX") == 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

ShownCharacter CharacterAt(std::string_view Text, std::size_t Index) {
  // A fresh state for each call, so that a failed or cut-off character leaves nothing behind for
  // the next.
  std::mbstate_t State{};
  wchar_t Character = 0;
  const std::size_t Length = std::mbrtowc(&Character, Text.data() + Index, Text.size() - Index, &State);
  // mbrtowc returns -1 for an invalid sequence and -2 for one that Text ends in the middle of.
  if (Length == static_cast<std::size_t>(-1) || Length == static_cast<std::size_t>(-2)) return {0, -1};
  // mbrtowc reports 0 for a zero byte, which here would read as undecodable; the length is 1, so
  // that a caller can step past it.
  if (Length == 0) return {1, -1};  // a zero byte
  return {Length, wcwidth(Character)};
}

std::optional<std::string> TextAsUtf8(std::string_view Text) {
  for (std::size_t Index = 0; Index < Text.size();) {
    const std::size_t Length = Utf8SequenceLength(Text, Index);
    if (Length == 0) return std::nullopt;
    // Length is at least 1 here, so the loop ends; an empty Text never enters it and gives an
    // empty string.
    Index += Length;
  }
  return std::string(Text);
}

void WriteLineFeedsAsTheyStand() {}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

const char* ProgressMark() { return "\xE2\x80\xA6"; }

}  // namespace quorvel::host
