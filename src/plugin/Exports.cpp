#include "plugin/Exports.h"

#include <string>

#include "config/PluginSettings.h"
#include "grouping/GroupValue.h"
#include "plugin/HostBuffer.h"
#include "plugin/PluginField.h"
#include "sizes/SizeValue.h"

using namespace quorvel;

namespace {

FieldAnswer AnswerField(const char* Path, std::int32_t FieldIndex, std::int32_t Flags,
                        const PluginSettings& Settings) {
  switch (FieldIndex) {
    case GroupField: return GetGroupValue(Path, Settings);
    case SizeHexField:
    case SizeDecField: return GetSizeValue(std::string(Path), static_cast<PluginField>(FieldIndex), Flags, Settings);
    default: return {NoSuchField, {}};
  }
}

}  // namespace

extern "C" {

std::int32_t QUORVEL_CALL ContentGetSupportedField(std::int32_t FieldIndex, char* FieldName, char* Units,
                                                   std::int32_t MaxLength) {
  if (FieldIndex < 0 || FieldIndex >= FieldCount) return NoSuchField;
  WriteHostBuffer(Units, MaxLength, "");
  WriteHostBuffer(FieldName, MaxLength, FieldNames[FieldIndex]);
  return FieldString;
}

std::int32_t QUORVEL_CALL ContentGetValue(char* FileName, std::int32_t FieldIndex, std::int32_t /*UnitIndex*/,
                                          void* FieldValue, std::int32_t MaxLength, std::int32_t Flags) {
  try {
    if (FileName == nullptr) return FieldEmpty;
    // Read on every request, before the index is looked at, so that an edit
    // of quorvel.ini shows at the next request whatever it asks.
    const PluginSettings Settings = ReadPluginSettings();
    const FieldAnswer Answer = AnswerField(FileName, FieldIndex, Flags, Settings);
    if (Answer.Code == FieldString)
      WriteHostBuffer(static_cast<char*>(FieldValue), MaxLength, Answer.Text);
    return Answer.Code;
  } catch (...) {
    // A malformed mask or an exhausted resource: the field is shown empty,
    // the buffer is left as it was, and everything made is already released.
    return FieldEmpty;
  }
}

}  // extern "C"
