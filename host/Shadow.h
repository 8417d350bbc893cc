// The groups that can never win: a file takes the last group that fits it
// and a folder the first, so a group whose every mask fits only names that a
// mask of a group after it (for files) or before it (for folders) fits too
// never gets one. Told only where it is certain.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "config/PluginSettings.h"
#include "PathRules.h"
#include "grouping/Mask.h"

namespace quorvel::host {

// Whether every name that Inner fits, Outer fits too. Told exactly for masks
// of at most one star group and no double-byte character, each of whose
// steps takes some byte; for any other mask the answer is false, whatever
// the truth.
bool MaskCovers(const CompiledMask& Inner, const CompiledMask& Outer);

// Whether some file's name part fits Compiled, judged by Rules. A name part
// holds a path separator only as the second byte of a double-byte
// character, so a mask fits no file when each text that it fits holds one
// elsewhere; a separator inside a set, as in "[/x]", is one byte among
// others, and under a code page with lead bytes a plain "\" after a star or
// a "?" may be the second byte of a character.
bool FitsSomeFile(const CompiledMask& Compiled, const PathRules& Rules);

// The bytes that each step takes in its one place, kept for the steps of one
// byte: the masks of a section hold few distinct ones, and many of them. One
// serves a whole section.
class StepBytes {
 public:
  const std::bitset<256>& Of(const MaskStep& Step);

 private:
  std::array<std::optional<std::bitset<256>>, 256> Literals;
  std::bitset<256> Taken;
};

// The same, with the bytes of the steps kept in Known.
bool FitsSomeFile(const CompiledMask& Compiled, const PathRules& Rules, StepBytes& Known);

// One mask of a group that never wins, and the mask of another group that
// fits every name it fits.
struct Cover {
  std::size_t Mask = 0;        // of the group that never wins, from 0
  std::size_t ByGroup = 0;     // the index of the group that takes its names
  std::size_t ByMask = 0;      // the mask of that group, from 0
};

struct Shadowed {
  std::size_t Group = 0;      // its index in the groups
  std::vector<Cover> Covers;  // one for each mask that may fit a name
};

// The groups of Groups that never win for a file (ForFolders false) or a
// folder (true), each with what covers its masks. A mask that fits no file
// (FitsSomeFile) is left out for files, and the empty mask fits no folder's
// path; a group with no other mask is left out. Covers that check tells
// otherwise are not sought: by a group of the same name, which a lookup
// answers with the first one's masks, and for files by a catch-all ("*",
// "**", "*.*"). Every mask must be well formed; with a malformed one there
// is nothing to tell.
std::vector<Shadowed> FindShadowedGroups(const std::vector<GroupEntry>& Groups, bool ForFolders,
                                         const PathRules& Rules);

}  // namespace quorvel::host
