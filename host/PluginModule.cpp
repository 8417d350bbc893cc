#include "PluginModule.h"

#include <cstring>
#include <vector>

#include "config/Profile.h"

namespace quorvel::host {

namespace {

// Field names fit in 256 bytes, as hosts commonly give. A value gets room
// for the longest answer the module can give: a group name as long as the
// key listing allows, which holds it with its zero byte and one more.
constexpr std::int32_t NameRoom = 256;
constexpr std::int32_t ValueRoom = static_cast<std::int32_t>(ListingBufferSize);

// Never more fields than this, so a module that answers every index cannot
// keep the host asking.
constexpr std::int32_t MostFields = 1000;

// The text up to the zero byte, never past the buffer even when the module
// wrote no zero byte.
std::string BufferText(const char* Buffer, std::size_t Room) {
  const void* Zero = std::memchr(Buffer, '\0', Room);
  return std::string(Buffer, Zero != nullptr ? static_cast<const char*>(Zero) - Buffer : Room);
}

}  // namespace

PluginOpening OpenPlugin(const std::string& ModulePath) {
  PluginOpening Opening;
  if (!EntryExists(ModulePath)) {
    Opening.Error = "no module at " + ModulePath;
    return Opening;
  }
  ModuleLoad Load = LoadModule(ModulePath);
  if (!Load.Handle) {
    Opening.Error = "cannot load the module " + ModulePath + ": " + Load.Error;
    return Opening;
  }
  PluginModule& Plugin = Opening.Module;
  Plugin.Handle = std::move(Load.Handle);
  Plugin.GetSupportedField =
      reinterpret_cast<SupportedFieldFunction>(FindExport(Plugin.Handle, "ContentGetSupportedField"));
  Plugin.GetValue = reinterpret_cast<GetValueFunction>(FindExport(Plugin.Handle, "ContentGetValue"));
  std::string Missing;
  if (Plugin.GetSupportedField == nullptr) Missing = "ContentGetSupportedField";
  if (Plugin.GetValue == nullptr) Missing += std::string(Missing.empty() ? "" : " and ") + "ContentGetValue";
  if (!Missing.empty()) Opening.Error = "the module " + ModulePath + " does not export " + Missing;
  return Opening;
}

std::vector<OfferedField> ListOfferedFields(const PluginModule& Plugin) {
  std::vector<OfferedField> Fields;
  for (std::int32_t Index = 0; Index < MostFields; ++Index) {
    char Name[NameRoom] = {};
    char Units[NameRoom] = {};
    const std::int32_t Type = Plugin.GetSupportedField(Index, Name, Units, NameRoom);
    if (Type == 0) break;
    Fields.push_back({Index, BufferText(Name, sizeof Name), BufferText(Units, sizeof Units), Type});
  }
  return Fields;
}

FieldReply AskValue(const PluginModule& Plugin, const std::string& Path, std::int32_t FieldIndex,
                    std::int32_t Flags) {
  // The interface takes a writable path; the module gets its own copy.
  std::string PathCopy = Path;
  // On the heap, for its size.
  std::vector<char> Value(ValueRoom, '\0');
  FieldReply Reply;
  Reply.Code = Plugin.GetValue(PathCopy.data(), FieldIndex, 0, Value.data(), ValueRoom, Flags);
  if (Reply.Code == StringCode) Reply.Text = BufferText(Value.data(), Value.size());
  return Reply;
}

}  // namespace quorvel::host
