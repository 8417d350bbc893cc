// The mask matcher against glibc's fnmatch with FNM_CASEFOLD, in the C locale
// where fnmatch is fastest: a typical mask compiled and matched once per
// call, and thirty star groups against a long name that does not fit.
#include <fnmatch.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "grouping/Mask.h"
#include "grouping/MaskReport.h"

using namespace quorvel::bench;

namespace {

// How many calls of Call take at least 50 ms, so that one sample of them is
// long enough for the clock.
template <typename Body>
long CallsPerSample(Body& Call) {
  for (long Calls = 1;; Calls *= 2) {
    const double Seconds = MedianSeconds(1, [&] {
      for (long Index = 0; Index < Calls; ++Index) Call();
    });
    if (Seconds >= 0.05) return Calls;
  }
}

struct SecondsPerCall {
  double Ours;
  double Peer;
};

// The median time of one call on each side, over seven samples taken in
// turn, so that a slow moment of the machine falls on both sides alike.
template <typename OurBody, typename PeerBody>
SecondsPerCall Measure(OurBody&& Ours, PeerBody&& Peer) {
  const long OurCalls = CallsPerSample(Ours);
  const long PeerCalls = CallsPerSample(Peer);
  std::vector<double> OurTimes, PeerTimes;
  for (int Sample = 0; Sample < 7; ++Sample) {
    OurTimes.push_back(MedianSeconds(1, [&] {
      for (long Index = 0; Index < OurCalls; ++Index) Ours();
    }) / static_cast<double>(OurCalls));
    PeerTimes.push_back(MedianSeconds(1, [&] {
      for (long Index = 0; Index < PeerCalls; ++Index) Peer();
    }) / static_cast<double>(PeerCalls));
  }
  std::sort(OurTimes.begin(), OurTimes.end());
  std::sort(PeerTimes.begin(), PeerTimes.end());
  return {OurTimes[3], PeerTimes[3]};
}

// A mask compiled and then matched. NameFitsMask answers a plain mask such
// as "*.jpg" from its text, and the Group row times that; these rows time the
// compiled route, which every other mask takes.
bool CompiledFits(const std::string& Name, const std::string& Mask) {
  return quorvel::Fits(quorvel::CompileMask(Mask, quorvel::LeadByteSet()), Name);
}

// Both sides must agree on the answer before their times mean anything.
bool Row(const char* Title, const std::string& Mask, const std::string& Name, bool Fits, double Goal) {
  const bool Ours = CompiledFits(Name, Mask);
  const bool Peer = fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0;
  if (Ours != Fits || Peer != Fits) {
    std::fprintf(stderr, "%s: expected %d, ours %d, fnmatch %d\n", Title, Fits, Ours, Peer);
    return false;
  }
  const SecondsPerCall Times = Measure(
      [&] {
        const bool Result = CompiledFits(Name, Mask);
        KeepAlive(Result);
      },
      [&] {
        const int Result = fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD);
        KeepAlive(Result);
      });
  return PrintRatio(Title, Times.Ours, Times.Peer, Goal);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C");
  std::string ThirtyStars;
  for (int Index = 0; Index < 30; ++Index) ThirtyStars += "*a";
  bool Met = Row("mask *.jpg, compiled and matched, vs fnmatch", "*.jpg", "holiday-photo-0001.JPG", true, 1.0);
  Met = Row("mask (*a)x30 b against 4096 a, vs fnmatch", ThirtyStars + "b", std::string(4096, 'a'), false, 0.7) && Met;
  return Met ? 0 : 1;
}
