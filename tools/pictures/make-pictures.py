#!/usr/bin/env python3
"""Writes the editor's SVG pictures into resources/.

Every picture is drawn in the proportions of the rectangle the editor draws it in, so that it
fills that rectangle exactly. Letters are stroked paths of a small built-in stroke font, so no
picture needs a font. "on" pictures use the accent colour.

Usage: tools/pictures/make-pictures.py [OUT_DIR]   (default: resources/ next to tools/)
"""

import math
import os
import sys

ACCENT = "#e6b338"     # the editor's accent colour (230, 179, 56)
OFF = "#a4a8ad"        # a light grey that reads on the dark panels
DIM = "#5c6064"        # the unlit half of two-part pictures
FACE = "#2a2c2e"       # button face (the panel colour)
FRAME = "#46484a"      # button frame

# Stroke font: each glyph is a list of polylines on a grid 4 wide and 6 high (y down).
GLYPHS = {
    "A": [[(0, 6), (0, 2), (2, 0), (4, 2), (4, 6)], [(0, 3.5), (4, 3.5)]],
    "B": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)], [(0, 0), (3, 0), (4, 1), (4, 2), (3, 3)]],
    "C": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]],
    "D": [[(0, 0), (0, 6), (2.5, 6), (4, 4.5), (4, 1.5), (2.5, 0), (0, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "F": [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(1, 0), (3, 0)], [(2, 0), (2, 6)], [(1, 6), (3, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3), (4, 0), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]],
    "P": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "S": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "W": [[(0, 0), (1, 6), (2, 3), (3, 6), (4, 0)]],
    "Y": [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    "1": [[(1, 1), (2, 0), (2, 6)], [(1, 6), (3, 6)]],
    "2": [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (0, 6), (4, 6)]],
    "3": [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)], [(1.5, 3), (3, 3)]],
    "4": [[(3, 6), (3, 0), (0, 4), (4, 4)]],
    "8": [[(1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (1, 3), (0, 4), (0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (3, 3)],
          [(1, 3), (0, 2), (0, 1), (1, 0)]],
    "/": [[(0, 6), (4, 0)]],
    ">": [[(0.5, 1), (3.5, 3), (0.5, 5)]],
    " ": [],
}


def fmt(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


def text_paths(text, cx, cy, height, colour, weight=None):
    """Centres `text` on (cx, cy) with letters `height` high, as stroked polylines."""
    s = height / 6.0
    advance = 5.5 * s
    width = advance * len(text) - 1.5 * s
    x0, y0 = cx - width / 2.0, cy - height / 2.0
    parts = []
    for i, ch in enumerate(text):
        for line in GLYPHS[ch]:
            pts = " ".join("%s,%s" % (fmt(x0 + i * advance + x * s), fmt(y0 + y * s)) for x, y in line)
            parts.append('<polyline points="%s"/>' % pts)
    w = weight if weight is not None else max(0.8, height * 0.16)
    return ('<g fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round">%s</g>'
            % (colour, fmt(w), "".join(parts)))


def face(w, h, lit=False, r=None):
    """The button's rounded face, framed in the accent colour while lit."""
    r = min(w, h) * 0.18 if r is None else r
    return ('<rect x="0.5" y="0.5" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="1"/>'
            % (fmt(w - 1), fmt(h - 1), fmt(r), FACE, ACCENT if lit else FRAME))


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n%s\n</svg>\n'
            % (fmt(w), fmt(h), fmt(w), fmt(h), body))


def stroke(colour, width, inner):
    return ('<g fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round">%s</g>'
            % (colour, fmt(width), inner))


# --- Symbols on a 24 x 24 canvas (square buttons) ----------------------------------------------

def sym_menu(c):
    return stroke(c, 2.2, '<line x1="5" y1="7" x2="19" y2="7"/><line x1="5" y1="12" x2="19" y2="12"/>'
                          '<line x1="5" y1="17" x2="19" y2="17"/>')


def sym_download(c):
    return stroke(c, 2.2, '<line x1="12" y1="4" x2="12" y2="15"/><polyline points="7,10.5 12,15.5 17,10.5"/>'
                          '<polyline points="5,16 5,20 19,20 19,16"/>')


def sym_triangle(c, left):
    pts = "15,6 8,12 15,18" if left else "9,6 16,12 9,18"
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>' % (pts, c, c)


def sym_link(c):
    return stroke(c, 2.0, '<rect x="3.5" y="9" width="10" height="6" rx="3" transform="rotate(-45 8.5 12)"/>'
                          '<rect x="10.5" y="9" width="10" height="6" rx="3" transform="rotate(-45 15.5 12)"/>')


def sym_power(c):
    a0, a1, r = math.radians(-140), math.radians(140), 7.0
    x0, y0 = 12 + r * math.sin(a0), 13 - r * math.cos(a0)
    x1, y1 = 12 + r * math.sin(a1), 13 - r * math.cos(a1)
    return stroke(c, 2.2, '<path d="M %s %s A 7 7 0 1 0 %s %s"/><line x1="12" y1="4" x2="12" y2="12"/>'
                  % (fmt(x1), fmt(y1), fmt(x0), fmt(y0)))


def sym_set(c):
    return stroke(c, 2.0, '<line x1="5" y1="5" x2="19" y2="5"/><line x1="12" y1="19" x2="12" y2="8.5"/>'
                          '<polyline points="8,12 12,8 16,12"/>')


def sym_monitor(c):
    return stroke(c, 2.0, '<path d="M 5 15 V 12 A 7 7 0 0 1 19 12 V 15"/>'
                          '<rect x="4" y="14" width="3.5" height="6" rx="1"/><rect x="16.5" y="14" width="3.5" height="6" rx="1"/>')


def sym_delta(c):
    return stroke(c, 2.0, '<polygon points="12,5 19.5,19 4.5,19"/>')


def sym_bypass(c):
    return stroke(c, 2.0, '<line x1="3" y1="16" x2="21" y2="16"/><path d="M 6 16 V 8 H 18 V 16"/>'
                          '<polyline points="15.5,10.5 18,8 20.5,10.5"/>')


def sym_dawsync(c):
    return ('<polygon points="6,6 15,12 6,18" fill="%s"/>' % c) + stroke(c, 2.2, '<line x1="18" y1="6" x2="18" y2="18"/>')


def sym_reset(c):
    return stroke(c, 2.2, '<path d="M 17.5 8 A 7 7 0 1 0 19 13"/><polyline points="18.5,3.5 18,8.5 13,8"/>')


def sym_pause(c):
    return '<rect x="7" y="6" width="3.5" height="12" rx="0.8" fill="%s"/><rect x="13.5" y="6" width="3.5" height="12" rx="0.8" fill="%s"/>' % (c, c)


def sym_peak(c):
    return stroke(c, 1.8, '<polyline points="3,17 6,13 8,15 10,8 12,14 14,11 16,16 18,6 21,13"/>')


def sym_spectrum(c):
    return stroke(c, 1.8, '<path d="M 3 18 C 6 8, 9 7, 12 10 S 17 15, 21 17"/><line x1="3" y1="20" x2="21" y2="20"/>')


def sym_response(c):
    return stroke(c, 1.8, '<path d="M 4 19 L 8.5 14.5 C 11 12, 13 7, 20 6"/>') + \
        stroke(DIM if c != ACCENT else c, 1.0, '<line x1="4" y1="20" x2="20" y2="20"/><line x1="4" y1="4" x2="4" y2="20"/>')


def sym_unity(c):
    return stroke(c, 2.4, '<line x1="6" y1="9.5" x2="18" y2="9.5"/><line x1="6" y1="14.5" x2="18" y2="14.5"/>')


def sym_dual(c):
    return stroke(c, 2.2, '<line x1="6" y1="9" x2="18" y2="9"/><line x1="12" y1="3.5" x2="12" y2="14.5"/>'
                          '<line x1="6" y1="19" x2="18" y2="19"/>')


def square_button(symbol, lit):
    colour = ACCENT if lit else OFF
    return svg(24, 24, face(24, 24, lit) + symbol(colour))


def square_text(text, lit, height=9.0):
    colour = ACCENT if lit else OFF
    return svg(24, 24, face(24, 24, lit) + text_paths(text, 12, 12, height, colour, 1.6))


def icon(symbol, lit):
    """Header icons: no face, the symbol alone."""
    return svg(24, 24, symbol(ACCENT if lit else OFF))


def wide_text(w, h, text, lit, height, weight):
    colour = ACCENT if lit else OFF
    return svg(w, h, face(w, h, lit) + text_paths(text, w / 2, h / 2, height, colour, weight))


def ab(lit):
    # Off: slot A is active; on: slot B.
    w, h = 34, 25
    a = text_paths("A", 9, 12.5, 11, DIM if lit else OFF, 1.8)
    slash = text_paths("/", 17, 12.5, 11, DIM, 1.4)
    b = text_paths("B", 25, 12.5, 11, ACCENT if lit else DIM, 1.8)
    return svg(w, h, face(w, h, lit) + a + slash + b)


def knob():
    return svg(48, 48, '<defs><radialGradient id="g" cx="0.4" cy="0.35" r="0.7">'
                       '<stop offset="0" stop-color="#5a5d60"/><stop offset="1" stop-color="#26282a"/></radialGradient></defs>'
                       '<circle cx="24" cy="24" r="23" fill="url(#g)" stroke="#161718" stroke-width="1.5"/>'
                       '<circle cx="24" cy="24" r="17" fill="none" stroke="#3a3c3f" stroke-width="1"/>')


def fader_handle():
    return svg(32, 32, '<rect x="3" y="9" width="26" height="14" rx="3" fill="#4a4d50" stroke="#1c1d1e" stroke-width="1"/>'
                       '<rect x="4" y="10" width="24" height="5" rx="2" fill="#5e6165"/>'
                       '<line x1="4" y1="16" x2="28" y2="16" stroke="%s" stroke-width="2"/>' % ACCENT)


def resize(lit):
    colour = ACCENT if lit else "#8a8e93"
    return svg(16, 16, stroke(colour, 1.6, '<line x1="14" y1="3" x2="3" y2="14"/><line x1="14" y1="7.5" x2="7.5" y2="14"/>'
                                           '<line x1="14" y1="12" x2="12" y2="14"/>'))


def logo(w, h, text, colour, height):
    return svg(w, h, text_paths(text, w / 2, h / 2, height, colour, height * 0.14))


def pictures():
    out = {}
    for lit, suffix in ((False, "off"), (True, "on")):
        out["filemenu_%s" % suffix] = icon(sym_menu, lit)
        out["downloadicon_%s" % suffix] = icon(sym_download, lit)
        out["button_prev_%s" % suffix] = icon(lambda c: sym_triangle(c, True), lit)
        out["button_next_%s" % suffix] = icon(lambda c: sym_triangle(c, False), lit)
        out["resize_%s" % suffix] = resize(lit)
        out["ab_%s" % suffix] = ab(lit)
        out["abcopy1_%s" % suffix] = wide_text(34, 25, "A>B", lit, 9, 1.5)
        out["abcopy2_%s" % suffix] = wide_text(34, 25, "B>A", lit, 9, 1.5)
        out["button_multiband_%s" % suffix] = wide_text(100, 25, "MULTIBAND", lit, 10, 1.6)
        out["button_score_%s" % suffix] = wide_text(40, 20, "SCORE", lit, 7, 1.2)
        for band in (1, 2, 3):
            # 33.753 x 17.92 points in the editor.
            out["button_band%d_%s" % (band, suffix)] = wide_text(33.753, 17.92, str(band), lit, 10, 1.6)
        for name, symbol in (("buttonlink", sym_link), ("buttonpower", sym_power), ("button_set", sym_set),
                             ("button_monitor", sym_monitor), ("button_delta", sym_delta),
                             ("button_bypass", sym_bypass), ("button_dawsync", sym_dawsync),
                             ("button_reset", sym_reset), ("button_pause", sym_pause), ("button_peak", sym_peak),
                             ("button_spectrum", sym_spectrum), ("button_response", sym_response),
                             ("button_unitygain", sym_unity), ("button_dual", sym_dual)):
            out["%s_%s" % (name, suffix)] = square_button(symbol, lit)
        out["button_solo_%s" % suffix] = square_text("S", lit, 12)
        out["button_mute_%s" % suffix] = square_text("M", lit, 12)
        out["button_dcblock_%s" % suffix] = square_text("DC", lit, 10)
        out["button_finish_%s" % suffix] = square_text("F", lit, 12)
        out["button_linearphase_%s" % suffix] = square_text("LP", lit, 10)
    # The slope switch reads its value: 24 dB off, 48 dB on.
    out["button_multiband2448_off"] = square_text("24", False, 10)
    out["button_multiband2448_on"] = square_text("48", True, 10)
    out["knob"] = knob()
    out["faderhandle"] = fader_handle()
    out["plugin_logo"] = logo(128, 29, "FERROLITH", "#c8cbcf", 15)
    out["company_logo"] = logo(130, 24, "ORVELON", "#8a8e93", 12)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    dest = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(dest, exist_ok=True)
    for name, text in sorted(pictures().items()):
        with open(os.path.join(dest, name + ".svg"), "w", encoding="ascii") as f:
            f.write(text)
    print("%d pictures written to %s" % (len(pictures()), os.path.normpath(dest)))


if __name__ == "__main__":
    main()
