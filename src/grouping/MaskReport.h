// For `check` and `why` of the host, and the tests: masks asked one at a
// time, and the steps of a compiled mask. A request asks none of this: it
// tries a whole mask list in one pass (NameFitsAnyMask), with the same rules.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "grouping/Mask.h"
#include "platform/Platform.h"

namespace quorvel {

// The masks of a mask list: the pieces between ";", in order, as if one ";"
// ended the list. Empty pieces are masks too and nothing is trimmed, so n
// separators give n + 1 masks. The pieces point into MaskList.
std::vector<std::string_view> SplitMaskList(std::string_view MaskList);

// Whether the whole Name fits the whole Mask: compiles it with CompileMask
// and tests Name with Fits. Throws EMaskException when the mask is
// malformed, before the name is looked at.
bool NameFitsMask(std::string_view Name, std::string_view Mask, const LeadByteSet& LeadBytes);

// The steps of Compiled, in order, the End step last.
std::span<const MaskStep> MaskSteps(const CompiledMask& Compiled) noexcept;

}  // namespace quorvel
