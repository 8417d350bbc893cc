// Arbitrary bytes as a whole profile file for our reader, asked for values
// and listings under the file's own section and key names and under names cut
// from the end of the input; and the same bytes as a text for the integer
// rule. Beyond the sanitizers, the limits of what a call delivers are checked,
// the key list must be the listing's names up to its first empty one, and
// the lookups of many keys in a section sought once must give the answers of
// each alone, for the keys of a listing in their order and in any other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/Profile.h"

namespace {

using namespace quorvel;

constexpr std::string_view Default = "dflt  ";

void Check(bool Holds) {
  if (!Holds) std::abort();
}

std::string_view SectionName(const ParsedProfile& Profile, const ProfileLine& Header) {
  return std::string_view(Profile.Bytes).substr(Header.NameBegin, Header.NameSize);
}

void AskValue(const ProfileFile& File, std::string_view Section, std::string_view Key) {
  const std::string_view Value = ReadProfileText(File, Section, Key, Default);
  Check(Value.size() <= ValueBufferSize - 1);
  (void)ReadProfileInteger(File, Section, Key, 7);
}

// Keys looked up one after another in a section sought once, against each
// looked up alone.
void AskTogether(const ProfileFile& File, std::string_view Section, const std::vector<std::string_view>& Keys) {
  SectionLookup Together = OpenProfileSection(File, Section);
  for (std::size_t Index = 0; Index < Keys.size() && Index < 64; ++Index) {
    Check(ReadProfileText(Together, Keys[Index], Default) == ReadProfileText(File, Section, Keys[Index], Default));
    Check(ReadProfileInteger(Together, Keys[Index], 7) == ReadProfileInteger(File, Section, Keys[Index], 7));
  }
}

// The listing of Section and the key list walked from it; each listed name
// is looked up as the settings look up a group.
void AskListing(const ProfileFile& File, std::string_view Section) {
  const std::string Listing = ProfileKeyBlock(File, Section);
  Check(Listing.size() <= ListingBufferSize - 2);
  // Only a listing cut at the limit may end inside a name.
  Check(Listing.empty() || Listing.back() == '\0' || Listing.size() == ListingBufferSize - 2);
  const std::vector<std::string_view> Keys = ListProfileKeys(File, Section);
  std::string_view Rest = Listing;
  for (const std::string_view Key : Keys) {
    const std::size_t End = Rest.find('\0');
    Check(!Key.empty() && Rest.substr(0, End) == Key);
    Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
  }
  Check(Rest.empty() || Rest.front() == '\0');
  for (std::size_t Index = 0; Index < Keys.size() && Index < 64; ++Index) AskValue(File, Section, Keys[Index]);
  AskTogether(File, Section, Keys);
  AskTogether(File, Section, std::vector<std::string_view>(Keys.rbegin(), Keys.rend()));
}

// Cuts a name of up to 15 bytes from the end of Rest, its length from the
// last byte; a name ends at a zero byte, as a C string does.
std::string_view TakeName(std::string_view& Rest) {
  if (Rest.empty()) return {};
  const std::size_t Wanted = static_cast<unsigned char>(Rest.back()) % 16;
  Rest.remove_suffix(1);
  const std::size_t Size = Wanted < Rest.size() ? Wanted : Rest.size();
  const std::string_view Name = Rest.substr(Rest.size() - Size);
  Rest.remove_suffix(Size);
  return Name.substr(0, Name.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  (void)ParseProfileInteger(Input);

  const ProfileFile File = std::make_shared<const ParsedProfile>(ParseProfile(std::string(Input)));
  const ParsedProfile& Profile = *File;
  // The headers, the nameless part's first, each leading to the next.
  Check(!Profile.Lines.empty() && Profile.Lines[0].IsHeader);
  std::size_t Headers = 0;
  for (std::size_t Index = 0; Index < Profile.Lines.size(); Index = Profile.Lines[Index].NextHeader) {
    const ProfileLine& Header = Profile.Lines[Index];
    Check(Header.IsHeader && Header.NextHeader > Index && Header.NextHeader <= Profile.Lines.size());
    for (std::size_t Entry = Index + 1; Entry < Header.NextHeader; ++Entry) Check(!Profile.Lines[Entry].IsHeader);
    if (Headers++ < 64) AskListing(File, SectionName(Profile, Header));
  }

  std::string_view Rest = Input;
  for (int Round = 0; Round < 4; ++Round) {
    const std::string_view Section = TakeName(Rest);
    std::vector<std::string_view> Keys;
    for (int Key = 0; Key < 3; ++Key) Keys.push_back(TakeName(Rest));
    for (const std::string_view Key : Keys) AskValue(File, Section, Key);
    AskTogether(File, Section, Keys);
    AskListing(File, Section);
  }
  return 0;
}
