#!/usr/bin/python3
"""Writes the geocoding test fixtures from the file layouts, independently
of the program's own writers:

  ExtendedZIP5.CSV, AlternateFIPS4ZIP.CSV   ZIP tables of three counties
  gbs/17031.gbs                             a street source of Cook county
  expected/17031.STR                        the street file its conversion must give
  StreetData/...                            street files in the three folder patterns
  Vendor/...                                segment (.TS1) and shape point (.TS2) files
  Shp/...                                   street shapefiles (shapelib's tools)

Run it in this folder; it needs shapelib's command line tools and
python3-dbfread (which checks the tables it made, as dbfdump does).
"""
import os
import shutil
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
os.chdir(HERE)

# ---------------------------------------------------------------------------
# ZIP tables: ZIP, X, Y, city, county code, county name, state.
# Cook (17031) and DuPage (17043) in Illinois, Alameda (06001) in California;
# 60602 reaches into DuPage. The District of Columbia has two runs of rows
# (20001 and 20500 around Virginia's 20101) that both lie after the ninth
# row of the table.
ZIP_ROWS = [
    ("01001", -72.62, 42.06, "AGAWAM", "25013", "HAMPDEN", "MA"),
    ("01002", -72.51, 42.37, "AMHERST", "25015", "HAMPSHIRE", "MA"),
    ("01003", -72.52, 42.38, "AMHERST", "25015", "HAMPSHIRE", "MA"),
    ("01005", -72.10, 42.42, "BARRE", "25027", "WORCESTER", "MA"),
    ("01007", -72.40, 42.28, "BELCHERTOWN", "25015", "HAMPSHIRE", "MA"),
    ("01008", -72.95, 42.18, "BLANDFORD", "25013", "HAMPDEN", "MA"),
    ("01009", -72.36, 42.21, "BONDSVILLE", "25013", "HAMPDEN", "MA"),
    ("01010", -72.20, 42.10, "BRIMFIELD", "25013", "HAMPDEN", "MA"),
    ("01011", -72.96, 42.29, "CHESTER", "25013", "HAMPDEN", "MA"),
    ("20001", -77.02, 38.91, "WASHINGTON", "11001", "DISTRICT OF COLUMBIA", "DC"),
    ("20101", -77.45, 38.95, "DULLES", "51107", "LOUDOUN", "VA"),
    ("20102", -77.46, 38.96, "DULLES", "51107", "LOUDOUN", "VA"),
    ("20103", -77.47, 38.97, "DULLES", "51107", "LOUDOUN", "VA"),
    ("20104", -77.48, 38.98, "DULLES", "51107", "LOUDOUN", "VA"),
    ("20105", -77.49, 38.99, "ALDIE", "51107", "LOUDOUN", "VA"),
    ("20500", -77.04, 38.90, "FEDERAL TRIANGLE", "11001", "DISTRICT OF COLUMBIA", "DC"),
    ("60137", 10.0, 10.0, "GLEN ELLYN", "17043", "DUPAGE", "IL"),
    ("60601", 1.5, 1.5, "CHICAGO", "17031", "COOK", "IL"),
    ("60602", 4.0, 4.0, "CHICAGO", "17031", "COOK", "IL"),
    ("60699", 9.0, 9.0, "NORTHBROOK", "17031", "COOK", "IL"),
    ("94501", -122.27, 37.77, "ALAMEDA", "06001", "ALAMEDA", "CA"),
    ("94502", -122.24, 37.74, "ALAMEDA", "06001", "ALAMEDA", "CA"),
]
with open("ExtendedZIP5.CSV", "w", newline="") as f:
    f.write("ZIP,X,Y,CITY,FIPS,COUNTY,STATE\r\n")
    for r in ZIP_ROWS:
        f.write('"%s",%s,%s,"%s","%s","%s","%s"\r\n' % (r[0], r[1], r[2], r[3], r[4], r[5], r[6]))
with open("AlternateFIPS4ZIP.CSV", "w", newline="") as f:
    f.write("ZIP,FIPS\r\n")
    f.write('"60601","17031"\r\n"60602","17031"\r\n"60602","17043"\r\n')

# ---------------------------------------------------------------------------
# Street source (.gbs): 266-byte header, then 57-byte records each followed
# by the name bytes and the points (f64 x, f64 y).


