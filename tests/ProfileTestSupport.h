// A fresh temporary folder per test case, and exact bytes written into it.
// A new folder for every case also keeps the system's profile cache, which
// remembers files by name, from answering with an earlier case's file. And
// the listing of a section in the bytes that the system's call delivers.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "config/Profile.h"
#include "platform/Platform.h"

namespace quorvel {

// An empty folder under the system's temporary folder, removed with all it
// holds when the owner goes.
class TempFolder {
 public:
  TempFolder() {
    std::random_device Random;
    const std::filesystem::path Base = std::filesystem::temp_directory_path();
    do Folder = Base / ("quorvel-test-" + std::to_string(Random()));
    while (!std::filesystem::create_directory(Folder));
  }
  ~TempFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const noexcept { return Folder; }

  // The path of Name in this folder, joined as the plugin joins paths.
  std::string PathOf(std::string_view Name) const {
    return Folder.string() + ChildSeparator() + std::string(Name);
  }

 private:
  std::filesystem::path Folder;
};

// A path of the source tree as the build names it, which is a POSIX path: a
// Windows build runs under Wine, which shows the POSIX root as drive Z:.
inline std::string SourcePath(std::string Path) {
  if (ChildSeparator() != '\\' || !Path.starts_with('/')) return Path;
  for (char& Byte : Path)
    if (Byte == '/') Byte = '\\';
  return "Z:" + Path;
}

// Writes Bytes, zero bytes and line ends included, as the whole file at Path.
inline void WriteFile(const std::string& Path, std::string_view Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc)
      .write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// The listing of Section as GetPrivateProfileStringA delivers it into a
// buffer of 16,384 bytes: the bytes that its result counts, each name ended
// by a zero byte, empty names included, a cut name at the end when the list
// does not fit. Made from the reader's lines: the entries with "=" of the
// section that a listing of the name reads, but those whose name begins
// with ";".
inline std::string ProfileKeyBlock(const ProfileFile& File, std::string_view Section) {
  const ProfileReading Reading = ReadProfileLines(File);
  // The first header of the name, A to Z folded and not trimmed; for the
  // empty name, unless a "[]" header stands in the file, the nameless part.
  std::optional<std::size_t> Listed;
  for (const ProfileLine& Line : Reading.Lines)
    if (!Listed && Line.IsHeader && SameProfileName(Line.Name, Section)) Listed = Line.Section;
  if (!Listed && Section.empty()) Listed = 0;
  if (!Listed) return {};
  std::string Block;
  for (const ProfileLine& Line : Reading.Lines)
    if (!Line.IsHeader && Line.Section == *Listed && Line.HasEquals && !Line.Name.starts_with(';'))
      Block.append(Line.Name).push_back('\0');
  // The name that crosses the limit is cut there, and a list that fills the
  // whole room loses its last zero byte.
  if (Block.size() > ListingBufferSize - 2) Block.resize(ListingBufferSize - 2);
  return Block;
}

}  // namespace quorvel
