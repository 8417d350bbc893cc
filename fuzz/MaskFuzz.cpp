// Arbitrary bytes into CompileMask and Fits, checked against the plain oracle
// of the tests: the same message for a malformed mask, the same steps and the
// same answer otherwise. Only EMaskException may leave CompileMask.
//
// Input: one byte whose lowest bit chooses the lead bytes (0 none, 1 those of
// code page 932), then the mask, a line feed, and the name (the rest).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/MaskOracle.h"
#include "../tests/TestSupport.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

namespace {

using namespace quorvel;

[[noreturn]] void Disagree(const char* What, std::string_view Mask, std::string_view Name) {
  std::fprintf(stderr, "%s: mask of %zu bytes, name of %zu bytes\n", What, Mask.size(), Name.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  static const LeadByteSet NoLeadBytes;
  static const LeadByteSet DoubleByte = Cp932LeadBytes();
  const LeadByteSet& LeadBytes = (Data[0] & 1) != 0 ? DoubleByte : NoLeadBytes;
  const std::string_view Input(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::size_t Cut = Input.find('\n');
  const std::string_view Mask = Input.substr(0, Cut);
  const std::string_view Name = Cut == std::string_view::npos ? std::string_view() : Input.substr(Cut + 1);

  CompiledMask Compiled;
  OracleSteps Expected;
  const std::string Ours = MaskFaultOf([&] { Compiled = CompileMask(Mask, LeadBytes); });
  const std::string Theirs = MaskFaultOf([&] { Expected = OracleCompileMask(Mask, LeadBytes); });
  if (Ours != Theirs) Disagree("messages differ", Mask, Name);
  if (!Ours.empty()) {
    // NameFitsMask fails the same way, whatever the name.
    const std::string Again = MaskFaultOf([&] { NameFitsMask(Name, Mask, LeadBytes); });
    if (Again.empty()) Disagree("NameFitsMask answered for a malformed mask", Mask, Name);
    if (Again != Ours) Disagree("NameFitsMask message differs", Mask, Name);
    return 0;
  }
  if (OracleStepsOf(Compiled) != Expected) Disagree("steps differ", Mask, Name);

  const bool Got = Fits(Compiled, Name);
  if (NameFitsMask(Name, Mask, LeadBytes) != Got) Disagree("NameFitsMask differs from Fits", Mask, Name);
  // The search is exponential in the star groups on failing names; keep it
  // to short names and hold longer ones to the table of the definition.
  if (Name.size() <= 16) {
    if (OracleSearchFits(Expected, Name) != Got) Disagree("search differs", Mask, Name);
  } else if (Name.size() * Expected.size() <= 1 << 18) {
    if (OracleTableFits(Expected, Name) != Got) Disagree("table differs", Mask, Name);
  }
  return 0;
}
