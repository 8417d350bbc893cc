// The three forms in which the host prints its rows: aligned columns for
// people, tab-separated values and JSON for scripts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "PluginModule.h"

namespace quorvel::host {

enum class OutputForm { Table, Tsv, Json };

// One path as the host shows it, with the module's reply for each field.
struct Row {
  std::string ShownPath;
  std::vector<FieldReply> Replies;  // one for each offered field, in order
};

// What a cell shows: the text with StringCode, nothing with EmptyCode,
// OnDemandMarker with OnDemandCode, and "<code N>" for anything else.
inline constexpr std::string_view OnDemandMarker = "<on demand>";
std::string CellText(const FieldReply& Reply);

// The rows on standard output, header first, each as soon as it is
// answered where the form allows. The table sets its cells in columns as a
// terminal shows them (see Columns.h), so it waits for the last row; there a
// backslash of a name or a text is written "\\", so that no name reads as
// another's escape (a path's separators on Windows, where no name holds
// one, stay as they are). In TSV a backslash, tab, line feed and carriage
// return are written as \\, \t, \n and \r and every other byte as it
// stands; JSON is an array of {"path": ..., "fields": {name: {"code": n,
// "text": t}}} with "text" null unless the code is StringCode, and every
// path, field name and text as JsonText writes it, one element a line.
struct RowsOutput {
  const std::vector<OfferedField>& Fields;
  OutputForm Form;
  std::vector<Row> Kept{};  // the table's rows until the end
  std::size_t Written = 0;  // JSON elements so far
};

// The header (TSV) or the opening (JSON).
void BeginRows(RowsOutput& Out);
// One row, written at once but in the table.
void PutRow(RowsOutput& Out, Row Line);
// The table, or the end of the JSON array. With no row a table shows
// nothing, but TSV and JSON keep their form: a script gets the header, or
// "[]".
void EndRows(RowsOutput& Out);

// Text as a TSV cell: a backslash, tab, line feed and carriage return are
// written as \\, \t, \n and \r.
std::string TsvEscaped(std::string_view Text);

}  // namespace quorvel::host
