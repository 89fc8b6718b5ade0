/*
 * Holds the loop bodies of ClipStage::ProcessRun's encode pass and its mix-and-decode pass. Each
 * pass is one loop templated on the processing mode and reached through a switch on the mode. That
 * switch is compiled three times under different target attributes: portable, AVX2 and AVX-512.
 * The exported entry points pick one build by VectorPath, so the mode costs one branch per run
 * rather than one per sample. Encoding writes the channels the units see and their gained copies.
 * After the clip units fill outL/outR, the mixing pass reads them back and writes the mixed,
 * output and decoded arrays, with the same steps as ClipStage::Process.
 */
#include "ClipStageRuns.h"

#include "ClipStage.h"

namespace ferrolith {

namespace {

// The channels the units see in processing mode kMode, and their input-gained copies. In stereo
// they are the input itself, which the mix reads in their place.
template <int32_t kMode>
[[gnu::always_inline]] inline void EncodeRun(const double* __restrict inL, const double* __restrict inR,
                                             double* __restrict qL, double* __restrict qR, double* __restrict gainedL,
                                             double* __restrict gainedR, double gIn, int32_t count) {
  // __restrict on every pointer lets the compiler vectorize this loop; the arrays passed must
  // therefore not overlap.
  for (int32_t i = 0; i < count; ++i) {
    const double L = inL[i];
    const double R = inR[i];
    double l;
    double r;
    // if constexpr keeps one branch per instantiation, so the loop body holds no per-sample test
    // of the mode.
    if constexpr (kMode == kModeLeft) {
      l = r = L;
    } else if constexpr (kMode == kModeRight) {
      l = r = R;
    } else if constexpr (kMode == kModeMid) {
      l = r = 0.5 * (L + R);
    } else if constexpr (kMode == kModeSide) {
      l = r = 0.5 * (L - R);
    } else {
      l = L;
      r = R;
    }
    // In stereo qL/qR are not written. MixAndDecodeRun reads inL/inR in their place, which saves a
    // copy.
    if constexpr (kMode != kModeStereo) {
      qL[i] = l;
      qR[i] = r;
    }
    // Example: mid mode with L = 0.8, R = 0.2 and gIn = 2 stores q = 0.5 and gained = 1.0 on both
    // sides.
    gainedL[i] = l * gIn;
    gainedR[i] = r * gIn;
  }
}

// Mixes the units' output in outL/outR with the q channels, applies unity and output gain, and
// decodes back to left and right. mixedL/R and outL/R are overwritten in place with the mixed and
// output values that Run reports.
template <int32_t kMode>
[[gnu::always_inline]] inline void
MixAndDecodeRun(const double* __restrict inL, const double* __restrict inR, double* __restrict mixedL,
                double* __restrict mixedR, double* __restrict outL, double* __restrict outR,
                double* __restrict decodedL, double* __restrict decodedR, const StageRunMix& mix, int32_t count) {
  const double w = mix.wet;
  const double dry = 1.0 - w;
  const double gIn = mix.gIn;
  const double gOut = mix.gOut;
  const bool unity = mix.unity;
  for (int32_t i = 0; i < count; ++i) {
    // In stereo the channels the units saw are the input's (EncodeRun left them there).
    const double qL = kMode == kModeStereo ? inL[i] : mixedL[i];
    const double qR = kMode == kModeStereo ? inR[i] : mixedR[i];
    double pL = qL * dry + outL[i] * w;
    double pR = qR * dry + outR[i] * w;
    // The q value at i was read just above, and later iterations never read index i, so
    // overwriting the array with the mix loses nothing.
    mixedL[i] = pL;
    mixedR[i] = pR;
    // unity is the same for the whole run, so this branch does not vary inside the loop.
    if (unity) {
      pL /= gIn;
      pR /= gIn;
    }
    pL *= gOut;
    pR *= gOut;
    outL[i] = pL;
    outR[i] = pR;
    // Decoding reads the raw input, not q, so the part the mode leaves untouched comes straight
    // from inL/inR.
    const double L = inL[i];
    const double R = inR[i];
    if constexpr (kMode == kModeLeft) {
      decodedL[i] = pL;
      decodedR[i] = R;
    } else if constexpr (kMode == kModeRight) {
      decodedL[i] = L;
      decodedR[i] = pR;
    } else if constexpr (kMode == kModeMid) {
      // Example: L = 0.8 and R = 0.2 give side 0.3, so a processed mid of 0.4 decodes to 0.7 and
      // 0.1.
      const double side = 0.5 * (L - R);
      decodedL[i] = pL + side;
      decodedR[i] = pL - side;
    } else if constexpr (kMode == kModeSide) {
      const double mid = 0.5 * (L + R);
      decodedL[i] = mid + pR;
      decodedR[i] = mid - pR;
    } else {
      decodedL[i] = pL;
      decodedR[i] = pR;
    }
  }
}

// The processing mode as a compile-time constant, so that the loops hold no switch and run as
// vectors. Written out rather than through a generic lambda: a lambda would not take the
// instruction set of the function it sits in.
[[gnu::always_inline]] inline void Encode(int32_t mode, const double* inL, const double* inR, double* qL, double* qR,
                                          double* gainedL, double* gainedR, double gIn, int32_t count) {
  // Any mode outside 1-4 runs as stereo, as in the default case of ClipStage::Process.
  switch (mode) {
    case kModeLeft: EncodeRun<kModeLeft>(inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
    case kModeRight: EncodeRun<kModeRight>(inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
    case kModeMid: EncodeRun<kModeMid>(inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
    case kModeSide: EncodeRun<kModeSide>(inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
    default: EncodeRun<kModeStereo>(inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
  }
}

[[gnu::always_inline]] inline void MixAndDecode(int32_t mode, const double* inL, const double* inR, double* mixedL,
                                                double* mixedR, double* outL, double* outR, double* decodedL,
                                                double* decodedR, const StageRunMix& mix, int32_t count) {
  switch (mode) {
    case kModeLeft:
      MixAndDecodeRun<kModeLeft>(inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
      break;
    case kModeRight:
      MixAndDecodeRun<kModeRight>(inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
      break;
    case kModeMid:
      MixAndDecodeRun<kModeMid>(inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
      break;
    case kModeSide:
      MixAndDecodeRun<kModeSide>(inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
      break;
    default: MixAndDecodeRun<kModeStereo>(inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count); break;
  }
}

// The three wrappers differ only in their target attribute. Because Encode and EncodeRun are
// always inlined, each wrapper holds its own copy of the loop, compiled for that instruction set.
void EncodePortable(int32_t mode, const double* inL, const double* inR, double* qL, double* qR, double* gainedL,
                    double* gainedR, double gIn, int32_t count) {
  Encode(mode, inL, inR, qL, qR, gainedL, gainedR, gIn, count);
}

__attribute__((target("avx2"))) void EncodeAvx2(int32_t mode, const double* inL, const double* inR, double* qL,
                                                double* qR, double* gainedL, double* gainedR, double gIn,
                                                int32_t count) {
  Encode(mode, inL, inR, qL, qR, gainedL, gainedR, gIn, count);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void EncodeAvx512(int32_t mode, const double* inL,
                                                                       const double* inR, double* qL, double* qR,
                                                                       double* gainedL, double* gainedR, double gIn,
                                                                       int32_t count) {
  Encode(mode, inL, inR, qL, qR, gainedL, gainedR, gIn, count);
}

void MixPortable(int32_t mode, const double* inL, const double* inR, double* mixedL, double* mixedR, double* outL,
                 double* outR, double* decodedL, double* decodedR, const StageRunMix& mix, int32_t count) {
  MixAndDecode(mode, inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
}

// As with the encode wrappers, MixAndDecode and MixAndDecodeRun are inlined here, so this copy is
// compiled with AVX2.
__attribute__((target("avx2"))) void MixAvx2(int32_t mode, const double* inL, const double* inR, double* mixedL,
                                             double* mixedR, double* outL, double* outR, double* decodedL,
                                             double* decodedR, const StageRunMix& mix, int32_t count) {
  MixAndDecode(mode, inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void MixAvx512(int32_t mode, const double* inL, const double* inR,
                                                                    double* mixedL, double* mixedR, double* outL,
                                                                    double* outR, double* decodedL, double* decodedR,
                                                                    const StageRunMix& mix, int32_t count) {
  MixAndDecode(mode, inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
}

} // namespace

// Modes outside 1-4 count as stereo, as in the dispatch. The comparisons are exact: wet 0.999 or
// an output gain of 1.0001 fails, and the mix pass then runs.
bool MixGivesUnitsOutput(int32_t mode, const StageRunMix& mix) {
  const bool stereo = mode != kModeLeft && mode != kModeRight && mode != kModeMid && mode != kModeSide;
  return stereo && mix.wet == 1.0 && !mix.unity && mix.gOut == 1.0;
}

void EncodeStageRun(VectorPath path, int32_t mode, const double* inL, const double* inR, double* qL, double* qR,
                    double* gainedL, double* gainedR, double gIn, int32_t count) {
  // ProcessRun passes BestVectorPath(), so the chosen build is one the processor runs.
  switch (path) {
    case VectorPath::kAvx512: EncodeAvx512(mode, inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
    case VectorPath::kAvx2: EncodeAvx2(mode, inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
    case VectorPath::kPortable: EncodePortable(mode, inL, inR, qL, qR, gainedL, gainedR, gIn, count); break;
  }
}

void MixAndDecodeStageRun(VectorPath path, int32_t mode, const double* inL, const double* inR, double* mixedL,
                          double* mixedR, double* outL, double* outR, double* decodedL, double* decodedR,
                          const StageRunMix& mix, int32_t count) {
  // ProcessRun calls this only when MixGivesUnitsOutput is false, after the clip units have filled
  // outL/outR.
  switch (path) {
    case VectorPath::kAvx512:
      MixAvx512(mode, inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
      break;
    case VectorPath::kAvx2: MixAvx2(mode, inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count); break;
    case VectorPath::kPortable:
      MixPortable(mode, inL, inR, mixedL, mixedR, outL, outR, decodedL, decodedR, mix, count);
      break;
  }
}

} // namespace ferrolith
