#include "PluginModule.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "config/PathText.h"
#include "config/Profile.h"
#include "plugin/PluginField.h"
#include "platform/Platform.h"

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

std::optional<std::string> RefusedModuleFile(const std::string& ModulePath) {
  const FileKind Kind = KindOfFile(ModulePath);
  if (!Kind.Exists && Kind.Kind.empty()) return "no module at " + ModulePath;
  if (!Kind.Exists) return "cannot load the module " + ModulePath + ": " + Kind.Kind;
  if (!Kind.Regular) return ModulePath + " is " + Kind.Kind + ", not a module file";
  return std::nullopt;
}

PluginOpening OpenPlugin(const std::string& ModulePath) {
  PluginOpening Opening;
  if (std::optional<std::string> Refusal = RefusedModuleFile(ModulePath)) {
    Opening.Error = std::move(*Refusal);
    return Opening;
  }
  ModuleLoad Load = LoadModule(ModulePath);
  if (!Load.Handle) {
    Opening.Error = "cannot load the module " + ModulePath + ": " + Load.Error;
    // The usual causes: a module of the other system, or of the other bitness.
    const ModuleBuild Build = ModuleBuildOf(ModulePath);
    constexpr int HostBits = sizeof(void*) * 8;
    if (IsForeign(Build))
      Opening.Error += "; it is " + Build.Words + ", and this host loads " +
                       (ChildSeparator() == '/' ? "POSIX" : "Windows") + " modules";
    else if (Build.Bits != 0 && Build.Bits != HostBits)
      Opening.Error += "; it is " + Build.Words + ", and this host is " + std::to_string(HostBits) + "-bit" +
                       (Build.System != ModuleSystem::Windows ? ""
                        : HostBits == 64                       ? " and loads quorvel.wdx64"
                                                               : " and loads quorvel.wdx");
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

namespace {

std::uint32_t LittleEndian(std::string_view Bytes, std::size_t At, std::size_t Length) {
  std::uint32_t Value = 0;
  for (std::size_t Index = Length; Index-- > 0;) Value = Value << 8 | static_cast<unsigned char>(Bytes[At + Index]);
  return Value;
}

}  // namespace

ModuleBuild ModuleBuildOf(const std::string& ModulePath) {
  // The headers that tell a module's system all lie in its first bytes.
  std::string Head(4096, '\0');
  std::ifstream File(LibraryPath(ModulePath), std::ios::binary);
  File.read(Head.data(), static_cast<std::streamsize>(Head.size()));
  Head.resize(static_cast<std::size_t>(File.gcount()));
  const std::string_view Bytes = Head;
  if (Bytes.starts_with("\x7F" "ELF") && Bytes.size() > 4 && (Bytes[4] == 1 || Bytes[4] == 2)) {
    const int Bits = Bytes[4] == 1 ? 32 : 64;
    return {ModuleSystem::Posix, Bits, "a POSIX module (ELF, " + std::to_string(Bits) + "-bit)"};
  }
  for (const std::string_view Magic : {"\xFE\xED\xFA\xCE", "\xFE\xED\xFA\xCF", "\xCE\xFA\xED\xFE", "\xCF\xFA\xED\xFE"})
    if (Bytes.starts_with(Magic)) return {ModuleSystem::Posix, 0, "a macOS module (Mach-O)"};
  // "MZ", and at the offset found at 0x3C the signature "PE\0\0" and the machine.
  if (!Bytes.starts_with("MZ") || Bytes.size() < 0x40) return {};
  const std::size_t Offset = LittleEndian(Bytes, 0x3C, 4);
  if (Offset > Bytes.size() - 6 || Bytes.substr(Offset, 4) != std::string_view("PE\0\0", 4)) return {};
  const std::uint32_t Machine = LittleEndian(Bytes, Offset + 4, 2);
  const int Bits = Machine == 0x14C ? 32 : Machine == 0x8664 || Machine == 0xAA64 ? 64 : 0;
  return {ModuleSystem::Windows, Bits,
          "a Windows module (PE" + (Bits != 0 ? ", " + std::to_string(Bits) + "-bit" : std::string()) + ")"};
}

bool IsForeign(const ModuleBuild& Build) {
  const ModuleSystem Own = ChildSeparator() == '/' ? ModuleSystem::Posix : ModuleSystem::Windows;
  return Build.System != ModuleSystem::Unknown && Build.System != Own;
}

std::string PathBeside(const std::string& Path, std::string_view Name) {
  return Path.substr(0, FolderPartLength(Path, PathSeparators(), UserLeadBytes())) + std::string(Name);
}

std::string SettingsPathOf(const std::string& ModulePath) { return PathBeside(ModulePath, "quorvel.ini"); }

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

OfferedField GroupFieldAmong(const std::vector<OfferedField>& Fields) {
  for (const OfferedField& Field : Fields)
    if (Field.Name == FieldNames[GroupField]) return Field;
  for (const OfferedField& Field : Fields)
    if (Field.Index == GroupField) return Field;
  return {GroupField, {}, {}, 0};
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
