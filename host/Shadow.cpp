#include "Shadow.h"

#include <bitset>
#include <optional>
#include <span>
#include <string_view>

#include "config/PathText.h"
#include "config/Profile.h"
#include "grouping/GroupValue.h"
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

unsigned char Fold(unsigned char Byte) { return Byte >= 'a' && Byte <= 'z' ? static_cast<unsigned char>(Byte - 32) : Byte; }

// The bytes that Step takes in its one place.
Bytes BytesOf(const MaskStep& Step) {
  Bytes Taken;
  for (unsigned Byte = 0; Byte < 256; ++Byte) {
    const unsigned char Folded = Fold(static_cast<unsigned char>(Byte));
    if (Step.Kind == MaskStepKind::AnyByte) Taken[Byte] = true;
    else if (Step.Kind == MaskStepKind::Literal) Taken[Byte] = Folded == Step.Byte;
    else Taken[Byte] = Step.Members[Folded] != Step.Negated;
  }
  return Taken;
}

std::optional<SimpleMask> Simple(const CompiledMask& Compiled) {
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
    const Bytes Taken = BytesOf(Step);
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

bool IsCatchAll(std::string_view Mask) {
  return Mask == "*.*" || (!Mask.empty() && Mask.find_first_not_of('*') == std::string_view::npos);
}

struct GroupMasks {
  std::vector<std::string_view> Texts;
  std::vector<std::optional<SimpleMask>> Masks;  // nothing for a mask that is not judged
};

}  // namespace

bool MaskCovers(const CompiledMask& Inner, const CompiledMask& Outer) {
  const std::optional<SimpleMask> In = Simple(Inner), Out = Simple(Outer);
  return In && Out && Covers(*In, *Out);
}

std::vector<Shadowed> FindShadowedGroups(const std::vector<GroupEntry>& Groups, bool ForFolders,
                                         const PathRules& Rules) {
  const LeadByteSet& LeadBytes = *Rules.LeadBytes;
  std::vector<GroupMasks> All;
  for (const GroupEntry& Group : Groups) {
    GroupMasks Each;
    Each.Texts = SplitMaskList(Group.MaskList);
    for (const std::string_view Mask : Each.Texts) Each.Masks.push_back(Simple(CompileMask(Mask, LeadBytes)));
    All.push_back(std::move(Each));
  }
  std::vector<Shadowed> Found;
  for (std::size_t Index = 0; Index < Groups.size(); ++Index) {
    Shadowed Group{Index, {}};
    bool Never = true;
    for (std::size_t Mask = 0; Mask < All[Index].Texts.size() && Never; ++Mask) {
      // No file's name part holds a separator, and no folder's path is empty.
      const std::string_view Text = All[Index].Texts[Mask];
      if (ForFolders ? Text.empty() : SeparatorIn(Text, Rules) != std::string_view::npos) continue;
      const std::optional<SimpleMask>& Inner = All[Index].Masks[Mask];
      std::optional<Cover> By;
      // Files: the groups after it; folders: those before it.
      const std::size_t From = ForFolders ? 0 : Index + 1, To = ForFolders ? Index : Groups.size();
      for (std::size_t Other = From; Other < To && Inner && !By; ++Other) {
        if (SameProfileName(Groups[Other].Name, Groups[Index].Name)) continue;
        for (std::size_t OtherMask = 0; OtherMask < All[Other].Texts.size() && !By; ++OtherMask) {
          const std::optional<SimpleMask>& Outer = All[Other].Masks[OtherMask];
          if (!ForFolders && IsCatchAll(All[Other].Texts[OtherMask])) continue;
          if (Outer && Covers(*Inner, *Outer)) By = Cover{Mask, Other, OtherMask};
        }
      }
      if (By) Group.Covers.push_back(*By);
      else Never = false;
    }
    if (Never && !Group.Covers.empty()) Found.push_back(std::move(Group));
  }
  return Found;
}

}  // namespace quorvel::host
