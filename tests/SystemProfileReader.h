// The system's own profile reader, GetPrivateProfileStringA, as the reference
// that our reader is held to in the Windows builds; elsewhere there is none.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "config/Profile.h"

namespace quorvel {

inline bool SystemReaderPresent() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

inline bool UnderWine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

inline bool DoubleByteCodePage() {
#ifdef _WIN32
  CPINFO Info;
  return GetCPInfo(CP_ACP, &Info) && Info.MaxCharSize > 1;
#else
  return false;
#endif
}

// A value lookup into a buffer of 2048 bytes: the bytes that the result counts.
inline std::string SystemValue(const std::string& Path, const std::string& Section, const std::string& Key,
                               const std::string& Default) {
#ifdef _WIN32
  // Zeroed: when the cut falls inside a double-byte character, Wine counts
  // the last byte without writing it, and that byte must not be stack garbage.
  std::string Buffer(ValueBufferSize, '\0');
  const DWORD Count = GetPrivateProfileStringA(Section.c_str(), Key.c_str(), Default.c_str(), Buffer.data(),
                                               static_cast<DWORD>(Buffer.size()), Path.c_str());
  Buffer.resize(Count < Buffer.size() ? Count : Buffer.size() - 1);
  return Buffer;
#else
  (void)Path, (void)Section, (void)Key, (void)Default;
  return {};
#endif
}

// The key listing into a buffer of 16,384 bytes: the bytes that the result
// counts, each name ended by a zero byte.
inline std::string SystemKeyBlock(const std::string& Path, const std::string& Section) {
#ifdef _WIN32
  std::string Buffer(ListingBufferSize, '\0');
  const DWORD Count = GetPrivateProfileStringA(Section.c_str(), nullptr, nullptr, Buffer.data(),
                                               static_cast<DWORD>(Buffer.size()), Path.c_str());
  Buffer.resize(Count < Buffer.size() ? Count : Buffer.size() - 1);
  return Buffer;
#else
  (void)Path, (void)Section;
  return {};
#endif
}

}  // namespace quorvel
