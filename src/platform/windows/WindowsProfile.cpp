// Windows: every lookup asks GetPrivateProfileStringA, which keeps its own
// cache of the file; all we hold is the path.
#include <windows.h>

#include "platform/Platform.h"

namespace quorvel {

struct ProfileData {
  std::string Path;
};

void ProfileDataDeleter::operator()(ProfileData* Data) const noexcept { delete Data; }

ProfileFile OpenProfile(const std::string& Path) { return ProfileFile(new ProfileData{Path}); }

std::string ProfileValue(const ProfileFile& File, const std::string& Section, const std::string& Key,
                         const std::string& Default) {
  // Zeroed: when the cut falls inside a double-byte character, Wine counts
  // the last byte without writing it, and that byte must not be stack garbage.
  char Buffer[2048] = {};
  const DWORD Count = GetPrivateProfileStringA(Section.c_str(), Key.c_str(), Default.c_str(), Buffer,
                                               sizeof Buffer, File->Path.c_str());
  return std::string(Buffer, Count < sizeof Buffer ? Count : sizeof Buffer - 1);
}

std::string ProfileKeyBlock(const ProfileFile& File, const std::string& Section) {
  std::string Buffer(16384, '\0');
  const DWORD Count = GetPrivateProfileStringA(Section.c_str(), nullptr, nullptr, Buffer.data(),
                                               static_cast<DWORD>(Buffer.size()), File->Path.c_str());
  Buffer.resize(Count < Buffer.size() ? Count : Buffer.size() - 1);
  return Buffer;
}

}  // namespace quorvel
