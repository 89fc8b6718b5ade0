// Every parameter a host can write, changed while the host plays by each path a host has (a
// process() queue, the controller, a state restore): the change is heard, unless its row says
// it only shapes what the editor shows. A change is heard when the output after it differs from
// that of an instance that was not changed. Each row is changed by one step from a context in
// which its sound can be heard (the stage playing, the mode that reads it switched on).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "HostSession.h"
#include "ParamRow.h"
#include "ParameterChangeList.h"
#include "PlugInstance.h"

using namespace ferrolith;

namespace pathtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

enum class Path { kProcessQueue, kController, kState };

constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = 256;
constexpr int kBlocksBefore = 4;
constexpr int kBlocksAfter = 8;
constexpr ParamID kHostBypass = iplug::vst3::PlugInstance::kBypassParamId;

// What a stage needs to be heard, and everything in it to matter: the stage playing hot into
// its curves with saturation, separate settings for both polarities.
Settings StagePlaying(int stage) {
  const std::string group = "Clip" + std::to_string(stage);
  return {{"Enable MB", stage == 0 ? 0.0 : 1.0},
          {group + " active", 1},
          {group + " mix", 100.0},
          {group + " input volume", 12.0},
          {group + " mode", 4},
          {group + " tone P", 50.0},
          {group + " tone N", 30.0},
          {group + " dual mode", 1},
          {group + " ceiling P", -3.0},
          {group + " ceiling N", -6.0},
          {group + " power P", 1},
          {group + " power N", 1},
          {group + " sat power", 1},
          {group + " sat drive", 50.0}};
}

// Settings a row needs besides its stage's, so that its own change can be heard.
Settings ContextOf(const ParamRow& row) {
  const std::string name = row.name.c_str();
  const std::string group = row.stage >= 0 ? "Clip" + std::to_string(row.stage) : "";
  Settings s = row.stage >= 0 ? StagePlaying(row.stage) : StagePlaying(1);
  // The delta signal reaches its clip in the single-band chain.
  if (name == "Delta clip mode") s = StagePlaying(0) + Settings{{"Delta mode", 1}, {"Clip0 input volume", 18.0}};
  if (name == "Active band") s.push_back({"Monitor mode", 1});
  if (name == "MB ceil") s.push_back({"Finisher mode", 1});
  // "Off" would play what real time plays.
  if (name == "OS offline mode") s.push_back({"OS offline mode", 1});
  return s;
}

struct RowCase {
  std::string title;
  ParamID id;
  bool heard; // what the row says: a host's change shapes the sound
  Path path;
};

std::string PathName(Path path) {
  switch (path) {
    case Path::kProcessQueue: return "ProcessQueue";
    case Path::kController: return "Controller";
    case Path::kState: return "State";
  }
  return "";
}

