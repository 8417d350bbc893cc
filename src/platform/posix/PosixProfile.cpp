// POSIX: profile files are read by our own reader. A request opens the file
// once, reads it whole and parses it; every lookup and listing of that
// request is then answered from the parsed bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Platform.h"
#include "platform/posix/PosixProfileParse.h"

namespace quorvel {

struct ProfileData {
  ParsedProfile Profile;
};

namespace {

// Owns an open file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int Descriptor) noexcept : Fd(Descriptor) {}
  ~FileDescriptor() {
    if (Fd >= 0) close(Fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const noexcept { return Fd; }

 private:
  int Fd;
};

ssize_t ReadSome(int Fd, char* Buffer, std::size_t Size) {
  ssize_t Count;
  do Count = read(Fd, Buffer, Size);
  while (Count < 0 && errno == EINTR);
  return Count;
}

// The whole content of the file at Path; empty when it cannot be read.
//
// Most profile files fit one small read, and a short read of a regular file
// means its end, so open, one read and close are all that a request costs.
// Only a file that fills the first read is asked for its size, and only a
// regular one is read on. A folder fails its first read, and a pipe, opened
// without blocking, gives at once what it holds.
std::string ReadWholeFile(const std::string& Path) {
  const FileDescriptor File(open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (File.Get() < 0) return {};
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

// The text that the Windows call sees: a C string ends at its first zero byte.
std::string_view AsCString(const std::string& Text) noexcept { return Text.c_str(); }

}  // namespace

ProfileFile OpenProfile(const std::string& Path) {
  return std::make_shared<ProfileData>(ProfileData{ParseProfile(ReadWholeFile(Path))});
}

void ProfileValues(const ProfileFile& File, const std::string& Section,
                   std::span<const ProfileLookup> Lookups) {
  FindProfileValues(File->Profile, AsCString(Section), Lookups);
}

std::string ProfileKeyBlock(const ProfileFile& File, const std::string& Section) {
  return ListProfileSectionKeys(File->Profile, AsCString(Section));
}

// Names and values are views of the parsed bytes, or of Default.
void ListProfileKeyValues(const ProfileFile& File, const std::string& Section, std::string_view Default,
                          VisitProfileKey Visit, void* Context) {
  ListProfileSectionKeyValues(File->Profile, AsCString(Section), Default.substr(0, Default.find('\0')), Visit,
                              Context);
}

}  // namespace quorvel
