#include "ElapsedTicker.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "HostSystem.h"

namespace quorvel::host {

namespace {

// Quicker requests show nothing, so a listing of fast answers does not flicker.
constexpr std::chrono::milliseconds Moment{300};
constexpr std::chrono::milliseconds Tick{100};

}  // namespace

ElapsedTicker::ElapsedTicker(bool Enabled) {
  if (Enabled) Thread = std::thread([this] { Run(); });
}

ElapsedTicker::ElapsedTicker(bool Enabled, const char* CountedName) : Counted(CountedName) {
  if (Enabled) Thread = std::thread([this] { Run(); });
}

ElapsedTicker::~ElapsedTicker() {
  if (!Thread.joinable()) return;
  {
    std::lock_guard Guard(Lock);
    Stopping = true;
  }
  Wake.notify_one();
  Thread.join();
}

void ElapsedTicker::Begin() {
  std::lock_guard Guard(Lock);
  Started = Clock::now();
}

void ElapsedTicker::End() {
  std::lock_guard Guard(Lock);
  Started.reset();
  if (ShownLength == 0) return;
  // Overwrite with blanks and return to the start of the line.
  std::fprintf(stderr, "\r%s\r", std::string(ShownLength, ' ').c_str());
  std::fflush(stderr);
  ShownLength = 0;
}

void ElapsedTicker::Run() {
  std::unique_lock Guard(Lock);
  while (!Stopping) {
    Wake.wait_for(Guard, Tick);
    if (Stopping || !Started) continue;
    const auto Elapsed = Clock::now() - *Started;
    if (Elapsed < Moment) continue;
    char Line[96];
    const double Seconds = std::chrono::duration<double>(Elapsed).count();
    const int Length =
        Counted == nullptr
            ? std::snprintf(Line, sizeof Line, "\r%s %.1f s", ProgressMark(), Seconds)
            : std::snprintf(Line, sizeof Line, "\r%s %s: %zu, %.1f s", ProgressMark(), Counted,
                            SeenSoFar.load(std::memory_order_relaxed), Seconds);
    std::fputs(Line, stderr);
    std::fflush(stderr);
    // The "\r" takes no column; the mark may take several bytes for one.
    ShownLength = std::max<std::size_t>(ShownLength, static_cast<std::size_t>(Length));
  }
}

}  // namespace quorvel::host
