// A host's threads at once, as hosts use them: the audio thread plays blocks with automation
// points in every block, the main thread opens and closes the editor and runs the idle tick, and
// a third thread saves and restores the state over and over (hosts differ in which thread they
// use for that). Nothing may race (the ThreadSanitizer run covers this program), every restore
// of a sound state succeeds, and the sound stays finite.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HostSession.h"
#include "ParameterChangeList.h"
#include "PlugViewSnapshot.h"
#include "pluginterfaces/gui/iplugview.h"

namespace pathtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int kBlock = 128;
constexpr int kEditorOpenings = 3;
constexpr int kMinStateRounds = 8;

TEST(ThreadedHostTest, EditorOpeningsAndAStateStormWhileAutomatedBlocksPlay) {
  HostSession session(Passing());
  ASSERT_TRUE(session.Ok());
  ASSERT_TRUE(session.Start(kBlock));
  std::vector<uint8_t> saved;
  ASSERT_TRUE(session.plugin->GetState(saved));
  const ParamID outputVolume = session.Id("Clip0 output volume");
  const ParamID mode = session.Id("Clip0 mode");

  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    const std::vector<std::vector<double>> in(2, std::vector<double>(kBlock, 0.25));
    std::vector<std::vector<double>> out;
    for (int block = 0; !stop.load(); ++block) {
      ferrolith::host::ParameterChangeList changes;
      changes.Add(outputVolume, 0, 0.25 + 0.001 * (block % 100));
      changes.Add(mode, kBlock / 2, (block % 5) * 0.25);
      if (session.plugin->Process(in, out, kBlock, &changes) != kResultOk) finite = false;
      for (double v : out[0])
        if (!std::isfinite(v)) finite = false;
    }
  });
  std::atomic<int> stateRounds{0};
  std::atomic<int> refused{0};
  std::thread storm([&] {
    while (!stop.load() || stateRounds.load() < kMinStateRounds) {
      std::vector<uint8_t> state;
      if (!session.plugin->GetState(state)) ++refused;
      if (session.plugin->SetState(stateRounds.load() % 2 ? state : saved) != kResultOk) ++refused;
      ++stateRounds;
    }
  });

  // The editor is built, drawn and closed on the main thread, which also runs the idle tick (a
  // host without a run loop: its calls stand in for the tick).
  const std::string picture = (std::filesystem::temp_directory_path() / "ferrolith-threaded-host.png").string();
  for (int i = 0; i < kEditorOpenings; ++i) {
    IPlugView* view = session.plugin->Controller()->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    iplug::vst3::IPlugViewSnapshot* snapshot = nullptr;
    ASSERT_EQ(view->queryInterface(iplug::vst3::IPlugViewSnapshot::iid, reinterpret_cast<void**>(&snapshot)),
              kResultOk);
    EXPECT_EQ(snapshot->renderToPNG(picture.c_str(), 1.f), kResultOk);
    snapshot->release();
    view->release();
    session.plugin->Controller()->getParamNormalized(outputVolume);
  }
  stop = true;
  audio.join();
  storm.join();
  std::filesystem::remove(picture);

  EXPECT_TRUE(finite.load());
  EXPECT_EQ(refused.load(), 0);
  EXPECT_GE(stateRounds.load(), kMinStateRounds);
}

} // namespace
} // namespace pathtest
