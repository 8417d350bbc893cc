// POSIX: a profile file's bytes in one open, read and close, and UTF-16 as
// UTF-8, the 8-bit text of this system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"

namespace quorvel {

namespace {

ssize_t ReadSome(int Fd, char* Buffer, std::size_t Size) {
  ssize_t Count;
  do Count = read(Fd, Buffer, Size);
  while (Count < 0 && errno == EINTR);
  return Count;
}

void AppendUtf8(std::string& Out, std::uint32_t Code) {
  if (Code < 0x80) {
    Out.push_back(static_cast<char>(Code));
  } else if (Code < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else if (Code < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (Code >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  }
}

}  // namespace

// Most profile files fit one small read, and a short read of a regular file
// means its end, so open, one read and close are all that a request costs.
// Only a file that fills the first read is asked for its size, and only a
// regular one is read on. A folder fails its first read, and a pipe, opened
// without blocking, gives at once what it holds.
std::string ReadFileBytes(const std::string& Path) {
  const Descriptor File(open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!File) return {};
  char First[4096];
  const ssize_t FirstCount = ReadSome(File.Get(), First, sizeof First);
  if (FirstCount < 0) return {};
  std::string Bytes(First, static_cast<std::size_t>(FirstCount));
  if (Bytes.size() < sizeof First) return Bytes;

  struct stat Info;
  if (fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) return {};
  Bytes.resize(std::max<std::size_t>(static_cast<std::size_t>(Info.st_size), sizeof First));
  std::size_t Filled = sizeof First;
  while (Filled < Bytes.size()) {
    const ssize_t Count = ReadSome(File.Get(), Bytes.data() + Filled, Bytes.size() - Filled);
    if (Count < 0) return {};
    if (Count == 0) break;  // the file shrank since fstat
    Filled += static_cast<std::size_t>(Count);
  }
  Bytes.resize(Filled);
  return Bytes;
}

// Windows answers from such a file in its ANSI code page; here texts are
// UTF-8, so ASCII names and values come out as on Windows. A unit that is
// half of no pair becomes "?", as a character with no ANSI form does on
// Windows.
std::string TextFromUtf16(std::string_view Units, bool BigEndian) {
  auto UnitAt = [&](std::size_t Index) -> std::uint32_t {
    const std::uint32_t First = static_cast<unsigned char>(Units[Index]);
    const std::uint32_t Second = static_cast<unsigned char>(Units[Index + 1]);
    return BigEndian ? First << 8 | Second : Second << 8 | First;
  };
  std::string Out;
  Out.reserve(Units.size());
  for (std::size_t Index = 0; Index + 1 < Units.size(); Index += 2) {
    const std::uint32_t Unit = UnitAt(Index);
    if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 3 < Units.size()) {
      const std::uint32_t Next = UnitAt(Index + 2);
      if (Next >= 0xDC00 && Next <= 0xDFFF) {
        AppendUtf8(Out, 0x10000 + ((Unit - 0xD800) << 10) + (Next - 0xDC00));
        Index += 2;
        continue;
      }
    }
    if (Unit >= 0xD800 && Unit <= 0xDFFF) Out.push_back('?');
    else AppendUtf8(Out, Unit);
  }
  return Out;
}

}  // namespace quorvel
