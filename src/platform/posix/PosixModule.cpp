// POSIX: the module's own path from the dynamic loader, "/" as the only
// separator, and no ANSI code page, so no lead bytes.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/Platform.h"

namespace quorvel {

namespace {

// Fixed at load; only tests replace it, before any request.
LeadByteSet LeadBytesOfThisProcess;

}  // namespace

const LeadByteSet& UserLeadBytes() noexcept { return LeadBytesOfThisProcess; }

void InstallLeadBytesForTests(const LeadByteSet& Set) noexcept { LeadBytesOfThisProcess = Set; }

std::string_view PathSeparators() noexcept { return "/"; }

char ChildSeparator() noexcept { return '/'; }

std::optional<std::string> ModuleFilePath() {
  // Any address inside this module names it; dladdr gives the path the
  // loader used, which realpath makes absolute when the host gave a relative
  // one.
  Dl_info Info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFilePath), &Info) == 0 || Info.dli_fname == nullptr)
    return std::nullopt;
  if (Info.dli_fname[0] == '/') return std::string(Info.dli_fname);
  char Resolved[PATH_MAX];
  if (realpath(Info.dli_fname, Resolved) == nullptr) return std::nullopt;
  return std::string(Resolved);
}

}  // namespace quorvel
