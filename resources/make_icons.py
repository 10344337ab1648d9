#!/usr/bin/env python3
"""Draws Velmora's icons and writes them as .ico files, plus enlarged previews as PNG.

padlock.ico  the program's own picture: a silver padlock with a yellow-and-black striped body,
             16, 20, 24, 32, 48, 64 and 128 px, 32 bpp with alpha, each a DIB with its AND mask.
window.ico   a plain window (title bar, frame, client area): 32 px at 1 bpp, 32 px at 4 bpp,
             16 px at 4 bpp.

Standard library only, and deterministic: the same script always writes the same bytes, so the
build can make the art instead of keeping binaries in the repository.

    make_icons.py OUT_DIR [PREVIEW_DIR]
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# Colours, as (r, g, b) or (r, g, b, a).

OUTLINE = (38, 40, 48)
YELLOW = (255, 201, 14)
BLACK = (28, 28, 30)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# A silver ramp: from the shadowed side of polished metal to its highlight. Brushed steel
# reads as "silver" only with a wide range, so the ends are darker and brighter than grey.
SILVER_RAMP = [
    (0.00, (88, 94, 104)),
    (0.35, (150, 156, 166)),
    (0.70, (206, 211, 219)),
    (0.90, (238, 241, 245)),
    (1.00, (255, 255, 255)),
]


def silver(t):
    t = clamp(t)
    for (t0, c0), (t1, c1) in zip(SILVER_RAMP, SILVER_RAMP[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return SILVER_RAMP[-1][1]


def _unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


# Light from the upper left and in front, as the shell's own icons are lit; the highlight sits
# where the surface faces halfway between the light and the viewer.
LIGHT = _unit((-0.45, -0.65, 0.62))
HALF = _unit((LIGHT[0], LIGHT[1], LIGHT[2] + 1.0))


def shade(nx, ny):
    """Brightness 0..1 of metal whose surface normal leans by (nx, ny) out of the picture plane."""
    nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
    diffuse = max(0.0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2])
    specular = max(0.0, nx * HALF[0] + ny * HALF[1] + nz * HALF[2]) ** 24
    return clamp(0.12 + 0.62 * diffuse + 0.5 * specular)


# ---------------------------------------------------------------------------------------------
# Geometry of the padlock, in pixels of each size. Every edge sits on a pixel boundary so that
# the outline comes out as whole pixels rather than a grey blur; the numbers are tuned per size
# for the same reason instead of being scaled from one master.

def arch(cx, cy, outer, width):
    """A shackle whose top is a half circle about (cx, cy)."""
    return (cx, cy - outer, outer, width, outer, outer - width)


GEOMETRY = {
    # body: left, top, right, bottom, corner radius; shackle: centre x, top, outer half width, bar
    # width, outer and inner corner radius; then the widths of the outline, the silver rim and
    # the dark line inside the rim, and the stripes' period and phase.
    #
    # The 32-px image is the 16-px one drawn twice as large, edge for edge. Besides Alt+Tab it is
    # what the notification area shows for the locked main window: the tray takes a window's big
    # icon and squeezes it to 16 px, and Wine does that by dropping every other pixel. Features
    # two pixels wide survive that whichever pixels are dropped, and the result is the hand-made
    # 16-px picture again. Its stripes are drawn per pixel for the same reason.
    32: dict(body=(0, 16, 32, 32, 4), shackle=(16, 0, 12, 8, 10, 0.5), outline=2.0, rim=2.0, inner=0.0,
             period=8.0, phase=-2.0, crisp_stripes=True),
    48: dict(body=(3, 21, 45, 46, 4), shackle=arch(24, 16, 15, 6), outline=1.0, rim=3.0, inner=1.0, period=9.0),
    64: dict(body=(4, 28, 60, 61, 6), shackle=arch(32, 21, 20, 8), outline=1.5, rim=4.0, inner=1.0, period=12.0),
    128: dict(body=(8, 56, 120, 122, 12), shackle=arch(64, 42, 40, 15), outline=2.5, rim=7.0, inner=2.0,
              period=23.0),
}


def box_sdf(px, py, box):
    """Signed distance to a rounded rectangle (negative inside) and its outward unit gradient."""
    left, top, right, bottom, r = box
    cx, cy = (left + right) / 2.0, (top + bottom) / 2.0
    hx, hy = (right - left) / 2.0 - r, (bottom - top) / 2.0 - r
    dx, dy = px - cx, py - cy
    sx, sy = (1.0 if dx >= 0 else -1.0), (1.0 if dy >= 0 else -1.0)
    qx, qy = abs(dx) - hx, abs(dy) - hy
    if qx > 0 and qy > 0:
        length = math.hypot(qx, qy)
        return length - r, (sx * qx / length, sy * qy / length)
    if qx > qy:
        return max(qx, 0.0) + min(max(qx, qy), 0.0) - r, (sx, 0.0)
    return max(qy, 0.0) + min(max(qx, qy), 0.0) - r, (0.0, sy)


def shackle_sdf(px, py, shackle):
    """Signed distance to the U-shaped bar, the position s across the bar (-1 at its inner edge,
    +1 at its outer edge) and the outward direction (ox, oy) there.

    The bar is what lies between two rounded boxes that share their centre line: with corner
    radii as large as the boxes are wide the top is a half circle, with smaller ones it is the
    squarer arch that small sizes need to keep a hole."""
    cx, top, outer, width, r_out, r_in = shackle
    bottom = top + 20 * outer  # the legs run down into the body, which covers their ends
    d_out, (ox, oy) = box_sdf(px, py, (cx - outer, top, cx + outer, bottom, r_out))
    inner = outer - width
    d_in, _ = box_sdf(px, py, (cx - inner, top + width, cx + inner, bottom, r_in))
    a, b = max(0.0, -d_out), max(0.0, d_in)
    s = (b - a) / (a + b) if a + b > 0 else 0.0
    return max(d_out, -d_in), s, (ox, oy)


def padlock_sample(px, py, g):
    """Colour (r, g, b, a) of one sample point."""
    body = g["body"]
    d, (gx, gy) = box_sdf(px, py, body)
    outline, rim = g["outline"], g["rim"]
    if d <= 0:
        inner = -d
        if inner < outline:
            return OUTLINE + (1.0,)
        if inner < outline + rim:
            # The rim is a bevel: its normal leans outward, most at the outer edge.
            lean = 0.75 * (1.0 - (inner - outline) / rim)
            return silver(shade(gx * lean, gy * lean)) + (1.0,)
        if inner < outline + rim + g["inner"]:
            return OUTLINE + (1.0,)
        left, top, right, bottom, _ = body
        if g.get("crisp_stripes"):
            px, py = math.floor(px) + 0.5, math.floor(py) + 0.5
        stripe = ((px - left) + (py - top) + g.get("phase", 0.0)) / g["period"]
        base = YELLOW if stripe - math.floor(stripe) < 0.5 else BLACK
        # A little darker towards the bottom, so the face looks like the front of a solid block.
        depth = (py - top) / (bottom - top)
        return mix(base, (0, 0, 0), 0.18 * depth) + (1.0,)
    d, s, (ox, oy) = shackle_sdf(px, py, g["shackle"])
    if d <= 0 and py < body[3]:
        if -d < outline:
            return OUTLINE + (1.0,)
        # A round bar: the normal turns with the position across it.
        s = clamp(s, -1.0, 1.0) * 0.92
        return silver(shade(ox * s, oy * s)) + (1.0,)
    return (0.0, 0.0, 0.0, 0.0)


def render(size, samples):
    """Supersampled picture: rows of (r, g, b, a) in 0..255, colour not premultiplied."""
    g = GEOMETRY[size]
    rows = []
    step = 1.0 / samples
    offsets = [(i + 0.5) * step for i in range(samples)]
    n = samples * samples
    for y in range(size):
        row = []
        for x in range(size):
            r = gg = b = a = 0.0
            for oy in offsets:
                for ox in offsets:
                    cr, cg, cb, ca = padlock_sample(x + ox, y + oy, g)
                    r += cr * ca
                    gg += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(gg / a), round(b / a), round(255 * a / n)))
        rows.append(row)
    return rows


# At 16 px a drawn picture gives a blur where a padlock should be, so this one is placed pixel by
# pixel: an outline all round (the tray may be light grey, where silver alone would vanish),
# a shackle two pixels thick with a clear hole, and stripes two pixels wide.
PADLOCK_16 = [
    ".....kkkkkk.....",
    "....kWWLLLLk....",
    "...kWLMMMMLDk...",
    "..kWLkkkkkkLDk..",
    "..kLMk....kLDk..",
    "..kLMk....kLDk..",
    "..kLMk....kLDk..",
    "..kLMk....kLDk..",
    ".kkkkkkkkkkkkkk.",
    "kWWLLLLLLLLLLLMk",
    "kLssssssssssssDk",
    "kLssssssssssssDk",
    "kLssssssssssssDk",
    "kLssssssssssssDk",
    "kMDDDDDDDDDDDDDk",
    ".kkkkkkkkkkkkkk.",
]
PADLOCK_16_COLOURS = {
    ".": (0, 0, 0, 0),
    "k": OUTLINE + (255,),
    "W": (246, 248, 251, 255),
    "L": (206, 211, 219, 255),
    "M": (160, 166, 176, 255),
    "D": (108, 114, 124, 255),
    "Y": YELLOW + (255,),
    "b": BLACK + (255,),
}


def from_pixel_art(art, colours):
    assert all(len(line) == len(art) for line in art), "pixel art must be square"
    # "s" is the striped face: diagonal bands two pixels wide, the same slant as the larger sizes.
    return [[colours[c] if c != "s" else colours["Y" if (x + y) % 4 < 2 else "b"] for x, c in enumerate(line)]
            for y, line in enumerate(art)]


PADLOCK_SIZES = (16, 20, 24, 32, 48, 64, 128)


def padlock_art(n):
    """The 16-px picture's construction at another small size, pixel by pixel as it is: the
    system's small icon is 20 px at 120 DPI and 24 px at 144 DPI, where a drawn picture would blur
    just as at 16 and a 16-px one stretched would smear. One-pixel outline, bars and stripes
    scaled to whole pixels."""
    scale = n / 16
    w = int(2 * scale + 0.5)        # the shackle's bar, outline not counted
    left = int(2 * scale + 0.5)     # the shackle's outer outline column
    right = n - 1 - left
    body_top = int(8 * scale + 0.5)
    band = int(2 * scale + 0.5)     # stripe width
    grid = [["."] * n for _ in range(n)]

    def put(y, x, c):
        grid[y][x] = c

    # The arch: three rows closing over the hole.
    for x in range(left + 3, right - 2):
        put(0, x, "k")
    put(1, left + 2, "k")
    put(1, right - 2, "k")
    fill = list(range(left + 3, right - 2))
    for i, x in enumerate(fill):
        put(1, x, "W" if i < 2 else "L")
    put(2, left + 1, "k")
    put(2, right - 1, "k")
    fill = list(range(left + 2, right - 1))
    for i, x in enumerate(fill):
        put(2, x, "W" if i == 0 else "L" if i == 1 or i == len(fill) - 2 else "D" if i == len(fill) - 1 else "M")
    # The legs, down to the body; the first row also closes the hole's top.
    for y in range(3, body_top):
        put(y, left, "k")
        put(y, right, "k")
        for i in range(w):
            put(y, left + 1 + i, ("W" if i == 0 else "L") if y == 3 else ("L" if i < w - 1 else "M"))
            put(y, right - 1 - i, "D" if i < w - 1 else "L")
        put(y, left + w + 1, "k")
        put(y, right - w - 1, "k")
        if y == 3:
            for x in range(left + w + 1, right - w):
                put(y, x, "k")
    # The body.
    for x in range(1, n - 1):
        put(body_top, x, "k")
        put(n - 1, x, "k")
    for y in range(body_top + 1, n - 1):
        put(y, 0, "k")
        put(y, n - 1, "k")
        for x in range(1, n - 1):
            if y == body_top + 1:
                c = "W" if x < 3 else "M" if x == n - 2 else "L"
            elif y == n - 2:
                c = "M" if x == 1 else "D"
            else:
                c = "L" if x == 1 else "D" if x == n - 2 else "Y" if (x + y) % (2 * band) < band else "b"
            put(y, x, c)
    return ["".join(row) for row in grid]


def padlock_images():
    images = {16: from_pixel_art(PADLOCK_16, PADLOCK_16_COLOURS)}
    for size in (20, 24):
        images[size] = from_pixel_art(padlock_art(size), PADLOCK_16_COLOURS)
    for size in (32, 48, 64, 128):
        images[size] = render(size, 6 if size <= 48 else 4)
    return [images[s] for s in PADLOCK_SIZES]


# ---------------------------------------------------------------------------------------------
# The plain window picture, in the standard 16-colour palette.

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
V_BLACK, V_NAVY, V_SILVER, V_GREY, V_WHITE = 0, 4, 7, 8, 15


def window_picture(size, mono):
    """Palette indices (None = transparent) of a window: frame, title bar with a close box, client."""
    top, bottom = (2, 29) if size == 32 else (1, 14)
    left, right = (1, 30) if size == 32 else (0, 15)
    title = 7 if size == 32 else 4  # rows of the title bar, frame included
    pix = [[None] * size for _ in range(size)]
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            if mono:
                colour = 0 if edge or y < top + title else 1
            elif edge:
                colour = V_BLACK
            elif y < top + title:
                colour = V_NAVY
            else:
                colour = V_WHITE
            pix[y][x] = colour
    # A close box at the right end of the title bar, so the picture reads as a window and not as
    # a flag.
    box = 4 if size == 32 else 2
    bx, by = right - 1 - box, top + (title - box) // 2
    for y in range(by, by + box):
        for x in range(bx, bx + box):
            pix[y][x] = 1 if mono else V_SILVER
    if size == 32:
        # A grey shadow under the title bar separates it from the client area in colour.
        if not mono:
            for x in range(left + 1, right):
                pix[top + title][x] = V_GREY
        # Two lines of "text" in the client area.
        for y, length in ((top + title + 4, 16), (top + title + 8, 11)):
            for x in range(left + 4, left + 4 + length):
                pix[y][x] = 0 if mono else V_GREY
    return pix


# ---------------------------------------------------------------------------------------------
# ICO writing. Every image is a DIB: BITMAPINFOHEADER with the height doubled for the mask,
# the palette if any, the colour rows bottom-up, then the 1-bit AND mask bottom-up. Rows are
# padded to four bytes.


def _row_bytes(width, bpp):
    return ((width * bpp + 31) // 32) * 4


def _and_mask(transparent):
    size = len(transparent)
    stride = _row_bytes(size, 1)
    out = bytearray()
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            if transparent[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def dib_32(rgba):
    size = len(rgba)
    colour = bytearray()
    for y in reversed(range(size)):
        for r, g, b, a in rgba[y]:
            # Fully clear pixels get black colour bits so that no stray colour shows where the
            # mask alone decides.
            colour += bytes((b, g, r, a)) if a else b"\0\0\0\0"
    # The mask is only read where the alpha channel is not, so it takes the nearest 1-bit shape.
    mask = _and_mask([[a < 128 for (_, _, _, a) in row] for row in rgba])
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + mask


def dib_indexed(pix, bpp, palette):
    size = len(pix)
    stride = _row_bytes(size, bpp)
    colour = bytearray()
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            v = pix[y][x] or 0
            bit = x * bpp
            row[bit // 8] |= v << (8 - bpp - bit % 8)
        colour += row
    mask = _and_mask([[v is None for v in row] for row in pix])
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bpp, 0, len(colour) + len(mask), 0, 0,
                         len(palette), 0)
    return header + pal + bytes(colour) + mask


def ico(images):
    """images: list of (size, bpp, colour count, dib bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bpp, colours, dib in images:
        # 256 and more would be written as 0; the largest here is 128.
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bpp, len(dib), offset)
        offset += len(dib)
    return out + b"".join(dib for *_, dib in images)


