#!/usr/bin/env python3
# Writes reference_values.inc: expected projected coordinates for the
# projection tests, from tools independent of the library under test:
# GeographicLib's TransverseMercatorProj, ConicProj and
# GeodesicProj, cs2cs on the EPSG codes of the state-plane zones, and the
# closed spherical formulas of the projections written out here.
# Run from this folder: python3 make_reference.py (writes reference_values.inc
# and stateplane_values.inc).
import math, subprocess, sys

def run(cmd, text):
    return subprocess.run(cmd, input=text, capture_output=True, text=True, check=True).stdout.split()

CLARKE66 = (6378206.4, 0.0033900753039287908)
WGS84 = (6378137.0, 0.0033528106647474805)
rows = []  # (label, type, ellipsoid code, radius, flattening, params dict, lon, lat, x, y, tolerance)

def add(label, t, ell, params, lon, lat, x, y, tol):
    rows.append((label, t, ell, params, lon, lat, x, y, tol))

def ell_args(e):
    return ['-e', repr(e[0]), repr(e[1])]

# --- GeographicLib -----------------------------------------------------------
for lon0, south, pts in ((-93, 0, [(-93.5, 44.9), (-90.2, 30.1), (-95.9, 0.5)]),
                         (15, 1, [(16.5, -33.9), (12.1, -0.2)])):
    for lon, lat in pts:
        x, y = map(float, run(['TransverseMercatorProj', '-k', '0.9996', '-l', str(lon0)] + ell_args(WGS84),
                              f'{lat} {lon}\n')[:2])
        add('UTM', 4, 47, dict(centralLon=lon0, south=south, centralScaleFactor=0.9996), lon, lat,
            x + 500000, y + (10000000 if south else 0), 1e-3)

def origin_shift(cmd, lat0, lon0, lat, lon):
    out = run(cmd, f'{lat} {lon}\n{lat0} {lon0}\n')
    return float(out[0]) - float(out[4]), float(out[1]) - float(out[5])

for lat, lon in ((31.0, 8.2), (28.5, 11.9), (35.2, 10.0)):
    x, y = origin_shift(['TransverseMercatorProj', '-k', '0.9999', '-l', '10'] + ell_args(CLARKE66), 30, 10, lat, lon)
    add('TM', 17, 15, dict(centralLon=10, centralLat=30, centralScaleFactor=0.9999), lon, lat, x, y, 1e-3)
    x, y = origin_shift(['TransverseMercatorProj', '-k', '1', '-l', '10'] + ell_args(CLARKE66), 30, 10, lat, lon)
    add('Gauss-Kruger', 18, 15, dict(centralLon=10, centralLat=30, centralScaleFactor=1), lon, lat, x, y, 1e-3)
for lat, lon in ((40.5, -74.6), (39.2, -75.8), (41.0, -75.0)):
    x, y = map(float, run(['GeodesicProj', '-c', '40', '-75'] + ell_args(CLARKE66), f'{lat} {lon}\n')[:2])
    add('Cassini', 16, 15, dict(centralLat=40, centralLon=-75), lon, lat, x, y, 2e-3)
for lat, lon in ((35, -75), (47.3, -120.5), (20.0, -90.0)):
    x, y = origin_shift(['ConicProj', '-c', '33', '45', '-l', '-96'] + ell_args(CLARKE66), 23, -96, lat, lon)
    add('Lambert conformal conic', 5, 15, dict(centralLat=23, centralLon=-96, latOf1stPt=33, latOf2ndPt=45), lon, lat, x, y, 1e-3)
    x, y = origin_shift(['ConicProj', '-a', '29.5', '45.5', '-l', '-96'] + ell_args(CLARKE66), 23, -96, lat, lon)
    add('Albers', 2, 15, dict(centralLat=23, centralLon=-96, latOf1stPt=29.5, latOf2ndPt=45.5), lon, lat, x, y, 1e-3)
for lat, lon in ((-20, 100), (30, -110), (60.5, 10.25)):
    x, y = map(float, run(['GeodesicProj', '-z', '40', '-100'] + ell_args(WGS84), f'{lat} {lon}\n')[:2])
    add('Azimuthal equidistant', 28, 47, dict(centralLon=-100, latOf1stPt=40), lon, lat, x, y, 1e-3)
for lat, lon in ((30, -110), (55, -80), (41, -99.5)):
    x, y = map(float, run(['GeodesicProj', '-g', '40', '-100', '-e', '6371000', '0'], f'{lat} {lon}\n')[:2])
    add('Gnomonic', 27, 0, dict(centralLon=-100, latOf1stPt=40, majorRadius=6371000.0, flattening=0.0), lon, lat, x, y, 1e-3)

