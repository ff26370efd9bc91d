#!/usr/bin/env python3
"""Writes map documents of the older file families byte by byte.

Usage: make_old_docs.py OUTDIR

For each version word (791, 2352, 4135, 10640, 10641, 16697) it writes
old<version>.vkm with two layers and every kind of object, and beside it
old<version>.bounds: the file offsets at which its records start, one a line,
for the truncation tests. Every layout is written from the description of the
old formats alone (offsets within records, little-endian), not from the
program's reader.
"""
import math
import os
import struct
import sys


def u8(v):
    return struct.pack("<B", v & 0xFF)


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def s16(v):
    return struct.pack("<h", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def i32(v):
    return struct.pack("<i", v)


def f32(v):
    return struct.pack("<f", v)


def f64(v):
    return struct.pack("<d", v)


class Block:
    """A fixed-size record filled at given offsets."""

    def __init__(self, size):
        self.b = bytearray(size)

    def put(self, off, data):
        assert off + len(data) <= len(self.b), (off, len(data), len(self.b))
        self.b[off:off + len(data)] = data
        return self

    def text(self, off, s, width):
        data = s.encode("latin-1")[: width - 1]
        return self.put(off, data + b"\0" * (width - len(data)))

    def bytes(self):
        return bytes(self.b)


# --- Stream family (10640, 10641, 16697) ---------------------------------------

def line_b(color, style=0, width=10):
    return u32(color) + s16(style) + s16(width)


def fill_b(fg, bg, kind=2, pattern=-2):
    return u32(fg) + u32(bg) + s16(kind) + s16(pattern)


def font_b(flags=0, face=0, height=12.0, color=0, bk=0xFFFFFF):
    return u16(flags) + s16(face) + f32(height) + u32(color) + u32(bk)


def marker_b(font=-1, symbol=3, size=150.0, color=0xFF, bk=0):
    return s16(font) + s16(symbol) + f32(size) + u32(color) + u32(bk)


def label_format_b(kind=0, digits=2, flags=0, prefix="", suffix=""):
    p = prefix.encode()[:31]
    s = suffix.encode()[:31]
    return bytes([kind, digits, flags]) + p + b"\0" * (32 - len(p)) + s + b"\0" * (32 - len(s))


class Stream:
    def __init__(self):
        self.out = bytearray()
        self.bounds = []

    def mark(self):
        self.bounds.append(len(self.out))

    def add(self, data):
        self.out += data


def header(version, dir_count=0, dir_offset=0):
    h = Block(92)
    h.put(0, b"OLDMAP")
    h.put(80, u16(version))
    h.put(86, u16(dir_count))
    h.put(88, u32(dir_offset))
    return h.bytes()


def coord_system(kind, d):
    return s16(kind) + b"".join(f64(x) for x in d)


def settings_b(first_layer, active_layer):
    s = Block(1300)
    s.put(4, u32(first_layer))
    s.put(8, u32(active_layer))
    s.put(14, u8(0x10 | 0x02))
    s.put(16, u8(0x20))  # landscape
    s.put(34, u8(0x03))  # horizontal snap, ruler switch 1
    s.put(36, s16(250))
    s.put(38, s16(4))
    s.put(48, u8(0x01))
    s.put(50, s16(125))
    s.put(52, s16(8))
    s.put(58, u16(0))  # inches
    for i, v in enumerate((-4250, -5500, 4251, 5501)):
        s.put(92 + 4 * i, i32(v))
    s.put(196, u16(1))  # coordinate display units 1 -> 2
    s.put(948, u32(1))  # the map-frame block follows
    s.put(964, line_b(0x0000FF, 0, 20))
    s.put(976, fill_b(0x00FF00, 0xFFFFFF, 2, -2))
    s.put(992, font_b(0x10, 0, 14.0, 0x112233, 0xFFFFFF))
    s.put(1008, marker_b(-1, 7, 120.0, 0xAA, 0xBB))
    s.put(1296, u32(0))
    return s.bytes()


def map_frame_b(version):
    f = Block(420)
    f.put(0, u16(1))  # placed
    for i, v in enumerate((-4000, -5000, 4000, 5000)):
        f.put(2 + 4 * i, i32(v))
    page_map = (-3000, -4000, 3000, 4000)
    for i, v in enumerate(page_map):
        f.put(18 + 4 * i, i32(v) if version == 16697 else f32(float(v)))
    for i, v in enumerate((-100.0, 50.0, -90.0, 40.0)):
        f.put(34 + 4 * i, f32(v))
    f.put(50, coord_system(1, [0.0] * 6))
    f.put(164, u16(0x01))  # graticule shown
    for i, v in enumerate((-3000, -4000, 3000, 4000)):
        f.put(166 + 4 * i, i32(v))
    for base in (182, 300):
        f.put(base, u16(1))
        f.put(base + 2, f32(-100.0) + f32(-90.0) + f32(5.0))
        f.put(base + 14, i32(2) + i32(60))
        f.put(base + 22, line_b(0x808080, 0, 5))
        f.put(base + 34, font_b(0, 0, 8.0, 0, 0xFFFFFF))
        f.put(base + 50, label_format_b(0, 1))
    f.put(418, u8(3))  # distance units 3 -> 14
    f.put(419, u8(1))  # add regions
    return f.bytes()


def style_tables_b():
    out = u16(29773) + s16(1)
    e = Block(48)
    e.text(0, "Old Dash", 24)
    e.put(24, s16(1000))  # becomes -1
    e.put(26, s16(2))
    for i, v in enumerate((100, 50, 0, 0, 0)):
        e.put(28 + 4 * i, i32(v))
    out += e.bytes()
    out += u16(29776) + s16(1) + b"\0" * 6
    out += b"".join(u16(r) for r in (0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81))
    out += u16(29766) + s16(2) + b"\0" * 6
    for face in ("Arial", "Times New Roman"):
        f = Block(36)
        f.text(0, face, 32)
        f.put(32, u16(0x0004))
        f.put(34, u16(0x22))
        out += f.bytes()
    return [out[:4 + 48], out[4 + 48:4 + 48 + 26], out[4 + 48 + 26:]]


def layer_record_b(next_id, code, name, thematic, posting=0, data="counties.dat", id_column=1, pin=None,
                   sheet="Sheet1"):
    r = Block(939)
    r.put(0, u32(next_id))
    r.put(6, u16(code))
    r.text(8, name, 20)
    r.put(28, u8(1))
    r.put(29, u16(0x7FFF))
    for i, v in enumerate((-3000, -4000, 3000, 4000)):
        r.put(35 + 4 * i, i32(v))
    r.put(51, u32(thematic))
    r.put(165, u16(2))
    r.put(167, u16(3) + u16(4))
    r.put(187, u32(posting))
    r.put(199, i32(id_column))
    if pin:
        r.put(203, pin)
    r.text(327, data, 256)
    r.text(583, sheet, 128)
    return r.bytes()


def hatch_b(ranges):
    extra = 1
    n = ranges + extra
    b = Block(47 + 39 * n)
    b.put(0, u8(0x01))
    b.put(1, i32(5))
    b.put(5, u16(1))
    b.put(7, i32(ranges))
    b.put(11, i32(extra))
    b.put(15, fill_b(0xFF0000, 0xFFFFFF))
    b.put(31, u32(0x0000FF))
    b.put(35, u32(0x00FF00))
    for i in range(n):
        o = 47 + 39 * i
        b.put(o, u8(1))
        b.put(o + 1, f64(10.0 * i))
        b.put(o + 9, f64(10.0 * i + 10))
        b.put(o + 17, f32(12.5))
        b.put(o + 21, u16(i + 1))
        b.put(o + 23, fill_b(0x010101 * (i + 1), 0xFFFFFF))
    return b.bytes()


def pie_b(slices):
    b = Block(71 + 20 * slices)
    b.put(0, u8(0x02))
    b.put(1, i32(slices))
    b.put(5, i32(101))  # min radius, halved to 50
    b.put(9, i32(301))  # max radius, halved to 150
    b.put(13, f64(1.0))
    b.put(21, f64(99.0))
    b.put(29, u16(2))
    b.put(31, i32(10))
    b.put(35, i32(20))  # offset y, negated
    b.put(39, line_b(0x000000, 0, 5))
    for i in range(slices):
        o = 71 + 20 * i
        b.put(o, i32(6 + i))
        b.put(o + 4, fill_b(0x0000FF << (8 * i), 0xFFFFFF))
    return b.bytes()


def text_record_b(kind_byte, x, y, text, transform=None, flags=0):
    h = Block(87)
    h.put(8, u8(kind_byte))
    h.put(29, u32(1 if transform else 0))
    h.put(33, u16(flags))
    h.put(35, f32(x))
    h.put(39, f32(y))
    h.put(47, font_b(0x01, 1, 10.0, 0x123456, 0xFFFFFF))
    data = text.encode("latin-1")
    out = h.bytes() + u16(len(data)) + data
    if transform:
        out += b"".join(f32(v) for v in transform)
    return out


def area_b(points, rings=None, pid=0, sid=0, transform=None):
    h = Block(103)
    h.put(8, u8(1))
    h.put(29, u32(1 if transform else 0))
    h.put(45, u32(pid))
    h.put(49, u32(sid))
    h.put(61, line_b(0x000000, 0, 10))
    h.put(73, fill_b(0xFF0000, 0xFFFFFF, 2, -2))
    h.put(89, i32(len(points)))
    h.put(97, u16(len(rings) if rings else 0))
    h.put(99, u32(1 if rings else 0))
    out = h.bytes() + b"".join(f32(x) + f32(y) for x, y in points)
    if rings:
        out += b"".join(i32(c) for c in rings)
    if transform:
        out += b"".join(f32(v) for v in transform)
    return out


def curve_b(points, pid=0):
    h = Block(83)
    h.put(8, u8(2))
    h.put(33, u32(pid))
    h.put(57, line_b(0x00FF00, 0, 15))
    h.put(69, u8(1))
    h.put(70, u8(2))
    h.put(71, f32(1.5))
    h.put(75, i32(len(points)))
    return h.bytes() + b"".join(f32(x) + f32(y) for x, y in points)


def point_b(x, y, pid=0, flag=1):
    h = Block(78)
    h.put(8, u8(3))
    h.put(33, marker_b(-1, 5, 100.0, 0xFF00FF, 0))
    h.put(49, f32(x))
    h.put(53, f32(y))
    h.put(57, u32(pid))
    h.put(73, f32(2.0))
    h.put(77, u8(flag))
    return h.bytes()


def solid_b(kind, rect):
    h = Block(85)
    h.put(8, u8(kind))
    h.put(33, line_b(0x000000, 0, 5))
    h.put(45, fill_b(0x00FFFF, 0xFFFFFF))
    for i, v in enumerate(rect):
        h.put(61 + 4 * i, f32(v))
    return h.bytes()


def legend_b(items):
    h = Block(108)
    h.put(8, u8(10))
    for i, v in enumerate((2000, -4500, 3000, -3500)):
        h.put(9 + 4 * i, i32(v))
    h.put(33, u8(0x20 | 0x10 | 0x01))
    h.put(34, label_format_b(0, 3))
    return h.bytes() + items + u8(255)


def dib_2x2():
    hdr = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0)
    rows = bytes([0, 0, 255, 0, 255, 0, 0, 0]) + bytes([255, 0, 0, 255, 255, 255, 0, 0])
    return hdr + rows


