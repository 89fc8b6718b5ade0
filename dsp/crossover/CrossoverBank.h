#pragma once
// Three-band IIR Linkwitz-Riley splitter for one channel, sample by sample, or for both channels
// through a run of samples. The low band also
// passes the all-pass that equals low-pass plus high-pass of crossover 2 (that split's phase), so
// that low + mid + high share one phase response and sum to a flat magnitude.
//
// A new design never takes over the running state of the old one: state built up under one set of
// coefficients, run on through very different ones, rings far above the input (a crossover
// jumping across its range: tens to hundreds of times the input peak). Instead the new design
// starts from silence while the old one runs on beside it, and the bands fade from the old
// design's to the new one's over kCrossfade_s. A change that arrives during a fade waits for
// its end.

#include <array>
#include <cstddef>
#include <cstdint>

#include "BiquadCascade.h"
#include "VectorPath.h"

namespace ferrolith {

struct CrossoverBands {
  double low = 0.0;
  double mid = 0.0;
  double high = 0.0;
};

// The five cascades of one design.
struct CrossoverCascades {
  BiquadCascade hp1; // high-pass at crossover 1
  BiquadCascade lp1; // low-pass at crossover 1
  BiquadCascade hp2; // high-pass at crossover 2: mid / high
  BiquadCascade lp2; // low-pass at crossover 2: mid / high
  BiquadCascade ap2; // all-pass at crossover 2: phase match of the low band

  // splitSlopeFlag: 1 for 48 dB/Oct, 0 for 24 dB/Oct.
  CrossoverBands Split(int32_t splitSlopeFlag, double x);
  void Clear();
};

// What a bank is designed for.
struct CrossoverDesignPoint {
  int slopeIndex = 0;
  double crossover1_Hz = 0.0;
  double crossover2_Hz = 0.0;
  double rate_Hz = 0.0;
  bool operator==(const CrossoverDesignPoint&) const = default;
};

struct CrossoverBank : CrossoverCascades {
  static constexpr double kCrossfade_s = 0.005;

  int32_t splitSlopeFlag = 0; // 1 for 48 dB/Oct, 0 for 24 dB/Oct
  CrossoverBands bands;

  bool designed = false;
  CrossoverDesignPoint design; // what the cascades above are designed for
  CrossoverDesignPoint wanted; // the latest setup; a fade to it follows the one running
  CrossoverCascades outgoing;  // the previous design, running on while it fades out
  int32_t outgoingSlopeFlag = 0;
  int32_t fadeLength = 0;
  int32_t fadeLeft = 0; // samples until the new design is heard alone

  // slopeIndex 0: 24 dB/Oct (two sections per cascade), above 0: 48 dB/Oct (four); the slope the
  // bank was last set up for. During a fade each design runs the slope it was designed for.
  CrossoverBands Split(int slopeIndex, double x);
  bool Fading() const { return fadeLeft > 0; }
};

// The rows SplitStereoRun works in, some 80 KiB on the AVX2 path: held by the caller and written
// when it is made, not taken from the stack, where the first split a thread runs would make fresh
// stack pages resident on that thread (a host's audio thread, the moment multiband is switched on).
// One split at a time per room; nothing in it outlives a call.
struct CrossoverRunRoom {
  static constexpr std::size_t kBytes = 80 * 1024;
  alignas(64) std::array<std::byte, kBytes> bytes{};
};

// Split of each of count samples of both channels, the left through left and the right through
// right: the same results bit for bit, with both channels, and the cascades of both crossovers,
// worked on side by side in the vectors of path. bands[2k + c] receives band k (low, mid, high)
// of channel c (left, right); inputs and outputs must not overlap. While a bank fades between
// designs, the samples go through Split one by one.
void SplitStereoRun(VectorPath path, CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL,
                    const double* inR, int32_t count, const std::array<double*, 6>& bands, CrossoverRunRoom& room);
// The same on the widest path this processor runs.
void SplitStereoRun(CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL, const double* inR,
                    int32_t count, const std::array<double*, 6>& bands, CrossoverRunRoom& room);

// Designs the five cascades; crossover frequencies are kept between 1 Hz and just below the
// Nyquist frequency of rate. A bank that was designed before and runs fades to the new design
// (see above); the same design again changes nothing. Allocates nothing.
void SetupCrossoverBank(CrossoverBank& bank, int slopeIndex, double crossover1_Hz, double crossover2_Hz,
                        double rate_Hz);
// Clears state and designs of every section; the bank must be set up again before it is run,
// and that setup takes effect at once.
void ResetCrossoverBank(CrossoverBank& bank);

} // namespace ferrolith
