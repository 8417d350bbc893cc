// The Group field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/PluginSettings.h"
#include "platform/Platform.h"
#include "plugin/PluginField.h"

namespace quorvel {

// The Group text of Path: always FieldString. Throws EMaskException when a
// mask that it tries is malformed.
FieldAnswer GetGroupValue(const std::string& Path, const PluginSettings& Settings,
                          const LeadByteSet& LeadBytes = UserLeadBytes());

}  // namespace quorvel
