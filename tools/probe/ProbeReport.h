#pragma once
// What ferrolith-probe prints about a loaded bundle.

#include <ostream>

#include "HostedPlugin.h"
#include "Vst3Module.h"

namespace ferrolith::probe {

void PrintFactory(const host::Vst3Module& module, std::ostream& out);
void PrintClasses(const host::Vst3Module& module, std::ostream& out);
// The compatibility class's JSON text, when the factory has such a class.
void PrintCompatibility(const host::Vst3Module& module, std::ostream& out);
void PrintParameters(const host::HostedPlugin& plugin, std::ostream& out);
void PrintState(const host::HostedPlugin& plugin, std::ostream& out);

} // namespace ferrolith::probe