def bitmap_b():
    h = Block(55)
    h.put(8, u8(13))
    h.put(33, u16(3))
    for i, v in enumerate((-1000.0, 3000.0, 0.0, 4000.0)):
        h.put(39 + 4 * i, f32(v))
    d = dib_2x2()
    return h.bytes() + u32(len(d)) + d


def wmf_bits():
    """A small Windows metafile: window 0,0-100,100, a red pen, a blue brush,
    a rectangle, an ellipse, a polygon, a polyline, a font and a text."""
    recs = []

    def rec(fn, params):
        words = 3 + len(params) // 2
        recs.append(u32(words) + u16(fn) + params)

    rec(0x020B, s16(0) + s16(0))  # window origin (y, x)
    rec(0x020C, s16(100) + s16(100))  # window extent (y, x)
    rec(0x02FA, u16(0) + s16(2) + s16(0) + u32(0x0000FF))  # pen
    rec(0x02FC, u16(0) + u32(0xFF0000) + u16(0))  # brush
    face = b"Arial".ljust(32, b"\0")
    rec(0x02FB, s16(-12) + s16(0) + s16(0) + s16(0) + s16(400) + bytes(8) + face)  # font
    rec(0x012D, u16(0))
    rec(0x012D, u16(1))
    rec(0x012D, u16(2))
    rec(0x041B, s16(40) + s16(40) + s16(10) + s16(10))  # rectangle b, r, t, l
    rec(0x0418, s16(90) + s16(90) + s16(60) + s16(60))  # ellipse
    rec(0x0324, u16(3) + s16(50) + s16(10) + s16(90) + s16(10) + s16(70) + s16(40))  # polygon
    rec(0x0325, u16(2) + s16(10) + s16(90) + s16(40) + s16(60))  # polyline
    rec(0x0103, u16(8))  # a mapping-mode record: skipped
    rec(0x0521, u16(2) + b"Hi" + s16(80) + s16(10))  # text: length, text, y, x
    rec(0x01F0, u16(2))
    rec(0x0000, b"")
    body = b"".join(recs)
    size_words = (18 + len(body)) // 2
    head = u16(1) + u16(9) + u16(0x0300) + u32(size_words) + u16(3) + u32(20) + u16(0)
    return head + body


