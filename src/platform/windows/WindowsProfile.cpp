// Windows: every lookup asks GetPrivateProfileStringA, which keeps its own
// cache of the file; all we hold is the path. Calls that answer several
// lookups still ask the system once for each.
#include <windows.h>

#include <deque>

#include "platform/Platform.h"

namespace quorvel {

struct ProfileData {
  std::string Path;
  // The key blocks and values that listings handed out, kept as long as the
  // file is held; a deque never moves what it holds.
  std::deque<std::string> Kept;
};

ProfileFile OpenProfile(const std::string& Path) { return std::make_shared<ProfileData>(ProfileData{Path, {}}); }

namespace {

std::string ValueOf(const ProfileFile& File, const char* Section, const char* Key, const char* Default) {
  // Zeroed: when the cut falls inside a double-byte character, Wine counts
  // the last byte without writing it, and that byte must not be stack garbage.
  char Buffer[2048] = {};
  const DWORD Count =
      GetPrivateProfileStringA(Section, Key, Default, Buffer, sizeof Buffer, File->Path.c_str());
  return std::string(Buffer, Count < sizeof Buffer ? Count : sizeof Buffer - 1);
}

}  // namespace

void ProfileValues(const ProfileFile& File, const std::string& Section,
                   std::span<const ProfileLookup> Lookups) {
  for (const ProfileLookup& Lookup : Lookups) {
    const std::string Key(Lookup.Key), Default(Lookup.Default);
    *Lookup.Value = ValueOf(File, Section.c_str(), Key.c_str(), Default.c_str());
  }
}

std::string ProfileKeyBlock(const ProfileFile& File, const std::string& Section) {
  std::string Buffer(16384, '\0');
  const DWORD Count = GetPrivateProfileStringA(Section.c_str(), nullptr, nullptr, Buffer.data(),
                                               static_cast<DWORD>(Buffer.size()), File->Path.c_str());
  Buffer.resize(Count < Buffer.size() ? Count : Buffer.size() - 1);
  return Buffer;
}

void ListProfileKeyValues(const ProfileFile& File, const std::string& Section, std::string_view Default,
                          VisitProfileKey Visit, void* Context) {
  const std::string DefaultText(Default);
  std::string_view Rest = File->Kept.emplace_back(ProfileKeyBlock(File, Section));
  while (!Rest.empty()) {
    const std::size_t End = Rest.find('\0');
    const std::string_view Name = Rest.substr(0, End);
    const std::string Key(Name);
    const std::string& Value =
        File->Kept.emplace_back(ValueOf(File, Section.c_str(), Key.c_str(), DefaultText.c_str()));
    if (!Visit(Context, Name, Value)) return;
    if (End == std::string_view::npos) return;
    Rest.remove_prefix(End + 1);
  }
}

}  // namespace quorvel
