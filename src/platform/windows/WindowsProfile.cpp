// Windows: a profile file's bytes in one CreateFileA, ReadFile and
// CloseHandle, and UTF-16 in the ANSI code page, as GetPrivateProfileStringA
// delivers the texts of such a file.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/Platform.h"
#include "platform/windows/WindowsHandle.h"

namespace quorvel {

namespace {

// ReadFile takes a 32-bit count, so large reads go in pieces.
bool ReadInto(HANDLE File, char* Buffer, std::size_t Size, std::size_t& Count) {
  DWORD Got = 0;
  const DWORD Wanted = Size < 0x40000000u ? static_cast<DWORD>(Size) : 0x40000000u;
  if (!ReadFile(File, Buffer, Wanted, &Got, nullptr)) return false;
  Count = Got;
  return true;
}

}  // namespace

// Most profile files fit one small read, and a short read of a file means
// its end, so open, one read and close are all that a request costs; only a
// file that fills the first read is asked for its size. A folder cannot be
// opened this way, so it reads as absent, as the system's reader takes it;
// so does what opens but is no file on a disk (a pipe, a console, a
// device), whose type is asked before anything is read.
std::string ReadFileBytes(const std::string& Path) {
  const FileHandle File(CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) return {};
  if (GetFileType(File.Get()) != FILE_TYPE_DISK) return {};
  char First[4096];
  std::size_t FirstCount = 0;
  if (!ReadInto(File.Get(), First, sizeof First, FirstCount)) return {};
  std::string Bytes(First, FirstCount);
  if (Bytes.size() < sizeof First) return Bytes;

  LARGE_INTEGER Size{};
  if (!GetFileSizeEx(File.Get(), &Size) || Size.QuadPart < 0) return {};
  if (static_cast<unsigned long long>(Size.QuadPart) >= ProfileSizeLimit) return {};  // read as empty anyway
  Bytes.resize(std::max<std::size_t>(static_cast<std::size_t>(Size.QuadPart), sizeof First));
  std::size_t Filled = sizeof First;
  while (Filled < Bytes.size()) {
    std::size_t Count = 0;
    if (!ReadInto(File.Get(), Bytes.data() + Filled, Bytes.size() - Filled, Count)) return {};
    if (Count == 0) break;  // the file shrank since its size was asked
    Filled += Count;
  }
  Bytes.resize(Filled);
  return Bytes;
}

// Without flags and with the code page's own default character, as the
// system's reader converts what it answers: a character that the code page
// lacks becomes its best fit where the code page has one, and its default
// character ("?") otherwise; so does a unit that is half of no pair.
std::string TextFromUtf16(std::string_view Units, bool BigEndian) {
  std::wstring Wide(Units.size() / 2, L'\0');
  for (std::size_t Index = 0; Index < Wide.size(); ++Index) {
    const auto First = static_cast<unsigned char>(Units[2 * Index]);
    const auto Second = static_cast<unsigned char>(Units[2 * Index + 1]);
    Wide[Index] = static_cast<wchar_t>(BigEndian ? First << 8 | Second : Second << 8 | First);
  }
  if (Wide.empty()) return {};
  const int WideSize = static_cast<int>(Wide.size());
  const int Size = WideCharToMultiByte(CP_ACP, 0, Wide.data(), WideSize, nullptr, 0, nullptr, nullptr);
  if (Size <= 0) return {};
  std::string Text(static_cast<std::size_t>(Size), '\0');
  WideCharToMultiByte(CP_ACP, 0, Wide.data(), WideSize, Text.data(), Size, nullptr, nullptr);
  return Text;
}

}  // namespace quorvel
