#include "Summary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "Check.h"
#include "Columns.h"
#include "ElapsedTicker.h"
#include "HostSystem.h"
#include "Json.h"
#include "Walk.h"
#include "config/PathText.h"
#include "config/PluginSettings.h"
#include "plugin/PluginField.h"
#include "sizes/SizeValue.h"

namespace quorvel::host {

namespace {

namespace fs = std::filesystem;

// One Group answer and what the tree holds of it.
struct GroupTally {
  FieldReply Group;
  std::size_t Files = 0;
  std::size_t Folders = 0;
  std::int64_t Bytes = 0;
  std::size_t Unsized = 0;  // files whose size the module did not give
};

// A folder made for the run and removed with everything in it at the end.
struct ScratchFolder {
  fs::path Path;
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code Ignored;
    if (!Path.empty()) fs::remove_all(Path, Ignored);
  }
};

// A copy of the module whose quorvel.ini keeps every size in plain bytes:
// its Size (Hex) answers are exact byte counts, worked out by the module's
// own code. The folder is declared first, so the module is unloaded before
// the folder goes.
struct ByteCounter {
  ScratchFolder Folder;
  PluginModule Module;
  std::int32_t SizeField = SizeHexField;
  std::string Error;  // why there is no copy; then Module is not loaded
};

void MakeByteCounter(const std::string& ModulePath, ByteCounter& Out) {
  std::error_code Error;
  // Paths go to and from the library through the system's own form, which
  // the module's loader and the host's other calls take.
  const fs::path Original = LibraryPath(ModulePath);
  const fs::path Temporary = fs::temp_directory_path(Error);
  if (Error) {
    Out.Error = "no folder for temporary files: " + Error.message();
    return;
  }
  Out.Folder.Path = Temporary / ("quorvel-summary-" + std::to_string(std::random_device{}()));
  fs::create_directories(Out.Folder.Path, Error);
  // Another file name, so that no loader takes it for the module already loaded.
  fs::path Copy = Out.Folder.Path / "quorvel-bytes";
  Copy += Original.extension();
  if (!Error) fs::copy_file(Original, Copy, Error);
  if (Error) {
    Out.Error = "cannot copy the module into " + SystemPath(Out.Folder.Path) + ": " + Error.message();
    return;
  }
  std::ofstream(Out.Folder.Path / "quorvel.ini", std::ios::binary) << "[config]\nbyte=b\nmax=1\n";
  PluginOpening Opening = OpenPlugin(SystemPath(Copy));
  if (!Opening.Error.empty()) {
    Out.Error = Opening.Error;
    return;
  }
  Out.Module = std::move(Opening.Module);
}

// The index of the field named Name among Fields, else Otherwise.
std::int32_t FieldIndex(const std::vector<OfferedField>& Fields, std::string_view Name, std::int32_t Otherwise) {
  for (const OfferedField& Field : Fields)
    if (Field.Name == Name) return Field.Index;
  return Otherwise;
}

// The count before the first space of a size text, times the step of its
// unit; nothing when the text is no size text. Labels are the settings'.
std::optional<std::int64_t> SizeOfText(std::string_view Text, const PluginSettings& Settings, bool& Cut) {
  std::int64_t Count = 0;
  const auto [Stop, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Count);
  if (Error != std::errc() || Stop == Text.data() || Stop == Text.data() + Text.size() || *Stop != ' ')
    return std::nullopt;
  const std::string_view Label = Text.substr(static_cast<std::size_t>(Stop - Text.data()) + 1);
  for (int Unit = 0; Unit < 5; ++Unit) {
    if (Settings.UnitLabels[static_cast<std::size_t>(Unit)] != Label) continue;
    for (int Step = 0; Step < Unit; ++Step) Count *= 1024;
    Cut = Cut || Unit > 0;
    return Count;
  }
  return std::nullopt;
}

std::string GroupCell(const FieldReply& Group) {
  return Group.Code == StringCode ? Quoted(Group.Text) : "no Group (code " + std::to_string(Group.Code) + ")";
}

std::string TsvGroup(const FieldReply& Group) {
  return Group.Code == StringCode ? TsvEscaped(Group.Text) : "<code " + std::to_string(Group.Code) + ">";
}

std::string SizeText(std::int64_t Bytes, const PluginSettings& Settings) {
  const ScaledSize Scaled = ScaleSize(Bytes, SizeHexField, Settings.UnitLimit);
  return std::to_string(Scaled.Count) + ' ' + Settings.UnitLabels[static_cast<std::size_t>(Scaled.UnitIndex)];
}

std::string Plural(std::size_t Number, const char* One, const char* Many) {
  return std::to_string(Number) + ' ' + (Number == 1 ? One : Many);
}

}  // namespace

