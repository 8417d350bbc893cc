#include "Check.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <optional>
#include <string_view>

#include "Columns.h"
#include "HostSystem.h"
#include "config/PathText.h"
#include "config/PluginSettings.h"
#include "grouping/GroupValue.h"
#include "grouping/Mask.h"
#include "platform/Platform.h"

namespace quorvel::host {

namespace {

// The plugin's own message for a malformed mask, or nothing.
std::optional<std::string> MaskFault(std::string_view Mask) {
  try {
    CompileMask(Mask, UserLeadBytes());
  } catch (const EMaskException& Fault) {
    return std::string(Fault.what());
  }
  return std::nullopt;
}

// Every line goes to the terminal as TerminalText: a message of the plugin
// holds the mask as it stands.
void PrintLine(const std::string& Line) {
  const std::string Shown = TerminalText(Line) + '\n';
  std::fwrite(Shown.data(), 1, Shown.size(), stdout);
}

}  // namespace

int RunCheck(const std::string& ModulePath) {
  // The module's folder, found as the module finds it.
  const std::string Folder =
      ModulePath.substr(0, FolderPartLength(ModulePath, PathSeparators(), UserLeadBytes()));
  const std::string ConfigPath = Folder + "quorvel.ini";
  const PluginSettings Settings = ReadPluginSettingsFrom(ConfigPath);

  PrintLine("Module    " + ModulePath);
  PrintLine("Settings  " + ConfigPath);
  if (!EntryExists(ConfigPath)) PrintLine("          (no such file: every key has its default, and there are no groups)");

  PrintLine("");
  // Key, value as the request holds it, and what it does, in aligned columns.
  std::vector<Cells> Lines;
  Lines.push_back({"last", Quoted(Settings.FallbackGroup), "the Group of whatever fits no group"});
  static constexpr const char* LabelKeys[] = {"byte", "kilo", "mega", "giga", "tera"};
  for (std::size_t Index = 0; Index < Settings.UnitLabels.size(); ++Index)
    Lines.push_back({LabelKeys[Index], Quoted(Settings.UnitLabels[Index]), "label of unit " + std::to_string(Index)});
  Lines.push_back({"unit limit", std::to_string(Settings.UnitLimit),
                   "\"max\" less one: sizes step up to unit " + std::to_string(Settings.UnitLimit) + ", " +
                       Quoted(Settings.UnitLabels[static_cast<std::size_t>(Settings.UnitLimit)])});
  Lines.push_back({"directory", Settings.GroupFolders ? "on" : "off",
                   Settings.GroupFolders ? "folders are grouped by their full path; the first fitting group wins"
                                         : "folders get the empty Group"});
  PrintLine("[config]");
  const std::string Block = AlignedLines(Lines, "  ");
  std::fwrite(Block.data(), 1, Block.size(), stdout);

  PrintLine("");
  if (Settings.Groups.empty()) {
    PrintLine("[group]  no groups: every file gets " + Quoted(Settings.FallbackGroup));
  } else {
    PrintLine("[group]  " + std::to_string(Settings.Groups.size()) +
              (Settings.Groups.size() == 1 ? " group" : " groups") + " in file order; a file takes the last group that fits, a folder the first");
  }

  int Faults = 0;
  for (std::size_t GroupIndex = 0; GroupIndex < Settings.Groups.size(); ++GroupIndex) {
    const GroupEntry& Group = Settings.Groups[GroupIndex];
    PrintLine("  " + std::to_string(GroupIndex + 1) + ". " + Quoted(Group.Name) + " = " + Quoted(Group.MaskList));
    const std::vector<std::string_view> Masks = SplitMaskList(Group.MaskList);
    for (std::size_t MaskIndex = 0; MaskIndex < Masks.size(); ++MaskIndex) {
      std::string Line = "       mask " + std::to_string(MaskIndex + 1) + "  " + Quoted(Masks[MaskIndex]);
      if (const std::optional<std::string> Fault = MaskFault(Masks[MaskIndex])) {
        ++Faults;
        Line += "  MALFORMED: " + *Fault;
        std::fprintf(stderr, "quorvel-host: group %s, mask %zu: %s\n", Quoted(Group.Name).c_str(), MaskIndex + 1,
                     TerminalText(*Fault).c_str());
      }
      PrintLine(Line);
    }
  }

  PrintLine("");
  if (Faults == 0) {
    PrintLine("Every mask is well formed.");
    return 0;
  }
  PrintLine(std::to_string(Faults) + (Faults == 1 ? " malformed mask" : " malformed masks") +
            ": while any mask is malformed, every Group request for a file fails" +
            (Settings.GroupFolders ? ", and so does every one for a folder."
                                   : "; folders are not affected while directory is off."));
  std::fflush(stdout);
  return 1;
}

}  // namespace quorvel::host
