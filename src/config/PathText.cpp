#include "config/PathText.h"

namespace quorvel {

bool IsTrailByte(std::string_view Text, std::size_t Index, const LeadByteSet& LeadBytes) noexcept {
  std::size_t Run = 0;
  while (Run < Index && LeadBytes[static_cast<unsigned char>(Text[Index - Run - 1])]) ++Run;
  return Run % 2 == 1;
}

namespace {

// The separators are one or two bytes, too few for a library search to pay.
bool IsOneOf(char Byte, std::string_view Set) noexcept {
  for (const char Member : Set)
    if (Byte == Member) return true;
  return false;
}

}  // namespace

std::size_t FolderPartLength(std::string_view Path, std::string_view Separators,
                             const LeadByteSet& LeadBytes) noexcept {
  // Searched from the end: the last separator is the one wanted, and in the
  // common case it lies a few bytes from the end. Counting lead bytes back
  // from each candidate keeps the search correct without a forward scan;
  // only a long run of lead bytes right before a candidate costs more.
  for (std::size_t Index = Path.size(); Index-- > 0;) {
    if (IsOneOf(Path[Index], Separators) && !IsTrailByte(Path, Index, LeadBytes)) return Index + 1;
  }
  return 0;
}

}  // namespace quorvel
