#pragma once
// A host whose main thread is the one that made it and that records every parameter edit it
// hears, in order. A hook may run on each performEdit (to look at the plug-in meanwhile).

#include <functional>
#include <thread>
#include <vector>

#include "IHostConnection.h"

namespace ferrolith_test {

class RecordingHost : public iplug::IHostConnection {
public:
  enum class Call { kBegin, kPerform, kEnd };
  struct Edit {
    Call call;
    int paramIdx;
    double normalized; // performEdit only
  };

  void BeginInformHostOfParamChange(int paramIdx) override { edits.push_back({Call::kBegin, paramIdx, 0.0}); }
  void InformHostOfParamChange(int paramIdx, double normalized) override {
    edits.push_back({Call::kPerform, paramIdx, normalized});
    if (onPerform) onPerform(paramIdx);
  }
  void EndInformHostOfParamChange(int paramIdx) override { edits.push_back({Call::kEnd, paramIdx, 0.0}); }
  void InformHostOfLatencyChange() override {}
  void InformHostOfParameterValuesChange() override {}
  bool IsMainThread() const override { return std::this_thread::get_id() == mMain; }

  // The parameters of the performEdits, in order.
  std::vector<int> PerformedParams() const {
    std::vector<int> out;
    for (const Edit& edit : edits)
      if (edit.call == Call::kPerform) out.push_back(edit.paramIdx);
    return out;
  }

  std::vector<Edit> edits;
  std::function<void(int paramIdx)> onPerform;

private:
  std::thread::id mMain = std::this_thread::get_id();
};

} // namespace ferrolith_test
