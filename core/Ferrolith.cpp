#include "Ferrolith.h"

#include <cstring>

#include "HostCode.h"
#include "ParamIds.h"
#include "ParamTable.h"
#include "PluginIdentity.h"
#include "SettingsMirror.h"

namespace {

iplug::Config MakeConfig() {
  iplug::Config config;
  config.nParams = kParamCount;
  config.nPresets = 1;
  config.channelIOStr = "1-1 2-2";
  config.pluginName = identity::kPluginName;
  config.productName = identity::kPluginName;
  config.mfrName = identity::kMfrName;
  config.vendorVersion = identity::kVersionInt;
  config.uniqueID = identity::kPluginCode;
  config.mfrID = identity::kMfrCode;
  config.latency = 0;
  config.plugDoesChunks = true;
  config.plugType = 0;
  config.plugHasUI = true;
  config.plugWidth = 960;
  config.plugHeight = 720;
  config.plugMinWidth = 320;
  config.plugMaxWidth = 2880;
  config.plugMinHeight = 240;
  config.plugMaxHeight = 2160;
  config.plugHostResize = false;
  config.bundleID = identity::kBundleID;
  config.appGroupID = identity::kAppGroupID;
  return config;
}

} // namespace

Ferrolith::Ferrolith(const iplug::InstanceInfo& info) : iplug::IPlugVST3(info, MakeConfig()) {
  mPreparedSampleRate = GetSampleRate();
  mPreparedBlockSize = GetBlockSize();
  mLatencySamples = GetLatency();
  mNumInputChannels = NInChannels();
  mNumOutputChannels = NOutChannels();
  InitParams();
  ResetDSP();
  mSettings.guiScale = GetParam(kGUIScale)->Value();
  InitPlugControls();
}

Ferrolith::~Ferrolith() = default;

int Ferrolith::HostCodeFromName(const char* name) const { return ::HostCodeFromName(name); }

void Ferrolith::InitParams() { DeclareAllParams(*this, mSettings); }

void Ferrolith::ResetDSP() {
  std::lock_guard lock(mDspMutex);
  mPreparedSampleRate = GetSampleRate();
  mPreparedBlockSize = GetBlockSize();
}

void Ferrolith::InitPlugControls() {}

void Ferrolith::OnParameterChange(int paramIdx, int source, int /*sampleOffset*/) {
  const iplug::IParam* param = GetParam(paramIdx);
  if (!param) return;
  if (source == iplug::kHost && !param->GetCanAutomate()) return;
  // The saturation type is read by the processing from the parameter itself.
  const bool isSatType = paramIdx >= kClipStageBase && paramIdx < kPeakDisplayScale_mode &&
                         (paramIdx - kClipStageBase) % kClipStageParamCount == kClipSatTypeOffset;
  if (isSatType) return;
  MirrorField field = MirrorFieldOf(mSettings, paramIdx);
  if (field.asInt) *field.asInt = param->Int();
  if (field.asDouble) *field.asDouble = param->Value();
}

void Ferrolith::ProcessAudioBlock(double** inputs, double** outputs, int nFrames) {
  std::lock_guard lock(mDspMutex);
  for (int c = 0; c < NOutChannels(); ++c) {
    const double* in = inputs[c < NInChannels() ? c : 0];
    if (outputs[c] != in) std::memcpy(outputs[c], in, sizeof(double) * static_cast<size_t>(nFrames));
  }
}

bool Ferrolith::SerializeStateChunk(iplug::IByteChunk& /*chunk*/) const { return false; }

int Ferrolith::UnserializeStateChunk(const iplug::IByteChunk& /*chunk*/, int /*startPos*/) { return -1; }

void Ferrolith::OnEditorOpen() {
  for (int i = 0; i < NParams(); ++i) {
    const iplug::IParam* param = GetParam(i);
    SendParameterValueToControls(i, param->ToNormalized(param->Value()), true);
  }
  mEditorOpen = true;
}

void Ferrolith::OnEditorClose() { mEditorOpen = false; }
