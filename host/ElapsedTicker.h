// The live indication of a slow request: once a request has run longer than
// a moment, a second thread keeps "… 1.2 s" up to date on standard error,
// and the line is cleared when the answer comes. A ticker that counts shows
// "… entries seen: 1200, 1.2 s" in the same way, from Begin to End of a
// long task.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvel::host {

class ElapsedTicker {
 public:
  // A ticker that is not Enabled starts no thread and never writes.
  explicit ElapsedTicker(bool Enabled);
  // A ticker that counts: Counted names what it counts ("entries seen").
  ElapsedTicker(bool Enabled, const char* Counted);
  ~ElapsedTicker();
  ElapsedTicker(const ElapsedTicker&) = delete;
  ElapsedTicker& operator=(const ElapsedTicker&) = delete;

  // Around one request. End clears the line before it returns, so that what
  // the caller prints next starts on a clean line.
  void Begin();
  void End();

  // The count so far, for a ticker that counts; cheap enough for every entry.
  void Count(std::size_t Seen) noexcept { SeenSoFar.store(Seen, std::memory_order_relaxed); }

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  std::mutex Lock;
  std::condition_variable Wake;
  std::optional<Clock::time_point> Started;
  std::size_t ShownLength = 0;  // bytes of the line now on the terminal
  bool Stopping = false;
  const char* Counted = nullptr;
  std::atomic<std::size_t> SeenSoFar{0};
  std::thread Thread;  // last: started once everything above is ready
};

// Begin and End of one request, also when the request throws.
class TickedRequest {
 public:
  explicit TickedRequest(ElapsedTicker& Shown) : Ticker(Shown) { Ticker.Begin(); }
  ~TickedRequest() { Ticker.End(); }
  TickedRequest(const TickedRequest&) = delete;
  TickedRequest& operator=(const TickedRequest&) = delete;

 private:
  ElapsedTicker& Ticker;
};

}  // namespace quorvel::host
