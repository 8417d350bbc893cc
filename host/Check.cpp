#include "Check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "Columns.h"
#include "HostSystem.h"
#include "Json.h"
#include "Lint.h"
#include "Messages.h"
#include "PluginModule.h"
#include "config/PluginSettings.h"
#include "config/Profile.h"
#include "config/ProfileReport.h"
#include "config/SettingsReport.h"
#include "grouping/GroupValue.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"
#include "platform/Platform.h"
#include "sizes/FolderTotal.h"

namespace quorvel::host {

namespace {

// Every line goes to the terminal as TerminalText: a message of the plugin
// holds the mask as it stands.
void PrintLine(const std::string& Line) {
  WriteOut(TerminalText(Line) + '\n');
}

// An integer key as written, and what the reader makes of it.
struct IntegerSetting {
  std::string_view Text;  // as the lookup gives it; empty when absent
  bool Accepted = false;  // by the integer rule
  std::int32_t Value = 0;
};

IntegerSetting ReadIntegerSetting(const ProfileFile& File, ConfigKey Key) {
  IntegerSetting Out;
  Out.Text = ReadProfileText(File, ConfigSectionName, ConfigSettings[Key].Key, "");
  const std::optional<std::int32_t> Value = ParseProfileInteger(Out.Text);
  Out.Accepted = Value.has_value();
  Out.Value = Value.value_or(ConfigSettings[Key].IntegerDefault);
  return Out;
}

// Everything that check shows, gathered once for either form.
struct CheckReport {
  std::string ModulePath;
  std::string ModuleShown;    // as the user named it
  std::string SettingsShown;  // the settings file beside it, named so
  PathRules Rules;
  std::string Foreign;  // what the module is built for, when this host cannot load it
  std::string ConfigPath;
  bool Exists = false;
  PluginSettings Settings;
  ProfileFile File;
  std::array<IntegerSetting, ConfigKeyCount> Integers;  // by key; those of the integer keys
  std::vector<Slip> Slips;
  std::size_t Malformed = 0;
};

CheckReport MakeReport(const std::string& ModulePath, const std::string& Given, const PathRules& Rules,
                       const std::string& Foreign) {
  CheckReport Report;
  Report.ModulePath = ModulePath;
  Report.ModuleShown = Given.empty() ? ModulePath : Given;
  Report.SettingsShown = SettingsPathOf(Report.ModuleShown);
  // The default module, beside this program, is named from the working
  // folder when it lies there or below.
  if (const std::string Here = FullPath(".") + ChildSeparator(); Given.empty() && Report.SettingsShown.starts_with(Here))
    Report.SettingsShown.erase(0, Here.size());
  Report.Rules = Rules;
  Report.Foreign = Foreign;
  Report.ConfigPath = SettingsPathOf(ModulePath);
  Report.Exists = EntryExists(Report.ConfigPath);
  // The file is read once, as the module reads it, and every part of the
  // report comes from that one reading: a file saved meanwhile shows in none.
  Report.File = ReadProfileFile(Report.ConfigPath);
  GroupCuts Cuts;
  Report.Settings = PluginSettingsOf(Report.File, Cuts);
  for (std::size_t Key = 0; Key < ConfigKeyCount; ++Key)
    if (ConfigSettings[Key].Kind == ConfigKind::Integer)
      Report.Integers[Key] = ReadIntegerSetting(Report.File, ConfigKey(Key));
  Report.Slips = FindSlips(Report.File, Report.Settings, Cuts, Rules);
  // A file that the module cannot open reads as absent, with every default;
  // one that gave bytes was read.
  if (Report.Exists && ReadProfileLines(Report.File).Text.empty()) {
    const std::string Absent = ": the module reads it as absent, so every key has its default and there are no groups";
    if (IsFolderPath(Report.ConfigPath))
      Report.Slips.insert(Report.Slips.begin(), {0, "unreadable", "the settings file is a folder" + Absent});
    else if (const std::optional<std::string> Kind = NoRegularFile(Report.ConfigPath))
      Report.Slips.insert(Report.Slips.begin(),
                          {0, "unreadable", "the settings file is " + *Kind + ", no regular file" + Absent});
    else if (const std::optional<std::string> Reason = WhyUnreadable(Report.ConfigPath))
      Report.Slips.insert(Report.Slips.begin(),
                          {0, "unreadable", "the settings file cannot be read (" + *Reason + ")" + Absent});
  }
  Report.Malformed = static_cast<std::size_t>(std::count_if(Report.Slips.begin(), Report.Slips.end(),
                                                            [](const Slip& Each) { return Each.Kind == "malformed mask" && !Each.AsIf; }));
  return Report;
}

// The index is not checked, so UnitLimit must lie within UnitLabels. A limit of 3 picks the fourth
// label, the one listed under "giga".
std::string TopLabel(const PluginSettings& Settings) {
  return Settings.UnitLabels[static_cast<std::size_t>(Settings.UnitLimit)];
}

// An integer key as written and what its value does.
Cells IntegerLine(const CheckReport& Report, ConfigKey Key) {
  const ConfigSetting& Row = ConfigSettings[Key];
  const IntegerSetting& Setting = Report.Integers[Key];
  const std::string Meaning = IntegerMeaning(Key, Report.Settings);
  const std::string Default = std::to_string(Row.IntegerDefault);
  if (Setting.Text.empty()) return {std::string(Row.Key), Default, Meaning + " (the default)"};
  if (Setting.Accepted) return {std::string(Row.Key), std::string(Setting.Text), Meaning};
  return {std::string(Row.Key), Quoted(Setting.Text), "no integer, so the default " + Default + ": " + Meaning};
}

std::string RulesName(const PathRules& Rules) { return Rules.PosixPaths ? "POSIX" : "Windows"; }

// A module of the other system is read by that system's rules, and says so.
std::string ForeignText(const CheckReport& Report) {
  return Report.Foreign + ", which this host cannot load: its settings are read by " + RulesName(Report.Rules) +
         " rules, in which " + (Report.Rules.PosixPaths ? "\"/\" ends a folder" : "\"\\\" and \":\" end a folder") +
         (Report.Rules.PosixPaths ? "" : ", in a code page without double-byte characters");
}

// The settings as a request reads them: the module, the file, the keys of
// [config] with what each does, and every group with its masks.
void PrintSettings(const CheckReport& Report) {
  const PluginSettings& Settings = Report.Settings;
  PrintLine("Module    " + Report.ModulePath);
  if (!Report.Foreign.empty()) PrintLine("          (" + ForeignText(Report) + ")");
  PrintLine("Settings  " + Report.ConfigPath);
  if (!Report.Exists) PrintLine("          (no such file: every key has its default, and there are no groups)");

  PrintLine("");
  // Key, value as the request holds it, and what it does, in aligned columns.
  std::vector<Cells> Lines;
  for (std::size_t Key = 0; Key < ConfigKeyCount; ++Key) {
    const ConfigSetting& Row = ConfigSettings[Key];
    if (Row.Kind == ConfigKind::Text)
      Lines.push_back({std::string(Row.Key), Quoted(TextSettingOf(Settings, ConfigKey(Key))), std::string(Row.Sets)});
    else
      Lines.push_back(IntegerLine(Report, ConfigKey(Key)));
  }
  PrintLine("[config]");
  const std::string Block = AlignedLines(Lines, "  ");
  WriteOut(Block);

  PrintLine("");
  if (Settings.Groups.empty()) {
    PrintLine("[group]  no groups: every file gets " + Quoted(Settings.FallbackGroup));
  } else {
    PrintLine("[group]  " + Count(Settings.Groups.size(), "group", "groups") +
              " in file order; a file takes the last group that fits, a folder the first");
  }
  for (std::size_t GroupIndex = 0; GroupIndex < Settings.Groups.size(); ++GroupIndex) {
    const GroupEntry& Group = Settings.Groups[GroupIndex];
    PrintLine("  " + std::to_string(GroupIndex + 1) + ". " + Quoted(Group.Name) + " = " + Quoted(Group.MaskList));
    const std::vector<std::string_view> Masks = SplitMaskList(Group.MaskList);
    for (std::size_t MaskIndex = 0; MaskIndex < Masks.size(); ++MaskIndex) {
      std::string Line = "       mask " + std::to_string(MaskIndex + 1) + "  " + Quoted(Masks[MaskIndex]);
      if (const std::optional<std::string> Fault = MaskFault(Masks[MaskIndex], *Report.Rules.LeadBytes)) Line += "  MALFORMED: " + *Fault;
      PrintLine(Line);
    }
  }
}

void PrintText(const CheckReport& Report, bool WithSettings) {
  // The slips first, one a line in the form that editors and terminals
  // jump to; the file as a whole has no line.
  for (const Slip& Each : Report.Slips)
    PrintLine(Report.SettingsShown + (Each.Line == 0 ? std::string() : ":" + std::to_string(Each.Line)) + ": " +
              Each.Text);
  if (!Report.Slips.empty()) PrintLine("");
  if (WithSettings) {
    PrintSettings(Report);
    PrintLine("");
  } else {
    if (!Report.Foreign.empty()) PrintLine(Report.ModuleShown + " is " + ForeignText(Report));
    if (!Report.Exists)
      PrintLine(Report.SettingsShown + ": no such file: every key has its default, and there are no groups");
  }
  const std::string Verdict = Report.SettingsShown + ": ";
  if (Report.Slips.empty()) {
    PrintLine(Verdict + "every mask is well formed, and nothing looks like a slip.");
  } else if (Report.Malformed > 0) {
    PrintLine(Verdict + Count(Report.Slips.size(), "warning", "warnings") + "; " +
              Count(Report.Malformed, "malformed mask", "malformed masks") +
              ": while any mask is malformed, every Group request for a file fails" +
              (Report.Settings.GroupFolders ? ", and so does every one for a folder."
                                            : "; folders are not affected while " +
                                                  std::string(ConfigSettings[DirectoryKey].Key) + " is off."));
  } else {
    PrintLine(Verdict + Count(Report.Slips.size(), "warning", "warnings") + "; every mask is well formed.");
  }
}

// An integer key as written, and what its value makes of the settings.
Json IntegerJson(const CheckReport& Report, ConfigKey Key) {
  const IntegerSetting& Setting = Report.Integers[Key];
  const PluginSettings& Settings = Report.Settings;
  Json Out = Json::object();
  Out["text"] = Setting.Text.empty() ? Json(nullptr) : JsonText(Setting.Text);
  Out["accepted"] = Setting.Accepted;
  Out["value"] = Setting.Value;
  if (Key == MaxKey) {
    Out["unit limit"] = Settings.UnitLimit;
    Out["up to"] = JsonText(TopLabel(Settings));
  } else if (Key == DirectoryKey) {
    Out["on"] = Settings.GroupFolders;
  } else if (Key == ThreadsKey) {
    Out["at most"] = WalkThreads(Settings.Threads);
  }
  return Out;
}

void PrintJson(const CheckReport& Report) {
  const PluginSettings& Settings = Report.Settings;
  Json Out = Json::object();
  Out["module"] = JsonText(Report.ModulePath);
  Out["rules"] = RulesName(Report.Rules);
  Out["loaded"] = Report.Foreign.empty();
  Out["settings"] = JsonText(Report.ConfigPath);
  Out["exists"] = Report.Exists;
  Json Config = Json::object();
  for (std::size_t Key = 0; Key < ConfigKeyCount; ++Key)
    Config[std::string(ConfigSettings[Key].Key)] = ConfigSettings[Key].Kind == ConfigKind::Text
                                                       ? JsonText(TextSettingOf(Settings, ConfigKey(Key)))
                                                       : IntegerJson(Report, ConfigKey(Key));
  Out["config"] = std::move(Config);
  Json Groups = Json::array();
  for (const GroupEntry& Group : Settings.Groups) {
    Json Object = Json::object();
    Object["name"] = JsonText(Group.Name);
    Object["masks"] = Json::array();
    for (const std::string_view Mask : SplitMaskList(Group.MaskList)) {
      Json Each = Json::object();
      Each["mask"] = JsonText(Mask);
      const std::optional<std::string> Fault = MaskFault(Mask, *Report.Rules.LeadBytes);
      Each["malformed"] = Fault ? JsonText(*Fault) : Json(nullptr);
      Object["masks"].push_back(std::move(Each));
    }
    Groups.push_back(std::move(Object));
  }
  Out["groups"] = std::move(Groups);
  Json Warnings = Json::array();
  for (const Slip& Each : Report.Slips) {
    Json Object = Json::object();
    Object["line"] = Each.Line;
    Object["kind"] = std::string(Each.Kind);
    Object["text"] = JsonText(Each.Text);
    Object["as if"] = Each.AsIf;
    Warnings.push_back(std::move(Object));
  }
  Out["warnings"] = std::move(Warnings);
  WriteOut(Out.dump() + '\n');
}

}  // namespace

int RunCheck(const std::string& ModulePath, const CheckForm& Form, const PathRules& Rules, const std::string& Foreign) {
  const CheckReport Report = MakeReport(ModulePath, Form.Given, Rules, Foreign);
  if (Form.Json) PrintJson(Report);
  else PrintText(Report, Form.Settings);
  FlushOut();
  return Report.Slips.empty() ? 0 : 1;
}

}  // namespace quorvel::host
