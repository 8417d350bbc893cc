// POSIX: the module's own path from the dynamic loader, "/" as the only
// separator, and no ANSI code page, so no lead bytes.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/Platform.h"

namespace quorvel {

namespace {

// POSIX has no ANSI code page, so no byte begins a double-byte character.
const LeadByteSet NoLeadBytes;

// The path with room to spare, so that a file name beside the module is
// put in its place without the text growing.
std::string WithRoomForAName(std::string_view Path) {
  std::string Text;
  Text.reserve(Path.size() + ModulePathSpareRoom);
  Text = Path;
  return Text;
}

}  // namespace

const LeadByteSet& UserLeadBytes() noexcept { return NoLeadBytes; }

std::string_view PathSeparators() noexcept { return "/"; }

char ChildSeparator() noexcept { return '/'; }

std::optional<std::string> ModuleFilePath() {
  // Any address inside this module names it; dladdr gives the path the
  // loader used, which realpath makes absolute when the host gave a relative
  // one.
  Dl_info Info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFilePath), &Info) == 0 || Info.dli_fname == nullptr)
    return std::nullopt;
  char Resolved[PATH_MAX];
  if (Info.dli_fname[0] != '/' && realpath(Info.dli_fname, Resolved) == nullptr) return std::nullopt;
  return WithRoomForAName(Info.dli_fname[0] == '/' ? Info.dli_fname : Resolved);
}

}  // namespace quorvel
