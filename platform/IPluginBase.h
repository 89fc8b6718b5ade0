#pragma once
// The plug-in's parameter list, configuration, preset slots and the identity of its host.

#include <memory>
#include <string>
#include <vector>

#include "IParam.h"
#include "IPlugStructs.h"

namespace iplug {

class IPluginBase {
public:
  static constexpr int kHostUninit = -1;
  static constexpr int kMaxHostNameLength = 127;

  explicit IPluginBase(const Config& config);
  virtual ~IPluginBase() = default;
  IPluginBase(const IPluginBase&) = delete;
  IPluginBase& operator=(const IPluginBase&) = delete;

  const Config& GetConfig() const { return mConfig; }
  int NParams() const { return static_cast<int>(mParams.size()); }
  IParam* GetParam(int idx) { return idx >= 0 && idx < NParams() ? mParams[static_cast<size_t>(idx)].get() : nullptr; }
  const IParam* GetParam(int idx) const {
    return idx >= 0 && idx < NParams() ? mParams[static_cast<size_t>(idx)].get() : nullptr;
  }

  // Stored state: the plug-in writes its chunk and reads it back. The reader returns the
  // position after what it read, or a negative value when the chunk is unusable; it must
  // leave every parameter as it was when it fails.
  virtual bool SerializeStateChunk(IByteChunk& chunk) const = 0;
  virtual int UnserializeStateChunk(const IByteChunk& chunk, int startPos) = 0;

  // Preset slots.
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  IPreset* GetPreset(int idx) { return idx >= 0 && idx < NPresets() ? &mPresets[static_cast<size_t>(idx)] : nullptr; }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  void SetCurrentPresetIdx(int idx) { mCurrentPresetIdx = idx; }

  // Host identity: the name as the host reported it (at most 127 characters) and its code.
  // The code is found by the plug-in's own host table (HostCodeFromName).
  void SetHostInfo(const char* name, int version);
  int GetHost() const { return mHost; }
  const std::string& GetHostName() const { return mHostName; }
  int GetHostVersion() const { return mHostVersion; }

protected:
  virtual int HostCodeFromName(const char* name) const = 0;

private:
  Config mConfig;
  std::vector<std::unique_ptr<IParam>> mParams;
  std::vector<IPreset> mPresets;
  int mCurrentPresetIdx = 0;
  int mHost = kHostUninit;
  std::string mHostName;
  int mHostVersion = 0;
};

} // namespace iplug
