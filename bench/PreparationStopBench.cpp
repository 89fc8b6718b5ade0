// What a linear-phase preparation under way costs the threads that do not run it: how long
// destroying an engine takes while its factor worker builds the 256x split (and a host's stop
// before it: two restarts), how long the audio thread's blocks wait when the factor changes
// again while the first change is built (256x asked for, then 128x 0.4 s later, at real-time
// pace), how long a crossover dragged at 256x takes to be heard at its newest place, and how
// closely kernels follow a crossover automated every block. Not a test: it prints figures.
// Run with
//   cmake --build <build> --target ferrolith_preparation_stop_bench && <build>/bench/ferrolith_preparation_stop_bench
// (with the argument "drag", the dragged and automated crossovers' rows alone; with "stop", the
// stop and destruction as a host removes an instance).

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "ProcessingEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Player {
  Player() {
    settings.enableMultiBand = 1;
    settings.mbLinearPhaseMode = 1;
    EngineSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlockSize = kBlock;
    engine = std::make_unique<ProcessingEngine>();
    engine->Prepare(setup, settings);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.25 * std::sin(0.05 * static_cast<double>(i));
  }
  Clock::duration Block(int osIndex) {
    context.osIndex = osIndex;
    const double* in[2] = {tone.data(), tone.data()};
    double* out[2] = {left.data(), right.data()};
    const auto start = Clock::now();
    engine->Process(in, out, 2, 2, kBlock, settings, context);
    return Clock::now() - start;
  }

  GlobalSettings settings;
  BlockContext context;
  std::unique_ptr<ProcessingEngine> engine;
  std::array<double, kBlock> tone{};
  std::array<double, kBlock> left{};
  std::array<double, kBlock> right{};
};

// The engine is destroyed 0, 40, ... 360 ms after 256x was asked for, inside the build.
void DestructionDuringBuild() {
  std::vector<double> times;
  for (int i = 0; i < 10; ++i) {
    Player player;
    player.Block(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * i));
    const auto start = Clock::now();
    player.engine.reset();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  double sum = 0.0;
  for (double t : times) sum += t;
  std::printf("destroying an engine during its 256x build (10 runs, 0-360 ms into it): mean %.1f ms, max %.1f ms (",
              sum / static_cast<double>(times.size()), *std::max_element(times.begin(), times.end()));
  for (double t : times) std::printf(" %.0f", t);
  std::printf(" )\n");
}

// As a host removes an instance: its stop and deactivation (a Restart each) and then its
// destruction, 0, 40, ... 360 ms after 256x was asked for with the split playing at 8x (inside
// the 256x build), and once the split plays at 256x. Prints the longest and mean of each part.
void StopAndDestroy() {
  auto row = [](const char* what, const std::vector<double>& stops, const std::vector<double>& destroys) {
    auto mean = [](const std::vector<double>& v) {
      double sum = 0.0;
      for (double t : v) sum += t;
      return sum / static_cast<double>(v.size());
    };
    std::printf("%s: stop (two restarts) mean %.1f ms, max %.1f ms; destruction mean %.1f ms, max %.1f ms\n", what,
                mean(stops), *std::max_element(stops.begin(), stops.end()), mean(destroys),
                *std::max_element(destroys.begin(), destroys.end()));
  };
  std::vector<double> stops;
  std::vector<double> destroys;
  for (int i = 0; i < 10; ++i) {
    Player player;
    for (int b = 0; b < 4; ++b) player.Block(3);
    player.Block(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * i));
    const auto start = Clock::now();
    player.engine->Restart(player.settings);
    player.engine->Restart(player.settings);
    const auto stopped = Clock::now();
    player.engine.reset();
    stops.push_back(Milliseconds(stopped - start));
    destroys.push_back(Milliseconds(Clock::now() - stopped));
  }
  row("stopping and destroying an engine during its 256x build (10 runs, 0-360 ms into it)", stops, destroys);
  stops.clear();
  destroys.clear();
  for (int i = 0; i < 5; ++i) {
    Player player;
    while (player.engine->OversamplingFactor() != 256) {
      player.Block(8);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int b = 0; b < 4; ++b) player.Block(8);
    const auto start = Clock::now();
    player.engine->Restart(player.settings);
    player.engine->Restart(player.settings);
    const auto stopped = Clock::now();
    player.engine.reset();
    stops.push_back(Milliseconds(stopped - start));
    destroys.push_back(Milliseconds(Clock::now() - stopped));
  }
  row("stopping and destroying an engine playing the built 256x split (5 runs)", stops, destroys);
}

// For comparison: the same engine destroyed with the 256x split built and playing, no build
// running (what freeing its memory costs).
void DestructionAfterBuild() {
  Player player;
  while (player.engine->OversamplingFactor() != 256) {
    player.Block(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int i = 0; i < 20; ++i) player.Block(8);
  const auto start = Clock::now();
  player.engine.reset();
  std::printf("destroying an engine playing the built 256x split: %.1f ms\n", Milliseconds(Clock::now() - start));
}

// Blocks at real-time pace: 256x asked for, 128x from 0.4 s on, until 128x plays (or 10 s).
void ChangeFollowsChange() {
  Player player;
  Clock::duration longest{};
  Clock::duration total{};
  const auto start = Clock::now();
  int64_t played = 0;
  while (player.engine->OversamplingFactor() != 128 && played < static_cast<int64_t>(10 * kRate)) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(static_cast<double>(played) / kRate)));
    const Clock::duration took = player.Block(played < static_cast<int64_t>(0.4 * kRate) ? 8 : 7);
    longest = std::max(longest, took);
    total += took;
    played += kBlock;
  }
  std::printf("256x then 128x 0.4 s later, real-time pace: longest block %.1f ms, all blocks %.1f ms, "
              "128x playing after %.2f s of audio (%.2f s wall)\n",
              Milliseconds(longest), Milliseconds(total), static_cast<double>(played) / kRate,
              std::chrono::duration<double>(Clock::now() - start).count());
}

