// POSIX: a profile file's bytes in one open, read and close, and UTF-16 as
// UTF-8, the 8-bit text of this system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Only a regular file is read: a FIFO, a device, a socket or a folder reads
// as absent, told by fstat of the open file before any byte is read, so
// that a pipe is never drained and a device never read. Opening does not
// block on a FIFO without a writer, nor makes a terminal the controlling
// one. A file of 4 GiB or more reads as empty, as the reader would make it,
// and is not read either. Otherwise its size is known, and one read takes
// it whole: open, fstat, read and close are all that a request costs.
std::string ReadFileBytes(const std::string& Path) {
  const Descriptor File(open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!File) return {};
  struct stat Info;
  if (fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) return {};
  if (Info.st_size <= 0 || static_cast<std::uint64_t>(Info.st_size) >= ProfileSizeLimit) return {};
  std::string Bytes(static_cast<std::size_t>(Info.st_size), '\0');
  std::size_t Filled = 0;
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
