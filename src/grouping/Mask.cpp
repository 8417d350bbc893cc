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
// there once; so are all the steps of a mask without a star group, which
// must take the whole name.
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// Compiling.

// Folding by table: one load where every byte of a name is compared.
constexpr std::array<std::uint8_t, 256> FoldTable = [] {
  std::array<std::uint8_t, 256> Table{};
  for (int Byte = 0; Byte < 256; ++Byte)
    Table[static_cast<std::size_t>(Byte)] = FoldedByte(static_cast<std::uint8_t>(Byte));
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

// The bytes that begin a step of another kind than a plain byte.
constexpr std::array<bool, 256> StepBytes = [] {
  std::array<bool, 256> Table{};
  Table['*'] = Table['?'] = Table['['] = true;
  return Table;
}();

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

// Where the steps of a mask begin to have one place only (CompiledMask).
struct MaskTail {
  std::size_t Step = 0;
  std::size_t Width = 0;
};

// Compiles Mask into Steps, empty: the steps with the members of its sets,
// and the tail that Fits tests in one place, which begins at the
// last step with a star group, or else at the first step.
MaskTail CompileInto(std::string_view Mask, const LeadByteSet& LeadBytes, std::vector<MaskStep>& Steps) {
  const std::size_t Length = Mask.size();
  // At most one step a byte, and End.
  Steps.reserve(Length + 1);
  // The bytes that end a run of plain bytes: those of StepBytes and the lead
  // bytes. Most code pages have none, and then one table load tells.
  const bool AnyLeadBytes = LeadBytes.any();
  auto EndsRun = [&LeadBytes, AnyLeadBytes](std::uint8_t Byte) noexcept {
    return StepBytes[Byte] || (AnyLeadBytes && LeadBytes[Byte]);
  };
  const char* const Begin = Mask.data();
  const char* const End = Begin + Length;
  const char* Next = Begin;
  std::size_t Width = 0;  // the bytes of a name that the steps so far take
  std::size_t Tail = 0;
  std::size_t TailStart = 0;  // Width before Tail
  bool Star = false;
  int StarGroups = 0;
  std::size_t StarFault = 0;  // where the 31st star group is reported, once seen
  for (;;) {
    if (Next != End && *Next == '*') {
      // A star group: this "*" and every "*" and "?" right after it.
      do ++Next;
      while (Next != End && (*Next == '*' || *Next == '?'));
      Star = true;
    }
    MaskStep& Step = Steps.emplace_back();
    if (Next == End) {
      Step.Kind = MaskStepKind::End;
    } else if (const std::uint8_t Byte = static_cast<std::uint8_t>(*Next); !EndsRun(Byte)) {
      Step.Byte = Fold(Byte);
      ++Next;
    } else if (Byte == '?') {
      Step.Kind = MaskStepKind::AnyByte;
      ++Next;
    } else if (Byte == '[') {
      const SetEnd Set = ReadSet(Mask, static_cast<std::size_t>(Next - Begin) + 1, LeadBytes, Step.Members);
      Step.Kind = MaskStepKind::ByteSet;
      Step.Negated = Set.Negated;
      Next = Begin + Set.Next;
    } else if (End - Next >= 2) {
      Step.Kind = MaskStepKind::DoubleByte;
      Step.Byte = Byte;
      Step.Trail = static_cast<std::uint8_t>(Next[1]);
      Next += 2;
    } else {
      Step.Byte = Fold(Byte);  // a lead byte that ends the mask stands for itself
      ++Next;
    }
    if (Star) {
      Step.Star = true;
      Star = false;
      Tail = Steps.size() - 1;
      TailStart = Width;
      // A later malformed set still wins, so the star fault waits for the end.
      // The position is that of the step's last byte, from 1.
      if (++StarGroups == MaxStarGroups + 1)
        StarFault = Step.Kind == MaskStepKind::End ? Length + 1 : static_cast<std::size_t>(Next - Begin);
    }
    if (Step.Kind == MaskStepKind::End) break;
    Width += StepWidth(Step.Kind);
    // Most of a typical mask is plain bytes: take a run of them at once.
    const char* const Run = Next;
    for (; Next != End && !EndsRun(static_cast<std::uint8_t>(*Next)); ++Next)
      Steps.emplace_back().Byte = Fold(static_cast<std::uint8_t>(*Next));
    Width += static_cast<std::size_t>(Next - Run);
  }
  if (StarFault != 0) ThrowInvalidMask(Mask, StarFault);
  return {Tail, Width - TailStart};
}

// Matching.

// Whether Step takes its bytes at Position; End takes none, at the end.
bool TakesAt(const MaskStep& Step, std::string_view Name,
             std::size_t Position) noexcept {
  const std::size_t Length = Name.size();
  switch (Step.Kind) {
    case MaskStepKind::Literal:
    case MaskStepKind::AnyByte:
    case MaskStepKind::ByteSet:
      return Position < Length && StepTakes(Step, ByteAt(Name, Position));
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
std::size_t FindStep(const MaskStep& Step, std::string_view Name,
                     std::size_t Position) noexcept {
  for (; Position < Name.size(); ++Position)
    if (TakesAt(Step, Name, Position)) return Position;
  return Name.size();
}

// Whether the whole Name fits Steps, which end with End and have their tail
// at TailAt.
bool FitsSteps(const MaskStep* Step, MaskTail TailAt, std::string_view Name) noexcept {
  const std::size_t Length = Name.size();
  const MaskStep* const Tail = Step + TailAt.Step;
  std::size_t Position = 0;
  // The most recent star group: its step, and where it looks again when a
  // later step fails.
  const MaskStep* Resume = nullptr;
  std::size_t ResumePosition = 0;
  for (;;) {
    if (Step == Tail) {
      // The steps from here on must end with the name: after the last star
      // group, where earlier groups reaching further would not change that,
      // or from the first step of a mask without one, where they must also
      // begin with it.
      if (Length - Position < TailAt.Width) return false;
      if (!Step->Star && Length - Position != TailAt.Width) return false;
      Position = Length - TailAt.Width;
      for (;; ++Step) {
        if (Step->Kind == MaskStepKind::Literal) {
          // The name has room for every step here.
          if (Fold(ByteAt(Name, Position)) != Step->Byte) return false;
          ++Position;
          continue;
        }
        if (Step->Kind == MaskStepKind::End) return true;
        if (!TakesAt(*Step, Name, Position)) return false;
        Position += StepWidth(Step->Kind);
      }
    }
    if (Step->Star) {
      Position = FindStep(*Step, Name, Position);
      // Earlier groups reaching further would only push this step on.
      if (Position == Length) return false;
      Resume = Step;
      ResumePosition = Position + 1;
    }
    if (TakesAt(*Step, Name, Position)) {
      Position += StepWidth(Step->Kind);
      ++Step;
    } else if (Resume == nullptr) {
      return false;
    } else {
      Step = Resume;
      Position = ResumePosition;
    }
  }
}

// Plain masks.
//
// Most masks that users write are plain bytes around at most one star group:
// "*.jpg", "read*", "Makefile". Their steps are folded literals, so such a
// mask fits exactly the names that begin with Head and end with Tail, folded,
// and have room for both; without a star group the name must be Head alone.
// A plain mask can never be malformed. A Group request asks every mask of the
// section anew, and compiling is most of what a mask costs, so NameFitsMask
// answers these from their text.
struct PlainMask {
  std::string_view Head;
  bool Star = false;
  std::string_view Tail;  // empty without a star group
};

// The bytes that end a plain mask's run of plain bytes in a mask list: those
// of StepBytes and the list separator.
constexpr std::array<bool, 256> ListStopBytes = [] {
  std::array<bool, 256> Table = StepBytes;
  Table[';'] = true;
  return Table;
}();

// The mask of a list that begins at Next, read up to the ";" that ends it or
// the end of the list, at End: as a plain mask, or nothing when it holds a
// "?" outside its one star group, a set, a second star group or a lead byte.
// Next is left at that ";" or at End either way.
std::optional<PlainMask> ReadPlainMask(const char*& Next, const char* const End, const LeadByteSet& LeadBytes,
                                       bool AnyLeadBytes) noexcept {
  const char* const Begin = Next;
  // Most code pages have no lead bytes, and then one table load a byte tells.
  const auto SkipPlainBytes = [&] {
    if (!AnyLeadBytes) {
      while (Next != End && !ListStopBytes[static_cast<std::uint8_t>(*Next)]) ++Next;
      return;
    }
    while (Next != End && !ListStopBytes[static_cast<std::uint8_t>(*Next)] &&
           !LeadBytes[static_cast<std::uint8_t>(*Next)])
      ++Next;
  };
  const auto NotPlain = [&]() -> std::optional<PlainMask> {
    Next = std::find(Next, End, ';');
    return std::nullopt;
  };
  SkipPlainBytes();
  const std::string_view Head(Begin, static_cast<std::size_t>(Next - Begin));
  if (Next == End || *Next == ';') return PlainMask{Head, false, {}};
  if (*Next != '*') return NotPlain();
  do ++Next;
  while (Next != End && (*Next == '*' || *Next == '?'));
  const char* const TailBegin = Next;
  SkipPlainBytes();
  if (Next != End && *Next != ';') return NotPlain();
  return PlainMask{Head, true, std::string_view(TailBegin, static_cast<std::size_t>(Next - TailBegin))};
}

// Whether Part, as long as Plain, holds the bytes of Plain, folded.
// Compared from the end: the tails of a section's masks, its extensions,
// mostly differ in their last bytes, while most begin with the same ".".
bool SameFolded(const char* Part, std::string_view Plain) noexcept {
  for (std::size_t Index = Plain.size(); Index-- > 0;)
    if (Fold(static_cast<std::uint8_t>(Part[Index])) != Fold(ByteAt(Plain, Index))) return false;
  return true;
}

bool FitsPlainMask(const PlainMask& Mask, std::string_view Name) noexcept {
  const std::size_t Needed = Mask.Head.size() + Mask.Tail.size();
  if (Mask.Star ? Name.size() < Needed : Name.size() != Needed) return false;
  return SameFolded(Name.data() + Name.size() - Mask.Tail.size(), Mask.Tail) &&
         SameFolded(Name.data(), Mask.Head);
}

}  // namespace

// Reading a compiled mask.

std::span<const MaskStep> MaskSteps(const CompiledMask& Compiled) noexcept { return Compiled.Steps; }

// The three operations.

CompiledMask CompileMask(std::string_view Mask, const LeadByteSet& LeadBytes) {
  CompiledMask Compiled;
  const MaskTail Tail = CompileInto(Mask, LeadBytes, Compiled.Steps);
  Compiled.TailStep = Tail.Step;
  Compiled.TailWidth = Tail.Width;
  return Compiled;
}

bool Fits(const CompiledMask& Compiled, std::string_view Name) noexcept {
  if (Compiled.Steps.empty()) return Name.empty();  // made by no compiling: the empty mask's answer
  return FitsSteps(Compiled.Steps.data(), {Compiled.TailStep, Compiled.TailWidth}, Name);
}

namespace {

// Out of NameFitsMask's line, so that the answer of a plain mask does not pay
// for the frame of a compiled one.
[[gnu::noinline]] bool CompileAndFit(std::string_view Name, std::string_view Mask, const LeadByteSet& LeadBytes) {
  return Fits(CompileMask(Mask, LeadBytes), Name);
}

}  // namespace

bool NameFitsMask(std::string_view Name, std::string_view Mask, const LeadByteSet& LeadBytes) {
  const char* Next = Mask.data();
  const char* const End = Next + Mask.size();
  // A ";" is no byte of a plain mask, so such a mask is compiled whole.
  const std::optional<PlainMask> Plain = ReadPlainMask(Next, End, LeadBytes, LeadBytes.any());
  if (Plain && Next == End) return FitsPlainMask(*Plain, Name);
  return CompileAndFit(Name, Mask, LeadBytes);
}

bool NameFitsAnyMask(std::string_view Name, std::string_view MaskList, const LeadByteSet& LeadBytes) {
  const bool AnyLeadBytes = LeadBytes.any();
  const char* Next = MaskList.data();
  const char* const End = Next + MaskList.size();
  bool Fits = false;
  for (;;) {
    const char* const Begin = Next;
    if (const std::optional<PlainMask> Plain = ReadPlainMask(Next, End, LeadBytes, AnyLeadBytes))
      Fits = FitsPlainMask(*Plain, Name) || Fits;
    else
      Fits = CompileAndFit(Name, std::string_view(Begin, static_cast<std::size_t>(Next - Begin)), LeadBytes) || Fits;
    if (Next == End) return Fits;  // as if one more ";" ended the list
    ++Next;
  }
}

// Lists cut for check and why, as NameFitsAnyMask reads them.

std::vector<std::string_view> SplitMaskList(std::string_view MaskList) {
  std::vector<std::string_view> Masks;
  const char* Begin = MaskList.data();
  const char* const End = Begin + MaskList.size();
  for (;;) {
    const char* const Separator = std::find(Begin, End, ';');
    Masks.emplace_back(Begin, static_cast<std::size_t>(Separator - Begin));
    if (Separator == End) return Masks;  // as if one more ";" ended the list
    Begin = Separator + 1;
  }
}

}  // namespace quorvel
