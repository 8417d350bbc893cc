/*
 * Supplies path rules for this host or a named system, and finds a mask's first separator under
 * them.
 */
#include "PathRules.h"

#include "config/PathText.h"

namespace quorvel::host {

namespace {

// Lives as long as the program, since returned PathRules point to it.
const LeadByteSet NoLeadBytes;

}  // namespace

PathRules HostPathRules() { return {PathSeparators(), ChildSeparator() == '/', &UserLeadBytes()}; }

PathRules WindowsPathRules() { return {"\\:", false, &NoLeadBytes}; }

PathRules PosixPathRules() { return {"/", true, &NoLeadBytes}; }

std::size_t SeparatorIn(std::string_view Mask, const PathRules& Rules) {
  // In code page 932 a character's second byte may be 0x5C, the backslash.
  for (std::size_t Index = 0; Index < Mask.size(); ++Index)
    if (Rules.Separators.find(Mask[Index]) != std::string_view::npos && !IsTrailByte(Mask, Index, *Rules.LeadBytes))
      return Index;
  return std::string_view::npos;
}

}  // namespace quorvel::host
