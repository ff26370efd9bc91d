"""The peer of the script of hatch maps: python3 with shapely and PIL makes
the same maps of the U.S. states sample: the boundary file read, each
state's rings made polygons, the area column of the CSV put in 5 classes of
equal number, each state filled with its class colour and outlined on a
picture of the size given, saved as PNG; as many maps as asked.

usage: hatch_maps_peer.py states.shp states.dbf states.csv width height maps folder
prints the seconds from the start of the first map to the end of the last
and the number of maps made."""
import csv
import os
import sys
import time

from PIL import Image, ImageDraw
from shapely.geometry import MultiPolygon, Polygon

# the boundary file and table read as the hatch map test's picture check reads them
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "loxmere", "automation", "tests", "data"))
from hatch_png_check import read_pids, read_polygons  # noqa: E402

COLOURS = [(255, 255, 204), (161, 218, 180), (65, 182, 196), (44, 127, 184), (37, 52, 148)]


def read_shapes(shp):
    return [MultiPolygon([Polygon(r) for r in rings if len(r) >= 4]) if rings else None
            for rings in read_polygons(shp)]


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