# --- Spherical formulas (R = 6371000) ---------------------------------------
R = 6371000.0
rad = math.radians
SPHERE = dict(majorRadius=R, flattening=0.0)

def sph(label, t, params, pts, f, tol=1e-3):
    for lon, lat in pts:
        x, y = f(rad(lon), rad(lat))
        p = dict(SPHERE); p.update(params)
        add(label, t, 0, p, lon, lat, x, y, tol)

def solve(fn, dfn, target, start):
    t = start
    for _ in range(100):
        t -= (fn(t) - target) / dfn(t)
    return t

l0 = rad(-100); p1 = rad(40)
sph('Mercator', 1, dict(centralLon=-100, centralLat=20), [(-75, 35), (-120, -60.5)],
    lambda l, p: (R * math.cos(rad(20)) * (l - l0), R * math.cos(rad(20)) * math.log(math.tan(math.pi / 4 + p / 2))))
sph('Miller', 3, dict(centralLon=-100), [(-75, 35), (170, -80)],
    lambda l, p: (R * ((l - l0 + math.pi) % (2 * math.pi) - math.pi), 1.25 * R * math.log(math.tan(math.pi / 4 + 0.4 * p))))
def stere(l, p, k0=0.95):
    k = 2 * k0 / (1 + math.sin(p1) * math.sin(p) + math.cos(p1) * math.cos(p) * math.cos(l - l0))
    return R * k * math.cos(p) * math.sin(l - l0), R * k * (math.cos(p1) * math.sin(p) - math.sin(p1) * math.cos(p) * math.cos(l - l0))
sph('Stereographic', 6, dict(centralLon=-100, centralLat=40, centralScaleFactor=0.95), [(-90, 30), (-150, 70)], stere)
sph('Orthographic', 7, dict(centralLon=-100, centralLat=40), [(-110, 30), (-40, 10)],
    lambda l, p: (R * math.cos(p) * math.sin(l - l0), R * (math.cos(p1) * math.sin(p) - math.sin(p1) * math.cos(p) * math.cos(l - l0))))
def moll(l, p):
    t = solve(lambda t: 2 * t + math.sin(2 * t), lambda t: 2 + 2 * math.cos(2 * t), math.pi * math.sin(p), p / 2)
    return 2 * math.sqrt(2) / math.pi * R * (l - rad(-90)) * math.cos(t), math.sqrt(2) * R * math.sin(t)
sph('Mollweide', 8, dict(centralLon=-90), [(-160, -35), (30, 60)], moll)
def poly(l, p, p0=rad(30)):
    E = (l - l0) * math.sin(p)
    return R / math.tan(p) * math.sin(E), R * (p - p0 + (1 - math.cos(E)) / math.tan(p))
sph('Polyconic', 11, dict(centralLon=-100, centralLat=30), [(-75, 40), (-130, -20)], poly)
sph('Equidistant cylindrical', 13, dict(centralLon=-100, latOf1stPt=36), [(-75, 40), (0, -70)],
    lambda l, p: (R * (l - l0) * math.cos(rad(36)), R * p))
# The published table's row at 50 degrees; PROJ's table differs in the
# eighth digit, so to half a metre.
sph('Robinson (table row)', 14, dict(), [(-75, 50), (120, -50)],
    lambda l, p: (0.8487 * 0.8679 * R * l, math.copysign(1.3523 * 0.6176 * R, p)), tol=0.5)
def vandg(l, p):
    dl = l - rad(20)
    th = math.asin(abs(2 * p / math.pi))
    A = 0.5 * abs(math.pi / dl - dl / math.pi)
    G = math.cos(th) / (math.sin(th) + math.cos(th) - 1)
    P = G * (2 / math.sin(th) - 1)
    Q = A * A + G
    x = math.pi * R * (A * (G - P * P) + math.sqrt(A * A * (G - P * P) ** 2 - (P * P + A * A) * (G * G - P * P))) / (P * P + A * A)
    y = math.pi * R * (P * Q - A * math.sqrt((A * A + 1) * (P * P + A * A) - Q * Q)) / (P * P + A * A)
    return math.copysign(x, dl), math.copysign(y, p)
sph('Van der Grinten', 15, dict(centralLon=20), [(-73, -50), (100, 35)], vandg)
def cass(l, p, p0=rad(40)):
    return R * math.asin(math.cos(p) * math.sin(l - l0)), R * (math.atan2(math.tan(p), math.cos(l - l0)) - p0)
sph('Cassini (sphere)', 16, dict(centralLon=-100, centralLat=40), [(-95, 45), (-103, 30)], cass)
sph('Sinusoidal', 19, dict(centralLon=-100), [(-75, 40), (60, -70)],
    lambda l, p: (R * (((l - l0) + math.pi) % (2 * math.pi) - math.pi) * math.cos(p), R * p))
