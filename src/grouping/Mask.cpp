// The mask language.
//
// Masks and names are byte strings in the ANSI code page; a mask is read from
// its first byte to its last and fits a name only as a whole, from the name's
// first byte to its last. Folder separators, colons, dots and spaces are
// ordinary bytes, and there is no escape character.
//
//   *        begins a star group: the "*" with every "*" and "?" directly
//            after it. The group passes over any run of bytes, the empty run
//            included, so "**", "*?" and "*?*" all mean "*".
//   ?        any one byte (a double-byte character needs "??").
//   [...]    one byte out of a set; "[!...]" one byte that is not in it.
//   a lead byte of the code page with the byte after it: exactly those two
//            bytes, not folded.
//   any other byte, "]", "!" and "-" included: that byte, folded.
//
// Folding turns a to z into A to Z and touches no other byte, so accented
// letters and double-byte characters match only themselves.
//
// Inside a set, a "!" right after the "[" negates it and is a member anywhere
// else. A plain byte (also "[", "*" and "?") is a member and becomes the lower
// bound. "-" takes the next byte, whatever it is ("]" too), as the upper bound
// and adds every value from the lower bound to the folded upper bound, nothing
// when that lies below; the lower bound stays, so "[a-c-e]" is A to E. Both
// bounds are folded: "[A-z]" is the 26 letters and "[_-z]" only "_". A
// double-byte character inside a set is skipped and adds nothing. A set closes
// at "]" and must hold a member.
//
// Malformed masks, with the byte position (from 1) that the message names:
//   "-" with no plain member before it in its set     that "-"
//   a set cut off by the end of the mask              the length plus one
//   a set without members                             its "]"
//   the 31st star group                               the last byte of the step
//                                                     after it; the length plus
//                                                     one when it ends the mask
// Sets are checked through the whole mask first and the leftmost bad one is
// reported; only a mask with good sets is held to the 30 star groups.
//
// Our own choices where the language leaves room:
//   - A lead byte as the last byte of a mask has nothing to pair with and
//     stands for itself, as a plain byte; nothing past the mask is read.
//   - A star group looks for a following double-byte character one byte at a
//     time and resumes one byte after a place it tried, so it reaches every
//     offset, as it does for every other step: "*\x81\x40" fits
//     "a\x81\x40". Names are bytes here, not characters, exactly as for "?".
//
// Matching resumes only the most recent star group. Each step takes a fixed
// number of bytes that it tests on its own, so the leftmost place of the steps
// between two star groups is always as good as any later one: if the rest of
// the mask cannot follow it, it cannot follow a later place either. A match
// thus costs at most the name's length times the mask's, however many star
// groups the mask holds, and needs no stack. The steps after the last star
// group can stand in one place only, ending with the name, so they are tested
// there once.
#include "grouping/Mask.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorvel {

