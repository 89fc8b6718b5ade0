/*
 * Builds the state-test plug-in and its helpers. The constructor declares every parameter, then
 * seeds the A/B store with one entry per key-table row, each holding that parameter's current
 * value. Randomize draws new values for all parameters and A/B entries from one generator.
 * Snapshot copies what a restore may change. RandomState serializes a seeded random instance into
 * a chunk.
 */
#include "StatePlugin.h"

#include <cstring>

#include "ParamKeyTable.h"
#include "ParamTable.h"
#include "PluginIdentity.h"

using namespace ferrolith;

namespace {

iplug::Config StateConfig() {
  iplug::Config config;
  config.nParams = 150;
  config.nPresets = 1;
  config.pluginName = identity::kPluginName;
  config.mfrName = identity::kMfrName;
  config.vendorVersion = identity::kVersionInt;
  return config;
}

} // namespace

StatePlugin::StatePlugin() : IPluginBase(StateConfig()) {
  DeclareAllParams(*this, settings);
  for (const ParamKeyEntry& entry : ParamKeyTable()) {
    // A negative index marks the end of the table; rows after it are never read.
    if (entry.paramIndex < 0) break;
    abStore.paramIndices.push_back(entry.paramIndex);
    abStore.storedValues.push_back(GetParam(entry.paramIndex)->Value());
  }
  GetPreset(0)->name = "Init";
}

void StatePlugin::Randomize(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < NParams(); ++i) GetParam(i)->SetNormalized(unit(rng));
  // These are drawn after the parameters from the same generator, so one seed always gives the
  // same state. FromNormalized keeps each stored value inside its parameter's range.
  for (size_t i = 0; i < abStore.NumEntries(); ++i)
    abStore.storedValues[i] = GetParam(abStore.paramIndices[i])->FromNormalized(unit(rng));
}

int StatePlugin::IndexOf(const char* name) const {
  for (int i = 0; i < NParams(); ++i)
    if (std::strcmp(GetParam(i)->GetName(), name) == 0) return i;
  return -1;
}

void StatePlugin::SetParamByName(const char* name, double value) { GetParam(IndexOf(name))->Set(value); }

StateSnapshot Snapshot(StatePlugin& plugin) {
  StateSnapshot snapshot;
  for (int i = 0; i < plugin.NParams(); ++i) snapshot.params.push_back(plugin.GetParam(i)->Value());
  snapshot.abValues = plugin.abStore.storedValues;
  snapshot.slotName = plugin.GetPreset(0)->name;
  return snapshot;
}

iplug::IByteChunk RandomState(uint32_t seed) {
  std::mt19937 rng(seed);
  StatePlugin source;
  source.Randomize(rng);
  source.GetPreset(0)->name = "Random " + std::to_string(seed);
  iplug::IByteChunk chunk;
  source.SerializeStateChunk(chunk);
  return chunk;
}
