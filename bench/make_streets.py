#!/usr/bin/python3
"""Street data of the geocoding benchmarks, written from the file layouts:

  gbs/<county>.gbs        50 county street sources, 10 000 segments each with
                          an odd (left) and an even (right) address range:
                          1 000 000 ranges in all
  ExtendedZIP5.CSV        ten ZIP codes per county
  AlternateFIPS4ZIP.CSV   its heading only
  addresses.txt           100 000 addresses of those streets, one a line
  Vendor/17/17001/D17001.TS1 (+ .TS2)  one county of 20 000 segments
  Shp/IL/ILCOUN/ILCOUNS.*              the same county as a street shapefile
  vendor_addresses.txt    1 000 addresses of that county

usage: make_streets.py <folder>
"""
import os
import struct
import sys

import numpy as np

out = sys.argv[1]
os.makedirs(os.path.join(out, "gbs"), exist_ok=True)
COUNTIES = ["17%03d" % (2 * i + 1) for i in range(50)]
STREETS = 500          # names per county
SEGMENTS = 20          # segments per name
TYPES = ["ST", "AVE", "RD", "DR", "LN"]
WORDS = ["OAK", "ELM", "PINE", "MAPLE", "CEDAR", "BIRCH", "WALNUT", "ASH", "HILL", "LAKE", "PARK", "RIVER",
         "SPRING", "MILL", "CHURCH", "SCHOOL", "MARKET", "UNION", "WATER", "BRIDGE"]


