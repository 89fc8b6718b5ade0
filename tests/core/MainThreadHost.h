#pragma once
// A host whose main thread is the one that made it; it hears nothing else.

#include <thread>

#include "IHostConnection.h"

namespace ferrolith_test {

class MainThreadHost : public iplug::IHostConnection {
public:
  void BeginInformHostOfParamChange(int) override {}
  void InformHostOfParamChange(int, double) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfLatencyChange() override {}
  void InformHostOfParameterValuesChange() override {}
  bool IsMainThread() const override { return std::this_thread::get_id() == mMain; }

private:
  std::thread::id mMain = std::this_thread::get_id();
};

} // namespace ferrolith_test