def cstr(text, size, full=False):
    b = text.encode("ascii")
    assert len(b) < size or (full and len(b) == size)
    return b + b"\0" * (size - len(b))


def gbs_header(code, state, county, extent):
    h = bytearray(266)
    h[8:40] = struct.pack("<4d", *extent)  # least lon, least lat, greatest lon, greatest lat
    h[40:46] = cstr(code, 6)
    h[46:78] = cstr(state, 32)
    h[78:142] = cstr(county, 64)
    return bytes(h)


def gbs_record(prefix, name, stype, suffix, left, right, zl, zr, points):
    r = bytearray(57)
    struct.pack_into("<HH4ii", r, 4, 0, len(name), left[0], left[1], right[0], right[1], len(points))
    r[28:31] = cstr(prefix, 3)
    r[31:34] = cstr(suffix, 3)
    r[34:39] = cstr(stype, 5)
    r[39:48] = cstr(zl, 9, True)
    r[48:57] = cstr(zr, 9, True)
    out = bytes(r) + name.encode("ascii")
    for x, y in points:
        out += struct.pack("<2d", x, y)
    return out


SEGMENTS = [
    # prefix, name, type, suffix, left range, right range, left ZIP, right ZIP, points
    ("", "MAIN", "ST", "", (101, 201), (100, 200), "60601", "606011234", [(0, 0), (3, 0), (3, 4)]),
    # the same street spelled out, both ranges descending: points reversed
    ("", "MAIN STREET", "", "", (299, 203), (298, 202), "60602", "60602", [(3, 6), (3, 4)]),
    ("N", "OAK", "AVE", "", (1, 99), (0, 0), "60601", "60601", [(1, -1), (1, 2)]),
    ("", "ELM", "RD", "", (11, 11), (10, 10), "60601", "60601", [(5, 0), (5, 1)]),
    ("", "PARK", "PL", "", (1, 9), (2, 10), "00000", "60601", [(6, 0), (6, 1)]),
    # left range descending, right ascending: left swapped, points kept
    ("", "LAKE SHORE", "DR", "", (99, 1), (2, 98), "60602", "60602", [(7, 0), (7, 2), (8, 2)]),
    ("", "MAPLE", "ST", "", (1, 49), (0, 0), "60601", "60601", [(0, 5), (1, 5)]),
    ("", "MAPLE", "AVE", "", (1, 49), (0, 0), "60602", "60602", [(0, 6), (1, 6)]),
]
os.makedirs("gbs", exist_ok=True)
with open("gbs/17031.gbs", "wb") as f:
    f.write(gbs_header("17031", "ILLINOIS", "COOK", (-1, -2, 9, 7)))
    for s in SEGMENTS:
        f.write(gbs_record(*s))
    end = bytearray(57)
    struct.pack_into("<H", end, 4, 0xFFFF)
    f.write(bytes(end))

# ---------------------------------------------------------------------------
# The street file (.STR) the conversion must give, from the records worked
# out by hand: names standardised with the shipped lists (STREET -> ST,
# AVENUE and AVE -> AV, the direction N kept), sorted; ranges by parity.
NAMES = [
    # name, type, groups [(zip, odd [(first, last, polyline)], even [...])], polylines
    ("ELM RD", "RD", [("60601", [(11, 11, 0)], [(10, 10, 0)])], [[(5, 0), (5, 1)]]),
    ("LAKE SHORE DR", "DR", [("60602", [(1, 99, 0)], [(2, 98, 0)])], [[(7, 0), (7, 2), (8, 2)]]),
    ("MAIN ST", "ST",
     [("60601", [(101, 201, 0)], [(100, 200, 0)]), ("60602", [(203, 299, 1)], [(202, 298, 1)])],
     [[(0, 0), (3, 0), (3, 4)], [(3, 4), (3, 6)]]),
    ("MAPLE AV", "AV", [("60602", [(1, 49, 0)], [])], [[(0, 6), (1, 6)]]),
    ("MAPLE ST", "ST", [("60601", [(1, 49, 0)], [])], [[(0, 5), (1, 5)]]),
    ("N OAK AV", "AV", [("60601", [(1, 99, 0)], [])], [[(1, -1), (1, 2)]]),
    ("PARK PL", "PL", [("00000", [(1, 9, 0)], []), ("60601", [], [(2, 10, 0)])], [[(6, 0), (6, 1)]]),
]


