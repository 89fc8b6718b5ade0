// ferrolith_call_times: how evenly the engine's work falls on the host's calls. For each chain
// (IIR or linear-phase three-band split), factor and host block it switches the chain on while
// playing, plays on until the switch is done and a second more (steady state), then times every
// call over W windows of S seconds of 48 kHz stereo noise at -6 dBFS (at least 200 calls each),
// unpaced, and prints the mean, median and 99th percentile of all calls and the longest call of
// the window where it was least (and of all). The figures are the calling thread's processor time,
// so that other programs' turns on the core do not count on a busy machine; the longest call's
// wall time is printed beside them. Pin it to one core (taskset -c N): the kernel and factor
// workers then share that core too, as the switch's building is not what is measured.
//
// With --automate, both crossovers move at every call, from the second before the timing on
// (steady automation): "swept" slowly up and down (a cycle in 4 s), "random" anywhere from 40 Hz
// to 1 kHz (the first) and from 1.5 to 15 kHz (the second); "none" leaves them. The kernel changes heard while timing are
// counted (the linear-phase split changes kernels whenever the worker has a design ready).
//
//   ferrolith_call_times [--chains iir,lp] [--factors 1,8,32] [--blocks 64,256,512,2048] [--seconds S]
//       [--windows W] [--automate none,swept,random]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessingEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;

struct Options {
  std::vector<std::string> chains{"iir", "lp"};
  std::vector<int> factors{1, 2, 4, 8, 16, 32, 64, 128, 256};
  std::vector<int> blocks{64, 256, 512, 2048};
  double seconds = 2.0;
  int windows = 3;
  std::vector<std::string> automations{"none"};
};

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

std::vector<int> NumberList(const std::string& text) {
  std::vector<int> numbers;
  for (const auto& item : SplitList(text)) numbers.push_back(std::atoi(item.c_str()));
  return numbers;
}

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--chains") options.chains = SplitList(value);
    else if (name == "--factors") options.factors = NumberList(value);
    else if (name == "--blocks") options.blocks = NumberList(value);
    else if (name == "--seconds") options.seconds = std::atof(value.c_str());
    else if (name == "--windows") options.windows = std::max(1, std::atoi(value.c_str()));
    else if (name == "--automate") options.automations = SplitList(value);
    else return false;
  }
  return argc % 2 == 1;
}

int OsIndexOf(int factor) {
  int index = 0;
  while ((1 << index) < factor) ++index;
  return index;
}

// Plays stereo noise through an engine in blocks of one size.
class Player {
public:
  Player(int block, int osIndex)
      : mBlock(block), mLeft(static_cast<size_t>(block)), mRight(mLeft), mOutLeft(mLeft), mOutRight(mLeft) {
    mEngine.SeedDriftGenerator(1);
    EngineSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlockSize = block;
    setup.osIndex = osIndex;
    mSettings.enableMultiBand = 1;
    mEngine.Prepare(setup, mSettings);
    mContext.osIndex = osIndex;
  }
  GlobalSettings& Settings() { return mSettings; }
  const ProcessingEngine& Engine() const { return mEngine; }

  struct Time {
    double processor = 0.0; // milliseconds of this thread's processor time
    double wall = 0.0;
  };
  // One block and how long it took.
  Time Play() {
    for (int i = 0; i < mBlock; ++i) {
      mLeft[static_cast<size_t>(i)] = Noise();
      mRight[static_cast<size_t>(i)] = Noise();
    }
    const double* in[2] = {mLeft.data(), mRight.data()};
    double* out[2] = {mOutLeft.data(), mOutRight.data()};
    const double processorStart = ThreadMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    mEngine.Process(in, out, 2, 2, mBlock, mSettings, mContext);
    const auto end = std::chrono::steady_clock::now();
    return {ThreadMilliseconds() - processorStart, std::chrono::duration<double, std::milli>(end - start).count()};
  }
  void PlaySeconds(double seconds) {
    for (int64_t done = 0; static_cast<double>(done) < seconds * kRate; done += mBlock) Play();
  }
  // Sets the crossovers for the next block as `automation` says.
  void Move(const std::string& automation) {
    ++mMoves;
    if (automation == "swept") {
      const double along = static_cast<double>(mMoves) * mBlock / (4.0 * kRate);
      const double sweep = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * along);
      mSettings.mb0CrossOverFreq = 150.0 * std::pow(3.0, sweep);
      mSettings.mb1CrossOverFreq = 3000.0 * std::pow(3.0, sweep);
    } else if (automation == "random") {
      mSettings.mb0CrossOverFreq = 40.0 * std::pow(25.0, mUnit(mRandom));
      mSettings.mb1CrossOverFreq = 1500.0 * std::pow(10.0, mUnit(mRandom));
    }
  }

