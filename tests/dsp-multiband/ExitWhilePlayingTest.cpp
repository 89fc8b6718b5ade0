// A host that quits with exit() on one thread while its audio thread is still in the middle of
// a block, or while its main thread prepares an activation: the exit handlers destroy the
// process's static objects, and nothing a block or a preparation reads may be among them. Each
// case runs in a child process; the sanitizers report a use after free or a race there in the
// child's exit status.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "ProcessingEngine.h"
#include "ToneEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Registered before any static object of the program is made, this exit handler runs after all
// are destroyed; asked to, it keeps the process alive a while there, so that the audio thread
// goes on reading whatever was destroyed.
std::atomic<bool> slowExit{false};
void WaitWhenAsked() {
  if (slowExit.load()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
}
__attribute__((constructor(101))) void RegisterSlowExit() { (void)std::atexit(WaitWhenAsked); }

// An instance the host never destroys, prepared at a factor, whose blocks a thread of its own
// processes without pause.
GlobalSettings Chains(bool linearPhase) {
  GlobalSettings settings;
  settings.enableMultiBand = linearPhase ? 1 : 0;
  settings.mbLinearPhaseMode = linearPhase ? 1 : 0;
  return settings;
}

struct Playing : ToneEngine<kBlock> {
  Playing(int32_t osIndex, bool linearPhase) : ToneEngine(kRate, osIndex, Chains(linearPhase)) {
    context.osIndex = osIndex;
  }
  void Play() {
    std::thread([this] {
      for (;;) {
        Block();
        blocks.fetch_add(1);
      }
    }).detach();
  }

  std::atomic<int64_t> blocks{0};
};

TEST(ExitWhilePlayingDeathTest, ABlockUnderWayReadsNothingTheExitDestroys) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int32_t osIndex;
    bool linearPhase;
  } cases[] = {{3, false}, {8, false}, {3, true}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          slowExit = true;
          static Playing* const playing = new Playing(c.osIndex, c.linearPhase); // never destroyed
          playing->Play();
          while (playing->blocks.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "factor index " << c.osIndex << (c.linearPhase ? ", linear-phase split" : "");
  }
}

// The host's main thread activates an instance (its 256x split built on every core) when another
// thread exits: the build stops, and its helpers compute nothing while the statics go.
TEST(ExitWhilePlayingDeathTest, AnActivationUnderWayStopsAtTheExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        slowExit = true;
        static ProcessingEngine* const engine = new ProcessingEngine; // never destroyed
        std::thread exiting([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the build under way
          std::exit(0);
        });
        exiting.detach();
        GlobalSettings settings;
        settings.enableMultiBand = 1;
        settings.mbLinearPhaseMode = 1;
        EngineSetup setup;
        setup.sampleRate = kRate;
        setup.maxBlockSize = kBlock;
        setup.osIndex = 8;
        engine->Prepare(setup, settings);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1)); // until the process ends
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
