#include "Output.h"

#include <algorithm>
#include <cstdio>

namespace quorvel::host {

namespace {

// The length of the well-formed UTF-8 sequence at Text[Index], or 0.
std::size_t Utf8SequenceLength(std::string_view Text, std::size_t Index) {
  const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Text[At]); };
  const unsigned char Lead = Byte(Index);
  if (Lead < 0x80) return 1;
  std::size_t Length = 0;
  unsigned char Low = 0x80, High = 0xBF;  // bounds of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) Length = 2;
  else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;   // no overlong forms
    if (Lead == 0xED) High = 0x9F;  // no surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (Index + Length > Text.size()) return 0;
  if (Byte(Index + 1) < Low || Byte(Index + 1) > High) return 0;
  for (std::size_t At = Index + 2; At < Index + Length; ++At)
    if (Byte(At) < 0x80 || Byte(At) > 0xBF) return 0;
  return Length;
}

bool IsControlByte(char Byte) { return static_cast<unsigned char>(Byte) < 0x20 || Byte == 0x7F; }

std::string TableText(std::string_view Text) {
  std::string Shown(Text);
  std::replace_if(Shown.begin(), Shown.end(), IsControlByte, '?');
  return Shown;
}

std::string TsvText(std::string_view Text) {
  std::string Escaped;
  for (char Byte : Text) {
    switch (Byte) {
      case '\\': Escaped += "\\\\"; break;
      case '\t': Escaped += "\\t"; break;
      case '\n': Escaped += "\\n"; break;
      case '\r': Escaped += "\\r"; break;
      default: Escaped += Byte;
    }
  }
  return Escaped;
}

std::string FormatTable(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows) {
  std::vector<std::vector<std::string>> Lines;
  std::vector<std::string> Header{"Path"};
  for (const OfferedField& Field : Fields) Header.push_back(TableText(Field.Name));
  Lines.push_back(std::move(Header));
  bool AnyOnDemand = false;
  for (const Row& Each : Rows) {
    std::vector<std::string> Line{TableText(Each.ShownPath)};
    for (const FieldReply& Reply : Each.Replies) {
      Line.push_back(TableText(CellText(Reply)));
      AnyOnDemand = AnyOnDemand || Reply.Code == OnDemandCode;
    }
    Lines.push_back(std::move(Line));
  }

  std::vector<std::size_t> Widths(Fields.size() + 1, 0);
  for (const auto& Line : Lines)
    for (std::size_t Column = 0; Column < Line.size(); ++Column)
      Widths[Column] = std::max(Widths[Column], DisplayWidth(Line[Column]));

  std::string Out;
  for (const auto& Line : Lines) {
    std::string Text;
    for (std::size_t Column = 0; Column < Line.size(); ++Column) {
      if (Column > 0) Text += "  ";
      Text += Line[Column];
      Text.append(Widths[Column] - DisplayWidth(Line[Column]), ' ');
    }
    while (!Text.empty() && Text.back() == ' ') Text.pop_back();
    Out += Text + '\n';
  }
  if (AnyOnDemand)
    Out += std::string(OnDemandMarker) + ": a folder total put off until asked for; --totals asks at once.\n";
  return Out;
}

std::string FormatTsv(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows) {
  std::string Out = "Path";
  for (const OfferedField& Field : Fields) Out += '\t' + TsvText(Field.Name);
  Out += '\n';
  for (const Row& Each : Rows) {
    Out += TsvText(Each.ShownPath);
    for (const FieldReply& Reply : Each.Replies) Out += '\t' + TsvText(CellText(Reply));
    Out += '\n';
  }
  return Out;
}

std::string FormatJson(const std::vector<OfferedField>& Fields, const std::vector<Row>& Rows) {
  std::string Out = "[";
  for (std::size_t RowIndex = 0; RowIndex < Rows.size(); ++RowIndex) {
    const Row& Each = Rows[RowIndex];
    Out += RowIndex == 0 ? "\n" : ",\n";
    Out += "{\"path\":" + JsonString(Each.ShownPath) + ",\"fields\":{";
    for (std::size_t Index = 0; Index < Each.Replies.size(); ++Index) {
      const FieldReply& Reply = Each.Replies[Index];
      if (Index > 0) Out += ',';
      Out += JsonString(Fields[Index].Name) + ":{\"code\":" + std::to_string(Reply.Code) + ",\"text\":";
      Out += Reply.Code == StringCode ? JsonString(Reply.Text) : "null";
      Out += '}';
    }
    Out += "}}";
  }
  Out += Rows.empty() ? "]\n" : "\n]\n";
  return Out;
}

}  // namespace

std::size_t DisplayWidth(std::string_view Text) {
  std::size_t Characters = 0;
  for (std::size_t Index = 0; Index < Text.size(); ++Characters) {
    const std::size_t Length = Utf8SequenceLength(Text, Index);
    if (Length == 0) return Text.size();
    Index += Length;
  }
  return Characters;
}

std::string Quoted(std::string_view Text) {
  std::string Out = "\"";
  for (char Byte : Text) {
    if (IsControlByte(Byte)) {
      char Code[8];
      std::snprintf(Code, sizeof Code, "<%02X>", static_cast<unsigned>(static_cast<unsigned char>(Byte)));
      Out += Code;
    } else {
      Out += Byte;
    }
  }
  return Out + '"';
}

std::string CellText(const FieldReply& Reply) {
  switch (Reply.Code) {
    case StringCode: return Reply.Text;
    case EmptyCode: return {};
    case OnDemandCode: return std::string(OnDemandMarker);
    default: return "<code " + std::to_string(Reply.Code) + ">";
  }
}

std::string JsonString(std::string_view Text) {
  std::string Out = "\"";
  for (std::size_t Index = 0; Index < Text.size();) {
    const unsigned char Byte = static_cast<unsigned char>(Text[Index]);
    const std::size_t Length = Utf8SequenceLength(Text, Index);
    if (Byte == '"' || Byte == '\\') {
      Out += '\\';
      Out += static_cast<char>(Byte);
    } else if (Byte == '\n') {
      Out += "\\n";
    } else if (Byte == '\t') {
      Out += "\\t";
    } else if (Byte == '\r') {
      Out += "\\r";
    } else if (Byte < 0x20 || Length == 0) {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\u%04x", static_cast<unsigned>(Byte));
      Out += Escape;
    } else {
      Out.append(Text.substr(Index, Length));
      Index += Length;
      continue;
    }
    ++Index;
  }
  return Out + '"';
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
