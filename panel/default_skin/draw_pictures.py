#!/usr/bin/env python3
"""Draws the built-in default skin's pictures into this folder, each with its
metadata file (the picture's name with ".txt", as in a skins folder).

    python3 panel/default_skin/draw_pictures.py

led.png            a lamp: off, on (12 x 12 frames), for display only
button.png         the drum steps' latch: off, on (14 x 14 frames)
button_sm.png      the small latch of switches and the slide step (12 x 12)
arrow_left.png     the previous-program button: up, pressed (12 x 12)
arrow_right.png    the next-program button: up, pressed (12 x 12)
drop_down.png      the program list's button: up, pressed (12 x 12)
knob_med.png       a knob, 41 frames of 32 x 32 from lowest to highest
knob_sm.png        a small knob, 31 frames of 20 x 20
switch_rotary.png  a pointer all the way round, 36 frames of 24 x 24
vslider_med.png    a vertical track (14 x 60) with its handle below it
hslider_med.png    a horizontal track (60 x 14) with its handle right of it
bar_graph1.png     a meter of 15 segments: lit, then dark (8 x 60 frames)
lines.png          a panel group's frame: corners, edge and line ends

They read on the white panel of a patch without a skin and on a dark
background alike: every picture has a dark outline. A one-off: the build
does not run it; the pictures it wrote are committed and built into the
library. Only the standard library is used, so the output is the same
everywhere.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (0, 0, 0, 0)
SUPERSAMPLE = 4


def write_png(name, width, height, rows, metadata):
    """rows: height lists of width (r, g, b, a) tuples."""
    assert len(rows) == height and all(len(r) == width for r in rows), name
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))
    with open(os.path.join(HERE, name + ".txt"), "w", newline="\n") as f:
        f.write(metadata)


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def render(width, height, sample):
    """Pixels from sample(x, y) -> (colour, coverage) over sub-pixel points."""
    rows = []
    n = SUPERSAMPLE * SUPERSAMPLE
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    colour, c = sample(x + (sx + 0.5) / SUPERSAMPLE, y + (sy + 0.5) / SUPERSAMPLE)
                    if c:
                        cover += c
                        for i in range(3):
                            acc[i] += colour[i] * c
            if cover == 0:
                row.append(CLEAR)
            else:
                row.append(tuple(round(v / cover) for v in acc) + (round(255 * cover / n),))
        rows.append(row)
    return rows


OUTLINE = hex_colour("1e2228")
FACE_LIGHT = hex_colour("e4e7eb")
FACE_DARK = hex_colour("a7adb6")
PRESSED_LIGHT = hex_colour("9aa1ab")
PRESSED_DARK = hex_colour("c9ced5")
LIT_LIGHT = hex_colour("ffd08a")
LIT_DARK = hex_colour("e8891e")
MARK = hex_colour("2a2f37")
MARK_PRESSED = hex_colour("101317")


def rounded_box(size, margin, radius, top, bottom):
    """A square with an outline, its face shaded from top to bottom."""
    left, right = margin, size - margin

    def sample(px, py):
        cx = min(max(px, left + radius), right - radius)
        cy = min(max(py, left + radius), right - radius)
        d = math.hypot(px - cx, py - cy)
        if d > radius:
            return None, 0.0
        if d > radius - 1.0:
            return OUTLINE, 1.0
        return mix(top, bottom, (py - left) / (right - left)), 1.0

    return sample


def box_strip(size, margin, radius, faces, mark=None):
    rows = []
    for i, (top, bottom) in enumerate(faces):
        box = rounded_box(size, margin, radius, top, bottom)
        if mark:
            m = mark(i)

            def sample(px, py, box=box, m=m):
                colour, c = box(px, py)
                if c and m(px, py):
                    return (MARK_PRESSED if i else MARK), 1.0
                return colour, c

            rows += render(size, size, sample)
        else:
            rows += render(size, size, box)
    return rows


def triangle(points):
    """Whether a point lies in the triangle of three (x, y) corners."""

    def inside(px, py):
        signs = []
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            signs.append((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0) >= 0)
        return all(signs) or not any(signs)

    return inside


def lamp(size):
    off = (hex_colour("6e1c16"), hex_colour("3a0e0b"))
    on = (hex_colour("ffb4a0"), hex_colour("f03a1e"))
    rows = []
    centre, radius = size / 2, size / 2 - 0.5
    for light, dark in (off, on):

        def sample(px, py, light=light, dark=dark):
            d = math.hypot(px - centre, py - centre)
            if d > radius:
                return None, 0.0
            if d > radius - 1.2:
                return OUTLINE, 1.0
            # Lit from the top left.
            h = math.hypot(px - centre + 1.8, py - centre + 1.8)
            return mix(light, dark, h / (radius * 1.3)), 1.0

        rows += render(size, size, sample)
    return rows


KNOB_LIGHT = hex_colour("8a929e")
KNOB_DARK = hex_colour("3a3f47")
KNOB_TRACK = hex_colour("b9bec6")
KNOB_LIT = hex_colour("e8891e")
POINTER = hex_colour("f4f6f8")


def knob_frame(size, position, sweep, ring):
    """A knob pointing at position (0..1) of its sweep, with its value ring when ring."""
    centre = size / 2
    body = size / 2 - (4.0 if ring else 1.0)
    ring_inner, ring_outer = body + 1.0, size / 2 - 0.5
    angle = -sweep / 2 + sweep * position if ring else sweep * position

    def sample(px, py):
        dx, dy = px - centre, py - centre
        r = math.hypot(dx, dy)
        if r <= body:
            ux, uy = math.sin(angle), -math.cos(angle)
            along = dx * ux + dy * uy
            across = abs(dx * uy - dy * ux)
            if body * 0.3 <= along <= body - 1.6 and across <= max(0.9, size / 32):
                return POINTER, 1.0
            if r > body - 1.0:
                return OUTLINE, 1.0
            t = 0.5 + (dx + dy) / (2.6 * body)
            return mix(KNOB_LIGHT, KNOB_DARK, t), 1.0
        if ring and ring_inner <= r <= ring_outer:
            a = math.atan2(dx, -dy)
            if a < -sweep / 2 or a > sweep / 2:
                return None, 0.0
            return (KNOB_LIT if a <= angle and position > 0 else KNOB_TRACK), 1.0
        return None, 0.0

    return render(size, size, sample)


def knob(name, size, frames):
    strip = []
    for i in range(frames):
        strip += knob_frame(size, i / (frames - 1), math.radians(270), True)
    write_png(name, size, size * frames, strip,
              "type knob\nframe_size %d %d\nmouse_response vertical\n" % (size, size))


def slider(name, length, thick, handle, vertical):
    """The track, then the handle beside it (below when vertical, right of it when not)."""
    groove = hex_colour("2b3038")
    groove_light = hex_colour("5b626d")

    def track(px, py):
        a, b = (px, py) if vertical else (py, px)  # a across, b along
        mid = thick / 2
        if abs(a - mid) <= 2.0 and 2.0 <= b <= length - 2.0:
            return (groove if abs(a - mid) <= 1.0 else groove_light), 1.0
        return None, 0.0

    def grip(px, py):
        a, b = (px, py) if vertical else (py, px)
        if not (0.5 <= a <= thick - 0.5 and 0.5 <= b <= handle - 0.5):
            return None, 0.0
        if a < 1.5 or a > thick - 1.5 or b < 1.5 or b > handle - 1.5:
            return OUTLINE, 1.0
        if abs(b - handle / 2) < 0.6:
            return MARK, 1.0
        return mix(FACE_LIGHT, FACE_DARK, b / handle), 1.0

    if vertical:
        rows = render(thick, length, track) + render(thick, handle, grip)
        write_png(name, thick, length + handle, rows,
                  "type slider\nframe_size %d %d\norientation vertical\nhandle_rect 0 %d %d %d\n"
                  "handle_range 0 %d\n" % (thick, length, length, thick, length + handle, length - handle))
    else:
        t = render(length, thick, track)
        g = render(handle, thick, grip)
        rows = [t[y] + g[y] for y in range(thick)]
        write_png(name, length + handle, thick, rows,
                  "type slider\nframe_size %d %d\norientation horizontal\nhandle_rect %d 0 %d %d\n"
                  "handle_range 0 %d\n" % (length, thick, length, length + handle, thick, length - handle))


def bar_graph(name, width, segments, pitch):
    """Segments of pitch pixels from the bottom up, a pixel row apart; green,
    then amber, then red at the top."""
    height = segments * pitch
    green, amber, red = hex_colour("3fd14a"), hex_colour("f2c23a"), hex_colour("f0402a")
    frames = []
    for lit in (True, False):
        rows = []
        for y in range(height):
            k = (height - 1 - y) // pitch  # segment, from the bottom
            gap = (height - 1 - y) % pitch == pitch - 1
            colour = green if k < segments * 0.6 else amber if k < segments * 0.85 else red
            if not lit:
                colour = mix(colour, OUTLINE, 0.75)
            row = []
            for x in range(width):
                if x == 0 or x == width - 1 or gap:
                    row.append(OUTLINE + (255,))
                else:
                    row.append(colour + (255,))
            rows.append(row)
        frames += rows
    write_png(name, width, height * 2, frames,
              "type bargraph\nframe_size %d %d\nsegment_count %d\nsegment 1 %d\n"
              % (width, height, segments - 1, pitch))


def lines(name, block, thick, end):
    """A panel group's frame: the four corners of a rounded frame (quarters one
    pixel apart in the block), the top edge piece below them (its first and
    last end pixels the line's ends either side of a title) and the side
    piece right of them."""
    size = block + thick
    colour = hex_colour("5c6472") + (255,)
    half = block // 2
    radius = half - 0.5
    rows = [[CLEAR] * size for _ in range(size)]

    def corner(qx, qy):
        # The quarter's own corner of the frame: (0, 0) top left, ... its
        # lines lie along the quarter's outer edges.
        def sample(px, py):
            cx = radius if qx == 0 else half - radius
            cy = radius if qy == 0 else half - radius
            inx = px < cx if qx == 0 else px > cx
            iny = py < cy if qy == 0 else py > cy
            if inx and iny:
                d = math.hypot(px - cx, py - cy)
                return (colour[:3], 1.0) if radius - thick <= d <= radius else (None, 0.0)
            edge_x = px if qx == 0 else half - px
            edge_y = py if qy == 0 else half - py
            if inx and edge_x <= thick:
                return colour[:3], 1.0
            if iny and edge_y <= thick:
                return colour[:3], 1.0
            return None, 0.0

        return render(half, half, sample)

    for qx in (0, 1):
        for qy in (0, 1):
            q = corner(qx, qy)
            for y in range(half):
                for x in range(half):
                    rows[qy * (half + 1) + y][qx * (half + 1) + x] = q[y][x]
    # The top edge piece: along x, thick rows; its end pixels fade out.
    for y in range(block, size):
        for x in range(block):
            if x < end:
                a = round(255 * (x + 1) / (end + 1))
            elif x >= block - end:
                a = round(255 * (block - x) / (end + 1))
            else:
                a = 255
            rows[y][x] = colour[:3] + (a,)
    # The side piece: along y, thick columns.
    for y in range(block):
        for x in range(block, size):
            rows[y][x] = colour
    write_png(name, size, size, rows, "frame_size %d %d\nline_end_length %d\n" % (block, block, end))


def main():
    lamp_rows = lamp(12)
    write_png("led", 12, 24, lamp_rows, "type knob\nframe_size 12 12\n")
    write_png("button", 14, 28, box_strip(14, 1, 3, [(FACE_LIGHT, FACE_DARK), (LIT_LIGHT, LIT_DARK)]),
              "type knob\nframe_size 14 14\nmouse_response click\n")
    write_png("button_sm", 12, 24, box_strip(12, 1, 2.5, [(FACE_LIGHT, FACE_DARK), (LIT_LIGHT, LIT_DARK)]),
              "type knob\nframe_size 12 12\nmouse_response click\n")
    faces = [(FACE_LIGHT, FACE_DARK), (PRESSED_LIGHT, PRESSED_DARK)]
    left = triangle([(7.8, 3.0), (7.8, 9.0), (3.6, 6.0)])
    right = triangle([(4.2, 3.0), (4.2, 9.0), (8.4, 6.0)])
    down = triangle([(3.0, 4.6), (9.0, 4.6), (6.0, 8.4)])
    for name, mark in (("arrow_left", left), ("arrow_right", right), ("drop_down", down)):
        write_png(name, 12, 24, box_strip(12, 0, 2.5, faces, lambda i, m=mark: m),
                  "type knob\nframe_size 12 12\nmouse_response click\n")
    knob("knob_med", 32, 41)
    knob("knob_sm", 20, 31)
    rotary = []
    for i in range(36):
        rotary += knob_frame(24, i / 36, 2 * math.pi, False)
    write_png("switch_rotary", 24, 24 * 36, rotary, "type knob\nframe_size 24 24\nmouse_response rotary\n")
    slider("vslider_med", 60, 14, 10, True)
    slider("hslider_med", 60, 14, 10, False)
    bar_graph("bar_graph1", 8, 15, 4)
    lines("lines", 11, 2, 2)


if __name__ == "__main__":
    main()
