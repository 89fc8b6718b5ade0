/*
 * A delegate for the editor tests. It owns nParams parameters, each ranging from -10 to 10 in
 * steps of 0.1 with a default of 0, and it records every change the editor reports.
 * SetParameterFromUI both sets the value and logs the change, and CountChanges reads that log back
 * for one index.
 */
#pragma once
// A stand-in plug-in for editor tests: a few parameters and a record of every change the
// editor sends.

#include <memory>
#include <vector>

#include "IEditorDelegate.h"
#include "IParam.h"

namespace ferrolith_test {

class TestDelegate : public iplug::IEditorDelegate {
public:
  struct Change {
    int paramIdx;
    int source;
    int sampleOffset;
  };

  explicit TestDelegate(int nParams = 4) {
    for (int i = 0; i < nParams; ++i) {
      auto p = std::make_unique<iplug::IParam>();
      p->Declare("Param", 0.0, -10.0, 10.0, 0.1);
      params.push_back(std::move(p));
    }
  }

  void OnParameterChange(int paramIdx, int source, int sampleOffset) override {
    changes.push_back({paramIdx, source, sampleOffset});
  }
  iplug::IParam* GetParamFromUI(int idx) override {
    // Any index outside 0..size-1 gives null rather than an error.
    return idx >= 0 && idx < static_cast<int>(params.size()) ? params[static_cast<size_t>(idx)].get() : nullptr;
  }
  void SetParameterFromUI(int idx, double normalized) override {
    if (auto* p = GetParamFromUI(idx)) p->SetNormalized(normalized);
    // The change is logged even for an index with no parameter, with kUI as its source and -1 as
    // its offset.
    OnParameterChange(idx, iplug::kUI, -1);
  }

  int CountChanges(int paramIdx) const {
    int n = 0;
    for (const Change& c : changes) n += c.paramIdx == paramIdx;
    return n;
  }

  std::vector<std::unique_ptr<iplug::IParam>> params;
  std::vector<Change> changes;
};

} // namespace ferrolith_test
