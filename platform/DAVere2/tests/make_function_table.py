#!/usr/bin/python3
# Writes function_values.txt, the reference values of the evaluator's
# deterministic functions, with Debian's python3-scipy (scipy.special for the
# Bessel functions, numpy for the rest):
#   /usr/bin/python3 platform/DAVere2/tests/make_function_table.py
# One line per case: the function, its arguments, the value (repr, 17 digits).
import math
import os
import numpy as np
from scipy import special

cases = []
def add(name, fn, *argsets):
    for args in argsets:
        cases.append((name, args, float(fn(*args))))

grid = [-2.5, -1.0, -0.3, 0.0, 0.25, 0.7, 1.0, 3.2, 10.0]
unit = [-1.0, -0.75, -0.2, 0.0, 0.4, 0.9, 1.0]
positive = [1e-3, 0.1, 0.5, 1.0, 2.0, 7.5, 30.0, 123.456]
add('acos', np.arccos, *[(x,) for x in unit])
add('asin', np.arcsin, *[(x,) for x in unit])
add('atan', np.arctan, *[(x,) for x in grid + [1e6]])
add('atan2', np.arctan2, (1.0, 1.0), (1.0, -1.0), (-1.0, -1.0), (-1.0, 1.0), (0.0, -1.0), (2.5, 0.0), (-3.0, 0.5))
add('ceil', np.ceil, *[(x,) for x in grid + [-0.5, 2.000001]])
add('cos', np.cos, *[(x,) for x in grid + [100.0]])
add('cosh', np.cosh, *[(x,) for x in grid])
add('d2r', np.deg2rad, (0.0,), (45.0,), (90.0,), (-180.0,), (360.0,), (12.5,))
add('exp', np.exp, *[(x,) for x in grid + [-30.0, 50.0]])
add('fabs', np.fabs, *[(x,) for x in grid])
add('floor', np.floor, *[(x,) for x in grid + [-0.5, 2.999999]])
add('fmod', np.fmod, (7.5, 2.0), (-7.5, 2.0), (7.5, -2.0), (1.0, 0.3), (0.0, 5.0), (123.456, 10.0))
add('j0', special.j0, *[(x,) for x in grid + [25.0]])
add('j1', special.j1, *[(x,) for x in grid + [25.0]])
add('jn', lambda n, x: special.jv(n, x), (0.0, 1.5), (2.0, 1.5), (3.0, 10.0), (5.0, 0.5), (-2.0, 3.0), (10.0, 12.0))
add('ln', np.log, *[(x,) for x in positive])
add('log10', np.log10, *[(x,) for x in positive + [1000.0]])
add('max', max, (1.0, 2.0), (-3.0, -4.0), (5.0, 5.0))
add('min', min, (1.0, 2.0), (-3.0, -4.0), (5.0, 5.0))
add('pow', np.power, (2.0, 10.0), (2.0, 0.5), (10.0, -2.0), (-2.0, 3.0), (0.0, 0.0), (1.5, 2.5), (-8.0, 2.0))
add('r2d', np.rad2deg, (0.0,), (1.0,), (math.pi,), (-math.pi / 2,), (0.1,))
add('sin', np.sin, *[(x,) for x in grid + [100.0]])
add('sinh', np.sinh, *[(x,) for x in grid])
add('sqrt', np.sqrt, *[(x,) for x in [0.0] + positive])
add('tan', np.tan, *[(x,) for x in grid])
add('tanh', np.tanh, *[(x,) for x in grid + [30.0]])
add('y0', special.y0, *[(x,) for x in positive])
add('y1', special.y1, *[(x,) for x in positive])
add('yn', lambda n, x: special.yn(int(n), x), (0.0, 1.5), (2.0, 1.5), (3.0, 10.0), (5.0, 2.5), (1.0, 0.75))

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'function_values.txt')
with open(out, 'w') as f:
    f.write('# function arguments... value; made by make_function_table.py with python3-scipy\n')
    for name, args, value in cases:
        f.write(' '.join([name] + [repr(float(a)) for a in args] + [repr(value)]) + '\n')
print(len(cases), 'cases')
