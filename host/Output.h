// The three forms in which the host prints its rows: aligned columns for
// people, tab-separated values and JSON for scripts.
#pragma once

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

// The whole output, header first. The table sets its cells in columns as a
// terminal shows them (see Columns.h); in TSV a backslash, tab, line feed and
// carriage return are written as \\, \t, \n and \r and every other byte
// as it stands; JSON is an array of {"path": ..., "fields": {name: {"code":
// n, "text": t}}} with "text" null unless the code is StringCode, and every
// path, field name and text as JsonText writes it.
std::string FormatRows(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows, OutputForm Form);

// Text as a TSV cell: a backslash, tab, line feed and carriage return are
// written as \\, \t, \n and \r.
std::string TsvEscaped(std::string_view Text);

}  // namespace quorvel::host
