/*
 * Turns arbitrary bytes into text that a terminal can show, and sets such text in padded columns.
 * Widths are measured on the escaped form of each cell, so the padding matches what is printed.
 * CharacterAt gives the length and columns of whatever is not printable ASCII, and the escaping
 * and measuring loops must branch on it alike. A block takes two passes over its lines, one for
 * the widths and one for the output.
 */
#include "Columns.h"

#include <algorithm>
#include <cstdio>

#include "HostSystem.h"

namespace quorvel::host {

namespace {

void AppendEscaped(std::string& Out, unsigned char Byte) {
  // The unsigned byte keeps 0xE9 as \xE9, without sign extension; four characters and the closing
  // zero fit.
  char Escape[8];
  std::snprintf(Escape, sizeof Escape, "\\x%02X", static_cast<unsigned>(Byte));
  Out += Escape;
}

bool IsControlByte(unsigned char Byte) { return Byte < 0x20 || Byte == 0x7F; }

}  // namespace

std::string TerminalText(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto Byte = static_cast<unsigned char>(Text[Index]);
    if (Byte >= 0x20 && Byte < 0x7F) {  // plain ASCII, the usual case, needs no decoding
      Out += static_cast<char>(Byte);
      ++Index;
      continue;
    }
    const ShownCharacter Character = CharacterAt(Text, Index);
    // With Length 0, advancing by Length would never end the loop, so one byte is escaped and
    // decoding resumes at the next.
    if (Character.Length == 0) {
      AppendEscaped(Out, Byte);
      ++Index;
    } else if (Character.Columns < 0) {
      for (std::size_t At = Index; At < Index + Character.Length; ++At)
        AppendEscaped(Out, static_cast<unsigned char>(Text[At]));
      Index += Character.Length;
    } else {
      Out.append(Text.substr(Index, Character.Length));
      Index += Character.Length;
    }
  }
  return Out;
}

std::size_t TerminalWidth(std::string_view Text) {
  std::size_t Width = 0;
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto Byte = static_cast<unsigned char>(Text[Index]);
    if (Byte >= 0x20 && Byte < 0x7F) {
      ++Width;
      ++Index;
      continue;
    }
    // Not TerminalText after all: counted as its escapes would be.
    const ShownCharacter Character = CharacterAt(Text, Index);
    if (Character.Length == 0) {
      Width += 4;
      ++Index;
    } else {
      // Each escaped byte takes four columns, so a two-byte character that is not shown counts
      // eight.
      Width += Character.Columns < 0 ? 4 * Character.Length : static_cast<std::size_t>(Character.Columns);
      Index += Character.Length;
    }
  }
  return Width;
}

std::string GroupedNumber(std::size_t Number) {
  std::string Digits = std::to_string(Number);
  // Going from the right keeps the places still to come unshifted: 1234567 becomes 1234,567, then
  // 1,234,567.
  for (std::size_t At = Digits.size(); At > 3; At -= 3) Digits.insert(At - 3, 1, ',');
  return Digits;
}

std::string Quoted(std::string_view Text) {
  std::string Out = "\"";
  for (std::size_t Start = 0; Start <= Text.size();) {
    // Each control byte as <HH> and each quote as \", every run between
    // them as TerminalText.
    std::size_t End = Start;
    while (End < Text.size() && Text[End] != '"' && !IsControlByte(static_cast<unsigned char>(Text[End]))) ++End;
    // Control bytes are cut out before this call, which would write a tab as \x09 instead of <09>.
    Out += TerminalText(Text.substr(Start, End - Start));
    if (End == Text.size()) break;
    if (Text[End] == '"') {
      Out += "\\\"";
      Start = End + 1;
      continue;
    }
    char Code[8];
    std::snprintf(Code, sizeof Code, "<%02X>", static_cast<unsigned>(static_cast<unsigned char>(Text[End])));
    Out += Code;
    Start = End + 1;
  }
  return Out + '"';
}

std::vector<std::size_t> ColumnWidths(const std::vector<Cells>& Lines) {
  std::vector<std::size_t> Widths;
  for (const Cells& Line : Lines) {
    if (Widths.size() < Line.size()) Widths.resize(Line.size(), 0);
    for (std::size_t Column = 0; Column < Line.size(); ++Column)
      Widths[Column] = std::max(Widths[Column], TerminalWidth(TerminalText(Line[Column])));
  }
  return Widths;
}

std::string AlignedLine(const Cells& Line, const std::vector<std::size_t>& Widths, std::string_view Indent,
                        std::size_t Gap) {
  std::string Out(Indent);
  std::size_t TextEnd = 0;  // where the last cell's text ends
  for (std::size_t Column = 0; Column < Line.size(); ++Column) {
    const std::string Shown = TerminalText(Line[Column]);
    Out += Shown;
    if (!Shown.empty()) TextEnd = Out.size();
    if (Column + 1 == Line.size()) break;
    const std::size_t Width = TerminalWidth(Shown);
    // Comparing first keeps the unsigned subtraction from wrapping when a cell is wider than its
    // column. Width 5, a cell of 3 and Gap 2 give four blanks.
    const std::size_t Pad = Column < Widths.size() && Widths[Column] > Width ? Widths[Column] - Width : 0;
    Out.append(Pad + Gap, ' ');
  }
  // When every cell is empty TextEnd is still 0, so Indent goes too and just the line feed
  // remains.
  Out.resize(TextEnd);
  return Out + '\n';
}

std::string AlignedLines(const std::vector<Cells>& Lines, std::string_view Indent, std::size_t Gap) {
  const std::vector<std::size_t> Widths = ColumnWidths(Lines);
  std::string Out;
  for (const Cells& Line : Lines) Out += AlignedLine(Line, Widths, Indent, Gap);
  return Out;
}

}  // namespace quorvel::host
