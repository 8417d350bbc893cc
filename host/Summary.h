// `summary`: what the groups make of whole trees. Every entry below each
// folder is asked for its Group, as a file manager asks, and the entries and
// the bytes that the folder walk lists are added up for each group.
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

// Walks each of Folders with the module's own folder walk, as its Size
// column's total does (links to folders are followed, and each folder is
// walked once however many links lead to it; a file given stands for
// itself), asks Plugin for the Group of every entry listed, as a file manager
// asks, and prints one row for each Group text: its files, its links to
// anything but a folder, its folders and the bytes of its files as the
// listing reports them, the most bytes first, in Form (a table, TSV or
// JSON). So the bytes of a folder are its total in the Size column, each
// counted once in the Group of its file. Entries that no path in the host's
// form can name (Windows: a name outside the ANSI code page, or below a
// folder of such a name) are counted, but their Group is not asked. The
// folders that cannot be listed are told at the end, the first few of them
// or, with AllUnlisted, every one.
SummaryOutcome RunSummary(const std::string& ModulePath, const PluginModule& Plugin,
                          const std::vector<std::string>& Folders, OutputForm Form, bool AllUnlisted);

}  // namespace quorvel::host
