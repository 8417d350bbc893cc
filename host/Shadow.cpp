#include "Shadow.h"

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <algorithm>

#include "config/PathText.h"
#include "config/Profile.h"
#include "config/ProfileReport.h"
#include "grouping/GroupValue.h"
#include "grouping/MaskReport.h"
#include "platform/Platform.h"

namespace quorvel::host {

namespace {

using Bytes = std::bitset<256>;

// A mask of at most one star group as the names it fits: those that begin
// with one byte of each of Prefix in turn and, with the star, end with one
// of each of Suffix, any run of bytes between; without it, the name is
// Prefix alone.
struct SimpleMask {
  std::vector<Bytes> Prefix;
  bool Star = false;
  std::vector<Bytes> Suffix;
};

// The bytes that Step takes in its one place.
Bytes BytesOf(const MaskStep& Step) {
  Bytes Taken;
  for (unsigned Byte = 0; Byte < 256; ++Byte) Taken[Byte] = StepTakes(Step, static_cast<std::uint8_t>(Byte));
  return Taken;
}

std::optional<SimpleMask> Simple(const CompiledMask& Compiled, StepBytes& Known) {
  SimpleMask Out;
  for (const MaskStep& Step : MaskSteps(Compiled)) {
    if (Step.Star) {
      if (Out.Star) return std::nullopt;
      Out.Star = true;
    }
    if (Step.Kind == MaskStepKind::End) break;
    // A double-byte character after a star group is sought as the matcher
    // chooses; such masks are not judged.
    if (Step.Kind == MaskStepKind::DoubleByte) return std::nullopt;
    const Bytes& Taken = Known.Of(Step);
    if (Taken.none()) return std::nullopt;
    (Out.Star ? Out.Suffix : Out.Prefix).push_back(Taken);
  }
  return Out;
}

bool Within(const Bytes& Inner, const Bytes& Outer) { return (Inner & ~Outer).none(); }

// Whether each place of Outer, counted from where both ranges begin, takes
// every byte that Inner can have there. Inner's places past its own end lie
// in the run of its star group, which holds any byte, so Outer must take
// every byte there.
template <class Places>
bool EndCovers(Places Inner, Places InnerEnd, Places Outer, Places OuterEnd) {
  for (; Outer != OuterEnd; ++Outer)
    if (Inner != InnerEnd ? !Within(*Inner++, *Outer) : !Outer->all()) return false;
  return true;
}

bool HeadCovers(const std::vector<Bytes>& Inner, const std::vector<Bytes>& Outer) {
  return EndCovers(Inner.begin(), Inner.end(), Outer.begin(), Outer.end());
}

// The same, counted from the back of both.
bool TailCovers(const std::vector<Bytes>& Inner, const std::vector<Bytes>& Outer) {
  return EndCovers(Inner.rbegin(), Inner.rend(), Outer.rbegin(), Outer.rend());
}

bool Covers(const SimpleMask& Inner, const SimpleMask& Outer) {
  if (!Outer.Star) {
    // Outer fits names of one length alone, Inner with a star names of any.
    if (Inner.Star || Inner.Prefix.size() != Outer.Prefix.size()) return false;
    return HeadCovers(Inner.Prefix, Outer.Prefix);
  }
  const std::size_t Least = Outer.Prefix.size() + Outer.Suffix.size();
  if (!Inner.Star) {
    // Names of one length: Outer's two ends lie on places of their own.
    if (Inner.Prefix.size() < Least) return false;
    return HeadCovers(Inner.Prefix, Outer.Prefix) && TailCovers(Inner.Prefix, Outer.Suffix);
  }
  // Inner's shortest names have an empty run; its longer ones any bytes in it.
  if (Inner.Prefix.size() + Inner.Suffix.size() < Least) return false;
  return HeadCovers(Inner.Prefix, Outer.Prefix) && TailCovers(Inner.Suffix, Outer.Suffix);
}

struct GroupMasks {
  std::vector<std::string_view> Texts;
  std::vector<std::optional<SimpleMask>> Masks;  // nothing for a mask that is not judged
  std::vector<bool> ForFiles;                    // FitsSomeFile of each, asked for files alone
};

// A place that takes one letter in both cases, or one other byte, as its
// lowest byte; 0 for a place that takes more. Every place takes both cases
// of a letter or neither, so a place that lies within such a one is it.
char ClassOf(const Bytes& Place) {
  std::size_t Lowest = 0;
  while (!Place[Lowest]) ++Lowest;
  const bool Letter = Lowest >= 'A' && Lowest <= 'Z';
  if (Place.count() != (Letter ? 2u : 1u) || Lowest == 0) return 0;
  return static_cast<char>(Lowest);
}

// A mask's fixed places at one end that each take one byte and its other
// case, as a text of their lowest bytes, read from that end: a mask that
// covers another has at each such place the very class that the other one
// has there. Its fixed places are those before the star (FromEnd false) or
// after it (true); a mask without a star has them all at both ends. At most
// KeyLength places count, so each mask is looked up a fixed few times.
constexpr std::size_t KeyLength = 8;

std::string EndKey(const SimpleMask& Mask, bool FromEnd) {
  const std::vector<Bytes>& Places = FromEnd && Mask.Star ? Mask.Suffix : Mask.Prefix;
  std::string Key;
  for (std::size_t Step = 0; Step < Places.size() && Key.size() < KeyLength; ++Step) {
    const char Class = ClassOf(FromEnd ? Places[Places.size() - 1 - Step] : Places[Step]);
    if (Class == 0) break;
    Key += Class;
  }
  return Key;
}

// Every judged mask of the groups, filed by its keys at both ends (one with
// none files under an empty key there), each list in the order of the groups,
// then of their masks. A mask that covers another has each of its keys at
// the beginning of the other's key at that end.
struct MaskPlace {
  std::size_t Group = 0;
  std::size_t Mask = 0;
};

using MaskIndex = std::unordered_map<std::string, std::vector<MaskPlace>>;

// A zero byte parts the two keys: no class has it for its lowest byte.
std::string KeyOf(std::string_view End, std::string_view Front) {
  std::string Key(End);
  Key += '\0';
  Key += Front;
  return Key;
}

MaskIndex FileMasks(const std::vector<GroupMasks>& All) {
  MaskIndex Index;
  for (std::size_t Group = 0; Group < All.size(); ++Group)
    for (std::size_t Mask = 0; Mask < All[Group].Masks.size(); ++Mask)
      if (const std::optional<SimpleMask>& Simple = All[Group].Masks[Mask])
        Index[KeyOf(EndKey(*Simple, true), EndKey(*Simple, false))].push_back({Group, Mask});
  return Index;
}

// The lists of Index that may hold a mask that covers Inner: those filed
// under beginnings of Inner's own keys, at most (KeyLength + 1) squared.
std::vector<const std::vector<MaskPlace>*> ListsFor(const MaskIndex& Index, const SimpleMask& Inner) {
  std::vector<const std::vector<MaskPlace>*> Lists;
  const std::string End = EndKey(Inner, true), Front = EndKey(Inner, false);
  for (std::size_t EndLength = 0; EndLength <= End.size(); ++EndLength)
    for (std::size_t FrontLength = 0; FrontLength <= Front.size(); ++FrontLength)
      if (const auto Found = Index.find(KeyOf(std::string_view(End).substr(0, EndLength),
                                              std::string_view(Front).substr(0, FrontLength)));
          Found != Index.end())
        Lists.push_back(&Found->second);
  return Lists;
}

}  // namespace

const std::bitset<256>& StepBytes::Of(const MaskStep& Step) {
  if (Step.Kind != MaskStepKind::Literal) return Taken = BytesOf(Step);
  std::optional<std::bitset<256>>& Known = Literals[Step.Byte];
  if (!Known) Known = BytesOf(Step);
  return *Known;
}

bool FitsSomeFile(const CompiledMask& Compiled, const PathRules& Rules) {
  StepBytes Known;
  return FitsSomeFile(Compiled, Rules, Known);
}

bool FitsSomeFile(const CompiledMask& Compiled, const PathRules& Rules, StepBytes& Known) {
  const LeadByteSet& Lead = *Rules.LeadBytes;
  Bytes Separators;
  for (const char Separator : Rules.Separators) Separators[static_cast<unsigned char>(Separator)] = true;
  // The parities that a name part may stand in between two bytes: whether
  // the lead bytes just before form a run of odd length, so that the next
  // byte is the second byte of a character, which may be a separator. After
  // an even run a byte that is no separator makes the run odd when it is a
  // lead byte and even otherwise; after an odd run every byte ends it.
  using Parities = std::bitset<2>;
  const auto After = [&](const Parities& Before, const Bytes& Taken) {
    const Bytes Own = Taken & ~Separators;
    Parities Out;
    Out[0] = (Before[0] && (Own & ~Lead).any()) || (Before[1] && Taken.any());
    Out[1] = Before[0] && (Own & Lead).any();
    return Out;
  };
  const Bytes Any = ~Bytes();
  // A name part begins after a separator, or at the start of the path.
  Parities Now;
  Now[0] = true;
  Now[1] = (Separators & Lead).any();
  for (const MaskStep& Step : MaskSteps(Compiled)) {
    // A star group passes over any run of bytes; with two parities, a run of
    // one byte reaches every parity that a longer one does.
    if (Step.Star) Now |= After(Now, Any);
    if (Step.Kind == MaskStepKind::End) return Now.any();
    if (Step.Kind == MaskStepKind::DoubleByte) {
      Bytes First, Second;
      First[Step.Byte] = true;
      Second[Step.Trail] = true;
      Now = After(After(Now, First), Second);
    } else {
      Now = After(Now, Known.Of(Step));
    }
    if (Now.none()) return false;
  }
  return Now.any();
}

bool MaskCovers(const CompiledMask& Inner, const CompiledMask& Outer) {
  StepBytes Known;
  const std::optional<SimpleMask> In = Simple(Inner, Known), Out = Simple(Outer, Known);
  return In && Out && Covers(*In, *Out);
}

std::vector<Shadowed> FindShadowedGroups(const std::vector<GroupEntry>& Groups, bool ForFolders,
                                         const PathRules& Rules) {
  const LeadByteSet& LeadBytes = *Rules.LeadBytes;
  StepBytes Known;
  std::vector<GroupMasks> All;
  for (const GroupEntry& Group : Groups) {
    GroupMasks Each;
    Each.Texts = SplitMaskList(Group.MaskList);
    for (const std::string_view Mask : Each.Texts) {
      const CompiledMask Compiled = CompileMask(Mask, LeadBytes);
      Each.Masks.push_back(Simple(Compiled, Known));
      Each.ForFiles.push_back(!ForFolders && FitsSomeFile(Compiled, Rules, Known));
    }
    All.push_back(std::move(Each));
  }
  const MaskIndex Filed = FileMasks(All);
  // A group of the same name is answered with the first one's masks, so it
  // takes nothing from it; for files a catch-all is told of apart.
  const auto MayCover = [&](std::size_t Index, const MaskPlace& Other) {
    return !SameProfileName(Groups[Other.Group].Name, Groups[Index].Name) &&
           (ForFolders || !IsCatchAllMask(All[Other.Group].Texts[Other.Mask]));
  };
  std::vector<Shadowed> Found;
  for (std::size_t Index = 0; Index < Groups.size(); ++Index) {
    Shadowed Group{Index, {}};
    bool Never = true;
    for (std::size_t Mask = 0; Mask < All[Index].Texts.size() && Never; ++Mask) {
      // Some masks fit no file, and no folder's path is empty.
      if (ForFolders ? All[Index].Texts[Mask].empty() : !All[Index].ForFiles[Mask]) continue;
      const std::optional<SimpleMask>& Inner = All[Index].Masks[Mask];
      // Files: the first mask that covers it in the groups after it; folders:
      // in those before it.
      std::optional<MaskPlace> By;
      const auto Earlier = [](const MaskPlace& Left, const MaskPlace& Right) {
        return Left.Group != Right.Group ? Left.Group < Right.Group : Left.Mask < Right.Mask;
      };
      if (Inner)
        for (const std::vector<MaskPlace>* List : ListsFor(Filed, *Inner)) {
          auto Other = ForFolders ? List->begin()
                                  : std::upper_bound(List->begin(), List->end(), Index,
                                                     [](std::size_t After, const MaskPlace& Each) { return After < Each.Group; });
          for (; Other != List->end() && (!ForFolders || Other->Group < Index); ++Other) {
            if (By && !Earlier(*Other, *By)) break;
            if (MayCover(Index, *Other) && Covers(*Inner, *All[Other->Group].Masks[Other->Mask])) {
              By = *Other;
              break;
            }
          }
        }
      if (By) Group.Covers.push_back({Mask, By->Group, By->Mask});
      else Never = false;
    }
    if (Never && !Group.Covers.empty()) Found.push_back(std::move(Group));
  }
  return Found;
}

}  // namespace quorvel::host
