#!/usr/bin/python3
# Writes classification_reference.inc: expected statistics, quantiles and
# class limits for the classification tests, computed here independently of
# the library: statistics and quantiles by numpy (std with ddof=1, quantile
# method "hazen"), the class rules written out anew from their description,
# with exact sums (math.fsum) for the natural-breaks costs, and a brute-force
# optimal L1 partition that the divisive natural-breaks split must meet on
# well separated clusters.
# Needs python3-numpy. Run from this folder: ./make_classification_reference.py
import csv, math, os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
INT_MIN, INT_MAX = -2147483648.0, 2147483647.0

# ---- the table of sets ----------------------------------------------------
sets = []
def add(name, values):
    sets.append((name, [float(v) for v in values]))

add('one to five', [1, 2, 3, 4, 5])
add('run of threes', [1, 2, 3, 3, 3, 3])
add('half to hundred', [0.5, 12.25, 33.0, 47.5, 61.0, 79.9, 88.8, 100.3])
add('two clusters', [1, 2, 3, 10, 11])
add('single value', [7])
add('constant far from zero', [3.0e17, 3.0e17, 3.0e17])
add('negative and positive', [-40.5, -12, -3, 0, 0, 2.5, 19, 44, 61.75])
with open(os.path.join(ROOT, 'samples', 'us_states.csv'), newline='') as f:
    add('us_states Area', [float(r['Area (sq km)']) for r in csv.DictReader(f)])
rng = np.random.default_rng(20261215)
add('random integers with ties', rng.integers(0, 21, size=200))
add('wide random integers', rng.integers(-5000, 90000, size=150))
add('log-normal', np.round(rng.lognormal(mean=3.0, sigma=1.2, size=300), 6))
add('three clusters', np.concatenate([rng.normal(0, 1, 12), rng.normal(100, 2, 9), rng.normal(1000, 3, 14)]).round(4))

# ---- class rules ----------------------------------------------------------
def equal_interval(k, low, high, contour=False):
    step = (high - low) / k
    if abs(low) * 2.0 ** -52 > abs(step):
        step = 0.01
    elif step > 10 and low > INT_MIN and high < INT_MAX:
        step = math.floor(step)
        low = math.floor(low)
        high = math.floor(high) if contour else math.ceil(high)
    lower = [low + i * step for i in range(k)]
    upper = [low + (i + 1) * step for i in range(k)]
    upper[-1] = high
    return lower, upper, step

def equal_number(k, v):
    n = len(v)
    integer = v[0] > INT_MIN and v[-1] < INT_MAX and (v[-1] - v[0]) / k > 10
    top = math.ceil(v[-1]) if integer else v[-1]
    def limit(p):
        if p >= n:
            return top
        x = v[p]
        if not integer:
            return x
        fl = math.floor(x)
        if p == 0 or fl > v[p - 1]:
            return fl
        if fl != x and p < n - 1 and fl + 1 < v[p + 1]:
            return fl + 1
        return x
    lower, upper, s = [], [], 0
    for i in range(k):
        e = s + math.ceil((n - s) / (k - i))
        if e < n and e > s and v[e - 1] == v[e]:
            j = max(e - 2, s)
            while j > s and v[j] == v[e]:
                j -= 1
            m = e + 1
            while m < n and v[m] == v[e]:
                m += 1
            e = m if (j == s or (m - e) <= (e - j)) else j
        lower.append(limit(s))
        upper.append(limit(e))
        s = e
    return lower, upper

