#include "ElapsedTicker.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "HostSystem.h"
#include "Messages.h"

namespace quorvel::host {

namespace {

// Quicker work shows nothing, so that a short run does not flicker.
constexpr std::chrono::milliseconds Moment{300};
constexpr std::chrono::milliseconds Tick{100};

}  // namespace

ElapsedTicker::ElapsedTicker(bool Enabled) {
  if (Enabled) Thread = std::thread([this] { Run(); });
}

ElapsedTicker::~ElapsedTicker() {
  End();
  if (!Thread.joinable()) return;
  {
    std::lock_guard Guard(Lock);
    Stopping = true;
  }
  Wake.notify_one();
  Thread.join();
}

void ElapsedTicker::ClearLocked() {
  if (ShownLength == 0) return;
  // Overwrite with blanks and return to the start of the line.
  std::fprintf(stderr, "\r%s\r", std::string(ShownLength, ' ').c_str());
  std::fflush(stderr);
  ShownLength = 0;
}

void ElapsedTicker::Clear() {
  if (!Thread.joinable()) return;
  std::lock_guard Guard(Lock);
  ClearLocked();
}

void ElapsedTicker::End() {
  if (!Thread.joinable()) return;
  std::lock_guard Guard(Lock);
  Ended = true;
  ClearLocked();
}

void ElapsedTicker::Run() {
  std::unique_lock Guard(Lock);
  while (!Stopping) {
    Wake.wait_for(Guard, Tick);
    if (Stopping || Ended) continue;
    const auto Elapsed = Clock::now() - Started;
    if (Elapsed < Moment) continue;
    const std::string Line = "\r" + std::string(ProgressMark()) + " " +
                             host::Count(EntriesSoFar.load(std::memory_order_relaxed), "entry", "entries") + ", " +
                             host::Count(FoldersSoFar.load(std::memory_order_relaxed), "folder", "folders") + ", ";
    char Seconds[32];
    std::snprintf(Seconds, sizeof Seconds, "%.1f s", std::chrono::duration<double>(Elapsed).count());
    // A shorter line than the one before leaves nothing of it behind.
    std::string Shown = Line + Seconds;
    if (Shown.size() < ShownLength) Shown.append(ShownLength - Shown.size(), ' ');
    std::fputs(Shown.c_str(), stderr);
    std::fflush(stderr);
    // The "\r" takes no column; the mark may take several bytes for one.
    ShownLength = std::max(ShownLength, Shown.size());
  }
}

}  // namespace quorvel::host