def metafile_b():
    h = Block(53)
    h.put(8, u8(14))
    for i, v in enumerate((1000.0, 3000.0, 2000.0, 4000.0)):
        h.put(37 + 4 * i, f32(v))
    d = wmf_bits()
    return h.bytes() + u32(len(d)) + d


def scale_b():
    h = Block(225)
    h.put(8, u8(15))
    for i, v in enumerate((-3000, 4200, -1000, 4600)):
        h.put(9 + 4 * i, i32(v))
    h.put(33, u16(3))
    h.put(35, u16(4))
    h.put(37, f32(-3000.0))
    h.put(41, f32(4400.0))
    h.put(45, line_b(0, 0, 5))
    h.put(57, font_b(0, 0, 9.0))
    h.put(73, label_format_b(0, 0))
    h.put(141, i32(0))
    for i, v in enumerate((-3000.0, 4300.0, -1000.0, 4500.0)):
        h.put(143 + 4 * i, f32(v))
    h.put(159, i32(500))
    h.put(167, u16(3))  # kilometres -> 14
    h.put(169, f32(2000.0))
    h.text(177, "Old scale", 40)
    return h.bytes()


SQUARE = [(-2000.0, -2000.0), (0.0, -2000.0), (0.0, 0.0), (-2000.0, 0.0), (-2000.0, -2000.0)]
SQUARE2 = [(500.0, 500.0), (2500.0, 500.0), (2500.0, 2500.0), (500.0, 2500.0), (500.0, 500.0)]


