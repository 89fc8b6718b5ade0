// Every vector build of the saturation kernels and of the resampler's half-band kernels against
// the portable build, on this processor's paths (a path the processor lacks is skipped). The
// vector builds use their own exp and tanh and vector sin and tan (within a few units in the last
// place) and fused multiply-adds, so they may differ in the last bits: they must agree with the
// portable build to 1e-12 of full scale. The portable run forms of the saturation must equal the
// per-sample forms exactly, and a stereo pair's run form each channel's own on every path.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Resampler.h"
#include "SaturationModel.h"
#include "VectorPath.h"

using namespace ferrolith;

namespace {

using resampler::KernelPath;

constexpr double kPathTolerance = 1e-12;

// Two tones and noise, swelling to hot levels that drive the warm and dirty variants past the
// bounded region of the tube's ratio.
std::vector<double> TestSignal(int count) {
  std::vector<double> s(static_cast<size_t>(count));
  uint32_t state = 777u;
  for (int i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.3;
    const double swell = 0.1 + 3.5 * std::fabs(std::sin(i * 0.0007));
    s[static_cast<size_t>(i)] = swell * (std::sin(i * 0.031) + 0.4 * std::sin(i * 0.47)) + noise;
  }
  return s;
}

// Run lengths cycled through a render: whole runs, a single sample and odd tails.
constexpr int32_t kRunLengths[] = {64, 37, 1, 64, 5, 63, 8};

constexpr double kFeedback = -1.0; // the feedback the helpers below choose by type

double FeedbackFor(int32_t type, double feedback) {
  if (feedback != kFeedback) return feedback;
  return type <= kTubeDirty ? 60.0 : 40.0;
}

void Prepare(SaturationModel& model, int32_t type, double drive, double feedback, SaturationKernelPath path) {
  model.Reset(48000.0, 4242);
  model.Configure(type, drive, FeedbackFor(type, feedback));
  model.SetKernelPath(path);
}

double Saturate(SaturationModel& model, int32_t type, double x, double drive) {
  return type <= kTubeDirty ? model.SaturateTube(x, drive) : model.SaturateTape(x, drive);
}

// The run form of one model, or of a pair with a second model and signal. The first lead
// samples of the last signal go through the per-sample form alone, so that a pair's blocks start
// at different samples.
struct RunForm {
  SaturationKernelPath path = SaturationKernelPath::kPortable;
  double feedback = kFeedback;
  const std::vector<double>* second = nullptr;
  size_t lead = 0;
};

std::pair<std::vector<double>, std::vector<double>>
RenderRunForm(int32_t type, double drive, const std::vector<double>& first, const RunForm& form) {
  SaturationModel model;
  SaturationModel other;
  Prepare(model, type, drive, form.feedback, form.path);
  Prepare(other, type, drive, form.feedback, form.path);
  const bool pair = form.second != nullptr;
  SaturationModel& leading = pair ? other : model;
  const std::vector<double>& leadingIn = pair ? *form.second : first;
  std::vector<double> leadingOut(leadingIn.size());
  for (size_t i = 0; i < form.lead; ++i) leadingOut[i] = Saturate(leading, type, leadingIn[i], drive);
  // The runs: the first signal from its start (after its lead when alone), a second after its lead.
  const size_t firstStart = pair ? 0 : form.lead;
  std::vector<double> out = pair ? std::vector<double>(first.size()) : leadingOut;
  for (size_t start = 0, k = 0; firstStart + start < first.size(); ++k) {
    const size_t f = firstStart + start;
    const int32_t n = std::min<int32_t>(kRunLengths[k % 7], static_cast<int32_t>(first.size() - f));
    if (!pair && type <= kTubeDirty) model.SaturateTubeRun(first.data() + f, out.data() + f, n, drive);
    else if (!pair) model.SaturateTapeRun(first.data() + f, out.data() + f, n, drive);
    else if (type <= kTubeDirty)
      SaturationModel::SaturateTubeRunPair(model, first.data() + f, out.data() + f, other,
                                           leadingIn.data() + form.lead + start, leadingOut.data() + form.lead + start,
                                           n, drive);
    else
      SaturationModel::SaturateTapeRunPair(model, first.data() + f, out.data() + f, other,
                                           leadingIn.data() + form.lead + start, leadingOut.data() + form.lead + start,
                                           n, drive);
    start += static_cast<size_t>(n);
  }
  return {out, pair ? leadingOut : std::vector<double>{}};
}

std::vector<double> RenderRuns(int32_t type, double drive, const std::vector<double>& in, SaturationKernelPath path,
                               double feedback = kFeedback) {
  return RenderRunForm(type, drive, in, {path, feedback}).first;
}

std::vector<double> RenderSamples(int32_t type, double drive, const std::vector<double>& in,
                                  double feedback = kFeedback) {
  SaturationModel model;
  Prepare(model, type, drive, feedback, SaturationKernelPath::kPortable);
  std::vector<double> out;
  for (double x : in) out.push_back(Saturate(model, type, x, drive));
  return out;
}

void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, const char* what, int path) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], want[i], kPathTolerance * std::max(1.0, std::fabs(want[i])))
        << what << ", path " << path << ", sample " << i;
  }
}