def zip_extents(names):
    ext = {}
    for _, _, groups, lines in names:
        for z, odd, even in groups:
            for first, last, pi in odd + even:
                for x, y in lines[pi]:
                    e = ext.setdefault(z, [x, y, x, y])  # left, top, right, bottom
                    e[0] = min(e[0], x)
                    e[1] = max(e[1], y)
                    e[2] = max(e[2], x)
                    e[3] = min(e[3], y)
    return ext


def write_str(path, code, state, county, names, drop_zero_zip=True):
    ext = zip_extents(names)
    zips = sorted(z for z in ext if not (drop_zero_zip and z == "00000"))
    allpts = [p for n in names for line in n[3] for p in line]
    xs = [p[0] for p in allpts]
    ys = [p[1] for p in allpts]
    header = bytearray(278)
    struct.pack_into("<HHii4d", header, 0, 4139, 1, len(zips), len(names), min(xs), max(ys), max(xs), min(ys))
    header[44:50] = cstr(code, 6)
    header[50:82] = cstr(state, 32)
    header[82:146] = cstr(county, 64)
    header[146:187] = cstr("Converted street data of one county file", 41)
    body = bytearray()
    for z in zips:
        e = ext[z]
        body += cstr(z, 6) + struct.pack("<4f", *e)
    index_offset = 278 + len(body)
    first_record = index_offset + 4 * len(names)
    records = bytearray()
    index = []
    for name, stype, groups, lines in names:
        index.append(first_record + len(records))
        records += struct.pack("<H", len(name) + 1) + name.encode() + b"\0" + cstr(stype, 5)
        records += struct.pack("<H", len(groups))
        for z, odd, even in groups:
            records += cstr(z, 6)
            for lst in (odd, even):
                records += struct.pack("<H", len(lst))
                for first, last, pi in lst:
                    records += struct.pack("<iiH", first, last, pi)
        records += struct.pack("<H", len(lines))
        for line in lines:
            records += struct.pack("<H", len(line))
            for x, y in line:
                records += struct.pack("<2f", x, y)
    struct.pack_into("<ii", header, 210, index_offset, first_record)
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(body) + struct.pack("<%di" % len(index), *index) + bytes(records))


os.makedirs("expected", exist_ok=True)
write_str("expected/17031.STR", "17031", "ILLINOIS", "COOK", NAMES)

# Street files of the three counties in the three folder patterns.
shutil.rmtree("StreetData", ignore_errors=True)
os.makedirs("StreetData/IL", exist_ok=True)
os.makedirs("StreetData/17", exist_ok=True)
write_str("StreetData/IL/17031.str", "17031", "ILLINOIS", "COOK", NAMES)
DUPAGE = [
    ("MAIN ST", "ST", [("60602", [(301, 399, 0)], [(300, 398, 0)])], [[(10, 0), (10, 1)]]),
    ("ROOSEVELT RD", "RD", [("60137", [(1, 99, 0)], [])], [[(11, 0), (12, 0)]]),
]
write_str("StreetData/17/17043.str", "17043", "ILLINOIS", "DUPAGE", DUPAGE)
ALAMEDA = [
    ("PARK ST", "ST", [("94501", [(1001, 1099, 0)], [(1000, 1098, 0)])],
     [[(-122.25, 37.76), (-122.24, 37.77)]]),
    ("SHORE LINE DR", "DR", [], [[(-122.27, 37.75), (-122.26, 37.75), (-122.26, 37.74)]]),
]
write_str("StreetData/06001.str", "06001", "CALIFORNIA", "ALAMEDA", ALAMEDA)

# ---------------------------------------------------------------------------
# Vendor segment files: .TS1 lines at the census type 1 positions, .TS2
# records of 208 characters and CR LF at the type 2 positions.


def deg(v, ints):
    n = int(round(abs(v) * 1e6))
    return ("-" if v < 0 else "+") + str(n).rjust(ints + 6, "0")


