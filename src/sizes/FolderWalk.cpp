#include "sizes/FolderWalk.h"

namespace quorvel {

bool FirstWalk(WalkedFolders& Walked, const FolderIdentity& Identity) {
  if (Identity.Place.empty()) return Walked.ByNumber.insert({Identity.Volume, Identity.Index}).second;
  return Walked.ByPlace.insert(Identity).second;
}

void PutWaiting(WalkFrame& Listed, const FolderEntry& Entry) {
  Listed.Names += Entry.Name;
  WaitingFolder Waiting{Listed.Names.size()};
  // An identity that needs its place (which no listing gives) is asked for
  // again when the folder is entered.
  if (Entry.Identity && Entry.Identity->Place.empty())
    Waiting = {Listed.Names.size(), Entry.Identity->Volume, Entry.Identity->Index, true};
  Listed.SubFolders.push_back(Waiting);
}

}  // namespace quorvel
