// POSIX: what a folder's listing (LinuxListing.cpp or PosixListing.cpp)
// asks of the walk and of the entry queries in PosixFiles.cpp.
#pragma once

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"

namespace quorvel {

// The folder where the walk stands, opened to be listed (O_RDONLY and
// O_DIRECTORY); no descriptor when it cannot be. Identity, when the walker
// gives it, is recorded as the folder's.
Descriptor OpenListing(WalkState& Walk, const FolderIdentity* Identity);

// Fills Entry for the entry Name of the open folder Listing: the folder
// test, the size, whether it is a link, and a folder's identity. True for a
// sub-folder, a folder other than "." and "..".
bool AnswerEntry(int Listing, const char* Name, FolderEntry& Entry);

// Keeps Listing, the descriptor of the folder just listed, when there is
// one: held while the walk stands there when HoldsFolders, so that its
// sub-folders are opened relative to it, or else as the folder left last.
void KeepListing(WalkState& Walk, Descriptor Listing, bool HoldsFolders);

}  // namespace quorvel
