// quorvel-host: loads a content-plugin module as a file manager does, calls
// its two exports for the paths it is given and prints what a file panel
// would show. `check` shows the module's quorvel.ini as a request reads it;
// `why` shows how the Group field decides for each path given; `summary`
// what the groups make of whole trees.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "ElapsedTicker.h"
#include "HostSystem.h"
#include "Options.h"
#include "Output.h"
#include "PluginModule.h"
#include "Summary.h"
#include "Messages.h"
#include "Walk.h"
#include "Why.h"
#include "platform/Platform.h"

using namespace quorvel;
using namespace quorvel::host;

namespace {

// Exit statuses, also listed in the usage text.
enum ExitStatus : int {
  ExitFine = 0,
  ExitMalformedMask = 1,  // or another slip that check names
  ExitUsage = 2,
  ExitModule = 3,
  ExitNoSuchPath = 4,
  ExitUnlistable = 5,
  ExitModuleDiffers = 6,
};

// The module named with --module, else the one built beside this program.
std::optional<std::string> ModulePathOf(const Options& Given) {
  if (!Given.Module.empty()) return FullPath(Given.Module);
  const std::optional<std::string> Program = HostProgramPath();
  if (!Program) return std::nullopt;
  return PathBeside(*Program, QUORVEL_MODULE_FILE_NAME);
}

// The Group field's place among the offered fields, by its name.
std::optional<std::size_t> GroupColumn(const std::vector<OfferedField>& Fields) {
  for (std::size_t Index = 0; Index < Fields.size(); ++Index)
    if (Fields[Index].Name == "Group") return Index;
  return std::nullopt;
}

// When every row's Group is empty and some request failed, the likely cause
// is a malformed mask in the settings beside the module: one hint names the
// first and `check`.
void HintAtMalformedMask(const std::string& ModulePath, const std::vector<OfferedField>& Fields,
                         const std::vector<Row>& Rows) {
  const std::optional<std::size_t> Column = GroupColumn(Fields);
  if (!Column || Rows.empty()) return;
  bool AnyFailed = false;
  for (const Row& Each : Rows) {
    const FieldReply& Reply = Each.Replies[*Column];
    if (Reply.Code == StringCode && !Reply.Text.empty()) return;
    AnyFailed = AnyFailed || Reply.Code == EmptyCode;
  }
  if (!AnyFailed) return;
  if (const std::optional<std::string> Fault = FirstMalformedMask(ModulePath))
    Complain("every Group is empty: " + *Fault +
             ", and one malformed mask fails every Group request; quorvel-host check names them all");
}

int RunValues(const Options& Given, const std::string& ModulePath, const PluginModule& Plugin) {
  // A PATH that names nothing is named and left out; the others are shown.
  std::vector<Place> Places;
  bool AllThere = true;
  for (const std::string& Path : Given.Paths) {
    Place Asked{Path, FullPath(Path)};
    if (!EntryExists(Asked.Full)) {
      Complain("no such file or folder: " + Path);
      AllThere = false;
      continue;
    }
    Places.push_back(std::move(Asked));
  }

  bool AllListed = true;
  std::vector<Place> Shown;
  for (const Place& Each : Places) {
    if (Given.List && IsFolderPath(Each.Full))
      AllListed = WalkEntries(Each, Given.Recursive, [&](const Place& Entry) { Shown.push_back(Entry); }) && AllListed;
    else
      Shown.push_back(Each);
  }

  const std::vector<OfferedField> Fields = ListOfferedFields(Plugin);
  std::vector<Row> Rows;
  {
    ElapsedTicker Ticker(StandardErrorIsTerminal());
    for (const Place& Each : Shown) {
      Row Line{Each.Shown, {}};
      for (const OfferedField& Field : Fields) {
        TickedRequest Request(Ticker);
        Line.Replies.push_back(AskValue(Plugin, Each.Full, Field.Index, Given.Flags));
      }
      Rows.push_back(std::move(Line));
    }
  }
  // With no row a table shows nothing, but TSV and JSON keep their form: a
  // script gets the header, or "[]".
  if (!Rows.empty() || Given.Form != OutputForm::Table) {
    const std::string Text = FormatRows(Fields, Rows, Given.Form);
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fflush(stdout);
  }
  // Footnotes and hints go to standard error, so that a pipe gets the rows alone.
  const bool AnyOnDemand = std::any_of(Rows.begin(), Rows.end(), [](const Row& Each) {
    return std::any_of(Each.Replies.begin(), Each.Replies.end(),
                       [](const FieldReply& Reply) { return Reply.Code == OnDemandCode; });
  });
  if (AnyOnDemand && Given.Form == OutputForm::Table)
    std::fprintf(stderr, "%s: a folder total put off until asked for; --totals asks at once.\n",
                 std::string(OnDemandMarker).c_str());
  HintAtMalformedMask(ModulePath, Fields, Rows);
  if (!AllThere) return ExitNoSuchPath;
  return AllListed ? ExitFine : ExitUnlistable;
}

// check loads the module as every command does, so that it never passes one
// that is none. A module built for the other system cannot be loaded here:
// its settings are read by that system's rules, and check says so.
int CheckModule(const std::string& ModulePath, bool AsJson) {
  if (const std::optional<std::string> Refusal = RefusedModuleFile(ModulePath)) {
    Complain(*Refusal);
    return ExitModule;
  }
  const ModuleBuild Build = ModuleBuildOf(ModulePath);
  if (IsForeign(Build)) {
    const PathRules Rules = Build.System == ModuleSystem::Windows ? WindowsPathRules() : PosixPathRules();
    return RunCheck(ModulePath, AsJson, Rules, Build.Words) == 0 ? ExitFine : ExitMalformedMask;
  }
  const PluginOpening Opening = OpenPlugin(ModulePath);
  if (!Opening.Error.empty()) {
    Complain(Opening.Error);
    return ExitModule;
  }
  return RunCheck(ModulePath, AsJson, HostPathRules(), {}) == 0 ? ExitFine : ExitMalformedMask;
}

}  // namespace

