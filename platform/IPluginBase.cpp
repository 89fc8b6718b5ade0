/*
 * Creates one default parameter for each configured parameter and the configured number of preset
 * slots; a negative count gives none. Records the host's name and version.
 */
#include "IPluginBase.h"

#include <algorithm>

namespace iplug {

IPluginBase::IPluginBase(const Config& config) : mConfig(config) {
  mParams.reserve(static_cast<size_t>(std::max(config.nParams, 0)));
  for (int i = 0; i < config.nParams; ++i) mParams.push_back(std::make_unique<IParam>());
  mPresets.resize(static_cast<size_t>(std::max(config.nPresets, 0)));
}

void IPluginBase::SetHostInfo(const char* name, int version) {
  if (name) {
    mHostName.assign(name);
    if (mHostName.size() > kMaxHostNameLength) mHostName.resize(kMaxHostNameLength);
  }
  // The code is recomputed even for a null name, from the name kept before.
  mHost = HostCodeFromName(mHostName.c_str());
  mHostVersion = version;
}

} // namespace iplug
