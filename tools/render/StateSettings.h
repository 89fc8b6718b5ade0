#pragma once
// Sets parameters the way a host restores a saved state: the instance's state is read, the
// values of the named parameters are replaced in its parameter document, and the state is
// handed back. Unlike automation this reaches every parameter, also those a host may not
// automate (oversampling, monitoring, multiband), and it applies all of them at once.

#include <string>
#include <vector>

#include "HostedPlugin.h"

namespace ferrolith::render {

struct PlainSetting {
  std::string title; // the parameter's title as the host sees it
  double value;      // in the parameter's own units; an enumeration's value index
};

// False with `error` set when the state cannot be read or written back, or names a parameter
// that the state does not hold.
bool ApplyThroughState(const host::HostedPlugin& plugin, const std::vector<PlainSetting>& settings, std::string& error);

} // namespace ferrolith::render
