/*
 * Lists a folder, sorts its entries and hands each to a callback, going down depth first on
 * request. The shown and the full path grow by the same names side by side, so that reports keep
 * the user's spelling while the system is asked by the full path.
 */
#include "Walk.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "HostSystem.h"
#include "grouping/Mask.h"
#include "platform/Platform.h"

namespace quorvel::host {

namespace {

std::string ChildPath(std::string Folder, const std::string& Name) {
  AppendChild(Folder, Name);
  return Folder;
}

// File panels sort without regard to case; byte order settles ties.
bool FoldedLess(std::string_view Left, std::string_view Right) {
  // The fold of the mask language, letters as capitals.
  const auto Folded = [](char Byte) { return FoldedByte(static_cast<std::uint8_t>(Byte)); };
  return std::lexicographical_compare(Left.begin(), Left.end(), Right.begin(), Right.end(),
                                      [&](char A, char B) { return Folded(A) < Folded(B); });
}

bool ComesBefore(const ListedEntry& Left, const ListedEntry& Right) {
  // "a.txt" and "A.txt" fold alike, so neither test decides and the plain comparison puts "A.txt"
  // first; names that differ in bytes thus never tie.
  if (FoldedLess(Left.Name, Right.Name)) return true;
  if (FoldedLess(Right.Name, Left.Name)) return false;
  return Left.Name < Right.Name;
}

}  // namespace

void AppendChild(std::string& Folder, std::string_view Name) {
  const char Separator = ChildSeparator();
  // A "/" at the end counts too, whatever the system's separator; an empty Folder gets a
  // separator, and an empty Name adds nothing after it.
  if (Folder.empty() || (Folder.back() != Separator && Folder.back() != '/')) Folder += Separator;
  Folder += Name;
}

void WalkEntries(const Place& Folder, bool Recursive, const std::function<void(const Place&, bool IsOwnFolder)>& Visit,
                 UnlistedFolders& Unlisted) {
  std::string Reason;
  std::optional<std::vector<ListedEntry>> Entries = ListEntries(Folder.Full, Reason);
  if (!Entries) {
    Unlisted.Add(Folder.Shown, std::move(Reason));
    // Ends this folder only: the caller's loop goes on with the next sibling.
    return;
  }
  std::sort(Entries->begin(), Entries->end(), ComesBefore);
  for (const ListedEntry& Entry : *Entries) {
    const Place Child{ChildPath(Folder.Shown, Entry.Name), ChildPath(Folder.Full, Entry.Name)};
    Visit(Child, Entry.IsOwnFolder);
    if (Recursive && Entry.IsOwnFolder) WalkEntries(Child, true, Visit, Unlisted);
  }
}

}  // namespace quorvel::host
