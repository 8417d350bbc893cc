// A fresh temporary folder per test case, and exact bytes written into it.
// A new folder for every case also keeps the system's profile cache, which
// remembers files by name, from answering with an earlier case's file.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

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

// Writes Bytes, zero bytes and line ends included, as the whole file at Path.
inline void WriteFile(const std::string& Path, std::string_view Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc)
      .write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

}  // namespace quorvel
