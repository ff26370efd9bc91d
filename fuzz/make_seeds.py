#!/usr/bin/env python3
"""Seed corpora of the fuzz targets from the grid test fixtures."""
import os
import sys

data = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'meshcraft', 'GridIO', 'tests', 'data')
out = sys.argv[1]


def seed(target, name, content):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(content)


def read(*p):
    with open(os.path.join(data, *p), 'rb') as f:
        return f.read()


for size in ('1x2', '2x1', '3x4'):
    seed('tagged', size, read('grid_%s.dsrb' % size))
    seed('binary', size, read('grid_%s.dsbb' % size))
    seed('text', size, read('grid_%s.dsaa' % size))
seed('usgsdem', 'quad', read('quad.dem'))
seed('dted', 'cell', read('cell.dt1'))
sep = b'\n@@\n'
seed('gtopo30', 'tile', sep.join(read('gtopo30', 'W020N40.' + e) for e in ('HDR', 'STX', 'DEM')))
mods = ('IDEN', 'IREF', 'LDEF', 'XREF', 'SPDM', 'DDOM', 'DDSH', 'CEL0')
seed('sdts', 'utm', sep.join(read('sdts_utm', 'TR01%s.DDF' % m) for m in mods))
seed('sdts', 'geo', sep.join(read('sdts_geo', 'TR02%s.DDF' % m) for m in mods))
sheet = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'vkwks', 'tests', 'fixtures')
with open(os.path.join(sheet, 'block.slk'), 'rb') as f:
    seed('worksheet', 'sylk', b'\x03' + f.read())
seed('worksheet', 'text', b'\x02Name\tValue\r\nA\t1.5\n"q""t"\t-2\r')
seed('worksheet', 'number', b'\x00 -12.5e3 ')
seed('worksheet', 'column', b'\x01$ab$7')

# The document targets: the document-file fixtures (hand-made files of the
# versions the reader knows, and the fifteen-layer document the document
# tests save), and for the object reading the display lists they hold, as
# loaded (first byte 0) and as pasted (first byte 1).
docs = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'document', 'seeds')
for name in sorted(os.listdir(docs)):
    with open(os.path.join(docs, name), 'rb') as f:
        content = f.read()
    seed('document', name, content)
    start = content.find(b'\xcd\xab', content.find(b'PlotLayer'))
    end = content.find(b'\xce\xab', start)
    if start >= 0 and end > start:
        seed('objects', name + '.load', b'\x00' + content[start:end + 2])
        seed('objects', name + '.paste', b'\x01' + content[start:end + 2])
# the expression evaluator: variable list, newline, expression
for i, text in enumerate([
        b'Fn a string:s\nFn = if(a > 3, sqrt(a)*2, pow(a, 2)) + a',
        b'Fn string:s string:t\nFn = s = "new*" AND NOT t <> "x?y" OR s < t',
        b'Fn a b\nFn = max(a, b, 3) / min(a, -b) - fmod(a, b) + jn(2, a) * yn(1, b + 9)',
        b'Fn\nFn = randu(1, 2) + randn() * d2r(r2d(1e-3)) >= -.5e2',
        b'Fn a\nFn = ((((a))))) + "unclosed']):
    seed('expr', 'seed%d' % i, text)
