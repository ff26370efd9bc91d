#!/usr/bin/python3
"""Reads a grid file with numpy, from the layouts of the three grid files the
gridding writes, and prints what it found: on the first line the format's
letter ("B" binary, "A" text, "X" XYZ), the columns, the rows and the X, Y
and Z limits; then the nodes, one line per row, the first row at the
smallest Y, each row from the smallest X.

The layouts:
- binary grid: "DSBB", then little-endian without gaps the column and the row
  count as 16-bit integers, xMin, xMax, yMin, yMax, zMin and zMax as doubles,
  then columns x rows nodes as 32-bit floats, row by row;
- text grid: whitespace-separated tokens: "DSAA", the column and the row
  count, xMin xMax, yMin yMax, zMin zMax, then the nodes row by row;
- XYZ: one line "x y z" per node, the nodes row by row.
"""
import sys

import numpy as np

BINARY_HEADER = np.dtype([('tag', 'S4'), ('ncol', '<i2'), ('nrow', '<i2'), ('xmin', '<f8'), ('xmax', '<f8'),
                          ('ymin', '<f8'), ('ymax', '<f8'), ('zmin', '<f8'), ('zmax', '<f8')])


def fail(text):
    sys.stderr.write(text + '\n')
    sys.exit(1)


def binary(data):
    if len(data) < BINARY_HEADER.itemsize:
        fail('short header')
    h = np.frombuffer(data, BINARY_HEADER, count=1)[0]
    ncol, nrow = int(h['ncol']), int(h['nrow'])
    if len(data) != BINARY_HEADER.itemsize + 4 * ncol * nrow:
        fail('%d bytes for %d x %d nodes' % (len(data), nrow, ncol))
    z = np.frombuffer(data, '<f4', count=ncol * nrow, offset=BINARY_HEADER.itemsize).astype(np.float64)
    limits = [float(h[k]) for k in ('xmin', 'xmax', 'ymin', 'ymax', 'zmin', 'zmax')]
    return 'B', ncol, nrow, limits, z.reshape(nrow, ncol)


def text(data):
    tokens = data.decode('ascii').split()
    ncol, nrow = int(tokens[1]), int(tokens[2])
    limits = np.array(tokens[3:9], dtype=np.float64).tolist()
    z = np.array(tokens[9:], dtype=np.float64)
    if z.size != ncol * nrow:
        fail('%d nodes for %d x %d' % (z.size, nrow, ncol))
    return 'A', ncol, nrow, limits, z.reshape(nrow, ncol)


def xyz(path):
    t = np.loadtxt(path, ndmin=2)
    xs, ys = np.unique(t[:, 0]), np.unique(t[:, 1])
    ncol, nrow = xs.size, ys.size
    if t.shape != (ncol * nrow, 3):
        fail('%s values for %d x %d nodes' % (t.shape, nrow, ncol))
    g = t.reshape(nrow, ncol, 3)
    # row by row: one Y a row, growing; the same growing X in every row
    if not (g[:, :, 1] == ys[:, None]).all() or not (g[:, :, 0] == xs[None, :]).all():
        fail('the nodes are not row by row')
    z = g[:, :, 2]
    return 'X', ncol, nrow, [xs[0], xs[-1], ys[0], ys[-1], z.min(), z.max()], z


def main():
    path = sys.argv[1]
    with open(path, 'rb') as f:
        data = f.read()
    if data[:4] == b'DSBB':
        kind, ncol, nrow, limits, z = binary(data)
    elif data[:4] == b'DSAA':
        kind, ncol, nrow, limits, z = text(data)
    else:
        kind, ncol, nrow, limits, z = xyz(path)
    print(kind, ncol, nrow, ' '.join('%.17g' % v for v in limits))
    for row in z:
        print(' '.join('%.17g' % v for v in row))


main()
