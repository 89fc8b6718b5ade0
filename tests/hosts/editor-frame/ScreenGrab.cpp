/*
 * Reads rectangles of the X screen into packed 0xRRGGBB pixels and offers lookup by position and
 * output as a PPM picture. capture clips the rectangle to the screen, fetches it with XGetImage
 * and converts each pixel through the visual's channel masks into 8-bit channels; captureScreen is
 * capture over the whole screen. tolerateXErrors installs an error handler that applies to the
 * whole process.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// Returning 0 lets Xlib carry on after a protocol error, and the failing call reports through its
// return value.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// Scales a channel's masked bits to 0..255. For the 16-bit red mask 0xF800, shift is 11 and max is
// 31, so a field of 16 gives 16 * 255 / 31 = 131; an 8-bit mask leaves the value as it is. A mask
// of 0 returns early, before the shift loop could run without end.
int channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int> (((pixel & mask) >> shift) * 255UL / max);
}
} // namespace

void tolerateXErrors()
{
    XSetErrorHandler (ignoreXError);
}

ScreenGrab ScreenGrab::capture (int x, int y, int width, int height)
{
    ScreenGrab grab;
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    // A negative origin gives an empty grab rather than being clipped.
    if (display == nullptr || x < 0 || y < 0)
        return grab;
    const int screen = DefaultScreen (display.get());
    // Example: x = 1800 on a 1920-wide screen cuts a width of 960 down to 120.
    width = std::min (width, DisplayWidth (display.get(), screen) - x);
    height = std::min (height, DisplayHeight (display.get(), screen) - y);
    if (width <= 0 || height <= 0)
        return grab;
    // AllPlanes with ZPixmap yields whole pixel values that XGetPixel can read.
    XImage* image = XGetImage (display.get(), RootWindow (display.get(), screen), x, y, static_cast<unsigned> (width),
                               static_cast<unsigned> (height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return grab;
    grab.w = width;
    grab.h = height;
    grab.pixels.resize (static_cast<size_t> (width) * static_cast<size_t> (height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            // XGetPixel copes with any depth and byte order of the image.
            const unsigned long p = XGetPixel (image, column, row);
            grab.pixels[static_cast<size_t> (row) * static_cast<size_t> (width) + static_cast<size_t> (column)] =
                static_cast<uint32_t> (channel (p, image->red_mask) << 16 | channel (p, image->green_mask) << 8
                                       | channel (p, image->blue_mask));
        }
    XDestroyImage (image);
    return grab;
}

ScreenGrab ScreenGrab::captureScreen()
{
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return {};
    const int screen = DefaultScreen (display.get());
    return capture (0, 0, DisplayWidth (display.get(), screen), DisplayHeight (display.get(), screen));
}

Rgb ScreenGrab::at (int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return { -1, -1, -1 };
    const uint32_t p = pixels[static_cast<size_t> (y) * static_cast<size_t> (w) + static_cast<size_t> (x)];
    return { static_cast<int> (p >> 16 & 0xff), static_cast<int> (p >> 8 & 0xff), static_cast<int> (p & 0xff) };
}

bool ScreenGrab::writePPM (const std::string& path) const
{
    std::unique_ptr<FILE, int (*) (FILE*)> file (std::fopen (path.c_str(), "wb"), std::fclose);
    // The file is opened before the emptiness test, so an empty grab still creates or truncates it
    // before returning false.
    if (file == nullptr || empty())
        return false;
    // P6 header: width, height and a maximum channel value of 255, followed by raw RGB triples in
    // the row order of pixels.
    std::fprintf (file.get(), "P6\n%d %d\n255\n", w, h);
    for (uint32_t p : pixels)
    {
        const unsigned char rgb[3] = { static_cast<unsigned char> (p >> 16), static_cast<unsigned char> (p >> 8),
                                       static_cast<unsigned char> (p) };
        if (std::fwrite (rgb, 1, 3, file.get()) != 3)
            return false;
    }
    return true;
}
