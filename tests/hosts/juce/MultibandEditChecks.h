#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Works the editor in multiband mode as a person would, with the X server's pointer and keyboard
// (under a window manager when one runs): switches clicked in quick succession each take their
// click, a band's level handle on the spectrum is dragged, a crossover typed into its value box
// is committed with Return, an entry is cancelled with Escape, and a Space typed into an entry
// never reaches the host's window. While an entry is open the editor holds the keyboard focus and
// gives it back when the entry closes.
void checkMultibandEdits (CheckReport& report, juce::AudioPluginInstance& instance);
