// The host's one JSON writer: nlohmann/json values, with every text from the
// file system or quorvel.ini put in by JsonText, so that its bytes come back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel::host {

// A JSON value whose object members stay in the order they were added.
using Json = nlohmann::ordered_json;

// A text from the file system, from quorvel.ini or from the module, or one
// that holds such a text: a JSON string when it is text (valid UTF-8 on
// POSIX; on Windows the ANSI code page's characters, converted to UTF-8),
// otherwise {"bytes": "<standard base64 of its bytes>"}. The host's own
// words, which are ASCII, may go in as plain strings.
Json JsonText(std::string_view Text);

// A text as an object's key, which must be a string: the string of JsonText
// when it is text, otherwise ASCII as it stands and every other byte as a
// \xHH escape ("\xE9"). Only field names, which the module chooses, are
// keys.
std::string JsonKey(std::string_view Text);

// Bytes in standard base64 (RFC 4648, "+" and "/", padded with "=").
std::string Base64(std::string_view Bytes);

// Elements as the host prints a JSON array: "[", each element on a line of
// its own in the compact form, "]" and a line feed; "[]" when empty.
std::string JsonArrayLines(const std::vector<Json>& Elements);

// The same array written to standard output one element at a time, each as
// soon as it is put; Written counts the elements put so far.
void PutElement(std::size_t& Written, const Json& Element);
void EndArray(std::size_t Written);

}  // namespace quorvel::host
