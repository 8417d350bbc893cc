// The live indication of long work: once the work has run longer than a
// moment, a second thread keeps "… 1200 entries, 34 folders, 1.2 s" up to
// date in place on standard error, and the line is cleared when the work
// ends. The counts are what the caller tells: the host cannot see inside a
// request of the module, so a folder's total counts as the one entry that
// it answers, however long it walks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace quorvel::host {

class ElapsedTicker {
 public:
  // The work begins now. A ticker that is not Enabled (standard error is no
  // terminal) starts no thread and never writes.
  explicit ElapsedTicker(bool Enabled);
  ~ElapsedTicker();
  ElapsedTicker(const ElapsedTicker&) = delete;
  ElapsedTicker& operator=(const ElapsedTicker&) = delete;

  // The counts so far; cheap enough for every entry.
  void Count(std::size_t Entries, std::size_t Folders) noexcept {
    EntriesSoFar.store(Entries, std::memory_order_relaxed);
    FoldersSoFar.store(Folders, std::memory_order_relaxed);
  }

  // Clears the line, so that what the caller writes to the same terminal
  // starts on a clean one; it shows again at the next tick.
  void Clear();

  // The work has ended: the line is cleared before it returns and shows no
  // more.
  void End();

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  void ClearLocked();

  std::mutex Lock;
  std::condition_variable Wake;
  const Clock::time_point Started = Clock::now();
  std::size_t ShownLength = 0;  // bytes of the line now on the terminal
  bool Ended = false;
  bool Stopping = false;
  std::atomic<std::size_t> EntriesSoFar{0};
  std::atomic<std::size_t> FoldersSoFar{0};
  std::thread Thread;  // last: started once everything above is ready
};

}  // namespace quorvel::host
