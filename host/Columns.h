// The host's one aligner: texts as a terminal shows them, measured in the
// columns that it gives them, and lines of cells set in columns. The table of
// rows, `check`, `why` and `summary` all print through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::host {

// Text as it can go to a terminal: every byte that does not decode in the
// user's character set (see UseUsersCharacterSet) and every character that
// is not shown, a control character among them, is written as \xHH, one
// escape per byte. Whatever it gives comes back unchanged from it.
std::string TerminalText(std::string_view Text);

// The columns that a terminal gives Text once it is TerminalText: a wide
// East Asian character takes two, a combining mark none.
std::size_t TerminalWidth(std::string_view Text);

// Text between double quotes, so that blanks at either end show: a quote in
// it is written \", a control byte, a tab among them, as its hexadecimal
// value in <>, such as <09>, and a byte that does not decode as \xHH, as
// TerminalText writes it.
std::string Quoted(std::string_view Text);

// Number in decimal with a "," between groups of three digits: "16,384".
std::string GroupedNumber(std::size_t Number);

// One line of cells; each is shown as TerminalText.
using Cells = std::vector<std::string>;

// The width of each column: that of its widest cell among Lines.
std::vector<std::size_t> ColumnWidths(const std::vector<Cells>& Lines);

// One line: Indent, then each cell, padded with blanks to its column's width
// and Gap blanks before the next; a cell beyond Widths is not padded. Blanks
// after the last cell's text are left out; a line feed ends it.
std::string AlignedLine(const Cells& Line, const std::vector<std::size_t>& Widths, std::string_view Indent = {},
                        std::size_t Gap = 2);

// Lines as one block of columns, each as wide as its widest cell.
std::string AlignedLines(const std::vector<Cells>& Lines, std::string_view Indent = {}, std::size_t Gap = 2);

}  // namespace quorvel::host