SummaryOutcome RunSummary(const std::string& ModulePath, const PluginModule& Plugin,
                          const std::vector<std::string>& Folders, OutputForm Form) {
  const std::string ConfigPath =
      ModulePath.substr(0, FolderPartLength(ModulePath, PathSeparators(), UserLeadBytes())) + "quorvel.ini";
  const PluginSettings Settings = ReadPluginSettingsFrom(ConfigPath);
  const std::vector<OfferedField> Fields = ListOfferedFields(Plugin);
  const std::int32_t GroupIndex = FieldIndex(Fields, "Group", GroupField);

  ByteCounter Counter;
  MakeByteCounter(ModulePath, Counter);
  const bool Exact = Counter.Error.empty();
  const PluginModule& Sizer = Exact ? Counter.Module : Plugin;
  const std::int32_t SizeIndex = FieldIndex(Exact ? ListOfferedFields(Sizer) : Fields, "Size (Hex)", SizeHexField);
  if (!Exact)
    Complain("sizes are the module's own texts, cut to their unit (\"1 k\" counts 1024 bytes): " + Counter.Error);

  // Keyed by code and text; the code comes first, so that every Group text
  // sorts together.
  std::map<std::pair<std::int32_t, std::string>, GroupTally> Tallies;
  std::size_t Seen = 0;
  bool Cut = false;
  const auto Count = [&](const Place& Entry) {
    FieldReply Group = AskValue(Plugin, Entry.Full, GroupIndex, 1);
    const FieldReply Size = AskValue(Sizer, Entry.Full, SizeIndex, 1);
    GroupTally& Tally = Tallies[{Group.Code, Group.Text}];
    if (Tally.Files + Tally.Folders + Tally.Unsized == 0) Tally.Group = std::move(Group);
    if (Size.Code == OnDemandCode) {
      ++Tally.Folders;
    } else if (const std::optional<std::int64_t> Bytes =
                   Size.Code == StringCode ? SizeOfText(Size.Text, Exact ? PluginSettings{} : Settings, Cut)
                                           : std::nullopt) {
      ++Tally.Files;
      Tally.Bytes += *Bytes;
    } else {
      ++Tally.Files;
      ++Tally.Unsized;
    }
  };

  bool AllThere = true, AllListed = true;
  {
    ElapsedTicker Ticker(StandardErrorIsTerminal(), "entries seen");
    Ticker.Begin();
    for (const std::string& Path : Folders) {
      const Place Asked{Path, FullPath(Path)};
      if (!EntryExists(Asked.Full)) {
        Complain("no such file or folder: " + Path);
        AllThere = false;
        continue;
      }
      const auto Visit = [&](const Place& Entry) {
        Count(Entry);
        Ticker.Count(++Seen);
      };
      if (IsFolderPath(Asked.Full)) AllListed = WalkEntries(Asked, true, Visit) && AllListed;
      else Visit(Asked);
    }
    Ticker.End();
  }

  std::vector<const GroupTally*> Rows;
  for (const auto& [Key, Tally] : Tallies) Rows.push_back(&Tally);
  std::stable_sort(Rows.begin(), Rows.end(), [](const GroupTally* Left, const GroupTally* Right) {
    if (Left->Bytes != Right->Bytes) return Left->Bytes > Right->Bytes;
    if (Left->Files != Right->Files) return Left->Files > Right->Files;
    return Left->Folders > Right->Folders;
  });
  GroupTally All;
  for (const GroupTally* Each : Rows) {
    All.Files += Each->Files;
    All.Folders += Each->Folders;
    All.Bytes += Each->Bytes;
    All.Unsized += Each->Unsized;
  }

  std::string Out;
  if (Form == OutputForm::Json) {
    Json Groups = Json::array();
    for (const GroupTally* Each : Rows) {
      Json Object = Json::object();
      Object["group"] = Each->Group.Code == StringCode ? JsonText(Each->Group.Text) : Json(nullptr);
      Object["code"] = Each->Group.Code;
      Object["files"] = Each->Files;
      Object["folders"] = Each->Folders;
      Object["bytes"] = Each->Bytes;
      Groups.push_back(std::move(Object));
    }
    Json Whole = Json::object();
    Whole["groups"] = std::move(Groups);
    Whole["files"] = All.Files;
    Whole["folders"] = All.Folders;
    Whole["bytes"] = All.Bytes;
    Whole["exact"] = Exact && !Cut;
    Out = Whole.dump() + '\n';
  } else if (Form == OutputForm::Tsv) {
    Out = "Group\tFiles\tFolders\tBytes\n";
    for (const GroupTally* Each : Rows)
      Out += TsvGroup(Each->Group) + '\t' + std::to_string(Each->Files) + '\t' + std::to_string(Each->Folders) +
             '\t' + std::to_string(Each->Bytes) + '\n';
  } else {
    std::vector<Cells> Lines{{"Group", "Files", "Folders", "Bytes", "Size"}};
    for (const GroupTally* Each : Rows)
      Lines.push_back({GroupCell(Each->Group), std::to_string(Each->Files), std::to_string(Each->Folders),
                       std::to_string(Each->Bytes), SizeText(Each->Bytes, Settings)});
    Out = AlignedLines(Lines) + "\nIn all: " + Plural(All.Files, "file", "files") + " and " +
          Plural(All.Folders, "folder", "folders") + ", " + std::to_string(All.Bytes) + (All.Bytes == 1 ? " byte" : " bytes") +
          " (" + SizeText(All.Bytes, Settings) + "), in " + Plural(Rows.size(), "Group", "Groups") + ".\n";
  }
  std::fwrite(Out.data(), 1, Out.size(), stdout);
  std::fflush(stdout);

  // What a row's Group means, where the table alone cannot tell.
  const auto Holds = [&](std::int32_t Code, const std::string& Text) { return Tallies.contains({Code, Text}); };
  if (Form == OutputForm::Table) {
    if (Holds(StringCode, "") && !Settings.GroupFolders)
      Complain("\"\": the empty Group, which every folder gets while \"directory\" is off");
    if (Holds(StringCode, Settings.FallbackGroup))
      Complain(Quoted(Settings.FallbackGroup) + ": the fallback from \"last\", for whatever fits no group");
  }
  if (All.Unsized > 0)
    Complain(Plural(All.Unsized, "file gave", "files gave") + " no size, and " +
             (All.Unsized == 1 ? "is" : "are") + " counted with no bytes");
  if (Cut) Complain("some sizes are cut to their unit, so the bytes are at least those shown");
  if (Holds(EmptyCode, ""))
    if (const std::optional<std::string> Fault = FirstMalformedMask(ModulePath))
      Complain("some entries have no Group: " + *Fault +
               ", and one malformed mask fails every Group request; quorvel-host check names them all");
  if (!AllThere) return SummaryOutcome::NoSuchPath;
  return AllListed ? SummaryOutcome::Done : SummaryOutcome::Unlistable;
}

}  // namespace quorvel::host
