// Every vector build of the saturation kernels and of the resampler's half-band kernels against
// the portable build, on this processor's paths (a path the processor lacks is skipped). The
// vector builds use glibc's vector exp, tanh, sin and tan (within 4 units in the last place) and
// fused multiply-adds, so they may differ in the last bits: they must agree with the portable
// build to 1e-12 of full scale. The portable run forms of the saturation must equal the
// per-sample forms exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Resampler.h"
#include "SaturationModel.h"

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

std::vector<double> RenderRuns(int32_t type, double drive, const std::vector<double>& in, SaturationKernelPath path) {
  SaturationModel model;
  model.Reset(48000.0, 4242);
  model.Configure(type, drive, type <= kTubeDirty ? 60.0 : 40.0);
  model.SetKernelPath(path);
  std::vector<double> out(in.size());
  size_t start = 0;
  for (int k = 0; start < in.size(); ++k) {
    const int32_t n = std::min<int32_t>(kRunLengths[k % 7], static_cast<int32_t>(in.size() - start));
    if (type <= kTubeDirty) model.SaturateTubeRun(in.data() + start, out.data() + start, n, drive);
    else model.SaturateTapeRun(in.data() + start, out.data() + start, n, drive);
    start += static_cast<size_t>(n);
  }
  return out;
}

std::vector<double> RenderSamples(int32_t type, double drive, const std::vector<double>& in) {
  SaturationModel model;
  model.Reset(48000.0, 4242);
  model.Configure(type, drive, type <= kTubeDirty ? 60.0 : 40.0);
  std::vector<double> out;
  for (double x : in) out.push_back(type <= kTubeDirty ? model.SaturateTube(x, drive) : model.SaturateTape(x, drive));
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
  for (int32_t type = kTubeClean; type <= kTapeDirty; ++type) {
    for (double drive : {0.0, 0.35, 1.0}) {
      EXPECT_EQ(RenderRuns(type, drive, in, SaturationKernelPath::kPortable), RenderSamples(type, drive, in))
          << "type " << type << ", drive " << drive;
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

} // namespace
