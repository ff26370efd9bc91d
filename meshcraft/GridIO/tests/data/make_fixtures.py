#!/usr/bin/env python3
"""Writes the grid file fixtures of the tests from the public descriptions of
the formats, with nothing but the standard library. Run from any folder:
the files are written beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
BLANK = 1.70141e38


def out(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


# ---- The small grids: (nRow, nCol, xMin, xMax, yMin, yMax, rows) ----------
GRIDS = {
    '1x2': (1, 2, 0.0, 1.0, 0.0, 0.0, [[1.5, BLANK]]),
    '2x1': (2, 1, 5.0, 5.0, 0.0, 2.0, [[-3.0], [7.25]]),
    '3x4': (3, 4, 10.0, 13.0, 20.0, 24.0,
            [[r * 10 + c + 0.5 if (r, c) != (1, 2) else BLANK for c in range(4)] for r in range(3)]),
}
FAULTS_3x4 = [[(10.0, 20.0), (11.5, 21.0), (12.0, 24.0)],
              [(13.0, 20.0), (12.5, 22.0), (11.0, 23.0), (10.25, 23.5)]]


def zlimits(rows):
    vals = [v for row in rows for v in row if v < BLANK]
    return min(vals), max(vals)


def g14(v):
    s = '%.14G' % v
    if 'E' in s:
        mant, exp = s.split('E')
        sign = exp[0] if exp[0] in '+-' else ''
        digits = exp.lstrip('+-')
        s = mant + 'E' + sign + digits.rjust(3, '0')
    return s


def dsrb(g, faults):
    nrow, ncol, x0, x1, y0, y1, rows = g
    zmin, zmax = zlimits(rows)
    xs = (x1 - x0) / (ncol - 1) if ncol > 1 and x1 > x0 else 0.0
    ys = (y1 - y0) / (nrow - 1) if nrow > 1 and y1 > y0 else 0.0
    b = b'DSRB' + struct.pack('<ii', 4, 1)
    b += b'GRID' + struct.pack('<i', 72) + struct.pack('<ii8d', nrow, ncol, x0, y0, xs, ys, zmin, zmax, 0.0, BLANK)
    b += b'DATA' + struct.pack('<i', nrow * ncol * 8) + b''.join(struct.pack('<%dd' % ncol, *r) for r in rows)
    if faults:
        nv = sum(len(f) for f in faults)
        b += b'FLTI' + struct.pack('<iii', 8, len(faults), nv)
        b += b'DATA' + struct.pack('<i', len(faults) * 8 + nv * 16)
        first = 0
        for f in faults:
            b += struct.pack('<ii', first, len(f))
            first += len(f)
        for f in faults:
            for x, y in f:
                b += struct.pack('<dd', x, y)
    return b


def dsbb(g):
    nrow, ncol, x0, x1, y0, y1, rows = g
    zmin, zmax = zlimits(rows)
    b = b'DSBB' + struct.pack('<hh6d', ncol, nrow, x0, x1, y0, y1, zmin, zmax)
    for r in rows:
        b += struct.pack('<%df' % ncol, *r)
    return b


def dsaa(g):
    nrow, ncol, x0, x1, y0, y1, rows = g
    zmin, zmax = zlimits(rows)
    t = 'DSAA\r\n%d %d\r\n' % (ncol, nrow)
    for a, b in ((x0, x1), (y0, y1), (zmin, zmax)):
        t += g14(a) + ' ' + g14(b) + '\r\n'
    for r in rows:
        for j, v in enumerate(r):
            t += g14(v) + ' '
            if (j + 1) % 10 == 0:
                t += '\r\n'
        if ncol % 10:
            t += '\r\n'
        t += '\r\n'
    return t.encode()


def xyz(g):
    nrow, ncol, x0, x1, y0, y1, rows = g
    xs = (x1 - x0) / (ncol - 1) if ncol > 1 and x1 > x0 else 0.0
    ys = (y1 - y0) / (nrow - 1) if nrow > 1 and y1 > y0 else 0.0
    t = ''
    for i, r in enumerate(rows):
        y = y0 + i * ys
        for j, v in enumerate(r):
            t += '%s %s %s\r\n' % (g14(x0 + j * xs), g14(y), g14(v))
    return t.encode()


for name, g in GRIDS.items():
    out('grid_%s.dsrb' % name, dsrb(g, FAULTS_3x4 if name == '3x4' else None))
    out('grid_%s.dsbb' % name, dsbb(g))
    out('grid_%s.dsaa' % name, dsaa(g))
    out('grid_%s.xyz' % name, xyz(g))


# ---- USGS DEM: 4 rows x 3 columns, geographic, arc-seconds --------------------
def fi(v, w=6):
    return ('%d' % v).rjust(w).encode()


def fd(v, w=24, letter='D'):
    return ('%.15E' % v).replace('E', letter).rjust(w).encode()


def dem():
    a = b'HANDMADE TEST QUADRANGLE'.ljust(144)
    a += fi(1) + fi(1) + fi(0) + fi(0)
    a += b''.join(fd(0.0) for _ in range(15))
    a += fi(3) + fi(2) + fi(4)
    corners = [(-360000.0, 144000.0), (-360000.0, 147600.0), (-356400.0, 147600.0), (-356400.0, 144000.0)]
    for x, y in corners:
        a += fd(x) + fd(y)
    a += fd(100.0, letter='d') + fd(340.0) + fd(0.0) + fi(0)
    a += b'      1800.0      1200.0         1.0'
    a += fi(1) + fi(3)
    assert len(a) == 864, len(a)
    a = a.ljust(1024)

    def profile(col, y0, datum, values):
        b = fi(1) + fi(col) + fi(len(values)) + fi(1)
        b += fd(-360000.0 + (col - 1) * 1800.0) + fd(y0) + fd(datum) + fd(0.0) + fd(0.0)
        b += b''.join(v.rjust(6).encode() for v in values)
        return b.ljust(1024)

    b = profile(1, 144000.0, 0.0, ['100', '110', '-32767', '130'])
    b += profile(2, 145200.0, 0.0, ['200', '-32767.2', '220'])
    b += profile(3, 142800.0, 10.0, ['299', '300', '310', '320', '330'])
    return a + b


out('quad.dem', dem())


# ---- DTED: 5 latitude points x 3 longitude lines ------------------------------
def dted():
    h = bytearray(b' ' * 3428)

    def put(off, text):
        h[off:off + len(text)] = text.encode()

    put(0, 'UHL1')
    put(28, '0025')
    put(32, 'U')
    put(80, 'DSI')
    put(139, 'DTED1')
    put(221, 'MSL')
    put(224, 'WGS84')
    put(284, '400000N0050000W')  # SW
    put(299, '410000N0050000W')  # NW
    put(314, '410000N0043000W')  # NE
    put(329, '400000N0043000W')  # SE
    put(353, '9000')
    put(357, '9000')
    put(361, '0005')
    put(365, '0003')
    put(728, 'ACC')

    def sm(v):  # sign-magnitude
        return struct.pack('>H', (0x8000 | -v) if v < 0 else v)

    cols = [[500, 510, -32767, 530, 540], [-1, -100, 0, 1, 2], [1000, 1001, 1002, 1003, 32767]]
    body = b''
    for k, col in enumerate(cols):
        body += bytes([0xAA, 0, 0, k]) + struct.pack('>HH', k, 0)
        body += b''.join(sm(v) for v in col)
        body += b'\0\0\0\0'
    return bytes(h) + body


out('cell.dt1', dted())


# ---- GTOPO30: 3 rows x 4 columns, north row first -----------------------------
hdr = ('BYTEORDER      M\r\nLAYOUT       BIL\r\nNROWS         3\r\nNCOLS         4\r\nNBANDS        1\r\n'
       'NBITS         16\r\nBANDROWBYTES         8\r\nTOTALROWBYTES        8\r\nBANDGAPBYTES         0\r\n'
       'NODATA        -9999\r\nULXMAP        -19.99583333333333\r\nULYMAP        39.99583333333333\r\n'
       'XDIM          0.00833333333333\r\nYDIM          0.00833333333333\r\n')
os.makedirs(os.path.join(HERE, 'gtopo30'), exist_ok=True)
out('gtopo30/W020N40.HDR', hdr.encode())
out('gtopo30/W020N40.STX', b'1 -50 300 120.5 30.2\r\n')
rows_north_first = [[300, 290, -9999, 270], [200, 190, 180, 170], [-50, 90, 80, 70]]
out('gtopo30/W020N40.DEM', b''.join(struct.pack('>4h', *r) for r in rows_north_first))


# ---- ISO 8211 and SDTS ------------------------------------------------------------
UT, FT = b'\x1f', b'\x1e'


def record(leader_id, fields, size_len=3, size_pos=4, size_tag=4):
    """fields: list of (tag, bytes including the final FT)."""
    directory = b''
    area = b''
    for tag, data in fields:
        directory += tag.encode() + str(len(data)).rjust(size_len, '0').encode() + str(len(area)).rjust(size_pos, '0').encode()
        area += data
    directory += FT
    base = 24 + len(directory)
    length = base + len(area)
    leader = (str(length).rjust(5, '0') + '3' + leader_id + 'E1 06' + str(base).rjust(5, '0') + ' ! ' +
              str(size_len) + str(size_pos) + '0' + str(size_tag)).encode()
    assert len(leader) == 24
    return leader + directory + area


def ddr(descriptions):
    """descriptions: list of (tag, name, labels or None, formats)."""
    fields = [('0000', b'0000;&' + b'TEST MODULE' + FT)]
    for tag, name, labels, formats in descriptions:
        if labels is None:
            fields.append((tag, b'0100;&' + name.encode() + FT))
        else:
            fields.append((tag, b'1600;&' + name.encode() + UT + labels.encode() + UT + formats.encode() + FT))
    return record('L', fields)


def text_field(values):
    return b''.join(v.encode() + UT for v in values[:-1]) + values[-1].encode() + FT


def module(descriptions, records, first_id='D'):
    data = ddr([('0001', 'DDF RECORD IDENTIFIER', None, '')] + descriptions)
    for n, fields in enumerate(records):
        data += record(first_id if n == 0 else 'D', [('0001', str(n + 1).encode() + FT)] + fields)
    return data


def sdts(folder, prefix, utm, cell_type, ddom_minmax, r_leader):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)

    def put(name, data):
        out('%s/%s%s.DDF' % (folder, prefix, name), data)

    put('IDEN', module([('IDEN', 'IDENTIFICATION', 'MODN!RCID!TITL!DAID!MPDT!PRID', '(A,I,4A)')],
                       [[('IDEN', text_field(['IDEN', '1', 'HANDMADE', 'ID-7', '1999', 'SDTS RASTER PROFILE']))]]))
    put('IREF', module([('IREF', 'INTERNAL SPATIAL REFERENCE', 'MODN!RCID!XHRS!YHRS!SFAX!SFAY!XORG!YORG', '(A,I,6R)')],
                       [[('IREF', text_field(['IREF', '1', '30.0' if utm else '0.25', '30.0' if utm else '0.5',
                                              '1.0', '1.0', '0.0', '0.0']))]]))
    put('LDEF', module([('LDEF', 'LAYER DEFINITION', 'MODN!RCID!NROW!NCOL', '(A,I,2I)')],
                       [[('LDEF', text_field(['LDEF', '1', '3', '4']))]]))
    put('XREF', module([('XREF', 'EXTERNAL SPATIAL REFERENCE', 'MODN!RCID!RSNM!ZONE!HDAT!COMT', '(A,I,A,I,2A)'),
                        ('VATT', 'VERTICAL ATTRIBUTES', '*VDAT', '(A)')],
                       [[('XREF', text_field(['XREF', '1', 'UTM' if utm else 'GEO', '13', 'NAS', 'NGVD 29'])),
                         ('VATT', text_field(['NGVD']))]]))
    if utm:
        corners = ['500010', '4000005', '500005', '4000095', '500105', '4000100', '500104', '4000002']
    else:
        corners = ['-105.0', '40.0', '-105.0', '41.0', '-104.25', '41.0', '-104.25', '40.0']
    put('SPDM', module([('DMSA', 'DOMAIN SPATIAL ADDRESS', '*X!Y', '(2R)')],
                       [[('DMSA', text_field(corners))]]))
    ddom = ['-32767', '-32766'] + ddom_minmax
    put('DDOM', module([('DDOM', 'DATA DICTIONARY/DOMAIN', 'MODN!RCID!ATLB!AUTH!ATYP!ADTP!DVAL', '(A,I,5A)')],
                       [[('DDOM', text_field(['DDOM', str(i + 1), 'ELEVATION', 'USGS', 'VOID', 'INTEGER', v]))]
                        for i, v in enumerate(ddom)]))
    put('DDSH', module([('DDSH', 'DATA DICTIONARY/SCHEMA', 'MODN!RCID!NAME!TYPE!ETLB!EUTH!ATLB!AUTH!FMT!UNIT',
                         '(A,I,8A)')],
                       [[('DDSH', text_field(['DDSH', '1', 'CELL', 'ATPR', 'ELEVATION', 'USGS', 'ELEVATION', 'USGS',
                                              cell_type, 'METERS']))]]))
    fmt = '(B(16))' if cell_type == 'BI16' else '(B(32))'
    rows = []
    for k in range(3):
        v = 2 - k  # row counted from the south
        vals = []
        for j in range(4):
            z = 100 * v + j
            if (v, j) == (1, 2):
                z = -32767
            if (v, j) == (0, 0):
                z = -32766
            vals.append(z)
        if cell_type == 'BI16':
            cells = b''.join(struct.pack('>h', z) for z in vals)
        else:
            cells = b''.join(struct.pack('>f', z + (0.5 if z > -32000 else 0.0)) for z in vals)
        rows.append([('CELL', text_field(['CEL0', str(k + 1), str(k + 1), '1'])), ('CVLS', cells + FT)])
    data = module([('CELL', 'CELL', 'MODN!RCID!ROWI!COLI', '(A,3I)'), ('CVLS', 'CELL VALUES', '*ELEVATION', fmt)],
                  rows, 'R' if r_leader else 'D')
    if r_leader:
        # A leader and directory serve every record: the records after the
        # first are their field areas alone.
        head_len = len(ddr([('0001', 'DDF RECORD IDENTIFIER', None, ''), ('CELL', 'CELL', 'MODN!RCID!ROWI!COLI', '(A,3I)'),
                            ('CVLS', 'CELL VALUES', '*ELEVATION', fmt)]))
        recs = data[head_len:]
        first_len = int(recs[:5])
        base = int(recs[12:17])
        kept = recs[:first_len]
        rest = recs[first_len:]
        while rest:
            n = int(rest[:5])
            kept += rest[base:n]
            rest = rest[n:]
        data = data[:head_len] + kept
    put('CEL0', data)


sdts('sdts_utm', 'TR01', True, 'BI16', ['0', '300'], True)
sdts('sdts_geo', 'TR02', False, 'BFP32', ['-32767', '-32767'], False)
