// File-name masks: the language of the "group" section's values.
//
// A mask is compiled once into a short list of steps and then tested against
// names; compiling is the only thing that can fail. The language itself is
// described at the top of Mask.cpp.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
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

// The fold of the mask language, by which a mask and a name compare: a to z
// as A to Z, every other byte as it is.
constexpr std::uint8_t FoldedByte(std::uint8_t Byte) noexcept {
  return Byte >= 'a' && Byte <= 'z' ? static_cast<std::uint8_t>(Byte - ('a' - 'A')) : Byte;
}

// Whether Mask fits every name, or every name that holds a dot ("*.*"): a
// mask of nothing but star groups, or "*.*".
constexpr bool IsCatchAllMask(std::string_view Mask) noexcept {
  return Mask == "*.*" || (!Mask.empty() && Mask.find_first_not_of('*') == std::string_view::npos);
}

enum class MaskStepKind : std::uint8_t { Literal, AnyByte, ByteSet, DoubleByte, End };

// The members of a ByteSet step, one bit for each folded byte value.
using ByteMembers = std::bitset<256>;

// One step of a compiled mask: what it takes from the name, and whether a
// star group stands before it and may first pass over any run of bytes.
struct MaskStep {
  bool Star = false;
  MaskStepKind Kind = MaskStepKind::Literal;
  std::uint8_t Byte = 0;   // Literal: the folded byte; DoubleByte: the lead byte
  std::uint8_t Trail = 0;  // DoubleByte: the byte after the lead byte, as written
  bool Negated = false;    // ByteSet: takes the bytes that are not members
  ByteMembers Members{};   // ByteSet: the bytes it takes, or does not
  friend bool operator==(const MaskStep&, const MaskStep&) = default;
};

// Whether a step of one byte (Literal, AnyByte or ByteSet) takes Byte: a
// literal its byte in either case of a letter, a set its members the same
// way, or the bytes that are none of them.
inline bool StepTakes(const MaskStep& Step, std::uint8_t Byte) noexcept {
  switch (Step.Kind) {
    case MaskStepKind::Literal: return FoldedByte(Byte) == Step.Byte;
    case MaskStepKind::AnyByte: return true;
    case MaskStepKind::ByteSet: return Step.Members[FoldedByte(Byte)] != Step.Negated;
    default: return false;
  }
}

// A compiled mask: its steps, which always end with one End step, made by
// CompileMask and only read afterwards, through MaskSteps (MaskReport.h). One made by no
// compiling has no steps and fits the empty name alone.
class CompiledMask {
  friend CompiledMask CompileMask(std::string_view Mask, const LeadByteSet& LeadBytes);
  friend bool Fits(const CompiledMask& Compiled, std::string_view Name) noexcept;
  friend std::span<const MaskStep> MaskSteps(const CompiledMask& Compiled) noexcept;

  std::vector<MaskStep> Steps;
  // From the last step with a star group on, or from the first step of a
  // mask without one, every step has one place only: the steps from there,
  // TailStep, take the last TailWidth bytes of a fitting name.
  std::size_t TailStep = 0;
  std::size_t TailWidth = 0;
};

// Compiles Mask, reading the bytes of LeadBytes as the first bytes of
// double-byte characters. Throws EMaskException for a malformed mask: the
// leftmost malformed set, or else the 31st star group.
CompiledMask CompileMask(std::string_view Mask, const LeadByteSet& LeadBytes);

// Whether the whole Name fits the compiled mask. Never fails and never
// allocates; its time grows with the lengths of the name and the mask, not
// with the number of star groups.
bool Fits(const CompiledMask& Compiled, std::string_view Name) noexcept;

// Whether Name fits any mask of MaskList, the list cut at every ";" as the
// Group field cuts it (SplitMaskList): NameFitsMask of each mask in turn
// (MaskReport.h),
// read in one pass over the list. Every mask is tried, so the first
// malformed one throws EMaskException wherever it stands.
bool NameFitsAnyMask(std::string_view Name, std::string_view MaskList, const LeadByteSet& LeadBytes);

}  // namespace quorvel
