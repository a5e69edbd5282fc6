#!/usr/bin/python3
"""Draws the program's icon, a teal glass alarm clock, and writes
resources/tockwell.ico (16-256 px) and resources/icons/hicolor/NxN/apps/tockwell.png.

Usage: /usr/bin/python3 tools/icon/make_icon.py [repository root]
Needs Pillow (Debian python3-pil). The drawing is done once at 1024 px and scaled
down with Lanczos filtering; the small sizes get a bolder drawing of their own,
because thin hands and the gloss vanish at 16-24 px.
"""
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

BIG = 1024
TEAL = (37, 224, 215)
TEAL_DEEP = (10, 120, 122)
TEAL_DARK = (6, 62, 66)
FACE = (14, 20, 24)  # the window's background colour
FACE_HI = (27, 42, 51)
WHITE = (233, 243, 244)
ORANGE = (255, 159, 47)

ICO_SIZES = [16, 24, 32, 48, 64, 128, 256]
PNG_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def radial(size, centre, radius, inner, outer):
    """An RGBA image with a radial gradient from inner (at centre) to outer (at radius)."""
    w, h = size
    grad = Image.radial_gradient("L").resize((int(radius * 2), int(radius * 2)), Image.BICUBIC)
    mask = Image.new("L", size, 255)
    mask.paste(grad, (int(centre[0] - radius), int(centre[1] - radius)))
    a = Image.new("RGBA", size, inner + (255,))
    b = Image.new("RGBA", size, outer + (255,))
    return Image.composite(b, a, mask)


def vertical(size, top, bottom, alpha_top=255, alpha_bottom=255):
    w, h = size
    img = Image.new("RGBA", size)
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        c = lerp(top, bottom, t)
        a = int(round(alpha_top + (alpha_bottom - alpha_top) * t))
        for x in range(w):
            px[x, y] = c + (a,)
    return img


def ellipse_mask(size, box, blur=0):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    if blur:
        m = m.filter(ImageFilter.GaussianBlur(blur))
    return m


def paste_masked(base, layer, mask):
    clipped = layer.copy()
    clipped.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
    base.alpha_composite(clipped)


def bell(base, cx, cy, r, angle):
    """A dome bell centred at (cx, cy), tilted by angle degrees, glass-teal."""
    size = (BIG, BIG)
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    # dome: upper half of an ellipse plus a rim
    d.pieslice((cx - r, cy - r, cx + r, cy + r), 180, 360, fill=TEAL_DEEP + (255,))
    d.rounded_rectangle((cx - r * 1.08, cy - r * 0.08, cx + r * 1.08, cy + r * 0.16), radius=r * 0.1,
                        fill=TEAL_DARK + (255,))
    # highlight on the dome
    hl = Image.new("RGBA", size, (0, 0, 0, 0))
    ImageDraw.Draw(hl).pieslice((cx - r * 0.78, cy - r * 0.86, cx + r * 0.5, cy + r * 0.4), 200, 300,
                                fill=TEAL + (230,))
    layer.alpha_composite(hl.filter(ImageFilter.GaussianBlur(r * 0.08)))
    # the knob
    d = ImageDraw.Draw(layer)
    k = r * 0.16
    d.ellipse((cx - k, cy - r - k * 1.5, cx + k, cy - r + k * 0.5), fill=TEAL_DEEP + (255,))
    layer = layer.rotate(angle, resample=Image.BICUBIC, center=(cx, cy))
    base.alpha_composite(layer)


