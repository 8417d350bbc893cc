// `summary`: what the groups make of whole trees. Every entry below each
// folder is asked for its Group and its size, as a file manager asks, and
// the answers are added up for each group.
#pragma once

#include <string>
#include <vector>

#include "Output.h"
#include "PluginModule.h"

namespace quorvel::host {

enum class SummaryOutcome {
  Done,
  NoSuchPath,  // some folder named nothing; the others are counted
  Unlistable,  // some folder of a tree could not be listed; the rest is counted
};

// Walks each of Folders as `--recursive` does (links to folders are counted
// as folders, not entered; a file given stands for itself), asks Plugin for
// the Group of every entry and its size, and prints one row for each Group
// text: its files, its folders and the bytes of its files, the most bytes
// first, in Form (a table, TSV or JSON). A folder's size is put off, as a
// file manager's first request leaves it, so its bytes are those of the
// files below it, each counted once in its own group. Sizes are asked of a
// copy of the module beside a quorvel.ini of its own that keeps every size
// in bytes, so that no byte is lost to a unit; when the copy cannot be
// loaded, Plugin's own size texts are taken, and standard error says so.
SummaryOutcome RunSummary(const std::string& ModulePath, const PluginModule& Plugin,
                          const std::vector<std::string>& Folders, OutputForm Form);

}  // namespace quorvel::host
