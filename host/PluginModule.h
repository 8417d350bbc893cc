// A content-plugin module as a file manager sees it: loaded through the
// system loader and reached only through its two exports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostSystem.h"

namespace quorvel::host {

struct PluginModule {
  ModuleHandle Handle;
  SupportedFieldFunction GetSupportedField = nullptr;
  GetValueFunction GetValue = nullptr;
};

struct PluginOpening {
  PluginModule Module;  // usable only when Error is empty
  std::string Error;    // what went wrong, ready to be shown
};

// Why the file at ModulePath can be no module, told before anything opens
// it: nothing is there, or it is no plain file (a folder, a FIFO, a device),
// ready to be shown; nothing when it may be one.
std::optional<std::string> RefusedModuleFile(const std::string& ModulePath);

// Loads the module at ModulePath and finds both exports by name; a file that
// RefusedModuleFile refuses is not opened.
PluginOpening OpenPlugin(const std::string& ModulePath);

// The system that a module file is built for, told by its first bytes.
enum class ModuleSystem { Unknown, Windows, Posix };

struct ModuleBuild {
  ModuleSystem System = ModuleSystem::Unknown;
  int Bits = 0;       // 32 or 64; 0 when not told
  std::string Words;  // such as "a Windows module (PE, 32-bit)"
};
ModuleBuild ModuleBuildOf(const std::string& ModulePath);

// Whether Build is of the other system, whose modules this host cannot load.
bool IsForeign(const ModuleBuild& Build);

// The path of the file Name in the folder of the file at Path, both in this
// system's form.
std::string PathBeside(const std::string& Path, std::string_view Name);

// The settings that the module at ModulePath reads: the quorvel.ini beside it.
std::string SettingsPathOf(const std::string& ModulePath);

// One field as ContentGetSupportedField names it.
struct OfferedField {
  std::int32_t Index = 0;
  std::string Name;
  std::string Units;
  std::int32_t Type = 0;
};

// The fields the module lists, asked by index from 0 until it answers 0.
std::vector<OfferedField> ListOfferedFields(const PluginModule& Plugin);

// The Group field among Fields: the one named as the module's field table
// names it, else the one at that table's index of it, as a module of other
// names may offer it; that index with no name when Fields holds neither.
OfferedField GroupFieldAmong(const std::vector<OfferedField>& Fields);

// The result codes the host gives a meaning to.
inline constexpr std::int32_t StringCode = 8;
inline constexpr std::int32_t EmptyCode = -3;
inline constexpr std::int32_t OnDemandCode = -4;

struct FieldReply {
  std::int32_t Code = 0;
  std::string Text;  // the value buffer's text, with StringCode only
};

// One ContentGetValue call for Path, with the unit index 0.
FieldReply AskValue(const PluginModule& Plugin, const std::string& Path, std::int32_t FieldIndex,
                    std::int32_t Flags);

}  // namespace quorvel::host
