// POSIX: dlopen and dlsym, paths with "/", readdir.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "HostSystem.h"

namespace quorvel::host {

namespace {

struct DirectoryCloser {
  void operator()(DIR* Directory) const noexcept { closedir(Directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

}  // namespace

void ModuleHandleDeleter::operator()(void* Handle) const noexcept { dlclose(Handle); }

ModuleLoad LoadModule(const std::string& Path) {
  ModuleLoad Load;
  Load.Handle.reset(dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!Load.Handle) {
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
  std::memcpy(&Function, &Address, sizeof Function);
  return Function;
}

std::optional<std::string> HostProgramPath() {
  std::error_code Error;
  std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error) return std::nullopt;
  return Program.string();
}

std::string FullPath(const std::string& Path) {
  std::error_code Error;
  const std::filesystem::path Absolute = std::filesystem::absolute(Path, Error);
  if (Error) return Path;
  std::string Full = Absolute.lexically_normal().string();
  while (Full.size() > 1 && Full.back() == '/') Full.pop_back();
  return Full;
}

bool EntryExists(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0;
}

bool IsFolderPath(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::optional<std::vector<ListedEntry>> ListEntries(const std::string& Path) {
  DirectoryHandle Directory(opendir(Path.c_str()));
  if (!Directory) return std::nullopt;
  std::vector<ListedEntry> Entries;
  while (const dirent* Entry = readdir(Directory.get())) {
    const std::string Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    struct stat Info;
    const std::string Child = Path + (Path.ends_with('/') ? "" : "/") + Name;
    const bool OwnFolder = lstat(Child.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
    Entries.push_back({Name, OwnFolder});
  }
  return Entries;
}

void WriteLineFeedsAsTheyStand() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

const char* ProgressMark() { return "\xE2\x80\xA6"; }

}  // namespace quorvel::host
