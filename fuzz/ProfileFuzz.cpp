// Arbitrary bytes as a whole profile file for our reader, asked for values
// and listings under the section names that the file's header lines hold and
// under names cut from the end of the input; and the same bytes as a text for
// the integer rule. Beyond the sanitizers, the limits of what a call delivers
// are checked, the key list must be the listing's names up to its first
// empty name, a name must answer as it does in any other case and between
// blanks, and names that a lookup takes as one must give one value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/TestSupport.h"
#include "config/Profile.h"
#include "config/ProfileReport.h"

namespace {

using namespace quorvel;

constexpr std::string_view Default = "dflt  ";

void Check(bool Holds) {
  if (!Holds) std::abort();
}

char FlipCase(char Byte) {
  if (Byte >= 'a' && Byte <= 'z') return static_cast<char>(Byte - 32);
  if (Byte >= 'A' && Byte <= 'Z') return static_cast<char>(Byte + 32);
  return Byte;
}

std::string Flipped(std::string_view Name) {
  std::string Other(Name);
  for (char& Byte : Other) Byte = FlipCase(Byte);
  return Other;
}

bool SameName(std::string_view Left, std::string_view Right) {
  if (Left.size() != Right.size()) return false;
  for (std::size_t Index = 0; Index < Left.size(); ++Index)
    if (Left[Index] != Right[Index] && FlipCase(Left[Index]) != Right[Index]) return false;
  return true;
}

void AskValue(const ProfileFile& File, std::string_view Section, std::string_view Key) {
  const std::string_view Value = ReadProfileText(File, Section, Key, Default);
  Check(Value.size() <= MaxValueSize);
  const std::optional<std::string_view> Whole = ReadWholeProfileText(File, Section, Key);
  Check(Whole ? Whole->substr(0, MaxValueSize) == Value : Value == "dflt");
  (void)ReadProfileInteger(File, Section, Key, 7);
  // The other case of every letter, and blanks around, change nothing.
  Check(ReadProfileText(File, Flipped(Section), Flipped(Key), Default) == Value);
  Check(ReadProfileText(File, " " + std::string(Section) + "\t", "\v" + std::string(Key) + " ", Default) == Value);
}

// The listing of Section and the key list walked from it; each listed name
// is looked up as the settings look up a group.
void AskListing(const ProfileFile& File, std::string_view Section) {
  const std::string Listing = ProfileKeyBlock(File, Section);
  Check(Listing.size() <= MaxListingSize);
  // Only a listing cut at the limit may end inside a name.
  Check(Listing.empty() || Listing.back() == '\0' || Listing.size() == MaxListingSize);
  const KeyListing Listed = ListProfileKeys(File, Section);
  const std::vector<std::string_view>& Keys = Listed.Names;
  std::string_view Rest = Listing;
  for (const std::string_view Key : Keys) {
    const std::size_t End = Rest.find('\0');
    Check(!Key.empty() && Rest.substr(0, End) == Key);
    Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
  }
  Check(Rest.empty() || Rest.front() == '\0');
  Check(Listed.WholeNames == Keys.size() || (Listed.WholeNames + 1 == Keys.size() && Listed.KeysLeftOut > 0));
  Check(ListProfileLines(File, Section).Listed.size() == Listed.WholeNames + Listed.KeysLeftOut);
  const std::size_t Asked = Keys.size() < 64 ? Keys.size() : 64;
  for (std::size_t Index = 0; Index < Asked; ++Index) {
    AskValue(File, Section, Keys[Index]);
    for (std::size_t Other = 0; Other < Index; ++Other)
      if (SameName(Keys[Other], Keys[Index]))
        Check(ReadProfileText(File, Section, Keys[Other], Default) == ReadProfileText(File, Section, Keys[Index], Default));
  }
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

// The names between "[" and the last "]" of the input's lines, roughly as a
// header holds them: the questions need only be likely to meet sections.
std::vector<std::string_view> HeaderNames(std::string_view Input) {
  std::vector<std::string_view> Names;
  while (!Input.empty() && Names.size() < 64) {
    const std::size_t LineEnd = Input.find_first_of("\r\n");
    std::string_view Line = Input.substr(0, LineEnd);
    Input = LineEnd == std::string_view::npos ? std::string_view() : Input.substr(LineEnd + 1);
    const std::size_t Open = Line.find('['), Close = Line.rfind(']');
    if (Open == std::string_view::npos || Close == std::string_view::npos || Close < Open) continue;
    std::string_view Name = Line.substr(Open + 1, Close - Open - 1);
    Name = Name.substr(0, Name.find('\0'));
    while (!Name.empty() && (Name.front() == ' ' || Name.front() == '\t')) Name.remove_prefix(1);
    while (!Name.empty() && (Name.back() == ' ' || Name.back() == '\t')) Name.remove_suffix(1);
    Names.push_back(Name);
  }
  return Names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  (void)ParseProfileInteger(Input);

  const ProfileFile File = ParseProfile(std::string(Input));
  AskListing(File, "");
  for (const std::string_view Section : HeaderNames(Input)) AskListing(File, Section);

  std::string_view Rest = Input;
  for (int Round = 0; Round < 4; ++Round) {
    const std::string_view Section = TakeName(Rest);
    for (int Key = 0; Key < 3; ++Key) AskValue(File, Section, TakeName(Rest));
    AskListing(File, Section);
  }
  return 0;
}
