// Under Wine, a chain of folders each entered through a link: a path through
// them stops at the 40 links that one lookup of the host follows, so the walk
// must reach each folder and ask each entry through its parent's handle.
// Wine's own calls make no links, so the host makes the tree (LinksOnHost.h);
// on Windows itself the test has nothing to make it with and is skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../LinksOnHost.h"
#include "../TestSupport.h"
#include "sizes/FolderTotal.h"

namespace quorvel {
namespace {

TEST(LinkedChain, AChainEnteredThroughALinkAtEachLevelCountsEveryByte) {
  // r1 ... r5000 side by side, each with side folders "a" and "z" of one
  // byte each and "n", a link to the next one: walked from r1, every level
  // is reached through 1 to 4,999 links.
  constexpr int Levels = 5000;
  const TempFolder Scratch("quorvel-linked-");
  const std::string Root = Scratch.Path().string();
  const std::string UnixRoot = UnixName(Root);
  if (UnixRoot.empty()) GTEST_SKIP() << "not under Wine: no host to make links with";
  // The host takes the tree down too: the run-time library would follow the
  // links that Wine shows as folders.
  struct TakenDown {
    const std::string& Root;
    ~TakenDown() { RemoveOnHost(Root); }
  } Later{Root};
  const std::string Count = std::to_string(Levels), Last = Root + "\\r" + std::to_string(Levels - 1) + "\\n";
  const std::string Script =
      "chdir(shift) or die; for my $i (1 .. " + Count + ") { mkdir('r' . $i) or die; for my $s ('a', 'z') { "
      "mkdir('r' . $i . '/' . $s) or die; open(my $f, '>', 'r' . $i . '/' . $s . '/f') or die; print $f 'x'; "
      "close $f } } for my $i (1 .. " + Count + " - 1) { symlink('../r' . ($i + 1), 'r' . $i . '/n') or die }";
  ASSERT_TRUE(RunOnHost("/usr/bin/perl -e \"" + Script + "\" \"" + UnixRoot + "\"", [&] { return IsFolder(Last.c_str()); }))
      << "the host made no chain in " << UnixRoot;
  for (const unsigned Threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(testing::Message() << Threads << " threads");
    const std::string Top = Root + "\\r1";
    EXPECT_EQ(Threads == 1 ? FolderTotal(Top, 1) : SharedFolderTotal(Top, Threads, 0), 2 * Levels);
  }
}

}  // namespace
}  // namespace quorvel
