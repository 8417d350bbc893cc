// The host's own messages on standard error, each on a line of its own and
// named as the host's: "quorvel-host: Message"; the exit statuses; the one
// way every count is worded; and the writing of standard output, whose
// failure is an error of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quorvel::host {

// Whatever a message holds of paths or settings goes to the terminal escaped,
// as TerminalText writes it.
void Complain(const std::string& Message);

// "1 file", "2 files": Number and the word that goes with it.
inline std::string Count(std::uint64_t Number, std::string_view One, std::string_view Many) {
  return std::to_string(Number) + ' ' + std::string(Number == 1 ? One : Many);
}

// ---- Exit statuses ---------------------------------------------------------

enum ExitStatus : int {
  ExitFine = 0,
  ExitSlip = 1,
  ExitUsage = 2,
  ExitModule = 3,
  ExitNoSuchPath = 4,
  ExitUnlistable = 5,
  ExitModuleDiffers = 6,
  ExitOutputLost = 7,
};

struct ExitStatusRow {
  ExitStatus Status;
  std::string_view Meaning;
};

// Every exit status and what it means; the usage text prints this table.
inline constexpr ExitStatusRow ExitStatuses[] = {
    {ExitFine, "done"},
    {ExitSlip, "check found a slip, or why met a malformed mask"},
    {ExitUsage, "wrong usage"},
    {ExitModule, "the module is no module file, cannot be loaded or lacks an export (check reads one built for the "
                 "other system by that system's rules)"},
    {ExitNoSuchPath, "a PATH does not exist (the other rows are shown)"},
    {ExitUnlistable, "a folder could not be listed (the rest is shown)"},
    {ExitModuleDiffers, "why: the module answered a PATH otherwise than explained"},
    {ExitOutputLost, "standard output could not be written (a full disk, a closed pipe)"},
};

// ---- Standard output -------------------------------------------------------

// Text to standard output as it stands.
void WriteOut(std::string_view Text);

// Whatever standard output holds, on its way now.
void FlushOut();

// Whether anything written to standard output so far has failed.
bool OutputLost();

// Flushes standard output. When anything written to it was lost, says so
// once with the system's reason for the first failure and gives
// ExitOutputLost; Status otherwise.
int FinishOutput(int Status);

// ---- Hints -----------------------------------------------------------------

// The plugin's own message for a malformed mask, or nothing.
std::optional<std::string> MaskFault(std::string_view Mask, const LeadByteSet& LeadBytes);

// Why Group requests under the settings beside the module at ModulePath
// fail, when a mask is malformed: the first such mask in words ("the group
// "Archives", mask 2 "[]", is malformed (...)"), that one such mask fails
// every Group request, and that check names them all. Nothing when every
// mask is well formed.
std::optional<std::string> MalformedMaskHint(const std::string& ModulePath);

// ---- Folders that cannot be listed -----------------------------------------

// The folders of a run that could not be listed, with the system's reason
// for each, told once at the end: a single one in a line of its own, more
// as one count with the first few, or every one when All.
struct UnlistedFolders {
  struct Folder {
    std::string Shown;
    std::string Reason;  // empty when the system gave none
    bool Below = false;  // the folder is one below Shown, which no path of the host names
  };
  std::vector<Folder> Folders;

  void Add(std::string Shown, std::string Reason, bool Below = false) {
    Folders.push_back({std::move(Shown), std::move(Reason), Below});
  }
  bool Empty() const { return Folders.empty(); }
};

// How many of them the report names unless asked for all.
inline constexpr std::size_t UnlistedShownFirst = 5;

// The report on standard error; nothing when Folders is empty.
void ReportUnlisted(const UnlistedFolders& Folders, bool All);

}  // namespace quorvel::host
