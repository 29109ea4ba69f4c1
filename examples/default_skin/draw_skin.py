#!/usr/bin/env python3
"""Draws the example patches' skin pictures into this folder.

    python3 examples/default_skin/draw_skin.py

background.png      the 16-voice panel: a header with the name and three
                    wells for the knobs (their places are those of
                    default_instrument.json)
background_64.png   the 64-voice variant's panel: the same with "64 VOICES"
                    (its knobs are at the same places)
filter_background.png  the filter effect's panel: a header with the effect's
                    name and two wells for its knobs (places of
                    filter_effect.json)
knob_med.png        the knob's film strip, 41 frames of 44 x 44 stacked
                    from the lowest position to the highest

A one-off: the build does not run it; the pictures it wrote are committed.
Only the standard library is used, so the output is the same everywhere.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, rows):
    """rows: height lists of width (r, g, b, a) tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


# --- the panel ---------------------------------------------------------------

PANEL_TOP = hex_colour("2d323a")
PANEL_BOTTOM = hex_colour("1c1f24")
HEADER_TOP = hex_colour("3b424d")
HEADER_BOTTOM = hex_colour("30363f")
HEADER_LIGHT = hex_colour("56606d")
HEADER_SHADE = hex_colour("14171b")
WELL = hex_colour("22262c")
WELL_SHADE = hex_colour("121418")
WELL_LIGHT = hex_colour("3c434d")
LETTERS = hex_colour("dfe4ea")
LETTERS_DIM = hex_colour("9aa3ae")
HEADER_HEIGHT = 32

# 5 x 7 letters, drawn twice their size.
GLYPHS = {
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "1": ["..#", ".##", "..#", "..#", "..#", "..#", "..#"],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    " ": ["..", "..", "..", "..", "..", "..", ".."],
}


def text_width(text, scale):
    return sum((len(GLYPHS[c][0]) + 1) * scale for c in text) - scale


def draw_text(pixels, text, x, y, scale, colour):
    for c in text:
        glyph = GLYPHS[c]
        for gy, line in enumerate(glyph):
            for gx, dot in enumerate(line):
                if dot != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        pixels[y + gy * scale + dy][x + gx * scale + dx] = colour
        x += (len(glyph[0]) + 1) * scale


def inside_rounded(x, y, left, top, right, bottom, radius):
    """Whether pixel (x, y) lies in the rounded rectangle [left, right) x [top, bottom)."""
    cx = min(max(x + 0.5, left + radius), right - radius)
    cy = min(max(y + 0.5, top + radius), bottom - radius)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius


def draw_well(pixels, left, top, right, bottom):
    """A recessed rounded place, shaded at its top left and lit at its bottom right."""
    radius = 7
    for y in range(top, bottom):
        for x in range(left, right):
            if not inside_rounded(x, y, left, top, right, bottom, radius):
                continue
            if not inside_rounded(x, y, left + 1, top + 1, right, bottom, radius - 1):
                pixels[y][x] = WELL_SHADE
            elif not inside_rounded(x, y, left, top, right - 1, bottom - 1, radius - 1):
                pixels[y][x] = WELL_LIGHT
            else:
                pixels[y][x] = WELL


def draw_panel(width, height, wells, right_text, left_text="CORVALUNE"):
    pixels = []
    for y in range(height):
        if y < HEADER_HEIGHT:
            colour = mix(HEADER_TOP, HEADER_BOTTOM, y / (HEADER_HEIGHT - 1))
        else:
            colour = mix(PANEL_TOP, PANEL_BOTTOM, (y - HEADER_HEIGHT) / max(1, height - HEADER_HEIGHT - 1))
        pixels.append([colour] * width)
    pixels[0] = [HEADER_LIGHT] * width
    pixels[HEADER_HEIGHT - 1] = [HEADER_SHADE] * width
    draw_text(pixels, left_text, 14, 9, 2, LETTERS)
    draw_text(pixels, right_text, width - 14 - text_width(right_text, 1), 13, 1, LETTERS_DIM)
    for well in wells:
        draw_well(pixels, *well)
    return [[(r, g, b, 255) for r, g, b in row] for row in pixels]


# --- the knob ----------------------------------------------------------------

KNOB_SIZE = 44
# Few enough to keep the patch quick to load (every frame is decoded when
# it loads), enough for a step of under 7 degrees.
KNOB_FRAMES = 41
SWEEP = math.radians(270)
BODY_RADIUS = 14.5
RING_INNER, RING_OUTER = 17.0, 20.75
BODY_LIGHT = hex_colour("5a626e")
BODY_DARK = hex_colour("262a31")
BODY_RIM = hex_colour("111316")
TRACK = hex_colour("15181c")
LIT = hex_colour("f2a33a")
POINTER = hex_colour("f4f6f8")
SUPERSAMPLE = 4


def knob_sample(px, py, angle):
    """The colour and coverage of one sub-pixel point of the knob pointing at angle
    (radians clockwise from straight up)."""
    dx, dy = px - KNOB_SIZE / 2, py - KNOB_SIZE / 2
    r = math.hypot(dx, dy)
    if r <= BODY_RADIUS:
        # The pointer: a bar from near the centre to the rim.
        ux, uy = math.sin(angle), -math.cos(angle)
        along = dx * ux + dy * uy
        across = abs(dx * uy - dy * ux)
        if 4.5 <= along <= BODY_RADIUS - 2.25 and across <= 1.3:
            return POINTER, 1.0
        if r > BODY_RADIUS - 1.2:
            return BODY_RIM, 1.0
        # Lit from the top left.
        t = min(1.0, max(0.0, 0.5 + (dx + dy) / (2.6 * BODY_RADIUS)))
        return mix(BODY_LIGHT, BODY_DARK, t), 1.0
    if RING_INNER <= r <= RING_OUTER:
        a = math.atan2(dx, -dy)  # clockwise from up, -pi..pi
        start = -SWEEP / 2
        if a < start or a > SWEEP / 2:
            return None, 0.0
        return (LIT if a <= angle and angle > start else TRACK), 1.0
    return None, 0.0


def draw_knob_frame(position):
    angle = -SWEEP / 2 + SWEEP * position
    rows = []
    n = SUPERSAMPLE * SUPERSAMPLE
    for y in range(KNOB_SIZE):
        row = []
        for x in range(KNOB_SIZE):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    colour, c = knob_sample(x + (sx + 0.5) / SUPERSAMPLE, y + (sy + 0.5) / SUPERSAMPLE, angle)
                    if c:
                        cover += c
                        for i in range(3):
                            acc[i] += colour[i] * c
            if cover == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(v / cover) for v in acc) + (round(255 * cover / n),))
        rows.append(row)
    return rows


def main():
    # Three wells of 100 x 98 at 120-pixel steps: the knobs' faces sit in them.
    wells = [(10 + 120 * i, 42, 110 + 120 * i, 140) for i in range(3)]
    write_png(os.path.join(HERE, "background.png"), 360, 150, draw_panel(360, 150, wells, "16 VOICES"))
    write_png(os.path.join(HERE, "background_64.png"), 360, 150, draw_panel(360, 150, wells, "64 VOICES"))
    write_png(os.path.join(HERE, "filter_background.png"), 240, 150,
              draw_panel(240, 150, wells[:2], "CORVALUNE", left_text="FILTER"))
    strip = []
    for frame in range(KNOB_FRAMES):
        strip += draw_knob_frame(frame / (KNOB_FRAMES - 1))
    write_png(os.path.join(HERE, "knob_med.png"), KNOB_SIZE, KNOB_SIZE * KNOB_FRAMES, strip)


if __name__ == "__main__":
    main()
