#include "Output.h"

#include "Columns.h"
#include "Json.h"
#include "Messages.h"
#include "platform/Platform.h"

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

// A backslash written "\\", so that it never begins what reads as the
// terminal's "\xHH" escape of a byte.
std::string BackslashesEscaped(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (const char Byte : Text) {
    if (Byte == '\\') Out += '\\';
    Out += Byte;
  }
  return Out;
}

// A path of the table: on Windows a backslash is the separator and never a
// byte of a name, so it stays.
std::string TablePath(std::string_view Path) {
  return ChildSeparator() == '\\' ? std::string(Path) : BackslashesEscaped(Path);
}

std::string TableOf(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows) {
  std::vector<Cells> Lines;
  Cells Header{"Path"};
  for (const OfferedField& Field : Fields) Header.push_back(BackslashesEscaped(Field.Name));
  Lines.push_back(std::move(Header));
  for (const Row& Each : Rows) {
    Cells Line{TablePath(Each.ShownPath)};
    for (const FieldReply& Reply : Each.Replies) Line.push_back(BackslashesEscaped(CellText(Reply)));
    Lines.push_back(std::move(Line));
  }
  return AlignedLines(Lines);
}

std::string TsvLine(const Row& Each) {
  std::string Line = TsvEscaped(Each.ShownPath);
  for (const FieldReply& Reply : Each.Replies) Line += '\t' + TsvEscaped(CellText(Reply));
  return Line + '\n';
}

Json JsonRow(const std::vector<OfferedField>& Fields, const Row& Each) {
  // Field names go in as keys, which are strings: one that is no text is
  // kept by its base64 form, which no text takes as a key by chance.
  Json Values = Json::object();
  for (std::size_t Index = 0; Index < Each.Replies.size(); ++Index) {
    const FieldReply& Reply = Each.Replies[Index];
    Json Value = Json::object();
    Value["code"] = Reply.Code;
    Value["text"] = Reply.Code == StringCode ? JsonText(Reply.Text) : Json(nullptr);
    Values[JsonKey(Fields[Index].Name)] = std::move(Value);
  }
  Json Element = Json::object();
  Element["path"] = JsonText(Each.ShownPath);
  Element["fields"] = std::move(Values);
  return Element;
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

void BeginRows(RowsOutput& Out) {
  if (Out.Form != OutputForm::Tsv) return;
  std::string Header = "Path";
  for (const OfferedField& Field : Out.Fields) Header += '\t' + TsvEscaped(Field.Name);
  WriteOut(Header + '\n');
  FlushOut();
}

void PutRow(RowsOutput& Out, Row Line) {
  switch (Out.Form) {
    case OutputForm::Table: Out.Kept.push_back(std::move(Line)); return;
    case OutputForm::Tsv: WriteOut(TsvLine(Line)); break;
    case OutputForm::Json: PutElement(Out.Written, JsonRow(Out.Fields, Line)); break;
  }
  FlushOut();
}

void EndRows(RowsOutput& Out) {
  switch (Out.Form) {
    case OutputForm::Table:
      if (!Out.Kept.empty()) WriteOut(TableOf(Out.Fields, Out.Kept));
      break;
    case OutputForm::Tsv: break;
    case OutputForm::Json: EndArray(Out.Written); break;
  }
  FlushOut();
}

}  // namespace quorvel::host