def draw_big(detail=True):
    size = (BIG, BIG)
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    cx, cy, R = BIG / 2, BIG * 0.555, BIG * 0.365

    # legs
    d = ImageDraw.Draw(img)
    for side in (-1, 1):
        x0 = cx + side * R * 0.62
        x1 = cx + side * R * 0.95
        d.line((x0, cy + R * 0.78, x1, cy + R * 1.18), fill=TEAL_DARK + (255,), width=int(BIG * 0.055))
        d.ellipse((x1 - BIG * 0.035, cy + R * 1.18 - BIG * 0.035, x1 + BIG * 0.035, cy + R * 1.18 + BIG * 0.035),
                  fill=TEAL_DARK + (255,))

    # bells and the hammer between them
    br = R * 0.42
    for side, angle in ((-1, 32), (1, -32)):
        bx = cx + side * R * 0.78
        by = cy - R * 0.86
        bell(img, bx, by, br, angle)
    d = ImageDraw.Draw(img)
    d.line((cx, cy - R * 1.02, cx, cy - R * 1.22), fill=TEAL_DARK + (255,), width=int(BIG * 0.04))
    d.rounded_rectangle((cx - R * 0.2, cy - R * 1.3, cx + R * 0.2, cy - R * 1.17), radius=R * 0.06,
                        fill=TEAL_DEEP + (255,))

    # soft glow behind the body
    glow = Image.new("RGBA", size, TEAL + (0,))
    glow.putalpha(ellipse_mask(size, (cx - R * 1.06, cy - R * 1.06, cx + R * 1.06, cy + R * 1.06), blur=BIG * 0.03)
                  .point(lambda v: v * 0.55))
    img.alpha_composite(glow)

    # the glass rim: a teal ring with a light top and a deep bottom
    body = ellipse_mask(size, (cx - R, cy - R, cx + R, cy + R))
    paste_masked(img, vertical(size, TEAL, TEAL_DEEP), body)
    ring_in = R * (0.84 if detail else 0.76)
    # the dial: dark glass
    dial = ellipse_mask(size, (cx - ring_in, cy - ring_in, cx + ring_in, cy + ring_in))
    paste_masked(img, radial(size, (cx, cy - ring_in * 0.35), ring_in * 1.4, FACE_HI, FACE), dial)
    # the inner edge of the rim, a thin dark line
    d = ImageDraw.Draw(img)
    d.ellipse((cx - ring_in, cy - ring_in, cx + ring_in, cy + ring_in), outline=TEAL_DARK + (255,),
              width=int(BIG * 0.012))

    if detail:
        # hour ticks
        for i in range(12):
            a = math.radians(i * 30)
            long_tick = i % 3 == 0
            r0 = ring_in * (0.74 if long_tick else 0.8)
            r1 = ring_in * 0.9
            w = int(BIG * (0.026 if long_tick else 0.014))
            d.line((cx + r0 * math.sin(a), cy - r0 * math.cos(a), cx + r1 * math.sin(a), cy - r1 * math.cos(a)),
                   fill=(TEAL if long_tick else (126, 147, 154)) + (255,), width=w)

    # hands at ten past ten
    hw = BIG * (0.034 if detail else 0.06)
    for angle, length in ((-60, 0.48), (60, 0.66)):
        a = math.radians(angle)
        x = cx + ring_in * length * math.sin(a)
        y = cy - ring_in * length * math.cos(a)
        d.line((cx, cy, x, y), fill=WHITE + (255,), width=int(hw))
        d.ellipse((x - hw / 2, y - hw / 2, x + hw / 2, y + hw / 2), fill=WHITE + (255,))
    if detail:
        # the alarm hand, thin and orange
        a = math.radians(150)
        d.line((cx, cy, cx + ring_in * 0.58 * math.sin(a), cy - ring_in * 0.58 * math.cos(a)),
               fill=ORANGE + (255,), width=int(BIG * 0.014))
    hub = BIG * 0.032
    d.ellipse((cx - hub, cy - hub, cx + hub, cy + hub), fill=TEAL + (255,))

    # the gloss: a white crescent over the upper half of the glass
    gloss = Image.new("RGBA", size, (255, 255, 255, 0))
    g = ellipse_mask(size, (cx - R * 0.8, cy - R * 0.93, cx + R * 0.8, cy + R * 0.12), blur=BIG * 0.008)
    cut = ellipse_mask(size, (cx - R * 1.1, cy - R * 0.42, cx + R * 1.1, cy + R * 1.2), blur=BIG * 0.03)
    g = ImageChops.subtract(g, cut)
    gloss.putalpha(g.point(lambda v: int(v * (0.30 if detail else 0.22))))
    paste_masked(img, gloss, body)

    # a thin light rim all round, the glass edge
    edge = Image.new("RGBA", size, (0, 0, 0, 0))
    ImageDraw.Draw(edge).ellipse((cx - R, cy - R, cx + R, cy + R), outline=(190, 255, 250, 150),
                                 width=int(BIG * 0.008))
    img.alpha_composite(edge)
    return img


def scaled(big, n):
    return big.resize((n, n), Image.LANCZOS)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    full = draw_big(detail=True)
    bold = draw_big(detail=False)
    images = {n: scaled(full if n >= 48 else bold, n) for n in sorted(set(ICO_SIZES + PNG_SIZES))}

    res = os.path.join(root, "resources")
    os.makedirs(res, exist_ok=True)
    ico = os.path.join(res, "tockwell.ico")
    largest = images[max(ICO_SIZES)]
    largest.save(ico, format="ICO", sizes=[(n, n) for n in ICO_SIZES],
                 append_images=[images[n] for n in ICO_SIZES if n != max(ICO_SIZES)])
    for n in PNG_SIZES:
        folder = os.path.join(res, "icons", "hicolor", f"{n}x{n}", "apps")
        os.makedirs(folder, exist_ok=True)
        images[n].save(os.path.join(folder, "tockwell.png"), optimize=True)
    print(f"wrote {ico} and {len(PNG_SIZES)} PNG sizes")


if __name__ == "__main__":
    main()