TEST(VectorPaths, PortableSaturationRunsEqualThePerSampleModel) {
  auto in = TestSignal(20000);
  // A sample so hot that the output overflows: the runaway state is cleared mid-run and the
  // rest of the run goes on from silence, as it does sample by sample.
  in[10007] = 1e308;
  // Silence and a zero of either sign, which without feedback is the accumulator itself.
  std::fill(in.begin() + 12000, in.begin() + 12100, 0.0);
  in[12050] = -0.0;
  for (int32_t type = kTubeClean; type <= kTapeDirty; ++type) {
    for (double drive : {0.0, 0.35, 1.0}) {
      for (double feedback : {kFeedback, 0.0}) {
        EXPECT_EQ(RenderRuns(type, drive, in, SaturationKernelPath::kPortable, feedback),
                  RenderSamples(type, drive, in, feedback))
            << "type " << type << ", drive " << drive << ", feedback " << feedback;
      }
    }
  }
}

TEST(VectorPaths, SaturationPathsMatchThePortableOne) {
  const auto in = TestSignal(20000);
  for (auto path : {SaturationKernelPath::kAvx2, SaturationKernelPath::kAvx512}) {
    if (!SaturationKernelPathAvailable(path)) continue;
    for (int32_t type = kTubeClean; type <= kTapeDirty; ++type) {
      for (double drive : {0.2, 0.7, 1.0}) {
        ExpectClose(RenderRuns(type, drive, in, path), RenderRuns(type, drive, in, SaturationKernelPath::kPortable),
                    type <= kTubeDirty ? "tube" : "tape", static_cast<int>(path));
      }
    }
  }
}

// The tube ratio at the edges of its inputs, where a vector build could part from the scalar
// functions: accumulators at and near zero (where a large level term multiplies the drive's
// smallest values), past the drive's saturation and not finite, and control values from the
// usual to the overflowing, infinite and NaN. Runs of an odd length leave padded tails. Each
// sample's ratio is also the same, bit for bit, alone as among the others of its run (where
// larger control values take the exps' full steps).
TEST(VectorPaths, TubeRatioPathsMatchThePortableOneAtExtremes) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double accs[] = {0.0, -0.0, 1e-310, -1e-300, 1e-20, -1e-9,  3e-3, -0.02, 0.3, -1.1,
                         2.0, -4.0, 25.0,   -400.0,  1e300, -1e308, kInf, -kInf, kNaN};
  const double controls[] = {4.0, 3.1, 0.0, -0.2, -4.8, -5.0, -30.0, -700.0, -1e5, -1e300, 1e300, -kInf, kInf, kNaN};
  std::vector<double> acc, a, b;
  for (double x : accs) {
    for (double ca : controls) {
      for (double cb : controls) {
        acc.push_back(x);
        a.push_back(ca);
        b.push_back(cb + 9.0);
      }
    }
  }
  const int32_t count = static_cast<int32_t>(acc.size());
  auto ratios = [&](SaturationKernelPath path, int32_t run) {
    std::vector<double> r(acc.size());
    for (int32_t i = 0; i < count; i += run) {
      TubeRatioRun(path, &acc[i], &a[i], &b[i], SaturationModel::kTubeRatioLimit, &r[i], std::min(run, count - i));
    }
    return r;
  };
  const auto portable = ratios(SaturationKernelPath::kPortable, 61);
  for (auto path : {SaturationKernelPath::kAvx2, SaturationKernelPath::kAvx512}) {
    if (!SaturationKernelPathAvailable(path)) continue;
    const auto vector = ratios(path, 61);
    const auto alone = ratios(path, 1);
    for (size_t i = 0; i < acc.size(); ++i) {
      ASSERT_NEAR(vector[i], portable[i], kPathTolerance)
          << "path " << static_cast<int>(path) << ", acc " << acc[i] << ", a " << a[i] << ", b " << b[i];
      ASSERT_EQ(std::bit_cast<uint64_t>(alone[i]), std::bit_cast<uint64_t>(vector[i]))
          << "path " << static_cast<int>(path) << ", acc " << acc[i] << ", a " << a[i] << ", b " << b[i];
    }
  }
}

