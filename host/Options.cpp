/*
 * Turns the words of main's argument array into an Options value in two passes. The first sorts
 * them into a command, paths and a list of options as given; the second applies that list in
 * order, since which options are allowed depends on a command that may come after them. Rules that
 * join options with paths are tested last, when everything has been read. The first fault ends the
 * parse with one message and false, and Out may then be partly filled.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "Walk.h"

namespace quorvel::host {

// QUORVEL_MODULE_FILE_NAME is joined in by literal concatenation, so it must expand to a string
// literal. The parser does not read this text: a changed option has to be changed here as well.
const char* const UsageText =
    "Usage: quorvel-host [options] PATH...\n"
    "       quorvel-host check [--module FILE] [--json]\n"
    "       quorvel-host why [--module FILE] [--json|--short] PATH...\n"
    "       quorvel-host summary [--module FILE] [--json|--tsv] FOLDER...\n"
    "\n"
    "Loads a content-plugin module, asks it for every field it lists and prints\n"
    "one row for each PATH. `check` prints the settings in the quorvel.ini beside\n"
    "the module as a value request reads them, and names every likely slip in\n"
    "the file with its line. `why` shows, for each PATH, what the Group field\n"
    "does with it: the folder test, the text matched, every mask of every group\n"
    "with its verdict, the rule that picks the group, and the module's own answer\n"
    "beside it. `summary` asks the module for the Group and the size of every\n"
    "entry in each FOLDER's whole tree and shows, for each group, its files,\n"
    "folders and bytes, the most bytes first.\n"
    "\n"
    "Options may stand before or after the command, and short ones combine\n"
    "(-rt). A PATH named check, why or summary is written ./check, or after --.\n"
    "\n"
    "Options:\n"
    "  -m, --module FILE  the module to load (default: " QUORVEL_MODULE_FILE_NAME " beside this program)\n"
    "  -l, --list         show a folder as its entries, one row each, sorted by name\n"
    "  -r, --recursive    like --list, and every sub-folder's entries below it\n"
    "  -t, --totals       ask for folder totals at once (the flags word 0)\n"
    "      --flags N      ask with the flags word N (default 1: folder totals are\n"
    "                     put off and show as <on demand>)\n"
    "      --tsv          tab-separated values (\\\\, \\t, \\n, \\r escaped)\n"
    "      --json         JSON: rows with each field's code and text; with check,\n"
    "                     why and summary what they show\n"
    "      --short        why: one line for each PATH, its group and what won it\n"
    "  -h, --help         this text\n"
    "      --version      the version of quorvel this host was built with\n"
    "\n"
    "Exit status: 0 done; 1 check found a slip, or why met a malformed mask; 2\n"
    "wrong usage; 3 the module cannot be loaded or lacks an export; 4 a PATH does\n"
    "not exist (the other rows are shown); 5 a folder could not be listed (the\n"
    "other rows are shown); 6 why: the module answered a PATH otherwise than\n"
    "explained.\n";

namespace {

// Gives the word that both recognises a command and names it in messages. Values has no word and
// yields null, so a caller must test the result before making a string of it.
constexpr const char* CommandName(Command Run) {
  switch (Run) {
    case Command::Check: return "check";
    case Command::Why: return "why";
    case Command::Summary: return "summary";
    case Command::Values: break;
  }
  return nullptr;
}

std::optional<Command> CommandNamed(std::string_view Word) {
  // Values is left out because its name is null, and comparing a string_view with a null pointer
  // is undefined.
  for (Command Each : {Command::Check, Command::Why, Command::Summary})
    if (Word == CommandName(Each)) return Each;
  return std::nullopt;
}

// GivenOption keeps views of these literals, which live as long as the program. A new long option
// needs an entry here, a place in TakesOption and a branch in ParseOptions.
constexpr std::string_view LongNames[] = {"--help", "--version", "--module", "--list", "--recursive",
                                          "--totals", "--flags",   "--tsv",    "--json", "--short"};

// The options each command takes, by their long names; --help, --version and
// --module go with every one.
bool TakesOption(Command Run, std::string_view Name) {
  if (Name == "--help" || Name == "--version" || Name == "--module") return true;
  switch (Run) {
    case Command::Values:
      return Name == "--list" || Name == "--recursive" || Name == "--totals" || Name == "--flags" ||
             Name == "--tsv" || Name == "--json";
    case Command::Check: return Name == "--json";
    case Command::Why: return Name == "--json" || Name == "--short";
    case Command::Summary: return Name == "--json" || Name == "--tsv";
  }
  return false;
}

// The long name of a short option, or nothing.
std::optional<std::string_view> LongName(char Short) {
  // Mapping to the long name first lets TakesOption and ParseOptions handle -l and --list as one
  // option.
  switch (Short) {
    case 'h': return "--help";
    case 'm': return "--module";
    case 'l': return "--list";
    case 'r': return "--recursive";
    case 't': return "--totals";
    default: return std::nullopt;
  }
}

// One option as given: its long name, its value, and how the user wrote it.
struct GivenOption {
  std::string_view Name;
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
    // An empty word and a lone "-" count as paths. The empty test must come before Argument[0] is
    // read.
    if (OptionsEnd || Argument.empty() || Argument[0] != '-' || Argument == "-") {
      const std::optional<Command> Named = OptionsEnd ? std::nullopt : CommandNamed(Argument);
      // Only the first plain word can be the command: "check why" runs check with the path why,
      // while "a check" gives two paths.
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
    const auto TakeValue = [&](std::optional<std::string_view> Inline, GivenOption& Option) {
      // A value that is present but empty still counts, so "--module=" does not take the next
      // word.
      if (Inline) {
        Option.Value = std::string(*Inline);
        return true;
      }
      if (Index + 1 >= Count) {
        Complain(Option.Written + " needs a value");
        return false;
      }
      // Moving Index on keeps the loop from reading the value again as a path or option. The word
      // is taken whatever it looks like: "-m --json" makes --json the module.
      Option.Value = Arguments[++Index];
      return true;
    };
    if (Argument.starts_with("--")) {
      const std::size_t Equals = Argument.find('=');
      // Without "=" Equals is npos and the whole word is the name. Names must match in full;
      // "--rec" is unknown.
      const std::string_view Name = Argument.substr(0, Equals);
      const auto Known = std::find(std::begin(LongNames), std::end(LongNames), Name);
      if (Known == std::end(LongNames)) {
        Complain("unknown option " + std::string(Argument));
        return false;
      }
      GivenOption Option{*Known, {}, std::string(Name)};
      if (Name == "--module" || Name == "--flags") {
        // The split is at the first "=", so "--module=a=b" gives the value "a=b".
        const std::optional<std::string_view> Inline =
            Equals == std::string_view::npos ? std::nullopt : std::optional(Argument.substr(Equals + 1));
        if (!TakeValue(Inline, Option)) return false;
      } else if (Equals != std::string_view::npos) {
        Complain(Option.Written + " takes no value");
        return false;
      }
      Given.push_back(std::move(Option));
      continue;
    }
    // Short options, one or several in one word: -rt, -m FILE, -mFILE.
    for (std::size_t At = 1; At < Argument.size(); ++At) {
      const std::optional<std::string_view> Name = LongName(Argument[At]);
      if (!Name) {
        Complain("unknown option -" + std::string(1, Argument[At]) +
                 (Argument.size() > 2 ? " in " + std::string(Argument) : ""));
        return false;
      }
      GivenOption Option{*Name, {}, "-" + std::string(1, Argument[At])};
      if (*Name == "--module") {
        // The rest of the word belongs to -m: "-rmFILE" is -r and then the module FILE, and "-mr"
        // names a module r. With -m last in the word, the next argument is taken.
        const std::optional<std::string_view> Inline =
            At + 1 < Argument.size() ? std::optional(Argument.substr(At + 1)) : std::nullopt;
        if (!TakeValue(Inline, Option)) return false;
        Given.push_back(std::move(Option));
        // The remaining letters were the value and must not be read as options.
        break;
      }
      Given.push_back(std::move(Option));
    }
  }
  return true;
}

}  // namespace

// Out should come in with its defaults: paths are appended to it, and one already there would keep
// a command word from being recognised.
bool ParseOptions(int Count, char** Arguments, Options& Out) {
  std::vector<GivenOption> Given;
  if (!ReadArguments(Count, Arguments, Out, Given)) return false;
  // Options apply in the order given, so the later one wins: "--json --tsv" leaves Tsv, and
  // "--totals --flags 1" leaves Flags at 1.
  for (const GivenOption& Option : Given) {
    // This applies even beside --help: "check --list --help" is refused.
    if (!TakesOption(Out.Run, Option.Name)) {
      const char* Name = CommandName(Out.Run);
      Complain("unknown option " + Option.Written + (Name ? std::string(" for ") + Name : std::string()));
      return false;
    }
    if (Option.Name == "--help") Out.WantsHelp = true;
    else if (Option.Name == "--version") Out.WantsVersion = true;
    else if (Option.Name == "--module") Out.Module = Option.Value;
    else if (Option.Name == "--list") Out.List = true;
    else if (Option.Name == "--recursive") Out.List = Out.Recursive = true;
    else if (Option.Name == "--totals") Out.Flags = 0;
    else if (Option.Name == "--tsv") Out.Form = OutputForm::Tsv;
    else if (Option.Name == "--json") Out.Form = OutputForm::Json;
    else if (Option.Name == "--short") Out.Short = true;
    else if (Option.Name == "--flags") {
      const char* End = Option.Value.data() + Option.Value.size();
      const auto [Stop, Error] = std::from_chars(Option.Value.data(), End, Out.Flags);
      // from_chars reads decimal digits with an optional minus sign and skips no spaces. The error
      // test catches "", "x" and 2147483648, which is out of range; the test of Stop catches "5x",
      // where only the 5 was read.
      if (Error != std::errc() || Stop != End) {
        Complain("--flags takes a 32-bit integer, not \"" + Option.Value + "\"");
        return false;
      }
    }
  }
  // Leaving here lets --help and --version work without a path.
  if (Out.WantsHelp || Out.WantsVersion) return true;
  // TakesOption lets --short through for why alone, so Run needs no test here.
  if (Out.Short && Out.Form == OutputForm::Json) {
    Complain("why takes --json or --short, not both");
    return false;
  }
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

}  // namespace quorvel::host
