// POSIX: folder test, file size and folder listings. Placeholder forms.
#include <dirent.h>
#include <sys/stat.h>

#include "platform/Platform.h"

namespace quorvel {

bool IsFolder(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::optional<std::int64_t> FileSize(const std::string& Path) {
  struct stat Info;
  if (stat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(Info.st_size);
}

std::optional<FolderIdentity> IdentifyFolder(const std::string&) { return std::nullopt; }

bool ListFolder(const std::string&, VisitEntry, void*) { return false; }

}  // namespace quorvel