// The two channels of a pair side by side give each channel exactly its own run form's samples
// on every path, with blocks starting together or apart and a runaway state in one channel only.
TEST(VectorPaths, SaturationPairRunsEqualSingleRuns) {
  auto left = TestSignal(12000);
  left[7001] = 1e308;
  auto right = TestSignal(12500);
  std::reverse(right.begin(), right.end());
  for (auto path : {SaturationKernelPath::kPortable, SaturationKernelPath::kAvx2, SaturationKernelPath::kAvx512}) {
    if (!SaturationKernelPathAvailable(path)) continue;
    for (int32_t type = kTubeClean; type <= kTapeDirty; ++type) {
      for (size_t lead : {size_t{0}, size_t{500}}) {
        const std::vector<double> rightIn(right.begin(),
                                          right.begin() + static_cast<std::ptrdiff_t>(left.size() + lead));
        const auto [outL, outR] = RenderRunForm(type, 0.8, left, {path, kFeedback, &rightIn, lead});
        EXPECT_EQ(outL, RenderRuns(type, 0.8, left, path)) << "type " << type << ", lead " << lead;
        EXPECT_EQ(outR, RenderRunForm(type, 0.8, rightIn, {path, kFeedback, nullptr, lead}).first)
            << "type " << type << ", lead " << lead;
      }
    }
  }
}

// Up- then down-sampling in host-sized blocks of varying length, on one kernel path.
std::vector<double> RoundTrip(int factor, const std::vector<double>& in, KernelPath path, std::vector<double>& up) {
  constexpr int kMaxBlock = 512;
  Resampler upsampler(Resampler::Direction::kUp, factor, kMaxBlock);
  Resampler downsampler(Resampler::Direction::kDown, factor, kMaxBlock * factor);
  upsampler.SetKernelPath(path);
  downsampler.SetKernelPath(path);
  std::vector<double> wide(static_cast<size_t>(kMaxBlock * factor));
  std::vector<double> narrow(static_cast<size_t>(kMaxBlock + 1));
  std::vector<double> out;
  up.clear();
  constexpr int kBlocks[] = {512, 300, 1, 77, 512, 64};
  size_t start = 0;
  for (int k = 0; start < in.size(); ++k) {
    const int n = std::min<int>(kBlocks[k % 6], static_cast<int>(in.size() - start));
    const int wideCount = upsampler.process(in.data() + start, n, wide.data());
    up.insert(up.end(), wide.begin(), wide.begin() + wideCount);
    const int narrowCount = downsampler.process(wide.data(), wideCount, narrow.data());
    out.insert(out.end(), narrow.begin(), narrow.begin() + narrowCount);
    start += static_cast<size_t>(n);
  }
  return out;
}

TEST(VectorPaths, ResamplerPathsMatchThePortableOne) {
  const auto in = TestSignal(6000);
  for (int factor : {2, 4, 8, 32, 256}) {
    std::vector<double> portableUp;
    const auto portable = RoundTrip(factor, in, KernelPath::kPortable, portableUp);
    ASSERT_GT(portable.size(), in.size() / 2) << factor;
    for (auto path : {KernelPath::kAvx2, KernelPath::kAvx512}) {
      if (!resampler::KernelPathAvailable(path)) continue;
      std::vector<double> up;
      const auto out = RoundTrip(factor, in, path, up);
      ExpectClose(up, portableUp, "up-sampled", static_cast<int>(path));
      ExpectClose(out, portable, "round trip", static_cast<int>(path));
    }
  }
}

// Each choice of path, the engine's loops' and both kinds of kernel's, is the widest the processor
// runs within the build's limit (FERROLITH_VECTOR_PATH_LIMIT, which lets benchmarks measure the
// AVX2 path on a processor with AVX-512).
TEST(VectorPaths, BuildLimitCapsEveryChoiceOfPath) {
  constexpr VectorPath kPortable = VectorPath::kPortable, kAvx2 = VectorPath::kAvx2, kAvx512 = VectorPath::kAvx512;
  static_assert(LimitedVectorPath(kAvx512, kAvx2) == kAvx2 && LimitedVectorPath(kAvx512, kPortable) == kPortable &&
                LimitedVectorPath(kAvx2, kPortable) == kPortable && LimitedVectorPath(kAvx2, kAvx512) == kAvx2 &&
                LimitedVectorPath(kPortable, kAvx512) == kPortable && LimitedVectorPath(kAvx2, kAvx2) == kAvx2);
  const VectorPath limit = VectorPathLimit();
  VectorPath widest = kPortable;
  for (auto path : kAllVectorPaths)
    if (RunsVectorPath(path)) widest = path;
  EXPECT_EQ(BestVectorPath(), LimitedVectorPath(widest, limit));

  // The kernels ask for a few more instructions (fused multiply-adds) than the engine's paths.
  int widestSaturation = 0, widestResampler = 0;
  for (int path = 0; path <= static_cast<int>(limit); ++path) {
    if (SaturationKernelPathAvailable(static_cast<SaturationKernelPath>(path))) widestSaturation = path;
    if (resampler::KernelPathAvailable(static_cast<KernelPath>(path))) widestResampler = path;
  }
  EXPECT_EQ(static_cast<int>(BestSaturationKernelPath()), widestSaturation);
  EXPECT_EQ(static_cast<int>(resampler::BestKernelPath()), widestResampler);
}

} // namespace
