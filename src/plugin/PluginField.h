// The field table and the result codes of the host's content-plugin interface.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

enum PluginField : std::int32_t {
  GroupField = 0,
  SizeHexField = 1,
  SizeDecField = 2,
};

inline constexpr const char* FieldNames[] = {"Group", "Size (Hex)", "Size (Dec)"};
inline constexpr std::int32_t FieldCount = 3;

enum ResultCode : std::int32_t {
  FieldString = 8,    // a string field, or a string value written
  NoSuchField = 0,    // past the end of the field table
  FieldEmpty = -3,    // nothing to show for this path
  OnDemand = -4,      // put off until the user asks
};

// What an answering operation gives: a code, and the text with FieldString.
struct FieldAnswer {
  ResultCode Code = FieldEmpty;
  std::string Text;
};

}  // namespace quorvel