def laea(l, p):
    k = math.sqrt(2 / (1 + math.sin(p1) * math.sin(p) + math.cos(p1) * math.cos(p) * math.cos(l - l0)))
    return R * k * math.cos(p) * math.sin(l - l0), R * k * (math.cos(p1) * math.sin(p) - math.sin(p1) * math.cos(p) * math.cos(l - l0))
sph('Lambert azimuthal (sphere)', 20, dict(centralLon=-100, latOf1stPt=40), [(100, -20), (-110, 30)], laea)
def bonne(l, p):
    rho = R * (1 / math.tan(p1) + p1 - p)
    E = R * (l - l0) * math.cos(p) / rho
    return rho * math.sin(E), R / math.tan(p1) - rho * math.cos(E)
sph('Bonne', 21, dict(centralLon=-100, latOf1stPt=40), [(-75, 35), (-130, 60)], bonne)
def natearth(l, p):
    l = l - rad(10)
    p2 = p * p; p4 = p2 * p2
    x = l * (0.8707 + p2 * (-0.131979 + p2 * (-0.013791 + p4 * p2 * (0.003971 + p2 * -0.001529))))
    y = p * (1.007226 + p2 * (0.015085 + p4 * (-0.044475 + p2 * (0.028874 + p2 * -0.005916))))
    return R * x, R * y
sph('Robinson-Sterling', 22, dict(centralLon=10), [(-75, 35), (150, -70)], natearth)
def eck4(l, p):
    t = solve(lambda t: t + math.sin(t) * math.cos(t) + 2 * math.sin(t), lambda t: 1 + math.cos(2 * t) + 2 * math.cos(t),
              (2 + math.pi / 2) * math.sin(p), p / 2)
    return 2 / math.sqrt(math.pi * (4 + math.pi)) * R * (l - l0) * (1 + math.cos(t)), 2 * math.sqrt(math.pi / (4 + math.pi)) * R * math.sin(t)
sph('Eckert IV', 23, dict(centralLon=-100), [(-75, 35), (10, -60)], eck4)
def eck6(l, p):
    t = solve(lambda t: t + math.sin(t), lambda t: 1 + math.cos(t), (1 + math.pi / 2) * math.sin(p), p)
    return R * (l - l0) * (1 + math.cos(t)) / math.sqrt(2 + math.pi), 2 * R * t / math.sqrt(2 + math.pi)
sph('Eckert VI', 24, dict(centralLon=-100), [(-75, 35), (10, -60)], eck6)
def eqdc(l, p, q1=rad(29.5), q2=rad(45.5), p0=rad(23)):
    n = (math.cos(q1) - math.cos(q2)) / (q2 - q1)
    G = math.cos(q1) / n + q1
    rho = R * (G - p); rho0 = R * (G - p0)
    th = n * (l - rad(-96))
    return rho * math.sin(th), rho0 - rho * math.cos(th)
sph('Equidistant conic', 26, dict(centralLon=-96, centralLat=23, latOf1stPt=29.5, latOf2ndPt=45.5), [(-75, 35), (-120, 50)], eqdc)

# --- Hotine, azimuthal form: the Michigan oblique Mercator system -------------
for lat, lon in ((45.0, -84.0), (42.3, -83.1), (46.5, -87.4)):
    x, y = map(float, run(['cs2cs', '-f', '%.6f', 'EPSG:4269', 'EPSG:3078'], f'{lat} {lon}\n')[:2])
    add('Hotine (EPSG:3078)', 12, 27, dict(useAzimuthalForm=1, centralLat=45.3091666666667, lonOf1stPt=-86,
        azimuthDegrees=337.25556, centralScaleFactor=0.9996, falseEasting=2546731.496,
        falseNorthing=-4354009.816, cartesianCoord=1, applyOffset=0), lon, lat, x, y, 1e-3)

with open('reference_values.inc', 'w') as out:
    out.write('// Generated by make_reference.py: label, type, ellipsoid, parameters,\n')
    out.write('// longitude, latitude, expected x, y (metres), tolerance.\n')
    for label, t, ell, params, lon, lat, x, y, tol in rows:
        p = ', '.join(f'{{"{k}", {float(v)!r}}}' for k, v in params.items())
        out.write(f'    {{"{label}", {t}, {ell}, {{{p}}}, {lon!r}, {lat!r}, {x!r}, {y!r}, {tol!r}}},\n')

# --- State-plane zones: cs2cs on each zone's EPSG code, both datums ---------
import re
zones = []
for line in open('../StatePlaneZones.inc'):
    m = re.match(r'\s*\{"(.*)", (\d+), (\d+)\},', line)
    if m:
        zones.append((m.group(1), int(m.group(2)), int(m.group(3))))
