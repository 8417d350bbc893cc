// The command line of quorvel-host: the command, its options and its paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Output.h"

namespace quorvel::host {

enum class Command { Values, Check, Why, Summary };

struct Options {
  Command Run = Command::Values;
  std::string Module;
  bool List = false;
  bool Recursive = false;
  std::int32_t Flags = 1;
  OutputForm Form = OutputForm::Table;
  bool Short = false;  // why: one line for each path
  bool All = false;    // why: every mask; rows and summary: every folder that cannot be listed
  std::string Group;   // why: the group whose every mask is shown; empty for none
  bool Settings = false;   // check: the settings too, after the warnings
  bool WantsHelp = false;
  bool WantsVersion = false;
  std::vector<std::string> Paths;
};

// The text of --help, made from the table of options.
std::string UsageText();

// Parses the arguments of main into Out; false, after a message on standard
// error, when they are wrong. The command is the first word that is neither
// an option nor an option's value, so options may stand on either side of
// it; short options combine (-rt, -mFILE). Options that choose one thing
// two ways (--json and --tsv, --json and --short) are refused together.
bool ParseOptions(int Count, char** Arguments, Options& Out);

}  // namespace quorvel::host
