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

// The whole output, header first. In the table every column is as wide as
// its widest cell and a control byte shows as "?"; in TSV a backslash, tab,
// line feed and carriage return are written as \\, \t, \n and \r; JSON is
// an array of {"path": ..., "fields": {name: {"code": n, "text": t}}} with
// "text" null unless the code is StringCode.
std::string FormatRows(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows, OutputForm Form);

// A text between double quotes, so that blanks at either end show; a control
// byte, a tab among them, is written as its hexadecimal value in <>.
std::string Quoted(std::string_view Text);

// The columns that Text takes: its characters when it is UTF-8, else its
// bytes.
std::size_t DisplayWidth(std::string_view Text);

// Text as a JSON string, quotes included. Bytes that are not UTF-8 are taken
// as the Latin-1 characters of the same value, so any byte string gives
// valid JSON.
std::string JsonString(std::string_view Text);

}  // namespace quorvel::host
