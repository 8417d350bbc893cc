#include "Messages.h"

#include <cstdio>

#include "Columns.h"

namespace quorvel::host {

void Complain(const std::string& Message) {
  std::fprintf(stderr, "quorvel-host: %s\n", TerminalText(Message).c_str());
}

}  // namespace quorvel::host