int main(int Count, char** Arguments) {
  WriteLineFeedsAsTheyStand();
  UseUsersCharacterSet();
  Options Given;
  if (!ParseOptions(Count, Arguments, Given)) {
    std::fputs("Try quorvel-host --help.\n", stderr);
    return ExitUsage;
  }
  if (Given.WantsHelp) {
    std::fputs(UsageText().c_str(), stdout);
    return ExitFine;
  }
  if (Given.WantsVersion) {
    std::puts("quorvel-host " QUORVEL_VERSION);
    return ExitFine;
  }
  const std::optional<std::string> ModulePath = ModulePathOf(Given);
  if (!ModulePath) {
    Complain("cannot tell where this program lies; name the module with --module");
    return ExitModule;
  }
  if (Given.Run == Command::Check) return CheckModule(*ModulePath, Given.Form == OutputForm::Json);
  const PluginOpening Opening = OpenPlugin(*ModulePath);
  if (!Opening.Error.empty()) {
    Complain(Opening.Error);
    return ExitModule;
  }
  if (Given.Run == Command::Why) {
    const WhyForm Form = Given.Short ? WhyForm::Short : Given.Form == OutputForm::Json ? WhyForm::Json : WhyForm::Blocks;
    switch (RunWhy(*ModulePath, Opening.Module, Given.Paths, Form)) {
      case WhyOutcome::Explained: return ExitFine;
      case WhyOutcome::MalformedMask: return ExitMalformedMask;
      case WhyOutcome::ModuleDiffers: return ExitModuleDiffers;
    }
  }
  if (Given.Run == Command::Summary) {
    switch (RunSummary(*ModulePath, Opening.Module, Given.Paths, Given.Form)) {
      case SummaryOutcome::Done: return ExitFine;
      case SummaryOutcome::NoSuchPath: return ExitNoSuchPath;
      case SummaryOutcome::Unlistable: return ExitUnlistable;
    }
  }
  return RunValues(Given, *ModulePath, Opening.Module);
}
