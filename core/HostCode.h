#pragma once
// Identifies the host application from the name it reports. The code selects a few
// host-specific behaviours (when latency is reported, bus negotiation) and names the host in
// the about text.

#include <string>

namespace ferrolith {

enum HostCode : int {
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper,
  kHostProTools,
  kHostCubase,
  kHostNuendo,
  kHostCakewalk,
  kHostVegas,
  kHostFLStudio,
  kHostSamplitude,
  kHostAbletonLive,
  kHostTracktion,
  kHostNTrackStudio,
  kHostMelodyne,
  kHostVSTScanner,
  kHostAulab,
  kHostForte,
  kHostChainer,
  kHostAudition,
  kHostOrion,
  kHostBias,
  kHostSAWStudio,
  kHostLogicPro,
  kHostGarageBand,
  kHostDigitalPerformer,
  kHostStandalone,
  kHostAudioMulch,
  kHostStudioOne,
  kHostVST3TestHost,
  kHostArdour,
  kHostRenoise,
  kHostOpenMPT,
  kHostWaveLab,
  kHostWaveLabElements,
  kHostTwistedWave,
  kHostBitwig,
  kHostWWW,
  kHostReason,
  kHostGoldWave,
  kHostWaveform,
  kHostAudacity,
  kHostAcoustica,
  kHostPluginDoctor,
  kHostIzotopeRX,
  kHostSAVIHost,
  kHostBlueCatVSTHost,
  kHostBlueCatVST3Host,
  kHostSadie,
  kHostSpectraLayers,
  kHostVSTHost,
  kHostVSTPluginAnalyser,
  kHostWavosaur,
  kHostMixbus32C,
  kHostElement,
  kHostJuceVSTHost,
  kHostKompleteKontrol,
  kHostVST3Shell,
  kHostLuna,
  kHostAudioGridderServer,
  kHostVSTLive,
  kHostEqualizerAPO,
  kHostArchitect,
  kHostIzotopeVST3Host,
  kHostCantabile3,
  kHostPluginBuddy,
  kHostFinalCut,
  kHostDaVinciResolve,
  kHostLunaWin,
  kHostMetaPlugin,
  kHostMixbus,
};
static_assert(kHostMixbus == 68);

// Matches the name case-insensitively (ASCII) against the host table; only the first 127
// characters take part. Returns 0..68, never -1.
HostCode HostCodeFromName(const char* name);
// The display name of a code; "Unknown" outside 1..68.
std::string HostDisplayName(int code);

} // namespace ferrolith
