#pragma once

#include <string>

// Pointer gestures and keys injected into the X server (XTEST), so the plug-in's window receives
// them exactly as it would from a person's mouse and keyboard, through any window manager's
// grabs. Coordinates are screen pixels. Each returns false when the display or the extension is
// missing; between steps of a gesture the caller lets the host's loop run, so the window reacts
// to each step as it would to a hand.
bool fakeDoubleClick (int x, int y);
bool fakeMove (int x, int y);
bool fakeButton (bool down);
// One key pressed and released, by its X key name ("Return", "Escape", "space", "BackSpace"), or
// a chord of them joined by '+' ("Control_L+s").
bool fakeKey (const char* keyName);
// Digits, '.', '-' and blanks typed one key after the other.
bool fakeTyping (const std::string& text);
// The window that has the keyboard focus now (0 when there is no display).
unsigned long focusedWindow();
