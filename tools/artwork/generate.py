#!/usr/bin/python3
"""Draws the editor's 24 panel images and writes them into resources/.

Everything is procedural: gradient noise, cellular noise, signed-distance shapes
and a height-map light from the top left. Every random choice comes from a fixed
seed, so two runs write byte-identical files.

    /usr/bin/python3 tools/artwork/generate.py [--out DIR] [--only NAME ...]

Needs numpy and PIL (Debian: python3-numpy, python3-pil). The build does not run
this; the PNGs it writes are committed.
"""

import argparse
import math
import multiprocessing
import os
import sys

import numpy as np
from PIL import Image

F32 = np.float32
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


# --------------------------------------------------------------------------------------
# Small maths helpers


def colour(hex_text):
    """'#rrggbb' as a float RGB triple."""
    h = hex_text.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], dtype=F32)


def lerp(a, b, t):
    """Linear blend; a per-pixel t blends colour images or triples channel by channel."""
    t = np.asarray(t, dtype=F32)
    if t.ndim >= 2 and max(np.ndim(a), np.ndim(b)) > t.ndim or (t.ndim >= 1 and 1 in (np.ndim(a), np.ndim(b))):
        t = t[..., None]
    return (a + (b - a) * t).astype(F32)


def smoothstep(e0, e1, v):
    t = np.clip((v - e0) / (e1 - e0), 0.0, 1.0)
    return (t * t * (3.0 - 2.0 * t)).astype(F32)


def gauss(v, sigma):
    return np.exp(-0.5 * (v / sigma) ** 2).astype(F32)


# --------------------------------------------------------------------------------------
# Noise


class Perlin:
    """2-D gradient noise with a 1024-cell period; roughly -1..1."""

    SIZE = 1024

    def __init__(self, seed):
        rng = np.random.default_rng(seed)
        p = rng.permutation(self.SIZE).astype(np.int64)
        self.perm = np.concatenate([p, p])
        angles = rng.uniform(0.0, 2.0 * math.pi, self.SIZE)
        self.gx = np.cos(angles).astype(F32)
        self.gy = np.sin(angles).astype(F32)

    def __call__(self, x, y):
        m = self.SIZE - 1
        x0 = np.floor(x)
        y0 = np.floor(y)
        fx = (x - x0).astype(F32)
        fy = (y - y0).astype(F32)
        xi = x0.astype(np.int64) & m
        yi = y0.astype(np.int64) & m
        xj = (xi + 1) & m
        yj = (yi + 1) & m
        p = self.perm

        def corner(ix, iy, dx, dy):
            h = p[p[ix] + iy]
            return self.gx[h] * dx + self.gy[h] * dy

        u = fx * fx * fx * (fx * (fx * 6 - 15) + 10)
        v = fy * fy * fy * (fy * (fy * 6 - 15) + 10)
        a = corner(xi, yi, fx, fy)
        b = corner(xj, yi, fx - 1, fy)
        c = corner(xi, yj, fx, fy - 1)
        d = corner(xj, yj, fx - 1, fy - 1)
        top = a + (b - a) * u
        bottom = c + (d - c) * u
        return ((top + (bottom - top) * v) * 1.6).astype(F32)


def fbm(seed, x, y, octaves=5, gain=0.5, lacunarity=2.03):
    """Fractal sum of gradient noise; its standard deviation is about 0.45."""
    noise = Perlin(seed)
    total = np.zeros(np.shape(x), dtype=F32)
    amp, freq, norm = 1.0, 1.0, 0.0
    for i in range(octaves):
        ox, oy = 37.1 * i + 11.3, 53.7 * i + 7.9
        total += amp * noise(x * freq + ox, y * freq + oy)
        norm += amp
        amp *= gain
        freq *= lacunarity
    return total * F32(2.2 / norm)


def voronoi(seed, x, y, cell):
    """Distances to the nearest and second-nearest feature point of a jittered grid."""
    rng = np.random.default_rng(seed)
    jitter = rng.uniform(0.08, 0.92, (256, 256, 2)).astype(F32)
    ids = rng.uniform(0.0, 1.0, (256, 256)).astype(F32)
    gx = (x / cell).astype(F32)
    gy = (y / cell).astype(F32)
    ix = np.floor(gx).astype(np.int64)
    iy = np.floor(gy).astype(np.int64)
    f1 = np.full(np.shape(x), 9.0, dtype=F32)
    f2 = np.full(np.shape(x), 9.0, dtype=F32)
    nearest = np.zeros(np.shape(x), dtype=F32)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            cx = (ix + dx) & 255
            cy = (iy + dy) & 255
            px = ix + dx + jitter[cy, cx, 0]
            py = iy + dy + jitter[cy, cx, 1]
            d = np.hypot(gx - px, gy - py).astype(F32)
            closer = d < f1
            f2 = np.where(closer, f1, np.minimum(f2, d))
            nearest = np.where(closer, ids[cy, cx], nearest)
            f1 = np.where(closer, d, f1)
    return f1 * cell, f2 * cell, nearest


def box_blur(a, radius, axis):
    if radius <= 0:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (radius + 1, radius)
    p = np.pad(a, pad, mode="edge")
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * radius + 1, 2 * radius + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * radius + 1)).astype(F32)


def blur(a, sigma):
    """Gaussian blur approximated by three box passes per axis."""
    if sigma <= 0.3:
        return a.astype(F32)
    r = max(1, int(round(math.sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0 - 0.5)))
    out = a.astype(F32)
    for axis in (0, 1):
        for _ in range(3):
            out = box_blur(out, r, axis)
    return out


# --------------------------------------------------------------------------------------
# Signed distances (negative inside), in output pixels


def sd_circle(x, y, cx, cy, r):
    return (np.hypot(x - cx, y - cy) - r).astype(F32)