def cost(v, a, b):
    med = v[(a + b) // 2]
    return math.fsum(abs(x - med) for x in v[a:b + 1])

def divisive_groups(v, k):
    n = len(v)
    groups = [[0, n - 1, 0.0]]
    for _ in range(k - 1):
        best = None
        for gi, (a, b, c) in enumerate(groups):
            if b <= a:
                continue
            split = None
            for j in range(a, b):
                l, r = cost(v, a, j), cost(v, j + 1, b)
                if split is None or l + r < split[1] + split[2]:
                    split = (j, l, r)
            total = split[1] + split[2]
            for oi, o in enumerate(groups):
                if oi != gi:
                    total += o[2]
            if best is None or total < best[0]:
                best = (total, gi, split)
        if best is None:
            continue
        _, gi, (j, l, r) = best
        a, b, _ = groups[gi]
        groups[gi] = [a, j, l]
        groups.append([j + 1, b, r])
    out = sorted((a, b) for a, b, _ in groups)
    while len(out) < k:
        out.append(out[-1])
    return out

def natural_breaks(k, v, low, high):
    n = len(v)
    integer = low > INT_MIN and high < INT_MAX and (high - low) / k > 10
    if integer:
        low, high = math.floor(low), math.ceil(high)
    g = divisive_groups(v, k)
    lower, upper = [], []
    for i, (a, b) in enumerate(g):
        lower.append(v[a])
        if i == k - 1:
            upper.append(high)
            continue
        nxt = v[g[i + 1][0]]
        u = v[b] + 1 if v[b] + 1 < nxt else nxt
        if integer:
            fl = math.floor(u)
            if fl > v[b]:
                u = fl
            elif fl != u and g[i + 1][0] < n - 1 and fl + 1 <= nxt:
                u = fl + 1
        upper.append(u)
    if integer:
        for i in range(1, k):
            lower[i] = upper[i - 1]
    lower[0], upper[-1] = low, high
    return lower, upper, g

def optimal_l1(v, k):
    """Brute force: the contiguous partition into k groups of least total
    deviation from the group medians."""
    n = len(v)
    best = None
    def rec(start, left, acc, parts):
        nonlocal best
        if left == 1:
            total = acc + cost(v, start, n - 1)
            if best is None or total < best[0]:
                best = (total, parts + [(start, n - 1)])
            return
        for end in range(start, n - left + 1):
            rec(end + 1, left - 1, acc + cost(v, start, end), parts + [(start, end)])
    rec(0, k, 0.0, [])
    return best[1]

# ---- output ---------------------------------------------------------------
def num(x):
    x = float(x)
    if math.isinf(x):
        return 'kInf'
    return repr(x)

def arr(xs):
    return '{' + ', '.join(num(x) for x in xs) + '}'

lines = ['// Written by make_classification_reference.py; do not edit.', '']
lines.append('static const RefSet kRefSets[] = {')
for name, values in sets:
    lines.append(f'    {{"{name}", {arr(values)}}},')
lines.append('};')

lines.append('static const RefStats kRefStats[] = {')
for si, (name, values) in enumerate(sets):
    a = np.array(values)
    sd = float(np.std(a, ddof=1)) if len(a) > 1 else 0.0
    lines.append(f'    {{{si}, {len(a)}, {num(a.min())}, {num(a.max())}, {num(math.fsum(values))}, '
                 f'{num(math.fsum(values) / len(values))}, {num(sd)}}},')
lines.append('};')

lines.append('static const RefQuantile kRefQuantiles[] = {')
for si, (name, values) in enumerate(sets):
    a = np.sort(np.array(values))
    for numer, den in ((0, 4), (1, 10), (1, 4), (1, 2), (2, 3), (3, 4), (9, 10), (4, 4)):
        q = float(np.quantile(a, numer / den, method='hazen'))
        lines.append(f'    {{{si}, {numer}, {den}, {num(q)}}},')
lines.append('};')

lines.append('static const RefClasses kRefClasses[] = {')
for si, (name, values) in enumerate(sets):
    v = sorted(values)
    for k in (1, 2, 3, 5, 7):
        lo, up, step = equal_interval(k, v[0], v[-1])
        lines.append(f'    {{{si}, 1, {k}, {arr(lo)}, {arr(up)}, {num(step)}, {{}}}},')
        lo, up = equal_number(k, v)
        lines.append(f'    {{{si}, 0, {k}, {arr(lo)}, {arr(up)}, 0.0, {{}}}},')
        lo, up, g = natural_breaks(k, v, v[0], v[-1])
        flat = [p for pair in g for p in pair]
        lines.append(f'    {{{si}, 4, {k}, {arr(lo)}, {arr(up)}, 0.0, {{{", ".join(map(str, flat))}}}}},')
lines.append('};')

# Natural breaks meet the optimal L1 partition on the separated clusters.
lines.append('static const RefOptimal kRefOptimal[] = {')
for si, (name, values) in enumerate(sets):
    if name != 'three clusters':
        continue
    v = sorted(values)
    for k in (2, 3):
        best = optimal_l1(v, k)
        assert best == divisive_groups(v, k)[:k], (name, k)
        flat = [p for pair in best for p in pair]
        lines.append(f'    {{{si}, {k}, {{{", ".join(map(str, flat))}}}}},')
lines.append('};')

with open(os.path.join(HERE, 'classification_reference.inc'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
