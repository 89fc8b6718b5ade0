#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pixels of a rectangle of the X screen, read from the server, so a check sees what the
// plug-in's own window really drew inside the host's window (a host cannot paint an embedded
// foreign window itself). Kept free of Xlib's headers, whose macros clash with JUCE's names.
struct Rgb
{
    int r = 0, g = 0, b = 0;
};

class ScreenGrab
{
public:
    // Reads the rectangle at (x, y) of the default screen of $DISPLAY, cut to the screen's
    // edges; empty when that fails.
    static ScreenGrab capture (int x, int y, int width, int height);
    static ScreenGrab captureScreen();

    bool empty() const { return pixels.empty(); }
    int width() const { return w; }
    int height() const { return h; }
    Rgb at (int x, int y) const;
    // Writes a binary PPM picture, for a person to look at after a failure.
    bool writePPM (const std::string& path) const;

private:
    int w = 0, h = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, row by row
};

// Lets X protocol errors of this program's connections pass as return codes instead of ending
// the process: a bare Xvfb without a window manager refuses some of the atoms a toolkit asks for.
void tolerateXErrors();
