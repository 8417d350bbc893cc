// quorvel-host: loads a content-plugin module as a file manager does, calls
// its two exports for the paths it is given and prints what a file panel
// would show. `check` shows the module's quorvel.ini as a request reads it;
// `why` shows how the Group field decides for each path given; `summary`
// what the groups make of whole trees.
#include <cstdio>
#include <string>

#include "Check.h"
#include "HostSystem.h"
#include "Options.h"
#include "PluginModule.h"
#include "Messages.h"
#include "Rows.h"
#include "Summary.h"
#include "Why.h"
#include "platform/Platform.h"

using namespace quorvel;
using namespace quorvel::host;

namespace {

// The module named with --module, else the one built beside this program.
std::optional<std::string> ModulePathOf(const Options& Given) {
  if (!Given.Module.empty()) return FullPath(Given.Module);
  const std::optional<std::string> Program = HostProgramPath();
  if (!Program) return std::nullopt;
  return PathBeside(*Program, QUORVEL_MODULE_FILE_NAME);
}

// check loads the module as every command does, so that it never passes one
// that is none. A module built for the other system cannot be loaded here:
// its settings are read by that system's rules, and check says so.
int CheckModule(const std::string& ModulePath, const Options& Given) {
  const CheckForm Form{Given.Form == OutputForm::Json, Given.Settings, Given.Module};
  if (const std::optional<std::string> Refusal = RefusedModuleFile(ModulePath)) {
    Complain(*Refusal);
    return ExitModule;
  }
  const ModuleBuild Build = ModuleBuildOf(ModulePath);
  if (IsForeign(Build)) {
    const PathRules Rules = Build.System == ModuleSystem::Windows ? WindowsPathRules() : PosixPathRules();
    return RunCheck(ModulePath, Form, Rules, Build.Words) == 0 ? ExitFine : ExitSlip;
  }
  const PluginOpening Opening = OpenPlugin(ModulePath);
  if (!Opening.Error.empty()) {
    Complain(Opening.Error);
    return ExitModule;
  }
  return RunCheck(ModulePath, Form, HostPathRules(), {}) == 0 ? ExitFine : ExitSlip;
}

// The command that Given names, run; gives the exit status.
int Run(const Options& Given) {
  if (Given.WantsHelp) {
    WriteOut(UsageText());
    return ExitFine;
  }
  if (Given.WantsVersion) {
    WriteOut("quorvel-host " QUORVEL_VERSION "\n");
    return ExitFine;
  }
  const std::optional<std::string> ModulePath = ModulePathOf(Given);
  if (!ModulePath) {
    Complain("cannot tell where this program lies; name the module with --module");
    return ExitModule;
  }
  if (Given.Run == Command::Check) return CheckModule(*ModulePath, Given);
  const PluginOpening Opening = OpenPlugin(*ModulePath);
  if (!Opening.Error.empty()) {
    Complain(Opening.Error);
    return ExitModule;
  }
  if (Given.Run == Command::Why) {
    const WhyChoice Choice{Given.Short ? WhyForm::Short : Given.Form == OutputForm::Json ? WhyForm::Json : WhyForm::Blocks,
                           Given.All, Given.Group};
    switch (RunWhy(*ModulePath, Opening.Module, Given.Paths, Choice)) {
      case WhyOutcome::Explained: return ExitFine;
      case WhyOutcome::MalformedMask: return ExitSlip;
      case WhyOutcome::ModuleDiffers: return ExitModuleDiffers;
    }
  }
  if (Given.Run == Command::Summary) {
    switch (RunSummary(*ModulePath, Opening.Module, Given.Paths, Given.Form, Given.All)) {
      case SummaryOutcome::Done: return ExitFine;
      case SummaryOutcome::NoSuchPath: return ExitNoSuchPath;
      case SummaryOutcome::Unlistable: return ExitUnlistable;
    }
  }
  return RunRows(Given, *ModulePath, Opening.Module);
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
  // Whatever the command, output that did not reach standard output fails it.
  return FinishOutput(Run(Given));
}
