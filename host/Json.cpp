/*
 * Turns the host's texts into JSON and prints arrays of it. A text that TextAsUtf8 takes becomes a
 * string; other bytes go through Base64 or, in a key, through escapes, so that the strict dump in
 * ElementText meets valid UTF-8. An array is built whole by JsonArrayLines, or streamed by
 * PutElement calls that share one count, with EndArray after the last.
 */
#include "Json.h"

#include "HostSystem.h"
#include "Messages.h"

namespace quorvel::host {

Json JsonText(std::string_view Text) {
  if (std::optional<std::string> Utf8 = TextAsUtf8(Text)) return Json(std::move(*Utf8));
  Json Bytes = Json::object();
  Bytes["bytes"] = Base64(Text);
  return Bytes;
}

std::string JsonKey(std::string_view Text) {
  if (std::optional<std::string> Utf8 = TextAsUtf8(Text)) return std::move(*Utf8);
  // ASCII stays as it is; every other byte is escaped.
  std::string Key;
  for (char Byte : Text) {
    if (static_cast<unsigned char>(Byte) < 0x80) {
      Key += Byte;
    } else {
      static constexpr char Hex[] = "0123456789ABCDEF";
      Key += "\\x";
      Key += Hex[static_cast<unsigned char>(Byte) >> 4];
      Key += Hex[static_cast<unsigned char>(Byte) & 15];
    }
  }
  return Key;
}

std::string Base64(std::string_view Bytes) {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string Out;
  // Four digits for each group of three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
  Out.reserve((Bytes.size() + 2) / 3 * 4);
  for (std::size_t Index = 0; Index < Bytes.size(); Index += 3) {
    const std::size_t Left = Bytes.size() - Index;
    const auto At = [&](std::size_t Offset) -> std::uint32_t {
      return Offset < Left ? static_cast<unsigned char>(Bytes[Index + Offset]) : 0u;
    };
    // Bytes past the end count as 0, so a short last group still fills its 24 bits.
    const std::uint32_t Group = At(0) << 16 | At(1) << 8 | At(2);
    Out += Digits[Group >> 18 & 63];
    Out += Digits[Group >> 12 & 63];
    // The single byte "M" (0x4D) gives digits 19 and 16, then two pads: "TQ==".
    Out += Left > 1 ? Digits[Group >> 6 & 63] : '=';
    Out += Left > 2 ? Digits[Group & 63] : '=';
  }
  return Out;
}

namespace {

// Strict: a text that did not go through JsonText and is no UTF-8 is a fault
// of the host, never written as something else.
std::string ElementText(const Json& Element) { return Element.dump(-1, ' ', false, Json::error_handler_t::strict); }

}  // namespace

std::string JsonArrayLines(const std::vector<Json>& Elements) {
  if (Elements.empty()) return "[]\n";
  std::string Out = "[";
  for (std::size_t Index = 0; Index < Elements.size(); ++Index) Out += (Index == 0 ? "\n" : ",\n") + ElementText(Elements[Index]);
  return Out + "\n]\n";
}

void PutElement(std::size_t& Written, const Json& Element) {
  // The separator goes before the element, as no call knows whether another follows; Written must
  // start at 0.
  WriteOut((Written++ == 0 ? "[\n" : ",\n") + ElementText(Element));
}

void EndArray(std::size_t Written) { WriteOut(Written == 0 ? "[]\n" : "\n]\n"); }

}  // namespace quorvel::host
