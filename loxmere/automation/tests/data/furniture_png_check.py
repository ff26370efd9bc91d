"""Checks a map picture with a graticule, a legend and a scale bar against
the page positions the script read from the program.

usage: furniture_png_check.py picture.png L1 T1 R1 B1 L2 T2 R2 B2 legendX legendY barX barY meridianX...

The two markers (pure green rectangles, page inches, y up) give the page to
pixel transform; the meridians are magenta, the legend frame cyan, the scale
bar orange. Prints what it found and exits 0 when every place is within one
pixel."""
import sys

import numpy as np
from PIL import Image


def mask_of(image, colour, tolerance=40):
    return (np.abs(image - np.array(colour)).max(axis=2) <= tolerance)


def bbox(mask):
    points = np.argwhere(mask)
    if len(points) == 0:
        return None
    (top, left), (bottom, right) = points.min(axis=0), points.max(axis=0)
    return left, top, right, bottom


def main():
    png = sys.argv[1]
    n = [float(v) for v in sys.argv[2:]]
    m1, m2 = n[0:4], n[4:8]
    legend, bar = n[8:10], n[10:12]
    meridians = n[12:]
    image = np.asarray(Image.open(png).convert("RGB")).astype(int)
    height, width = image.shape[:2]
    green = mask_of(image, (0, 255, 0))
    columns = np.arange(width)
    first = bbox(green & (columns[None, :] < width / 2))
    second = bbox(green & (columns[None, :] >= width / 2))
    if first is None or second is None:
        print("markers not found in %dx%d" % (width, height))
        return 1
    # page x to pixel column, page y (up) to pixel row, from the markers'
    # centres (the rounding of their outlines is the same on both sides)
    def centre(box):
        return (box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0

    (c1x, c1y), (c2x, c2y) = centre(first), centre(second)
    p1x, p1y = (m1[0] + m1[2]) / 2.0, (m1[1] + m1[3]) / 2.0
    p2x, p2y = (m2[0] + m2[2]) / 2.0, (m2[1] + m2[3]) / 2.0
    sx = (c2x - c1x) / (p2x - p1x)
    ox = c1x - sx * p1x
    sy = (c2y - c1y) / (p2y - p1y)
    oy = c1y - sy * p1y

    def column(x):
        return ox + sx * x

    def row(y):
        return oy + sy * y

    print("picture %dx%d, %.3f pixels a page inch across, %.3f down" % (width, height, sx, -sy))
    ok = True
    magenta = mask_of(image, (255, 0, 255))
    counts = magenta.sum(axis=0)
    # a meridian is a column of at least 20 magenta pixels (the map covers parts of it)
    lines = np.flatnonzero(counts >= 20)
    for x in meridians:
        want = column(x)
        near = lines[np.abs(lines - want) <= 1.0] if len(lines) else lines
        good = len(near) > 0
        ok &= good
        print("meridian at page x %.4f: column %.2f, lines %s %s" % (x, want, list(near), "ok" if good else "WRONG"))
    for name, colour, at in (("legend", (0, 255, 255), legend), ("scale bar", (255, 160, 0), bar)):
        box = bbox(mask_of(image, colour, 30))
        if box is None:
            print("%s not found" % name)
            ok = False
            continue
        wx, wy = column(at[0]), row(at[1])
        good = abs(box[0] - wx) <= 1.0 and abs(box[1] - wy) <= 1.0
        ok &= good
        print("%s left-top (%d, %d), from its Left and Top (%.2f, %.2f) %s"
              % (name, box[0], box[1], wx, wy, "ok" if good else "WRONG"))
    return 0 if ok else 1


sys.exit(main())
