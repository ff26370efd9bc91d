#!/usr/bin/env python3
"""Damaged input through the program's own roads, counted as a table.

Small valid inputs (the sample boundaries, boundary files written here, the
worksheets, a map document the program saves, Basic scripts and the settings
files) are damaged by simple mutators (truncations, flipped bytes, huge
counts, non-finite numbers, records past the end, long lines and fields,
stacked damage) and each damaged input goes the road a user's would:

  import      Documents.Add + Import, in a script run by "macrobench x.bas /x"
              against a started Loxmere
  worksheet   Documents.Open of a CSV, xlsx or dBASE file, same way
  document    Documents.Open of a damaged map document, then Save
  script      "macrobench x.bas /x" of a damaged script
  settings    Loxmere started headless with a damaged map.set, map.ini or
              registry store in its per-user folder
  socket      the automation socket of a started Loxmere: malformed frames,
              other users, prepared folders, idle connections under a
              descriptor limit, huge announced lengths (socket_road.py)

Each input has a time limit. A crash is an end by a signal (of the program
or of macrobench), a hang an input that outlives its time limit, and a wrong
success an input that the road answers as read although its mutator made it
a file that cannot be read whole (a count past the end, a non-finite
number, a cut inside a record of stated length, ...). Mutators that may
leave a readable file (a flipped byte in a name) count only crashes and
hangs.

  fuzz/damage/run_table.py [--scale N] [--jobs 2] [--keep DIR] [--roads a,b]
"""
import argparse
import os
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import socket_road  # noqa: E402  (the socket road, beside this runner)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BIN = os.path.join(ROOT, 'build', 'bin')
SAMPLES = os.path.join(ROOT, 'samples')
SEEDS = os.path.join(ROOT, 'fuzz', 'seeds')
VERBOSE = False
STOP_AT = float('inf')  # no new input after this time (--minutes)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Generic mutators: each answers (data, must_refuse)

def m_truncate(rng, data, strict):
    at = rng.randrange(1, max(2, len(data)))
    return data[:at], strict


def m_flip(rng, data, strict):
    b = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        i = rng.randrange(len(b))
        b[i] ^= 1 << rng.randrange(8)
    return bytes(b), False


def m_bytes(rng, data, strict):
    b = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(b))
        b[i] = rng.choice([0, 0xff, 0x80, 0x7f, ord('\n'), ord('"'), 0xc3])
    return bytes(b), False


def m_longline(rng, data, strict):
    lines = data.split(b'\n')
    i = rng.randrange(len(lines))
    lines[i] = lines[i] + b'9' * rng.choice([1030, 5000, 70002])
    return b'\n'.join(lines), False


TEXT_NUMBER = re.compile(rb'-?\d+\.\d+')


def m_nonfinite_text(rng, data, strict):
    found = list(TEXT_NUMBER.finditer(data))
    if not found:
        return data + b'\nnan\n', False
    m = rng.choice(found)
    word = rng.choice([b'nan', b'NaN', b'inf', b'-inf', b'1e999', b'-1e400', b'1.#QNAN'])
    return data[:m.start()] + word + data[m.end():], True


# ---------------------------------------------------------------------------
# Shapefiles: the three files of the sample states

def shp_records(shp):
    recs, at = [], 100
    while at + 8 <= len(shp):
        n, clen = struct.unpack('>ii', shp[at:at + 8])
        recs.append((at, clen * 2))
        at += 8 + clen * 2
    return recs


