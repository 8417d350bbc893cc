// Linux: a folder's listing read with getdents64 into one buffer, with none
// of the stat and fcntl calls that fdopendir makes of the folder, nor the
// descriptor that the walk keeps beside a stream: five system calls a
// folder fewer than PosixListing.cpp. In a shared walk, a batch of many
// entries has their fstatat calls made on several threads, in parts.
#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixDescriptor.h"
#include "platform/posix/PosixWalk.h"

namespace quorvel {

namespace {

// A batch of the listing that holds at least this many entries has their
// queries shared out, in parts of PartEntries.
constexpr std::size_t SharedBatchEntries = 512;
constexpr std::size_t PartEntries = 64;

// One batch's entries, asked in parts on several threads.
struct SharedAnswers {
  int Listing = -1;
  std::vector<const char*> Names;
  std::vector<FolderEntry> Answers;
  std::vector<char> Visited;  // AnswerEntry's answer: false for "." and ".."
  std::atomic<int> RanOut{0};  // the error of a part that ran out
};

void AnswerPart(void* Context, std::size_t Index) noexcept {
  SharedAnswers& Batch = *static_cast<SharedAnswers*>(Context);
  const std::size_t End = std::min(Batch.Names.size(), (Index + 1) * PartEntries);
  try {
    for (std::size_t Entry = Index * PartEntries; Entry < End; ++Entry)
      Batch.Visited[Entry] = AnswerEntry(Batch.Listing, Batch.Names[Entry], Batch.Answers[Entry]) ? 1 : 0;
  } catch (const WalkRanOut& Out) {
    Batch.RanOut.store(Out.Error != 0 ? Out.Error : ENOMEM);
  }
}

// Answers the entries of the batch of Filled bytes, Entries of them, in
// parts through Queries, into Shared (made at the first such batch).
[[gnu::noinline]] void AnswerShared(int Listing, const char* Batch, ssize_t Filled, std::size_t Entries,
                                    const QuerySharing& Queries, std::unique_ptr<SharedAnswers>& Shared) {
  if (!Shared) Shared = std::make_unique<SharedAnswers>();
  Shared->Listing = Listing;
  Shared->Names.clear();
  for (ssize_t Offset = 0; Offset < Filled;) {
    const dirent64* Item = reinterpret_cast<const dirent64*>(Batch + Offset);
    Offset += Item->d_reclen;
    Shared->Names.push_back(Item->d_name);
  }
  Shared->Answers.resize(Entries);
  Shared->Visited.assign(Entries, 0);
  Queries.Run(Queries.Sharer, (Entries + PartEntries - 1) / PartEntries, AnswerPart, Shared.get());
  if (const int Error = Shared->RanOut.load()) throw WalkRanOut{Error};
}

}  // namespace

SystemError ListFolder(WalkState& Walk, VisitEntry Visit, void* Context, const QuerySharing* Queries) {
  Descriptor Listing = OpenListing(Walk);
  if (!Listing) return ListingError();
  bool HoldsFolders = false;
  FolderEntry Entry;
  std::unique_ptr<SharedAnswers> Shared;
  alignas(dirent64) char Batch[32768];
  for (;;) {
    const ssize_t Filled = getdents64(Listing.Get(), Batch, sizeof Batch);
    if (Filled < 0) {
      if (RanOut(errno)) throw WalkRanOut{errno};
      return ListingError();
    }
    if (Filled == 0) break;
    std::size_t Entries = 0;
    if (Queries != nullptr)
      for (ssize_t Offset = 0; Offset < Filled; ++Entries)
        Offset += reinterpret_cast<const dirent64*>(Batch + Offset)->d_reclen;
    // A batch of many entries is answered in parts beforehand; either way
    // each entry is visited here, in the listing's order.
    const bool SharedOut = Entries >= SharedBatchEntries;
    if (SharedOut) AnswerShared(Listing.Get(), Batch, Filled, Entries, *Queries, Shared);
    std::size_t Index = 0;
    for (ssize_t Offset = 0; Offset < Filled; ++Index) {
      const dirent64* Item = reinterpret_cast<const dirent64*>(Batch + Offset);
      Offset += Item->d_reclen;
      const FolderEntry* Answer = &Entry;
      if (SharedOut) {
        if (Shared->Visited[Index] == 0) continue;
        Answer = &Shared->Answers[Index];
      } else if (!AnswerEntry(Listing.Get(), Item->d_name, Entry)) {
        continue;
      }
      HoldsFolders = HoldsFolders || Answer->IsFolder;
      Visit(Context, *Answer);
    }
  }
  KeepListing(Walk, std::move(Listing), HoldsFolders);
  return 0;
}

}  // namespace quorvel