def sd_round_rect(x, y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
    hx, hy = (x1 - x0) * 0.5 - r, (y1 - y0) * 0.5 - r
    qx = np.abs(x - cx) - hx
    qy = np.abs(y - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return (outside + inside - r).astype(F32)


def sd_segment(x, y, ax, ay, bx, by):
    """Distance to a line segment (subtract a radius for a capsule)."""
    px, py = x - ax, y - ay
    vx, vy = bx - ax, by - ay
    t = np.clip((px * vx + py * vy) / (vx * vx + vy * vy), 0.0, 1.0)
    return np.hypot(px - vx * t, py - vy * t).astype(F32)


def sd_bar(x, y, ax, ay, bx, by, width):
    """A straight stroke with square ends from a to b."""
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    px, py = x - (ax + bx) * 0.5, y - (ay + by) * 0.5
    along = np.abs(px * ux + py * uy) - length * 0.5
    across = np.abs(-px * uy + py * ux) - width * 0.5
    outside = np.hypot(np.maximum(along, 0), np.maximum(across, 0))
    return (outside + np.minimum(np.maximum(along, across), 0)).astype(F32)


def sd_polygon(x, y, points):
    """Exact distance to a closed polygon given as (x, y) vertices."""
    pts = [(float(px), float(py)) for px, py in points]
    d = np.full(np.shape(x), 1e9, dtype=F32)
    sign = np.ones(np.shape(x), dtype=F32)
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[i - 1]
        d = np.minimum(d, sd_segment(x, y, ax, ay, bx, by))
        c1 = y >= ay
        c2 = y < by
        c3 = (bx - ax) * (y - ay) > (by - ay) * (x - ax)
        flip = (c1 & c2 & c3) | (~c1 & ~c2 & ~c3)
        sign = np.where(flip, -sign, sign)
    return (d * sign).astype(F32)


def sd_ring(d, width):
    """A band of the given width centred on the zero line of d."""
    return (np.abs(d) - width * 0.5).astype(F32)


# --------------------------------------------------------------------------------------
# Light from the top left

LIGHT = np.array([-0.52, -0.62, 0.59], dtype=F32)
LIGHT /= np.linalg.norm(LIGHT)


def normals(height, ss):
    gy, gx = np.gradient(height.astype(F32))
    nx, ny = -gx * ss, -gy * ss
    inv = 1.0 / np.sqrt(nx * nx + ny * ny + 1.0)
    return nx * inv, ny * inv, inv


def diffuse(height, ss, ambient=0.35):
    """Lambert shading of a height map (in pixels), 1.0 on a flat surface."""
    nx, ny, nz = normals(height, ss)
    lit = np.maximum(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0.0)
    return ((ambient + (1 - ambient) * lit / LIGHT[2])).astype(F32)


def specular(height, ss, power=30.0):
    """Blinn highlight for a viewer straight above the panel."""
    nx, ny, nz = normals(height, ss)
    hx, hy, hz = LIGHT[0], LIGHT[1], LIGHT[2] + 1.0
    norm = math.sqrt(hx * hx + hy * hy + hz * hz)
    cos_h = np.maximum((nx * hx + ny * hy + nz * hz) / norm, 0.0)
    return (cos_h ** power).astype(F32)


def top_left_gradient(x, y, w, h, amount):
    """A broad brightening toward the top-left corner, 1.0 in the middle."""
    t = (x / w + y / h) - 1.0
    return (1.0 - amount * t).astype(F32)


# --------------------------------------------------------------------------------------
# Canvas: supersampled, premultiplied RGBA


class Canvas:
    def __init__(self, w, h, ss=1):
        self.w, self.h, self.ss = w, h, ss
        xs = (np.arange(w * ss, dtype=F32) + 0.5) / ss
        ys = (np.arange(h * ss, dtype=F32) + 0.5) / ss
        self.x, self.y = np.meshgrid(xs, ys)
        self.rgb = np.zeros((h * ss, w * ss, 3), dtype=F32)
        self.a = np.zeros((h * ss, w * ss), dtype=F32)

    def cover(self, d):
        """Anti-aliased coverage of the region d < 0."""
        return np.clip(0.5 - d * self.ss, 0.0, 1.0).astype(F32)

    def paint(self, rgb, alpha):
        """Composite straight-alpha colour (a triple or an image) over the canvas."""
        alpha = np.clip(np.asarray(alpha, dtype=F32), 0.0, 1.0)
        rgb = np.asarray(rgb, dtype=F32)
        if rgb.ndim == 1:
            rgb = np.broadcast_to(rgb, self.rgb.shape)
        self.rgb = rgb * alpha[..., None] + self.rgb * (1.0 - alpha[..., None])
        self.a = alpha + self.a * (1.0 - alpha)

    def add(self, rgb, amount):
        """Additive light, for glows drawn on black."""
        rgb = np.asarray(rgb, dtype=F32)
        self.rgb = self.rgb + rgb * np.asarray(amount, dtype=F32)[..., None]

    def cut(self, keep):
        """Reduces coverage to the region given (0..1), leaving colours premultiplied."""
        keep = np.clip(keep, 0.0, 1.0)
        self.rgb = self.rgb * keep[..., None]
        self.a = self.a * keep

    def resolve(self):
        s = self.ss
        if s == 1:
            return self.rgb.copy(), self.a.copy()
        h, w = self.h, self.w
        rgb = self.rgb.reshape(h, s, w, s, 3).mean(axis=(1, 3))
        a = self.a.reshape(h, s, w, s).mean(axis=(1, 3))
        return rgb.astype(F32), a.astype(F32)


def quantise(canvas, mode, seed):
    """8-bit RGB or RGBA with a fine triangular dither that leaves pure black black."""
    rgb, a = canvas.resolve()
    rng = np.random.default_rng(seed)
    if mode == "RGBA":
        straight = np.where(a[..., None] > 1e-6, rgb / np.maximum(a[..., None], 1e-6), 0.0)
    else:
        straight = rgb
    straight = np.clip(straight, 0.0, 1.0)
    dither = (rng.random(straight.shape, dtype=F32) - rng.random(straight.shape, dtype=F32))
    lit = smoothstep(0.0, 2.0 / 255.0, straight)
    out = np.clip(np.floor(straight * 255.0 + 0.5 + dither * lit), 0, 255).astype(np.uint8)
    if mode == "RGB":
        return out
    alpha = np.clip(np.floor(a * 255.0 + 0.5), 0, 255).astype(np.uint8)
    out[alpha == 0] = 0
    return np.dstack([out, alpha])


# --------------------------------------------------------------------------------------
# Materials

RUST = colour("#6a2a1b")
RUST_DARK = colour("#3a1710")
RUST_ORANGE = colour("#8c3d1e")
PRIMER = colour("#2a1a14")
BRONZE = colour("#5a4128")
BRONZE_DARK = colour("#2c1f14")


def rust_paint(x, y, seed, base=RUST, scale=1.0, cracks=1.0, chips=1.0, ss=1):
    """Weathered red paint on metal: returns (rgb, height in pixels).

    Broad darker patches and oxide-orange blooms, faint vertical run marks, a few
    chips down to the dark primer, fine pitting and patches of hairline cracks."""
    s = scale
    broad = fbm(seed + 1, x / (260 * s), y / (260 * s), 4)
    mottle = fbm(seed + 2, x / (70 * s), y / (70 * s), 5)
    oxide = fbm(seed + 3, x / (120 * s), y / (120 * s), 4)
    grain = fbm(seed + 4, x / 2.2, y / 2.2, 2)
    streak = fbm(seed + 5, x / (9 * s), y / (110 * s), 3)

    dark_t = smoothstep(-0.2, 0.9, broad * 0.8 + mottle * 0.7)
    rgb = lerp(base, RUST_DARK, dark_t * 0.8)
    rgb = lerp(rgb, RUST_ORANGE, smoothstep(0.1, 0.8, oxide) * 0.5)
    rgb = rgb * (1.0 - 0.08 * smoothstep(0.2, 0.8, streak))[..., None]

    # a few chips through to the dark primer, where the paint is worst
    chip_field = fbm(seed + 6, x / (22 * s), y / (22 * s), 5) + 0.3 * broad
    chip = smoothstep(0.98, 1.04, chip_field) * chips
    rgb = lerp(rgb, PRIMER * (1.0 + 0.25 * grain[..., None]), chip * 0.8)
    chip_rim = smoothstep(0.88, 0.97, chip_field) * (1.0 - chip) * chips

    # fine pits
    pits = smoothstep(0.9, 1.3, fbm(seed + 7, x / 1.6, y / 1.6, 2)) * 0.5

    # hairline cracks: warped cell borders, only in patches and broken into runs
    warp = 7.0 * s
    wx = x + warp * fbm(seed + 8, x / (45 * s), y / (45 * s), 3)
    wy = y + warp * fbm(seed + 9, x / (45 * s), y / (45 * s), 3)
    f1, f2, _ = voronoi(seed + 10, wx, wy, 34.0 * s)
    edge = (f2 - f1) * 0.5
    half = 0.3 + 0.12 * fbm(seed + 11, x / 9, y / 9, 2)
    line = np.clip(0.5 - (edge - half) * ss / 1.1, 0.0, 1.0)
    patches = smoothstep(-0.1, 0.4, fbm(seed + 12, x / (160 * s), y / (160 * s), 3))
    broken = smoothstep(-0.2, 0.3, fbm(seed + 13, x / (14 * s), y / (14 * s), 2))
    crack = (line * patches * broken * cracks).astype(F32)
    rgb = rgb * (1.0 - 0.6 * crack)[..., None]

    rgb = rgb * (1.0 + 0.06 * grain - 0.25 * pits + 0.06 * chip_rim)[..., None]
    height = 0.2 * grain + 0.8 * mottle + 0.5 * chip_rim - 0.9 * chip - 0.5 * crack - 0.3 * pits
    return rgb.astype(F32), height.astype(F32)


def brushed(seed, along, across):
    """Brushed-metal grain: noise drawn out along the brushing (coordinates in pixels)."""
    fine = fbm(seed, along / 60.0, across / 0.7, 3, gain=0.6)
    coarse = fbm(seed + 1, along / 200.0, across / 3.0, 2)
    return (0.7 * fine + 0.3 * coarse).astype(F32)


def bevel_height(d, width, depth=1.0, rounded=True):
    """Height of a bevel rising from the outline (d = 0) over `width` pixels inward."""
    t = np.clip(-d / width, 0.0, 1.0)
    if rounded:
        t = np.sin(t * math.pi * 0.5)
    return (t * depth).astype(F32)


def inside(d, soft=1.5):
    """A soft 0..1 step that is 1 inside the region d < 0 (for height maps)."""
    return np.clip(0.5 - d / soft, 0.0, 1.0).astype(F32)


def lit(rgb, height, ss, ambient=0.4, shine=0.0, power=30.0):
    shade = diffuse(height, ss, ambient)
    out = rgb * shade[..., None]
    if shine:
        out = out + shine * specular(height, ss, power)[..., None]
    return out.astype(F32)


def drop_shadow(canvas, coverage, dx, dy, sigma, opacity):
    """Paints a soft shadow of a shape (coverage 0..1) under what follows."""
    s = canvas.ss
    shifted = np.roll(np.roll(coverage, int(round(dy * s)), axis=0), int(round(dx * s)), axis=1)
    shadow = blur(shifted, sigma * s) * opacity
    canvas.paint(np.zeros(3, dtype=F32), shadow)


def draw_screw(canvas, cx, cy, r, seed, recess="cross", angle=0.35, shadow=True,
               base=colour("#4a4846")):
    """A domed screw head with a cross or hex recess, lit from the top left."""
    x, y, ss = canvas.x, canvas.y, canvas.ss
    d = sd_circle(x, y, cx, cy, r)
    cov = canvas.cover(d)
    if shadow:
        drop_shadow(canvas, cov, r * 0.08, r * 0.12, r * 0.12, 0.65)
    rr = np.clip(np.hypot(x - cx, y - cy) / r, 0.0, 1.0)
    dome = np.sqrt(np.maximum(1.0 - rr * rr, 0.0)) * r * 0.35
    rim = bevel_height(d, r * 0.18, r * 0.12)
    ca, sa = math.cos(angle), math.sin(angle)
    lx = (x - cx) * ca + (y - cy) * sa
    ly = -(x - cx) * sa + (y - cy) * ca
    if recess == "cross":
        arm = r * 0.62
        w = r * 0.26
        sd_rec = np.minimum(sd_bar(lx, ly, -arm, 0, arm, 0, w), sd_bar(lx, ly, 0, -arm, 0, arm, w))
        sd_rec = np.maximum(sd_rec, sd_circle(lx, ly, 0, 0, arm * 0.98))
    else:
        k = r * 0.42
        hexagon = [(k * math.cos(a), k * math.sin(a)) for a in np.arange(6) * math.pi / 3]
        sd_rec = sd_polygon(lx, ly, hexagon)
    rec = np.clip(-sd_rec / (r * 0.12), 0.0, 1.0)
    height = dome + rim - rec * r * 0.22
    grain = fbm(seed, x / 1.5, y / 1.5, 2)
    rgb = base * (1.0 + 0.06 * grain)[..., None]
    rgb = lit(rgb, height, ss, ambient=0.3, shine=0.25, power=18.0)
    rgb = rgb * (1.0 - 0.55 * canvas.cover(sd_rec + r * 0.05))[..., None]
    rgb = rgb * (1.0 - 0.35 * smoothstep(0.75, 1.0, rr))[..., None]
    canvas.paint(rgb, cov)


# --------------------------------------------------------------------------------------
# The images


def make_bg_plate():
    cv = Canvas(1280, 720, 1)
    x, y = cv.x, cv.y
    rgb, height = rust_paint(x, y, 101, scale=1.3)
    rgb = lit(rgb, height * 1.4, 1, ambient=0.55)
    edge = np.minimum(np.minimum(x, 1280 - x), np.minimum(y, 720 - y))
    vignette = 0.55 + 0.45 * smoothstep(0.0, 180.0, edge)
    radial = np.hypot((x - 640) / 760, (y - 360) / 480)
    rgb = rgb * (vignette * (1.0 - 0.22 * smoothstep(0.4, 1.1, radial)))[..., None]
    rgb = rgb * top_left_gradient(x, y, 1280, 720, 0.07)[..., None]
    cv.paint(rgb, np.ones_like(x))
    return cv


def plate(w, h, seed, margin, radius, groove_in, groove_w, tone, ss=2, scale=1.0, face_lift=1.5):
    """A painted plate with rounded corners and a recessed groove parallel to its edges."""
    cv = Canvas(w, h, ss)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, margin, margin, w - margin, h - margin, radius)
    inner = sd_round_rect(x, y, groove_in, groove_in, w - groove_in, h - groove_in,
                          max(radius - (groove_in - margin), 3))
    groove = np.clip(1.0 - np.abs(inner) / (groove_w * 0.5), 0.0, 1.0)
    rgb, tex = rust_paint(x, y, seed, base=tone, scale=scale, ss=ss, cracks=0.6)
    height = (bevel_height(outline, 3.5, 2.5) + tex * 0.8
              - 2.2 * np.sqrt(groove) + face_lift * inside(inner))
    rgb = lit(rgb, height, ss, ambient=0.45, shine=0.05)
    rgb = rgb * (1.0 - 0.55 * smoothstep(0.2, 1.0, groove))[..., None]
    cv.paint(rgb, cv.cover(outline))
    return cv


def make_plate_dark():
    return plate(1234, 369, 202, margin=4, radius=22, groove_in=20, groove_w=4.0,
                 tone=colour("#4e1f15"))


def make_window_scene():
    w, h = 1280, 245
    cv = Canvas(w, h, 2)
    x, y = cv.x, cv.y
    horizon = 176.0
    v = y / horizon

    # sky: violet at the zenith through rose to orange at the horizon, brightest low on the right
    sky_stops = [(0.0, colour("#241a3c")), (0.35, colour("#4a2a58")), (0.62, colour("#8a3d5a")),
                 (0.82, colour("#d0653a")), (1.0, colour("#f2a04a"))]
    sky = np.zeros(x.shape + (3,), dtype=F32)
    for (t0, c0), (t1, c1) in zip(sky_stops[:-1], sky_stops[1:]):
        m = (v >= t0) & (v < t1) if t1 < 1.0 else (v >= t0)
        sky = np.where(m[..., None], lerp(c0, c1, np.clip((v - t0) / (t1 - t0), 0, 1)), sky)
    sun_x, sun_y = 930.0, horizon + 6.0
    glow = np.exp(-np.hypot((x - sun_x) / 260.0, (y - sun_y) / 70.0) ** 1.3).astype(F32)
    sky = sky + glow[..., None] * colour("#ffb060") * 0.55

    # streaked clouds, lit from below
    cl = fbm(301, x / 420.0, y / 16.0, 5, gain=0.55)
    band = gauss(y - 70.0, 34.0) + 0.6 * gauss(y - 128.0, 14.0)
    density = smoothstep(0.02, 0.45, cl + 0.25 * fbm(302, x / 90.0, y / 9.0, 3)) * band
    below = np.clip(np.roll(density, -6, axis=0) - density, 0, 1)
    cloud_dark = colour("#3a2340")
    cloud_lit = colour("#ff9a6a")
    warm = 0.35 + 0.65 * np.exp(-((x - sun_x) / 500.0) ** 2)
    cloud = lerp(cloud_dark, cloud_lit, np.clip(0.25 + 2.5 * below + 0.35 * (v - 0.3), 0, 1) * warm)
    sky = lerp(sky, cloud, density * 0.85)
    cv.paint(sky, np.ones_like(x))

    # far ridges, hazy
    xs = x[0]
    far = horizon - 16 - 10 * fbm(303, xs / 140.0, 0.5, 4) - 7 * np.cos(xs / 210.0)
    far_mask = cv.cover(far[None, :] - y)
    haze_far = lerp(colour("#7a3f58"), colour("#c0604a"), smoothstep(100, 176, y))
    cv.paint(haze_far, far_mask)

    # a distant butte on the left, pale with haze
    butte = horizon - 34.0 * np.minimum(smoothstep(120, 175, xs), smoothstep(330, 270, xs)) \
        - 2.0 * fbm(311, xs / 20.0, 0.3, 3)
    cv.paint(lerp(colour("#6a3850"), colour("#b05a4a"), smoothstep(140, 176, y)),
             cv.cover(butte[None, :] - y) * 0.9)

    # the flat-topped mountain: a talus apron, steep cliffs, a long level top
    top, cliff_base = 80.0, 122.0
    left_foot, left_cliff, left_top = 250.0, 430.0, 462.0
    right_top, right_cliff, right_foot = 870.0, 902.0, 1110.0
    apron = np.minimum(smoothstep(left_foot, left_cliff, xs) ** 0.7, smoothstep(right_foot, right_cliff, xs) ** 0.7)
    cliff = np.minimum(smoothstep(left_cliff - 4, left_top, xs), smoothstep(right_cliff + 4, right_top, xs))
    ridge = horizon - (horizon - cliff_base) * apron - (cliff_base - top) * cliff
    ridge = ridge - 2.5 * fbm(304, xs / 30.0, 1.5, 4) * cliff - 5.0 * fbm(305, xs / 45.0, 2.5, 4) * apron * (1 - cliff)
    mountain = cv.cover(ridge[None, :] - y)
    depth = np.clip((y - ridge[None, :]) / (horizon - top), 0, 1)
    rock = fbm(306, x / 40.0, y / 6.0, 5)
    gullies = fbm(307, x / 9.0, y / 30.0, 4)
    strata = 0.5 + 0.5 * np.sin((y + 5 * fbm(308, x / 80.0, y / 80.0, 3)) / 2.6)
    on_cliff = smoothstep(cliff_base + 6, cliff_base - 6, y)
    body = lerp(colour("#2c1c2a"), colour("#43283a"), depth * 0.7)
    body = body * (1.0 + 0.14 * rock + (0.12 * strata * on_cliff) + 0.06 * gullies * (1 - on_cliff))[..., None]
    # last light on the sunward flank and along the rim
    flank = smoothstep(760, 1080, x) * smoothstep(0.0, 0.7, 1 - depth)
    body = body + (flank * 0.14)[..., None] * colour("#ff8850")
    rim = np.exp(-np.maximum(y - ridge[None, :], 0) / 1.6) * mountain
    body = body + (rim * 0.3 * (0.3 + 0.7 * smoothstep(300, 1000, x)))[..., None] * colour("#ffa070")
    body = lerp(body, colour("#9a4a48"), smoothstep(horizon - 45, horizon, y) * 0.35)
    cv.paint(body, mountain)

    # rocky plain, textured in ground coordinates so that it recedes
    ground = cv.cover(horizon - y)
    g = np.clip((y - horizon) / (h - horizon), 0.0, 1.0)
    depth_z = 1.0 / (g + 0.03)
    gx = (x - 640.0) / 640.0 * depth_z
    terrain = fbm(309, gx * 24.0, depth_z * 4.0, 5)
    plain = lerp(colour("#3c2226"), colour("#150c0c"), smoothstep(0.0, 0.7, g))
    plain = plain * (1.0 + 0.16 * terrain)[..., None]
    rf1, _, rid = voronoi(310, gx * 300.0, depth_z * 30.0, 9.0)
    near = smoothstep(0.1, 0.45, g)
    rock_mask = smoothstep(0.5, 0.38, rf1 / 9.0) * (rid > 0.6) * near
    rock_h = rock_mask * np.sqrt(np.clip(1.0 - (rf1 / 4.5) ** 2, 0.0, 1.0)) * 3.0
    top_edge = np.clip(rock_mask - np.roll(rock_mask, 3, axis=0), 0.0, 1.0)
    rock_col = colour("#100909") * diffuse(rock_h, 2, 0.6)[..., None] + (top_edge * 0.2)[..., None] * colour("#ff9070")
    plain = lerp(plain, rock_col, rock_mask * 0.9)
    plain = plain + (gauss(g, 0.07) * 0.22)[..., None] * colour("#d06a48")
    cv.paint(plain, ground)

    # dust haze over the horizon
    dust = gauss(y - horizon, 10.0) * 0.25 * (0.6 + 0.4 * fbm(310, x / 150.0, 0.0, 3))
    cv.paint(colour("#e08a58"), dust)
    return cv


def make_glass_sheen():
    """Black, with light that the editor adds over the window glass."""
    w, h = 950, 182
    cv = Canvas(w, h, 2)
    x, y = cv.x, cv.y
    cv.paint(np.zeros(3, dtype=F32), np.ones_like(x))
    corners = smoothstep(8.0, 24.0, x) * smoothstep(8.0, 24.0, w - x)   # keeps the corners black
    # a soft lavender streak rising from the left edge toward the upper middle, with a
    # narrower companion beside it
    ax, ay, bx, by = 0.0, 150.0, 520.0, 0.0
    t = np.clip(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2), 0, 1)
    streak = gauss(sd_segment(x, y, ax, ay, bx, by), 26.0 + 20.0 * t)
    streak = streak * (0.25 + 0.75 * np.maximum(np.sin(t * math.pi), 0.0) ** 0.6)
    streak += 0.5 * gauss(sd_segment(x, y, 60.0, 182.0, 600.0, 0.0), 8.0) * smoothstep(0.0, 0.3, t)
    streak = streak * smoothstep(0.0, 12.0, h - y) * smoothstep(0.0, 10.0, y)
    cv.add(colour("#b8a8e8"), streak * 0.75)
    # a thin bright highlight along the top edge, over a faint wider glow
    top = gauss(y - 5.0, 1.3) * smoothstep(10.0, 140.0, x) * smoothstep(10.0, 140.0, w - x)
    cv.add(colour("#f4f0ff"), top * 0.95 + gauss(y - 6.0, 5.0) * 0.12)
    cv.rgb = np.clip(cv.rgb, 0.0, 1.0) * corners[..., None]
    return cv


