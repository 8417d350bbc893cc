// File-name masks: the language of the "group" section's values.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace quorvel {

// The error of a malformed mask; what() is the finished message.
class EMaskException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the whole Name fits the whole Mask. Throws EMaskException when the
// mask is malformed, before the name is looked at.
bool NameFitsMask(std::string_view Name, std::string_view Mask, const LeadByteSet& LeadBytes);

}  // namespace quorvel
