#pragma once

// Pointer gestures injected into the X server (XTEST), so the plug-in's window receives them
// exactly as it would from a person's mouse. Coordinates are screen pixels. Each returns false
// when the display or the extension is missing; between steps of a gesture the caller lets the
// host's loop run, so the window reacts to each step as it would to a hand.
bool fakeDoubleClick (int x, int y);
bool fakeMove (int x, int y);
bool fakeButton (bool down);