# ---------------------------------------------------------------------------------------------
# PNG previews, enlarged nearest-neighbour, on backgrounds the icons meet: a checkerboard (the
# alpha channel), Wine's grey task bar and a dark task bar.


def png(width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def preview(images, cell=256, gap=16):
    backgrounds = [None, (192, 192, 192), (32, 32, 32)]
    actual_strip = max(len(img) for img in images) + gap
    width = gap + len(images) * (cell + gap)
    height = gap + len(backgrounds) * (cell + gap) + actual_strip
    canvas = [[(255, 255, 255)] * width for _ in range(height)]

    def put(img, x0, y0, scale, bg):
        for y in range(len(img) * scale):
            for x in range(len(img) * scale):
                r, g, b, a = img[y // scale][x // scale]
                if bg is None:
                    back = (204, 204, 204) if ((x // 8 + y // 8) % 2) else (255, 255, 255)
                else:
                    back = bg
                t = a / 255.0
                canvas[y0 + y][x0 + x] = tuple(round(c0 + (c1 - c0) * t) for c0, c1 in zip(back, (r, g, b)))

    for row, bg in enumerate(backgrounds):
        for col, img in enumerate(images):
            scale = cell // len(img)
            x0 = gap + col * (cell + gap) + (cell - scale * len(img)) // 2
            y0 = gap + row * (cell + gap) + (cell - scale * len(img)) // 2
            put(img, x0, y0, scale, bg)
    # And once at their true size on the grey bar, as a person sees them.
    y0 = gap + len(backgrounds) * (cell + gap)
    for x in range(width):
        for y in range(y0 - gap // 2, height):
            canvas[y][x] = (192, 192, 192)
    for col, img in enumerate(images):
        put(img, gap + col * (cell + gap), y0, 1, (192, 192, 192))
    return png(width, height, [[c for px in row for c in px] for row in canvas])


def window_as_rgba(pix, mono):
    colours = [(0, 0, 0), (255, 255, 255)] if mono else VGA16
    return [[(0, 0, 0, 0) if v is None else colours[v] + (255,) for v in row] for row in pix]


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    out_dir = argv[1]
    preview_dir = argv[2] if len(argv) == 3 else None

    padlocks = padlock_images()
    padlock_ico = ico([(len(img), 32, 0, dib_32(img)) for img in padlocks])

    windows = [(32, True), (32, False), (16, False)]
    pictures = [window_picture(size, mono) for size, mono in windows]
    window_ico = ico([
        (size, 1 if mono else 4, 2 if mono else 16,
         dib_indexed(pix, 1, [(0, 0, 0), (255, 255, 255)]) if mono else dib_indexed(pix, 4, VGA16))
        for (size, mono), pix in zip(windows, pictures)
    ])

    os.makedirs(out_dir, exist_ok=True)
    for name, data in (("padlock.ico", padlock_ico), ("window.ico", window_ico)):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    if preview_dir:
        os.makedirs(preview_dir, exist_ok=True)
        with open(os.path.join(preview_dir, "padlock-preview.png"), "wb") as f:
            f.write(preview(padlocks))
        window_rgba = [window_as_rgba(pix, mono) for (_, mono), pix in zip(windows, pictures)]
        with open(os.path.join(preview_dir, "window-preview.png"), "wb") as f:
            f.write(preview(window_rgba, cell=128))


if __name__ == "__main__":
    main(sys.argv)
