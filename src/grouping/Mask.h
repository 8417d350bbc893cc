// File-name masks: the language of the "group" section's values.
//
// A mask is compiled once into a short list of steps and then tested against
// names; compiling is the only thing that can fail. The language itself is
// described at the top of Mask.cpp.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quorvel {

// The most star groups that one mask may hold; one more is a malformed mask.
inline constexpr int MaxStarGroups = 30;

// The error of a malformed mask; what() is the finished message,
// "'<the whole mask>' is an invalid mask at (<byte position from 1>)".
class EMaskException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class MaskStepKind : std::uint8_t { Literal, AnyByte, ByteSet, DoubleByte, End };

// One step of a compiled mask: what it takes from the name, and whether a
// star group stands before it and may first pass over any run of bytes.
struct MaskStep {
  bool Star = false;
  MaskStepKind Kind = MaskStepKind::Literal;
  std::uint8_t Byte = 0;       // Literal: the folded byte; DoubleByte: the lead byte
  std::uint8_t Trail = 0;      // DoubleByte: the byte after the lead byte, as written
  bool Negated = false;        // ByteSet: takes the bytes that are not members
  std::uint32_t SetIndex = 0;  // ByteSet: which set of its mask; see StepMembers()
  friend bool operator==(const MaskStep&, const MaskStep&) = default;
};

// The members of a ByteSet step, one bit for each folded byte value.
using ByteMembers = std::bitset<256>;

// A compiled mask owns its steps, which always end with one End step, and the
// members of its sets. Every request compiles its masks anew, so a short mask
// keeps its steps and its first sets inside the record and needs no heap;
// read them through MaskSteps() and StepMembers().
struct CompiledMask {
  // A mask of fewer bytes than ShortCapacity keeps its steps in the record.
  static constexpr std::size_t ShortCapacity = 24;
  static constexpr std::size_t ShortSetCapacity = 4;
  // Left unwritten beyond what is in use, so that making a record costs
  // nothing; being unions, they are copied as raw bytes and a copy never
  // reads an unwritten step or set.
  union ShortStepBuffer {
    ShortStepBuffer() noexcept {}
    MaskStep Steps[ShortCapacity];
  };
  union ShortSetBuffer {
    ShortSetBuffer() noexcept {}
    ByteMembers Sets[ShortSetCapacity];
  };
  ShortStepBuffer ShortSteps;
  std::size_t StepCount = 0;
  ShortSetBuffer ShortSets;  // the first ShortSetCapacity sets
  // What the record has no room for: all the steps of a longer mask, and the
  // sets after the first few.
  struct Overflow {
    std::vector<MaskStep> Steps;
    std::vector<ByteMembers> Sets;
  };
  std::optional<Overflow> Heap;
  // Kept for Fits: the step from which on every step has one place only (the
  // last one with a star group, or else the first), and the bytes of a name
  // that the steps from it to the end take.
  std::size_t TailStep = 0;
  std::size_t TailWidth = 0;
};

// The steps of Compiled, in order, the End step last.
std::span<const MaskStep> MaskSteps(const CompiledMask& Compiled) noexcept;

// The members of Step, a ByteSet step of Compiled.
const ByteMembers& StepMembers(const CompiledMask& Compiled, const MaskStep& Step) noexcept;

// Compiles Mask, reading the bytes of LeadBytes as the first bytes of
// double-byte characters. Throws EMaskException for a malformed mask: the
// leftmost malformed set, or else the 31st star group.
CompiledMask CompileMask(std::string_view Mask, const LeadByteSet& LeadBytes);

// Whether the whole Name fits the compiled mask. Never fails and never
// allocates; its time grows with the lengths of the name and the mask, not
// with the number of star groups.
bool Fits(const CompiledMask& Compiled, std::string_view Name) noexcept;

// Whether the whole Name fits the whole Mask: compiles it with CompileMask
// and tests Name with Fits. Throws EMaskException when the mask is
// malformed, before the name is looked at.
bool NameFitsMask(std::string_view Name, std::string_view Mask, const LeadByteSet& LeadBytes);

}  // namespace quorvel
