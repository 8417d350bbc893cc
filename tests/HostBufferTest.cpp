/*
 * Checks that WriteHostBuffer copies a text, cuts it to the given size with its zero byte, and
 * leaves everything beyond untouched.
 */
#include "plugin/HostBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(HostBuffer, CopiesCutsAndNeverPassesTheSize) {
  // Expected counts the zero byte: size 5 leaves "Size" and the zero, and a size of 0 or less
  // writes nothing.
  struct Case { int Size; const char* Text; std::string Expected; };
  const Case Cases[] = {
      {16, "Size (Hex)", std::string("Size (Hex)\0", 11)},
      {11, "Size (Hex)", std::string("Size (Hex)\0", 11)},
      {10, "Size (Hex)", std::string("Size (Hex\0", 10)},
      {5, "Size (Hex)", std::string("Size\0", 5)},
      {1, "Size (Hex)", std::string("\0", 1)},
      {0, "Size (Hex)", ""},
      {-7, "Size (Hex)", ""},
      {4, "", std::string("\0", 1)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "size " << C.Size << " text \"" << C.Text << '"');
    // Longer than the largest size tried, so a stray write shows in the "#" tail.
    std::string Buffer(32, '#');
    WriteHostBuffer(Buffer.data(), C.Size, C.Text);
    EXPECT_EQ(Buffer.substr(0, C.Expected.size()), C.Expected);
    EXPECT_EQ(Buffer.substr(C.Expected.size()), std::string(32 - C.Expected.size(), '#'));
  }
}

}  // namespace
}  // namespace quorvel
