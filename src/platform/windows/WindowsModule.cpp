// Windows: the module's own file from GetModuleFileNameA and the lead bytes of
// the ANSI code page from GetCPInfo.
#include <windows.h>

#include "platform/Platform.h"

namespace quorvel {

namespace {

LeadByteSet TakeLeadBytes() noexcept {
  LeadByteSet Set;
  CPINFO Info{};
  if (!GetCPInfo(CP_ACP, &Info)) return Set;
  // Pairs of inclusive bounds, ended by a pair of zeros.
  for (int Pair = 0; Pair + 1 < MAX_LEADBYTES && Info.LeadByte[Pair] != 0; Pair += 2)
    for (unsigned Byte = Info.LeadByte[Pair]; Byte <= Info.LeadByte[Pair + 1] && Byte < 256; ++Byte)
      Set[Byte] = true;
  return Set;
}

// Taken once when the module is loaded, and only read afterwards.
const LeadByteSet LeadBytesOfThisProcess = TakeLeadBytes();

}  // namespace

const LeadByteSet& UserLeadBytes() noexcept { return LeadBytesOfThisProcess; }

std::string_view PathSeparators() noexcept { return "\\:"; }

char ChildSeparator() noexcept { return '\\'; }

std::optional<std::string> ModuleFilePath() {
  // The handle of this module, not of the host program that loaded it.
  HMODULE Module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&ModuleFilePath), &Module))
    return std::nullopt;
  char Buffer[261];
  const DWORD Length = GetModuleFileNameA(Module, Buffer, sizeof Buffer);
  // A full buffer means the path was cut, and a cut path may name another
  // folder: then there is no module folder to read from.
  if (Length == 0 || Length >= sizeof Buffer) return std::nullopt;
  // Room to spare, so that a file name beside the module is put in its
  // place without the text growing.
  std::string Path;
  Path.reserve(Length + ModulePathSpareRoom);
  Path.assign(Buffer, Length);
  return Path;
}

}  // namespace quorvel
