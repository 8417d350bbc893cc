#include "Summary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "Columns.h"
#include "ElapsedTicker.h"
#include "HostSystem.h"
#include "Json.h"
#include "Messages.h"
#include "Walk.h"
#include "config/PluginSettings.h"
#include "platform/Platform.h"
#include "plugin/PluginField.h"
#include "sizes/FolderTotal.h"
#include "sizes/FolderWalk.h"
#include "sizes/SizeValue.h"

namespace quorvel::host {

namespace {

// One Group answer and what the trees hold of it.
struct GroupTally {
  FieldReply Group;
  bool Asked = true;  // false for the entries that no path in the host's form names
  std::size_t Files = 0;
  std::size_t Links = 0;  // links to anything but a folder, which hold no bytes
  std::size_t Folders = 0;
  std::int64_t Bytes = 0;
};

enum class EntryKind { File, Link, Folder };

// The Group of every entry, asked of the module as a file manager asks, and
// the entries added up for each answer.
struct Tallies {
  const PluginModule& Plugin;
  std::int32_t GroupIndex;
  ElapsedTicker& Ticker;
  // Keyed by code and text; the code comes first, so that every Group text
  // sorts together.
  std::map<std::pair<std::int32_t, std::string>, GroupTally> Answers;
  GroupTally NotAsked{{}, false};
  std::size_t Seen = 0;
  std::size_t FoldersSeen = 0;
  UnlistedFolders Unlisted{};

  // The entry at Path, or one that no path in the host's form names (null).
  void Count(const std::string* Path, EntryKind Kind, std::int64_t Size) {
    GroupTally* Tally = &NotAsked;
    if (Path != nullptr) {
      FieldReply Group = AskValue(Plugin, *Path, GroupIndex, 1);
      const auto [Found, IsNew] = Answers.try_emplace({Group.Code, Group.Text});
      if (IsNew) Found->second.Group = std::move(Group);
      Tally = &Found->second;
    }
    switch (Kind) {
      case EntryKind::File:
        ++Tally->Files;
        Tally->Bytes = AddSize(Tally->Bytes, Size);
        break;
      case EntryKind::Link: ++Tally->Links; break;
      case EntryKind::Folder:
        ++Tally->Folders;
        ++FoldersSeen;
        break;
    }
    Ticker.Count(++Seen, FoldersSeen);
  }
};

// The entries of one tree, counted as the folder walk lists them, with the
// host's paths of the folder where the walk stands: as shown and as asked.
// Below a folder that has no path in the host's form, they are those of the
// last one that has.
struct TreeCount {
  Tallies& Counted;
  std::string Shown, Full;
  bool Named = true;  // the folder's path can be written in the host's form, and so asked for
  std::string Child{};  // the path of the entry listed
  std::size_t NameStart = 0;
  // Where the paths ended, and whether they named, in each folder above.
  struct Above {
    std::size_t ShownEnd = 0;
    std::size_t FullEnd = 0;
    bool Named = true;
  };
  std::vector<Above> Branch{};

  // An entry's path: the folder's own and a separator, then its name.
  void BeginChildPath() {
    Child = Full;
    AppendChild(Child, "");
    NameStart = Child.size();
  }

  void Entry(const FolderEntry& Listed) {
    Child.resize(NameStart);
    const std::string* Path = Named && AppendHostName(Child, Listed.Name) ? &Child : nullptr;
    if (Listed.IsFolder) Counted.Count(Path, EntryKind::Folder, 0);
    // The size that the listing reports, which a folder's total adds up; a
    // link's is 0.
    else Counted.Count(Path, Listed.IsLink ? EntryKind::Link : EntryKind::File, Listed.Size);
  }

  void Entered(std::string_view Name) {
    Branch.push_back({Shown.size(), Full.size(), Named});
    std::string HostName;
    Named = Named && AppendHostName(HostName, Name);
    if (Named) {
      AppendChild(Shown, HostName);
      AppendChild(Full, HostName);
    }
    BeginChildPath();
  }

  void Left() {
    const Above Back = Branch.back();
    Branch.pop_back();
    Shown.resize(Back.ShownEnd);
    Full.resize(Back.FullEnd);
    Named = Back.Named;
    BeginChildPath();
  }

