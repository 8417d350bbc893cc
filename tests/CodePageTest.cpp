// Whether the run has the ANSI code page it means to have. The test command
// runs the suite under Wine once with a Japanese locale and names the code
// page it expects in QUORVEL_EXPECT_ACP; a locale that silently failed to take
// effect would otherwise leave every double-byte case running on an empty
// lead-byte set and passing for the wrong reason. Only this test reads the
// variable; the module reads no environment.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace quorvel {
namespace {

// The set is taken before the first test runs, right after the module took
// it at load.
class LeadBytesAtStart : public testing::Environment {
 public:
  void SetUp() override { Taken = UserLeadBytes(); }
  LeadByteSet Taken;
};

LeadBytesAtStart* const AtStart =
    static_cast<LeadBytesAtStart*>(testing::AddGlobalTestEnvironment(new LeadBytesAtStart));

LeadByteSet Range(unsigned First, unsigned Last) {
  LeadByteSet Set;
  for (unsigned Byte = First; Byte <= Last; ++Byte) Set[Byte] = true;
  return Set;
}

// "81-9F E0-FC" for the Shift-JIS set, so a failure shows what was taken.
std::string Ranges(const LeadByteSet& Set) {
  std::string Text;
  for (unsigned Byte = 0; Byte < 256; ++Byte) {
    if (!Set[Byte]) continue;
    unsigned Last = Byte;
    while (Last + 1 < 256 && Set[Last + 1]) ++Last;
    char Piece[16];
    std::snprintf(Piece, sizeof Piece, "%s%02X-%02X", Text.empty() ? "" : " ", Byte, Last);
    Text += Piece;
    Byte = Last;
  }
  return Text.empty() ? "none" : Text;
}

TEST(CodePage, LeadBytesAtLoadAreThoseOfTheExpectedAnsiCodePage) {
  const char* Expected = std::getenv("QUORVEL_EXPECT_ACP");
  if (Expected == nullptr) GTEST_SKIP() << "QUORVEL_EXPECT_ACP is not set";
  const std::string CodePage = Expected;
  LeadByteSet Want;
  if (CodePage == "932") {
    Want = Range(0x81, 0x9F) | Range(0xE0, 0xFC);
  } else if (CodePage != "1252") {
    FAIL() << "no lead-byte table for code page " << CodePage;
  }
  EXPECT_EQ(Ranges(AtStart->Taken), Ranges(Want)) << "code page " << CodePage;
}

}  // namespace
}  // namespace quorvel
