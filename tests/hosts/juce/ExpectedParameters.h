#pragma once

#include <string>
#include <vector>

// What a host must see of each of Ferrolith's 150 parameters, written out independently of
// the plug-in's own declarations so that a slip on either side shows up as a difference.
struct ExpectedParameter
{
    int id = 0;
    std::string name;
    std::string group;
    std::string unit;               // empty where the parameter has none
    std::vector<std::string> texts; // one per value for a list; empty for a number
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 1.0;
    double defaultValue = 0.0; // plain: the list index or the value in the unit
    bool isSigned = false;
    bool isPowerCurve = false; // fourth-power curve of the crossover frequencies
    bool isAutomatable = true;

    bool isList() const { return !texts.empty(); }
    double toNormalized (double plain) const;
    double toPlain (double normalized) const;
    // The text the parameter must show for a plain value.
    std::string textFor (double plain) const;
};

inline constexpr int kParameterCount = 150;
inline constexpr int kBypassParameterId = 65536;

const std::vector<ExpectedParameter>& expectedParameters();

// The host unit each group must appear in.
int expectedUnitIdForGroup (const std::string& group);
