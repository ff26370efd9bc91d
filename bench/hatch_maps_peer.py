"""The peer of the script of hatch maps: python3 with shapely and PIL makes
the same maps of the U.S. states sample: the boundary file read, each
state's rings made polygons, the area column of the CSV put in 5 classes of
equal number, each state filled with its class colour and outlined on a
picture of the size given, saved as PNG; as many maps as asked.

usage: hatch_maps_peer.py states.shp states.dbf states.csv width height maps folder
prints the seconds from the start of the first map to the end of the last
and the number of maps made."""
import csv
import struct
import sys
import time

from PIL import Image, ImageDraw
from shapely.geometry import MultiPolygon, Polygon

COLOURS = [(255, 255, 204), (161, 218, 180), (65, 182, 196), (44, 127, 184), (37, 52, 148)]


def read_shapes(shp):
    with open(shp, "rb") as f:
        data = f.read()
    pos, out = 100, []
    while pos < len(data):
        _, length = struct.unpack(">ii", data[pos:pos + 8])
        rec = data[pos + 8:pos + 8 + 2 * length]
        pos += 8 + 2 * length
        if struct.unpack("<i", rec[:4])[0] != 5:
            out.append(None)
            continue
        nparts, npoints = struct.unpack("<ii", rec[36:44])
        parts = list(struct.unpack("<%di" % nparts, rec[44:44 + 4 * nparts])) + [npoints]
        base = 44 + 4 * nparts
        xy = struct.unpack("<%dd" % (2 * npoints), rec[base:base + 16 * npoints])
        rings = [[(xy[2 * k], xy[2 * k + 1]) for k in range(parts[i], parts[i + 1])] for i in range(nparts)]
        out.append(MultiPolygon([Polygon(r) for r in rings if len(r) >= 4]))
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
            at, values = 1, {}
            for name, width in fields:
                values[name] = rec[at:at + width].decode("latin-1").strip()
                at += width
            pids.append(values["PID"])
    return pids


def make_map(shp, dbf, table, width, height, out):
    shapes = read_shapes(shp)
    pids = read_pids(dbf)
    with open(table, newline="") as f:
        rows = list(csv.reader(f))[1:]
    value = {r[0]: float(r[2]) for r in rows}
    ordered = sorted(value.values())
    per = len(ordered) / 5.0
    limits = [ordered[min(len(ordered) - 1, int(round(per * k)) - 1)] for k in range(1, 6)]
    x0 = min(s.bounds[0] for s in shapes if s)
    y0 = min(s.bounds[1] for s in shapes if s)
    x1 = max(s.bounds[2] for s in shapes if s)
    y1 = max(s.bounds[3] for s in shapes if s)
    scale = min((width - 20) / (x1 - x0), (height - 20) / (y1 - y0))
    image = Image.new("RGB", (width, height), (255, 255, 255))
    draw = ImageDraw.Draw(image)
    for shape, pid in zip(shapes, pids):
        if not shape or pid not in value:
            continue
        k = next(i for i, limit in enumerate(limits) if value[pid] <= limit or i == 4)
        for polygon in shape.geoms:
            ring = [(10 + (x - x0) * scale, height - 10 - (y - y0) * scale) for x, y in polygon.exterior.coords]
            draw.polygon(ring, fill=COLOURS[k], outline=(0, 0, 0))
    image.save(out)


def main():
    shp, dbf, table = sys.argv[1:4]
    width, height, maps = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
    folder = sys.argv[7]
    start = time.perf_counter()
    for i in range(maps):
        make_map(shp, dbf, table, width, height, "%s/peer%d.png" % (folder, i + 1))
    print(time.perf_counter() - start, maps)


main()
