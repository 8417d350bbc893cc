// quorvel-host: loads a content-plugin module as a file manager does, calls
// its two exports for the paths it is given and prints what a file panel
// would show. `check` shows the module's quorvel.ini as a request reads it;
// `why` shows how the Group field decides for each path given.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "Columns.h"
#include "ElapsedTicker.h"
#include "HostSystem.h"
#include "Output.h"
#include "PluginModule.h"
#include "Why.h"
#include "config/PathText.h"
#include "platform/Platform.h"

using namespace quorvel;
using namespace quorvel::host;

namespace {

// Exit statuses, also listed in the usage text.
enum ExitStatus : int {
  ExitFine = 0,
  ExitMalformedMask = 1,
  ExitUsage = 2,
  ExitModule = 3,
  ExitNoSuchPath = 4,
  ExitUnlistable = 5,
  ExitModuleDiffers = 6,
};

constexpr const char* UsageText =
    "Usage: quorvel-host [options] PATH...\n"
    "       quorvel-host check [--module FILE]\n"
    "       quorvel-host why [--module FILE] [--json] PATH...\n"
    "\n"
    "Loads a content-plugin module, asks it for every field it lists and prints\n"
    "one row for each PATH. `check` prints the settings in the quorvel.ini beside\n"
    "the module as a value request reads them, and names every malformed mask.\n"
    "`why` shows, for each PATH, what the Group field does with it: the folder\n"
    "test, the text matched, every mask of every group with its verdict, the\n"
    "rule that picks the group, and the module's own answer beside it.\n"
    "\n"
    "Options:\n"
    "  -m, --module FILE  the module to load (default: " QUORVEL_MODULE_FILE_NAME " beside this program)\n"
    "  -l, --list         show a folder as its entries, one row each, sorted by name\n"
    "  -r, --recursive    like --list, and every sub-folder's entries below it\n"
    "  -t, --totals       ask for folder totals at once (the flags word 0)\n"
    "      --flags N      ask with the flags word N (default 1: folder totals are\n"
    "                     put off and show as <on demand>)\n"
    "      --tsv          tab-separated values (\\\\, \\t, \\n, \\r escaped)\n"
    "      --json         a JSON array of rows with each field's code and text\n"
    "  -h, --help         this text\n"
    "      --version      the version of quorvel this host was built with\n"
    "\n"
    "Exit status: 0 done; 1 check found a malformed mask, or why met one; 2 wrong\n"
    "usage; 3 the module cannot be loaded or lacks an export; 4 a PATH does not\n"
    "exist; 5 a folder could not be listed (the other rows are shown); 6 why: the\n"
    "module answered a PATH otherwise than explained.\n";

enum class Command { Values, Check, Why };

struct Options {
  Command Run = Command::Values;
  std::string Module;
  bool List = false;
  bool Recursive = false;
  std::int32_t Flags = 1;
  OutputForm Form = OutputForm::Table;
  std::vector<std::string> Paths;
};

// Messages name paths, so they go out as the terminal can show them.
void Complain(const std::string& Message) {
  std::fprintf(stderr, "quorvel-host: %s\n", TerminalText(Message).c_str());
}

// Parses the command line into Out; false, after a message, when it is wrong.
bool ParseOptions(int Count, char** Arguments, Options& Out, bool& WantsHelp, bool& WantsVersion) {
  int Index = 1;
  if (Count > 1 && std::string_view(Arguments[1]) == "check") {
    Out.Run = Command::Check;
    Index = 2;
  } else if (Count > 1 && std::string_view(Arguments[1]) == "why") {
    Out.Run = Command::Why;
    Index = 2;
  }
  const char* const CommandName = Out.Run == Command::Check ? "check" : Out.Run == Command::Why ? "why" : nullptr;
  bool OptionsEnd = false;
  for (; Index < Count; ++Index) {
    const std::string_view Argument = Arguments[Index];
    if (OptionsEnd || Argument.empty() || Argument[0] != '-' || Argument == "-") {
      Out.Paths.emplace_back(Argument);
      continue;
    }
    // "--name=value" is the same as "--name value".
    std::string_view Name = Argument;
    std::optional<std::string> Value;
    if (const std::size_t Equals = Argument.find('='); Argument.starts_with("--") && Equals != std::string_view::npos) {
      Name = Argument.substr(0, Equals);
      Value = std::string(Argument.substr(Equals + 1));
    }
    const auto TakeValue = [&]() -> bool {
      if (Value) return true;
      if (Index + 1 >= Count) {
        Complain(std::string(Name) + " needs a value");
        return false;
      }
      Value = Arguments[++Index];
      return true;
    };
    const bool ValueMode = Out.Run == Command::Values;
    if (Name == "--") {
      OptionsEnd = true;
    } else if (Name == "-h" || Name == "--help") {
      WantsHelp = true;
    } else if (Name == "--version") {
      WantsVersion = true;
    } else if (Name == "-m" || Name == "--module") {
      if (!TakeValue()) return false;
      Out.Module = *Value;
    } else if (ValueMode && (Name == "-l" || Name == "--list")) {
      Out.List = true;
    } else if (ValueMode && (Name == "-r" || Name == "--recursive")) {
      Out.List = Out.Recursive = true;
    } else if (ValueMode && (Name == "-t" || Name == "--totals")) {
      Out.Flags = 0;
    } else if (ValueMode && Name == "--flags") {
      if (!TakeValue()) return false;
      const char* End = Value->data() + Value->size();
      const auto [Stop, Error] = std::from_chars(Value->data(), End, Out.Flags);
      if (Error != std::errc() || Stop != End) {
        Complain("--flags takes a 32-bit integer, not \"" + *Value + "\"");
        return false;
      }
    } else if (ValueMode && Name == "--tsv") {
      Out.Form = OutputForm::Tsv;
    } else if (Out.Run != Command::Check && Name == "--json") {
      Out.Form = OutputForm::Json;
    } else {
      Complain("unknown option " + std::string(Argument) + (CommandName ? std::string(" for ") + CommandName : ""));
      return false;
    }
  }
  if (WantsHelp || WantsVersion) return true;
  if (Out.Run == Command::Check && !Out.Paths.empty()) {
    Complain("check takes no paths; it reads the quorvel.ini beside the module");
    return false;
  }
  if (Out.Run != Command::Check && Out.Paths.empty()) {
    Complain("no path given (try --help)");
    return false;
  }
  return true;
}

// The module named with --module, else the one built beside this program.
std::optional<std::string> ModulePathOf(const Options& Given) {
  if (!Given.Module.empty()) return FullPath(Given.Module);
  const std::optional<std::string> Program = HostProgramPath();
  if (!Program) return std::nullopt;
  return Program->substr(0, FolderPartLength(*Program, PathSeparators(), UserLeadBytes())) +
         QUORVEL_MODULE_FILE_NAME;
}

// A path to show or to ask about, and what a child of it is called.
struct Place {
  std::string Shown;  // as the user wrote it
  std::string Full;   // as the module is asked
};

std::string ChildPath(const std::string& Folder, const std::string& Name) {
  const char Separator = ChildSeparator();
  const bool HasSeparator = !Folder.empty() && (Folder.back() == Separator || Folder.back() == '/');
  return Folder + (HasSeparator ? "" : std::string(1, Separator)) + Name;
}

// File panels sort without regard to case; byte order settles ties.
bool FoldedLess(std::string_view Left, std::string_view Right) {
  const auto Folded = [](char Byte) {
    const auto Value = static_cast<unsigned char>(Byte);
    return Value >= 'a' && Value <= 'z' ? Value - 'a' + 'A' : Value;
  };
  return std::lexicographical_compare(Left.begin(), Left.end(), Right.begin(), Right.end(),
                                      [&](char A, char B) { return Folded(A) < Folded(B); });
}

bool ComesBefore(const ListedEntry& Left, const ListedEntry& Right) {
  if (FoldedLess(Left.Name, Right.Name)) return true;
  if (FoldedLess(Right.Name, Left.Name)) return false;
  return Left.Name < Right.Name;
}

// The entries of Folder in panel order, each followed by its own entries when
// Recursive; sub-folders reached through links are shown but not entered, so
// a loop of links cannot make the listing endless. False when some folder
// could not be listed.
bool CollectEntries(const Place& Folder, bool Recursive, std::vector<Place>& Out) {
  std::optional<std::vector<ListedEntry>> Entries = ListEntries(Folder.Full);
  if (!Entries) {
    Complain("cannot list the folder " + Folder.Shown);
    return false;
  }
  std::sort(Entries->begin(), Entries->end(), ComesBefore);
  bool AllListed = true;
  for (const ListedEntry& Entry : *Entries) {
    Place Child{ChildPath(Folder.Shown, Entry.Name), ChildPath(Folder.Full, Entry.Name)};
    Out.push_back(Child);
    if (Recursive && Entry.IsOwnFolder) AllListed = CollectEntries(Child, true, Out) && AllListed;
  }
  return AllListed;
}

int RunValues(const Options& Given, const PluginModule& Plugin) {
  std::vector<Place> Places;
  for (const std::string& Path : Given.Paths) {
    Place Asked{Path, FullPath(Path)};
    if (!EntryExists(Asked.Full)) {
      Complain("no such file or folder: " + Path);
      return ExitNoSuchPath;
    }
    Places.push_back(std::move(Asked));
  }

  bool AllListed = true;
  std::vector<Place> Shown;
  for (const Place& Each : Places) {
    if (Given.List && IsFolderPath(Each.Full)) AllListed = CollectEntries(Each, Given.Recursive, Shown) && AllListed;
    else Shown.push_back(Each);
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
  const std::string Text = FormatRows(Fields, Rows, Given.Form);
  std::fwrite(Text.data(), 1, Text.size(), stdout);
  std::fflush(stdout);
  return AllListed ? ExitFine : ExitUnlistable;
}

}  // namespace

int main(int Count, char** Arguments) {
  WriteLineFeedsAsTheyStand();
  UseUsersCharacterSet();
  Options Given;
  bool WantsHelp = false, WantsVersion = false;
  if (!ParseOptions(Count, Arguments, Given, WantsHelp, WantsVersion)) {
    std::fputs("Try quorvel-host --help.\n", stderr);
    return ExitUsage;
  }
  if (WantsHelp) {
    std::fputs(UsageText, stdout);
    return ExitFine;
  }
  if (WantsVersion) {
    std::puts("quorvel-host " QUORVEL_VERSION);
    return ExitFine;
  }
  const std::optional<std::string> ModulePath = ModulePathOf(Given);
  if (!ModulePath) {
    Complain("cannot tell where this program lies; name the module with --module");
    return ExitModule;
  }
  if (Given.Run == Command::Check) {
    if (!EntryExists(*ModulePath)) {
      Complain("no module at " + *ModulePath + " (check reads the quorvel.ini beside it)");
      return ExitModule;
    }
    return RunCheck(*ModulePath) == 0 ? ExitFine : ExitMalformedMask;
  }
  const PluginOpening Opening = OpenPlugin(*ModulePath);
  if (!Opening.Error.empty()) {
    Complain(Opening.Error);
    return ExitModule;
  }
  if (Given.Run == Command::Why) {
    switch (RunWhy(*ModulePath, Opening.Module, Given.Paths, Given.Form == OutputForm::Json)) {
      case WhyOutcome::Explained: return ExitFine;
      case WhyOutcome::MalformedMask: return ExitMalformedMask;
      case WhyOutcome::ModuleDiffers: return ExitModuleDiffers;
    }
  }
  return RunValues(Given, Opening.Module);
}