# The window bezel is nine-sliced over the window scene: (115, 82, 1055, 231) in design units,
# source insets 92 across and 65 down, at 0.45 design units per source pixel. Its opening is drawn
# where it lands over the scene (160, 100, 954, 184), so it has to be laid out through that
# mapping rather than in the image's own pixels.
BEZEL_SIZE = (1265, 432)
BEZEL_INSETS = (92, 65)
BEZEL_FACTOR = 0.45
BEZEL_AREA = (115.0, 82.0, 1055.0, 231.0)
WINDOW_SCENE_AREA = (160.0, 100.0, 954.0, 184.0)
WINDOW_SCENE_CORNER = 8.0
BEZEL_OVERLAP = 3.0  # design units of scene hidden under the lip on every side


def nine_slice_axis(p, size, inset, dest_size, factor):
    """Where source coordinate p lands along one axis of a nine-sliced image (unrounded), and
    the local stretch in destination units per source pixel."""
    edge = inset * factor
    middle = (dest_size - 2.0 * edge) / (size - 2.0 * inset)
    dest = np.where(p < inset, p * factor,
                    np.where(p > size - inset, dest_size - (size - p) * factor,
                             edge + (p - inset) * middle))
    stretch = np.where((p < inset) | (p > size - inset), factor, middle)
    return dest.astype(F32), stretch.astype(F32)


