// Shared by the benchmark programs: time a body several times, take the
// median, and print one row of the ratio table that the bench command
// gathers.
//
// A row is one line on standard output:
//   ratio<TAB>name<TAB>ours<TAB>peer<TAB>ratio<TAB>goal
// where ours and peer are seconds, or counts where the row's name says so,
// the goal is "-" for a row given for the record only, and nothing else a
// program prints starts with "ratio".
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace quorvel::bench {

// Median wall time in seconds of Runs calls of Body.
template <typename Body>
double MedianSeconds(int Runs, Body&& Run) {
  std::vector<double> Times;
  for (int Index = 0; Index < Runs; ++Index) {
    const auto Start = std::chrono::steady_clock::now();
    Run();
    const auto Stop = std::chrono::steady_clock::now();
    Times.push_back(std::chrono::duration<double>(Stop - Start).count());
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

// Medians of Runs rounds that time Ours and then Peer, so that a change in
// the machine's load while they run falls on both alike.
struct PairedSeconds {
  double Ours = 0;
  double Peer = 0;
};
template <typename OursBody, typename PeerBody>
PairedSeconds PairedMedianSeconds(int Runs, OursBody&& RunOurs, PeerBody&& RunPeer) {
  std::vector<double> OursTimes, PeerTimes;
  for (int Index = 0; Index < Runs; ++Index) {
    OursTimes.push_back(MedianSeconds(1, RunOurs));
    PeerTimes.push_back(MedianSeconds(1, RunPeer));
  }
  std::sort(OursTimes.begin(), OursTimes.end());
  std::sort(PeerTimes.begin(), PeerTimes.end());
  return {OursTimes[OursTimes.size() / 2], PeerTimes[PeerTimes.size() / 2]};
}

// Ours against Peer in rounds: each round times both once, the one that
// goes first turned from round to round, so that neither always finds the
// caches as the other left them, and a change in the machine's load falls on
// both alike. Before, untimed, runs ahead of every timed body (to drop the
// page cache for a cold row, say). Ratio is the median of the rounds' own
// ratios; Ours and Peer are the medians of each one's times, for the table.
struct RoundRatio {
  double Ours = 0;
  double Peer = 0;
  double Ratio = 0;
};
template <typename OursBody, typename PeerBody, typename BeforeBody>
RoundRatio MedianRoundRatio(int Rounds, OursBody&& RunOurs, PeerBody&& RunPeer, BeforeBody&& Before) {
  std::vector<double> OursTimes, PeerTimes, Ratios;
  for (int Round = 0; Round < Rounds; ++Round) {
    double Ours = 0, Peer = 0;
    for (int Turn = 0; Turn < 2; ++Turn) {
      Before();
      if ((Round + Turn) % 2 == 0) Ours = MedianSeconds(1, RunOurs);
      else Peer = MedianSeconds(1, RunPeer);
    }
    OursTimes.push_back(Ours);
    PeerTimes.push_back(Peer);
    Ratios.push_back(Ours / Peer);
  }
  const auto Median = [](std::vector<double>& Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
  };
  return {Median(OursTimes), Median(PeerTimes), Median(Ratios)};
}
template <typename OursBody, typename PeerBody>
RoundRatio MedianRoundRatio(int Rounds, OursBody&& RunOurs, PeerBody&& RunPeer) {
  return MedianRoundRatio(Rounds, RunOurs, RunPeer, [] {});
}

// Prints the row and tells whether the goal is met.
inline bool PrintRatio(const char* Name, double Ours, double Peer, double Goal) {
  const double Ratio = Ours / Peer;
  std::printf("ratio\t%s\t%.6g\t%.6g\t%.3f\t%.2f\n", Name, Ours, Peer, Ratio, Goal);
  std::fflush(stdout);
  return Ratio <= Goal;
}

// Prints a row that has no goal, for the record: its goal is "-".
inline void PrintRecord(const char* Name, double Ours, double Peer) {
  std::printf("ratio\t%s\t%.6g\t%.6g\t%.3f\t-\n", Name, Ours, Peer, Ours / Peer);
  std::fflush(stdout);
}

// The same for a row of rounds, whose ratio is the median of theirs.
inline bool PrintRatio(const char* Name, const RoundRatio& Times, double Goal) {
  std::printf("ratio\t%s\t%.6g\t%.6g\t%.3f\t%.2f\n", Name, Times.Ours, Times.Peer, Times.Ratio, Goal);
  std::fflush(stdout);
  return Times.Ratio <= Goal;
}
inline void PrintRecord(const char* Name, const RoundRatio& Times) {
  std::printf("ratio\t%s\t%.6g\t%.6g\t%.3f\t-\n", Name, Times.Ours, Times.Peer, Times.Ratio);
  std::fflush(stdout);
}

// Keeps the optimiser from dropping a result.
template <typename T>
inline void KeepAlive(const T& Value) {
  asm volatile("" : : "g"(&Value) : "memory");
}

}  // namespace quorvel::bench