def write_stream(version):
    s = Stream()
    s.mark()
    s.add(header(version))
    st = settings_b(first_layer=1, active_layer=2)
    s.mark()
    s.add(u16(len(st)) + st)
    fr = map_frame_b(version)
    s.mark()
    s.add(u32(len(fr)) + fr)
    for t in style_tables_b():
        s.mark()
        s.add(t)
    linked = version == 10641

    # Layer 1 (identifier 1): a hatch map with every kind of object.
    s.mark()
    s.add(u16(939) + layer_record_b(2, 2091, "Counties", thematic=1))
    th = hatch_b(6)
    s.mark()
    s.add(u32(len(th)) + th)
    objs = []
    if linked:
        objs.append(u8(11) + u32(77) + text_record_b(11, -1000.0, -1000.0, "PID-A"))
        objs.append(u8(11) + u32(78) + text_record_b(11, 0.0, 0.0, "Orphan"))
        objs.append(u8(1) + area_b(SQUARE, pid=77))
    else:
        objs.append(u8(1) + area_b(SQUARE, pid=1) + text_record_b(11, -1000.0, -1000.0, "PID-A"))
    objs.append(u8(1) + area_b(SQUARE + SQUARE2, rings=[5, 5]))
    objs.append(u8(2) + curve_b([(100.0, 200.0)]))
    objs.append(u8(3) + point_b(1500.0, -1500.0))
    objs.append(u8(4) + text_record_b(4, 100.0, 3500.0, "Title", flags=0x8000))
    for kind in range(5, 10):
        objs.append(u8(kind) + solid_b(kind, (-3000.0 + 500 * kind, -3500.0, -2700.0 + 500 * kind, -3200.0)))
    items = (u8(5) + solid_b(5, (2000.0, -4500.0, 3000.0, -3500.0)) + u8(4) +
             text_record_b(4, 2100.0, -4400.0, "Legend") + u8(4) + text_record_b(4, 2100.0, -4300.0, "Second"))
    objs.append(u8(10) + legend_b(items))
    objs.append(u8(13) + bitmap_b())
    objs.append(u8(14) + metafile_b())
    objs.append(u8(15) + scale_b())
    if not linked:
        objs.append(u8(20))  # a kind the older stream skips
    for o in objs:
        s.mark()
        s.add(o)
    s.mark()
    s.add(u8(255))

    # Layer 2 (identifier 2): a pie map; its next identifier closes the chain.
    s.mark()
    s.add(u16(939) + layer_record_b(1, 2093, "Pies", thematic=1))
    pb = pie_b(3)
    s.mark()
    s.add(u32(len(pb)) + pb)
    s.mark()
    s.add(u8(1) + area_b(SQUARE2, transform=(0.0, 1.0, -1.0, 0.0, 10.0, 20.0)))
    s.mark()
    s.add(u8(1) + area_b(SQUARE, transform=(0.0, 0.0, 0.0, 0.0, 5.0, 5.0)))
    s.mark()
    s.add(u8(255))
    return s


# --- Directory family (791, 2352, 4135) ---------------------------------------

def line_a(color, style=0, width=10):
    return u32(color) + u32(0xFFFFFF) + s16(0) + s16(style) + s16(width)


def fill_a(fg, bg, kind, pattern):
    return u32(fg) + u32(bg) + s16(kind) + s16(pattern) + s16(0)


def settings_a():
    s = Block(516)
    s.put(2, u16(0x100 | 0x02))
    s.put(4, u8(0x20))
    s.put(14, u8(0x01))
    s.put(18, u16(0))
    s.put(22, i32(250))
    s.put(24, i32(4))
    s.put(26, u8(0x02))
    s.put(34, i32(125))
    s.put(36, i32(8))
    for i, v in enumerate((250, 500, 8250, 10500)):
        s.put(54 + 2 * i, s16(v))
    s.put(62, s16(8501))
    s.put(64, s16(11001))
    for i, v in enumerate((1250, 1500, 7250, 9500)):
        s.put(66 + 2 * i, s16(v))
    for i, v in enumerate((0.0, 1000.0, 2000.0, 0.0)):
        s.put(74 + 4 * i, f32(v))
    s.put(90, coord_system(2, [math.pi / 2, math.pi / 2, 0.5, -1.0, 100.0, 200.0]))
    s.put(264, u16(0))
    s.put(355, u16(10))
    s.put(357, u16(11))
    s.put(363, u16(0x01 | 0x08))  # shown; the graticule layer is the last
    s.put(365, f32(0.0) + f32(2000.0) + f32(250.0))
    s.put(377, line_a(0x808080))
    s.put(391, f32(0.0) + f32(1000.0) + f32(250.0))
    s.put(403, line_a(0x808080))
    return s.bytes()


def long_layer(next_id, code, name, thematic, seg_id, face_id, first_ref):
    r = Block(1184)
    r.put(0, u16(10))
    r.put(2, u16(code))
    r.text(4, name, 20)
    r.put(24, u8(1))
    r.put(27, u16(0x3FFF))
    for i, v in enumerate((-3000, -4000, 3000, 4000)):
        r.put(33 + 2 * i, s16(v))
    r.put(41, u16(thematic))
    r.text(43, "old.dat", 128)
    r.put(177, u16(2))  # face names
    r.put(179, u16(face_id))
    r.put(243, u32(first_ref))
    r.put(251, u16(1))
    r.put(253, u16(seg_id))
    r.put(1057, u16(1))
    r.put(1059, u16(3))
    r.put(1079, u16(next_id))
    return r.bytes()


def short_layer(next_id, code, name, thematic, seg_id, face_id, first_ref):
    r = Block(577)
    r.put(0, u16(10))
    r.put(2, u16(code))
    r.text(4, name, 20)
    r.put(24, u8(1))
    r.put(25, u16(0x3FFF))
    for i, v in enumerate((-3000, -4000, 3000, 4000)):
        r.put(27 + 2 * i, s16(v))
    r.put(35, u16(thematic))
    r.text(37, "old.dat", 128)
    r.put(171, u16(2))
    r.put(173, u16(face_id))
    r.put(235, u32(first_ref))
    r.put(243, u16(1))
    r.put(245, u16(seg_id))
    r.put(449, u16(1))
    r.put(451, u16(3))
    r.put(471, u16(next_id))
    return r.bytes()


def hatch_a(range_code):
    n = 3
    b = Block(9 + 27 * n)
    b.put(0, u8(1))
    b.put(1, u16(4))
    b.put(3, u16(range_code))
    b.put(5, u16(2))
    b.put(7, u16(1))
    for i, p in enumerate((1, 9, 18)):
        o = 9 + 27 * i
        b.put(o, u8(1))
        b.put(o + 1, f32(5.0 * i) + f32(5.0 * i + 5))
        b.put(o + 9, f32(33.0))
        b.put(o + 13, u16(i))
        b.put(o + 15, fill_a(0x0000FF, 0x00FF00, 2, p)[:12])
    return b.bytes()


