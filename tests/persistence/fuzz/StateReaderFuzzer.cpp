// libFuzzer entry for the state reader: any input is either restored whole, leaving sound
// values, or refused with the instance unchanged.
//
//   persistence_state_fuzzer -seed_state=corpus/valid.state corpus/
// writes a valid state as a starting point, then fuzz with the corpus folder as usual.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "StatePlugin.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (std::strncmp(arg, "-seed_state=", 12) != 0) continue;
    const iplug::IByteChunk state = RandomState(1);
    if (FILE* file = std::fopen(arg + 12, "wb")) {
      std::fwrite(state.GetData(), 1, static_cast<size_t>(state.Size()), file);
      std::fclose(file);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  iplug::IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));

  StatePlugin plugin;
  const StateSnapshot before = Snapshot(plugin);
  const int result = plugin.UnserializeStateChunk(chunk, 0);
  if (result <= 0) {
    if (!(Snapshot(plugin) == before)) std::abort();
    return 0;
  }
  if (result > chunk.Size()) std::abort();
  for (int i = 0; i < plugin.NParams(); ++i) {
    const iplug::IParam* param = plugin.GetParam(i);
    if (!std::isfinite(param->Value()) || param->Value() < param->GetMin() || param->Value() > param->GetMax())
      std::abort();
  }
  for (double v : plugin.abStore.storedValues)
    if (!std::isfinite(v)) std::abort();
  return 0;
}