private:
  static double ThreadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
  }
  double Noise() {
    mSeed = mSeed * 1664525u + 1013904223u;
    return (static_cast<double>(mSeed >> 8) / 8388608.0 - 1.0) * 0.5;
  }

  ProcessingEngine mEngine;
  GlobalSettings mSettings;
  BlockContext mContext;
  int mBlock;
  uint32_t mSeed = 1u;
  int64_t mMoves = 0;
  std::minstd_rand mRandom{7};
  std::uniform_real_distribution<double> mUnit{0.0, 1.0};
  std::vector<double> mLeft, mRight, mOutLeft, mOutRight;
};

void Measure(const std::string& chain, const std::string& automation, int factor, int block, double seconds,
             int windows) {
  const int osIndex = OsIndexOf(factor);
  Player player(block, osIndex);
  player.PlaySeconds(0.5);
  player.Settings().mbLinearPhaseMode = chain == "lp" ? 1 : 0;
  // The switch is done when the latency has moved to the new chain's (at most a few seconds of
  // audio: the old chain plays on while the workers build, then the block waits for them).
  for (int b = 0; b < 100000 && player.Engine().LatencySamples() != player.Engine().LatencyFor(player.Settings()); ++b)
    player.Play();
  for (int64_t done = 0; done < static_cast<int64_t>(kRate); done += block) {
    player.Move(automation);
    player.Play();
  }
  int changes = 0;
  const double* playing = player.Engine().LinearPhase().Kernel(0);
  // Several windows of calls: the machine's own spikes (a virtual machine shared with other
  // work) rarely fall in all of them, while a chain's uneven work falls in each.
  const int calls = std::max(200, static_cast<int>(seconds * kRate / block));
  std::vector<double> times;
  double leastLongest = 1e300, longestWall = 0.0;
  for (int window = 0; window < windows; ++window) {
    double longest = 0.0;
    for (int i = 0; i < calls; ++i) {
      player.Move(automation);
      const auto time = player.Play();
      if (player.Engine().LinearPhase().Kernel(0) != playing) {
        playing = player.Engine().LinearPhase().Kernel(0);
        ++changes;
      }
      times.push_back(time.processor);
      longest = std::max(longest, time.processor);
      longestWall = std::max(longestWall, time.wall);
    }
    leastLongest = std::min(leastLongest, longest);
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0.0;
  for (double t : times) sum += t;
  const double mean = sum / static_cast<double>(times.size());
  const double median = sorted[sorted.size() / 2];
  const double p99 = sorted[static_cast<size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
  const double blockMs = 1000.0 * block / kRate;
  std::printf("| %s | %s | %dx | %d | %.3f | %.3f | %.3f | %.3f | %.0f %% | %s | %.3f | %.3f | %d |\n",
              chain == "lp" ? "linear phase" : "IIR", automation.c_str(), factor, block, mean, median, p99,
              leastLongest, 100.0 * leastLongest / blockMs, leastLongest <= 2.5 * mean + 0.5 ? "yes" : "no",
              sorted.back(), longestWall, changes);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: ferrolith_call_times [--chains iir,lp] [--factors 1,8,...] [--blocks 64,...] [--seconds S] "
                 "[--windows W] [--automate none,swept,random]\n");
    return 2;
  }
  std::printf(
      "| chain | automation | factor | block | mean ms | median | 99th pct | longest | longest / block | longest "
      "<= 2.5 mean + 0.5 ms | longest of all | longest of all, wall | kernel changes |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& chain : options.chains)
    for (const auto& automation : options.automations)
      for (int factor : options.factors)
        for (int block : options.blocks) Measure(chain, automation, factor, block, options.seconds, options.windows);
  return 0;
}
