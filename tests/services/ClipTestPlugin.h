/*
 * Gives clip-response tests a 150-parameter plug-in whose four stages each declare fourteen
 * parameters at fixed offsets from ClipStageBase. Code under test can then address them by index.
 * SetParameterAndNotify appends an (index, value) pair to `changes` only when a write actually
 * alters the value. This lets tests check both which writes happened and their order. State
 * serialization is stubbed out.
 */
#pragma once
// A plug-in base with the clip-response parameters of all four stages declared as the product
// declares them, and a set-and-notify that records what it set.

#include <utility>
#include <vector>

#include "ClipResponseSet.h"
#include "IPluginBase.h"

using namespace ferrolith;

class ClipTestPlugin : public iplug::IPluginBase {
public:
  ClipTestPlugin() : IPluginBase(MakeConfig()) {
    for (int stage = 0; stage < 4; ++stage) {
      const int base = ClipStageBase(stage);
      // Offsets are relative to each stage's base. Offsets not declared here keep whatever the
      // config gave them.
      GetParam(base + 25)->DeclareEnum("mode", 0, 5);
      GetParam(base + 26)->DeclareEnum("dual mode", 0, 2);
      GetParam(base + 28)->DeclareEnum("link tonePN mode", 0, 2);
      GetParam(base + 29)->Declare("ceiling P", 0.0, -48.0, 6.0, 0.01);
      GetParam(base + 30)->Declare("tone P", 0.0, 0.0, 100.0, 0.1);
      GetParam(base + 32)->Declare("adv PA", 50.0, 0.0, 100.0, 0.1);
      GetParam(base + 33)->Declare("adv PB", 100.0, 0.0, 100.0, 0.1);
      GetParam(base + 34)->Declare("adv PC", 50.0, 0.0, 100.0, 0.1);
      GetParam(base + 35)->Declare("adv PD", 100.0, 0.0, 100.0, 0.1);
      GetParam(base + 37)->Declare("tone N", 0.0, 0.0, 100.0, 0.1);
      GetParam(base + 39)->Declare("adv NA", 50.0, 0.0, 100.0, 0.1);
      GetParam(base + 40)->Declare("adv NB", 100.0, 0.0, 100.0, 0.1);
      GetParam(base + 41)->Declare("adv NC", 50.0, 0.0, 100.0, 0.1);
      GetParam(base + 42)->Declare("adv ND", 100.0, 0.0, 100.0, 0.1);
    }
  }

  // Stands in for the core's set-and-notify: equal values are skipped.
  void SetParameterAndNotify(int paramIdx, double value) {
    iplug::IParam* param = GetParam(paramIdx);
    // The comparison is exact, so a repeated write of an equal value leaves no entry in `changes`.
    if (value == param->Value()) return;
    param->Set(value);
    // Records what the parameter holds after Set, not the argument passed in.
    changes.emplace_back(paramIdx, param->Value());
  }

  std::vector<std::pair<int, double>> changes;

  // Saving reports failure, and loading consumes nothing by returning startPos unchanged.
  bool SerializeStateChunk(iplug::IByteChunk&) const override { return false; }
  int UnserializeStateChunk(const iplug::IByteChunk&, int startPos) override { return startPos; }

protected:
  int HostCodeFromName(const char*) const override { return 0; }

private:
  static iplug::Config MakeConfig() {
    iplug::Config config;
    // Must exceed every base + 42 index declared in the constructor.
    config.nParams = 150;
    return config;
  }
};
