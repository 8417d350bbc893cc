// POSIX: profile files are read by our own reader. A request opens the file
// once, reads it whole and parses it; every lookup and listing of that
// request is then answered from the parsed bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"
#include "platform/posix/PosixProfileParse.h"

namespace quorvel {

struct ProfileData {
  ParsedProfile Profile;
};

void ProfileDataDeleter::operator()(ProfileData* Data) const noexcept { delete Data; }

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

// The whole content of the regular file at Path; empty when it cannot be
// read. A folder, a pipe or a device reads as absent, as it does on Windows.
std::string ReadWholeFile(const std::string& Path) {
  const FileDescriptor File(open(Path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat Info;
  if (File.Get() < 0 || fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) return {};
  std::string Bytes(static_cast<std::size_t>(Info.st_size), '\0');
  std::size_t Filled = 0;
  while (Filled < Bytes.size()) {
    const ssize_t Count = read(File.Get(), Bytes.data() + Filled, Bytes.size() - Filled);
    if (Count < 0 && errno == EINTR) continue;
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
  return ProfileFile(new ProfileData{ParseProfile(ReadWholeFile(Path))});
}

std::string ProfileValue(const ProfileFile& File, const std::string& Section, const std::string& Key,
                         const std::string& Default) {
  return FindProfileValue(File->Profile, AsCString(Section), AsCString(Key), AsCString(Default));
}

std::string ProfileKeyBlock(const ProfileFile& File, const std::string& Section) {
  return ListProfileSectionKeys(File->Profile, AsCString(Section));
}

}  // namespace quorvel
