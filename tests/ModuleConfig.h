// Tests that go through the exported functions read quorvel.ini beside the
// module, which for the test program is the program itself. This owner writes
// that file and removes it again, so no other test sees it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/PluginSettings.h"

namespace quorvel {

class ConfigBesideModule {
 public:
  explicit ConfigBesideModule(std::string_view Text) : Path(ModuleDirectory() + "quorvel.ini") { Write(Text); }
  ~ConfigBesideModule() {
    std::error_code Ignored;
    std::filesystem::remove(Path, Ignored);
  }
  ConfigBesideModule(const ConfigBesideModule&) = delete;
  ConfigBesideModule& operator=(const ConfigBesideModule&) = delete;

  void Write(std::string_view Text) const {
    std::ofstream(Path, std::ios::binary | std::ios::trunc).write(Text.data(), static_cast<std::streamsize>(Text.size()));
  }

 private:
  std::string Path;
};

}  // namespace quorvel
