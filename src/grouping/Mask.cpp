#include "grouping/Mask.h"

namespace quorvel {

// Placeholder until the mask language lands: a mask fits only the same text.
bool NameFitsMask(std::string_view Name, std::string_view Mask, const LeadByteSet&) {
  return Name == Mask;
}

}  // namespace quorvel
