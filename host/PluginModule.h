// A content-plugin module as a file manager sees it: loaded through the
// system loader and reached only through its two exports.
#pragma once

#include <cstdint>
#include <string>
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

// Loads the module at ModulePath and finds both exports by name.
PluginOpening OpenPlugin(const std::string& ModulePath);

// One field as ContentGetSupportedField names it.
struct OfferedField {
  std::int32_t Index = 0;
  std::string Name;
  std::string Units;
  std::int32_t Type = 0;
};

// The fields the module lists, asked by index from 0 until it answers 0.
std::vector<OfferedField> ListOfferedFields(const PluginModule& Plugin);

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
