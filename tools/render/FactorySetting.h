#pragma once
// The plug-in's factory presets as plain parameter values, found by name, so that a render can
// start from the same setting a user picks from the preset menu.

#include <string>
#include <utility>
#include <vector>

namespace ferrolith::render {

// Parameter index and plain value (an enumeration's value index) of each value the preset sets;
// every other parameter keeps its default. `name` is a preset's name, or "Group/Name" for one of
// two presets of the same name (a bare name picks the first in menu order). False with `error`
// set when no preset has that name.
bool FindFactoryPreset(const std::string& name, std::vector<std::pair<int, double>>& values, std::string& error);

// "Group/Name" of every factory preset, in menu order.
std::vector<std::string> FactoryPresetNames();

} // namespace ferrolith::render
