#include "Rows.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "ElapsedTicker.h"
#include "HostSystem.h"
#include "Messages.h"
#include "Output.h"
#include "Walk.h"

namespace quorvel::host {

namespace {

// What the rows show, beside them, on standard error.
struct RowsSeen {
  std::size_t Rows = 0;
  std::size_t Folders = 0;      // rows of folders (of their own, in a listing)
  bool AnyOnDemand = false;
  bool AnyGroupText = false;    // a Group with a text that is not empty
  bool AnyGroupFailed = false;  // a Group request that gave no text
};

}  // namespace

int RunRows(const Options& Given, const std::string& ModulePath, const PluginModule& Plugin) {
  // A PATH that names nothing is named and left out; the others are shown.
  std::vector<Place> Places;
  bool AllThere = true;
  for (const std::string& Path : Given.Paths) {
    Place Asked{Path, FullPath(Path)};
    if (!EntryExists(Asked.Full)) {
      Complain("no such file or folder: " + Path);
      AllThere = false;
      continue;
    }
    Places.push_back(std::move(Asked));
  }

  const std::vector<OfferedField> Fields = ListOfferedFields(Plugin);
  const OfferedField GroupColumn = GroupFieldAmong(Fields);
  RowsOutput Out{Fields, Given.Form};
  RowsSeen Seen;
  UnlistedFolders Unlisted;
  ElapsedTicker Ticker(StandardErrorIsTerminal());
  // Rows streamed to the terminal that shows the ticker would run into its line.
  const bool RowsOnTicker = Given.Form != OutputForm::Table && StandardOutputIsTerminal();
  BeginRows(Out);
  // Each row is asked and put out as the listing reaches it (a reader at the
  // end of a pipe gets it at once); once standard output is lost, nothing
  // more is asked.
  const auto Answer = [&](const Place& Each, bool IsOwnFolder) {
    if (OutputLost()) return;
    Row Line{Each.Shown, {}};
    for (const OfferedField& Field : Fields) {
      FieldReply Reply = AskValue(Plugin, Each.Full, Field.Index, Given.Flags);
      Seen.AnyOnDemand = Seen.AnyOnDemand || Reply.Code == OnDemandCode;
      if (Field.Index == GroupColumn.Index) {
        Seen.AnyGroupText = Seen.AnyGroupText || (Reply.Code == StringCode && !Reply.Text.empty());
        Seen.AnyGroupFailed = Seen.AnyGroupFailed || Reply.Code == EmptyCode;
      }
      Line.Replies.push_back(std::move(Reply));
    }
    Seen.Folders += IsOwnFolder ? 1 : 0;
    Ticker.Count(++Seen.Rows, Seen.Folders);
    if (RowsOnTicker) Ticker.Clear();
    PutRow(Out, std::move(Line));
  };
  for (const Place& Each : Places) {
    const bool Folder = IsFolderPath(Each.Full);
    if (Given.List && Folder) WalkEntries(Each, Given.Recursive, Answer, Unlisted);
    else Answer(Each, Folder);
  }
  Ticker.End();
  EndRows(Out);

  // Footnotes and hints go to standard error, so that a pipe gets the rows alone.
  if (Seen.AnyOnDemand && Given.Form == OutputForm::Table)
    std::fprintf(stderr, "%s: a folder total put off until asked for; --totals asks at once.\n",
                 std::string(OnDemandMarker).c_str());
  // When every Group is empty and some request failed, the likely cause is
  // a malformed mask in the settings beside the module.
  if (Seen.Rows > 0 && !Seen.AnyGroupText && Seen.AnyGroupFailed)
    if (const std::optional<std::string> Hint = MalformedMaskHint(ModulePath)) Complain("every Group is empty: " + *Hint);
  ReportUnlisted(Unlisted, Given.All);
  if (!AllThere) return ExitNoSuchPath;
  return Unlisted.Empty() ? ExitFine : ExitUnlistable;
}

}  // namespace quorvel::host
