#include "Lint.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <unordered_map>

#include "Columns.h"
#include "Messages.h"
#include "Shadow.h"
#include "config/PathText.h"
#include "config/Profile.h"
#include "config/ProfileLines.h"
#include "config/ProfileReport.h"
#include "config/SettingsReport.h"
#include "grouping/GroupValue.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"
#include "platform/Platform.h"
#include "sizes/FolderTotal.h"

namespace quorvel::host {

namespace {

// The keys of [config], as the module reads them.
std::vector<std::string_view> ConfigKeyNames() {
  std::vector<std::string_view> Keys;
  for (const ConfigSetting& Row : ConfigSettings) Keys.push_back(Row.Key);
  return Keys;
}

// The key of [config] named Name, as a lookup takes names; nothing for none.
bool IsConfigKey(std::string_view Name) {
  return std::any_of(ConfigSettings.begin(), ConfigSettings.end(),
                     [&](const ConfigSetting& Row) { return SameProfileName(Row.Key, Name); });
}

// The keys of [config] in a sentence: "a, b and c".
std::string ConfigKeyList() {
  std::string Text;
  for (std::size_t Key = 0; Key < ConfigKeyCount; ++Key)
    Text.append(Key == 0 ? "" : Key + 1 == ConfigKeyCount ? " and " : ", ").append(ConfigSettings[Key].Key);
  return Text;
}

std::string KeyName(ConfigKey Key) { return std::string(ConfigSettings[Key].Key); }
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Names fold as lookups fold them.
char Folded(char Byte) { return FoldedNameByte(Byte); }
std::string FoldedText(std::string_view Text) { return FoldedProfileName(Text); }

// A line of the file as the module's reader took it, with its number.
struct IniLine {
  std::size_t Number = 0;  // as an editor counts lines
  std::string_view Text;   // trimmed
  bool IsHeader = false;
  bool HasEquals = false;
  std::string_view Name;    // the header's or the entry's name
  std::string_view Value;   // an entry's value, its quotes gone
  std::size_t Section = 0;  // the header above, from 1; 0 before the first
};

// The reader's lines, with the numbers that it gives them.
std::vector<IniLine> NumberedLines(const ProfileReading& Reading) {
  std::vector<IniLine> Lines;
  Lines.reserve(Reading.Lines.size());
  for (const ProfileLine& Line : Reading.Lines)
    Lines.push_back({Line.Number, Line.Text, Line.IsHeader, Line.HasEquals, Line.Name, Line.Value, Line.Section});
  return Lines;
}

// The distance of two names in edits of one byte, a swap of two neighbours
// counted as one, A to Z folded.
std::size_t EditDistance(std::string_view Left, std::string_view Right) {
  const std::size_t Width = Right.size() + 1;
  std::vector<std::size_t> Rows(3 * Width);
  std::size_t* Before = Rows.data();
  std::size_t* Last = Before + Width;
  std::size_t* Now = Last + Width;
  for (std::size_t Column = 0; Column < Width; ++Column) Last[Column] = Column;
  for (std::size_t Row = 1; Row <= Left.size(); ++Row) {
    Now[0] = Row;
    for (std::size_t Column = 1; Column < Width; ++Column) {
      const bool Same = Folded(Left[Row - 1]) == Folded(Right[Column - 1]);
      Now[Column] = std::min({Last[Column] + 1, Now[Column - 1] + 1, Last[Column - 1] + (Same ? 0 : 1)});
      if (Row > 1 && Column > 1 && Folded(Left[Row - 1]) == Folded(Right[Column - 2]) &&
          Folded(Left[Row - 2]) == Folded(Right[Column - 1]))
        Now[Column] = std::min(Now[Column], Before[Column - 2] + 1);
    }
    std::swap(Before, Last);
    std::swap(Last, Now);
  }
  return Last[Right.size()];
}

std::string Suggestion(std::string_view Name, const std::vector<std::string_view>& Known, std::string_view Open,
                       std::string_view Close) {
  const std::string_view Nearest = NearestName(Name, Known);
  if (Nearest.empty()) return {};
  return "; did you mean " + std::string(Open) + std::string(Nearest) + std::string(Close) + "?";
}

// Why the integer rule refuses Text, in a clause.
std::string IntegerRefusal(std::string_view Text) {
  if (Text.empty()) return "the empty text is no number";
  const std::size_t Comment = Text.find(';');
  if (Comment != std::string_view::npos && Comment > 0 && ParseProfileInteger(TrimProfileBlanks(Text.substr(0, Comment))))
    return "a \";\" begins a comment only at the start of a line, so " + Quoted(Text.substr(Comment)) +
           " is part of the value";
  const std::size_t First = Text.find_first_not_of(' ');
  if (First == std::string_view::npos) return "only spaces are no number";
  if (Text[First] == '\t') return "only spaces may stand before the number, not a tab";
  const std::string_view Rest = Text.substr(First);
  if ((Rest.starts_with('+') || Rest.starts_with('-')) && Rest.size() > 1 &&
      (Rest[1] == '$' || Rest[1] == 'x' || Rest[1] == 'X' || Rest.substr(1).starts_with("0x") ||
       Rest.substr(1).starts_with("0X")))
    return "no sign may stand before a hexadecimal prefix";
  const bool Hex = Rest.starts_with('$') || Rest.starts_with('x') || Rest.starts_with('X') ||
                   Rest.starts_with("0x") || Rest.starts_with("0X");
  const std::size_t DigitsFrom = Hex ? (Rest[0] == '0' ? 2 : 1) : (Rest[0] == '-' || Rest[0] == '+' ? 1 : 0);
  const std::string_view Digits = Rest.substr(std::min(DigitsFrom, Rest.size()));
  const bool AllDigits = !Digits.empty() && Digits.find_first_not_of(Hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                                                std::string_view::npos;
  if (AllDigits) return Hex ? "the hexadecimal number needs more than 32 bits"
                            : "the number lies outside -2147483648 to 2147483647";
  // "0x" alone reads as a 0 with an "x" after it, but the prefix is what the
  // writer meant: it is the digits after it that are missing.
  if (Hex && (Digits.empty() || !std::isxdigit(static_cast<unsigned char>(Digits.front()))))
    return "a hexadecimal prefix needs digits 0 to 9, a to f after it";
  // The longest beginning that the rule takes: what follows it is the fault.
  for (std::size_t Length = Rest.size(); Length-- > 1;) {
    if (!ParseProfileInteger(Rest.substr(0, Length))) continue;
    return "nothing may follow the number, and " + Quoted(Rest.substr(Length)) + " does";
  }
  if (Hex) return "a hexadecimal prefix needs digits 0 to 9, a to f after it";
  for (std::string_view Word : {"true", "false", "yes", "no", "on", "off"})
    if (SameProfileName(Rest, Word)) return "it is a word, not a number: write 1 for on, 0 for off";
  return "it is not an integer: decimal with an optional sign, or hexadecimal after $, x, X, 0x or 0X";
}

// Whether a full path may begin as Mask does: with a wildcard, or with "/"
// on POSIX, a drive ("C:") or "\\\\" on Windows.
bool MayBeginAFullPath(std::string_view Mask, const PathRules& Rules) {
  if (Mask.empty() || Mask.front() == '*' || Mask.front() == '?' || Mask.front() == '[') return true;
  if (Rules.PosixPaths) return Mask.starts_with('/');
  return Mask.starts_with("\\\\") || (Mask.size() > 1 && Mask[1] == ':');
}

// The first byte of Bytes in Mask that is no member of a set: a ",", or a
// "|", "(" or ")", the marks of alternatives in other pattern languages, all
// of them plain bytes here.
std::optional<char> OutsideSet(std::string_view Mask, std::string_view Bytes) {
  bool InSet = false;
  for (const char Byte : Mask) {
    if (InSet) {
      InSet = Byte != ']';
    } else if (Byte == '[') {
      InSet = true;
    } else if (Bytes.find(Byte) != std::string_view::npos) {
      return Byte;
    }
  }
  return std::nullopt;
}

// An ending of a mask: a piece that directly follows a star group and runs
// up to the next star, or to the end, made of a dot and at least one more
// byte, none of them a "?" or a blank: ".flac" and ".ogg" of "*.flac*.ogg".
struct StarredEnding {
  std::size_t Star = 0;  // where its star group begins
  std::string_view Text;
};

// The endings of Mask, outside sets. Two or more read as masks whose ";" was
// left out; "*.tar.gz" has one.
std::vector<StarredEnding> StarredEndings(std::string_view Mask) {
  std::vector<StarredEnding> Endings;
  bool InSet = false;
  for (std::size_t Index = 0; Index < Mask.size(); ++Index) {
    if (InSet) {
      InSet = Mask[Index] != ']';
      continue;
    }
    if (Mask[Index] == '[') InSet = true;
    if (Mask[Index] != '*') continue;
    const std::size_t Star = Index;
    while (Index + 1 < Mask.size() && (Mask[Index + 1] == '*' || Mask[Index + 1] == '?')) ++Index;
    std::size_t End = Index + 1;
    bool Wildcard = false, PieceInSet = false;
    for (; End < Mask.size() && (PieceInSet || Mask[End] != '*'); ++End) {
      if (PieceInSet) PieceInSet = Mask[End] != ']';
      else if (Mask[End] == '[') PieceInSet = true;
      else Wildcard = Wildcard || Mask[End] == '?';
    }
    const std::string_view Piece = Mask.substr(Index + 1, End - Index - 1);
    // Blanks, commas and the marks of alternatives are slips of their own.
    if (Piece.size() > 1 && Piece.front() == '.' && !Wildcard && Piece.find_first_of(" \t,|()") == std::string_view::npos)
      Endings.push_back({Star, Piece});
    Index = End - 1;
  }
  return Endings;
}

// "*.flac*.ogg" holds ".flac" and ".ogg": the masks it was likely meant to
// be, "*.flac;*.ogg", and a name that it fits, "a.flac.ogg", when its pieces
// hold no set or "?" to make one of.
std::string EndingsSlip(std::string_view Mask, const std::vector<StarredEnding>& Endings) {
  std::string Listed, Meant(Mask.substr(0, Endings[1].Star));
  for (std::size_t Index = 0; Index < Endings.size(); ++Index) {
    if (Index > 0) Listed += Index + 1 == Endings.size() ? " and " : ", ";
    Listed += Quoted(Endings[Index].Text);
    if (Index > 0) {
      const std::size_t To = Index + 1 < Endings.size() ? Endings[Index + 1].Star : Mask.size();
      Meant += ';';
      Meant += Mask.substr(Endings[Index].Star, To - Endings[Index].Star);
    }
  }
  std::string Example;
  if (Mask.find_first_of("[?") == std::string_view::npos) {
    bool First = true;
    for (std::size_t Index = 0; Index < Mask.size(); ++Index) {
      if (Mask[Index] != '*') {
        Example += Mask[Index];
      } else if (First) {
        Example += 'a';
        First = false;
      }
    }
  }
  return " holds the endings " + Listed + " in one mask, so it fits only names that hold them in turn" +
         (Example.empty() ? std::string() : ", such as " + Quoted(Example)) +
         ": masks are separated by \";\", as in " + Quoted(Meant);
}

// Whether Mask, trimmed, reads as masks that blanks rather than ";"
// separate, as "*.txt *.log" does: two pieces or more, each with a
// wildcard. "Copy of *" is one mask whose blanks belong to the names.
bool LooksLikeMasksInARow(std::string_view Mask) {
  std::size_t Pieces = 0;
  while (!Mask.empty()) {
    const std::size_t End = std::min(Mask.find(' '), Mask.find('\t'));
    const std::string_view Piece = Mask.substr(0, End);
    if (!Piece.empty()) {
      if (Piece.find_first_of("*?[") == std::string_view::npos) return false;
      ++Pieces;
    }
    Mask.remove_prefix(End == std::string_view::npos ? Mask.size() : End + 1);
  }
  return Pieces > 1;
}

// Whether each mask of Group may fit a file, which is matched by its name
// part (FitsSomeFile); a malformed mask fits nothing.
std::vector<bool> MasksForFiles(const GroupEntry& Group, const PathRules& Rules, StepBytes& Known) {
  std::vector<bool> ForFiles;
  for (const std::string_view Mask : SplitMaskList(Group.MaskList)) {
    try {
      ForFiles.push_back(FitsSomeFile(CompileMask(Mask, *Rules.LeadBytes), Rules, Known));
    } catch (const EMaskException&) {
      ForFiles.push_back(false);
    }
  }
  return ForFiles;
}

// A piece of a mask list that reads as words rather than as a mask: it
// begins with a blank and holds no wildcard and no dot.
bool LooksLikeWords(std::string_view Mask) {
  return !Mask.empty() && IsProfileBlank(Mask.front()) && Mask.find_first_of("*?[.") == std::string_view::npos;
}

struct MisspeltHeader {
  const IniLine* Header = nullptr;
  std::string_view Meant;  // "config" or "group"
};

// What the search works on, and the slips found so far.
struct Search {
  std::vector<IniLine> Lines;
  const PluginSettings& Settings;
  const PathRules& Rules;
  const ProfileFile& File;  // the module's reading of the file, which Lines and Settings come from
  const GroupCuts& Cuts;    // what the listing and the value limits leave out
  // The header that a UTF-8 mark at the start of the file makes part of the
  // first line: that line as the reader takes it without the mark, when it
  // is a header then.
  std::optional<ProfileLine> Hidden;
  // The headers misspelt for a section that the file lacks, as "[groups]"
  // for [group]: their keys are judged as that section's, in a reading of the
  // file with the header written right.
  std::vector<MisspeltHeader> Misspelt;
  std::vector<Slip> Found;
};

void Add(Search& In, std::size_t Line, std::string_view Kind, std::string Text) {
  In.Found.push_back({Line, Kind, std::move(Text)});
}

// The first header named Name: the section that the reader sees.
std::size_t FirstSection(const Search& In, std::string_view Name) {
  const std::vector<IniLine>& Lines = In.Lines;
  for (const IniLine& Line : Lines)
    if (Line.IsHeader && SameProfileName(Line.Name, Name)) return Line.Section;
  return 0;
}

// The keys of every section, by its number, counted in one pass over the
// lines, so that a file of many headers costs no more than one of many keys.
std::vector<std::size_t> KeysOfSections(const Search& In) {
  const std::vector<IniLine>& Lines = In.Lines;
  std::vector<std::size_t> Keys(Lines.empty() ? 1 : Lines.back().Section + 1, 0);
  for (const IniLine& Line : Lines)
    if (!Line.IsHeader && !Line.Name.starts_with(';')) ++Keys[Line.Section];
  return Keys;
}

void MarkSlip(Search& In) {
  const std::vector<IniLine>& Lines = In.Lines;
  const IniLine* First = Lines.empty() ? nullptr : &Lines.front();
  std::string Text =
      "the file begins with a UTF-8 mark (the bytes EF BB BF), which the reader takes as part of the first line";
  if (In.Hidden) {
    Text += ", so " + Quoted(First->Text.substr(Utf8Mark.size())) +
            " there is no section header and the keys below it, up to the next header, are never read";
  } else {
    Text += "; a section header there would be lost";
  }
  Add(In, 1, "utf-8 mark", Text + ": save the file without the mark");
}

void NamelessPart(Search& In) {
  const std::vector<IniLine>& Lines = In.Lines;
  const IniLine* First = nullptr;
  std::size_t Keys = 0;
  for (const IniLine& Line : Lines) {
    if (Line.Section != 0 || Line.IsHeader || Line.Name.starts_with(';')) continue;
    if (!Line.HasEquals && Line.Number == 1 && Line.Text.starts_with(Utf8Mark)) continue;
    if (First == nullptr) First = &Line;
    ++Keys;
  }
  if (First == nullptr) return;
  Add(In, First->Number, "before any section",
      Quoted(First->Text) + " stands before any section header, so it is never read" +
          (Keys > 1 ? ", nor " + Count(Keys - 1, "line", "lines") + " after it up to the first header" : "") +
          (In.Hidden ? " (the UTF-8 mark on line 1 hides its header)" : ""));
}

void Headers(Search& In) {
  const std::vector<std::size_t> SectionKeys = KeysOfSections(In);
  const std::vector<IniLine>& Lines = In.Lines;
  const std::vector<std::string_view> Known{"config", "group"};
  for (const IniLine& Line : Lines) {
    if (!Line.IsHeader) {
      // "[group" with no "]": an ordinary line of the section above.
      if (Line.Text.starts_with('[') && !Line.Name.starts_with(';'))
        Add(In, Line.Number, "header without ]",
            Quoted(Line.Text) + " has no closing \"]\", so it is no section header but a line of the section above");
      continue;
    }
    const std::size_t Keys = SectionKeys[Line.Section];
    const std::string KeysText = Keys == 0 ? "" : ", so its " + Count(Keys, "key is", "keys are") + " never read";
    if (SameProfileName(Line.Name, "config") || SameProfileName(Line.Name, "group")) {
      const std::size_t First = FirstSection(In, Line.Name);
      if (First == Line.Section) continue;
      const IniLine& FirstHeader = *std::find_if(
          Lines.begin(), Lines.end(), [&](const IniLine& Each) { return Each.IsHeader && Each.Section == First; });
      Add(In, Line.Number, "second section",
          "a second [" + std::string(Line.Name) + "] section (the first is on line " +
              std::to_string(FirstHeader.Number) + "): the reader sees only the first" + KeysText +
              "; put them in the first");
      continue;
    }
    // A misspelt name of a section that the file lacks: its keys are judged
    // as if it were that one, since that is what the writer meant.
    const std::string_view Meant = NearestName(Line.Name, Known);
    const bool AsIf = !Meant.empty() && FirstSection(In, Meant) == 0 &&
                      !(Meant == "config" && In.Hidden && SameProfileName(In.Hidden->Name, "config")) &&
                      std::none_of(In.Misspelt.begin(), In.Misspelt.end(),
                                   [&](const MisspeltHeader& Each) { return Each.Meant == Meant; });
    if (AsIf) In.Misspelt.push_back({&Line, Meant});
    Add(In, Line.Number, "unknown section",
        "the section [" + std::string(Line.Name) + "] is not read: the plugin reads only [config] and [group]" +
            KeysText + Suggestion(Line.Name, Known, "[", "]") +
            (AsIf && Keys > 0 ? " Its " + std::string(Keys == 1 ? "key is" : "keys are") + " checked as if it were"
                              : ""));
  }
}

// A value that begins with a double quote and does not end with one keeps
// it: the reader drops quotes only in pairs. With AtEnd, so does one that
// ends with a quote it does not begin with (a mask list may mean that one).
void QuoteSlip(Search& In, const IniLine& Line, bool AtEnd) {
  const std::string_view Value = Line.Value;
  if (Value.empty() || (Value.front() != '"' && !(AtEnd && Value.back() == '"'))) return;
  Add(In, Line.Number, "lone quote",
      "the value of \"" + std::string(Line.Name) + "\" keeps its quote, " + Quoted(Value) +
          ": a value loses its quotes only when it begins and ends with the same one");
}

constexpr const char* HashNote = ": \"#\" begins no comment, \";\" does";

// The section whose keys are judged as those of [config]: the first of that
// name, or, when a UTF-8 mark has made the first line's "[config]" no header,
// the nameless part that its keys fell into (none of them is read, so each
// is a slip of its own once the mark is gone).
std::optional<std::size_t> ConfigSectionOf(const Search& In) {
  if (const std::size_t Section = FirstSection(In, "config"); Section != 0) return Section;
  if (In.Hidden && SameProfileName(In.Hidden->Name, "config")) return 0;
  return std::nullopt;
}

// An integer key whose text the rule refuses reads as its default, which
// leaves the settings as its default made them.
void IntegerKey(Search& In, ConfigKey Which) {
  const std::string_view Key = ConfigSettings[Which].Key;
  const std::int32_t Default = ConfigSettings[Which].IntegerDefault;
  const std::vector<IniLine>& Lines = In.Lines;
  const std::optional<std::size_t> Found = ConfigSectionOf(In);
  if (!Found) return;
  const std::size_t Section = *Found;
  const auto Line = std::find_if(Lines.begin(), Lines.end(), [&](const IniLine& Each) {
    return !Each.IsHeader && Each.Section == Section && SameProfileName(Each.Name, Key);
  });
  if (Line == Lines.end() || !Line->HasEquals) return;
  // The reader's own text, unless the section is the one that the mark hid.
  const std::string_view Text =
      Section != 0 ? ReadProfileText(In.File, "config", Key, "") : Line->Value.substr(0, MaxValueSize);
  if (ParseProfileInteger(Text)) return;
  Add(In, Line->Number, "not an integer",
      std::string(Key) + "=" + std::string(Line->Value) + ": the integer rule refuses " + Quoted(Text) + " (" +
          IntegerRefusal(Text) + "), so " + std::string(Key) + " reads as its default " + std::to_string(Default) +
          ": " + IntegerMeaning(Which, In.Settings));
}

void ConfigSection(Search& In) {
  const std::vector<IniLine>& Lines = In.Lines;
  const std::optional<std::size_t> Found = ConfigSectionOf(In);
  if (!Found) return;
  const std::size_t Section = *Found;
  // Where the reader sees these keys: a UTF-8 mark leaves them before any
  // section header.
  const std::string Where = Section != 0 ? "in [config]" : "before any section header";
  std::vector<const IniLine*> Seen;
  // A "[group" without its "]" above keys that look like groups: the header
  // that they were meant to stand under.
  const IniLine* Unclosed = nullptr;
  for (const IniLine& Line : Lines) {
    if (const std::string_view Meant = TrimProfileBlanks(Line.Text.substr(std::min<std::size_t>(1, Line.Text.size())));
        !Line.IsHeader && Line.Section == Section && Line.Text.starts_with('[') &&
        (SameProfileName(Meant, "group") || NearestName(Meant, {"config", "group"}) == "group"))
      Unclosed = &Line;
    if (Line.IsHeader || Line.Section != Section || Line.Name.starts_with(';') || Line.Text.starts_with('[') ||
        Line.Text.starts_with(Utf8Mark))
      continue;
    const bool Known = IsConfigKey(Line.Name);
    const auto Earlier =
        std::find_if(Seen.begin(), Seen.end(), [&](const IniLine* Each) { return SameProfileName(Each->Name, Line.Name); });
    if (!Line.HasEquals) {
      Add(In, Line.Number, "no equals sign",
          Quoted(Line.Text) + " has no \"=\", so it sets nothing" +
              (Known && Earlier == Seen.end()
                   ? ": \"" + std::string(Line.Name) + "\" keeps its default, even if a line below sets it"
                   : "") +
              (Line.Text.starts_with('#') ? HashNote : ""));
    } else if (!Known) {
      std::string Text =
          "the key \"" + std::string(Line.Name) +
          "\" " + Where + " is not read: the keys are " + ConfigKeyList();
      const std::string Nearest = Suggestion(Line.Name, ConfigKeyNames(), "\"", "\"");
      if (Line.Name.starts_with('#'))
        Text += HashNote;
      else if (!Nearest.empty())
        Text += Nearest;
      else if (Line.Value.find_first_of("*?;") != std::string_view::npos)
        Text += "; it looks like a group, and groups go under [group]" +
                (Unclosed ? " (line " + std::to_string(Unclosed->Number) + " may have meant [group])" : std::string());
      Add(In, Line.Number, "unknown key", Text);
    } else if (Earlier != Seen.end()) {
      Add(In, Line.Number, "second key",
          "a second \"" + std::string(Line.Name) + "\" " + Where + " (the first is on line " +
              std::to_string((*Earlier)->Number) + "): the reader takes the first" +
              ((*Earlier)->HasEquals ? "" : ", which has no \"=\", so the key keeps its default") +
              ", and this line is never read");
    }
    if (Known && Line.HasEquals && Earlier == Seen.end()) QuoteSlip(In, Line, true);
    if (Earlier == Seen.end()) Seen.push_back(&Line);
  }
  for (std::size_t Key = 0; Key < ConfigKeyCount; ++Key)
    if (ConfigSettings[Key].Kind == ConfigKind::Integer) IntegerKey(In, ConfigKey(Key));
}

// The line that most likely was meant to turn "directory" on while the
// module reads it as off, for the warnings that follow from that: " (line 3
// may have meant directory)" for a misspelt key, " (line 1 may have meant
// [config])" for a key under a misspelt header, " (see line 3)" for a key of
// that name that is not read as set; empty when there is none.
std::string DirectoryCause(const Search& In) {
  const std::size_t Groups = FirstSection(In, "group"), Config = FirstSection(In, "config");
  const std::string Directory = KeyName(DirectoryKey);
  const std::vector<std::string_view> Keys = ConfigKeyNames();
  const auto AsIf = [&](std::size_t Section, std::string_view Meant) {
    return std::find_if(In.Misspelt.begin(), In.Misspelt.end(), [&](const MisspeltHeader& Each) {
      return Each.Header->Section == Section && Each.Meant == Meant;
    });
  };
  bool ReadSeen = false;
  for (const IniLine& Line : In.Lines) {
    if (Line.IsHeader || Line.Name.starts_with(';') || Line.Text.starts_with('[')) continue;
    if (const auto Header = AsIf(Line.Section, "config"); Header != In.Misspelt.end()) {
      if (SameProfileName(Line.Name, Directory) || NearestName(Line.Name, Keys) == Directory)
        return " (line " + std::to_string(Header->Header->Number) + " may have meant [config])";
      continue;
    }
    if (SameProfileName(Line.Name, Directory)) {
      // The key that the module reads, with an integer that it takes, says
      // off as meant.
      const bool Read = Config != 0 && Line.Section == Config && !ReadSeen;
      if (Config != 0 && Line.Section == Config) ReadSeen = true;
      if (Read && Line.HasEquals && ParseProfileInteger(Line.Value)) continue;
      return " (see line " + std::to_string(Line.Number) + ")";
    }
    const bool GroupLine = (Groups != 0 && Line.Section == Groups) || AsIf(Line.Section, "group") != In.Misspelt.end();
    if (!GroupLine && !IsConfigKey(Line.Name) && NearestName(Line.Name, Keys) == Directory)
      return " (line " + std::to_string(Line.Number) + " may have meant " + Directory + ")";
  }
  return {};
}

// The groups that never get a file, or with ForFolders a folder, and the
// groups that take what their masks fit. LineOf gives each group's line.
void ShadowSlips(Search& In, const std::vector<std::size_t>& LineOf, const std::vector<Shadowed>& Found,
                 bool ForFolders) {
  const std::vector<GroupEntry>& Groups = In.Settings.Groups;
  for (const Shadowed& Each : Found) {
    const auto GroupText = [&](std::size_t Group) {
      return "the group " + Quoted(Groups[Group].Name) + " on line " + std::to_string(LineOf[Group]);
    };
    const std::vector<std::string_view> Masks = SplitMaskList(Groups[Each.Group].MaskList);
    const auto Under = [&](const Cover& By) {
      return Quoted(Masks[By.Mask]) + " under " + Quoted(SplitMaskList(Groups[By.ByGroup].MaskList)[By.ByMask]);
    };
    const bool OneGroup = std::all_of(Each.Covers.begin(), Each.Covers.end(),
                                      [&](const Cover& By) { return By.ByGroup == Each.Covers.front().ByGroup; });
    std::string Pairs;
    for (const Cover& By : Each.Covers) {
      if (!Pairs.empty()) Pairs += "; ";
      Pairs += Under(By);
      if (!OneGroup) Pairs += " of " + GroupText(By.ByGroup);
    }
    const std::string Who = ForFolders ? "folder" : "file";
    const std::string Where = ForFolders ? "before" : "after";
    Add(In, LineOf[Each.Group], ForFolders ? "shadowed folder group" : "shadowed group",
        "the group " + Quoted(Groups[Each.Group].Name) + " never gets a " + Who + ": every " +
            (ForFolders ? "path" : "name") + " that its masks fit, " +
            (OneGroup ? GroupText(Each.Covers.front().ByGroup) + " " + Where + " it fits too (" + Pairs + ")"
                      : "groups " + Where + " it fit too (" + Pairs + ")") +
            ", and a " + Who + " takes the " + (ForFolders ? "first" : "last") + " group that fits");
  }
}

void GroupSection(Search& In) {
  const std::vector<IniLine>& Lines = In.Lines;
  const PluginSettings& Settings = In.Settings;
  const std::size_t Section = FirstSection(In, "group");
  if (Section == 0) return;
  const PathRules& Rules = In.Rules;
  const LeadByteSet& LeadBytes = *Rules.LeadBytes;
  // The entries that the listing walks, in order, as the module's reading
  // gives them: the names that fit whole, then those left out.
  const GroupCuts& Cuts = In.Cuts;
  for (const IniLine& Line : Lines) {
    if (Line.IsHeader || Line.Section != Section || Line.Name.starts_with(';') || Line.HasEquals) continue;
    if (!Line.Text.starts_with('['))
      Add(In, Line.Number, "no equals sign",
          Quoted(Line.Text) + " has no \"=\", so it is no group" + (Line.Text.starts_with('#') ? HashNote : ""));
  }
  // An entry with no name ends the listing: no group after it is read.
  if (Cuts.Listing.EmptyName && Cuts.Listing.Listed.size() == Cuts.WholeNames) {
    const IniLine& Line = Lines[*Cuts.Listing.EmptyName];
    const std::size_t After = Cuts.Listing.ListedAfter;
    Add(In, Line.Number, "no name",
        Quoted(Line.Text) + " has no name before \"=\", and such an entry ends the group listing" +
            (After > 0 ? ": the " + Count(After, "group after it is", "groups after it are") + " never read" : ""));
  }
  if (Cuts.GroupsLeftOut > 0) {
    const std::size_t Line = Lines[Cuts.Listing.Listed[Cuts.WholeNames]].Number;
    Add(In, Line, "listing cut",
        "the group listing holds at most " + GroupedNumber(ListingBufferSize) +
            " bytes, a zero byte after each name and one at the end, and is full before this line: the " +
            Count(Cuts.GroupsLeftOut, "group from here on is", "groups from here on are") +
            " never read (a name that would cross the limit is no group either)");
  }

  for (const GroupCuts::ShortList& Cut : Cuts.ShortLists)
    Add(In, Lines[Cut.Line].Number, "value cut",
        "the group " + Quoted(Cut.Name) + ": its mask list is longer than the " + GroupedNumber(MaxValueSize) +
            " bytes that a value is read up to" +
            (Cut.MasksKept == 0 ? std::string(": no whole mask lies within them, so it is no group")
                                : ": " + Count(Cut.MasksKept, "mask is", "masks are") + " kept, and " +
                                      Count(Cut.MasksLost, "mask is", "masks are") + " lost, the one at the cut included"));

  // The first listed entry of each name, as a lookup folds it, and how many
  // groups before each one may take a file: both asked of every group.
  std::unordered_map<std::string, std::size_t> FirstNamed;
  for (std::size_t Index = 0; Index < Cuts.WholeNames; ++Index)
    FirstNamed.emplace(FoldedText(Lines[Cuts.Listing.Listed[Index]].Name), Cuts.Listing.Listed[Index]);
  std::vector<std::vector<bool>> ForFiles(Settings.Groups.size());
  StepBytes Known;
  std::vector<std::size_t> FileGroupsBefore(Settings.Groups.size() + 1, 0);
  for (std::size_t Group = 0; Group < Settings.Groups.size(); ++Group) {
    ForFiles[Group] = MasksForFiles(Settings.Groups[Group], Rules, Known);
    const bool AnyFile = std::find(ForFiles[Group].begin(), ForFiles[Group].end(), true) != ForFiles[Group].end();
    FileGroupsBefore[Group + 1] = FileGroupsBefore[Group] + (AnyFile ? 1 : 0);
  }

  const std::string DirectoryOff = Settings.GroupFolders ? std::string() : DirectoryCause(In);
  for (std::size_t GroupIndex = 0; GroupIndex < Settings.Groups.size(); ++GroupIndex) {
    // The listed entry that named the group, which the module gives.
    const std::size_t NamedLine = Cuts.Origins[GroupIndex].Named;
    const IniLine& Line = Lines[NamedLine];
    const GroupEntry& Group = Settings.Groups[GroupIndex];
    const std::string Name = "the group " + Quoted(Group.Name);
    // Its mask list is cut when the entry that it came from holds more than a value does.
    const std::optional<std::size_t> From = Cuts.Origins[GroupIndex].MasksFrom;
    const bool Cut = From && Lines[*From].Value.size() > MaxValueSize;
    const auto Named = FirstNamed.find(FoldedText(Group.Name));
    const std::size_t First = Named != FirstNamed.end() ? Named->second : NamedLine;
    const bool Twice = First < NamedLine;
    if (Twice) {
      Add(In, Line.Number, "group named twice",
          Name + " is named twice (first on line " + std::to_string(Lines[First].Number) +
              "): both entries are groups, and a lookup of the name gives the first one's masks, so this one gets " +
              Quoted(Group.MaskList) +
              (Group.MaskList == Line.Value ? ", its own as well: it adds nothing"
                                            : ", not its own " + Quoted(Line.Value)));
    }
    if (!Twice && !Cut && Group.MaskList != Line.Value)
      Add(In, Line.Number, "group value",
          Name + " gets " + Quoted(Group.MaskList) + ", not its own " + Quoted(Line.Value) +
              ": a line above names the same key without \"=\", which the lookup finds first and answers with "
              "the default");
    if (Group.Name.starts_with('#'))
      Add(In, Line.Number, "hash sign",
          Name + " begins with \"#\", which begins no comment (\";\" does), so this line is a group");
    if (!Twice && !Cut) QuoteSlip(In, Line, false);
    if (Group.MaskList.empty())
      Add(In, Line.Number, "empty list",
          Name + " has nothing after \"=\": its one mask is the empty one, which fits no name");
    if (IsConfigKey(Group.Name))
      Add(In, Line.Number, "setting in group",
          Name + " has the name of a [config] key: in [group] it is a group, not that setting");

    const std::vector<std::string_view> Masks = SplitMaskList(Group.MaskList);
    for (std::size_t MaskIndex = 0; MaskIndex < Masks.size(); ++MaskIndex) {
      const std::string_view Mask = Masks[MaskIndex];
      const std::string MaskName = Name + ", mask " + std::to_string(MaskIndex + 1) + " " + Quoted(Mask);
      CompiledMask Compiled;
      try {
        Compiled = CompileMask(Mask, LeadBytes);
      } catch (const EMaskException& Fault) {
        Add(In, Line.Number, "malformed mask", MaskName + ": " + Fault.what());
        continue;
      }
      if (!Mask.empty() && (Mask.front() == ' ' || Mask.front() == '\t'))
        Add(In, Line.Number, "blank at start",
            MaskName + " begins with " + (Mask.front() == '\t' ? "a tab" : "a blank") +
                ", so it fits only names that begin with one: write no blank after \";\"" +
                (LooksLikeWords(Mask) ? ", which separates masks and begins no comment" : ""));
      if (!Mask.empty() && (Mask.back() == ' ' || Mask.back() == '\t'))
        Add(In, Line.Number, "blank at end",
            MaskName + " ends with " + (Mask.back() == '\t' ? "a tab" : "a blank") +
                ", so it fits only names that end with one" +
                (MaskIndex + 1 < Masks.size() && LooksLikeWords(Masks[MaskIndex + 1])
                     ? ": a \";\" inside a value separates masks and begins no comment"
                     : ""));
      if (const std::optional<char> Byte = OutsideSet(Mask, "|()"))
        Add(In, Line.Number, "alternation",
            MaskName + " holds " + Quoted(std::string(1, *Byte)) +
                ": a mask has no alternatives and no parentheses, so it is one mask, which fits only names that "
                "hold that byte: masks are separated by \";\"");
      if (OutsideSet(Mask, ","))
        Add(In, Line.Number, "comma",
            MaskName + " holds a comma: masks are separated by \";\", so it is one mask, which fits only names "
                       "that hold a comma");
      if (const std::vector<StarredEnding> Endings = StarredEndings(Mask); Endings.size() > 1)
        Add(In, Line.Number, "endings in one mask", MaskName + EndingsSlip(Mask, Endings));
      if (const std::string_view Inner = TrimProfileBlanks(Mask);
          (Inner.find(" *") != std::string_view::npos || Inner.find("\t*") != std::string_view::npos) &&
          LooksLikeMasksInARow(Inner))
        Add(In, Line.Number, "blank between masks",
            MaskName + " holds a blank before \"*\": masks are separated by \";\", so it is one mask, which fits "
                       "only names that hold that blank");
      const bool FitsAFile = ForFiles[GroupIndex][MaskIndex];
      if (const std::size_t At = SeparatorIn(Mask, Rules);
          !FitsAFile && !Settings.GroupFolders && At != std::string_view::npos)
        Add(In, Line.Number, "path separator",
            MaskName + " holds the path separator " + Quoted(Mask.substr(At, 1)) +
                ": a file is matched by its name part, which holds none, so it fits nothing while " + Quoted(KeyName(DirectoryKey)) +
                " is off" + DirectoryOff);
      if (!FitsAFile && Settings.GroupFolders && !MayBeginAFullPath(Mask, Rules))
        Add(In, Line.Number, "folder mask without *",
            MaskName + " holds a path separator, so it can fit only a folder's full path, and it fits from the "
                       "path's first byte, where no full path begins so: a folder mask begins with \"*\"");
      // ".txt" beside "*.jpg" is an extension that lost its star; a group of
      // such names alone (".bashrc;.env") names dot-files and means them.
      if (Mask.size() > 1 && Mask.front() == '.' && Mask.find_first_of("*?[") == std::string_view::npos &&
          std::any_of(Masks.begin(), Masks.end(), [](std::string_view Other) { return Other.starts_with("*."); }))
        Add(In, Line.Number, "no star",
            MaskName + " has no \"*\", so it fits only the name " + Quoted(Mask) + " itself; \"*" +
                std::string(Mask) + "\" fits every name that ends so");
      const bool Stars = Mask != "*.*";  // the words: every name, or every one with a dot
      const std::size_t FileGroupsAbove = FileGroupsBefore[GroupIndex];
      if (IsCatchAllMask(Mask) && FileGroupsAbove > 0)
        Add(In, Line.Number, "catch-all",
            MaskName + " fits every file name" + (Stars ? "" : " that holds a dot") +
                ", and a file takes the last group that fits, so no such file gets any of the " +
                Count(FileGroupsAbove, "group", "groups") + " above; the fallback for the rest is " + Quoted(KeyName(LastKey)));
    }
  }

  // The groups that can never win; with a malformed mask every request fails anyway.
  if (std::any_of(In.Found.begin(), In.Found.end(), [](const Slip& Each) { return Each.Kind == "malformed mask"; }))
    return;
  std::vector<std::size_t> LineOf(Settings.Groups.size());
  for (std::size_t Group = 0; Group < Settings.Groups.size(); ++Group) LineOf[Group] = Lines[Cuts.Origins[Group].Named].Number;
  const std::vector<Shadowed> NoFile = FindShadowedGroups(Settings.Groups, false, Rules);
  ShadowSlips(In, LineOf, NoFile, false);
  if (!Settings.GroupFolders) return;
  // A group of file masks placed for files (Archives=*.gz, then
  // Manuals=*.1.gz) loses its folders to a group before it, and that is the
  // order files need: it is told only when the group never wins a file
  // either, or when a mask that it loses fits folders alone.
  std::vector<Shadowed> ForFolders;
  for (Shadowed& Each : FindShadowedGroups(Settings.Groups, true, Rules)) {
    const bool NeverAFile = std::any_of(NoFile.begin(), NoFile.end(),
                                        [&](const Shadowed& File) { return File.Group == Each.Group; });
    const bool FolderMask = std::any_of(Each.Covers.begin(), Each.Covers.end(),
                                        [&](const Cover& By) { return !ForFiles[Each.Group][By.Mask]; });
    if (NeverAFile || FolderMask) ForFolders.push_back(std::move(Each));
  }
  ShadowSlips(In, LineOf, ForFolders, true);
}

}  // namespace

std::string IntegerMeaning(ConfigKey Key, const PluginSettings& Settings) {
  switch (Key) {
    case MaxKey:
      return "up to " + Quoted(Settings.UnitLabels[static_cast<std::size_t>(Settings.UnitLimit)]) + ", unit " +
             std::to_string(Settings.UnitLimit);
    case DirectoryKey:
      return Settings.GroupFolders ? "on: folders are grouped by their full path; the first fitting group wins"
                                   : "off: folders get the empty Group";
    case ThreadsKey: {
      // The count that a walk takes here, the module's cap included.
      const std::string Most = std::to_string(WalkThreads(Settings.Threads));
      if (Settings.Threads == 1) return "a folder's total is walked on the calling thread alone";
      if (Settings.Threads <= 0) return "a folder's total is walked on as many threads as the machine has cores, " + Most;
      return "a folder's total is walked on at most " + Most + " threads";
    }
    default:
      return std::string(ConfigSettings[Key].Sets);
  }
}

std::string_view NearestName(std::string_view Name, const std::vector<std::string_view>& Known) {
  std::string_view Best;
  std::size_t BestDistance = 0;
  for (std::string_view Each : Known) {
    const std::size_t Distance = EditDistance(Name, Each);
    if (Best.empty() || Distance < BestDistance) {
      Best = Each;
      BestDistance = Distance;
    }
  }
  // Near enough: a third of the known name's bytes may differ, and at least
  // one; a name that merely holds the known one (group1) counts too.
  const std::size_t Allowed = std::max<std::size_t>(1, Best.size() / 3);
  if (Best.empty() || BestDistance == 0) return {};
  if (BestDistance <= Allowed) return Best;
  for (std::string_view Each : Known) {
    if (FoldedProfileName(Name).find(Each) != std::string::npos) return Each;
  }
  return {};
}

namespace {

// The slips of one reading; Misspelt gets the headers misspelt for a section
// that the file lacks.
std::vector<Slip> SlipsOf(const ProfileFile& File, const PluginSettings& Settings, const GroupCuts& Cuts,
                          const PathRules& Rules, std::vector<std::size_t>* MisspeltLines) {
  const ProfileReading Reading = ReadProfileLines(File);
  Search In{NumberedLines(Reading), Settings, Rules, File, Cuts, {}, {}, {}};
  const std::string_view Text = Reading.Text;
  // The first line read again without the mark, by the same reader.
  ProfileFile Unmarked;
  if (Text.starts_with(Utf8Mark)) {
    Unmarked = ParseProfile(std::string(In.Lines.front().Text.substr(Utf8Mark.size())));
    const ProfileReading Line = ReadProfileLines(Unmarked);
    if (!Line.Lines.empty() && Line.Lines.front().IsHeader) In.Hidden = Line.Lines.front();
  }
  if (Text.starts_with(Utf8Mark)) MarkSlip(In);
  NamelessPart(In);
  Headers(In);
  ConfigSection(In);
  GroupSection(In);
  if (MisspeltLines == nullptr || In.Misspelt.empty()) return std::move(In.Found);
  // The file again with each misspelt header written right, the lines and
  // their numbers as they were; what that reading finds on the lines of
  // those sections is told too.
  std::string Right(Text);
  for (auto Each = In.Misspelt.rbegin(); Each != In.Misspelt.rend(); ++Each) {
    const std::string_view Name = Each->Header->Name;
    Right.replace(static_cast<std::size_t>(Name.data() - Text.data()), Name.size(), Each->Meant);
  }
  for (const IniLine& Line : In.Lines)
    if (!Line.IsHeader && std::any_of(In.Misspelt.begin(), In.Misspelt.end(), [&](const MisspeltHeader& Each) {
          return Each.Header->Section == Line.Section;
        }))
      MisspeltLines->push_back(Line.Number);
  const ProfileFile RightFile = ParseProfile(std::move(Right));
  GroupCuts RightCuts;
  const PluginSettings RightSettings = PluginSettingsOf(RightFile, RightCuts);
  for (Slip& Each : SlipsOf(RightFile, RightSettings, RightCuts, Rules, nullptr)) {
    if (!std::binary_search(MisspeltLines->begin(), MisspeltLines->end(), Each.Line)) continue;
    if (std::any_of(In.Found.begin(), In.Found.end(),
                    [&](const Slip& Seen) { return Seen.Line == Each.Line && Seen.Text == Each.Text; }))
      continue;
    Each.AsIf = true;
    In.Found.push_back(std::move(Each));
  }
  return std::move(In.Found);
}

}  // namespace

std::vector<Slip> FindSlips(const ProfileFile& File, const PluginSettings& Settings, const GroupCuts& Cuts,
                            const PathRules& Rules) {
  std::vector<std::size_t> MisspeltLines;
  std::vector<Slip> Found = SlipsOf(File, Settings, Cuts, Rules, &MisspeltLines);
  std::stable_sort(Found.begin(), Found.end(), [](const Slip& A, const Slip& B) { return A.Line < B.Line; });
  return Found;
}

}  // namespace quorvel::host