def light_from_slopes(sx, sy, ambient):
    """Lambert shading, 1.0 on a flat surface, from surface slopes (height per unit length)."""
    inv = 1.0 / np.sqrt(sx * sx + sy * sy + 1.0)
    lit_ = np.maximum((-sx * LIGHT[0] - sy * LIGHT[1] + LIGHT[2]) * inv, 0.0)
    return (ambient + (1 - ambient) * lit_ / LIGHT[2]).astype(F32)


def make_window_bezel():
    w, h = BEZEL_SIZE
    cv = Canvas(w, h, 2)
    x, y, ss = cv.x, cv.y, cv.ss
    outline = sd_round_rect(x, y, 4, 4, w - 4, h - 4, 26)
    rgb, tex = rust_paint(x, y, 404, scale=0.9, ss=2, cracks=0.8)

    # the opening in design units, relative to the bezel's area: the scene inset by the overlap,
    # with corners concentric to the scene's rounded clip
    u, fx = nine_slice_axis(x, w, BEZEL_INSETS[0], BEZEL_AREA[2], BEZEL_FACTOR)
    v, fy = nine_slice_axis(y, h, BEZEL_INSETS[1], BEZEL_AREA[3], BEZEL_FACTOR)
    sx0 = WINDOW_SCENE_AREA[0] - BEZEL_AREA[0]
    sy0 = WINDOW_SCENE_AREA[1] - BEZEL_AREA[1]
    m = BEZEL_OVERLAP
    hole = sd_round_rect(u, v, sx0 + m, sy0 + m, sx0 + WINDOW_SCENE_AREA[2] - m,
                         sy0 + WINDOW_SCENE_AREA[3] - m, WINDOW_SCENE_CORNER - m)
    # slopes of the distance per source pixel, for anti-aliasing in the image's own pixels, and
    # per design unit, so the lip looks the same width and depth on all four sides once drawn
    gx = np.gradient(hole, axis=1) * ss
    gy = np.gradient(hole, axis=0) * ss
    hole_px = hole / np.maximum(np.hypot(gx, gy), 1e-3)
    gu, gv = gx / fx, gy / fy

    lip_w, lip_depth = 8.0, 3.5  # design units
    lip = np.clip(1.0 - hole / lip_w, 0.0, 1.0)  # 1 at the opening's edge, 0 lip_w out
    lip_slope = lip_depth * 1.6 / lip_w * lip ** 0.6 * (hole > 0)
    base = bevel_height(outline, 5.0, 3.0) + tex * 0.8
    by_, bx_ = np.gradient(base)
    slope_x = bx_ * ss + lip_slope * gu
    slope_y = by_ * ss + lip_slope * gv
    shade = light_from_slopes(slope_x, slope_y, 0.45)
    hx, hy, hz = LIGHT[0], LIGHT[1], LIGHT[2] + 1.0
    inv = 1.0 / np.sqrt(slope_x * slope_x + slope_y * slope_y + 1.0)
    cos_h = np.maximum((-slope_x * hx - slope_y * hy + hz) * inv / math.sqrt(hx * hx + hy * hy + hz * hz), 0.0)
    rgb = rgb * shade[..., None] + 0.06 * (cos_h ** 30.0)[..., None]

    lip_col = lerp(colour("#2a1410"), colour("#120807"), lip)
    lip_shade = light_from_slopes(slope_x, slope_y, 0.5)
    rgb = lerp(rgb, lip_col * lip_shade[..., None], smoothstep(0.0, 0.3, lip))
    # a fine bright edge where the lip meets the glass, catching the light at the bottom
    edge = np.clip(1.0 - np.abs(hole - 0.55) / 0.5, 0, 1)
    rgb = rgb + (edge * (0.10 + 0.25 * smoothstep(sy0, sy0 + WINDOW_SCENE_AREA[3], v)))[..., None] * colour("#d08a66")

    cov = cv.cover(outline) * cv.cover(-hole_px)
    cv.paint(rgb.astype(F32), cov)
    for cx, cy in ((46, 34), (w - 46, 34), (46, h - 34), (w - 46, h - 34)):
        draw_screw(cv, cx, cy, 13.0, seed=cx + cy, angle=0.2 + cx * 0.01)
    cv.cut(cv.cover(-hole_px))
    return cv


