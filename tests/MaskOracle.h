// A second, deliberately plain reading of the mask language, for tests and
// the fuzzer only: its own compile, the depth-first search with its fixed
// retry stack of MaxStarGroups entries, and a table over all (step, position)
// pairs for inputs too long for the search. Nothing here is tuned; each part
// follows the rules one by one, so that the production compiler and matcher
// can be compared with it.
#pragma once

#include <array>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

namespace quorvel {

struct OracleStep {
  bool Star = false;
  MaskStepKind Kind = MaskStepKind::End;
  unsigned char Byte = 0;    // Literal: folded byte; DoubleByte: lead byte
  unsigned char Trail = 0;   // DoubleByte: second byte
  bool Negated = false;
  std::bitset<256> Members;  // ByteSet
  friend bool operator==(const OracleStep&, const OracleStep&) = default;
};

using OracleSteps = std::vector<OracleStep>;

// The message of the EMaskException that Run throws; empty when it throws none.
template <typename Body>
std::string MaskFaultOf(Body&& Run) {
  try {
    Run();
  } catch (const EMaskException& Error) {
    return Error.what();
  }
  return {};
}

inline OracleStep OracleStepOf(MaskStepKind Kind, unsigned char Byte = 0, unsigned char Trail = 0) {
  OracleStep Step;
  Step.Kind = Kind;
  Step.Byte = Byte;
  Step.Trail = Trail;
  return Step;
}

inline unsigned char OracleFold(unsigned char Byte) {
  if (Byte >= 0x61 && Byte <= 0x7A) return static_cast<unsigned char>(Byte - 0x20);
  return Byte;
}

// The message, made by filling in the printf-style format by hand.
inline std::string OracleMessage(std::string_view Mask, std::size_t Position) {
  const std::string Format = "'%s' is an invalid mask at (%d)";
  const std::size_t S = Format.find("%s");
  const std::size_t D = Format.find("%d");
  return Format.substr(0, S) + std::string(Mask) + Format.substr(S + 2, D - S - 2) +
         std::to_string(Position) + Format.substr(D + 2);
}

// Compiles Mask, or throws EMaskException with the oracle's own message.
inline OracleSteps OracleCompileMask(std::string_view Mask, const LeadByteSet& LeadBytes) {
  auto At = [&](std::size_t Index) { return static_cast<unsigned char>(Mask[Index]); };
  const std::size_t Length = Mask.size();
  OracleSteps Steps;
  std::vector<std::size_t> LastBytes;  // position from 1 of the last byte each step took
  bool Star = false;
  std::size_t I = 0;  // index of the byte being read
  auto Add = [&](OracleStep Step, std::size_t LastByte) {
    Step.Star = Star;
    Star = false;
    Steps.push_back(Step);
    LastBytes.push_back(LastByte);
  };

  // First pass: read to the end; the first bad set ends the reading.
  while (I < Length) {
    const unsigned char C = At(I);
    if (C == '*') {
      Star = true;
      I += 1;
    } else if (C == '?') {
      if (!Star) Add(OracleStepOf(MaskStepKind::AnyByte), I + 1);
      I += 1;
    } else if (C == '[') {
      OracleStep Step = OracleStepOf(MaskStepKind::ByteSet);
      I += 1;
      if (I < Length && At(I) == '!') {
        Step.Negated = true;
        I += 1;
      }
      bool HaveLower = false;
      unsigned Lower = 0;
      while (true) {
        if (I >= Length) throw EMaskException(OracleMessage(Mask, Length + 1));
        const unsigned char B = At(I);
        if (B == ']') break;
        if (LeadBytes.test(B)) {
          I += 2;  // both bytes skipped; may run past the end, caught above
          continue;
        }
        if (B == '-') {
          if (!HaveLower) throw EMaskException(OracleMessage(Mask, I + 1));
          if (I + 1 == Length) throw EMaskException(OracleMessage(Mask, Length + 1));
          const unsigned Upper = OracleFold(At(I + 1));
          if (Upper >= Lower)
            for (unsigned V = Lower; V <= Upper; V++) Step.Members.set(V);
          I += 2;
          continue;
        }
        Step.Members.set(OracleFold(B));
        Lower = OracleFold(B);
        HaveLower = true;
        I += 1;
      }
      // I is at the closing "]".
      if (Step.Members.count() == 0) throw EMaskException(OracleMessage(Mask, I + 1));
      Add(Step, I + 1);
      I += 1;
    } else if (LeadBytes.test(C) && I + 1 < Length) {
      Add(OracleStepOf(MaskStepKind::DoubleByte, C, At(I + 1)), I + 2);
      I += 2;
    } else {
      Add(OracleStepOf(MaskStepKind::Literal, OracleFold(C)), I + 1);
      I += 1;
    }
  }
  Add(OracleStepOf(MaskStepKind::End), Length + 1);

  // Second pass: count the star groups.
  int Groups = 0;
  for (std::size_t K = 0; K < Steps.size(); K++) {
    if (!Steps[K].Star) continue;
    Groups++;
    if (Groups == 31) throw EMaskException(OracleMessage(Mask, LastBytes[K]));
  }
  return Steps;
}

// The production compiler's result in the oracle's form.
inline OracleSteps OracleStepsOf(const CompiledMask& Compiled) {
  OracleSteps Steps;
  for (const MaskStep& Step : MaskSteps(Compiled)) {
    OracleStep Copy = OracleStepOf(Step.Kind);
    Copy.Star = Step.Star;
    Copy.Negated = Step.Negated;
    if (Step.Kind == MaskStepKind::Literal || Step.Kind == MaskStepKind::DoubleByte) Copy.Byte = Step.Byte;
    if (Step.Kind == MaskStepKind::DoubleByte) Copy.Trail = Step.Trail;
    if (Step.Kind == MaskStepKind::ByteSet) Copy.Members = Step.Members;
    Steps.push_back(Copy);
  }
  return Steps;
}

// The single test of a step at Position, with no star group: how many bytes
// it takes, or -1 when it does not match there. End takes 0 bytes at the end.
inline int OracleTake(const OracleStep& Step, std::string_view Name, std::size_t Position) {
  const std::size_t Left = Position <= Name.size() ? Name.size() - Position : 0;
  auto At = [&](std::size_t Index) { return static_cast<unsigned char>(Name[Index]); };
  switch (Step.Kind) {
    case MaskStepKind::End:
      return Left == 0 ? 0 : -1;
    case MaskStepKind::Literal:
      return Left >= 1 && OracleFold(At(Position)) == Step.Byte ? 1 : -1;
    case MaskStepKind::AnyByte:
      return Left >= 1 ? 1 : -1;
    case MaskStepKind::ByteSet:
      if (Left < 1) return -1;
      return Step.Members.test(OracleFold(At(Position))) != Step.Negated ? 1 : -1;
    case MaskStepKind::DoubleByte:
      return Left >= 2 && At(Position) == Step.Byte && At(Position + 1) == Step.Trail ? 2 : -1;
  }
  return -1;
}

// The depth-first search with the retry stack. A star group looks for a
// following double-byte step one byte at a time and resumes one byte after
// the place it found. Aborts if the stack would overflow, which a mask with
// at most MaxStarGroups star groups never does.
inline bool OracleSearchFits(const OracleSteps& Steps, std::string_view Name) {
  struct RetryPoint {
    std::size_t Position;
    std::size_t Step;
  };
  std::array<RetryPoint, MaxStarGroups> Stack;
  std::size_t Depth = 0;
  std::size_t Position = 0;
  std::size_t K = 0;
  for (;;) {
    // One attempt, from Position with step K.
    bool Failed = false;
    while (!Failed) {
      const OracleStep& Step = Steps[K];
      if (Step.Star) {
        std::size_t Stop = Position;
        if (Step.Kind == MaskStepKind::End) {
          Stop = Name.size();
        } else {
          while (Stop < Name.size() && OracleTake(Step, Name, Stop) < 0) Stop++;
        }
        if (Stop < Name.size()) {
          if (Depth == Stack.size()) {
            std::fprintf(stderr, "oracle: retry stack overflow\n");
            std::abort();
          }
          Stack[Depth++] = {Stop + 1, K};
        }
        Position = Stop;
      }
      const int Taken = OracleTake(Step, Name, Position);
      if (Taken < 0) {
        Failed = true;
      } else if (Step.Kind == MaskStepKind::End) {
        return true;
      } else {
        Position += static_cast<std::size_t>(Taken);
        K++;
      }
    }
    if (Depth == 0) return false;
    Depth--;
    Position = Stack[Depth].Position;
    K = Stack[Depth].Step;
  }
}

// The definition itself, as a table: Rest[K][P] tells whether steps K and on
// can cut Name from position P to its end; a star step may first pass over
// any run of bytes. Time and room grow with both lengths, never exponentially.
inline bool OracleTableFits(const OracleSteps& Steps, std::string_view Name) {
  const std::size_t N = Name.size();
  std::vector<std::vector<char>> Rest(Steps.size() + 1, std::vector<char>(N + 1, 0));
  for (std::size_t K = Steps.size(); K-- > 0;) {
    const OracleStep& Step = Steps[K];
    for (std::size_t P = N + 1; P-- > 0;) {
      const int Taken = OracleTake(Step, Name, P);
      bool Here;
      if (Step.Kind == MaskStepKind::End) Here = Taken == 0;
      else Here = Taken > 0 && Rest[K + 1][P + static_cast<std::size_t>(Taken)];
      // With a star group, a match at any later position will do too.
      if (Step.Star && P < N && Rest[K][P + 1]) Here = true;
      Rest[K][P] = Here;
    }
  }
  return Rest[0][0];
}

}  // namespace quorvel
