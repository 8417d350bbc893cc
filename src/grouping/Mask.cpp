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
// groups the mask holds, and needs no stack.
#include "grouping/Mask.h"

namespace quorvel {

namespace {

constexpr std::size_t NoStep = static_cast<std::size_t>(-1);

std::uint8_t Fold(std::uint8_t Byte) noexcept {
  return Byte >= 'a' && Byte <= 'z' ? static_cast<std::uint8_t>(Byte - ('a' - 'A')) : Byte;
}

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

void AddStep(CompiledMask& Compiled, const MaskStep& Step) {
  if (Compiled.LongSteps.empty()) {
    if (Compiled.ShortCount < CompiledMask::ShortCapacity) {
      Compiled.ShortSteps[Compiled.ShortCount++] = Step;
      return;
    }
    Compiled.LongSteps.reserve(2 * CompiledMask::ShortCapacity);
    Compiled.LongSteps.assign(Compiled.ShortSteps.begin(), Compiled.ShortSteps.end());
  }
  Compiled.LongSteps.push_back(Step);
}

// Reads the set whose "[" stands just before Index into Members and Negated;
// gives the index after its closing "]".
std::size_t ReadSet(std::string_view Mask, std::size_t Index, const LeadByteSet& LeadBytes,
                    ByteMembers& Members, bool& Negated) {
  const std::size_t Length = Mask.size();
  Negated = Index < Length && Mask[Index] == '!';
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
  return Index + 1;
}

// Whether Step takes the bytes at Position; not for End.
bool TakesAt(const CompiledMask& Compiled, const MaskStep& Step, std::string_view Name,
             std::size_t Position) noexcept {
  const std::size_t Length = Name.size();
  if (Step.Kind == MaskStepKind::DoubleByte)
    return Position + 1 < Length && ByteAt(Name, Position) == Step.Byte &&
           ByteAt(Name, Position + 1) == Step.Trail;
  if (Position >= Length) return false;
  switch (Step.Kind) {
    case MaskStepKind::Literal:
      return Fold(ByteAt(Name, Position)) == Step.Byte;
    case MaskStepKind::ByteSet:
      return Compiled.Sets[Step.SetIndex][Fold(ByteAt(Name, Position))] != Step.Negated;
    default:
      return true;
  }
}

// The first position at or after Position where Step takes its bytes, or the
// length of the name when there is none; not for End.
std::size_t FindStep(const CompiledMask& Compiled, const MaskStep& Step, std::string_view Name,
                     std::size_t Position) noexcept {
  const std::size_t Length = Name.size();
  if (Step.Kind == MaskStepKind::Literal) {
    // The hot case ("*.jpg"): compare both cases without folding each byte.
    const char Upper = static_cast<char>(Step.Byte);
    const char Lower = Step.Byte >= 'A' && Step.Byte <= 'Z' ? static_cast<char>(Step.Byte + ('a' - 'A')) : Upper;
    for (; Position < Length; ++Position)
      if (Name[Position] == Upper || Name[Position] == Lower) return Position;
    return Length;
  }
  for (; Position < Length; ++Position)
    if (TakesAt(Compiled, Step, Name, Position)) return Position;
  return Length;
}

}  // namespace

std::span<const MaskStep> MaskSteps(const CompiledMask& Compiled) noexcept {
  if (!Compiled.LongSteps.empty()) return Compiled.LongSteps;
  return {Compiled.ShortSteps.data(), Compiled.ShortCount};
}

CompiledMask CompileMask(std::string_view Mask, const LeadByteSet& LeadBytes) {
  CompiledMask Compiled;
  const std::size_t Length = Mask.size();
  bool Star = false;
  int StarGroups = 0;
  std::size_t StarFault = 0;  // where the 31st star group is reported, once seen
  std::size_t Index = 0;
  for (;;) {
    MaskStep Step;
    if (Index >= Length) {
      Step.Kind = MaskStepKind::End;
      Index = Length + 1;  // the position named when a star group ends the mask
    } else {
      const std::uint8_t Byte = ByteAt(Mask, Index);
      if (Byte == '*' || (Byte == '?' && Star)) {
        Star = true;
        ++Index;
        continue;
      }
      if (Byte == '?') {
        Step.Kind = MaskStepKind::AnyByte;
        ++Index;
      } else if (Byte == '[') {
        ByteMembers Members;
        Index = ReadSet(Mask, Index + 1, LeadBytes, Members, Step.Negated);
        Step.Kind = MaskStepKind::ByteSet;
        Step.SetIndex = Compiled.Sets.size();
        Compiled.Sets.push_back(Members);
      } else if (LeadBytes[Byte] && Index + 1 < Length) {
        Step.Kind = MaskStepKind::DoubleByte;
        Step.Byte = Byte;
        Step.Trail = ByteAt(Mask, Index + 1);
        Index += 2;
      } else {
        Step.Kind = MaskStepKind::Literal;
        Step.Byte = Fold(Byte);
        ++Index;
      }
    }
    // Index is now one past the step's last byte: that byte's position from 1.
    Step.Star = Star;
    Star = false;
    // A later malformed set still wins, so the star fault waits for the end.
    if (Step.Star && ++StarGroups == MaxStarGroups + 1) StarFault = Index;
    AddStep(Compiled, Step);
    if (Step.Kind == MaskStepKind::End) break;
  }
  if (StarFault != 0) ThrowInvalidMask(Mask, StarFault);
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
  std::size_t ResumeStep = NoStep;
  std::size_t ResumePosition = 0;
  for (;;) {
    const MaskStep& Step = Steps[StepIndex];
    bool Taken;
    if (Step.Kind == MaskStepKind::End) {
      // A star group at the end takes whatever rest there is.
      if (Step.Star || Position == Length) return true;
      Taken = false;
    } else if (Step.Star) {
      Position = FindStep(Compiled, Step, Name, Position);
      // Earlier star groups reaching further would only push this step on.
      if (Position == Length) return false;
      ResumeStep = StepIndex;
      ResumePosition = Position + 1;
      Taken = true;
    } else {
      Taken = TakesAt(Compiled, Step, Name, Position);
    }
    if (Taken) {
      Position += Step.Kind == MaskStepKind::DoubleByte ? 2 : 1;
      ++StepIndex;
    } else if (ResumeStep == NoStep) {
      return false;
    } else {
      StepIndex = ResumeStep;
      Position = ResumePosition;
    }
  }
}

bool NameFitsMask(std::string_view Name, std::string_view Mask, const LeadByteSet& LeadBytes) {
  return Fits(CompileMask(Mask, LeadBytes), Name);
}

}  // namespace quorvel