def shp_mutate(rng, files):
    shp, shx, dbf = bytearray(files['shp']), bytearray(files['shx']), bytearray(files['dbf'])
    recs = shp_records(bytes(shp))
    kind = rng.choice(['cut_shp', 'cut_shx', 'cut_dbf', 'huge_points', 'huge_parts', 'nan', 'inf', 'far_y',
                       'shx_past', 'reclen_past', 'dbf_count', 'dbf_reclen', 'flip_shp', 'flip_dbf', 'flip_shx',
                       'dbf_longfield'])
    strict = True
    at, length = rng.choice(recs)
    body = at + 8
    if kind == 'cut_shp':
        shp = shp[:rng.randrange(120, len(shp) - 1)]
    elif kind == 'cut_shx':
        shx = shx[:rng.randrange(108, len(shx) - 1)]
    elif kind == 'cut_dbf':
        hl = struct.unpack('<H', dbf[8:10])[0]
        dbf = dbf[:rng.randrange(hl + 1, len(dbf) - 2)]
    elif kind == 'huge_points':
        shp[body + 40:body + 44] = struct.pack('<i', rng.choice([0x7fffffff, 1000000000, -1, 99999999]))
    elif kind == 'huge_parts':
        shp[body + 36:body + 40] = struct.pack('<i', rng.choice([0x7fffffff, 1000000000, -5, 65536]))
    elif kind in ('nan', 'inf', 'far_y'):
        nparts = struct.unpack('<i', shp[body + 36:body + 40])[0]
        npts = struct.unpack('<i', shp[body + 40:body + 44])[0]
        pts = body + 44 + 4 * nparts
        k = rng.randrange(npts)
        value = {'nan': float('nan'), 'inf': rng.choice([float('inf'), float('-inf')]), 'far_y': 1e19}[kind]
        shp[pts + 16 * k + 8:pts + 16 * k + 16] = struct.pack('<d', value)
        if kind == 'far_y':
            strict = True  # not a latitude of the file's system
    elif kind == 'shx_past':
        i = rng.randrange((len(shx) - 100) // 8)
        shx[100 + 8 * i:104 + 8 * i] = struct.pack('>i', len(shp) // 2 + rng.choice([4, 1000, 0x7ffffff]))
    elif kind == 'reclen_past':
        shp[at + 4:at + 8] = struct.pack('>i', rng.choice([0x7fffffff, len(shp), 1 << 24]))
    elif kind == 'dbf_count':
        shp_count = struct.unpack('<I', dbf[4:8])[0]
        dbf[4:8] = struct.pack('<I', rng.choice([1000000, shp_count + 1, 0xffffffff, shp_count * 3]))
    elif kind == 'dbf_reclen':
        dbf[10:12] = struct.pack('<H', rng.choice([32768, 65535, 1, struct.unpack('<H', dbf[10:12])[0] + 7]))
    elif kind == 'dbf_longfield':
        dbf[32 + 16] = 254  # the first field's width, not matching the record length
    else:
        target = {'flip_shp': shp, 'flip_dbf': dbf, 'flip_shx': shx}[kind]
        for _ in range(rng.randint(1, 6)):
            i = rng.randrange(len(target))
            target[i] ^= 1 << rng.randrange(8)
        strict = False
    return {'shp': bytes(shp), 'shx': bytes(shx), 'dbf': bytes(dbf)}, strict, kind


# ---------------------------------------------------------------------------
# Text boundary files

def bna_mutate(rng, data):
    lines = data.split(b'\n')
    heads = [i for i, l in enumerate(lines) if l.startswith(b'"')]
    kind = rng.choice(['cut_list', 'huge_count', 'nan', 'longfield', 'longline', 'flip', 'truncate', 'bytes'])
    if kind == 'cut_list' and len(heads) > 1:
        i = rng.choice(heads[:-1])
        count = abs(int(lines[i].rsplit(b',', 1)[1]))
        keep = rng.randrange(1, max(2, count - 1))
        return b'\n'.join(lines[:i + 1 + keep]) + b'\n', True, kind
    if kind in ('huge_count', 'longfield') and not heads:
        kind = 'flip'
    if kind == 'huge_count':
        i = rng.choice(heads)
        head, _ = lines[i].rsplit(b',', 1)
        lines[i] = head + b',' + rng.choice([b'99999999999', b'2147483647', b'1000000', b'-2147483648'])
        return b'\n'.join(lines), True, kind
    if kind == 'nan':
        d, s = m_nonfinite_text(rng, data, True)
        return d, s, kind
    if kind == 'longfield':
        i = rng.choice(heads)
        lines[i] = b'"' + b'X' * rng.choice([2000, 20000, 70002]) + lines[i][1:]
        return b'\n'.join(lines), False, kind
    if kind == 'longline':
        return m_longline(rng, data, False)[0], False, kind
    if kind == 'truncate':
        return m_truncate(rng, data, False)[0], False, kind
    if kind == 'bytes':
        return m_bytes(rng, data, False)[0], False, kind
    return m_flip(rng, data, False)[0], False, kind


MIF = (b'Version 300\nCharset "Neutral"\nDelimiter ","\nCoordSys Earth Projection 1, 104\nColumns 2\n'
       b'  Name Char(20)\n  Value Decimal(8,2)\nData\n\n'
       b'Region 1\n  5\n-100.0 40.0\n-99.0 40.0\n-99.0 41.0\n-100.0 41.0\n-100.0 40.0\n'
       b'    Pen (1,2,0)\n    Brush (2,16777215,0)\n'
       b'Pline 4\n-98.5 39.5\n-98.0 39.75\n-97.5 39.5\n-97.0 40.25\n'
       b'Point -96.5 40.5\n'
       b'Line -96.0 40.0 -95.0 41.0\n'
       b'Region 2\n  4\n-94.0 40.0\n-93.0 40.0\n-93.5 41.0\n-94.0 40.0\n  4\n-92.0 40.0\n-91.0 40.0\n-91.5 41.0\n-92.0 40.0\n')
MID = b'"Kansas",1.50\n"Road",2.25\n"Town",3.00\n"Link",4.75\n"Pair",5.00\n'


def mif_mutate(rng, mif, mid):
    kind = rng.choice(['cut_list', 'huge_count', 'nan', 'mid_longfield', 'mid_cut', 'longline', 'flip', 'truncate',
                       'mid_flip', 'bytes'])
    if kind == 'cut_list':
        at = mif.find(b'-99.0 41.0')
        if at < 0:
            return m_truncate(rng, mif, False)[0], mid, False, kind
        return mif[:at], mid, True, kind
    if kind == 'huge_count':
        word = rng.choice([b'99999999999', b'2147483647', b'1000000'])
        which = rng.choice([b'  5\n', b'Pline 4\n', b'Region 2\n'])
        new = which.replace(b'5', word).replace(b'4', word).replace(b'2', word)
        return mif.replace(which, new, 1), mid, True, kind
    if kind == 'nan':
        d, s = m_nonfinite_text(rng, mif, True)
        return d, mid, s, kind
    if kind == 'mid_longfield':
        return mif, mid.replace(b'"Road"', b'"' + b'R' * rng.choice([2000, 20000, 70002]) + b'"'), False, kind
    if kind == 'mid_cut':
        return mif, mid[:rng.randrange(1, len(mid) - 1)], False, kind
    if kind == 'mid_flip':
        return mif, m_flip(rng, mid, False)[0], False, kind
    if kind == 'longline':
        return m_longline(rng, mif, False)[0], mid, False, kind
    if kind == 'truncate':
        return m_truncate(rng, mif, False)[0], mid, False, kind
    if kind == 'bytes':
        return m_bytes(rng, mif, False)[0], mid, False, kind
    return m_flip(rng, mif, False)[0], mid, False, kind


DXF = ('0\nSECTION\n2\nENTITIES\n'
       '0\nLINE\n8\nA\n10\n0.0\n20\n0.0\n11\n10.5\n21\n10.5\n'
       '0\nLWPOLYLINE\n8\nB\n90\n4\n70\n1\n10\n0.0\n20\n0.0\n10\n5.0\n20\n0.0\n10\n5.0\n20\n5.0\n10\n0.0\n20\n5.0\n'
       '0\nCIRCLE\n8\nC\n10\n2.5\n20\n2.5\n40\n1.25\n'
       '0\nARC\n8\nA\n10\n0.0\n20\n0.0\n40\n1.0\n50\n0.0\n51\n90.0\n'
       '0\nPOINT\n8\nC\n10\n3.5\n20\n4.5\n'
       '0\nTEXT\n8\nT\n10\n1.0\n20\n1.0\n40\n0.5\n1\nLabel\n'
       '0\nENDSEC\n0\nEOF\n').encode()


def dxf_mutate(rng, data):
    kind = rng.choice(['huge_count', 'nan', 'notutf8', 'longline', 'cut_entity', 'flip', 'truncate', 'bytes',
                       'crlf_longline'])
    if kind == 'huge_count':
        word = rng.choice([b'99999999999', b'2147483647', b'1000000', b'-1'])
        return data.replace(b'90\n4\n', b'90\n' + word + b'\n'), True, kind
    if kind == 'nan':
        return m_nonfinite_text(rng, data, True)[0], True, kind
    if kind == 'notutf8':
        found = list(TEXT_NUMBER.finditer(data))
        if not found:
            return m_bytes(rng, data, False)[0], False, kind
        m = rng.choice(found)
        return data[:m.start()] + b'\xff' + data[m.start() + 1:], True, kind
    if kind == 'longline':
        return m_longline(rng, data, False)[0], False, kind
    if kind == 'crlf_longline':
        d = m_longline(rng, data, False)[0]
        return d.replace(b'\n', b'\r\n'), False, kind
    if kind == 'cut_entity':
        # inside the polyline's vertex list
        at = data.find(b'10\n5.0\n20\n5.0')
        if at < 0:
            return m_truncate(rng, data, False)[0], False, kind
        return data[:at], True, kind
    if kind == 'truncate':
        return m_truncate(rng, data, False)[0], False, kind
    if kind == 'bytes':
        return m_bytes(rng, data, False)[0], False, kind
    return m_flip(rng, data, False)[0], False, kind


def stack(rng, mutate, data, times):
    strict, kinds = False, []
    for _ in range(times):
        try:
            data, s, k = mutate(rng, data)
        except (ValueError, IndexError):  # an earlier damage took what this one needs
            data, s, k = m_flip(rng, data, False)[0], False, 'flip'
        strict = s if k == 'truncate' else strict or s  # a cut may take the earlier damage with it
        kinds.append(k)
    return data, strict, '+'.join(kinds)


# ---------------------------------------------------------------------------
# Worksheets

def dbf_mutate(rng, dbf):
    b = bytearray(dbf)
    hl, rl = struct.unpack('<HH', b[8:12])
    count = struct.unpack('<I', b[4:8])[0]
    kind = rng.choice(['cut', 'count', 'reclen', 'headlen', 'flip', 'fieldwidth'])
    if kind == 'cut':
        # a cut inside a record: a last record not whole
        n = rng.randrange(count)
        return bytes(b[:hl + n * rl + rng.randrange(1, rl)]), True, kind
    if kind == 'count':
        b[4:8] = struct.pack('<I', rng.choice([1000000, count + 1, 0xffffffff, count * 2]))
        return bytes(b), True, kind
    if kind == 'reclen':
        b[10:12] = struct.pack('<H', rng.choice([32768, 65535, 1, rl + 3]))
        return bytes(b), True, kind
    if kind == 'headlen':
        b[8:10] = struct.pack('<H', rng.choice([65535, len(dbf) + 10, 33]))
        return bytes(b), True, kind
    if kind == 'fieldwidth':
        b[32 + 16] = 255
        return bytes(b), True, kind
    return m_flip(rng, dbf, False)[0], False, kind


def csv_mutate(rng, data):
    kind = rng.choice(['truncate', 'flip', 'bytes', 'longline', 'quote', 'nan'])
    if kind == 'quote':
        at = rng.randrange(len(data))
        return data[:at] + b'"' + data[at:], False, kind
    if kind == 'nan':
        return m_nonfinite_text(rng, data, False)[0], False, kind
    f = {'truncate': m_truncate, 'flip': m_flip, 'bytes': m_bytes, 'longline': m_longline}[kind]
    return f(rng, data, False)[0], False, kind


def xlsx_mutate(rng, data):
    kind = rng.choice(['truncate', 'flip', 'flip', 'bytes'])
    if kind == 'truncate':
        # the zip's central directory sits at its end: any cut loses it
        return data[:rng.randrange(1, len(data) - 22)], True, kind
    f = {'flip': m_flip, 'bytes': m_bytes}[kind]
    return f(rng, data, False)[0], False, kind


def doc_mutate(rng, data):
    kind = rng.choice(['truncate', 'flip', 'bytes', 'stack', 'dword'])
    if kind == 'truncate':
        return data[:rng.randrange(16, len(data) - 1)], True, kind
    if kind == 'dword':
        b = bytearray(data)
        for _ in range(rng.randint(1, 3)):
            i = rng.randrange(len(b) - 4)
            b[i:i + 4] = struct.pack('<I', rng.choice([0xffffffff, 0x7fffffff, 0x80000000, 1 << 20, 0]))
        return bytes(b), False, kind
    if kind == 'stack':
        for _ in range(rng.randint(2, 5)):
            data = rng.choice([m_flip, m_bytes])(rng, data, False)[0]
        return data, False, kind
    f = {'flip': m_flip, 'bytes': m_bytes}[kind]
    return f(rng, data, False)[0], False, kind


# ---------------------------------------------------------------------------
# Basic scripts

def basic_inputs(rng, n):
    base = [read(os.path.join(SEEDS, 'basic_parser', f)) for f in sorted(os.listdir(os.path.join(SEEDS, 'basic_parser')))
            if os.path.getsize(os.path.join(SEEDS, 'basic_parser', f)) < 20000]
    base.append(b'Sub Main\r\n  Dim i As Integer, s As String\r\n  For i = 1 To 3\r\n    s = s & Chr(64 + i)\r\n'
                b'  Next i\r\n  If Len(s) = 3 Then Debug.Print s Else Debug.Print "no"\r\nEnd Sub\r\n')
    made = [
        ('parentheses', b'Sub Main\r\nx = ' + b'(' * 5000 + b'1' + b')' * 5000 + b'\r\nEnd Sub\r\n'),
        ('unary', b'Sub Main\r\nx = ' + b'-' * 100000 + b'1\r\nEnd Sub\r\n'),
        ('not', b'Sub Main\r\nx = ' + b'Not ' * 50000 + b'1\r\nEnd Sub\r\n'),
        ('nested_if', b'Sub Main\r\n' + b'If 1 Then\r\n' * 10000 + b'End If\r\n' * 10000 + b'End Sub\r\n'),
        ('nested_for', b'Sub Main\r\n' + b''.join(b'For i%d = 1 To 1\r\n' % i for i in range(10000)) +
         b'Next\r\n' * 10000 + b'End Sub\r\n'),
        ('nested_do', b'Sub Main\r\n' + b'Do\r\n' * 10000 + b'Loop While 0\r\n' * 10000 + b'End Sub\r\n'),
        ('nested_with', b'Sub Main\r\n' + b'Select Case 1\r\nCase 1\r\n' * 5000 + b'End Select\r\n' * 5000 + b'End Sub\r\n'),
        ('flat_sum', b'Sub Main\r\nx = ' + b' + '.join([b'1'] * 10000) + b'\r\nEnd Sub\r\n'),
        ('concat', b'Sub Main\r\nx = ' + b' & '.join([b'"a"'] * 100000) + b'\r\nEnd Sub\r\n'),
        ('continuations', b'Sub Main\r\nx = 1 _\r\n' + b'+ 1 _\r\n' * 10000 + b'+ 1\r\nEnd Sub\r\n'),
        ('recursion', b'Function F(n As Long) As Long\r\n  F = F(n + 1)\r\nEnd Function\r\nSub Main\r\n  F 1\r\nEnd Sub\r\n'),
        ('recursion_sub', b'Sub G(n)\r\n  G n + 1\r\nEnd Sub\r\nSub Main\r\n  G 1\r\nEnd Sub\r\n'),
        ('longline', b'Sub Main\r\nx = "' + b'a' * 5000000 + b'"\r\nEnd Sub\r\n'),
        ('longname', b'Sub Main\r\n' + b'v' * 1000000 + b' = 1\r\nEnd Sub\r\n'),
        ('uses_zero', b"'#Uses \"/dev/zero\"\r\nSub Main\r\nEnd Sub\r\n"),
        ('uses_fifo', b"'#Uses \"@FIFO@\"\r\nSub Main\r\nEnd Sub\r\n"),
        ('uses_self', b"'#Uses \"@SELF@\"\r\nSub Main\r\nEnd Sub\r\n"),
        ('uses_dir', b"'#Uses \"/tmp\"\r\nSub Main\r\nEnd Sub\r\n"),
        ('array_huge', b'Sub Main\r\nDim a(2000000000) As Double\r\nEnd Sub\r\n'),
        ('redim_huge', b'Sub Main\r\nDim a() As Long\r\nReDim a(99999999999)\r\nEnd Sub\r\n'),
        ('string_huge', b'Sub Main\r\ns = String(2147483647, "a")\r\nEnd Sub\r\n'),
        ('space_huge', b'Sub Main\r\ns = Space(-1)\r\nt = String(1E+300, 65)\r\nEnd Sub\r\n'),
        ('nul', b'Sub Main\r\n\x00\x00\x00x = 1\r\nEnd Sub\r\n'),
        ('declare', b'Declare Function \xff\xfe Lib "' + b'l' * 5000 + b'" ()\r\nSub Main\r\nEnd Sub\r\n'),
        ('number', b'Sub Main\r\nx = 1' + b'0' * 400 + b'\r\ny = &H' + b'F' * 100 + b'\r\nz = 1e99999\r\nEnd Sub\r\n'),
        ('label_goto', b'Sub Main\r\nGoTo L19999\r\n' + b''.join(b'L%d:\r\n' % i for i in range(20000)) + b'End Sub\r\n'),
    ]
    out = [(k, d, False) for k, d in made]
    while len(out) < n:
        d = rng.choice(base)
        kind = rng.choice(['truncate', 'flip', 'bytes', 'longline', 'stack'])
        if kind == 'stack':
            for _ in range(rng.randint(2, 5)):
                d = rng.choice([m_truncate, m_flip, m_bytes])(rng, d, False)[0]
        else:
            d = {'truncate': m_truncate, 'flip': m_flip, 'bytes': m_bytes, 'longline': m_longline}[kind](rng, d, False)[0]
        out.append((kind, d, False))
    return out[:max(n, len(made))]


# ---------------------------------------------------------------------------
# Processes

class Env:
    """A temporary home for one started Loxmere: registry store, runtime and
    per-user folders of its own."""

    def __init__(self, top, name):
        self.dir = tempfile.mkdtemp(prefix=name + '.', dir=top)
        self.env = dict(os.environ)
        for k in ('DISPLAY', 'WAYLAND_DISPLAY'):
            self.env.pop(k, None)
        self.env.update(LX_REGISTRY_FILE=self.dir + '/registry', XDG_RUNTIME_DIR=self.dir,
                        XDG_CONFIG_HOME=self.dir + '/config', LX_APPDATA_DIR=self.dir + '/config',
                        QT_QPA_PLATFORM='offscreen')
        self.server = None
        self.log = None

    def register(self):
        subprocess.run([BIN + '/loxmere', '/RegServer'], env=self.env, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start(self):
        self.stop()
        rot = self.dir + '/loxmere/rot/{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}'
        if os.path.exists(rot):
            os.unlink(rot)
        self.log = open(self.dir + '/server.log', 'ab')
        self.server = subprocess.Popen([BIN + '/loxmere'], env=self.env, stdout=self.log, stderr=self.log,
                                       start_new_session=True)
        end = time.time() + 60
        while not os.path.exists(rot):
            if time.time() > end or self.server.poll() is not None:
                raise RuntimeError('Loxmere did not start in ' + self.dir)
            time.sleep(0.05)
        time.sleep(0.3)

    def stop(self):
        if self.server and self.server.poll() is None:
            self.server.send_signal(signal.SIGKILL)
            self.server.wait()
        self.server = None


def kill(p):
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait()


def basic_string(s):
    return '"' + s.replace('"', '""') + '"'


def import_block(i, path):
    return ('  Debug.Print "BEGIN %d"\r\n'
            '  Set doc = app.Documents.Add\r\n'
            '  Set lay = Nothing\r\n  Err.Clear\r\n'
            '  Set lay = doc.Import(%s)\r\n'
            '  e = Err.Number: d = Err.Description: Err.Clear\r\n'
            '  n = -1: n = lay.Shapes.Count: Err.Clear\r\n'
            '  Debug.Print "END %d|" & e & "|" & n & "|" & Replace(Replace(d, Chr(10), " "), Chr(13), " ")\r\n'
            '  doc.Close 2\r\n  Err.Clear\r\n') % (i, basic_string(path), i)


def open_block(i, path, save):
    s = ('  Debug.Print "BEGIN %d"\r\n'
         '  Set doc = Nothing\r\n  Err.Clear\r\n'
         '  Set doc = app.Documents.Open(%s)\r\n'
         '  e = Err.Number: d = Err.Description: Err.Clear\r\n'
         '  n = -1: n = doc.UsedRange.RowCount: Err.Clear\r\n'
         '  If n = -1 Then n = doc.Layers.Count: Err.Clear\r\n') % (i, basic_string(path))
    if save:
        s += '  If e = 0 Then ok = doc.SaveAs(%s): Err.Clear\r\n' % basic_string(path + '.saved')
    s += ('  Debug.Print "END %d|" & e & "|" & n & "|" & Replace(Replace(d, Chr(10), " "), Chr(13), " ")\r\n'
          '  doc.Close 2\r\n  Err.Clear\r\n') % i
    return s


def run_batch(envo, work, blocks, limit):
    """Runs the blocks in one script; answers one result per block:
    ('ok'|'crash'|'hang'|'lost', err, count, text)."""
    script = ('Sub Main\r\n  Dim app As Object, doc As Object, lay As Object\r\n'
              '  Set app = GetObject(, "Loxmere.Application")\r\n  On Error Resume Next\r\n' +
              ''.join(blocks) + 'End Sub\r\n')
    path = os.path.join(work, 'batch.bas')
    write(path, script.encode('latin-1', 'replace'))
    p = subprocess.Popen([BIN + '/macrobench', path, '/x'], env=envo.env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, start_new_session=True)
    results, current, started, buf = [], None, time.time(), b''
    fd = p.stdout.fileno()
    # poll, not select: the socket road may hold more than 1 024 descriptors of this process
    watch = select.poll()
    watch.register(fd, select.POLLIN | select.POLLHUP)
    while True:
        r = watch.poll(200)
        if r:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            buf += chunk
            while b'\n' in buf:
                line, buf = buf.split(b'\n', 1)
                line = line.decode('utf-8', 'replace')
                if line.startswith('BEGIN '):
                    current, started = int(line[6:]), time.time()
                elif line.startswith('END ') and current is not None:
                    parts = line[4:].split('|', 3)
                    results.append(('ok', int(parts[1] or 0), int(parts[2] or -1), parts[3] if len(parts) > 3 else ''))
                    current = None
        if envo.server.poll() is not None:
            kill(p)
            results.append(('crash', envo.server.returncode, -1, 'program ended %s' % envo.server.returncode))
            envo.start()
            return results
        if time.time() - started > limit:
            kill(p)
            results.append(('hang', 0, -1, 'time-out'))
            envo.start()
            return results
    rc = p.wait()
    if current is not None or len(results) < len(blocks):
        # macrobench ended in the middle of a block
        state = 'crash' if rc < 0 else 'lost'
        results.append((state, rc, -1, 'macrobench ended %d' % rc))
        if envo.server.poll() is not None or state == 'crash':
            envo.start()
    return results


class Table:
    def __init__(self):
        self.rows = {}
        self.lock = threading.Lock()
        self.finds = []
        self.skips = []

    def skip(self, road, why):
        with self.lock:
            self.skips.append((road, why))

    def add(self, road, state, wrong, note):
        with self.lock:
            if VERBOSE:
                print(road, state, 'WRONG' if wrong else '', note, flush=True)
            r = self.rows.setdefault(road, [0, 0, 0, 0])
            r[0] += 1
            if state == 'crash':
                r[1] += 1
            elif state == 'hang':
                r[2] += 1
            if wrong:
                r[3] += 1
            if state in ('crash', 'hang', 'lost') or wrong:
                self.finds.append((road, state, wrong, note))


def run_files(table, envo, road, inputs, limit, keep, batch=10):
    """inputs: list of (kind, strict, path, files{}); answers nothing, fills the table."""
    work = os.path.join(envo.dir, 'work')
    os.makedirs(work, exist_ok=True)
    todo = list(inputs)
    while todo and time.time() < STOP_AT:
        chunk = todo[:batch]
        paths = []
        for j, (kind, strict, name, files) in enumerate(chunk):
            folder = os.path.join(work, 'in%d' % j)
            shutil.rmtree(folder, ignore_errors=True)
            for fname, data in files.items():
                write(os.path.join(folder, fname), data)
            paths.append(os.path.join(folder, name))
        if road in ('import',):
            blocks = [import_block(j, p) for j, p in enumerate(paths)]
        else:
            blocks = [open_block(j, p, road == 'document') for j, p in enumerate(paths)]
        results = run_batch(envo, work, blocks, limit)
        for j, res in enumerate(results):
            kind, strict, name, files = chunk[j]
            state, err, count, text = res
            wrong = state == 'ok' and strict and err == 0 and count != 0
            bad_text = state == 'ok' and 'Internal Error' in text
            note = '%s %s err=%s n=%s %s' % (name, kind, err, count, text[:160])
            table.add(road, state, wrong or bad_text, note)
            if (state in ('crash', 'hang', 'lost') or wrong or bad_text) and keep:
                dest = os.path.join(keep, road, '%s-%s-%d' % (state if state != 'ok' else 'wrong', kind, int(time.time() * 1000) % 10**9))
                for fname, data in files.items():
                    write(os.path.join(dest, fname), data)
                write(os.path.join(dest, 'NOTE'), note.encode())
        todo = todo[len(results):]


def make_import_inputs(rng, n):
    states = {e: read(os.path.join(SAMPLES, 'us_states.' + e)) for e in ('shp', 'shx', 'dbf')}
    bna = read(os.path.join(SAMPLES, 'us_states.bna'))
    out = []
    for i in range(n):
        form = ('shp', 'bna', 'mif', 'dxf')[i % 4]
        times = 1 if rng.random() < 0.75 else rng.randint(2, 3)
        if form == 'shp':
            files, strict, kind = dict(states), False, []
            for _ in range(times):
                files, s, k = shp_mutate(rng, files)
                strict, kind = strict or s, kind + [k]
            out.append(('+'.join(kind), strict, 'us_states.shp', {'us_states.' + e: files[e] for e in files}))
        elif form == 'bna':
            d, strict, kind = stack(rng, bna_mutate, bna, times)
            out.append((kind, strict, 'states.bna', {'states.bna': d}))
        elif form == 'mif':
            mif, mid, strict, kinds = MIF, MID, False, []
            for _ in range(times):
                mif, mid, s, k = mif_mutate(rng, mif, mid)
                strict, kinds = (s if k == 'truncate' else strict or s), kinds + [k]
            out.append(('+'.join(kinds), strict, 'plan.mif', {'plan.mif': mif, 'plan.mid': mid}))
        else:
            d, strict, kind = stack(rng, dxf_mutate, DXF, times)
            out.append((kind, strict, 'plan.dxf', {'plan.dxf': d}))
    return out


def make_worksheet_inputs(rng, n):
    dbf = read(os.path.join(SAMPLES, 'us_states.dbf'))
    csv = read(os.path.join(SAMPLES, 'us_states.csv'))
    xlsx = [read(os.path.join(SEEDS, 'wks', f)) for f in sorted(os.listdir(os.path.join(SEEDS, 'wks'))) if f == 'openpyxl.xlsx']
    xls = [read(os.path.join(SEEDS, 'wks', f)) for f in sorted(os.listdir(os.path.join(SEEDS, 'wks'))) if f.endswith('.xls')]
    out = []
    for i in range(n):
        form = ('dbf', 'csv', 'xlsx', 'xls')[i % 4]
        if form == 'dbf':
            d, s, k = dbf_mutate(rng, dbf)
            out.append((k, s, 'sheet.dbf', {'sheet.dbf': d}))
        elif form == 'csv':
            d, s, k = csv_mutate(rng, csv)
            out.append((k, s, 'sheet.csv', {'sheet.csv': d}))
        elif form == 'xlsx':
            d, s, k = xlsx_mutate(rng, rng.choice(xlsx))
            out.append((k, s, 'sheet.xlsx', {'sheet.xlsx': d}))
        else:
            d = rng.choice(xls)
            kind = rng.choice(['truncate', 'flip', 'bytes'])
            d = {'truncate': m_truncate, 'flip': m_flip, 'bytes': m_bytes}[kind](rng, d, False)[0]
            out.append((kind, False, 'sheet.xls', {'sheet.xls': d}))
    return out


def saved_document(envo):
    """A map document the program saves: the states imported, saved as."""
    work = os.path.join(envo.dir, 'work')
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, 'states_map')
    script = ('Sub Main\r\n  Dim app As Object, doc As Object\r\n  Set app = GetObject(, "Loxmere.Application")\r\n'
              '  Set doc = app.Documents.Add\r\n  doc.Import %s\r\n  doc.Import %s\r\n'
              '  If Not doc.SaveAs(%s) Then Err.Raise 1000\r\n  Debug.Print doc.FullName\r\n  doc.Close 2\r\nEnd Sub\r\n') % (
        basic_string(os.path.join(SAMPLES, 'us_states.shp')), basic_string(os.path.join(SAMPLES, 'us_states.bna')),
        basic_string(target))
    write(os.path.join(work, 'save.bas'), script.encode())
    out = subprocess.run([BIN + '/macrobench', os.path.join(work, 'save.bas'), '/x'], env=envo.env,
                         capture_output=True, timeout=120).stdout.decode().strip().splitlines()
    full = out[-1] if out else target
    return full, read(full)


def road_files(table, top, road, n, seed, keep, limit):
    rng = random.Random(seed)
    envo = Env(top, road)
    envo.register()
    envo.start()
    try:
        if road == 'import':
            inputs = make_import_inputs(rng, n)
        elif road == 'worksheet':
            inputs = make_worksheet_inputs(rng, n)
        else:
            full, data = saved_document(envo)
            ext = os.path.splitext(full)[1]
            inputs = []
            for _ in range(n):
                d, s, k = doc_mutate(rng, data)
                inputs.append((k, s, 'map' + ext, {'map' + ext: d}))
        run_files(table, envo, road, inputs, limit, keep)
    finally:
        envo.stop()


def road_script(table, top, n, seed, keep, limit):
    rng = random.Random(seed)
    envo = Env(top, 'script')
    work = os.path.join(envo.dir, 'work')
    os.makedirs(work, exist_ok=True)
    fifo = os.path.join(work, 'fifo')
    os.mkfifo(fifo)
    for kind, data, _ in basic_inputs(rng, n):
        if time.time() > STOP_AT:
            break
        path = os.path.join(work, 'x.bas')
        data = data.replace(b'@FIFO@', fifo.encode()).replace(b'@SELF@', path.encode())
        write(path, data)
        p = subprocess.Popen([BIN + '/macrobench', path, '/x'], env=envo.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, start_new_session=True)
        try:
            _, err = p.communicate(timeout=limit)
            state = 'crash' if p.returncode < 0 else 'ok'
        except subprocess.TimeoutExpired:
            kill(p)
            state, err = 'hang', b''
        note = '%s rc=%s %s' % (kind, p.returncode, err.decode('utf-8', 'replace')[-200:].replace('\n', ' '))
        table.add('script', state, False, note)
        if state != 'ok' and keep:
            write(os.path.join(keep, 'script', '%s-%s-%d.bas' % (state, kind, rng.randrange(10**6))), data)


def settings_inputs(rng, n, defaults):
    mapset, mapini = defaults['map.set'], defaults['map.ini']
    reg = read(os.path.join(SEEDS, 'settings', 'registry'))
    made = [
        ('ini_negative_logperinch', 'map.ini', re.sub(rb'LogPerInch=\S*', b'LogPerInch=-1', mapini) if b'LogPerInch' in mapini
         else mapini.replace(b'[Loxmere]', b'[Loxmere]\r\nLogPerInch=-1', 1), False),
        ('ini_zero_logperinch', 'map.ini', mapini.replace(b'[Loxmere]', b'[Loxmere]\r\nLogPerInch=0', 1), False),
        ('ini_nan', 'map.ini', mapini.replace(b'[Loxmere]', b'[Loxmere]\r\nLogPerInch=nan\r\nLogSpace=inf', 1), False),
        ('set_dev_zero', 'map.set', '@LINK:/dev/zero', False),
        ('ini_dev_zero', 'map.ini', '@LINK:/dev/zero', False),
        ('reg_dev_zero', 'registry', '@LINK:/dev/zero', False),
        ('reg_fifo', 'registry', '@FIFO', False),
        ('set_fifo', 'map.set', '@FIFO', False),
        ('reg_200000', 'registry', b'[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Big]\n' +
         b''.join(b'"v%d"=dword:%08x\n' % (i, i) for i in range(200000)), False),
        ('reg_20mb_value', 'registry', b'[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Big]\n"v"="' + b'a' * 20000000 + b'"\n', False),
        ('reg_deep_key', 'registry', b'[HKEY_CURRENT_USER\\' + b'k\\' * 100000 + b'x]\n"v"=dword:1\n', False),
        ('set_longline', 'map.set', mapset + b'\r\n[X]\r\nA=' + b'x' * 10000000 + b'\r\n', False),
        ('ini_many_sections', 'map.ini', mapini + b''.join(b'[S%d]\r\nk=1\r\n' % i for i in range(100000)), False),
    ]
    out = list(made)
    sources = [('map.set', mapset), ('map.ini', mapini), ('registry', reg)]
    while len(out) < n:
        name, d = rng.choice(sources)
        kind = rng.choice(['truncate', 'flip', 'bytes', 'longline', 'nan', 'stack'])
        if kind == 'stack':
            for _ in range(rng.randint(2, 4)):
                d = rng.choice([m_truncate, m_flip, m_bytes, m_longline])(rng, d, False)[0]
        elif kind == 'nan':
            d = re.sub(rb'=(-?\d+)', lambda m: b'=' + rng.choice([b'nan', b'-1', b'99999999999999999999', b'-2147483648', b'1e999']), d, count=rng.randint(1, 5))
        else:
            d = {'truncate': m_truncate, 'flip': m_flip, 'bytes': m_bytes, 'longline': m_longline}[kind](rng, d, False)[0]
        out.append(('%s_%s' % (name, kind), name, d, False))
    return out[:max(n, len(made))]


def road_settings(table, top, n, seed, keep, limit):
    rng = random.Random(seed)
    envo = Env(top, 'settings')
    envo.register()
    envo.env.pop('QT_QPA_PLATFORM')  # headless: it ends after start-up
    user = os.path.join(envo.dir, 'config', 'Veltmark', 'Loxmere', '7')
    p = subprocess.run([BIN + '/loxmere'], env=envo.env, capture_output=True, timeout=120)
    defaults = {f: read(os.path.join(user, f)) for f in ('map.set', 'map.ini')}
    registry = read(envo.env['LX_REGISTRY_FILE'])
    fifo = os.path.join(envo.dir, 'fifo')
    os.mkfifo(fifo)
    base_rc = p.returncode
    for kind, name, data, _ in settings_inputs(rng, n, defaults):
        if time.time() > STOP_AT:
            break
        for f, d in defaults.items():
            write(os.path.join(user, f), d)
        reg_path = envo.env['LX_REGISTRY_FILE']
        write(reg_path, registry)
        target = reg_path if name == 'registry' else os.path.join(user, name)
        os.unlink(target)
        if data == '@FIFO':
            os.symlink(fifo, target)
        elif isinstance(data, str) and data.startswith('@LINK:'):
            os.symlink(data[6:], target)
        else:
            if name == 'registry' and not kind.startswith('reg_'):
                data = registry + b'\n' + data
            write(target, data)
        t0 = time.time()
        q = subprocess.Popen([BIN + '/loxmere'], env=envo.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True)
        try:
            out, err = q.communicate(timeout=limit)
            state = 'crash' if q.returncode < 0 else 'ok'
        except subprocess.TimeoutExpired:
            kill(q)
            state, out, err = 'hang', b'', b''
        text = (out + err).decode('utf-8', 'replace').strip()
        # an end with a failure and no word of why
        silent = state == 'ok' and q.returncode != base_rc and not text
        note = '%s rc=%s %.1fs %s' % (kind, q.returncode, time.time() - t0, text[-200:].replace('\n', ' '))
        table.add('settings', state, silent, note)
        if (state != 'ok' or silent) and keep and not isinstance(data, str):
            write(os.path.join(keep, 'settings', '%s-%s-%s' % (state, kind, name)), data)
        if os.path.islink(target):
            os.unlink(target)


def mount_tmpfs(path, kib, uid, readonly_after=None):
    """A small file system of its own at `path` (root only): its root belongs
    to `uid`; `readonly_after` is called before it is made read-only. False
    where this machine does not let us mount."""
    os.makedirs(path, exist_ok=True)
    opts = 'size=%dk,mode=0755' % kib + (',uid=%d,gid=%d' % (uid, uid) if uid else '')
    if subprocess.run(['mount', '-t', 'tmpfs', '-o', opts, 'tmpfs', path],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return False
    if readonly_after is not None:
        readonly_after()
        if subprocess.run(['mount', '-o', 'remount,ro', path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            subprocess.run(['umount', path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return False
    return True


def fill_up(folder):
    """Writes into `folder` until its file system has no room left."""
    fd = os.open(os.path.join(folder, 'filler'), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while os.write(fd, b'\0' * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(fd)


def road_saves(table, top, keep):
    """Saves over a file of mode 0444, into a folder of mode 0555, onto a full
    file system and onto a read-only one (each over a file kept there and as
    a new file), run as an ordinary user (the owner's write permission means
    nothing to root). The file systems need root; without it they are
    skipped with a line."""
    envo = Env(top, 'saves')
    os.chmod(top, 0o711)
    envo.env['HOME'] = envo.dir
    work = os.path.join(envo.dir, 'work')
    os.makedirs(work, exist_ok=True)
    uid = None
    if os.getuid() == 0:
        uid = 65534
    pre = ['setpriv', '--reuid=%d' % uid, '--regid=%d' % uid, '--clear-groups'] if uid else []
    ro_dir = os.path.join(work, 'ro')
    os.makedirs(ro_dir)
    full_fs = os.path.join(work, 'full')
    ro_fs = os.path.join(work, 'rofs')
    kinds = (('map', ''), ('worksheet', '.csv'))
    cases = []
    for kind, ext in kinds:
        cases.append((kind + '_over_0444', os.path.join(work, kind + '_ro' + ext), 'file'))
        cases.append((kind + '_into_0555', os.path.join(ro_dir, kind + ext), 'dir'))
    mounted = []
    if uid:
        def keep_files(folder, tag):
            for kind, ext in kinds:
                path = os.path.join(folder, kind + '_kept' + ext)
                write(path, b'KEEP ME')
                os.chown(path, uid, uid)

        if mount_tmpfs(full_fs, 256, uid):
            mounted.append(full_fs)
            keep_files(full_fs, 'full')
            fill_up(full_fs)
        if mount_tmpfs(ro_fs, 256, uid, readonly_after=lambda: keep_files(ro_fs, 'ro')):
            mounted.append(ro_fs)
        for folder, tag in ((full_fs, 'full_fs'), (ro_fs, 'readonly_fs')):
            if folder not in mounted:
                table.skip('saves', '%s: this machine does not let us mount a file system' % tag)
                continue
            for kind, ext in kinds:
                cases.append(('%s_over_file_on_%s' % (kind, tag), os.path.join(folder, kind + '_kept' + ext), 'file'))
                cases.append(('%s_new_on_%s' % (kind, tag), os.path.join(folder, kind + '_new' + ext), 'dir'))
    else:
        table.skip('saves', 'full and read-only file systems: not root, so nothing can be mounted')
    blocks = []
    for i, (kind, path, how) in enumerate(cases):
        make = 'app.Documents.Add(2)' if kind.startswith('worksheet') else 'app.Documents.Add'
        fill = '  doc.Cells(1, 1).Value = "x"\r\n' if kind.startswith('worksheet') else \
            '  doc.Import %s\r\n' % basic_string(os.path.join(SAMPLES, 'us_states.bna'))
        for verb in ('SaveAs', 'SaveAsThenSave'):
            blocks.append(('  Debug.Print "BEGIN %d"\r\n  Set doc = %s\r\n%s  Err.Clear\r\n'
                           '  ok = doc.SaveAs(%s)\r\n' % (len(blocks), make, fill, basic_string(path)) +
                           ('' if verb == 'SaveAs' else '  Err.Clear\r\n  ok = doc.Save\r\n') +
                           '  e = Err.Number: d = Err.Description: Err.Clear\r\n'
                           '  Debug.Print "END %d|" & e & "|" & CInt(ok) & "|" & d\r\n  doc.Close 2\r\n  Err.Clear\r\n') % len(blocks))
    # the targets on the disk: a file of 0444 of the user, in a folder the user may write
    for kind, path, how in cases:
        if how == 'file' and os.path.dirname(path) == work:
            write(path, b'KEEP ME')
            os.chmod(path, 0o444)
            if uid:
                os.chown(path, uid, uid)
    os.chmod(ro_dir, 0o555)
    if uid:
        os.chown(ro_dir, uid, uid)
        for root, dirs, files in os.walk(envo.dir):
            if root in mounted:
                dirs[:] = []
                continue
            for x in dirs + files:
                if os.path.join(root, x) not in mounted:
                    os.lchown(os.path.join(root, x), uid, uid)
            os.lchown(root, uid, uid)
    try:
        env = envo.env
        subprocess.run(pre + [BIN + '/loxmere', '/RegServer'], env=env, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rot = envo.dir + '/loxmere/rot/{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}'
        # in the work folder: a Save of a map never saved goes beside it
        server = subprocess.Popen(pre + [BIN + '/loxmere'], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True, cwd=work)
        end = time.time() + 60
        while not os.path.exists(rot) and time.time() < end:
            time.sleep(0.05)
        time.sleep(0.3)
        inodes = {p: os.stat(p).st_ino for _, p, how in cases if how == 'file'}
        listings = {os.path.dirname(p): sorted(os.listdir(os.path.dirname(p))) for _, p, how in cases if how == 'dir'}
        script = ('Sub Main\r\n  Dim app As Object, doc As Object\r\n  Set app = GetObject(, "Loxmere.Application")\r\n'
                  '  On Error Resume Next\r\n' + ''.join(blocks) + 'End Sub\r\n')
        write(os.path.join(work, 'saves.bas'), script.encode())
        os.chmod(os.path.join(work, 'saves.bas'), 0o644)
        r = subprocess.run(pre + [BIN + '/macrobench', os.path.join(work, 'saves.bas'), '/x'], env=env, capture_output=True, timeout=300)
        lines = [l for l in r.stdout.decode('utf-8', 'replace').splitlines() if l.startswith('END ')]
        for i in range(len(blocks)):
            kind, path, how = cases[i // 2]
            line = lines[i] if i < len(lines) else None
            if line is None:
                table.add('saves', 'crash' if r.returncode < 0 else 'lost', False, '%s: no answer rc=%s' % (kind, r.returncode))
                continue
            _, e, ok, d = (line[4:].split('|', 3) + [''] * 4)[:4]
            lost = how == 'file' and (read(path) != b'KEEP ME' or os.stat(path).st_ino != inodes[path])
            folder = os.path.dirname(path)
            made = how == 'dir' and sorted(os.listdir(folder)) != listings[folder]
            wrong = ok != '0' or e == '0' or not d.strip() or lost or bool(made)
            table.add('saves', 'ok', wrong, '%s %s e=%s ok=%s lost=%s made=%s %s' % (kind, 'Save' if i % 2 else 'SaveAs', e, ok, lost, made, d))
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            kill(server)
    finally:
        for folder in mounted:
            subprocess.run(['umount', '-l', folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def road_socket(table, top, scale, seed, keep):
    """The socket road's parts, each a row of its own ('socket frames', ...)."""
    class Rows:
        def add(self, road, state, wrong, note):
            table.add('socket ' + road, state, wrong, note)

        def skip(self, road, why):
            table.skip('socket ' + road, why)
    folder = tempfile.mkdtemp(prefix='socket.', dir=top)
    os.chmod(top, 0o711)
    os.chmod(folder, 0o711)
    try:
        socket_road.run(Rows(), folder, frames=max(1, int(2000 * scale)), idle=max(1, int(1100 * scale)), seed=seed,
                        keep=keep)
    finally:
        for srv in socket_road.STARTED:
            srv.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--scale', type=float, default=1.0, help='inputs = scale x the base counts')
    ap.add_argument('--jobs', type=int, default=2)
    ap.add_argument('--keep', default='', help='folder for the inputs that crash, hang or succeed wrongly')
    ap.add_argument('--roads', default='document,import,worksheet,script,settings,saves,socket')
    ap.add_argument('--seed', type=int, default=88)
    ap.add_argument('--limit', type=float, default=20.0, help='seconds per input')
    ap.add_argument('--minutes', type=float, default=0, help='start no new input after this many minutes')
    ap.add_argument('--verbose', action='store_true', help='a line per input')
    a = ap.parse_args()
    global STOP_AT, VERBOSE
    VERBOSE = a.verbose
    if a.minutes:
        STOP_AT = time.time() + 60 * a.minutes
    base = {'import': 3000, 'worksheet': 1500, 'document': 10000, 'script': 204, 'settings': 335}
    top = tempfile.mkdtemp(prefix='lx-damage.')
    table = Table()
    roads = a.roads.split(',')
    tasks = []
    for k, road in enumerate(roads):
        n = max(1, int(base.get(road, 0) * a.scale))
        if road in ('import', 'worksheet', 'document'):
            tasks.append(lambda road=road, n=n, k=k: road_files(table, top, road, n, a.seed + k, a.keep, a.limit))
        elif road == 'script':
            tasks.append(lambda n=n, k=k: road_script(table, top, n, a.seed + k, a.keep, a.limit))
        elif road == 'settings':
            tasks.append(lambda n=n, k=k: road_settings(table, top, n, a.seed + k, a.keep, a.limit))
        elif road == 'saves':
            tasks.append(lambda: road_saves(table, top, a.keep))
        elif road == 'socket':
            tasks.append(lambda k=k: road_socket(table, top, a.scale, a.seed + k, a.keep))
    lock = threading.Lock()

    def worker():
        while True:
            with lock:
                if not tasks:
                    return
                t = tasks.pop(0)
            try:
                t()
            except Exception:  # a road that cannot run is reported, not hidden
                import traceback
                table.add('(runner)', 'lost', False, traceback.format_exc())
    t0 = time.time()
    threads = [threading.Thread(target=worker) for _ in range(a.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    order = roads + sorted(r for r in table.rows if r.startswith('socket ')) + ['(runner)']
    socket_road.print_table(order, table.rows, table.skips, table.finds, time.time() - t0, top)
    return 1 if table.finds else 0


if __name__ == '__main__':
    sys.exit(main())