  // A folder that cannot be listed is kept for the report, with the
  // system's reason.
  void Unlisted(SystemError Error) {
    if (!Named) Counted.Unlisted.Add(Shown, "the ANSI code page cannot hold its name", true);
    else Counted.Unlisted.Add(Shown, SystemErrorText(Error));
  }
};

// Counts every entry below the folder Top through the module's own walk, so
// that the bytes are those of the folder's total: links to folders are
// followed, and each folder is walked once, however many links lead to it.
// A folder that cannot be listed is kept in Counted.Unlisted, and a walk
// that the system had no room for is named, and ends there; the result is
// then false.
bool CountTree(Tallies& Counted, const Place& Top) {
  TreeCount Tree{Counted, Top.Shown, Top.Full};
  Tree.BeginChildPath();
  try {
    WalkFolderTree(Top.Full.c_str(), std::move(Tree));
    return true;
  } catch (const WalkRanOut& Out) {
    Complain("the walk of " + Top.Shown + " ran out: " + SystemErrorText(Out.Error) + "; its counts are short");
    return false;
  }
}

std::string GroupCell(const GroupTally& Tally) {
  if (!Tally.Asked) return "not asked";
  const FieldReply& Group = Tally.Group;
  return Group.Code == StringCode ? Quoted(Group.Text) : "no Group (code " + std::to_string(Group.Code) + ")";
}

std::string TsvGroup(const GroupTally& Tally) {
  if (!Tally.Asked) return "<not asked>";
  const FieldReply& Group = Tally.Group;
  return Group.Code == StringCode ? TsvEscaped(Group.Text) : "<code " + std::to_string(Group.Code) + ">";
}

std::string SizeText(std::int64_t Bytes, const PluginSettings& Settings) {
  const ScaledSize Scaled = ScaleSize(Bytes, SizeHexField, Settings.UnitLimit);
  return std::to_string(Scaled.Count) + ' ' + Settings.UnitLabels[static_cast<std::size_t>(Scaled.UnitIndex)];
}

}  // namespace

SummaryOutcome RunSummary(const std::string& ModulePath, const PluginModule& Plugin,
                          const std::vector<std::string>& Folders, OutputForm Form, bool AllUnlisted) {
  const std::string ConfigPath = SettingsPathOf(ModulePath);
  const PluginSettings Settings = ReadPluginSettingsFrom(ConfigPath);
  const std::int32_t GroupIndex = GroupFieldAmong(ListOfferedFields(Plugin)).Index;

  bool AllThere = true, AllWalked = true;
  ElapsedTicker Ticker(StandardErrorIsTerminal());
  Tallies Counted{Plugin, GroupIndex, Ticker, {}};
  for (const std::string& Path : Folders) {
    const Place Asked{Path, FullPath(Path)};
    if (!EntryExists(Asked.Full)) {
      Complain("no such file or folder: " + Path);
      AllThere = false;
    } else if (IsFolderPath(Asked.Full)) {
      AllWalked = CountTree(Counted, Asked) && AllWalked;
    } else {
      // A file given stands for itself, with the size that the Size column shows.
      const EntryKind Kind = IsLinkPath(Asked.Full) ? EntryKind::Link : EntryKind::File;
      Counted.Count(&Asked.Full, Kind, FileSize(Asked.Full).value_or(0));
    }
  }
  Ticker.End();

  std::vector<const GroupTally*> Rows;
  for (const auto& [Key, Tally] : Counted.Answers) Rows.push_back(&Tally);
  const GroupTally& NotAsked = Counted.NotAsked;
  const bool AnyNotAsked = NotAsked.Files + NotAsked.Links + NotAsked.Folders > 0;
  if (AnyNotAsked) Rows.push_back(&NotAsked);
  std::stable_sort(Rows.begin(), Rows.end(), [](const GroupTally* Left, const GroupTally* Right) {
    if (Left->Bytes != Right->Bytes) return Left->Bytes > Right->Bytes;
    if (Left->Files != Right->Files) return Left->Files > Right->Files;
    if (Left->Links != Right->Links) return Left->Links > Right->Links;
    return Left->Folders > Right->Folders;
  });
  GroupTally All;
  for (const GroupTally* Each : Rows) {
    All.Files += Each->Files;
    All.Links += Each->Links;
    All.Folders += Each->Folders;
    All.Bytes = AddSize(All.Bytes, Each->Bytes);
  }

  // What a row's Group means, where the table alone cannot tell: in the
  // table's report, once; the hints that matter to a script go to standard
  // error with TSV and JSON.
  const auto Holds = [&](std::int32_t Code, const std::string& Text) { return Counted.Answers.contains({Code, Text}); };
  std::vector<std::string> Notes, Hints;
  if (Holds(StringCode, "") && !Settings.GroupFolders)
    Notes.push_back("\"\": the empty Group, which every folder gets while " + Quoted(ConfigSettings[DirectoryKey].Key) +
                    " is off");
  if (Holds(StringCode, Settings.FallbackGroup))
    Notes.push_back(Quoted(Settings.FallbackGroup) + ": the fallback from " + Quoted(ConfigSettings[LastKey].Key) +
                    ", for whatever fits no group");
  if (AnyNotAsked)
    Hints.push_back("not asked: entries whose names (or folders' names) the ANSI code page cannot hold, so that no "
                    "path of this host names them; their bytes count all the same");
  if (Holds(EmptyCode, ""))
    if (const std::optional<std::string> Hint = MalformedMaskHint(ModulePath))
      Hints.push_back("some entries have no Group: " + *Hint);

  std::string Out;
  if (Form == OutputForm::Json) {
    Json Groups = Json::array();
    for (const GroupTally* Each : Rows) {
      const bool Text = Each->Asked && Each->Group.Code == StringCode;
      Json Object = Json::object();
      Object["group"] = Text ? JsonText(Each->Group.Text) : Json(nullptr);
      Object["code"] = Each->Asked ? Json(Each->Group.Code) : Json(nullptr);
      Object["files"] = Each->Files;
      Object["links"] = Each->Links;
      Object["folders"] = Each->Folders;
      Object["bytes"] = Each->Bytes;
      Groups.push_back(std::move(Object));
    }
    Json Whole = Json::object();
    Whole["groups"] = std::move(Groups);
    Whole["files"] = All.Files;
    Whole["links"] = All.Links;
    Whole["folders"] = All.Folders;
    Whole["bytes"] = All.Bytes;
    Out = Whole.dump() + '\n';
  } else if (Form == OutputForm::Tsv) {
    Out = "Group\tFiles\tLinks\tFolders\tBytes\n";
    for (const GroupTally* Each : Rows)
      Out += TsvGroup(*Each) + '\t' + std::to_string(Each->Files) + '\t' + std::to_string(Each->Links) + '\t' +
             std::to_string(Each->Folders) + '\t' + std::to_string(Each->Bytes) + '\n';
  } else {
    std::vector<Cells> Lines{{"Group", "Files", "Links", "Folders", "Bytes", "Size"}};
    for (const GroupTally* Each : Rows)
      Lines.push_back({GroupCell(*Each), std::to_string(Each->Files), std::to_string(Each->Links),
                       std::to_string(Each->Folders), std::to_string(Each->Bytes), SizeText(Each->Bytes, Settings)});
    Out = AlignedLines(Lines) + "\nIn all: " + Count(All.Files, "file", "files") + ", " +
          Count(All.Links, "link", "links") + " and " + Count(All.Folders, "folder", "folders") + ", " +
          Count(static_cast<std::uint64_t>(All.Bytes), "byte", "bytes") + " (" + SizeText(All.Bytes, Settings) +
          "), in " + Count(Rows.size(), "Group", "Groups") + ".\n";
    for (const std::string& Note : Notes) Out += TerminalText(Note) + ".\n";
    for (const std::string& Hint : Hints) Out += TerminalText(Hint) + ".\n";
  }
  WriteOut(Out);
  FlushOut();

  ReportUnlisted(Counted.Unlisted, AllUnlisted);
  if (Form != OutputForm::Table)
    for (const std::string& Hint : Hints) Complain(Hint);
  if (!AllThere) return SummaryOutcome::NoSuchPath;
  return Counted.Unlisted.Empty() && AllWalked ? SummaryOutcome::Done : SummaryOutcome::Unlistable;
}

}  // namespace quorvel::host
