"""Checks a hatch map picture of the U.S. states sample against classes
computed here: equal-number classes of one CSV column, the lowest, middle and
highest state, each looked at inside its largest ring.

usage: hatch_png_check.py picture.png states.shp states.dbf states.csv column classes
prints one line per state and exits 0 when every colour matches."""
import csv
import struct
import sys

import numpy as np
from PIL import Image
from shapely.geometry import Polygon
from shapely.ops import polylabel


def read_polygons(shp):
    with open(shp, "rb") as f:
        data = f.read()
    pos, out = 100, []
    while pos < len(data):
        _, length = struct.unpack(">ii", data[pos:pos + 8])
        rec = data[pos + 8:pos + 8 + 2 * length]
        pos += 8 + 2 * length
        kind = struct.unpack("<i", rec[:4])[0]
        if kind != 5:
            out.append([])
            continue
        nparts, npoints = struct.unpack("<ii", rec[36:44])
        parts = list(struct.unpack("<%di" % nparts, rec[44:44 + 4 * nparts])) + [npoints]
        base = 44 + 4 * nparts
        pts = np.frombuffer(rec[base:base + 16 * npoints], dtype="<f8").reshape(-1, 2)
        out.append([pts[parts[i]:parts[i + 1]] for i in range(nparts)])
    return out


def read_pids(dbf):
    with open(dbf, "rb") as f:
        head = f.read(32)
        count, header, size = struct.unpack("<IHH", head[4:12])
        fields = []
        while True:
            d = f.read(32)
            if d[0] == 0x0D:
                break
            fields.append((d[:11].rstrip(b"\0").decode(), d[16]))
        f.seek(header)
        pids = []
        for _ in range(count):
            rec = f.read(size)
            at = 1
            values = {}
            for name, width in fields:
                values[name] = rec[at:at + width].decode("latin-1").strip()
                at += width
            pids.append(values["PID"])
    return pids


def main():
    png, shp, dbf, csv_path, column, classes = sys.argv[1:7]
    column, classes = int(column), int(classes)
    rows = list(csv.reader(open(csv_path, newline="")))
    values = {r[0]: float(r[column - 1]) for r in rows[1:]}
    polygons = dict(zip(read_pids(dbf), read_polygons(shp)))
    pids = [p for p in values if p in polygons]
    order = np.argsort([values[p] for p in pids], kind="stable")
    # ranks whose class does not depend on how ties or remainders are split:
    # well inside the lowest and the highest class, and the middle rank
    safe = max(1, len(order) // classes - 2)

    def largest(ranks):
        return max((int(order[r]) for r in ranks), key=lambda i: shape(pids[i]).area)

    def shape(pid):
        parts = [Polygon(r).buffer(0) for r in polygons[pid]]
        return max(parts, key=lambda g: g.area)

    picks = {largest(range(safe)): 0, int(order[len(order) // 2]): (classes - 1) // 2,
             largest(range(len(order) - safe, len(order))): classes - 1}

    image = np.asarray(Image.open(png).convert("RGB")).astype(int)
    height, width = image.shape[:2]
    drawn = np.argwhere((image < 250).any(axis=2))
    top, left = drawn.min(axis=0)
    bottom, right = drawn.max(axis=0)
    everything = np.vstack([ring for rings in polygons.values() for ring in rings])
    lon0, lat0 = everything.min(axis=0)
    lon1, lat1 = everything.max(axis=0)

    def pixel(lon, lat):
        x = left + (lon - lon0) / (lon1 - lon0) * (right - left)
        y = top + (lat1 - lat) / (lat1 - lat0) * (bottom - top)
        return int(round(x)), int(round(y))

    blue, red = np.array([0, 0, 255]), np.array([255, 0, 0])
    ok = True
    for index, klass in picks.items():
        pid = pids[index]
        area = shape(pid)
        if area.geom_type == "MultiPolygon":
            area = max(area.geoms, key=lambda g: g.area)
        inside = polylabel(area, tolerance=0.01)
        x, y = pixel(inside.x, inside.y)
        got = image[y, x]
        at = klass / (classes - 1)
        want = np.rint(blue + (red - blue) * at)
        good = np.abs(got - want).max() <= 3
        ok &= bool(good)
        print("%s value %g class %d at (%d, %d): %s, want %s %s"
              % (pid, values[pid], klass + 1, x, y, tuple(got), tuple(int(v) for v in want), "ok" if good else "WRONG"))
    print("picture %dx%d, map drawn over x %d..%d, y %d..%d" % (width, height, left, right, top, bottom))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
