/*
 * Maps a host's self-reported name to a HostCode by case-insensitive substring search, and a
 * HostCode back to a name for display. The lookup lowers a bounded copy of the name and walks an
 * ordered table of substrings, returning the first hit or kHostUnknown. The display table is
 * indexed directly by code value, so its entries must follow the HostCode numbering.
 */
#include "HostCode.h"

#include <cstring>
#include <string_view>

namespace ferrolith {

namespace {

// Characters beyond this count are never examined, so a substring that only appears past them is
// not found.
constexpr size_t kMaxNameLength = 127;

// One row of the lookup: a lowercase fragment and the code it selects.
struct LookupStep {
  const char* substring;
  HostCode code;
};

// Tested in this order; the first match wins, so longer names come before their substrings.
constexpr LookupStep kSteps[] = {
    {"vst live", kHostVSTLive},
    {"reaper", kHostReaper},
    {"protools", kHostProTools},
    {"cubase", kHostCubase},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostCakewalk},
    {"vegas", kHostVegas},
    {"fruity", kHostFLStudio},
    {"samplitude", kHostSamplitude},
    {"live", kHostAbletonLive},
    {"tracktion", kHostTracktion},
    {"ntracks", kHostNTrackStudio},
    {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVSTScanner},
    {"aulab", kHostAulab},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"bias", kHostBias},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogicPro},
    {"garageband", kHostGarageBand},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"ardour", kHostArdour},
    {"renoise", kHostRenoise},
    {"openmpt", kHostOpenMPT},
    {"wavelab elements", kHostWaveLabElements},
    {"wavelab", kHostWaveLab},
    {"twistedwave", kHostTwistedWave},
    {"bitwig studio", kHostBitwig},
    {"reason", kHostReason},
    {"gwvst", kHostGoldWave},
    {"waveform", kHostWaveform},
    {"audacity", kHostAudacity},
    {"acoustica", kHostAcoustica},
    {"plugindoctor", kHostPluginDoctor},
    {"izotope rx", kHostIzotopeRX},
    {"savihost", kHostSAVIHost},
    {"blue cat's vst host", kHostBlueCatVSTHost},
    {"blue cat's vst3 host", kHostBlueCatVST3Host},
    {"sadie", kHostSadie},
    {"spectralayers", kHostSpectraLayers},
    {"vsthost", kHostVSTHost},
    {"vst plugin analyser", kHostVSTPluginAnalyser},
    {"wavosaur", kHostWavosaur},
    {"mixbus32c", kHostMixbus32C},
    {"kv_elementfx", kHostElement},
    {"element", kHostElement},
    {"juce vst host", kHostJuceVSTHost},
    {"komplete kontrol", kHostKompleteKontrol},
    {"vst3shell", kHostVST3Shell},
    {"com.uaudio.luna", kHostLuna},
    {"audiogridderserver", kHostAudioGridderServer},
    {"equalizer apo", kHostEqualizerAPO},
    {"architect", kHostArchitect},
    {"izotope vst3 host", kHostIzotopeVST3Host},
    {"cantabile 3", kHostCantabile3},
    {"plugin buddy", kHostPluginBuddy},
    {"finalcut", kHostFinalCut},
    {"dream ii", kHostDaVinciResolve},
    {"metaplugin", kHostMetaPlugin},
    {"mixbus", kHostMixbus},
    {"standalone", kHostStandalone},
    {"www", kHostWWW},
};

// Indexed by HostCode value, with entry zero for unknown; the order here is the enum's numeric
// order, not the lookup table's.
constexpr const char* kDisplayNames[] = {
    "Unknown",
    "Reaper",
    "Protools",
    "Cubase",
    "Nuendo",
    "Cakewalk",
    "Vegas",
    "FL Studio",
    "Samplitude",
    "Ableton Live",
    "Tracktion",
    "n-Track Studio",
    "Melodyne",
    "Vst-Scanner",
    "Aulab",
    "Forte",
    "Chainer",
    "Audition",
    "Orion",
    "Bias",
    "Sawstudio",
    "Logic Pro",
    "Garageband",
    "Digital Performer",
    "Standalone",
    "Audiomulch",
    "Studio One",
    "Vst3 Test Host",
    "Ardour",
    "Renoise",
    "OpenMPT",
    "Wavelab",
    "Wavelab Elements",
    "TwistedWave",
    "Bitwig Studio",
    "WWW",
    "Reason",
    "GoldWave",
    "Waveform",
    "Audacity",
    "Acoustica",
    "Plugindoctor",
    "Izotope RX",
    "Savihost",
    "Blue Cat's VST Host",
    "Blue Cat's VST3 Host",
    "Sadie",
    "SpectraLayers",
    "VSTHost",
    "VST Plugin Analyser",
    "Wavosaur",
    "Mixbus32C",
    "Kushview Element",
    "Juce VST Host",
    "NI Komplete Kontrol",
    "VST3Shell",
    "Luna",
    "AudioGridderServer",
    "VST Live",
    "Equalizer APO",
    "Architect",
    "Izotope VST3 Host",
    "Cantabile 3",
    "Plugin Buddy",
    "FinalCut",
    "DaVinci Resolve",
    "UAD Luna Win",
    "DDMF MetaPlugin",
    "Mixbus",
};
// Ties the table length to kHostMixbus, which therefore has to stay the highest code.
static_assert(std::size(kDisplayNames) == kHostMixbus + 1);

} // namespace

// A null name gives kHostUnknown. For example, "VST Live Pro" lowers to "vst live pro" and matches
// the first step, kHostVSTLive, before "live" could claim it for Ableton Live; "Ableton Live 11"
// misses "vst live" and stops at "live".
HostCode HostCodeFromName(const char* name) {
  if (!name) return kHostUnknown;
  // Sized for the longest examined name plus one; the copy is never terminated because the view
  // below carries its length.
  char lowered[kMaxNameLength + 1];
  size_t n = 0;
  for (; n < kMaxNameLength && name[n] != '\0'; ++n) {
    const char c = name[n];
    // Only ASCII capitals are lowered; other bytes, including non-ASCII ones, are copied
    // unchanged.
    lowered[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view text(lowered, n);
  for (const auto& step : kSteps)
    if (text.find(step.substring) != std::string_view::npos) return step.code;
  return kHostUnknown;
}

// Codes below one or above kHostMixbus, including kHostUnknown itself, all show as "Unknown".
std::string HostDisplayName(int code) {
  if (code < 1 || code > kHostMixbus) return kDisplayNames[0];
  return kDisplayNames[code];
}

} // namespace ferrolith
