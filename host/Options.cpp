#include "Options.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "Messages.h"
#include "config/Profile.h"

namespace quorvel::host {

namespace {

// The commands, as bits, so that an option can name those it goes with.
enum : unsigned {
  ForValues = 1,
  ForCheck = 2,
  ForWhy = 4,
  ForSummary = 8,
  ForEvery = ForValues | ForCheck | ForWhy | ForSummary,
};

struct CommandRow {
  Command Run;
  std::string_view Name;      // empty for the rows, which have no command word
  std::string_view Operands;  // as the usage names them
  unsigned Bit;
};

constexpr CommandRow Commands[] = {
    {Command::Values, {}, "PATH...", ForValues},
    {Command::Check, "check", {}, ForCheck},
    {Command::Why, "why", "PATH...", ForWhy},
    {Command::Summary, "summary", "FOLDER...", ForSummary},
};

enum class Key { Module, List, Recursive, Totals, Flags, Json, Tsv, Short, All, Group, Settings, Help, Version };

// One option of the command line. Options of one Choice decide one thing,
// so no two of them go together: the output forms are one choice, which the
// usage of each command shows. Of options that set one value, such as
// --totals and --flags, the last one given holds.
struct OptionRow {
  Key Name;
  std::string_view Long;
  char Short;               // 0 when there is none
  std::string_view Value;   // what its value is called; empty when it takes none
  std::string_view Help;    // a line feed continues it on a line of its own
  unsigned Commands;
  std::string_view Choice;  // empty when it excludes nothing
};

constexpr std::string_view FormChoice = "form";

constexpr OptionRow Table[] = {
    {Key::Module, "--module", 'm', "FILE",
     "the module to load (default: " QUORVEL_MODULE_FILE_NAME " beside this program)", ForEvery, {}},
    {Key::List, "--list", 'l', {}, "show a folder as its entries, one row each, sorted by name", ForValues, {}},
    {Key::Recursive, "--recursive", 'r', {}, "like --list, and every sub-folder's entries below it", ForValues, {}},
    {Key::Totals, "--totals", 't', {}, "ask for folder totals at once (the flags word 0)", ForValues, {}},
    {Key::Flags, "--flags", 0, "N",
     "ask with the flags word N, decimal or 0x hexadecimal (default\n1: folder totals are put off and show as <on demand>)", ForValues, {}},
    {Key::Json, "--json", 0, {}, "JSON: rows with each field's code and text; with check,\nwhy and summary what they show",
     ForEvery, FormChoice},
    {Key::Tsv, "--tsv", 0, {}, "tab-separated values (\\\\, \\t, \\n, \\r escaped)", ForValues | ForSummary, FormChoice},
    {Key::Short, "--short", 0, {}, "why: one line for each PATH, its group and what won it", ForWhy, FormChoice},
    {Key::All, "--all", 'a', {},
     "why: every mask of every group, and why each that does not\nfit misses; rows and summary: every folder that cannot be\nlisted, not the first few",
     ForValues | ForWhy | ForSummary, {}},
    {Key::Group, "--group", 'g', "NAME", "why: every mask of the group NAME, as --all shows them", ForWhy, {}},
    {Key::Settings, "--settings", 0, {}, "check: every setting and mask as a request reads them,\nafter the warnings",
     ForCheck, {}},
    {Key::Help, "--help", 'h', {}, "this text", ForEvery, {}},
    {Key::Version, "--version", 0, {}, "the version of quorvel this host was built with", ForEvery, {}},
};

const CommandRow& RowOf(Command Run) {
  return *std::find_if(std::begin(Commands), std::end(Commands), [&](const CommandRow& Each) { return Each.Run == Run; });
}

// How the usage and the help name an option: "-m, --module FILE".
std::string Synopsis(const OptionRow& Option) {
  std::string Text = Option.Short != 0 ? std::string{'-', Option.Short, ',', ' '} : std::string(4, ' ');
  Text += Option.Long;
  if (!Option.Value.empty()) {
    Text += ' ';
    Text += Option.Value;
  }
  return Text;
}

// "quorvel-host why [--module FILE] [--json|--short] PATH...": the module
// and the output forms that the command takes.
std::string UsageLine(const CommandRow& Each) {
  std::string Line = "quorvel-host ";
  if (Each.Name.empty()) {
    Line += "[options] ";
  } else {
    Line += Each.Name;
    Line += " [--module FILE] ";
    std::string Forms;
    for (const OptionRow& Option : Table) {
      if (Option.Choice != FormChoice || (Option.Commands & Each.Bit) == 0) continue;
      Forms += Forms.empty() ? '[' : '|';
      Forms += Option.Long;
    }
    if (!Forms.empty()) Line += Forms + "] ";
  }
  Line += Each.Operands;
  while (Line.ends_with(' ')) Line.pop_back();
  return Line;
}

// How a message names a command: the rows have no command word.
std::string CommandName(const CommandRow& Each) {
  return Each.Name.empty() ? std::string("the rows (quorvel-host PATH...)") : std::string(Each.Name);
}

// The commands of Bits, as "why", "the rows (...) and summary".
std::string CommandsOf(unsigned Bits) {
  std::vector<std::string> Names;
  for (const CommandRow& Each : Commands)
    if ((Bits & Each.Bit) != 0) Names.push_back(CommandName(Each));
  std::string Text;
  for (std::size_t Index = 0; Index < Names.size(); ++Index)
    Text += (Index == 0 ? "" : Index + 1 == Names.size() ? " and " : ", ") + Names[Index];
  return Text;
}

std::optional<Command> CommandNamed(std::string_view Word) {
  for (const CommandRow& Each : Commands)
    if (!Each.Name.empty() && Word == Each.Name) return Each.Run;
  return std::nullopt;
}

const OptionRow* LongOption(std::string_view Name) {
  for (const OptionRow& Option : Table)
    if (Option.Long == Name) return &Option;
  return nullptr;
}

const OptionRow* ShortOption(char Short) {
  for (const OptionRow& Option : Table)
    if (Option.Short != 0 && Option.Short == Short) return &Option;
  return nullptr;
}

// One option as given: its entry of the table, its value, and how the user
// wrote it.
struct GivenOption {
  const OptionRow* Row;
  std::string Value;
  // Messages quote this, so a misplaced -t is reported as -t and not as --totals; for --flags=5 it
  // holds only --flags.
  std::string Written;
};

// Reads every option of the arguments into Given and every other word into
// Out's command and paths; the options are judged once the command is known.
bool ReadArguments(int Count, char** Arguments, Options& Out, std::vector<GivenOption>& Given) {
  bool OptionsEnd = false, CommandSeen = false;
  for (int Index = 1; Index < Count; ++Index) {
    const std::string_view Argument = Arguments[Index];
    if (OptionsEnd || Argument.empty() || Argument[0] != '-' || Argument == "-") {
      const std::optional<Command> Named = OptionsEnd ? std::nullopt : CommandNamed(Argument);
      if (Named && !CommandSeen && Out.Paths.empty()) {
        Out.Run = *Named;
        CommandSeen = true;
      } else {
        Out.Paths.emplace_back(Argument);
      }
      continue;
    }
    if (Argument == "--") {
      OptionsEnd = true;
      continue;
    }
    // The value of an option that takes one: after "=", the rest of a short
    // cluster, or the next argument.
    const auto TakeValue = [&](bool Joined, std::string_view Inline, GivenOption& Option) {
      if (Joined) {
        Option.Value = std::string(Inline);
        return true;
      }
      if (Index + 1 >= Count) {
        Complain(Option.Written + " needs a value");
        return false;
      }
      Option.Value = Arguments[++Index];
      return true;
    };
    if (Argument.starts_with("--")) {
      const std::size_t Equals = Argument.find('=');
      const std::string_view Name = Argument.substr(0, Equals);
      const OptionRow* Row = LongOption(Name);
      if (Row == nullptr) {
        Complain("unknown option " + std::string(Argument));
        return false;
      }
      GivenOption Option{Row, {}, std::string(Name)};
      if (!Row->Value.empty()) {
        const bool Joined = Equals != std::string_view::npos;
        if (!TakeValue(Joined, Joined ? Argument.substr(Equals + 1) : std::string_view(), Option)) return false;
      } else if (Equals != std::string_view::npos) {
        Complain(Option.Written + " takes no value");
        return false;
      }
      Given.push_back(std::move(Option));
      continue;
    }
    // Short options, one or several in one word: -rt, -m FILE, -mFILE.
    for (std::size_t At = 1; At < Argument.size(); ++At) {
      const OptionRow* Row = ShortOption(Argument[At]);
      if (Row == nullptr) {
        std::string Message = "unknown option -";
        Message += Argument[At];
        if (Argument.size() > 2) Message += " in " + std::string(Argument);
        Complain(Message);
        return false;
      }
      GivenOption Option{Row, {}, std::string{'-', Argument[At]}};
      if (!Row->Value.empty()) {
        const bool Joined = At + 1 < Argument.size();
        if (!TakeValue(Joined, Joined ? Argument.substr(At + 1) : std::string_view(), Option)) return false;
        Given.push_back(std::move(Option));
        break;
      }
      Given.push_back(std::move(Option));
    }
  }
  return true;
}

// Two options of one choice, named in the table's order: "why takes --json
// or --short, not both".
bool RefuseTwoChoices(const std::vector<GivenOption>& Given, const CommandRow& Run) {
  for (const OptionRow& First : Table) {
    if (First.Choice.empty()) continue;
    const auto WasGiven = [&](const OptionRow& Row) {
      return std::any_of(Given.begin(), Given.end(), [&](const GivenOption& Each) { return Each.Row == &Row; });
    };
    if (!WasGiven(First)) continue;
    for (const OptionRow* Second = &First + 1; Second != std::end(Table); ++Second) {
      if (Second->Choice != First.Choice || !WasGiven(*Second)) continue;
      Complain((Run.Name.empty() ? std::string("give ") : std::string(Run.Name) + " takes ") + std::string(First.Long) +
               " or " + std::string(Second->Long) + ", not both");
      return true;
    }
  }
  return false;
}

}  // namespace

std::string UsageText() {
  std::string Text;
  for (const CommandRow& Each : Commands)
    Text += (Text.empty() ? "Usage: " : "       ") + UsageLine(Each) + "\n";
  Text +=
      "\n"
      "Loads a content-plugin module, asks it for every field it lists and prints\n"
      "one row for each PATH. `check` names every likely slip in the quorvel.ini\n"
      "beside the module with its line, and with --settings shows the settings as\n"
      "a value request reads them. `why` shows, for each PATH, what the Group field\n"
      "does with it: the answer beside the module's own, the rule that picks the\n"
      "group, the folder test and the text matched, and each group in one line\n"
      "(with --all or --group, every mask with its verdict). `summary` walks\n"
      "each FOLDER's whole tree as the module's folder total does, asks the\n"
      "module for the Group of every entry and shows, for each group, its files,\n"
      "links, folders and bytes, the most bytes first; the bytes in all are the\n"
      "Size column's total.\n"
      "\n"
      "Options may stand before or after the command, and short ones combine\n"
      "(-rt). A PATH named check, why or summary is written ./check, or after --.\n"
      "\n"
      "Options:\n";
  std::size_t Width = 0;
  for (const OptionRow& Option : Table) Width = std::max(Width, Synopsis(Option).size());
  const std::string Indent(2 + Width + 2, ' ');
  for (const OptionRow& Option : Table) {
    std::string Name = Synopsis(Option);
    Name.resize(Width, ' ');
    Text += "  " + Name + "  ";
    for (const char Byte : Option.Help) Text += Byte == '\n' ? "\n" + Indent : std::string(1, Byte);
    Text += '\n';
  }
  Text += "\nExit status:\n";
  for (const ExitStatusRow& Each : ExitStatuses)
    Text += "  " + std::to_string(Each.Status) + "  " + std::string(Each.Meaning) + "\n";
  return Text;
}

bool ParseOptions(int Count, char** Arguments, Options& Out) {
  std::vector<GivenOption> Given;
  if (!ReadArguments(Count, Arguments, Out, Given)) return false;
  const CommandRow& Run = RowOf(Out.Run);
  for (const GivenOption& Option : Given) {
    if ((Option.Row->Commands & Run.Bit) == 0) {
      Complain(Option.Written + " goes with " + CommandsOf(Option.Row->Commands) + ", not with " + CommandName(Run));
      return false;
    }
    switch (Option.Row->Name) {
      case Key::Help: Out.WantsHelp = true; break;
      case Key::Version: Out.WantsVersion = true; break;
      case Key::Module: Out.Module = Option.Value; break;
      case Key::List: Out.List = true; break;
      case Key::Recursive: Out.List = Out.Recursive = true; break;
      case Key::Totals: Out.Flags = 0; break;
      case Key::Tsv: Out.Form = OutputForm::Tsv; break;
      case Key::Json: Out.Form = OutputForm::Json; break;
      case Key::Short: Out.Short = true; break;
      case Key::All: Out.All = true; break;
      case Key::Group: Out.Group = Option.Value; break;
      case Key::Settings: Out.Settings = true; break;
      case Key::Flags: {
        // Read as quorvel.ini reads its integers.
        const std::optional<std::int32_t> Flags = ParseProfileInteger(Option.Value);
        if (!Flags) {
          Complain(Option.Written + " takes a 32-bit integer, decimal or 0x hexadecimal as in quorvel.ini, not \"" +
                   Option.Value + "\"");
          return false;
        }
        Out.Flags = *Flags;
        break;
      }
    }
  }
  if (Out.WantsHelp || Out.WantsVersion) return true;
  if (RefuseTwoChoices(Given, Run)) return false;
  if (Out.Run == Command::Check && !Out.Paths.empty()) {
    Complain("check takes no paths; it reads the quorvel.ini beside the module");
    return false;
  }
  if (Out.Run != Command::Check && Out.Paths.empty()) {
    Complain("no path given");
    return false;
  }
  return true;
}

}  // namespace quorvel::host