def pie_a():
    n = 3
    b = Block(62 + 14 * n)
    b.put(0, u16(n))
    b.put(2, s16(41))
    b.put(4, s16(81))
    b.put(6, f64(0.0))
    b.put(14, f64(50.0))
    b.put(24, s16(5))
    b.put(26, s16(6))
    b.put(28, line_a(0))
    for i in range(n):
        o = 62 + 14 * i
        b.put(o, u16(2 + i))
        b.put(o + 2, fill_a(0xFF << (8 * i), 0xFFFFFF, 2, 2 + i)[:12])
    return b.bytes()


class Segment:
    def __init__(self):
        self.b = bytearray(16)  # offset 0 stays free: reference 0 is none
        self.prev = None

    def add(self, rec, link=True):
        off = len(self.b)
        self.b += rec
        while len(self.b) % 2:
            self.b += b"\0"
        if link and self.prev is not None:
            self.b[self.prev:self.prev + 4] = u32(off)
        if link:
            self.prev = off
        return off


def obj_a(size, kind, box=(0, 0, 0, 0), angle=0):
    r = Block(size)
    r.put(8, u8(kind))
    for i, v in enumerate(box):
        r.put(9 + 2 * i, s16(v))
    r.put(17, s16(angle))
    return r


def text_a(kind, text, box, angle=0, anchor=(0, 0), owner=0, flags=1, face=1, height=240):
    data = text.encode("latin-1")
    r = obj_a(48 + len(data) + 1, kind, box, angle)
    r.put(21, u16(flags | 0x10))
    r.put(23, u8(face))
    r.put(24, s16(height))
    r.put(28, s16(anchor[0]) + s16(anchor[1]))
    if kind in (11, 12):
        r.put(32, u32(owner))
    r.put(36, u32(0x00AA00))
    r.put(40, u32(0xFFFFFF))
    r.put(44, s16(2))
    r.put(48, data)
    return r.bytes()


def area_a(vertices, rings_minus_1, pid=0):
    r = obj_a(69 + 4 * len(vertices), 1)
    r.put(27, u16(len(vertices)))
    r.put(29, u16(rings_minus_1))
    r.put(31, u32(pid))
    r.put(43, line_a(0))
    r.put(57, fill_a(0xFF0000, 0x0000FF, 2, 12)[:12])
    for i, (x, y) in enumerate(vertices):
        r.put(69 + 4 * i, s16(x) + s16(y))
    return r.bytes()


def curve_a(version, vertices):
    v791 = version == 791
    at = 49 if v791 else 37
    r = obj_a(at + 4 * len(vertices), 2)
    r.put(33 if v791 else 21, u16(len(vertices)))
    r.put(35 if v791 else 23, line_a(0x00FF00))
    for i, (x, y) in enumerate(vertices):
        r.put(at + 4 * i, s16(x) + s16(y))
    return r.bytes()


def point_a(x, y, pid):
    r = obj_a(64, 3)
    r.put(21, u8(2))
    r.put(22, u32(0x000000))
    r.put(40, u32(0x00FFFF))
    r.put(48, s16(120))
    r.put(52, s16(x) + s16(y))
    r.put(56, u32(pid))
    return r.bytes()


def solid_a(kind, box, angle):
    r = obj_a(49, kind, box, angle)
    r.put(21, line_a(0))
    r.put(35, fill_a(0x00FFFF, 0xFFFFFF, 2, 1))
    return r.bytes()


def image_a(kind, box, block_id):
    r = obj_a(31, kind, box)
    r.put(29, u16(block_id))
    return r.bytes()


def old_bitmap():
    # 14-byte device bitmap header: 2 x 2, 1 plane, 1 bit, rows of 2 bytes.
    return u16(0) + u16(2) + u16(2) + u16(2) + u8(1) + u8(1) + b"\0" * 4 + bytes([0x80, 0, 0x40, 0])


def faces_block():
    out = b""
    for name in ("Arial", "Courier New"):
        e = Block(33)
        e.text(1, name, 32)
        out += e.bytes()
    return out