def make_caption_plate():
    w, h = 706, 84
    cv = Canvas(w, h, 3)
    x, y = cv.x, cv.y
    r = 39.0
    outline = sd_round_rect(x, y, 3, 3, w - 3, h - 3, r)
    f1, f2, cell = voronoi(505, x, y, 4.2)
    pebble = np.sqrt(np.clip(1.0 - (f1 / 3.2) ** 2, 0, 1)) * 0.8 + (cell - 0.5) * 0.3
    tex = fbm(506, x / 40.0, y / 40.0, 4)
    base = lerp(colour("#5a2a1e"), colour("#3e1d16"), smoothstep(-0.3, 0.5, tex))
    base = base * (1.0 + 0.18 * (cell - 0.5))[..., None]
    border = sd_ring(sd_round_rect(x, y, 11, 11, w - 11, h - 11, r - 8), 2.4)
    raised = np.clip(1.0 - border / 1.3, 0.0, 1.0)
    height = bevel_height(outline, 4.0, 2.5) + pebble * 0.9 + 1.8 * raised
    rgb = lit(base, height, 3, ambient=0.45, shine=0.05)
    rgb = lerp(rgb, lit(colour("#a07a62")[None, None, :] * np.ones_like(base), height, 3, 0.5),
               cv.cover(border) * 0.75)
    cv.paint(rgb, cv.cover(outline))
    for cx in (31.0, w - 31.0):
        draw_screw(cv, cx, h / 2, 8.5, seed=int(cx), recess="hex", angle=0.3,
                   base=colour("#55504a"))
    return cv


# geometric capitals on a 50-pixel cap height; each returns a signed distance
def glyph(letter, x, y, x0, y0, cap, stroke):
    wdt = {"O": cap * 1.04, "R": cap * 0.78, "U": cap * 0.80, "K": cap * 0.76,
           "A": cap * 0.92, "N": cap * 0.82}[letter]
    s = stroke
    clip = sd_round_rect(x, y, x0 - 20, y0, x0 + wdt + 20, y0 + cap, 0.01)
    stem_l = sd_round_rect(x, y, x0, y0, x0 + s, y0 + cap, 0.01)
    stem_r = sd_round_rect(x, y, x0 + wdt - s, y0, x0 + wdt, y0 + cap, 0.01)
    if letter == "O":
        d = sd_ring(sd_circle(x, y, x0 + wdt / 2, y0 + cap / 2, cap / 2 - s / 2), s)
    elif letter == "R":
        bh = cap * 0.56
        br = bh / 2
        bowl_c = (x0 + wdt - br, y0 + br)
        half_ring = np.maximum(sd_ring(sd_circle(x, y, *bowl_c, br - s / 2), s), bowl_c[0] - x)
        bars = np.minimum(sd_round_rect(x, y, x0, y0, bowl_c[0] + 0.5, y0 + s, 0.01),
                          sd_round_rect(x, y, x0, y0 + bh - s, bowl_c[0] + 0.5, y0 + bh, 0.01))
        leg = sd_bar(x, y, x0 + wdt * 0.42, y0 + bh - s * 0.6, x0 + wdt + s * 0.15, y0 + cap + s, s * 1.08)
        d = np.minimum(np.minimum(stem_l, half_ring), np.minimum(bars, np.maximum(leg, clip)))
    elif letter == "U":
        rr = wdt / 2
        c = (x0 + rr, y0 + cap - rr)
        bottom = np.maximum(sd_ring(sd_circle(x, y, *c, rr - s / 2), s), c[1] - y)
        stems = np.minimum(sd_round_rect(x, y, x0, y0, x0 + s, c[1] + 0.5, 0.01),
                           sd_round_rect(x, y, x0 + wdt - s, y0, x0 + wdt, c[1] + 0.5, 0.01))
        d = np.minimum(bottom, stems)
    elif letter == "K":
        arm = sd_bar(x, y, x0 + s * 0.6, y0 + cap * 0.62, x0 + wdt + s * 0.3, y0 - s * 0.4, s * 1.08)
        leg = sd_bar(x, y, x0 + wdt * 0.40, y0 + cap * 0.40, x0 + wdt + s * 0.3, y0 + cap + s * 0.4,
                     s * 1.08)
        d = np.minimum(stem_l, np.maximum(np.minimum(arm, leg), clip))
    elif letter == "A":
        apex = (x0 + wdt / 2, y0 - s * 0.2)
        left = sd_bar(x, y, apex[0] + s * 0.25, apex[1] - s, x0 + s * 0.45, y0 + cap + s, s * 1.1)
        right = sd_bar(x, y, apex[0] - s * 0.25, apex[1] - s, x0 + wdt - s * 0.45, y0 + cap + s, s * 1.1)
        cross = sd_round_rect(x, y, x0 + wdt * 0.22, y0 + cap * 0.64, x0 + wdt * 0.78,
                              y0 + cap * 0.64 + s * 0.9, 0.01)
        d = np.maximum(np.minimum(np.minimum(left, right), cross), clip)
    elif letter == "N":
        diag = sd_bar(x, y, x0 + s * 0.5, y0 - s * 0.3, x0 + wdt - s * 0.5, y0 + cap + s * 0.3, s * 1.15)
        d = np.minimum(np.minimum(stem_l, stem_r), np.maximum(diag, clip))
    return d.astype(F32), wdt