def ts1_line(tlid, prefix, name, stype, suffix, lf, lt, rf, rt, zl, zr, frm, to):
    line = [" "] * 228
    def put(pos, text):
        for i, c in enumerate(text):
            line[pos + i] = c
    put(0, "10001")
    put(5, str(tlid).rjust(10))
    put(17, prefix.ljust(2))
    put(19, name.ljust(30))
    put(49, stype.ljust(4))
    put(53, suffix.ljust(2))
    for pos, v in ((58, lf), (69, lt), (80, rf), (91, rt)):
        put(pos, ("" if v is None else str(v)).rjust(11))
    put(106, zl.ljust(5))
    put(111, zr.ljust(5))
    put(190, deg(frm[0], 3))
    put(200, deg(frm[1], 2))
    put(209, deg(to[0], 3))
    put(219, deg(to[1], 2))
    return "".join(line)


def ts2_records(tlid, points):
    recs = []
    for seq in range(0, len(points), 10):
        chunk = points[seq:seq + 10]
        r = [" "] * 208
        text = "20001" + str(tlid).rjust(10) + str(seq // 10 + 1).rjust(3)
        for i, c in enumerate(text):
            r[i] = c
        for k in range(10):
            if k < len(chunk):
                slot = deg(chunk[k][0], 3) + deg(chunk[k][1], 2)
            else:
                slot = "+000000000+00000000"  # unused slot
            for i, c in enumerate(slot):
                r[18 + 19 * k + i] = c
        recs.append("".join(r) + "\r\n")
    return recs


shutil.rmtree("Vendor", ignore_errors=True)
os.makedirs("Vendor/17/17031", exist_ok=True)
COOK_TS1 = [
    # the first line is never examined
    ts1_line(1, "", "HEADER LINE", "", "", 1, 1, 2, 2, "60601", "60601", (0, 0), (0, 0)),
    ts1_line(101, "", "MAIN", "ST", "", 101, 201, 100, 200, "60601", "60601", (0, 0), (3, 4)),
    ts1_line(102, "", "MAIN", "ST", "", 203, 299, 202, 298, "60602", "60602", (3, 4), (3, 6)),
    ts1_line(103, "N", "OAK", "AVE", "", 1, 99, None, None, "60601", "60601", (1, -1), (1, 2)),
    ts1_line(104, "", "ELM", "RD", "", 11, 11, 10, 10, "60601", "60601", (5, 0), (5, 1)),
    # left from-address blank, odd right range
    ts1_line(105, "", "BIRCH", "LN", "", None, None, 21, 41, "60601", "60601", (0, 8), (2, 8)),
    # a street without address ranges, crossing BIRCH LN
    ts1_line(106, "", "CEDAR", "CT", "", None, None, None, None, "", "", (1, 7), (1, 9)),
    # to the north, a segment whose shape points are missing
    ts1_line(107, "", "PINE", "ST", "", 1, 99, 2, 98, "60601", "60601", (10, 0), (10, 4)),
    "short line",
]
with open("Vendor/17/17031/D17031.TS1", "w", newline="") as f:
    f.write("\r\n".join(COOK_TS1) + "\r\n")
TS2 = ts2_records(101, [(3, 0)]) + ts2_records(103, [(1, 0.5)])
with open("Vendor/17/17031/D17031.TS2", "w", newline="") as f:
    f.write("".join(TS2))
# Alameda under the state abbreviation, in lower case on disk, LF line ends.
os.makedirs("Vendor/ca/06001", exist_ok=True)
with open("Vendor/ca/06001/d06001.ts1", "w", newline="") as f:
    f.write(ts1_line(1, "", "HEADER", "", "", 1, 1, 2, 2, "", "", (0, 0), (0, 0)) + "\n")
    f.write(ts1_line(201, "", "PARK", "ST", "", 1001, 1099, 1000, 1098, "94501", "94501",
                     (-122.25, 37.76), (-122.24, 37.77)) + "\n")
# its shape points as 209-byte records (LF only)
with open("Vendor/ca/06001/d06001.ts2", "w", newline="") as f:
    f.write("".join(r.replace("\r\n", "\n") for r in ts2_records(201, [(-122.25, 37.77)])))

# ---------------------------------------------------------------------------
# Street shapefiles with shapelib's tools.
shutil.rmtree("Shp", ignore_errors=True)
os.makedirs("Shp/IL/ILCOOK", exist_ok=True)
os.makedirs("Shp/CA/06001", exist_ok=True)
COLUMNS = ["-s", "Prefix", "2", "-s", "Name", "30", "-s", "Type", "4", "-s", "Suffix", "2",
           "-s", "Zipl", "5", "-s", "Zipr", "5", "-n", "L_f_add", "10", "0", "-n", "L_t_add", "10", "0",
           "-n", "R_f_add", "10", "0", "-n", "R_t_add", "10", "0"]


def run(*args):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL)