def write_directory(version):
    long_form = version == 791
    blocks = []  # (type, id, data)
    blocks.append((0, 1, settings_a()))
    seg1 = Segment()
    # Vertices are relative to the page origin (-4250, -5500).
    ring1 = [(1000, 1000), (3000, 1000), (3000, 3000), (1000, 3000), (1000, 1000)]
    ring2 = [(4000, 4000), (6000, 4000), (6000, 6000), (4000, 4000)]
    ring3 = [(7000, 7000), (8000, 7000), (8000, 8000), (7000, 7000)]
    # Between the second and third ring one vertex is passed over.
    verts = ring1 + ring2 + [(0, 0)] + ring3
    label_ref = None
    first = seg1.add(area_a(verts, 2, pid=0))
    seg1.add(curve_a(version, [(500, 500), (1500, 800), (2500, 500)]))
    point_at = seg1.add(point_a(2000, 2000, pid=0))
    seg1.add(text_a(4, "Plain", (100, 200, 900, 400), flags=1))
    for kind in range(5, 10):
        seg1.add(solid_a(kind, (200 * kind, 9000, 200 * kind + 150, 9300), 0 if kind != 5 else 300))
    seg1.add(text_a(11, "Loose", (100, 100, 500, 300), owner=0))
    seg1.add(image_a(13, (5000, 9000, 6000, 10000), 300))
    seg1.add(image_a(14, (6500, 9000, 7500, 10000), 301))
    # The point's label is not in the chain; the point names it.
    label_ref = seg1.add(text_a(11, "P-7", (2100, 2100, 2600, 2300), owner=point_at), link=False)
    seg1.b[point_at + 56:point_at + 60] = u32(label_ref)
    blocks.append((1, 200, bytes(seg1.b)))

    seg2 = Segment()
    first2 = seg2.add(text_a(4, "Rotated", (3000, 3000, 4000, 3200), angle=450, anchor=(3500, 3100)))
    blocks.append((1, 210, bytes(seg2.b)))
    blocks.append((1, 201, faces_block()))
    blocks.append((1, 100, hatch_a(105)))
    blocks.append((1, 101, pie_a()))
    blocks.append((1, 300, old_bitmap()))
    blocks.append((1, 301, wmf_bits()))
    make = long_layer if long_form else short_layer
    blocks.append((0, 10, make(11, 2081, "Old areas", 100, 200, 201, first)))
    blocks.append((0, 11, make(10, 2083, "Old pies", 101, 210, 201, (0 << 16) | first2)))

    out = bytearray(header(version))
    bounds = [0]
    placed = []
    for t, ident, data in blocks:
        placed.append((t, ident, len(out), len(data)))
        bounds.append(len(out))
        out += data
    dir_offset = len(out)
    bounds.append(dir_offset)
    for t, ident, off, size in placed:
        out += u16(t) + u16(ident) + u32(off) + u32(size)
    out[0:92] = header(version, len(placed), dir_offset)
    s = Stream()
    s.out = out
    s.bounds = bounds
    return s

# --- Thematic layers of both families --------------------------------------------
#
# themes<version>.vkm: five layers of four squares (or three points), each
# object named by its PID label, and the data file themes.dat (delimited
# text) that they name. The layer records name the data file by a path of
# the older machine (C:\OLDMAPS\themes.dat) that is not there: it is found
# beside the document. The thematic blocks hold:
#   density: dots of 0x0000FF, 12 (pattern not none), size 2 x 30, column 1,
#            at most 40 dots (stream), 2.5 per dot
#   bar:     two bars (columns 1, 2) of 0xFF0000 and 0x00C000, 120 wide,
#            50 to 500 high, data 0..50
#   symbol:  column 1, sizes 150 to 450, symbol colour 0x00A000, limits
#            0..40
#   prism:   column 1, heights 200 to 1200, rotation 30, tilt 40, distance 3
#            (raised to 5)
#   pin:     (stream family) labels of column 3, the marker 0xFF00FF; the
#            pin layer's posted data shows column 2 below the points
# Columns are counted from 0; column 0 holds the IDs.

THEME_DATA = (
    "ID,V1,V2,Label\r\n"
    "A1,10,40,North\r\nA2,20,30,East\r\nA3,30,20,South\r\nA4,40,10,West\r\n"
    "P1,5,5,Alpha\r\nP2,15,15,Beta\r\nP3,25,25,Gamma\r\n")
THEME_PATH = "C:\\OLDMAPS\\themes.dat"
GREY = 0xC0C0C0


def theme_row(k):
    """Top of the row of layer k (page units of the old files, y down)."""
    return -3500 + 1400 * k


def theme_squares(k):
    y = theme_row(k)
    return [[(x, y), (x + 600.0, y), (x + 600.0, y + 600.0), (x, y + 600.0), (x, y)]
            for x in (-2400.0 + 1200 * i for i in range(4))]


def theme_pins(k):
    y = theme_row(k) + 300.0
    return [(-2000.0 + 1500 * i, y) for i in range(3)]


def density_b():
    b = Block(49)
    b.put(0, u8(0x01))
    b.put(1, fill_b(0x0000FF, 0x00FFFF, 2, -2))  # dot colour; pattern at 11
    b.put(17, line_b(0x000080, 0, 5))  # dot outline; style at 21
    b.put(29, i32(1))
    b.put(33, i32(30))
    b.put(37, i32(40))
    b.put(41, f64(2.5))
    return b.bytes()


def bar_b():
    b = Block(63 + 48 * 2)
    b.put(0, u8(0x02))
    b.put(1, i32(2))
    b.put(5, f64(0.0))
    b.put(13, f64(50.0))
    b.put(21, u16(0))
    b.put(23, i32(15))
    b.put(27, i32(25))  # negated
    b.put(31, line_b(0x000000, 0, 5))
    for i, color in enumerate((0xFF0000, 0x00C000)):
        o = 63 + 48 * i
        b.put(o, i32(1 + i) + i32(120) + i32(50) + i32(500))
        b.put(o + 16, f64(0.0) + f64(50.0))
        b.put(o + 32, fill_b(color, 0xFFFFFF))
    return b.bytes()


def symbol_b():
    b = Block(61)
    b.put(0, i32(1))
    b.put(4, u8(0x01 | 0x02))  # bit 1: user limits, moved to the variable
    b.put(5, i32(150))
    b.put(9, i32(450))
    b.put(13, i32(50))
    b.put(17, i32(40))
    b.put(21, i32(-5))
    b.put(25, i32(7))  # negated
    b.put(29, marker_b(-1, 12, 300.0, 0x00A000, 0x004000))
    b.put(45, f64(0.0))
    b.put(53, f64(40.0))
    return b.bytes()