def make_title_logo():
    w, h = 540, 74
    cv = Canvas(w, h, 3)
    x, y = cv.x, cv.y
    cap, stroke, tracking = 46.0, 7.0, 36.0
    word = "ORUKAN"
    widths = [glyph(ch, x[:1, :1], y[:1, :1], 0, 0, cap, stroke)[1] for ch in word]
    total = sum(widths) + tracking * (len(word) - 1)
    x0, y0 = (w - total) / 2, (h - cap) / 2
    d = np.full(x.shape, 1e9, dtype=F32)
    for ch, wd in zip(word, widths):
        d = np.minimum(d, glyph(ch, x, y, x0, y0, cap, stroke)[0])
        x0 += wd + tracking
    cov = cv.cover(d)
    drop_shadow(cv, cov, 1.5, 2.0, 1.6, 0.6)
    v = (y - y0) / cap
    metal = lerp(colour("#e0d6c8"), colour("#a89a88"), smoothstep(0.0, 0.55, v))
    metal = lerp(metal, colour("#cfc2b0"), smoothstep(0.55, 1.0, v))
    height = bevel_height(d, 1.6, 1.0)
    metal = lit(metal, height, 3, ambient=0.75, shine=0.12)
    metal = metal * (1.0 + 0.03 * fbm(606, x / 40.0, y / 1.2, 2))[..., None]
    cv.paint(metal, cov)
    return cv


def make_knob(size):
    """Brushed-aluminium cap in a dark stepped skirt; the large knob's radii scaled to `size`."""
    k = size / 192.0
    ss = 4 if size < 150 else 3
    cv = Canvas(size, size, ss)
    x, y = cv.x, cv.y
    c = size / 2.0
    dx, dy = x - c, y - c
    r = np.hypot(dx, dy)
    theta = np.arctan2(dy, dx)
    r_out, r_step, r_ring, r_cap = 93.0 * k, 82.0 * k, 70.0 * k, 60.0 * k
    outline = r - r_out

    # skirt profile: chamfer up from the outer edge, a flat step, a second higher ring
    h_skirt = (np.clip((r_out - r) / (4.0 * k), 0, 1) * 3.0 * k
               + np.clip((r_step - r) / (2.5 * k), 0, 1) * 2.5 * k
               + np.clip((r_ring - r) / (1.5 * k), 0, 1) * 0.5 * k)
    grip = 0.5 + 0.5 * np.cos(theta * 48.0)
    on_grip = ((r > r_step + 1.5 * k) & (r < r_out - 4.5 * k)).astype(F32)
    h_skirt = h_skirt + on_grip * grip * 0.8 * k
    skirt = colour("#2e2d2c") * (1.0 + 0.05 * fbm(707, x / 1.5, y / 1.5, 2))[..., None]
    skirt_rgb = lit(skirt, h_skirt, ss, ambient=0.45, shine=0.22, power=24)
    # contact shadows at the step and around the foot of the cap
    skirt_rgb = skirt_rgb * (1.0 - 0.25 * gauss(r - r_step, 1.2 * k)
                             - 0.35 * gauss(r - r_cap - 1.5 * k, 1.6 * k))[..., None]
    cv.paint(skirt_rgb, cv.cover(outline))

    # cap: radial brushing, a broad sheen from the top left and a bow-tie reflection
    along = r
    across = theta * r_cap
    grain = brushed(708, along * 3.0, across * 1.6)
    base = 0.66 + 0.07 * grain
    sheen = -0.10 * (dx + dy) / (r_cap * 1.4)
    bowtie = 0.09 * np.cos(2.0 * (theta + math.pi * 0.75)) + 0.05 * np.cos(4.0 * (theta + math.pi * 0.75))
    centre_dimple = -0.04 * gauss(r, 6.0 * k)
    tone = np.clip(base + sheen + bowtie + centre_dimple, 0.0, 1.0)
    cap_rgb = tone[..., None] * colour("#e6e8ea")[None, None, :]
    # bright rim: a narrow chamfer around the cap, lit on the top-left side
    rim_d = r - r_cap
    rim = gauss(rim_d + 1.5 * k, 1.3 * k)
    facing = 0.5 - 0.5 * (dx + dy) / np.maximum(r, 1e-3) / math.sqrt(2.0)
    cap_rgb = cap_rgb + (rim * (0.15 + 0.55 * facing))[..., None]
    cap_rgb = cap_rgb * (1.0 - 0.35 * gauss(rim_d + 0.3 * k, 0.7 * k) * (1 - facing))[..., None]
    cv.paint(np.clip(cap_rgb, 0, 1), cv.cover(r - r_cap))
    return cv


def make_knob_large():
    return make_knob(192)


def make_knob_small():
    return make_knob(128)


def make_pointer(size, x0, x1, y0, y1):
    """A near-black bar with round ends over columns x0..x1 and rows y0..y1, and a
    faint warm-grey edge in column x1 + 1 along its right side."""
    cv = Canvas(size, size, 4)
    x, y = cv.x, cv.y
    rad = (x1 + 1 - x0) / 2.0
    cx = x0 + rad
    bar = sd_segment(x, y, cx, y0 + rad, cx, y1 + 1 - rad) - rad
    shade = lerp(colour("#1c1a19"), colour("#0c0b0b"), smoothstep(x0, x1 + 1, x))
    cv.paint(shade, cv.cover(bar))
    column = ((x >= x1 + 1) & (x < x1 + 2)).astype(F32)
    beside = cv.cover(bar - 1.0) * (1.0 - cv.cover(bar))
    cv.paint(colour("#d8cbbc"), column * beside / 3.0)
    return cv


def make_pointer_large():
    return make_pointer(192, 92, 99, 19, 58)


def make_pointer_small():
    return make_pointer(128, 61, 66, 13, 38)


def frame_window(w, h, margin, radius, frame_w, screen_radius, frame_tone, screen_tone, seed, ss=3):
    """A thin bevelled frame around a dark recessed screen (readouts)."""
    cv = Canvas(w, h, ss)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, margin, margin, w - margin, h - margin, radius)
    inner = frame_w + margin
    screen = sd_round_rect(x, y, inner, inner, w - inner, h - inner, screen_radius)
    grain = fbm(seed, x / 1.8, y / 1.8, 2)
    height = bevel_height(outline, frame_w * 0.45, 2.0) - 2.5 * inside(screen, 1.6)
    frame = frame_tone * (1.0 + 0.08 * grain)[..., None]
    frame = lit(frame, height, ss, ambient=0.4, shine=0.18, power=20)
    cv.paint(frame, cv.cover(outline))
    depth = np.clip(-screen, 0.0, 30.0)
    inner_shadow = 1.0 - 0.55 * np.exp(-(y - inner) / 4.0) * smoothstep(0.0, 0.5, depth) - 0.3 * np.exp(-depth / 2.0)
    glass = 1.0 + 0.10 * smoothstep(h * 0.95, h * 0.1, y)
    rgb = screen_tone * (1.0 + 0.04 * grain)[..., None] * (inner_shadow * glass)[..., None]
    cv.paint(rgb, cv.cover(screen))
    return cv


def make_readout():
    return frame_window(588, 193, margin=1.5, radius=12.0, frame_w=7.5, screen_radius=6.0,
                        frame_tone=colour("#4a3522"), screen_tone=colour("#140c08"), seed=1111)


def make_panel_inset():
    w, h = 378, 416
    cv = Canvas(w, h, 3)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, 2, 2, w - 2, h - 2, 16)
    grain = fbm(1212, x / 1.6, y / 1.6, 3)
    mottle = fbm(1213, x / 60.0, y / 60.0, 4)
    base = colour("#2e1b12") * (1.0 + 0.07 * grain + 0.06 * mottle)[..., None]
    height = bevel_height(outline, 10.0, 5.0) + 0.2 * grain
    rgb = lit(base, height, 3, ambient=0.5, shine=0.08, power=12)
    # a soft light edge along the top and the left, where the bevel meets the face
    edge = gauss(outline + 2.0, 1.6)
    facing = np.clip(smoothstep(60.0, 0.0, y - 2) + smoothstep(60.0, 0.0, x - 2), 0.0, 1.0)
    rgb = rgb + (edge * facing * 0.12)[..., None] * colour("#ffd0a8")
    cv.paint(rgb, cv.cover(outline))
    return cv


