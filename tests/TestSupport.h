// What the tests and the fuzzers share, written once: a fresh temporary
// folder per test case and exact bytes written into it (a new folder for
// every case also keeps the system's profile cache, which remembers files by
// name, from answering with an earlier case's file); a value request as a
// host makes it; the listing of a section in the bytes that the system's
// call delivers; random choices that are the same on every platform; bytes
// shown for a failure message; and the lead bytes of code page 932. No test
// framework is needed for any of it, and what a program does not call needs
// nothing of the core: the test that loads the module as a host does, and
// knows nothing of its insides, takes its folders from here too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/PluginSettings.h"
#include "config/Profile.h"
#include "sizes/FolderTotal.h"
#include "sizes/SizeValue.h"
#include "config/ProfileReport.h"
#include "platform/Platform.h"
#include "plugin/Exports.h"

namespace quorvel {

// An empty folder under the system's temporary folder, removed with all it
// holds when the owner goes.
class TempFolder {
 public:
  explicit TempFolder(std::string_view Prefix = "quorvel-test-") {
    std::random_device Random;
    const std::filesystem::path Base = std::filesystem::temp_directory_path();
    do Folder = Base / (std::string(Prefix) + std::to_string(Random()));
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

// The same sequence on every platform: only the engine's raw output is used.
class Random {
 public:
  explicit Random(std::uint32_t Seed) : Engine(Seed) {}
  std::size_t Below(std::size_t Bound) { return Engine() % Bound; }
  bool OneIn(std::size_t Odds) { return Below(Odds) == 0; }
  template <typename T>
  const T& Pick(const std::vector<T>& Choices) {
    return Choices[Below(Choices.size())];
  }
  // Up to MaxLength bytes of Alphabet.
  std::string Text(const std::string& Alphabet, std::size_t MaxLength) {
    std::string Out(Below(MaxLength + 1), ' ');
    for (char& Byte : Out) Byte = Alphabet[Below(Alphabet.size())];
    return Out;
  }

 private:
  std::mt19937 Engine;
};

// Text as a failure message shows it: the bytes from space to "~" but the
// backslash as they are, every other one as \xHH; at most Limit bytes.
inline std::string Shown(std::string_view Text, std::size_t Limit = std::string_view::npos) {
  std::string Out;
  for (const char Byte : Text.substr(0, Limit)) {
    const auto Code = static_cast<unsigned char>(Byte);
    if (Code >= 0x20 && Code < 0x7F && Byte != '\\') {
      Out += Byte;
    } else {
      Out += "\\x";
      Out += "0123456789ABCDEF"[Code >> 4];
      Out += "0123456789ABCDEF"[Code & 15];
    }
  }
  if (Text.size() > Limit) Out += "... (" + std::to_string(Text.size()) + " bytes)";
  return Out;
}

// The lead bytes of code page 932 (Shift JIS).
inline LeadByteSet Cp932LeadBytes() {
  LeadByteSet Set;
  for (unsigned Byte = 0x81; Byte <= 0x9F; ++Byte) Set[Byte] = true;
  for (unsigned Byte = 0xE0; Byte <= 0xFC; ++Byte) Set[Byte] = true;
  return Set;
}

// A path that the build hands over, which is a POSIX path, as the program
// names it: a Windows build runs under Wine, which shows the POSIX root as
// drive Z:.
inline std::string SystemPath(std::string Path) {
  if (ChildSeparator() != '\\' || !Path.starts_with('/')) return Path;
  for (char& Byte : Path)
    if (Byte == '/') Byte = '\\';
  return "Z:" + Path;
}

// Writes Bytes, zero bytes and line ends included, as the whole file at Path.
inline void WriteFile(const std::filesystem::path& Path, std::string_view Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc)
      .write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// What ContentGetValue gave for a path: its result, the whole buffer (Size
// bytes that the module is told of and 16 after them that it may not touch,
// all "#" before the call), and the text in it, up to its first zero byte.
struct ValueReply {
  int Code = 0;
  std::string Buffer;
  std::string Text;
};

// A value request as a host makes it, the path in a text of its own.
inline ValueReply AskValue(const std::string& Path, int Field, int Flags, int Size = 64) {
  ValueReply Reply{0, std::string(static_cast<std::size_t>(Size) + 16, '#'), {}};
  std::string Name = Path;
  Reply.Code = ContentGetValue(Name.data(), Field, 0, Reply.Buffer.data(), Size, Flags);
  Reply.Text = Reply.Buffer.substr(0, Reply.Buffer.find('\0'));
  return Reply;
}

// The listing of Section as GetPrivateProfileStringA delivers it into a
// buffer of ListingBufferSize bytes: the bytes that its result counts, each name ended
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
  if (Block.size() > MaxListingSize) Block.resize(MaxListingSize);
  return Block;
}

// What check says of an integer key of "config" that reads as its default:
// the default from the module's table, and what it makes of settings of
// those Labels. A changed default changes the text with it.
inline std::string ReadsAsDefault(ConfigKey Key, const std::array<std::string, UnitLabelCount>& Labels = PluginSettings{}.UnitLabels) {
  const ConfigSetting& Row = ConfigSettings[Key];
  const std::string Text = std::string(Row.Key) + " reads as its default " + std::to_string(Row.IntegerDefault) + ": ";
  if (Key == MaxKey) {
    const int Limit = UnitLimitOf(Row.IntegerDefault);
    return Text + "up to \"" + Labels[static_cast<std::size_t>(Limit)] + "\", unit " + std::to_string(Limit);
  }
  if (Key == ThreadsKey) {
    const std::string Most = std::to_string(WalkThreads(Row.IntegerDefault));
    if (Row.IntegerDefault == 1) return Text + "a folder's total is walked on the calling thread alone";
    if (Row.IntegerDefault <= 0) return Text + "a folder's total is walked on as many threads as the machine has cores, " + Most;
    return Text + "a folder's total is walked on at most " + Most + " threads";
  }
  return Text + (Row.IntegerDefault != 0 ? "on: folders are grouped by their full path; the first fitting group wins"
                                         : "off: folders get the empty Group");
}

// Text as a JSON string holds it between its quotes: quotes and backslashes
// escaped, as the texts of these tests have no other byte to escape.
inline std::string JsonEscaped(std::string_view Text) {
  std::string Out;
  for (const char Byte : Text) {
    if (Byte == '"' || Byte == '\\') Out += '\\';
    Out += Byte;
  }
  return Out;
}

// The default of an integer key of "config", as check writes it.
inline std::string DefaultText(ConfigKey Key) { return std::to_string(ConfigSettings[Key].IntegerDefault); }

// Text followed by blanks up to Columns, Taken of them its own.
inline std::string Padded(const std::string& Text, std::size_t Taken, std::size_t Columns) {
  return Text + std::string(Columns > Taken ? Columns - Taken : 0, ' ');
}

// The Size (Hex) text of Bytes under the default settings: the default of
// "max" decides where it stops.
inline std::string DefaultSizeText(std::int64_t Bytes) {
  const PluginSettings Defaults;
  const ScaledSize Scaled = ScaleSize(Bytes, SizeHexField, Defaults.UnitLimit);
  return std::to_string(Scaled.Count) + ' ' + Defaults.UnitLabels[static_cast<std::size_t>(Scaled.UnitIndex)];
}

// What check shows of "max" read as its default: the label it reaches, and its unit.
inline std::string MaxDefaultReach() {
  const PluginSettings Defaults;
  return "up to \"" + Defaults.UnitLabels[static_cast<std::size_t>(Defaults.UnitLimit)] + "\", unit " +
         std::to_string(Defaults.UnitLimit);
}

}  // namespace quorvel