def prism_b():
    b = Block(17)
    b.put(0, u32((200 << 16) | 0x1111))  # zMin in the high half
    b.put(4, u32((30 << 16) | 1200))  # rotation high, zMax low
    b.put(8, u32((3 << 16) | 40))  # distance high, tilt low
    b.put(12, u8(0x01))
    b.put(13, i32(1))
    return b.bytes()


def pin_settings_b():
    p = Block(76)
    p.put(0, u16(0x0001))
    p.put(6, i32(3) + i32(4) + i32(5))
    p.put(18, u16(2))
    p.put(20, i32(30))
    p.put(24, i32(40))  # negated
    p.put(28, font_b(0, 0, 9.0, 0x800000, 0xFFFFFF))
    p.put(44, marker_b(-1, 12, 200.0, 0xFF00FF, 0x000000))
    return p.bytes()


def posting_b():
    """One posted variable: column 2 below the objects, 10 points in 0x0000C0."""
    e = Block(177)
    e.put(0, u16(0))
    e.put(2, i32(2))
    e.put(6, u16(0))
    e.put(8, u16(0) + u16(0))
    e.put(12, u16(4))
    e.put(14, i32(0))
    e.put(18, i32(150))  # negated
    e.put(69, font_b(0x01, 0, 10.0, 0x0000C0, 0xFFFFFF))
    e.put(109, label_format_b(0, 1, 0, "", " t"))
    return u32(1) + e.bytes()


def posting_a():
    e = Block(66)
    e.put(0, u16(0))
    e.put(2, s16(2))
    e.put(4, u16(0))  # not 103: at the objects
    e.put(10, u16(4))
    e.put(12, s16(0))
    e.put(14, s16(150))  # negated
    e.put(37, u16(0x0001))  # centred
    e.put(39, u8(1))  # face 1 of the layer's names: Courier New
    e.put(40, s16(200))  # twentieths: 10
    e.put(52, u32(0x0000C0))
    e.put(56, u32(0xFFFFFF))
    return u16(1) + e.bytes()


def grey_area_b(points, pid=0):
    a = bytearray(area_b(points, pid=pid))
    a[73:73 + 12] = fill_b(GREY, 0xFFFFFF, 2, -2)
    return bytes(a)


def themed_objects_b(s, linked, k, ids, pins=False):
    """The objects of layer k, each with its PID label (ids: their texts)."""
    shapes = theme_pins(k) if pins else theme_squares(k)
    for n, (shape, text) in enumerate(zip(shapes, ids)):
        if pins:
            x, y = shape
        else:
            x, y = shape[0][0] + 300.0, shape[0][1] + 300.0
        label = text_record_b(11, x, y, text)
        ident = 1000 * (k + 1) + n + 1
        s.mark()
        if linked:
            s.add(u8(11) + u32(ident) + label)
            owner = point_b(x, y, pid=ident) if pins else grey_area_b(shape, pid=ident)
            s.mark()
            s.add(u8(3 if pins else 1) + owner)
        else:
            owner = point_b(x, y, pid=1) if pins else grey_area_b(shape, pid=1)
            s.add(u8(3 if pins else 1) + owner + label)
    s.mark()
    s.add(u8(255))


def write_themes_stream(version):
    s = Stream()
    s.mark()
    s.add(header(version))
    st = settings_b(first_layer=1, active_layer=1)
    s.mark()
    s.add(u16(len(st)) + st)
    fr = map_frame_b(version)
    s.mark()
    s.add(u32(len(fr)) + fr)
    for t in style_tables_b():
        s.mark()
        s.add(t)
    linked = version == 10641
    areas = ["A1", "A2", "A3", "A4"]
    layers = [(2092, "Density", density_b()), (2095, "Bars", bar_b()), (2094, "Symbols", symbol_b()),
              (2096, "Prisms", prism_b())]
    for k, (code, name, block) in enumerate(layers):
        s.mark()
        s.add(u16(939) + layer_record_b(k + 2, code, name, thematic=1, data=THEME_PATH, id_column=0, sheet=""))
        s.mark()
        s.add(u32(len(block)) + block)
        themed_objects_b(s, linked, k, areas)
    # The pin map has no thematic block: its record comes from the layer
    # record's pin settings. Its next identifier closes the chain.
    s.mark()
    s.add(u16(939) + layer_record_b(1, 2097, "Pins", thematic=0, posting=1, data=THEME_PATH, id_column=0,
                                    pin=pin_settings_b(), sheet=""))
    pb = posting_b()
    s.mark()
    s.add(u32(len(pb)) + pb)
    themed_objects_b(s, linked, 4, ["P1", "P2", "P3"], pins=True)
    return s


def density_a():
    b = Block(38)
    b.put(4, u32(0x0000FF))
    b.put(10, s16(3))  # a pattern: dots of symbol 12
    b.put(12, u32(0x000080))
    b.put(22, s16(0))
    b.put(26, u16(1))
    b.put(28, s16(30))
    b.put(30, f64(2.5))
    return b.bytes()


def bar_a():
    n = 2
    b = Block(42 + 36 * n)
    b.put(0, u16(n))
    b.put(2, u16(0))
    b.put(4, s16(15))
    b.put(6, s16(25))  # negated
    b.put(8, line_a(0x000000))
    for i, color in enumerate((0xFF0000, 0x00C000)):
        o = 42 + 36 * i
        b.put(o, u16(1 + i) + u16(120) + u16(50) + u16(500))
        b.put(o + 8, f64(0.0) + f64(50.0))
        # Pattern code 1: solid, the two colours exchanged.
        b.put(o + 24, fill_a(0xFFFFFF, color, 2, 1)[:12])
    return b.bytes()