namespace {

// Folding by table: one load where every byte of a name is compared.
constexpr std::array<std::uint8_t, 256> FoldTable = [] {
  std::array<std::uint8_t, 256> Table{};
  for (int Byte = 0; Byte < 256; ++Byte)
    Table[static_cast<std::size_t>(Byte)] =
        static_cast<std::uint8_t>(Byte >= 'a' && Byte <= 'z' ? Byte - ('a' - 'A') : Byte);
  return Table;
}();

std::uint8_t Fold(std::uint8_t Byte) noexcept { return FoldTable[Byte]; }

std::uint8_t ByteAt(std::string_view Text, std::size_t Index) noexcept {
  return static_cast<std::uint8_t>(Text[Index]);
}

// The mask goes into the message as data, never as a format.
[[noreturn]] void ThrowInvalidMask(std::string_view Mask, std::size_t Position) {
  std::string Message;
  Message.reserve(Mask.size() + 40);
  Message += '\'';
  Message += Mask;
  Message += "' is an invalid mask at (";
  Message += std::to_string(Position);
  Message += ')';
  throw EMaskException(Message);
}

std::size_t StepWidth(MaskStepKind Kind) noexcept {
  return Kind == MaskStepKind::End ? 0 : Kind == MaskStepKind::DoubleByte ? 2 : 1;
}

// A fresh step at index Count of a list that holds Count steps so far,
// written in place. Only a list that outgrows the record reaches the heap.
MaskStep& NewLongStep(CompiledMask& Compiled, std::size_t Count) {
  constexpr std::size_t Capacity = CompiledMask::ShortCapacity;
  if (Count == Capacity) {
    Compiled.LongSteps.reserve(2 * Capacity);
    Compiled.LongSteps.assign(Compiled.ShortSteps.Steps, Compiled.ShortSteps.Steps + Capacity);
  }
  return Compiled.LongSteps.emplace_back();
}

inline MaskStep& NewStep(CompiledMask& Compiled, std::size_t Count) {
  if (Count < CompiledMask::ShortCapacity) return Compiled.ShortSteps.Steps[Count] = MaskStep{};
  return NewLongStep(Compiled, Count);
}

struct SetEnd {
  std::size_t Next;  // the index after the closing "]"
  bool Negated;
};

// Reads the set whose "[" stands just before Index into Members.
SetEnd ReadSet(std::string_view Mask, std::size_t Index, const LeadByteSet& LeadBytes,
               ByteMembers& Members) {
  const std::size_t Length = Mask.size();
  const bool Negated = Index < Length && Mask[Index] == '!';
  if (Negated) ++Index;
  int Lower = -1;  // none yet
  for (;;) {
    if (Index >= Length) ThrowInvalidMask(Mask, Length + 1);
    const std::uint8_t Byte = ByteAt(Mask, Index);
    if (Byte == ']') break;
    if (LeadBytes[Byte]) {
      Index += 2;
    } else if (Byte == '-') {
      if (Lower < 0) ThrowInvalidMask(Mask, Index + 1);
      if (Index + 1 >= Length) ThrowInvalidMask(Mask, Length + 1);
      const int Upper = Fold(ByteAt(Mask, Index + 1));
      for (int Value = Lower; Value <= Upper; ++Value) Members.set(static_cast<std::size_t>(Value));
      Index += 2;
    } else {
      Lower = Fold(Byte);
      Members.set(static_cast<std::size_t>(Lower));
      ++Index;
    }
  }
  if (Members.none()) ThrowInvalidMask(Mask, Index + 1);
  return {Index + 1, Negated};
}

// Whether Step takes its bytes at Position; End takes none, at the end.
bool TakesAt(const CompiledMask& Compiled, const MaskStep& Step, std::string_view Name,
             std::size_t Position) noexcept {
  const std::size_t Length = Name.size();
  switch (Step.Kind) {
    case MaskStepKind::Literal:
      return Position < Length && Fold(ByteAt(Name, Position)) == Step.Byte;
    case MaskStepKind::AnyByte:
      return Position < Length;
    case MaskStepKind::ByteSet:
      return Position < Length && Compiled.Sets[Step.SetIndex][Fold(ByteAt(Name, Position))] != Step.Negated;
    case MaskStepKind::DoubleByte:
      return Position + 1 < Length && ByteAt(Name, Position) == Step.Byte &&
             ByteAt(Name, Position + 1) == Step.Trail;
    case MaskStepKind::End:
      break;
  }
  return Position == Length;
}

// The first position at or after Position where Step takes its bytes, or the
// length of the name when there is none; not for End.
std::size_t FindStep(const CompiledMask& Compiled, const MaskStep& Step, std::string_view Name,
                     std::size_t Position) noexcept {
  const std::size_t Length = Name.size();
  if (Position >= Length) return Length;
  if (Step.Kind == MaskStepKind::Literal) {
    // A letter differs from its other case only in bit 5, and any other byte
    // stands for itself.
    if (Step.Byte >= 'A' && Step.Byte <= 'Z') {
      const char Lower = static_cast<char>(Step.Byte | 0x20);
      for (; Position < Length; ++Position)
        if ((Name[Position] | 0x20) == Lower) return Position;
      return Length;
    }
    const void* Found = std::memchr(Name.data() + Position, Step.Byte, Length - Position);
    return Found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(Found) - Name.data()) : Length;
  }
  for (; Position < Length; ++Position)
    if (TakesAt(Compiled, Step, Name, Position)) return Position;
  return Length;
}

}  // namespace

std::span<const MaskStep> MaskSteps(const CompiledMask& Compiled) noexcept {
  if (Compiled.StepCount > CompiledMask::ShortCapacity) return Compiled.LongSteps;
  return {Compiled.ShortSteps.Steps, Compiled.StepCount};
}

