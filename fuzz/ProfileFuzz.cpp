// Arbitrary bytes as a whole profile file for our reader, asked for values
// and listings under the file's own section and key names and under names cut
// from the end of the input; and the same bytes as a text for the integer
// rule. Beyond the sanitizers, the limits of what a call delivers are checked,
// and the calls that answer many questions at once must give the answers of
// the same questions asked one by one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/Profile.h"
#include "platform/posix/PosixProfileParse.h"

namespace {

using namespace quorvel;

constexpr std::string_view Default = "dflt  ";

void Check(bool Holds) {
  if (!Holds) std::abort();
}

std::string_view SectionName(const ParsedProfile& Profile, const ProfileSection& Section) {
  return std::string_view(Profile.Bytes).substr(Section.NameBegin, Section.NameSize);
}

// A lookup asked alone.
std::string ValueAlone(const ParsedProfile& Profile, std::string_view Section, std::string_view Key) {
  std::string Value;
  const ProfileLookup Lookup[] = {{Key, Default, &Value}};
  FindProfileValues(Profile, Section, Lookup);
  Check(Value.size() <= ValueBufferSize - 1);
  (void)ParseProfileInteger(Value);
  return Value;
}

// The names of a key listing as a walk from its start finds them, empty ones
// included.
std::vector<std::string_view> NamesOf(std::string_view Listing) {
  std::vector<std::string_view> Names;
  while (!Listing.empty()) {
    const std::size_t End = Listing.find('\0');
    Names.push_back(Listing.substr(0, End));
    if (End == std::string_view::npos) break;
    Listing.remove_prefix(End + 1);
  }
  return Names;
}

using KeyValues = std::vector<std::pair<std::string, std::string>>;

bool Collect(void* Context, std::string_view Name, std::string_view Value) {
  static_cast<KeyValues*>(Context)->emplace_back(Name, Value);
  return true;
}

// The listing of Section, and the same listing with values, which must hold
// the listing's names and the value of a lookup of each.
void AskListing(const ParsedProfile& Profile, std::string_view Section) {
  const std::string Listing = ListProfileSectionKeys(Profile, Section);
  Check(Listing.size() <= ListingBufferSize - 2);
  // Only a listing cut at the limit may end inside a name.
  Check(Listing.empty() || Listing.back() == '\0' || Listing.size() == ListingBufferSize - 2);
  const std::vector<std::string_view> Names = NamesOf(Listing);

  KeyValues Visited;
  ListProfileSectionKeyValues(Profile, Section, Default, Collect, &Visited);
  Check(Visited.size() == Names.size());
  for (std::size_t Index = 0; Index < Names.size() && Index < 64; ++Index) {
    Check(Visited[Index].first == Names[Index]);
    Check(Visited[Index].second == ValueAlone(Profile, Section, Names[Index]));
  }
}

// Several lookups in one section asked at once, against each asked alone.
void AskTogether(const ParsedProfile& Profile, std::string_view Section,
                 const std::vector<std::string_view>& Keys) {
  std::vector<std::string> Values(Keys.size());
  std::vector<ProfileLookup> Lookups;
  for (std::size_t Index = 0; Index < Keys.size(); ++Index)
    Lookups.push_back({Keys[Index], Default, &Values[Index]});
  FindProfileValues(Profile, Section, Lookups);
  for (std::size_t Index = 0; Index < Keys.size(); ++Index)
    Check(Values[Index] == ValueAlone(Profile, Section, Keys[Index]));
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

  const ParsedProfile Profile = ParseProfile(std::string(Input));
  Check(!Profile.Sections.empty());
  for (std::size_t Index = 0; Index < Profile.Sections.size() && Index < 64; ++Index)
    AskListing(Profile, SectionName(Profile, Profile.Sections[Index]));

  std::string_view Rest = Input;
  for (int Round = 0; Round < 4; ++Round) {
    const std::string_view Section = TakeName(Rest);
    std::vector<std::string_view> Keys;
    for (int Key = 0; Key < 3; ++Key) Keys.push_back(TakeName(Rest));
    AskTogether(Profile, Section, Keys);
    AskListing(Profile, Section);
  }
  return 0;
}
