// A gesture the editor holds open over several changes reaches the host as one begin, the
// performs, one end; a change outside a gesture keeps its own begin and end.

#include <gtest/gtest.h>

#include <string>

#include "IHostConnection.h"
#include "TestPlug.h"

namespace {

class RecordingHost : public iplug::IHostConnection {
public:
  void BeginInformHostOfParamChange(int idx) override { Note('b', idx); }
  void InformHostOfParamChange(int idx, double) override { Note('p', idx); }
  void EndInformHostOfParamChange(int idx) override { Note('e', idx); }
  void InformHostOfLatencyChange() override {}
  void InformHostOfParameterValuesChange() override {}
  bool IsMainThread() const override { return true; }
  void Note(char kind, int idx) {
    log.push_back(kind);
    log.append(std::to_string(idx));
    log.push_back(' ');
  }
  std::string log;
};

TEST(EditorGesture, ChangesInsideAGestureArePerformedBetweenOneBeginAndEnd) {
  testplug::TestPlug plug{iplug::InstanceInfo{}};
  RecordingHost host;
  plug.SetHostConnection(&host);
  plug.BeginParameterGestureFromUI(testplug::kGain);
  plug.BeginParameterGestureFromUI(testplug::kGain); // already open: nothing more
  plug.SetParameterFromUI(testplug::kGain, 0.3);
  plug.SetParameterFromUI(testplug::kGain, 0.4);
  plug.SetParameterFromUI(testplug::kMix, 0.5); // another parameter, not in the gesture
  plug.EndParameterGestureFromUI(testplug::kGain);
  plug.EndParameterGestureFromUI(testplug::kGain); // already ended: nothing more
  plug.BeginParameterGestureFromUI(999);           // no such parameter
  EXPECT_EQ(host.log, "b0 p0 p0 b2 p2 e2 e0 ");
  EXPECT_NEAR(plug.GetParam(testplug::kGain)->GetNormalized(), 0.4, 1e-9);
}

} // namespace
