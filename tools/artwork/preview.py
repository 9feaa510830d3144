#!/usr/bin/python3
"""Previews of the committed panel images, for reviewing the artwork by eye.

    /usr/bin/python3 tools/artwork/preview.py [--resources DIR] [--out DIR]

Writes two files into --out (default: the system temporary directory), never into
the repository:
  contact_sheet.png  every image on a checkerboard (so transparency shows), labelled
  panel_mockup.png   the images placed roughly as the editor places them at 1280x720
"""

import argparse
import os
import sys
import tempfile

from PIL import Image, ImageDraw

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(__file__))
from generate import IMAGES  # noqa: E402


def checker(w, h, cell=8):
    img = Image.new("RGB", (w, h), (200, 200, 200))
    d = ImageDraw.Draw(img)
    for y in range(0, h, cell):
        for x in range(0, w, cell):
            if (x // cell + y // cell) % 2:
                d.rectangle([x, y, x + cell - 1, y + cell - 1], fill=(150, 150, 150))
    return img


def contact_sheet(images, path):
    cols, cell_w, cell_h, label = 4, 330, 200, 16
    rows = (len(images) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * cell_w, rows * (cell_h + label)), (40, 40, 44))
    draw = ImageDraw.Draw(sheet)
    for i, (name, img) in enumerate(images):
        scale = min((cell_w - 10) / img.width, (cell_h - 10) / img.height, 2.0)
        w, h = max(1, round(img.width * scale)), max(1, round(img.height * scale))
        thumb = img.convert("RGBA").resize((w, h), Image.LANCZOS)
        bg = checker(w, h)
        bg.paste(thumb, (0, 0), thumb)
        ox = (i % cols) * cell_w + (cell_w - w) // 2
        oy = (i // cols) * (cell_h + label) + label + (cell_h - h) // 2
        sheet.paste(bg, (ox, oy))
        draw.text(((i % cols) * cell_w + 4, (i // cols) * (cell_h + label) + 2),
                  f"{i} {name} {img.width}x{img.height} {img.mode}", fill=(230, 230, 230))
    sheet.save(path)


def nine_slice(img, rect, insets, factor):
    """Integer-rectangle nine-slice, close enough to the editor's for a preview."""
    x, y, w, h = [round(v) for v in rect]
    l, t, r, b = insets
    dl, dt, dr, db = [max(round(v * factor), 1) for v in insets]
    iw, ih = img.size
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    xs = [(0, l, 0, dl), (l, iw - r, dl, w - dr), (iw - r, iw, w - dr, w)]
    ys = [(0, t, 0, dt), (t, ih - b, dt, h - db), (ih - b, ih, h - db, h)]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            if dx1 > dx0 and dy1 > dy0:
                piece = img.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0), Image.LANCZOS)
                out.paste(piece, (dx0, dy0))
    return out, (x, y)


def additive(img):
    """Black-to-alpha, as the editor loads the two glow images."""
    rgb = img.convert("RGB")
    px = rgb.load()
    out = Image.new("RGBA", rgb.size)
    po = out.load()
    for yy in range(rgb.height):
        for xx in range(rgb.width):
            r, g, b = px[xx, yy]
            m = max(r, g, b)
            po[xx, yy] = (0, 0, 0, 0) if m == 0 else (r * 255 // m, g * 255 // m, b * 255 // m, m)
    return out


def mockup(imgs, path):
    panel = imgs["bg_plate.png"].convert("RGBA")

    def put(img, rect, opacity=1.0):
        x, y, w, h = [round(v) for v in rect]
        im = img.convert("RGBA").resize((w, h), Image.LANCZOS)
        if opacity < 1.0:
            a = im.getchannel("A").point(lambda v: round(v * opacity))
            im.putalpha(a)
        panel.alpha_composite(im, (x, y))

    def put9(name, rect, insets, factor):
        im, pos = nine_slice(imgs[name].convert("RGBA"), rect, insets, factor)
        panel.alpha_composite(im, pos)

    for rect in ((40, 462, 1020, 128), (4, 597, 372, 117), (378, 597, 500, 117)):
        put9("plate_dark.png", rect, (28, 28, 28, 28), 0.5)
    put(imgs["window_scene.png"], (160, 100, 954, 184))
    put(additive(imgs["glass_sheen_add.png"]), (160, 100, 954, 184), 0.3)
    put9("window_bezel.png", (115, 82, 1055, 231), (92, 65, 92, 65), 0.45)
    put9("caption_plate.png", (462, 288, 354, 24), (70, 4, 70, 4), 0.3)
    put(imgs["title_logo.png"], (505, 15, 270, 37))
    put(imgs["triangle_icon.png"], (139, 44, 22, 20))
    put(imgs["triangle_icon.png"], (1208, 674, 22, 20))
    put9("panel_inset.png", (895, 467, 135, 185), (20, 20, 20, 20), 0.5)
    put9("panel_inset.png", (1084, 434, 150, 168), (20, 20, 20, 20), 0.5)
    for rect in ((267, 398, 92, 30), (581, 398, 92, 30), (881, 398, 92, 30),
                 (119, 526, 77, 28), (410, 526, 77, 28), (691, 526, 77, 28)):
        put9("readout.png", rect, (18, 18, 18, 18), 0.5)
    put9("fader_slot.png", (957, 482, 13, 128), (4, 12, 4, 12), 0.5)
    put(additive(imgs["bypass_glow_add.png"]), (1073, 428, 170, 170), 0.55)
    for x, y in ((265, 300), (579, 300), (879, 300)):
        put(imgs["knob_large.png"], (x, y, 96, 96))
        put(imgs["knob_pointer_large.png"].rotate(40, resample=Image.BICUBIC), (x, y, 96, 96))
    for x, y in ((125, 465), (416, 465), (697, 465)):
        put(imgs["knob_small.png"], (x, y, 64, 64))
        put(imgs["knob_pointer_small.png"].rotate(-60, resample=Image.BICUBIC), (x, y, 64, 64))
    put(imgs["fader_cap.png"], (946, 500, 38, 64))
    put(imgs["bypass_lamp_on.png"], (1114, 467, 88, 92))
    put9("dropdown.png", (46, 631, 203, 39), (12, 12, 12, 12), 0.5)
    put(imgs["arrow_left.png"], (266, 631, 42, 40))
    put(imgs["arrow_right.png"], (317, 631, 42, 40))
    put9("spectrum_screen.png", (390, 614, 476, 90), (48, 40, 48, 40), 0.4)
    for x, y, s in ((10, 10, 24), (1246, 10, 24), (51, 66, 24), (1207, 66, 24), (48, 378, 24),
                    (10, 565, 24), (1246, 686, 24), (222, 330, 16), (834, 330, 16), (996, 330, 16),
                    (51, 466, 16), (207, 466, 16), (377, 470, 16), (491, 470, 16), (661, 470, 16),
                    (777, 470, 16), (994, 470, 16), (49, 568, 16), (16, 603, 16), (18, 678, 16),
                    (1007, 471, 16), (898, 632, 16), (1009, 631, 16), (1091, 441, 16),
                    (1211, 441, 16), (1091, 578, 16), (1211, 578, 16), (861, 598, 16), (861, 698, 16)):
        put(imgs["screw.png"], (x, y, s, s))
    panel.convert("RGB").save(path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resources", default=os.path.join(REPO, "resources"))
    parser.add_argument("--out", default=tempfile.gettempdir())
    args = parser.parse_args(argv)
    images = [(name, Image.open(os.path.join(args.resources, name))) for name, *_ in IMAGES]
    os.makedirs(args.out, exist_ok=True)
    contact_sheet(images, os.path.join(args.out, "contact_sheet.png"))
    mockup(dict(images), os.path.join(args.out, "panel_mockup.png"))
    print("wrote", os.path.join(args.out, "contact_sheet.png"), "and panel_mockup.png")


if __name__ == "__main__":
    main(sys.argv[1:])