def make_fader_slot():
    w, h = 27, 296
    cv = Canvas(w, h, 4)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, 0.5, 0.5, w - 0.5, h - 0.5, 10.0)
    channel = sd_round_rect(x, y, 4, 12, w - 4, h - 12, 0.01)
    grain = fbm(1313, x / 1.3, y / 1.3, 2)
    height = bevel_height(outline, 2.5, 1.5) + 0.15 * grain
    frame = colour("#3a322c") * (1.0 + 0.06 * grain)[..., None]
    frame = lit(frame, height, 4, ambient=0.4, shine=0.12, power=20)
    cv.paint(frame, cv.cover(outline))
    # the channel: black, its left wall in deeper shadow, a faint glint on the right wall
    wall = 0.03 + 0.03 * smoothstep(4, 8, x) + 0.05 * gauss(x - (w - 5.0), 0.8)
    cv.paint(np.stack([wall, wall * 0.95, wall * 0.9], -1), cv.cover(channel))
    return cv


def make_fader_cap():
    w, h = 76, 148
    cv = Canvas(w, h, 3)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, 1, 1, w - 1, h - 1, 7.0)
    drop = cv.cover(outline)
    chamfer = 6.0
    face = sd_round_rect(x, y, 1 + chamfer, 1 + chamfer, w - 1 - chamfer, h - 1 - chamfer, 3.0)
    grain = brushed(1414, x, y)
    mid = h / 2.0
    upper = y < mid
    tone = np.where(upper, 0.62, 0.80) + 0.05 * grain
    tone = tone - 0.10 * smoothstep(1 + chamfer, mid, y) * upper  # upper face curves away
    tone = tone + 0.06 * (1 - smoothstep(mid, h, y)) * (~upper)
    face_rgb = tone[..., None] * colour("#dcdad6")[None, None, :]
    height = bevel_height(outline, chamfer, 3.0)
    edge_rgb = lit(colour("#3c3a38") * np.ones(x.shape + (3,), F32), height, 3, ambient=0.4, shine=0.2)
    cv.paint(edge_rgb, drop)
    cv.paint(face_rgb, cv.cover(face))
    index = sd_round_rect(x, y, 1 + chamfer, mid - 2.0, w - 1 - chamfer, mid + 2.0, 0.01)
    cv.paint(colour("#050505"), cv.cover(index))
    glint = sd_round_rect(x, y, 1 + chamfer, mid + 2.0, w - 1 - chamfer, mid + 3.0, 0.01)
    cv.paint(colour("#ffffff"), cv.cover(glint) * 0.35)
    return cv


def make_bypass_glow():
    """Black, with an orange ring of light that the editor adds around the lit lamp."""
    w = h = 400
    cv = Canvas(w, h, 2)
    x, y = cv.x, cv.y
    cv.paint(np.zeros(3, dtype=F32), np.ones_like(x))
    d = sd_round_rect(x, y, 120, 120, 280, 280, 40)
    ring = gauss(d, 12.0) * 0.8 + np.exp(-np.abs(d) / 30.0) * 0.5 + gauss(np.maximum(d, 0), 48.0) * 0.45
    ring = ring * smoothstep(199.0, 120.0, np.hypot(np.maximum(np.abs(x - 200) - 60, 0),
                                                     np.maximum(np.abs(y - 200) - 60, 0)) + 60)
    hot = np.clip(ring, 0, 1.4)
    col = lerp(colour("#c23c04"), colour("#ffb42e"), smoothstep(0.3, 1.2, hot))
    cv.add(col, np.clip(hot, 0, 1))
    return cv


def make_lamp(on):
    """A square lens, lit or dark, in a bronze bezel; opaque to the last corner pixel."""
    w, h = 176, 184
    ss = 3
    cv = Canvas(w, h, ss)
    x, y = cv.x, cv.y
    body = np.ones_like(x)
    grain = 0.5 * fbm(1600, x / 1.6, y / 1.6, 3)
    outer = sd_round_rect(x, y, 0, 0, w, h, 10.0)
    step = sd_round_rect(x, y, 14, 14, w - 14, h - 14, 9.0)
    well = sd_round_rect(x, y, 24, 24, w - 24, h - 24, 8.0)
    height = (bevel_height(outer, 8.0, 4.0) + 2.0 * inside(step, 1.2)
              - 3.5 * inside(well + 2.0, 3.0) + 0.15 * grain)
    bezel = lerp(BRONZE, BRONZE_DARK, smoothstep(0.0, 1.0, (x + y) / (w + h))) * (1.0 + 0.08 * grain)[..., None]
    rgb = lit(bezel, height, ss, ambient=0.35, shine=0.25, power=22)
    # the corners outside the rounded bezel are the panel behind: dark
    rgb = lerp(colour("#160c08") * np.ones_like(rgb), rgb, cv.cover(outer))
    cv.paint(rgb, body)

    lens = sd_round_rect(x, y, 27, 27, w - 27, h - 27, 7.0)
    cx, cy = w / 2.0, h / 2.0
    rr = np.hypot((x - cx) / ((w - 54) / 2), (y - cy) / ((h - 54) / 2))
    prism = np.abs(((y - cy) / 5.0) % 1.0 - 0.5) * 2.0
    cells = (prism - 0.5) * (0.6 + 0.4 * np.cos((x - cx) * 2 * math.pi / 30.0))
    if on:
        lens_rgb = lerp(colour("#fff0b0"), colour("#ffa42a"), smoothstep(0.0, 0.75, rr))
        lens_rgb = lerp(lens_rgb, colour("#c2470a"), smoothstep(0.55, 1.25, rr))
        lens_rgb = lens_rgb * (1.0 + 0.04 * cells)[..., None]
        # the lit lens tints the lip around it
        spill = np.exp(-np.maximum(lens, 0) / 5.0) * cv.cover(-lens) * cv.cover(well - 1.0)
        cv.paint(colour("#ff7a18"), spill * 0.35)
    else:
        lens_rgb = lerp(colour("#3a1e0e"), colour("#1c0e07"), smoothstep(0.0, 1.2, rr))
        lens_rgb = lens_rgb * (1.0 + 0.12 * cells)[..., None]
    lens_h = np.sqrt(np.clip(1 - rr * rr * 0.5, 0, 1)) * 6.0   # a slightly domed lens
    gloss = specular(lens_h, ss, 60.0)
    inner_shadow = 1.0 - 0.45 * np.exp(np.minimum(lens, 0) / 3.0) * smoothstep(cy + 40, 20, y)
    lens_rgb = lens_rgb * inner_shadow[..., None] + (0.35 if on else 0.22) * gloss[..., None]
    cv.paint(np.clip(lens_rgb, 0, 1), cv.cover(lens))
    streak = gauss(sd_segment(x, y, 40, 62, 70, 36), 3.0) * cv.cover(lens + 3)
    cv.paint(colour("#ffffff"), streak * (0.35 if on else 0.16))
    return cv


def make_lamp_on():
    return make_lamp(True)


def make_lamp_off():
    return make_lamp(False)


def make_dropdown():
    w, h = 406, 87
    cv = Canvas(w, h, 3)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, 1, 1, w - 1, h - 1, 10.0)
    fill = lerp(colour("#1a1918"), colour("#0b0a0a"), smoothstep(0, h * 0.6, y))
    cv.paint(colour("#b9b5b0") * np.ones(x.shape + (3,), F32) * (1.0 - 0.25 * smoothstep(0, h, y))[..., None],
             cv.cover(outline))
    cv.paint(fill, cv.cover(outline + 2.2))
    return cv


