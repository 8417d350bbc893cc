#include "config/Profile.h"

#include "platform/Platform.h"

namespace quorvel {

namespace {

int DigitValue(char Byte, unsigned Base) noexcept {
  int Value = -1;
  if (Byte >= '0' && Byte <= '9') Value = Byte - '0';
  else if (Byte >= 'a' && Byte <= 'f') Value = Byte - 'a' + 10;
  else if (Byte >= 'A' && Byte <= 'F') Value = Byte - 'A' + 10;
  return Value >= 0 && static_cast<unsigned>(Value) < Base ? Value : -1;
}

// Reads one or more digits of Base up to the end of Digits, failing once the
// value passes Limit; leading zeros never count towards it.
std::optional<std::uint64_t> ReadDigits(std::string_view Digits, unsigned Base,
                                        std::uint64_t Limit) noexcept {
  if (Digits.empty()) return std::nullopt;
  std::uint64_t Value = 0;
  for (char Byte : Digits) {
    int Digit = DigitValue(Byte, Base);
    if (Digit < 0) return std::nullopt;
    Value = Value * Base + static_cast<unsigned>(Digit);
    if (Value > Limit) return std::nullopt;
  }
  return Value;
}

bool AddName(void* Context, std::string_view Name) {
  auto& Names = *static_cast<std::vector<std::string_view>*>(Context);
  // Room for the keys of a usual section, so that they are added without moving.
  if (Names.empty()) Names.reserve(16);
  Names.push_back(Name);
  return true;
}

bool AppendName(void* Context, std::string_view Name) {
  static_cast<std::string*>(Context)->append(Name).push_back('\0');
  return true;
}

}  // namespace

ProfileFile ReadProfileFile(const std::string& Path) {
  return std::make_shared<const ParsedProfile>(ParseProfile(ReadFileBytes(Path)));
}

SectionLookup OpenProfileSection(const ProfileFile& File, std::string_view Section) {
  return BeginSectionLookup(*File, Section);
}

std::string_view ReadProfileText(SectionLookup& Section, std::string_view Key, std::string_view Default) {
  const std::optional<std::string_view> Value = FindSectionValue(Section, Key);
  return Value ? *Value : DeliveredDefault(Default);
}

std::int32_t ReadProfileInteger(SectionLookup& Section, std::string_view Key, std::int32_t Default) {
  return ParseProfileInteger(ReadProfileText(Section, Key, "")).value_or(Default);
}

std::string_view ReadProfileText(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                 std::string_view Default) {
  SectionLookup Found = OpenProfileSection(File, Section);
  return ReadProfileText(Found, Key, Default);
}

std::int32_t ReadProfileInteger(const ProfileFile& File, std::string_view Section, std::string_view Key,
                                std::int32_t Default) {
  SectionLookup Found = OpenProfileSection(File, Section);
  return ReadProfileInteger(Found, Key, Default);
}

std::vector<std::string_view> ListProfileKeys(const ProfileFile& File, std::string_view Section) {
  std::vector<std::string_view> Names;
  VisitKeyList(*File, Section, AddName, &Names);
  return Names;
}

KeyListCut FindProfileKeyCut(const ProfileFile& File, std::string_view Section) {
  return FindKeyListCut(*File, Section);
}

std::optional<std::string_view> ReadWholeProfileText(const ProfileFile& File, std::string_view Section,
                                                     std::string_view Key) {
  return FindWholeValue(*File, Section, Key);
}

std::string ProfileKeyBlock(const ProfileFile& File, std::string_view Section) {
  std::string Block;
  VisitListedKeys(*File, Section, AppendName, &Block);
  // A list that fills the whole room loses its last zero byte.
  if (Block.size() > ListingBufferSize - 2) Block.resize(ListingBufferSize - 2);
  return Block;
}

std::optional<std::int32_t> ParseProfileInteger(std::string_view Text) noexcept {
  std::size_t Start = Text.find_first_not_of(' ');
  if (Start == std::string_view::npos) return std::nullopt;
  Text.remove_prefix(Start);

  for (std::string_view Prefix : {"0x", "0X", "$", "x", "X"}) {
    if (!Text.starts_with(Prefix)) continue;
    auto Value = ReadDigits(Text.substr(Prefix.size()), 16, 0xFFFFFFFFu);
    if (!Value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*Value));
  }

  bool Negative = false;
  if (Text.starts_with('+') || Text.starts_with('-')) {
    Negative = Text.front() == '-';
    Text.remove_prefix(1);
  }
  const std::uint64_t Limit = Negative ? 2147483648u : 2147483647u;
  auto Value = ReadDigits(Text, 10, Limit);
  if (!Value) return std::nullopt;
  std::int64_t Signed = Negative ? -static_cast<std::int64_t>(*Value) : static_cast<std::int64_t>(*Value);
  return static_cast<std::int32_t>(Signed);
}

}  // namespace quorvel
