#include "Why.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "Columns.h"
#include "HostSystem.h"
#include "Json.h"
#include "Messages.h"
#include "config/PluginSettings.h"
#include "config/Profile.h"
#include "config/ProfileReport.h"
#include "config/SettingsReport.h"
#include "grouping/GroupValue.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"
#include "platform/Platform.h"

namespace quorvel::host {

namespace {

enum class MaskVerdict { Fits, DoesNotFit, Malformed };

// A reason why a mask does not fit that follows for certain from the mask and
// the text alone. Anything less certain is not offered.
enum class TrapKind {
  FirstByte,      // the mask begins with a plain byte, and the text with another, folded
  BlankAtStart,   // the mask begins with a blank, the text does not
  BlankAtEnd,     // the mask ends with a blank, the text does not
  PathSeparator,  // the mask holds a path separator, and a file's name part has none
  MissingByte,    // a plain byte of the mask is nowhere in the text, folded
};

struct Trap {
  TrapKind Kind;
  unsigned char Byte;       // the blank, the separator, or the folded plain byte
  bool ByFullPath = false;  // the text is a folder's full path
};

struct MaskReading {
  std::string_view Mask;
  MaskVerdict Verdict = MaskVerdict::DoesNotFit;
  std::string Fault;        // the plugin's message for a malformed mask
  std::vector<Trap> Traps;  // for a mask that does not fit
};

struct GroupReading {
  std::string_view Name;
  std::vector<MaskReading> Masks;
  bool Fits = false;
};

// What the Group field does with one path, in its order. The views point
// into the settings, which outlive it.
struct Explanation {
  std::string Shown;  // as the user wrote it
  std::string Full;   // as the module is asked
  bool Exists = false;
  bool Folder = false;       // the folder test
  bool GroupFolders = false;
  bool Matched = false;      // false for a folder while folders are not grouped
  std::string Text;          // what the masks are asked about: the name part or the full path
  std::vector<GroupReading> Groups;
  std::optional<std::size_t> Winner;  // into Groups
  std::string Fallback;               // what a path gets that fits no group
  std::size_t Malformed = 0;
  FieldReply Answer;  // what the settings and the plugin's rules give
};

bool IsBlank(unsigned char Byte) { return Byte == ' ' || Byte == '\t'; }

// The traps of Mask, well formed and not fitting Text, in the order of the
// mask: its blank ends, then every plain byte that Text lacks. A file's name
// part holds no path separator, so such a byte is named as one.
std::vector<Trap> TrapsOf(std::string_view Mask, std::string_view Text, bool ByNamePart,
                          const LeadByteSet& LeadBytes) {
  const CompiledMask Compiled = CompileMask(Mask, LeadBytes);
  const std::span<const MaskStep> Steps = MaskSteps(Compiled);
  std::vector<Trap> Traps;
  const auto PlainBlank = [](const MaskStep& Step) {
    return Step.Kind == MaskStepKind::Literal && IsBlank(Step.Byte);
  };
  // A mask fits from the text's first byte: one that begins with a plain
  // byte, no star before it, fits no text that begins otherwise. The probe
  // asks the plugin whether the text begins with that byte, folded.
  if (Steps.size() > 1 && !Steps[0].Star && Steps[0].Kind == MaskStepKind::Literal && !IsBlank(Steps[0].Byte) &&
      !LeadBytes[Steps[0].Byte]) {
    const char Byte = static_cast<char>(Steps[0].Byte);
    const bool Wild = Byte == '*' || Byte == '?' || Byte == '[';
    const std::string Probe = (Wild ? std::string{'[', Byte, ']'} : std::string(1, Byte)) + "*";
    if (!NameFitsMask(Text, Probe, LeadBytes)) Traps.push_back({TrapKind::FirstByte, Steps[0].Byte, !ByNamePart});
  }
  // A blank step with no star group before it takes the text's first byte;
  // one with none after it (the End step has no star) its last. A blank is
  // never folded, so the bytes are compared as they stand.
  const std::size_t Count = Steps.size();
  if (Count > 1 && !Steps[0].Star && PlainBlank(Steps[0]) && (Text.empty() || Text.front() != Steps[0].Byte))
    Traps.push_back({TrapKind::BlankAtStart, Steps[0].Byte});
  if (Count > 1 && !Steps[Count - 1].Star && PlainBlank(Steps[Count - 2]) &&
      (Text.empty() || Text.back() != Steps[Count - 2].Byte) && !(Count == 2 && !Traps.empty()))
    Traps.push_back({TrapKind::BlankAtEnd, Steps[Count - 2].Byte});

  std::bitset<256> Tried;
  for (const MaskStep& Step : Steps) {
    // A lead byte taken as a plain byte (at the very end of a mask) would
    // pair with the "*" after it in the probe below; it is not judged.
    if (Step.Kind != MaskStepKind::Literal || Tried[Step.Byte] || LeadBytes[Step.Byte]) continue;
    Tried[Step.Byte] = true;
    // Whether any byte of the text folds to this one, as the plugin answers it.
    const std::string Probe = {'*', static_cast<char>(Step.Byte), '*'};
    if (NameFitsMask(Text, Probe, LeadBytes)) continue;
    const bool Separator = PathSeparators().find(static_cast<char>(Step.Byte)) != std::string_view::npos;
    if (ByNamePart && Separator) {
      Traps.push_back({TrapKind::PathSeparator, Step.Byte});
      continue;
    }
    // Each byte comes here once, so a trap of this byte so far is a blank end
    // or the first byte, which says it already.
    const bool NamedAsBlank =
        std::any_of(Traps.begin(), Traps.end(), [&](const Trap& Each) { return Each.Byte == Step.Byte; });
    if (!NamedAsBlank) Traps.push_back({TrapKind::MissingByte, Step.Byte});
  }
  return Traps;
}

Explanation Explain(const std::string& Shown, const PluginSettings& Settings, const LeadByteSet& LeadBytes) {
  Explanation Out;
  Out.Shown = Shown;
  Out.Full = FullPath(Shown);
  Out.Exists = EntryExists(Out.Full);
  Out.Folder = IsFolder(Out.Full.c_str());
  Out.GroupFolders = Settings.GroupFolders;
  Out.Fallback = Settings.FallbackGroup;
  if (Out.Folder && !Settings.GroupFolders) {
    Out.Answer = {StringCode, {}};
    return Out;
  }
  Out.Matched = true;
  Out.Text = Out.Folder ? Out.Full : std::string(NamePart(Out.Full, LeadBytes));
  for (const GroupEntry& Group : Settings.Groups) {
    GroupReading Reading{Group.Name, {}, false};
    for (const std::string_view Mask : SplitMaskList(Group.MaskList)) {
      MaskReading Each;
      Each.Mask = Mask;
      try {
        if (NameFitsMask(Out.Text, Mask, LeadBytes)) Each.Verdict = MaskVerdict::Fits;
        else Each.Traps = TrapsOf(Mask, Out.Text, !Out.Folder, LeadBytes);
      } catch (const EMaskException& Fault) {
        Each.Verdict = MaskVerdict::Malformed;
        Each.Fault = Fault.what();
        ++Out.Malformed;
      }
      Reading.Fits = Reading.Fits || Each.Verdict == MaskVerdict::Fits;
      Reading.Masks.push_back(std::move(Each));
    }
    Out.Groups.push_back(std::move(Reading));
  }
  // Folders take the first fitting group, files the last.
  for (std::size_t Index = 0; Index < Out.Groups.size(); ++Index)
    if (Out.Groups[Index].Fits && !(Out.Folder && Out.Winner)) Out.Winner = Index;
  // A malformed mask fails the request, which the module then answers with
  // the code of an empty field and no text.
  if (Out.Malformed > 0) Out.Answer = {EmptyCode, {}};
  else Out.Answer = {StringCode, Out.Winner ? std::string(Out.Groups[*Out.Winner].Name) : Settings.FallbackGroup};
  return Out;
}

bool SameReply(const FieldReply& Left, const FieldReply& Right) {
  return Left.Code == Right.Code && (Left.Code != StringCode || Left.Text == Right.Text);
}

// ---- Words -----------------------------------------------------------------

std::string ReplyText(const FieldReply& Reply) {
  if (Reply.Code == StringCode) return Quoted(Reply.Text) + " (code 8)";
  return "no text (code " + std::to_string(Reply.Code) + ")";
}

// A folded byte as a mask may write it: a letter in lower case, since the
// text then lacks it in either case.
std::string ByteText(unsigned char Byte) {
  const bool Letter = Byte >= 'A' && Byte <= 'Z';
  return Quoted(std::string(1, static_cast<char>(Letter ? Byte - 'A' + 'a' : Byte)));
}

bool IsLetter(unsigned char Byte) { return Byte >= 'A' && Byte <= 'Z'; }

std::string BlankName(unsigned char Byte) { return Byte == '\t' ? "a tab" : "a blank"; }

std::string TrapText(const Trap& Each) {
  switch (Each.Kind) {
    case TrapKind::FirstByte:
      return "it begins with " + ByteText(Each.Byte) + ", and the text does not" +
             (IsLetter(Each.Byte) ? " in either case" : "") + ": a mask fits from the text's first byte" +
             (Each.ByFullPath ? ", and a folder's text is its full path, so a folder mask begins with \"*\"" : "");
    case TrapKind::BlankAtStart: return "it begins with " + BlankName(Each.Byte) + ", and the text does not";
    case TrapKind::BlankAtEnd: return "it ends with " + BlankName(Each.Byte) + ", and the text does not";
    case TrapKind::PathSeparator:
      return "it holds the path separator " + ByteText(Each.Byte) + ", and a file's name part holds none";
    case TrapKind::MissingByte: break;
  }
  return "the text holds no " + ByteText(Each.Byte) + (IsLetter(Each.Byte) ? ", in either case" : "");
}

// All the traps of a mask in one clause, the bytes that the text lacks in
// one list.
std::string TrapsText(const std::vector<Trap>& Traps) {
  std::vector<std::string> Clauses;
  std::vector<unsigned char> Missing;
  for (const Trap& Each : Traps) {
    if (Each.Kind == TrapKind::MissingByte) Missing.push_back(Each.Byte);
    else Clauses.push_back(TrapText(Each));
  }
  if (Missing.size() == 1) {
    Clauses.push_back(TrapText({TrapKind::MissingByte, Missing.front()}));
  } else if (!Missing.empty()) {
    std::string List = "the text holds none of ";
    bool AnyLetter = false;
    for (std::size_t Index = 0; Index < Missing.size(); ++Index) {
      if (Index > 0) List += ", ";
      List += ByteText(Missing[Index]);
      AnyLetter = AnyLetter || IsLetter(Missing[Index]);
    }
    Clauses.push_back(List + (AnyLetter ? ", in either case" : ""));
  }
  std::string Out;
  for (const std::string& Clause : Clauses) Out += (Out.empty() ? "" : "; ") + Clause;
  return Out;
}

std::string VerdictText(const MaskReading& Reading) {
  switch (Reading.Verdict) {
    case MaskVerdict::Fits: return "fits";
    case MaskVerdict::Malformed: return "MALFORMED: " + Reading.Fault;
    case MaskVerdict::DoesNotFit: break;
  }
  return Reading.Traps.empty() ? "does not fit" : "does not fit: " + TrapsText(Reading.Traps);
}

std::string FolderTestText(const Explanation& Each) {
  const std::string Directory = Quoted(ConfigSettings[DirectoryKey].Key);
  if (Each.Folder && !Each.GroupFolders) return "a folder, and " + Directory + " is off: folders get the empty text";
  if (Each.Folder) return "a folder, and " + Directory + " is on: matched by its full path, " + Quoted(Each.Text);
  if (!Each.Exists) return "nothing is there: taken as a file, matched by its name part, " + Quoted(Each.Text);
  return "no folder: a file is matched by its name part, " + Quoted(Each.Text);
}

std::string RuleText(const Explanation& Each) {
  const std::string Rule =
      Each.Folder ? "a folder takes the first group that fits: " : "a file takes the last group that fits: ";
  if (!Each.Winner) return Rule + "none fits, so the fallback from " + Quoted(ConfigSettings[LastKey].Key) + ", " + Quoted(Each.Fallback);
  return Rule + "group " + std::to_string(*Each.Winner + 1) + ", " + Quoted(Each.Groups[*Each.Winner].Name);
}

std::string ModuleText(const FieldReply& Module, const OfferedField& Field) {
  return ReplyText(Module) + ", from field " + std::to_string(Field.Index) + " (" + Quoted(Field.Name) +
         ") of the loaded module";
}

constexpr const char* DiffersText =
    "the module answers otherwise than explained here: it was built from other sources";

// ---- Forms -----------------------------------------------------------------

// A line of the block: its label in a column of its own, then its text.
void AppendLine(std::string& Out, const std::string& Label, const std::string& Text) {
  static const std::vector<std::size_t> LabelWidth{11};  // "Folder test"
  Out += AlignedLine({Label, Text}, LabelWidth, "  ");
}

// The groups that the cuts leave out or shorten, which the groups above lack.
std::vector<std::string> CutTexts(const GroupCuts& Cuts) {
  std::vector<std::string> Texts;
  if (Cuts.GroupsLeftOut > 0)
    Texts.push_back(Count(Cuts.GroupsLeftOut, "group", "groups") + " left out: the listing of [group] holds " +
                    GroupedNumber(ListingBufferSize) + " bytes");
  for (const GroupCuts::ShortList& Each : Cuts.ShortLists)
    Texts.push_back(Quoted(Each.Name) + ": its mask list is cut at " + GroupedNumber(MaxValueSize) + " bytes, " +
                    (Each.MasksKept == 0 ? std::string("and no whole mask is left, so it is no group")
                                         : Count(Each.MasksKept, "mask", "masks") + " kept and " +
                                               std::to_string(Each.MasksLost) + " lost"));
  return Texts;
}

// Each mask of Group in a line of cells: its number, the mask and its verdict.
std::vector<Cells> MaskCells(const GroupReading& Group) {
  std::vector<Cells> Lines;
  for (std::size_t MaskIndex = 0; MaskIndex < Group.Masks.size(); ++MaskIndex) {
    const MaskReading& Mask = Group.Masks[MaskIndex];
    Lines.push_back({"mask " + std::to_string(MaskIndex + 1), Quoted(Mask.Mask), VerdictText(Mask)});
  }
  return Lines;
}

std::string BlockOf(const Explanation& Each, const FieldReply& Module, const OfferedField& Field,
                    const GroupCuts& Cuts) {
  std::string Out = TerminalText(Each.Shown) + '\n';
  AppendLine(Out, "Asked as", Quoted(Each.Full));
  AppendLine(Out, "Folder test", FolderTestText(Each));
  if (Each.Matched) {
    if (Each.Groups.empty()) {
      AppendLine(Out, "Groups", "none in [group]");
    } else {
      AppendLine(Out, "Groups", std::to_string(Each.Groups.size()) + " in file order, every mask tried:");
      // The masks of every group in one set of columns.
      std::vector<std::vector<Cells>> MaskLines;
      std::vector<Cells> AllMasks;
      for (const GroupReading& Group : Each.Groups) {
        MaskLines.push_back(MaskCells(Group));
        AllMasks.insert(AllMasks.end(), MaskLines.back().begin(), MaskLines.back().end());
      }
      const std::vector<std::size_t> Widths = ColumnWidths(AllMasks);
      for (std::size_t GroupIndex = 0; GroupIndex < Each.Groups.size(); ++GroupIndex) {
        Out += "    " + std::to_string(GroupIndex + 1) + ". " + Quoted(Each.Groups[GroupIndex].Name) + '\n';
        for (const Cells& Line : MaskLines[GroupIndex]) Out += AlignedLine(Line, Widths, "         ");
      }
    }
    for (const std::string& Text : CutTexts(Cuts)) AppendLine(Out, "Cut", Text);
    AppendLine(Out, "Rule", RuleText(Each));
    if (Each.Malformed > 0)
      AppendLine(Out, "Malformed", Count(Each.Malformed, "mask", "masks") + " above: the request fails, so it gives no Group at all");
  }
  AppendLine(Out, "Answer", ReplyText(Each.Answer));
  const bool Same = SameReply(Each.Answer, Module);
  AppendLine(Out, "Module", ModuleText(Module, Field) + (Same ? ": the same" : ""));
  if (!Same) AppendLine(Out, "DIFFERS", DiffersText);
  return Out;
}

// A group in one line's words: the masks that fit it, none, or the one that
// is malformed.
std::string GroupVerdictText(const GroupReading& Group) {
  std::string Fitting, Faults;
  for (std::size_t MaskIndex = 0; MaskIndex < Group.Masks.size(); ++MaskIndex) {
    const MaskReading& Mask = Group.Masks[MaskIndex];
    if (Mask.Verdict == MaskVerdict::Fits) Fitting += (Fitting.empty() ? "fits " : ", ") + Quoted(Mask.Mask);
    if (Mask.Verdict == MaskVerdict::Malformed)
      Faults += (Faults.empty() ? "" : "; ") + std::string("MALFORMED: mask ") + std::to_string(MaskIndex + 1) + " " +
                Quoted(Mask.Mask) + ", " + Mask.Fault;
  }
  const std::string Verdict = Fitting.empty() ? "none fits" : Fitting;
  return Faults.empty() ? Verdict : Verdict + "; " + Faults;
}

// The brief block: the answer and the rule that gave it first, then each
// group in one line, and the masks of the group Named (when one is) below
// its own.
std::string BriefBlockOf(const Explanation& Each, const FieldReply& Module, const OfferedField& Field,
                         const GroupCuts& Cuts, const std::string& Named) {
  std::string Out = TerminalText(Each.Shown) + '\n';
  const bool Same = SameReply(Each.Answer, Module);
  AppendLine(Out, "Answer", ReplyText(Each.Answer) + (Same ? "; the module's field " + std::to_string(Field.Index) +
                                                                 " (" + Quoted(Field.Name) + ") answers the same"
                                                           : ""));
  if (!Same) {
    AppendLine(Out, "Module", ModuleText(Module, Field));
    AppendLine(Out, "DIFFERS", DiffersText);
  }
  if (!Each.Matched) {
    AppendLine(Out, "Rule", FolderTestText(Each));
    return Out;
  }
  AppendLine(Out, "Rule", RuleText(Each));
  if (Each.Malformed > 0)
    AppendLine(Out, "Malformed", Count(Each.Malformed, "mask", "masks") + ": the request fails, so it gives no Group at all");
  AppendLine(Out, "Folder test", FolderTestText(Each));
  if (Each.Groups.empty()) AppendLine(Out, "Groups", "none in [group]");
  // "1. "Name"": the numbers padded, so that the names begin in one column.
  const std::size_t NumberWidth = std::to_string(Each.Groups.size()).size() + 2;
  std::vector<Cells> Lines;
  for (std::size_t GroupIndex = 0; GroupIndex < Each.Groups.size(); ++GroupIndex) {
    const GroupReading& Group = Each.Groups[GroupIndex];
    std::string Number = std::to_string(GroupIndex + 1) + ".";
    Number.resize(NumberWidth, ' ');
    Lines.push_back({GroupIndex == 0 ? "Groups" : "", Number + Quoted(Group.Name), GroupVerdictText(Group)});
  }
  std::vector<std::size_t> Widths = ColumnWidths(Lines);
  if (!Widths.empty()) Widths[0] = 11;  // as AppendLine's labels
  // The named group's masks (of each group of that name), set in columns of
  // their own below the name.
  std::vector<Cells> NamedMasks;
  for (const GroupReading& Group : Each.Groups) {
    if (Group.Name != Named) continue;
    const std::vector<Cells> Masks = MaskCells(Group);
    NamedMasks.insert(NamedMasks.end(), Masks.begin(), Masks.end());
  }
  const std::vector<std::size_t> MaskWidths = ColumnWidths(NamedMasks);
  const std::string MaskIndent(2 + 11 + 2 + NumberWidth, ' ');
  for (std::size_t GroupIndex = 0; GroupIndex < Each.Groups.size(); ++GroupIndex) {
    Out += AlignedLine(Lines[GroupIndex], Widths, "  ");
    if (Each.Groups[GroupIndex].Name != Named) continue;
    for (const Cells& Mask : MaskCells(Each.Groups[GroupIndex])) Out += AlignedLine(Mask, MaskWidths, MaskIndent);
  }
  for (const std::string& Text : CutTexts(Cuts)) AppendLine(Out, "Cut", Text);
  return Out;
}

// The short form: the path, its Group, and the mask that won it, the
// fallback, or why there is none.
Cells ShortLine(const Explanation& Each, const FieldReply& Module) {
  std::string Group = Each.Answer.Code == StringCode ? Quoted(Each.Answer.Text) : "no Group";
  std::string How;
  if (!Each.Matched) {
    How = "a folder, and " + Quoted(ConfigSettings[DirectoryKey].Key) + " is off";
  } else if (Each.Malformed > 0) {
    for (std::size_t GroupIndex = 0; GroupIndex < Each.Groups.size() && How.empty(); ++GroupIndex)
      for (std::size_t MaskIndex = 0; MaskIndex < Each.Groups[GroupIndex].Masks.size(); ++MaskIndex) {
        const MaskReading& Mask = Each.Groups[GroupIndex].Masks[MaskIndex];
        if (Mask.Verdict != MaskVerdict::Malformed) continue;
        How = "the request fails: group " + std::to_string(GroupIndex + 1) + " " +
              Quoted(Each.Groups[GroupIndex].Name) + ", mask " + std::to_string(MaskIndex + 1) + " " +
              Quoted(Mask.Mask) + " is malformed";
        break;
      }
  } else if (Each.Winner) {
    const GroupReading& Winner = Each.Groups[*Each.Winner];
    const auto Fitting = std::find_if(Winner.Masks.begin(), Winner.Masks.end(),
                                      [](const MaskReading& Mask) { return Mask.Verdict == MaskVerdict::Fits; });
    How = "group " + std::to_string(*Each.Winner + 1) + ", mask " +
          std::to_string(Fitting - Winner.Masks.begin() + 1) + " " + Quoted(Fitting->Mask) +
          (Each.Folder ? ", the first group that fits" : ", the last group that fits");
  } else {
    How = "the fallback from " + Quoted(ConfigSettings[LastKey].Key) + ": no group fits";
  }
  if (!SameReply(Each.Answer, Module)) How += "; DIFFERS: the module answers " + ReplyText(Module);
  return {Each.Shown, std::move(Group), std::move(How)};
}

Json JsonReply(const FieldReply& Reply) {
  Json Out = Json::object();
  Out["code"] = Reply.Code;
  Out["text"] = Reply.Code == StringCode ? JsonText(Reply.Text) : Json(nullptr);
  return Out;
}

Json JsonTrap(const Trap& Each) {
  const char* Kind = "missing byte";
  switch (Each.Kind) {
    case TrapKind::FirstByte: Kind = "first byte"; break;
    case TrapKind::BlankAtStart: Kind = "blank at start"; break;
    case TrapKind::BlankAtEnd: Kind = "blank at end"; break;
    case TrapKind::PathSeparator: Kind = "path separator"; break;
    case TrapKind::MissingByte: break;
  }
  Json Out = Json::object();
  Out["trap"] = Kind;
  Out["byte"] = JsonText(std::string(1, static_cast<char>(Each.Byte)));
  Out["note"] = JsonText(TrapText(Each));
  return Out;
}

Json JsonMask(const MaskReading& Mask) {
  static constexpr const char* Verdicts[] = {"fits", "does not fit", "malformed"};
  Json Out = Json::object();
  Out["mask"] = JsonText(Mask.Mask);
  Out["verdict"] = Verdicts[static_cast<int>(Mask.Verdict)];
  if (Mask.Verdict == MaskVerdict::Malformed) Out["message"] = JsonText(Mask.Fault);
  Json Traps = Json::array();
  for (const Trap& Each : Mask.Traps) Traps.push_back(JsonTrap(Each));
  Out["traps"] = std::move(Traps);
  return Out;
}

Json JsonCuts(const GroupCuts& Cuts) {
  Json Out = Json::object();
  Out["groups left out"] = Cuts.GroupsLeftOut;
  Json Lists = Json::array();
  for (const GroupCuts::ShortList& Each : Cuts.ShortLists) {
    Json List = Json::object();
    List["name"] = JsonText(Each.Name);
    List["masks kept"] = Each.MasksKept;
    List["masks lost"] = Each.MasksLost;
    Lists.push_back(std::move(List));
  }
  Out["short lists"] = std::move(Lists);
  return Out;
}

Json JsonObject(const Explanation& Each, const FieldReply& Module, const OfferedField& Field,
                const std::string& ConfigPath, const GroupCuts& Cuts) {
  Json Out = Json::object();
  Out["path"] = JsonText(Each.Shown);
  Out["asked"] = JsonText(Each.Full);
  Out["settings"] = JsonText(ConfigPath);
  Out["exists"] = Each.Exists;
  Out["folder"] = Each.Folder;
  Out[std::string(ConfigSettings[DirectoryKey].Key)] = Each.GroupFolders;
  Out["matched"] = !Each.Matched ? Json(nullptr) : Json(Each.Folder ? "full path" : "name part");
  Out["text"] = Each.Matched ? JsonText(Each.Text) : Json(nullptr);
  Out["rule"] = !Each.Matched ? Json(nullptr) : Json(Each.Folder ? "first" : "last");
  Json Groups = Json::array();
  for (const GroupReading& Group : Each.Groups) {
    Json Object = Json::object();
    Object["name"] = JsonText(Group.Name);
    Object["fits"] = Group.Fits;
    Json Masks = Json::array();
    for (const MaskReading& Mask : Group.Masks) Masks.push_back(JsonMask(Mask));
    Object["masks"] = std::move(Masks);
    Groups.push_back(std::move(Object));
  }
  Out["groups"] = std::move(Groups);
  Out["cuts"] = JsonCuts(Cuts);
  Json Winner = nullptr;
  if (Each.Winner) {
    Winner = Json::object();
    Winner["group"] = *Each.Winner + 1;
    Winner["name"] = JsonText(Each.Groups[*Each.Winner].Name);
  }
  Out["winner"] = std::move(Winner);
  Out["fallback"] = Each.Matched && !Each.Winner ? JsonText(Each.Fallback) : Json(nullptr);
  Out["malformed"] = Each.Malformed;
  Out["answer"] = JsonReply(Each.Answer);
  Json Reply = Json::object();
  Reply["field"] = JsonText(Field.Name);
  Reply["code"] = Module.Code;
  Reply["text"] = Module.Code == StringCode ? JsonText(Module.Text) : Json(nullptr);
  Out["module"] = std::move(Reply);
  Out["agrees"] = SameReply(Each.Answer, Module);
  return Out;
}

}  // namespace

WhyOutcome RunWhy(const std::string& ModulePath, const PluginModule& Plugin, const std::vector<std::string>& Paths,
                  const WhyChoice& Choice) {
  const WhyForm Form = Choice.Form;
  const LeadByteSet& LeadBytes = UserLeadBytes();
  // The settings that the module reads: the file beside it.
  const std::string ConfigPath = SettingsPathOf(ModulePath);
  // One reading of the file gives the settings and the cuts alike.
  GroupCuts Cuts;
  const PluginSettings Settings = PluginSettingsOf(ReadProfileFile(ConfigPath), Cuts);
  const OfferedField GroupColumn = GroupFieldAmong(ListOfferedFields(Plugin));

  const bool AsJson = Form == WhyForm::Json;
  std::string Out;
  std::vector<Json> Objects;
  std::vector<Cells> ShortLines;
  if (Form == WhyForm::Blocks) {
    Out = TerminalText("Settings  " + ConfigPath) + '\n';
    if (!EntryExists(ConfigPath))
      Out += "          (no such file: every key has its default, and there are no groups)\n";
  }
  const bool GroupThere = std::any_of(Settings.Groups.begin(), Settings.Groups.end(),
                                      [&](const GroupEntry& Group) { return Group.Name == Choice.Group; });
  if (!Choice.Group.empty() && !GroupThere && Form == WhyForm::Blocks)
    Complain("no group " + Quoted(Choice.Group) + " in " + ConfigPath + ", so no group's masks are shown one by one");
  bool AnyMalformed = false, AnyDiffers = false;
  for (const std::string& Path : Paths) {
    const Explanation Each = Explain(Path, Settings, LeadBytes);
    const FieldReply Module = AskValue(Plugin, Each.Full, GroupColumn.Index, 1);
    AnyMalformed = AnyMalformed || Each.Malformed > 0;
    if (!SameReply(Each.Answer, Module)) {
      AnyDiffers = true;
      std::fprintf(stderr, "quorvel-host: %s: the module answers %s, the explanation %s\n",
                   TerminalText(Each.Shown).c_str(), ReplyText(Module).c_str(), ReplyText(Each.Answer).c_str());
    }
    if (AsJson) Objects.push_back(JsonObject(Each, Module, GroupColumn, ConfigPath, Cuts));
    else if (Form == WhyForm::Short) ShortLines.push_back(ShortLine(Each, Module));
    else if (Choice.EveryMask) Out += '\n' + BlockOf(Each, Module, GroupColumn, Cuts);
    else Out += '\n' + BriefBlockOf(Each, Module, GroupColumn, Cuts, Choice.Group);
  }
  if (AsJson) Out = JsonArrayLines(Objects);
  if (Form == WhyForm::Short) Out = AlignedLines(ShortLines);
  WriteOut(Out);
  if (AnyDiffers) return WhyOutcome::ModuleDiffers;
  return AnyMalformed ? WhyOutcome::MalformedMask : WhyOutcome::Explained;
}

}  // namespace quorvel::host