def street_name(k):
    return "%s %s" % (WORDS[k % len(WORDS)], WORDS[(k // len(WORDS)) % len(WORDS)]) + (" %d" % (k // 400) if k >= 400 else "")


def cstr(text, size):
    b = text.encode()
    return b + b"\0" * (size - len(b))


def zip_of(ci, k):
    return "%05d" % (60000 + ci * 10 + k % 10)


zip_rows = []
rng = np.random.default_rng(7)
addresses = []
for ci, county in enumerate(COUNTIES):
    x0, y0 = -90.0 + ci * 0.1, 40.0
    header = bytearray(266)
    header[8:40] = struct.pack("<4d", x0, y0, x0 + 0.1, y0 + 0.1)
    header[40:46] = cstr(county, 6)
    header[46:78] = cstr("ILLINOIS", 32)
    header[78:142] = cstr("COUNTY %d" % ci, 64)
    parts = [bytes(header)]
    for k in range(STREETS):
        name = street_name(k).encode()
        stype = TYPES[k % len(TYPES)]
        z = zip_of(ci, k)
        for s in range(SEGMENTS):
            first = 100 * s + 1
            rec = bytearray(57)
            struct.pack_into("<HH4ii", rec, 4, 0, len(name), first, first + 98, first + 1, first + 99, 3)
            rec[34:39] = cstr(stype, 5)
            rec[39:48] = cstr(z, 9)
            rec[48:57] = cstr(z, 9)
            y = y0 + k * 0.0002
            x = x0 + s * 0.004
            pts = np.array([[x, y], [x + 0.002, y + 0.00005], [x + 0.004, y]], dtype="<f8")
            parts.append(bytes(rec) + name + pts.tobytes())
    end = bytearray(57)
    struct.pack_into("<H", end, 4, 0xFFFF)
    parts.append(bytes(end))
    with open(os.path.join(out, "gbs", county + ".gbs"), "wb") as f:
        f.write(b"".join(parts))
    for k in range(10):
        zip_rows.append((zip_of(ci, k), x0 + 0.05, y0 + 0.05, "TOWN %d" % ci, county, "COUNTY %d" % ci, "IL"))

zip_rows.sort()
with open(os.path.join(out, "ExtendedZIP5.CSV"), "w", newline="") as f:
    f.write("ZIP,X,Y,CITY,FIPS,COUNTY,STATE\r\n")
    for r in zip_rows:
        f.write('"%s",%.4f,%.4f,"%s","%s","%s","%s"\r\n' % r)
with open(os.path.join(out, "AlternateFIPS4ZIP.CSV"), "w", newline="") as f:
    f.write("ZIP,FIPS\r\n")

picks = rng.integers(0, len(COUNTIES) * STREETS, 100000)
numbers = rng.integers(1, SEGMENTS * 100 - 1, 100000)
with open(os.path.join(out, "addresses.txt"), "w") as f:
    for p, n in zip(picks, numbers):
        ci, k = divmod(int(p), STREETS)
        f.write("%d %s %s, TOWN %d, IL %s\n" % (n, street_name(k), TYPES[k % len(TYPES)], ci, zip_of(ci, k)))

# ---------------------------------------------------------------------------
# One county of 20 000 segments for the vendor files and the shapefile.
VCOUNTY, VSEG, VSTREETS = "17001", 40, 500


def deg(v, ints):
    n = int(round(abs(v) * 1e6))
    return ("-" if v < 0 else "+") + str(n).rjust(ints + 6, "0")


vdir = os.path.join(out, "Vendor", "17", VCOUNTY)
os.makedirs(vdir, exist_ok=True)
lines = ["1".ljust(228)]
ts2 = []
segments = []
tlid = 0
for k in range(VSTREETS):
    name, stype = street_name(k), TYPES[k % len(TYPES)]
    z = zip_of(0, k)
    for s in range(VSEG):
        tlid += 1
        first = 100 * s + 1
        y = 40.0 + k * 0.0002
        x = -90.0 + s * 0.004
        pts = [(x, y), (x + 0.002, y + 0.00005), (x + 0.004, y)]
        segments.append((name, stype, z, first, pts))
        line = [" "] * 228
        def put(pos, text):
            line[pos:pos + len(text)] = list(text)
        put(5, str(tlid).rjust(10))
        put(19, name.ljust(30))
        put(49, stype.ljust(4))
        for pos, v in ((58, first), (69, first + 98), (80, first + 1), (91, first + 99)):
            put(pos, str(v).rjust(11))
        put(106, z)
        put(111, z)
        put(190, deg(pts[0][0], 3))
        put(200, deg(pts[0][1], 2))
        put(209, deg(pts[2][0], 3))
        put(219, deg(pts[2][1], 2))
        lines.append("".join(line))
        rec = [" "] * 208
        head = "2" + " " * 4 + str(tlid).rjust(10) + "  1"
        rec[0:len(head)] = list(head)
        slot = deg(pts[1][0], 3) + deg(pts[1][1], 2)
        rec[18:18 + 19] = list(slot)
        for kk in range(1, 10):
            rec[18 + 19 * kk:18 + 19 * kk + 19] = list("+000000000+00000000")
        ts2.append("".join(rec) + "\r\n")
with open(os.path.join(vdir, "D%s.TS1" % VCOUNTY), "w", newline="") as f:
    f.write("\r\n".join(lines) + "\r\n")
with open(os.path.join(vdir, "D%s.TS2" % VCOUNTY), "w", newline="") as f:
    f.write("".join(ts2))

# The shapefile, written from the published layout (main header, records of
# type 3, the index, and a dBASE table of the ten street columns).
sdir = os.path.join(out, "Shp", "IL", "ILCOUN")
os.makedirs(sdir, exist_ok=True)
base = os.path.join(sdir, "ILCOUNS")
records, index, offset = [], [], 50
for name, stype, z, first, pts in segments:
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    content = struct.pack("<i4dii", 3, min(xs), min(ys), max(xs), max(ys), 1, len(pts)) + struct.pack("<i", 0)
    content += np.array(pts, dtype="<f8").tobytes()
    rec = struct.pack(">ii", len(records) + 1, len(content) // 2) + content
    index.append(struct.pack(">ii", offset, len(content) // 2))
    offset += len(rec) // 2
    records.append(rec)
body = b"".join(records)
allx = [p[0] for s in segments for p in s[4]]
ally = [p[1] for s in segments for p in s[4]]
def shp_header(length_words):
    return struct.pack(">i5ii", 9994, 0, 0, 0, 0, 0, length_words) + struct.pack("<ii4d4d", 1000, 3, min(allx), min(ally), max(allx), max(ally), 0, 0, 0, 0)
with open(base + ".SHP", "wb") as f:
    f.write(shp_header(50 + len(body) // 2) + body)
with open(base + ".SHX", "wb") as f:
    f.write(shp_header(50 + 4 * len(index)) + b"".join(index))
fields = [("Prefix", "C", 2), ("Name", "C", 30), ("Type", "C", 4), ("Suffix", "C", 2), ("Zipl", "C", 5), ("Zipr", "C", 5),
          ("L_f_add", "N", 10), ("L_t_add", "N", 10), ("R_f_add", "N", 10), ("R_t_add", "N", 10)]
reclen = 1 + sum(f[2] for f in fields)
hdr = struct.pack("<BBBBIHH20x", 3, 126, 12, 16, len(segments), 32 + 32 * len(fields) + 1, reclen)
for n, t, w in fields:
    hdr += n.encode().ljust(11, b"\0") + t.encode() + b"\0" * 4 + bytes([w, 0]) + b"\0" * 14
hdr += b"\r"
rows = []
for name, stype, z, first, pts in segments:
    vals = ["", name, stype, "", z, z]
    row = b" " + b"".join(v.encode().ljust(w) for v, (_, _, w) in zip(vals, fields[:6]))
    row += b"".join(str(v).rjust(10).encode() for v in (first, first + 98, first + 1, first + 99))
    rows.append(row)
with open(base + ".DBF", "wb") as f:
    f.write(hdr + b"".join(rows) + b"\x1a")

vpicks = rng.integers(0, VSTREETS, 1000)
vnums = rng.integers(1, VSEG * 100 - 1, 1000)
with open(os.path.join(out, "vendor_addresses.txt"), "w") as f:
    for k, n in zip(vpicks, vnums):
        k = int(k)
        f.write("%d %s %s, TOWN 0, IL %s\n" % (n, street_name(k), TYPES[k % len(TYPES)], zip_of(0, k)))
print("street data written")