def symbol_a():
    b = Block(62)
    b.put(0, u16(1))
    b.put(2, u8(0x01))
    b.put(3, u8(2))  # symbol set 2: symbol 12
    b.put(4, s16(150))
    b.put(6, s16(450))
    b.put(12, s16(50))
    b.put(14, s16(40))
    b.put(16, s16(-5))
    b.put(18, s16(7))  # negated
    b.put(20, u32(0x004000))
    b.put(38, u32(0x00A000))
    b.put(46, f64(0.0))
    b.put(54, f64(40.0))
    return b.bytes()


def prism_a():
    b = Block(14)
    b.put(2, u16(200) + u16(1200) + u16(30) + u16(40) + u16(3) + u16(1))
    return b.bytes()


def grey_area_a(vertices, pid):
    r = bytearray(area_a(vertices, 0, pid=pid))
    r[57:57 + 12] = fill_a(GREY, 0xFFFFFF, 2, 1)[:12]  # solid: colours exchanged
    r[57:61], r[61:65] = u32(0xFFFFFF), u32(GREY)
    return bytes(r)


def write_themes_directory(version):
    long_form = version == 791
    origin = (-4250, -5500)
    blocks = [(0, 1, settings_a_themes())]
    make = long_layer if long_form else short_layer
    layers = [(2082, "Density", density_a()), (2085, "Bars", bar_a()), (2084, "Symbols", symbol_a()),
              (2086, "Prisms", prism_a()), (2087, "Pins", None)]
    for k, (code, name, block) in enumerate(layers):
        seg = Segment()
        first = None
        if block is None:
            shapes = [((int(x) - origin[0], int(y) - origin[1]), t) for (x, y), t in zip(theme_pins(k), ["P1", "P2", "P3"])]
        else:
            shapes = [(sq, t) for sq, t in zip(theme_squares(k), ["A1", "A2", "A3", "A4"])]
        for shape, text in shapes:
            if block is None:
                (x, y) = shape
                at = seg.add(point_a(x, y, pid=0))
                box = (x - 100, y - 50, x + 100, y + 50)
            else:
                verts = [(int(px) - origin[0], int(py) - origin[1]) for px, py in shape]
                at = seg.add(grey_area_a(verts, pid=0))
                cx, cy = verts[0][0] + 300, verts[0][1] + 300
                box = (cx - 100, cy - 50, cx + 100, cy + 50)
            if first is None:
                first = at
            label = seg.add(text_a(11, text, box, owner=at, face=0), link=False)
            pid_at = 56 if block is None else 31
            seg.b[at + pid_at:at + pid_at + 4] = u32(label)
        seg_id, theme_id = 400 + k, 500 + k
        blocks.append((1, seg_id, bytes(seg.b)))
        if block is not None:
            blocks.append((1, theme_id, block))
        rec = bytearray(make(21 + k if k < 4 else 20, code, name, theme_id if block is not None else 0, seg_id, 201,
                             first))
        if block is None:
            # The pins carry posted data.
            blocks.append((1, 600, posting_a()))
            at = 1081 if long_form else 473
            rec[at:at + 2] = u16(600)
        path = THEME_PATH.encode("latin-1") + b"\0"
        at = 43 if long_form else 37
        rec[at:at + 128] = path + bytes(128 - len(path))
        # The ID column is column 0 (the layers' first data column 1).
        blocks.append((0, 20 + k, bytes(rec)))
    blocks.append((1, 201, faces_block()))
    return directory_file(version, blocks)


def settings_a_themes():
    s = bytearray(settings_a())
    s[355:357] = u16(20)
    s[357:359] = u16(20)
    return bytes(s)


def directory_file(version, blocks):
    out = bytearray(header(version))
    bounds = [0]
    placed = []
    for t, ident, data in blocks:
        placed.append((t, ident, len(out), len(data)))
        bounds.append(len(out))
        out += data
    dir_offset = len(out)
    bounds.append(dir_offset)
    for t, ident, off, size in placed:
        out += u16(t) + u16(ident) + u32(off) + u32(size)
    out[0:92] = header(version, len(placed), dir_offset)
    s = Stream()
    s.out = out
    s.bounds = bounds
    return s


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(outdir, exist_ok=True)
    for version in (791, 2352, 4135, 10640, 10641, 16697):
        s = write_directory(version) if version < 10000 else write_stream(version)
        with open(os.path.join(outdir, "old%d.vkm" % version), "wb") as f:
            f.write(bytes(s.out))
        with open(os.path.join(outdir, "old%d.bounds" % version), "w") as f:
            f.write("\n".join(str(b) for b in s.bounds) + "\n")
        t = write_themes_directory(version) if version < 10000 else write_themes_stream(version)
        with open(os.path.join(outdir, "themes%d.vkm" % version), "wb") as f:
            f.write(bytes(t.out))
        with open(os.path.join(outdir, "themes%d.bounds" % version), "w") as f:
            f.write("\n".join(str(b) for b in t.bounds) + "\n")
    with open(os.path.join(outdir, "themes.dat"), "w", newline="") as f:
        f.write(THEME_DATA)
    with open(os.path.join(outdir, "picture.wmf"), "wb") as f:
        f.write(wmf_bits())


if __name__ == "__main__":
    main()