std::string Name(const RowCase& c) {
  std::string name = c.title + "_" + PathName(c.path);
  std::replace_if(
      name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

std::vector<RowCase> AllCases() {
  std::vector<RowCase> cases;
  for (const Path path : {Path::kProcessQueue, Path::kController, Path::kState}) {
    for (const ParamRow& row : ParamRows())
      cases.push_back({row.name.c_str(), static_cast<ParamID>(row.id), row.Heard(), path});
    cases.push_back({"Bypass", kHostBypass, true, path});
  }
  return cases;
}

const ParamRow* RowOfCase(const RowCase& c) {
  return c.id == kHostBypass ? nullptr : ParamRowOf(static_cast<int>(c.id));
}

// Three tones, one in each band, loud enough to reach every ceiling; the right channel leads the
// left, so that every stereo processing mode plays something else.
std::vector<std::vector<double>> Signal(int frames) {
  std::vector<std::vector<double>> x(2, std::vector<double>(static_cast<size_t>(frames)));
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < x[c].size(); ++i) {
      const double t = static_cast<double>(i) / kRate + 0.0003 * static_cast<double>(c);
      x[c][i] = 0.4 * std::sin(2 * kPi * 90.0 * t) + 0.3 * std::sin(2 * kPi * 1100.0 * t) +
                0.2 * std::sin(2 * kPi * 7000.0 * t);
    }
  return x;
}

// One step away from the current value: the next entry of a list, else a quarter of the range.
ParamValue Target(HostSession& session, const RowCase& c) {
  IEditController& controller = *session.plugin->Controller();
  const ParamValue now = controller.getParamNormalized(c.id);
  int32 steps = 0;
  for (int32 i = 0; i < controller.getParameterCount(); ++i) {
    ParameterInfo info{};
    if (controller.getParameterInfo(i, info) == kResultOk && info.id == c.id) steps = info.stepCount;
  }
  const double step = steps > 0 ? 1.0 / steps : 0.25;
  return now + step <= 1.0 ? now + step : now - step;
}

void Change(HostSession& session, const RowCase& c, ferrolith::host::ParameterChangeList& queue) {
  const ParamValue target = Target(session, c);
  switch (c.path) {
    case Path::kProcessQueue: queue.Add(c.id, 0, target); break;
    case Path::kController: session.plugin->Controller()->setParamNormalized(c.id, target); break;
    case Path::kState: {
      if (c.id == kHostBypass) {
        // The host's bypass is the value after the plug-in's own data.
        std::vector<uint8_t> state;
        ASSERT_TRUE(session.plugin->GetState(state));
        state[state.size() - 4] = target > 0.5 ? 1 : 0;
        ASSERT_EQ(session.plugin->SetState(state), kResultOk);
        break;
      }
      std::string error;
      const double plain = session.plugin->Controller()->normalizedParamToPlain(c.id, target);
      ASSERT_TRUE(ferrolith::render::ApplyThroughState(*session.plugin, {{c.title, plain}}, error)) << error;
      break;
    }
  }
}

// The output after the change, or without one (`change` false). The host renders offline, so
// that a factor change lands at the block that asks for it.
std::vector<double> Play(const RowCase& c, bool change) {
  const ParamRow* row = RowOfCase(c);
  HostSession session(row ? ContextOf(*row) : StagePlaying(1));
  if (!session.Ok() || !session.Start(kBlock, true)) return {};
  const std::vector<std::vector<double>> signal = Signal(kBlock * (kBlocksBefore + kBlocksAfter));
  ferrolith::host::ParameterChangeList queue;
  std::vector<double> after; // both channels of every block after the change
  for (int b = 0; b < kBlocksBefore + kBlocksAfter; ++b) {
    if (b == kBlocksBefore && change) Change(session, c, queue);
    std::vector<std::vector<double>> in(2);
    for (size_t ch = 0; ch < 2; ++ch)
      in[ch].assign(signal[ch].begin() + b * kBlock, signal[ch].begin() + (b + 1) * kBlock);
    std::vector<std::vector<double>> out;
    const bool queued = b == kBlocksBefore && !queue.Empty();
    EXPECT_EQ(session.plugin->Process(in, out, kBlock, queued ? &queue : nullptr), kResultOk);
    if (b < kBlocksBefore) continue;
    for (const std::vector<double>& channel : out) after.insert(after.end(), channel.begin(), channel.end());
  }
  return after;
}

std::string ContextKey(const RowCase& c) {
  const ParamRow* row = RowOfCase(c);
  std::string key;
  for (const PlainSetting& s : row ? ContextOf(*row) : StagePlaying(1))
    key += s.title + "=" + std::to_string(s.value) + ";";
  return key;
}

TEST(EveryParameterTest, AHostsChangeByAnyPathIsHeardUnlessItsRowSaysItOnlyShapesTheEditor) {
  std::map<std::string, std::vector<double>> unchangedByContext;
  for (const RowCase& c : AllCases()) {
    SCOPED_TRACE(Name(c));
    const std::string key = ContextKey(c);
    if (!unchangedByContext.contains(key)) unchangedByContext.emplace(key, Play(c, false));
    const std::vector<double>& unchanged = unchangedByContext.at(key);
    const std::vector<double> changed = Play(c, true);
    ASSERT_FALSE(changed.empty());
    ASSERT_EQ(changed.size(), unchanged.size());
    double largest = 0.0;
    for (size_t i = 0; i < changed.size(); ++i) largest = std::max(largest, std::fabs(changed[i] - unchanged[i]));
    if (c.heard) EXPECT_GT(largest, 1e-6) << "a host's change is not heard";
    else EXPECT_EQ(largest, 0.0) << "the row says it only shapes the editor, yet the sound changed";
  }
}

} // namespace
} // namespace pathtest