UNITS = {'m': 1.0, 'us-ft': 1200.0 / 3937.0, 'ft': 0.3048}
with open('stateplane_values.inc', 'w') as out:
    out.write('// Generated by make_reference.py with cs2cs: zone, type, longitude,\n')
    out.write('// latitude, easting and northing in metres.\n')
    for zone, (name, nad27, nad83) in enumerate(zones):
        for t, code, geog in ((9, nad27, 'EPSG:4267'), (10, nad83, 'EPSG:4269')):
            if not code:
                continue
            if code in (3991, 3992):
                geog = 'EPSG:4139'  # the zones' own datum: no shift from NAD27's ellipsoid
            d = subprocess.run(['projinfo', '-o', 'PROJ', '-q', f'EPSG:{code}'], capture_output=True, text=True).stdout
            kv = dict(re.findall(r'\+(\w+)=([^ ]+)', d))
            lon0 = float(kv.get('lon_0', kv.get('lonc', '0')))
            lat0 = float(kv.get('lat_0', '0'))
            lon, lat = lon0 + 0.25, lat0 + 0.75
            e, n = map(float, run(['cs2cs', '-f', '%.6f', geog, f'EPSG:{code}'], f'{lat} {lon}\n')[:2])
            f = UNITS[kv.get('units', 'm')]
            out.write(f'    {{{zone}, {t}, {lon!r}, {lat!r}, {e * f!r}, {n * f!r}}},\n')

# --- Geodesics on WGS 84: GeodSolve and Planimeter -------------------------
LINES = [('equator', 0, 0, 90, 0), ('meridian', 20, 10, 20, 70), ('near-antipodal', 0, 0.5, 179.7, -0.49),
         ('long oblique', -73.78, 40.64, 103.99, 1.36), ('short', 5.0, 52.0, 5.001, 52.001)]
POLYGONS = [('unit square at the equator', [(0, 0), (1, 0), (1, 1), (0, 1)]),
            ('Colorado-like', [(-109.05, 41.0), (-102.05, 41.0), (-102.05, 37.0), (-109.05, 37.0)]),
            ('polar cap', [(0, 80), (90, 80), (180, 80), (270, 80)]),
            ('triangle', [(10, -30), (40, -20), (25, 5)])]
with open('geodesic_values.inc', 'w') as out:
    out.write('// Generated by make_reference.py with GeodSolve (lines: label, lon1, lat1,\n')
    out.write('// lon2, lat2, length in metres).\n')
    for label, lon1, lat1, lon2, lat2 in LINES:
        s = float(run(['GeodSolve', '-i', '-p', '9'], f'{lat1} {lon1} {lat2} {lon2}\n')[2])
        out.write(f'    {{"{label}", {lon1!r}, {lat1!r}, {lon2!r}, {lat2!r}, {s!r}}},\n')
with open('polygon_values.inc', 'w') as out:
    out.write('// Generated by make_reference.py with Planimeter: label, vertices\n')
    out.write('// (longitude, latitude), perimeter and area (square metres).\n')
    for label, pts in POLYGONS:
        res = run(['Planimeter', '-p', '6'], ''.join(f'{lat} {lon}\n' for lon, lat in pts))
        pts_text = ', '.join(f'{{{lon!r}, {lat!r}}}' for lon, lat in pts)
        out.write(f'    {{"{label}", {{{pts_text}}}, {float(res[1])!r}, {abs(float(res[2]))!r}}},\n')

# --- Datum shifts: cct on the EPSG transformations --------------------------
def datum_code(name):
    names = [re.match(r'\s*\{"(.*?)"', l).group(1) for l in open('../Datums.inc') if l.lstrip().startswith('{')]
    return 4 + names.index(name)
DATUM_CASES = [(2, 1173, [(-100.0, 40.0), (-75.5, 30.25), (-122.4, 47.6)]),
               (datum_code('OSGB36'), 1314, [(-1.5, 52.5), (-4.25, 57.0)])]
with open('datum_values.inc', 'w') as out:
    out.write('// Generated by make_reference.py with cct on the EPSG transformation:\n')
    out.write('// datum code, EPSG transformation, longitude, latitude, and the WGS 84\n')
    out.write('// longitude and latitude.\n')
    for code, op, pts in DATUM_CASES:
        for lon, lat in pts:
            r = run(['cct', '-d', '10', f'EPSG:{op}'], f'{lat} {lon} 0\n')
            out.write(f'    {{{code}, {op}, {lon!r}, {lat!r}, {float(r[1])!r}, {float(r[0])!r}}},\n')
