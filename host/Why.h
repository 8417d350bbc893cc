// `why`: what the Group field does with a path, step by step, with the
// plugin's own settings reader and mask code, set beside what the loaded
// module answers for that path.
#pragma once

#include <string>
#include <vector>

#include "PluginModule.h"

namespace quorvel::host {

enum class WhyOutcome {
  Explained,      // every path explained, and the module answered as explained
  MalformedMask,  // so, but a malformed mask left some path without a Group
  ModuleDiffers,  // the module answered some path otherwise than explained
};

enum class WhyForm {
  Blocks,  // a block of lines for each path
  Json,    // a JSON array of one object per path
  Short,   // one line for each path: its group and what won it
};

struct WhyChoice {
  WhyForm Form = WhyForm::Blocks;
  // Blocks: every mask of every group with its verdict, and the near misses
  // of those that do not fit; otherwise each group in one line, and the
  // masks of the group named Group (when one is) below it.
  bool EveryMask = false;
  std::string Group;
};

// Explains each of Paths (as the user wrote them; the module is asked with
// their full paths) under the quorvel.ini beside ModulePath, asks Plugin for
// the Group field of each, and prints them to standard output as Choice
// says. Paths that
// name nothing are explained too, as the Group field takes them: as files.
WhyOutcome RunWhy(const std::string& ModulePath, const PluginModule& Plugin, const std::vector<std::string>& Paths,
                  const WhyChoice& Choice);

}  // namespace quorvel::host
