#include "sizes/SizeValue.h"

#include "platform/Platform.h"

namespace quorvel {

// Placeholder until the walk lands.
std::int64_t FolderTotal(const std::string&) { return 0; }

}  // namespace quorvel
