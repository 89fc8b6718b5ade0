#pragma once
// The A/B comparison store: a second set of values for a fixed list of parameters. The plug-in
// fills the list once; swapping and copying belong to the plug-in, storing and restoring the
// set with the instance's state belongs to ABStoreDocument.
//
// Main thread only: the swap, the copy and the state calls never overlap.

#include <cstdint>
#include <vector>

namespace ferrolith {

struct CMABStore {
  std::vector<int32_t> paramIndices; // parameter of each entry, in list order
  std::vector<double> storedValues;  // the other slot's value of each entry, same order
  bool busy = false;                 // set by the swap while it runs

  // Entries that have both an index and a value; the two lists are meant to be the same size.
  size_t NumEntries() const {
    return paramIndices.size() < storedValues.size() ? paramIndices.size() : storedValues.size();
  }
};

} // namespace ferrolith
