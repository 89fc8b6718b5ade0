// The version check and the about text.

#include "AboutText.h"
#include "Ferrolith.h"
#include "HostCode.h"
#include "PluginIdentity.h"

namespace ferrolith {

// Builds a fresh update checker each call and hands it the product name derived from the plug-in
// name, together with the version text, returning whatever result the checker gives.
UpdateCheckResult Ferrolith::CheckForUpdate() const {
  return CUpdateChecker().CheckForUpdate(CUpdateChecker::GetProductName(identity::kPluginName), identity::kVersionText);
}

// Collects build stamps, host name and the current I/O, latency, rate and block size into one
// record for BuildAboutText; the provided channel counts are fixed at two whatever the host
// connects.
std::string Ferrolith::AboutText() const {
  AboutInfo info;
  info.buildDate = AboutBuildDate();
  info.buildTime = AboutBuildTime();
  info.hostName = HostDisplayName(GetHost());
  info.inputsConnected = NInChannels();
  info.outputsConnected = NOutChannels();
  info.inputsProvided = 2;
  info.outputsProvided = 2;
  info.latencySamples = GetLatency();
  info.sampleRate = GetSampleRate();
  info.blockSize = GetBlockSize();
  info.makerWebAddress = FERROLITH_VENDOR_URL;
  return BuildAboutText(info);
}

} // namespace ferrolith
