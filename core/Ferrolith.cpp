/*
 * Builds an instance's iPlug configuration and runs the constructor's set-up in a fixed order:
 * parameters first, then the buffers and stores sized or filled from them, then processing, the
 * default preset and finally the editor. State chunk calls are forwarded to StateContainer
 * together with the A/B store. The editor hooks are forwarded to the editor object only when one
 * was made.
 */
#include "Ferrolith.h"

#include "ClipResponseClipboard.h"
#include "HostCode.h"
#include "ParamIds.h"
#include "ParamKeyTable.h"
#include "ParamTable.h"
#include "PluginIdentity.h"
#include "StateContainer.h"

namespace ferrolith {

namespace {

// One preset slot and chunk-based state, so the host saves and restores state through the chunk
// methods below. The channel string offers mono-to-mono and stereo-to-stereo.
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

// Order matters here. The parameters must exist before the pending-flag vector is sized by NParams
// and before the clipboard default and the A/B store read their values. The oversampling index
// must be taken before ResetDSP prepares processing. The GUI scale is read after the default
// preset so that it reflects that preset.
Ferrolith::Ferrolith(const iplug::InstanceInfo& info, EditorMaker makeEditor) : iplug::IPlugVST3(info, MakeConfig()) {
  mPreparedSampleRate = GetSampleRate();
  mPreparedBlockSize = GetBlockSize();
  mNumInputChannels = NInChannels();
  mNumOutputChannels = NOutChannels();
  mPaths.CreateDataFolders();
  InitParams();
  mAudioMirrorsPending.assign(static_cast<std::size_t>(NParams()), 0);
  ClipResponseClipboard::Shared().FillOnce(DefaultClipResponse(*this, ClipStageBase(0)));
  InitABStore();
  mOSIndex = mSettings.osMode;
  mEngine.SetRecordSink(&mQueues);
  ResetDSP();
  LoadDefaultPreset();
  mSettings.guiScale = GetParam(kGUIScale)->Value();
  InitPlugControls(makeEditor);
}

Ferrolith::~Ferrolith() = default;

int Ferrolith::HostCodeFromName(const char* name) const { return ferrolith::HostCodeFromName(name); }

void Ferrolith::InitParams() {
  DeclareAllParams(*this, mSettings);
  MakeFactoryPresets();
}

void Ferrolith::InitABStore() {
  for (const ParamKeyEntry& entry : ParamKeyTable()) {
    // A negative index ends the key table. The two vectors grow together, so position i in each
    // refers to the same parameter.
    if (entry.paramIndex < 0) break;
    mABStore.paramIndices.push_back(entry.paramIndex);
    mABStore.storedValues.push_back(GetParam(entry.paramIndex)->Value());
  }
}

bool Ferrolith::SerializeStateChunk(iplug::IByteChunk& chunk) const {
  return StateContainer::SerializeStateChunk(*this, mABStore, chunk);
}

int Ferrolith::UnserializeStateChunk(const iplug::IByteChunk& chunk, int startPos) {
  return StateContainer::UnserializeStateChunk(*this, mABStore, chunk, startPos);
}

int Ferrolith::StateChunkEnd(const iplug::IByteChunk& chunk, int startPos) const {
  return StateContainer::ContainerEnd(chunk, startPos);
}

void Ferrolith::OnEditorOpen() {
  for (int i = 0; i < NParams(); ++i) {
    const iplug::IParam* param = GetParam(i);
    // Every control gets its value, in normalized form, before mEditorOpen is raised.
    SendParameterValueToControls(i, param->ToNormalized(param->Value()), true);
  }
  mEditorOpen = true;
}

void Ferrolith::OnEditorClose() {
  mEditorOpen = false;
  // The GUI scale parameter follows every drag of the window, so it already holds the scale
  // the window closed with, and a scale recalled while the editor is closed must win.
  iplug::IEditorDelegate::EditorSize closed = GetLastEditorSize();
  closed.scale = 0.f;
  SetLastEditorSize(closed);
}

void Ferrolith::InitPlugControls(EditorMaker makeEditor) {
  if (makeEditor) mEditor = makeEditor(*this);
}

// False when the instance has no editor.
bool Ferrolith::OnEditorAction(int action) { return mEditor && mEditor->OnEditorAction(action); }

void Ferrolith::UpdateGUINow() {
  if (mEditor) mEditor->UpdateNow();
}

void Ferrolith::IdleUpdateEditor() {
  if (mEditor) mEditor->IdleUpdate();
}

} // namespace ferrolith
