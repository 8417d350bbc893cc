#include "config/PathText.h"

namespace quorvel {

bool IsTrailByte(std::string_view Text, std::size_t Index, const LeadByteSet& LeadBytes) noexcept {
  std::size_t Run = 0;
  while (Run < Index && LeadBytes[static_cast<unsigned char>(Text[Index - Run - 1])]) ++Run;
  return Run % 2 == 1;
}

std::size_t FolderPartLength(std::string_view Path, std::string_view Separators,
                             const LeadByteSet& LeadBytes) noexcept {
  // Searched from the end: the last separator is the one wanted, and in the
  // common case it lies a few bytes from the end. Counting lead bytes back
  // from each candidate keeps the search correct without a forward scan;
  // only a long run of lead bytes right before a candidate costs more.
  // There are one or two separators, compared inline.
  if (Separators.empty()) return 0;
  const char First = Separators.front(), Last = Separators.back();
  for (std::size_t Index = Path.size(); Index > 0; --Index) {
    const char Byte = Path[Index - 1];
    if ((Byte == First || Byte == Last) && !IsTrailByte(Path, Index - 1, LeadBytes)) return Index;
  }
  return 0;
}

}  // namespace quorvel