// Blocks at real-time pace with the 256x split playing: crossover 1 moves kDragSteps times, 50 ms
// apart (a drag), then rests. Returns the time from the last move to the end of the first block
// that plays the kernels for it; prints it with the designs finished on the way.
double CrossoverDragged() {
  constexpr int kDragSteps = 10;
  Player player;
  while (player.engine->OversamplingFactor() != 256 || !player.engine->LinearPhase().HasKernels()) {
    player.Block(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const uint32_t designsBefore = player.engine->KernelWorker().DesignsFinished();
  const auto start = Clock::now();
  int64_t played = 0;
  Clock::time_point lastMove{};
  int moves = 0;
  const double f2 = player.settings.mb1CrossOverFreq;
  const int32_t slope = player.settings.mbFilterSlope;
  for (;;) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(static_cast<double>(played) / kRate)));
    if (moves < kDragSteps && Clock::now() >= start + std::chrono::milliseconds(50 * moves)) {
      player.settings.mb0CrossOverFreq = 150.0 + 20.0 * ++moves;
      if (moves == kDragSteps) lastMove = Clock::now();
    }
    player.Block(8);
    played += kBlock;
    if (moves == kDragSteps && player.engine->LinearPhase().Matches(slope, player.settings.mb0CrossOverFreq, f2)) break;
    if (Clock::now() - start > std::chrono::seconds(30)) break;
  }
  const double took = Milliseconds(Clock::now() - lastMove);
  std::printf("crossover dragged at 256x, %d moves 50 ms apart: newest kernels playing %.0f ms after the last move "
              "(%u designs finished)\n",
              kDragSteps, took, player.engine->KernelWorker().DesignsFinished() - designsBefore);
  return took;
}

void CrossoverDraggedRuns(int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) times.push_back(CrossoverDragged());
  double sum = 0.0;
  for (double t : times) sum += t;
  std::printf("crossover dragged, %d runs: mean %.0f ms, max %.0f ms\n", runs, sum / static_cast<double>(runs),
              *std::max_element(times.begin(), times.end()));
}

// Blocks at real-time pace with the 256x split playing: crossover 1 ramps from 150 to 450 Hz, a
// new value every block, for 3 s. Prints how many kernel sets were swapped in during the ramp,
// the longest stretch of it without a swap (from its start, between swaps, to its end) and the
// longest a change waited unheard (to the block that plays it or a later one), in audio time,
// and the wall-clock time the ramp took (longer than 3 s where blocks are slower than real time).
void CrossoverAutomated() {
  constexpr int kBlocks = static_cast<int>(3.0 * kRate) / kBlock;
  Player player;
  while (player.engine->OversamplingFactor() != 256 || !player.engine->LinearPhase().HasKernels()) {
    player.Block(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double f2 = player.settings.mb1CrossOverFreq;
  const int32_t slope = player.settings.mbFilterSlope;
  std::vector<double> ramp(kBlocks);
  for (int b = 0; b < kBlocks; ++b) ramp[static_cast<std::size_t>(b)] = 150.0 + 300.0 * b / kBlocks;
  const double* playing = player.engine->LinearPhase().Kernel(0);
  int swaps = 0;
  int lastSwap = 0;
  int longestGap = 0;
  int heard = -1; // the block whose setting plays (-1: the one before the ramp)
  int longestUnheard = 0;
  const auto start = Clock::now();
  for (int b = 0; b < kBlocks; ++b) {
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(b * kBlock / kRate)));
    player.settings.mb0CrossOverFreq = ramp[static_cast<std::size_t>(b)];
    player.Block(8);
    if (player.engine->LinearPhase().Kernel(0) != playing) {
      playing = player.engine->LinearPhase().Kernel(0);
      ++swaps;
      longestGap = std::max(longestGap, b - lastSwap);
      lastSwap = b;
      for (int asked = b; asked > heard; --asked) {
        if (player.engine->LinearPhase().Matches(slope, ramp[static_cast<std::size_t>(asked)], f2)) {
          heard = asked;
          break;
        }
      }
    }
    longestUnheard = std::max(longestUnheard, b - heard); // the change of block heard + 1 waits
  }
  longestGap = std::max(longestGap, kBlocks - lastSwap);
  std::printf("crossover automated at 256x, a new value every block for 3 s: %d sets swapped in, longest without "
              "one %.0f ms, longest a change waited unheard %.0f ms (audio; played in %.1f s)\n",
              swaps, 1000.0 * longestGap * kBlock / kRate, 1000.0 * (longestUnheard - 1) * kBlock / kRate,
              std::chrono::duration<double>(Clock::now() - start).count());
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "drag") { // that row alone
    CrossoverDraggedRuns(10);
    for (int run = 0; run < 3; ++run) CrossoverAutomated();
    return 0;
  }
  if (argc > 1 && std::string_view(argv[1]) == "stop") { // that row alone
    StopAndDestroy();
    return 0;
  }
  DestructionDuringBuild();
  DestructionAfterBuild();
  StopAndDestroy();
  for (int run = 0; run < 3; ++run) ChangeFollowsChange();
  CrossoverDraggedRuns(5);
  CrossoverAutomated();
  return 0;
}
