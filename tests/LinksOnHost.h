// Links to folders made by the system that the tests run on, for tests of
// walks that follow them.
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/Platform.h"

namespace quorvel {

#ifdef _WIN32
// Wine's own calls neither make links nor remove them, but a link made by the
// host system shows in Wine as a link to a folder. So under Wine the host's
// ln and rm do both, given Unix names; elsewhere these do nothing.
inline std::string UnixName(const std::string& Path) {
  using UnixNameOf = char*(CDECL*)(LPCWSTR);
  const auto Convert = reinterpret_cast<UnixNameOf>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (Convert == nullptr) return "";
  char* Name = Convert(std::filesystem::path(Path).wstring().c_str());
  std::string Text = Name ? Name : "";
  HeapFree(GetProcessHeap(), 0, Name);
  return Text;
}

// Runs a host program and waits, up to two seconds, until Done holds: its end
// cannot be awaited through the process handle.
template <typename Condition>
bool RunOnHost(std::string Command, Condition Done) {
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessA(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process))
    return false;
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  for (int Try = 0; Try < 200 && !Done(); ++Try) Sleep(10);
  return Done();
}

// A relative Target is kept as it is, with "/" for "\\": a link that names
// its target by a full path passes through the link that Wine keeps for the
// drive letter, and the host resolves no more than 40 links in one path.
inline bool LinkOnHost(const std::string& Target, const std::string& Link) {
  std::string UnixTarget = std::filesystem::path(Target).is_relative() ? Target : UnixName(Target);
  if (std::filesystem::path(Target).is_relative())
    for (char& Byte : UnixTarget)
      if (Byte == '\\') Byte = '/';
  const std::string UnixLink = UnixName(Link);
  return !UnixTarget.empty() && !UnixLink.empty() &&
         RunOnHost("/bin/ln -s \"" + UnixTarget + "\" \"" + UnixLink + "\"", [&] { return IsFolder(Link.c_str()); });
}

inline void RemoveOnHost(const std::string& Folder) {
  const std::string UnixFolder = UnixName(Folder);
  if (!UnixFolder.empty()) RunOnHost("/bin/rm -rf \"" + UnixFolder + "\"", [&] { return !std::filesystem::exists(Folder); });
}
#else
inline bool LinkOnHost(const std::string&, const std::string&) { return false; }
inline void RemoveOnHost(const std::string&) {}
#endif

}  // namespace quorvel
