// The host's own messages on standard error, each on a line of its own and
// named as the host's: "quorvel-host: Message".
#pragma once

#include <string>

namespace quorvel::host {

// Whatever a message holds of paths or settings goes to the terminal escaped,
// as TerminalText writes it.
void Complain(const std::string& Message);

}  // namespace quorvel::host
