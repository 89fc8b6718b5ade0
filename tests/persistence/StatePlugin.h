#pragma once
// A plug-in for the state tests: the product's 150 parameters and its A/B list, with the two
// state overrides wired to the state container as the product wires them.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CMABStore.h"
#include "GlobalSettings.h"
#include "IPluginBase.h"
#include "StateContainer.h"

using namespace ferrolith;

class StatePlugin final : public iplug::IPluginBase {
public:
  StatePlugin();

  bool SerializeStateChunk(iplug::IByteChunk& chunk) const override {
    return StateContainer::SerializeStateChunk(*this, abStore, chunk);
  }
  int UnserializeStateChunk(const iplug::IByteChunk& chunk, int startPos) override {
    return StateContainer::UnserializeStateChunk(*this, abStore, chunk, startPos, readOptions);
  }

  // Every parameter at a random value of its range, the A/B store too.
  void Randomize(std::mt19937& rng);
  void SetParamByName(const char* name, double value);
  int IndexOf(const char* name) const;

  GlobalSettings settings;
  CMABStore abStore;
  StateReadOptions readOptions;

protected:
  int HostCodeFromName(const char*) const override { return 0; }
};

// Everything a state restore may change, for before/after comparisons.
struct StateSnapshot {
  std::vector<double> params;
  std::vector<double> abValues;
  std::string slotName;
  bool operator==(const StateSnapshot&) const = default;
};

StateSnapshot Snapshot(StatePlugin& plugin);

// A state chunk written by one random instance.
iplug::IByteChunk RandomState(uint32_t seed);
