#pragma once
// The plug-in's parameter list, configuration, preset slots and the identity of its host.

#include <memory>
#include <mutex>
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
  // Where the plug-in's chunk at `startPos` ends, from what it says of itself, without reading
  // it; not greater than `startPos` when no chunk of the plug-in starts there or the data ends
  // before it does. What follows it belongs to the caller. A plug-in that cannot tell has its
  // stored states refused.
  virtual int StateChunkEnd(const IByteChunk& chunk, int startPos) const {
    (void)chunk;
    return startPos;
  }

  // Preset slots. Their names and chunks are read and written under PresetMutex(), which also
  // makes a stored state's save or restore one step: hosts may call those on any thread while
  // the editor shows the slot's name.
  std::recursive_mutex& PresetMutex() const { return mPresetMutex; }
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
  mutable std::recursive_mutex mPresetMutex;
  int mCurrentPresetIdx = 0;
  int mHost = kHostUninit;
  std::string mHostName;
  int mHostVersion = 0;
};

} // namespace iplug
