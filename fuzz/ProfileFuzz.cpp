// Arbitrary bytes as a whole profile file for our reader, asked for values
// and listings under the file's own section and key names and under names cut
// from the end of the input; and the same bytes as a text for the integer
// rule. Beyond the sanitizers, the limits of what a call delivers are checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/Profile.h"
#include "platform/posix/PosixProfileParse.h"

namespace {

using namespace quorvel;

void Check(bool Holds) {
  if (!Holds) std::abort();
}

std::string_view SectionName(const ParsedProfile& Profile, const ProfileSection& Section) {
  return std::string_view(Profile.Bytes).substr(Section.NameBegin, Section.NameSize);
}

void AskValue(const ParsedProfile& Profile, std::string_view Section, std::string_view Key) {
  const std::string Value = FindProfileValue(Profile, Section, Key, "dflt  ");
  Check(Value.size() <= ValueBufferSize - 1);
  (void)ParseProfileInteger(Value);
}

// The listing of Section, and a lookup of every name in it.
void AskListing(const ParsedProfile& Profile, std::string_view Section) {
  const std::string Listing = ListProfileSectionKeys(Profile, Section);
  Check(Listing.size() <= ListingBufferSize - 2);
  // Only a listing cut at the limit may end inside a name.
  Check(Listing.empty() || Listing.back() == '\0' || Listing.size() == ListingBufferSize - 2);
  std::string_view Rest = Listing;
  for (int Asked = 0; !Rest.empty() && Asked < 64; ++Asked) {
    const std::size_t End = Rest.find('\0');
    AskValue(Profile, Section, Rest.substr(0, End));
    if (End == std::string_view::npos) break;
    Rest.remove_prefix(End + 1);
  }
}

// Cuts a name of up to 15 bytes from the end of Rest, its length from the
// last byte.
std::string_view TakeName(std::string_view& Rest) {
  if (Rest.empty()) return {};
  const std::size_t Wanted = static_cast<unsigned char>(Rest.back()) % 16;
  Rest.remove_suffix(1);
  const std::size_t Size = Wanted < Rest.size() ? Wanted : Rest.size();
  const std::string_view Name = Rest.substr(Rest.size() - Size);
  Rest.remove_suffix(Size);
  return Name;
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
    const std::string_view Key = TakeName(Rest);
    AskValue(Profile, Section, Key);
    AskListing(Profile, Section);
  }
  return 0;
}
