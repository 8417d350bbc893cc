// The rows: one for each PATH (or each entry of a folder with --list and
// --recursive), with the module's reply for every field it lists, as a file
// panel shows them.
#pragma once

#include <string>

#include "Options.h"
#include "PluginModule.h"

namespace quorvel::host {

// Asks Plugin for every field of each path of Given and prints the rows in
// Given's form, each as soon as it is answered where the form allows; then
// the footnotes and hints on standard error. Gives the exit status.
int RunRows(const Options& Given, const std::string& ModulePath, const PluginModule& Plugin);

}  // namespace quorvel::host