def shapefile(base, kind, rows):
    run("shpcreate", base, kind)
    run("dbfcreate", base, *COLUMNS)
    for attrs, parts in rows:
        coords = []
        for i, part in enumerate(parts):
            if i:
                coords.append("+")
            for x, y in part:
                coords += [repr(float(x)), repr(float(y))]
                if kind == "arcz":
                    coords.append("0")
        if kind == "arcz":
            run("shpadd", base, "-z", *coords)
        else:
            run("shpadd", base, *coords)
        run("dbfadd", base, *[str(a) for a in attrs])


COOK_SHP = [
    (["", "MAIN", "ST", "", "60601", "60601", 101, 201, 100, 200], [[(0, 0), (3, 0), (3, 4)]]),
    # two parts, taken together in file order
    (["", "MAIN", "ST", "", "60602", "60602", 203, 299, 202, 298], [[(3, 4), (3, 5)], [(3, 5), (3, 6)]]),
    (["N", "OAK", "AVE", "", "60601", "60601", 1, 99, 0, 0], [[(1, -1), (1, 2)]]),
    (["", "ELM", "RD", "", "60601", "60601", 11, 11, 10, 10], [[(5, 0), (5, 1)]]),
    (["", "UNNAMED ROAD", "", "", "60601", "60601", 0, 0, 0, 0], [[(9, 9), (9, 8)]]),
]
shapefile("Shp/IL/ILCOOK/ILCOOKS", "arc", COOK_SHP)
# Alameda under the county code folder, its shape of type 13 (with z)
shapefile("Shp/CA/06001/CAALAMS", "arcz",
          [(["", "PARK", "ST", "", "94501", "94501", 1001, 1099, 1000, 1098],
            [[(-122.25, 37.76), (-122.24, 37.77)]])])
for base in ("Shp/IL/ILCOOK/ILCOOKS", "Shp/CA/06001/CAALAMS"):
    for ext in ("shp", "shx", "dbf"):
        os.rename(base + "." + ext, base + "." + ext.upper())
# A table without the end-of-file byte, and one without the Zipr column.
os.makedirs("Shp/nofeof", exist_ok=True)
data = open("Shp/IL/ILCOOK/ILCOOKS.DBF", "rb").read()
if data[-1:] == b"\x1a":
    data = data[:-1]
open("Shp/nofeof/ILCOOKS.DBF", "wb").write(data)
for ext in ("SHP", "SHX"):
    shutil.copy("Shp/IL/ILCOOK/ILCOOKS." + ext, "Shp/nofeof/ILCOOKS." + ext)
os.makedirs("Shp/nozipr", exist_ok=True)
run("shpcreate", "Shp/nozipr/ILCOOKS", "arc")
run("dbfcreate", "Shp/nozipr/ILCOOKS", *[c for i, c in enumerate(COLUMNS) if not (15 <= i <= 17)])
run("shpadd", "Shp/nozipr/ILCOOKS", "0", "0", "3", "0")
run("dbfadd", "Shp/nozipr/ILCOOKS", "", "MAIN", "ST", "", "60601", "101", "201", "100", "200")

# The tables must read back as made, by an independent reader and by
# shapelib's own dump.
import dbfread  # noqa: E402

rows = list(dbfread.DBF("Shp/IL/ILCOOK/ILCOOKS.DBF", char_decode_errors="strict"))
assert [r["NAME"] if "NAME" in r else r["Name"] for r in rows][:2] == ["MAIN", "MAIN"], rows
assert rows[0]["L_f_add"] == 101 and rows[2]["R_f_add"] == 0, rows
dump = subprocess.run(["dbfdump", "Shp/IL/ILCOOK/ILCOOKS.DBF"], check=True, capture_output=True, text=True).stdout
assert "UNNAMED ROAD" in dump and "LAKE" not in dump, dump
assert open("Shp/nofeof/ILCOOKS.DBF", "rb").read()[-1:] != b"\x1a"
print("fixtures written")
