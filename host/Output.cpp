/*
 * Renders the host's rows as one string in the form asked for and leaves printing to the caller.
 * FormatRows picks the formatter; the table and TSV get their cells from CellText, so a reply
 * without text reads alike in both before escaping, while JSON keeps the code beside the text.
 * Replies are matched to fields by position alone, so both must be in the same order.
 */
#include "Output.h"

#include "Columns.h"
#include "Json.h"

namespace quorvel::host {

std::string TsvEscaped(std::string_view Text) {
  std::string Escaped;
  for (char Byte : Text) {
    switch (Byte) {
      // Escaping the backslash too keeps the result reversible: a backslash followed by the letter
      // t comes out with two backslashes, a real tab with one.
      case '\\': Escaped += "\\\\"; break;
      case '\t': Escaped += "\\t"; break;
      case '\n': Escaped += "\\n"; break;
      case '\r': Escaped += "\\r"; break;
      default: Escaped += Byte;
    }
  }
  return Escaped;
}

namespace {

std::string FormatTable(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows) {
  std::vector<Cells> Lines;
  // The header is laid out as one more line of cells, so it shares the rows' columns and is there
  // even without rows.
  Cells Header{"Path"};
  for (const OfferedField& Field : Fields) Header.push_back(Field.Name);
  Lines.push_back(std::move(Header));
  for (const Row& Each : Rows) {
    Cells Line{Each.ShownPath};
    for (const FieldReply& Reply : Each.Replies) {
      Line.push_back(CellText(Reply));
    }
    Lines.push_back(std::move(Line));
  }
  std::string Out = AlignedLines(Lines);
  return Out;
}

std::string FormatTsv(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows) {
  std::string Out = "Path";
  for (const OfferedField& Field : Fields) Out += '\t' + TsvEscaped(Field.Name);
  Out += '\n';
  for (const Row& Each : Rows) {
    Out += TsvEscaped(Each.ShownPath);
    // The tab goes before each cell, so no line ends in a stray one.
    for (const FieldReply& Reply : Each.Replies) Out += '\t' + TsvEscaped(CellText(Reply));
    Out += '\n';
  }
  return Out;
}

std::string FormatJson(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows) {
  std::vector<Json> Elements;
  for (const Row& Each : Rows) {
    // Field names go in as keys, which are strings: one that is no text is
    // kept by its base64 form, which no text takes as a key by chance.
    Json Values = Json::object();
    // Fields is indexed by the reply's position, so a row must not hold more replies than there
    // are fields. If two fields share a key, the later reply replaces the earlier.
    for (std::size_t Index = 0; Index < Each.Replies.size(); ++Index) {
      const FieldReply& Reply = Each.Replies[Index];
      Json Value = Json::object();
      Value["code"] = Reply.Code;
      // Null sets a reply without text apart from an empty text.
      Value["text"] = Reply.Code == StringCode ? JsonText(Reply.Text) : Json(nullptr);
      Values[JsonKey(Fields[Index].Name)] = std::move(Value);
    }
    Json Element = Json::object();
    Element["path"] = JsonText(Each.ShownPath);
    Element["fields"] = std::move(Values);
    Elements.push_back(std::move(Element));
  }
  return JsonArrayLines(Elements);
}

}  // namespace

std::string CellText(const FieldReply& Reply) {
  switch (Reply.Code) {
    case StringCode: return Reply.Text;
    case EmptyCode: return {};
    case OnDemandCode: return std::string(OnDemandMarker);
    // The number stays visible for codes without a meaning here: -2 shows as "<code -2>".
    default: return "<code " + std::to_string(Reply.Code) + ">";
  }
}

std::string FormatRows(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows, OutputForm Form) {
  switch (Form) {
    case OutputForm::Tsv: return FormatTsv(Fields, Rows);
    case OutputForm::Json: return FormatJson(Fields, Rows);
    case OutputForm::Table: break;
  }
  return FormatTable(Fields, Rows);
}

}  // namespace quorvel::host
