// What the reader costs on files made to be costly, counted in the places of
// its indexes and the names it compares (IndexCostOf, LookupCostOf), which
// are the same on every machine: names that fold alike in a careless hash,
// names made to share the places of its hash table, and many headers. And
// the line numbers that it gives its lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/Profile.h"
#include "config/ProfileReport.h"

namespace quorvel {
namespace {

// A section [s] of Names, each with the value "v" and its index.
std::string SectionOf(const std::vector<std::string>& Names) {
  std::string Text = "[s]\n";
  for (std::size_t Index = 0; Index < Names.size(); ++Index)
    Text += Names[Index] + "=v" + std::to_string(Index) + "\n";
  return Text;
}

// Every name found with its own value, and what all the lookups cost.
std::size_t LookUpAll(const ProfileFile& File, const std::vector<std::string>& Names) {
  std::size_t Cost = 0;
  for (std::size_t Index = 0; Index < Names.size(); ++Index) {
    EXPECT_EQ(ReadProfileText(File, "s", Names[Index], "-"), "v" + std::to_string(Index)) << Names[Index];
    Cost += LookupCostOf(File, "s", Names[Index]);
  }
  return Cost;
}

// 8,000 names of 17 bytes that differ only in the 0x20 bit of bytes that are
// no letters ("@" and "`"), which a hash that sets that bit of every byte
// takes as one name, against 8,000 ordinary names: a few places a name
// either way, to fill the index and to look every name up.
TEST(ProfileCost, NamesThatDifferOnlyInTheCaseBitOfNoLetterCostWhatOthersCost) {
  constexpr std::size_t Count = 8000;
  std::vector<std::string> Colliding, Ordinary;
  for (std::size_t Index = 0; Index < Count; ++Index) {
    std::string Name = "k";
    for (int Bit = 0; Bit < 13; ++Bit) Name += (Index >> Bit & 1) != 0 ? '`' : '@';
    Colliding.push_back(Name + "end");
    Ordinary.push_back("group-" + std::to_string(100000 + Index) + "-name");
  }
  for (const auto& [Title, Names] : {std::pair{"colliding", &Colliding}, std::pair{"ordinary", &Ordinary}}) {
    SCOPED_TRACE(Title);
    const ProfileFile File = ParseProfile(SectionOf(*Names));
    const ProfileIndexCost Cost = IndexCostOf(File);
    EXPECT_FALSE(Cost.Sorted);
    EXPECT_LE(Cost.Places, 3 * Count);
    EXPECT_LE(LookUpAll(File, *Names), 4 * Count);
  }
}

// Names chosen so that the hash table would hold them all in one run of
// places: the index is made sorted instead, at n log n comparisons, and
// every lookup still finds the first entry of its name, in any case.
TEST(ProfileCost, NamesMadeToShareHashPlacesCostNLogN) {
  constexpr std::size_t Count = 600;
  // Section [s] is the first header, key 1; a table for 600 names has 2,048
  // places, so names of one hash modulo 2,048 share a place.
  std::vector<std::string> Names;
  for (std::uint32_t Index = 0; Names.size() < Count; ++Index) {
    const std::string Name = "n" + std::to_string(Index);
    if ((ProfileNameHash(1, Name) & 2047) == 0) Names.push_back(Name);
  }
  std::string Text = SectionOf(Names);
  // A second entry of a name, in the other case, is never found.
  Text += "N" + Names[7].substr(1) + "=later\n";
  const ProfileFile File = ParseProfile(Text);
  const ProfileIndexCost Cost = IndexCostOf(File);
  EXPECT_TRUE(Cost.Sorted);
  const double Log = std::log2(static_cast<double>(Count));
  EXPECT_LE(Cost.Places, 10 * Count + 64);
  EXPECT_LE(static_cast<double>(Cost.Comparisons), 4 * Count * Log);
  EXPECT_LE(static_cast<double>(LookUpAll(File, Names)), Count * (Log + 3));
  EXPECT_EQ(ReadProfileText(File, "S", "N" + Names[7].substr(1), "-"), "v7");
  EXPECT_EQ(ReadProfileText(File, "s", "n-none", "-"), "-");
  EXPECT_EQ(ListProfileKeys(File, "s").Names.size(), Count + 1);
}

// 20,000 headers before [group]: a lookup compares a few of them, not all,
// and finds the first section of a name as it did among few.
TEST(ProfileCost, ALookupAmongManyHeadersLooksAtAFew) {
  std::string Text = "top=nameless\n";
  for (int Index = 0; Index < 20000; ++Index) Text += "[h" + std::to_string(Index) + "]\nk=" + std::to_string(Index) + "\n";
  Text += "[Group]\nPictures=*.jpg\n[group]\nPictures=*.png\nDocs=*.txt\n[]\nempty=header\n";
  const ProfileFile File = ParseProfile(Text);
  EXPECT_LE(LookupCostOf(File, "group", "Pictures"), 8u);
  EXPECT_LE(LookupCostOf(File, "h19999", "k"), 8u);
  EXPECT_EQ(ReadProfileText(File, "GROUP", "pictures", "-"), "*.jpg");
  EXPECT_EQ(ReadProfileText(File, "group", "Docs", "-"), "-");
  EXPECT_EQ(ReadProfileText(File, " h12345 ", "k", "-"), "12345");
  EXPECT_EQ(ReadProfileText(File, "h20000", "k", "-"), "-");
  // A "[]" header wins over the nameless part for the empty name.
  EXPECT_EQ(ReadProfileText(File, "", "empty", "-"), "header");
  EXPECT_EQ(ReadProfileText(File, "", "top", "-"), "-");
  EXPECT_EQ(ListProfileKeys(File, "group").Names, std::vector<std::string_view>{"Pictures"});
  EXPECT_LE(IndexCostOf(File).Places, 3u * 40000u);
}

// The number of each line is the one an editor shows: CR LF is one line
// end, and a lone CR or LF is one too; empty lines count.
TEST(ProfileCost, EachLineCarriesTheNumberAnEditorShows) {
  struct Case {
    std::string_view Text;
    std::vector<std::pair<std::string_view, std::size_t>> Lines;
  };
  const Case Cases[] = {
      {"a=1\r\nb=2\rc=3\nd=4", {{"a=1", 1}, {"b=2", 2}, {"c=3", 3}, {"d=4", 4}}},
      {"\n\n[s]\r\n\r\n  k = v  \n", {{"[s]", 3}, {"k = v", 5}}},
      {"x\r\r\ny\n\rz", {{"x", 1}, {"y", 3}, {"z", 5}}},
      {"\r\n\r\n\t\r\nlast", {{"last", 4}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(C.Text)));
    const ProfileFile File = ParseProfile(std::string(C.Text));
    const ProfileReading Reading = ReadProfileLines(File);
    std::vector<std::pair<std::string_view, std::size_t>> Got;
    for (const ProfileLine& Line : Reading.Lines) Got.emplace_back(Line.Text, Line.Number);
    EXPECT_EQ(Got, C.Lines);
  }
}

}  // namespace
}  // namespace quorvel
