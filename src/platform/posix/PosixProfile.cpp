// POSIX: our own reader of profile files. Placeholder: every file reads as
// empty until the reader lands.
#include "platform/Platform.h"

namespace quorvel {

struct ProfileData {};

void ProfileDataDeleter::operator()(ProfileData* Data) const noexcept { delete Data; }

ProfileFile OpenProfile(const std::string&) { return ProfileFile(new ProfileData{}); }

std::string ProfileValue(const ProfileFile&, const std::string&, const std::string&, const std::string& Default) {
  return Default;
}

std::string ProfileKeyBlock(const ProfileFile&, const std::string&) { return {}; }

}  // namespace quorvel