CompiledMask CompileMask(std::string_view Mask, const LeadByteSet& LeadBytes) {
  CompiledMask Compiled;
  const std::size_t Length = Mask.size();
  std::size_t Count = 0;
  std::size_t LastStarStep = CompiledMask::NoStep;
  std::size_t TailWidth = 0;
  bool Star = false;
  int StarGroups = 0;
  std::size_t StarFault = 0;  // where the 31st star group is reported, once seen
  std::size_t Index = 0;
  for (;;) {
    std::uint8_t Byte = 0;
    if (Index < Length) {
      Byte = ByteAt(Mask, Index);
      if (Byte == '*' || (Byte == '?' && Star)) {
        Star = true;
        ++Index;
        continue;
      }
    }
    MaskStep& Step = NewStep(Compiled, Count);
    std::size_t Width = 1;
    if (Index >= Length) {
      Step.Kind = MaskStepKind::End;
      Width = 0;
      Index = Length + 1;  // the position named when a star group ends the mask
    } else if (Byte == '?') {
      Step.Kind = MaskStepKind::AnyByte;
      ++Index;
    } else if (Byte == '[') {
      ByteMembers Members;
      const SetEnd Set = ReadSet(Mask, Index + 1, LeadBytes, Members);
      Step.Kind = MaskStepKind::ByteSet;
      Step.Negated = Set.Negated;
      Step.SetIndex = Compiled.Sets.size();
      Compiled.Sets.push_back(Members);
      Index = Set.Next;
    } else if (LeadBytes[Byte] && Index + 1 < Length) {
      Step.Kind = MaskStepKind::DoubleByte;
      Step.Byte = Byte;
      Step.Trail = ByteAt(Mask, Index + 1);
      Width = 2;
      Index += 2;
    } else {
      Step.Kind = MaskStepKind::Literal;
      Step.Byte = Fold(Byte);
      ++Index;
    }
    // Index is now one past the step's last byte: that byte's position from 1.
    if (Star) {
      Step.Star = true;
      Star = false;
      LastStarStep = Count;
      TailWidth = 0;
      // A later malformed set still wins, so the star fault waits for the end.
      if (++StarGroups == MaxStarGroups + 1) StarFault = Index;
    }
    TailWidth += Width;
    ++Count;
    if (Width == 0) break;  // the End step
    // Most of a typical mask is plain bytes: take a run of them at once, as
    // far as the record has room.
    const std::size_t RunEnd =
        Count < CompiledMask::ShortCapacity ? std::min(Length, Index + (CompiledMask::ShortCapacity - Count)) : 0;
    for (; Index < RunEnd; ++Index) {
      const std::uint8_t Plain = ByteAt(Mask, Index);
      if (Plain == '*' || Plain == '?' || Plain == '[' || LeadBytes[Plain]) break;
      MaskStep& Next = Compiled.ShortSteps.Steps[Count++] = MaskStep{};
      Next.Kind = MaskStepKind::Literal;
      Next.Byte = Fold(Plain);
      ++TailWidth;
    }
  }
  if (StarFault != 0) ThrowInvalidMask(Mask, StarFault);
  Compiled.StepCount = Count;
  Compiled.LastStarStep = LastStarStep;
  Compiled.TailWidth = TailWidth;
  return Compiled;
}

bool Fits(const CompiledMask& Compiled, std::string_view Name) noexcept {
  const std::span<const MaskStep> Steps = MaskSteps(Compiled);
  if (Steps.empty()) return Name.empty();  // a record that CompileMask never filled
  const std::size_t Length = Name.size();
  std::size_t StepIndex = 0;
  std::size_t Position = 0;
  // The most recent star group: its step, and where it looks again when a
  // later step fails.
  std::size_t ResumeStep = CompiledMask::NoStep;
  std::size_t ResumePosition = 0;
  for (;;) {
    const MaskStep& Step = Steps[StepIndex];
    if (Step.Star) {
      if (Step.Kind == MaskStepKind::End) return true;  // the group takes the rest
      if (StepIndex == Compiled.LastStarStep) {
        // Nothing after the last group can move: its steps must end with the
        // name, and earlier groups reaching further would not change that.
        if (Length - Position < Compiled.TailWidth) return false;
        Position = Length - Compiled.TailWidth;
        for (;; ++StepIndex) {
          const MaskStep& Fixed = Steps[StepIndex];
          if (Fixed.Kind == MaskStepKind::Literal) {
            // The name has room for every step here.
            if (Fold(ByteAt(Name, Position)) != Fixed.Byte) return false;
            ++Position;
            continue;
          }
          if (Fixed.Kind == MaskStepKind::End) return true;
          if (!TakesAt(Compiled, Fixed, Name, Position)) return false;
          Position += StepWidth(Fixed.Kind);
        }
      }
      Position = FindStep(Compiled, Step, Name, Position);
      // Earlier groups reaching further would only push this step on.
      if (Position == Length) return false;
      ResumeStep = StepIndex;
      ResumePosition = Position + 1;
    }
    if (TakesAt(Compiled, Step, Name, Position)) {
      if (Step.Kind == MaskStepKind::End) return true;
      Position += StepWidth(Step.Kind);
      ++StepIndex;
    } else if (ResumeStep == CompiledMask::NoStep) {
      return false;
    } else {
      StepIndex = ResumeStep;
      Position = ResumePosition;
    }
  }
}

// Every request compiles and fits every mask it tries: inlining both here
// saves about a sixth of a typical call.
[[gnu::flatten]] bool NameFitsMask(std::string_view Name, std::string_view Mask, const LeadByteSet& LeadBytes) {
  return Fits(CompileMask(Mask, LeadBytes), Name);
}

}  // namespace quorvel
