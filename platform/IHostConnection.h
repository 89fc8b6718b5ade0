#pragma once
// What the plug-in base may ask of the host, on the main thread. The format binding implements
// it and never calls the host while a call of the host into the plug-in is on any thread's
// stack: such a request waits for the binding's next main-thread tick or, where the host's run
// loop does not tick, for its notifier thread.

namespace iplug {

class IHostConnection {
public:
  virtual ~IHostConnection() = default;
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfLatencyChange() = 0;
  virtual void InformHostOfParameterValuesChange() = 0;
  virtual bool IsMainThread() const = 0;
};

} // namespace iplug
