// Windows: folder test, file size and folder listings. Placeholder forms.
#include <windows.h>

#include "platform/Platform.h"

namespace quorvel {

bool IsFolder(const std::string& Path) {
  const DWORD Attributes = GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::int64_t> FileSize(const std::string&) { return std::nullopt; }

std::optional<FolderIdentity> IdentifyFolder(const std::string&) { return std::nullopt; }

bool ListFolder(const std::string&, VisitEntry, void*) { return false; }

}  // namespace quorvel
