/*
 * Carries the host's text to its two streams and words its longer messages. Output goes through
 * WriteOut and FlushOut, which keep the errno of the first failure until FinishOutput, called
 * last, turns it into a message and an exit status. The mask hints run CompileMask over the
 * settings' masks and take the reason from the exception it throws.
 */
#include "Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Columns.h"
#include "PluginModule.h"
#include "config/PluginSettings.h"
#include "grouping/GroupValue.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

namespace quorvel::host {

void Complain(const std::string& Message) {
  std::fprintf(stderr, "quorvel-host: %s\n", TerminalText(Message).c_str());
}

namespace {

// Why standard output first failed, an errno; 0 while nothing has. It is the
// program's record of its own standard output, which the whole process
// shares, and only the main thread writes there.
int& FirstOutputFailure() {
  static int Reason = 0;
  return Reason;
}

void NoteOutputFailure() {
  // Later failures leave the first reason in place. EIO stands in for an errno of 0, since 0 here
  // means that nothing has failed.
  if (FirstOutputFailure() == 0) FirstOutputFailure() = errno != 0 ? errno : EIO;
}

}  // namespace

void WriteOut(std::string_view Text) {
  if (Text.empty()) return;
  // Cleared first, or a stale errno from an earlier call could be recorded as the reason.
  errno = 0;
  if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size()) NoteOutputFailure();
}

// The stream's error flag stays set once raised, so an earlier failure still counts after later
// writes succeed.
bool OutputLost() { return std::ferror(stdout) != 0; }

void FlushOut() {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteOutputFailure();
}

int FinishOutput(int Status) {
  // Buffered text may fail only when it is flushed, so this comes before the test.
  FlushOut();
  if (!OutputLost()) return Status;
  const int Reason = FirstOutputFailure();
  Complain(std::string("cannot write standard output") + (Reason != 0 ? std::string(": ") + std::strerror(Reason) : ""));
  return ExitOutputLost;
}

std::optional<std::string> MaskFault(std::string_view Mask, const LeadByteSet& LeadBytes) {
  try {
    // The compiled mask is dropped; only whether this throws matters.
    CompileMask(Mask, LeadBytes);
  } catch (const EMaskException& Fault) {
    return std::string(Fault.what());
  }
  return std::nullopt;
}

std::optional<std::string> MalformedMaskHint(const std::string& ModulePath) {
  const PluginSettings Settings = ReadPluginSettingsFrom(SettingsPathOf(ModulePath));
  for (const GroupEntry& Group : Settings.Groups) {
    const std::vector<std::string_view> Masks = SplitMaskList(Group.MaskList);
    for (std::size_t Index = 0; Index < Masks.size(); ++Index)
      if (const std::optional<std::string> Fault = MaskFault(Masks[Index], UserLeadBytes()))
        return "the group " + Quoted(Group.Name) + ", mask " + std::to_string(Index + 1) + " " +
               Quoted(Masks[Index]) + ", is malformed (" + *Fault +
               "), and one malformed mask fails every Group request; quorvel-host check names them all";
  }
  return std::nullopt;
}

void ReportUnlisted(const UnlistedFolders& Unlisted, bool All) {
  const auto Named = [](const UnlistedFolders::Folder& Each) {
    return (Each.Below ? "below " : "") + Each.Shown + (Each.Reason.empty() ? std::string() : ": " + Each.Reason);
  };
  const std::vector<UnlistedFolders::Folder>& Folders = Unlisted.Folders;
  if (Folders.empty()) return;
  if (Folders.size() == 1) {
    Complain(std::string(Folders.front().Below ? "cannot list a folder " : "cannot list the folder ") +
             Named(Folders.front()));
    return;
  }
  // With 8 folders and All false, Shown is 5: the heading says "the first 5 of them", five lines
  // follow, and the last tells of "3 folders more".
  const std::size_t Shown = All ? Folders.size() : std::min(Folders.size(), UnlistedShownFirst);
  Complain(Count(Folders.size(), "folder", "folders") + " cannot be listed" +
           (Shown < Folders.size() ? ", the first " + std::to_string(Shown) + " of them:" : ":"));
  for (std::size_t Index = 0; Index < Shown; ++Index)
    std::fprintf(stderr, "  %s\n", TerminalText(Named(Folders[Index])).c_str());
  if (Shown < Folders.size())
    std::fprintf(stderr, "  and %s more (--all names every one)\n",
                 Count(Folders.size() - Shown, "folder", "folders").c_str());
}

}  // namespace quorvel::host