def make_arrow(direction):
    w, h = 84, 79
    ss = 4
    cv = Canvas(w, h, ss)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, 1.5, 1.5, w - 1.5, h - 1.5, 11.0)
    grain = fbm(1900, x / 1.5, y / 1.5, 2)
    base = lerp(colour("#3a3938"), colour("#242322"), smoothstep(0, h, y)) * (1.0 + 0.04 * grain)[..., None]
    height = bevel_height(outline, 5.0, 3.0)
    cv.paint(lit(base, height, ss, ambient=0.45, shine=0.18, power=20), cv.cover(outline))
    cx, cy, s = w / 2.0, h / 2.0, 15.0
    tri = [(cx - s * 0.8, cy), (cx + s * 0.65, cy - s), (cx + s * 0.65, cy + s)]
    if direction > 0:
        tri = [(2 * cx - px, py) for px, py in tri]
    d = sd_polygon(x, y, tri) - 1.5
    drop_shadow(cv, cv.cover(d), 1.0, 1.5, 1.0, 0.7)
    tone = lerp(colour("#dedcd8"), colour("#a8a5a0"), smoothstep(cy - s, cy + s, y))
    cv.paint(lit(tone, bevel_height(d, 1.5, 0.8), ss, ambient=0.8), cv.cover(d))
    return cv


def make_arrow_left():
    return make_arrow(-1)


def make_arrow_right():
    return make_arrow(+1)


def make_spectrum_screen():
    w, h = 1222, 370
    sx0, sy0, sx1, sy1 = 48.0, 40.0, w - 48.0, h - 40.0
    cv = Canvas(w, h, 2)
    x, y = cv.x, cv.y
    outline = sd_round_rect(x, y, 4, 4, w - 4, h - 4, 20.0)
    screen = sd_round_rect(x, y, sx0, sy0, sx1, sy1, 0.01)
    rgb, tex = rust_paint(x, y, 2121, scale=0.8, ss=2, cracks=0.7)
    lip = np.clip(1.0 - screen / 7.0, 0.0, 1.0)
    height = bevel_height(outline, 5.0, 3.0) + 0.8 * tex - 5.0 * lip ** 1.5
    rgb = lit(rgb, height, 2, ambient=0.45, shine=0.06)
    rgb = lerp(rgb, colour("#1a0c08") * diffuse(height, 2, 0.5)[..., None], smoothstep(0.0, 0.4, lip) * 0.8)
    cv.paint(rgb, cv.cover(outline))
    # the screen and its grid
    gw, gh = (sx1 - sx0) / 14.0, (sy1 - sy0) / 6.0
    gx = np.abs(((x - sx0) / gw + 0.5) % 1.0 - 0.5) * gw
    gy = np.abs(((y - sy0) / gh + 0.5) % 1.0 - 0.5) * gh
    grid = np.maximum(cv.cover(gx - 0.8), cv.cover(gy - 0.8))
    on_screen = (x > sx0 + 1) & (x < sx1 - 1) & (y > sy0 + 1) & (y < sy1 - 1)
    scr = colour("#0d0c0a") * (1.0 + 0.05 * fbm(2122, x / 2.0, y / 2.0, 2))[..., None]
    scr = lerp(scr, colour("#4a2410"), grid * on_screen * 0.7)
    vignette = 1.0 - 0.35 * np.exp(-(y - sy0) / 6.0) - 0.2 * np.exp(-(x - sx0) / 6.0)
    cv.paint(scr * vignette[..., None], cv.cover(screen))
    for cy in (22.0, h - 22.0):
        draw_screw(cv, w - 25.0, cy, 11.0, seed=int(cy), angle=0.6)
    return cv


def make_triangle_icon():
    w, h = 56, 50
    ss = 6
    cv = Canvas(w, h, ss)
    x, y = cv.x, cv.y
    tri = [(28.0, 5.5), (5.0, 45.5), (51.0, 45.5)]
    outline = sd_polygon(x, y, tri) - 2.5
    field = sd_polygon(x, y, tri) + 4.5
    height = bevel_height(outline, 3.5, 2.0) - 2.0 * inside(field, 1.0)
    badge = colour("#b4a690") * (1.0 + 0.05 * fbm(2222, x / 1.3, y / 1.3, 2))[..., None]
    cv.paint(lit(badge, height, ss, ambient=0.45, shine=0.25, power=16), cv.cover(outline))
    dark = lerp(colour("#201814"), colour("#100c0a"), smoothstep(10, 45, y))
    cv.paint(dark, cv.cover(field))
    # curved strokes (drifting dust) above a dashed ground line
    strokes = np.full(x.shape, 1e9, dtype=F32)
    for i, (yy, amp, x_a, x_b) in enumerate(((25.0, 2.2, 22.0, 36.0), (30.5, 2.4, 18.0, 40.0),
                                             (35.5, 2.0, 15.0, 42.0))):
        wave = y - (yy + amp * np.sin((x - x_a) / (x_b - x_a) * 2 * math.pi + i))
        seg = np.maximum(np.abs(wave) - 0.9, np.maximum(x_a - x, x - x_b))
        strokes = np.minimum(strokes, seg)
    dash = np.maximum(np.abs(y - 40.5) - 0.9, np.abs((x % 4.0) - 2.0) - 1.1)
    dash = np.maximum(dash, np.maximum(13.0 - x, x - 43.0))
    ink = np.minimum(strokes, dash)
    cv.paint(colour("#c8b49a"), cv.cover(ink) * cv.cover(field + 0.5))
    return cv


def make_screw():
    cv = Canvas(48, 48, 6)
    draw_screw(cv, 24.0, 24.0, 21.5, seed=2323, angle=0.3, shadow=False)
    return cv


# index order of the editor's image table: file, width, height, colour type, drawing function
IMAGES = [
    ("bg_plate.png", 1280, 720, "RGB", make_bg_plate),
    ("plate_dark.png", 1234, 369, "RGBA", make_plate_dark),
    ("window_scene.png", 1280, 245, "RGB", make_window_scene),
    ("glass_sheen_add.png", 950, 182, "RGB", make_glass_sheen),
    ("window_bezel.png", 1265, 432, "RGBA", make_window_bezel),
    ("caption_plate.png", 706, 84, "RGBA", make_caption_plate),
    ("title_logo.png", 540, 74, "RGBA", make_title_logo),
    ("knob_large.png", 192, 192, "RGBA", make_knob_large),
    ("knob_small.png", 128, 128, "RGBA", make_knob_small),
    ("knob_pointer_large.png", 192, 192, "RGBA", make_pointer_large),
    ("knob_pointer_small.png", 128, 128, "RGBA", make_pointer_small),
    ("readout.png", 588, 193, "RGBA", make_readout),
    ("panel_inset.png", 378, 416, "RGBA", make_panel_inset),
    ("fader_slot.png", 27, 296, "RGBA", make_fader_slot),
    ("fader_cap.png", 76, 148, "RGBA", make_fader_cap),
    ("bypass_glow_add.png", 400, 400, "RGB", make_bypass_glow),
    ("bypass_lamp_on.png", 176, 184, "RGBA", make_lamp_on),
    ("bypass_lamp_off.png", 176, 184, "RGBA", make_lamp_off),
    ("dropdown.png", 406, 87, "RGBA", make_dropdown),
    ("arrow_left.png", 84, 79, "RGBA", make_arrow_left),
    ("arrow_right.png", 84, 79, "RGBA", make_arrow_right),
    ("spectrum_screen.png", 1222, 370, "RGBA", make_spectrum_screen),
    ("triangle_icon.png", 56, 50, "RGBA", make_triangle_icon),
    ("screw.png", 48, 48, "RGBA", make_screw),
]


def render(index):
    """Draws one image of the table and returns its file name and encoded pixels."""
    name, w, h, mode, make = IMAGES[index]
    canvas = make()
    assert (canvas.w, canvas.h) == (w, h), name
    return name, quantise(canvas, mode, seed=9000 + index)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "resources"))
    parser.add_argument("--only", nargs="*", default=None, help="file names to draw, with or without .png")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args(argv)
    wanted = [i for i, entry in enumerate(IMAGES)
              if not args.only or entry[0] in args.only or entry[0][:-4] in args.only]
    os.makedirs(args.out, exist_ok=True)
    # each image depends only on its own seeds, so drawing them in parallel changes no byte
    with multiprocessing.Pool(max(1, min(args.jobs, len(wanted)))) as pool:
        for name, pixels in pool.imap(render, wanted):
            mode = "RGBA" if pixels.shape[2] == 4 else "RGB"
            Image.fromarray(pixels, mode).save(os.path.join(args.out, name), format="PNG",
                                               optimize=False, compress_level=9)
            print(name, pixels.shape[1], "x", pixels.shape[0], mode)


if __name__ == "__main__":
    main(sys.argv[1:])
