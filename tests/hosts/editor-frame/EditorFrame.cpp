#include "EditorFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
std::string describe (const Rgb& c)
{
    char text[48];
    std::snprintf (text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}

bool near (const Rgb& actual, const Rgb& expected, int tolerance)
{
    return std::abs (actual.r - expected.r) <= tolerance && std::abs (actual.g - expected.g) <= tolerance
           && std::abs (actual.b - expected.b) <= tolerance;
}

// The body's vertical gradient: background + 25 at y = 0 down to the background (20, 22, 24)
// at y = 680 and below, in editor points.
Rgb bodyAt (float y)
{
    const float t = std::clamp (y / 680.f, 0.f, 1.f);
    const int lift = static_cast<int> (std::lround (25.f * (1.f - t)));
    return { 20 + lift, 22 + lift, 24 + lift };
}
} // namespace

std::vector<FrameFinding> inspectEditorFrame (const ScreenGrab& shot, float scale)
{
    std::vector<FrameFinding> findings;
    const auto pixelAt = [&] (float x, float y) { return shot.at (static_cast<int> (x * scale), static_cast<int> (y * scale)); };
    const auto expectAt = [&] (float x, float y, Rgb expected, const std::string& what) {
        const Rgb actual = pixelAt (x, y);
        findings.push_back ({ near (actual, expected, 3), what,
                              "at (" + std::to_string (static_cast<int> (x)) + ", " + std::to_string (static_cast<int> (y))
                                  + ") pt: " + describe (actual) + ", expected " + describe (expected) });
    };
    // Between the preset menu and the maker's logo, where no header control lies.
    expectAt (680, 10, { 40, 42, 44 }, "header strip colour at the top");
    expectAt (20, 30, { 34, 36, 38 }, "header colour below the strip");
    expectAt (940, 30, { 34, 36, 38 }, "header colour at the right end");
    expectAt (480, 41, bodyAt (41), "body gradient just below the header");
    expectAt (480, 360, bodyAt (360), "body gradient in the middle");
    expectAt (10, 700, bodyAt (700), "body at the bottom left");

    // The resizer's picture: light diagonal strokes in the bottom-right 16-point square, drawn
    // one point right of and below it; just outside that square the body shows.
    int brightest = 0;
    for (float y = 705.f; y < 720.f; y += 1.f / scale)
        for (float x = 945.f; x < 960.f; x += 1.f / scale)
            brightest = std::max (brightest, pixelAt (x, y).r);
    findings.push_back ({ brightest >= 70, "the corner resizer is drawn in the bottom-right corner",
                          "brightest red in the corner " + std::to_string (brightest) });
    expectAt (930, 712, bodyAt (712), "body left of the resizer");

    // Every region shows its controls: text, scales and icons lighter than the body (which stays
    // below 50 in every channel), and the accent colour where a control is drawn lit. Rectangles
    // in editor points.
    const auto brightestIn = [&] (float left, float top, float right, float bottom) {
        int most = 0;
        for (float y = top; y < bottom; y += 1.f / scale)
            for (float x = left; x < right; x += 1.f / scale)
            {
                const Rgb c = pixelAt (x, y);
                most = std::max ({ most, c.r, c.g, c.b });
            }
        return most;
    };
    const auto hasAccentIn = [&] (float left, float top, float right, float bottom) {
        for (float y = top; y < bottom; y += 1.f / scale)
            for (float x = left; x < right; x += 1.f / scale)
            {
                const Rgb c = pixelAt (x, y);
                if (c.r >= 170 && c.g >= 120 && c.b <= 100 && c.r > c.b + 90)
                    return true;
            }
        return false;
    };
    struct Shown
    {
        float left, top, right, bottom;
        const char* what;
    };
    const Shown regions[] = {
        { 30, 8, 160, 32, "header bar: the product name" },
        { 50, 95, 80, 245, "input meter: its scale" },
        { 880, 95, 910, 245, "output meter: its scale" },
        { 400, 125, 420, 136, "peak display: its 0 dB line" },
        { 760, 500, 940, 517, "multiband strip and output buttons: their icons" },
        { 55, 498, 130, 518, "stage panel: its heading" },
        { 762, 530, 850, 548, "loudness view: its title" },
    };
    for (const Shown& region : regions)
    {
        const int lightest = brightestIn (region.left, region.top, region.right, region.bottom);
        findings.push_back ({ lightest >= 90, region.what, "brightest channel " + std::to_string (lightest) });
    }
    findings.push_back ({ hasAccentIn (298, 58, 326, 86), "display view buttons: the shown view lit", "" });
    findings.push_back ({ hasAccentIn (576, 606, 642, 664), "main knobs: the mix arc in the accent colour", "" });
    return findings;
}

bool allHold (const std::vector<FrameFinding>& findings)
{
    return std::all_of (findings.begin(), findings.end(), [] (const FrameFinding& f) { return f.ok; });
}
