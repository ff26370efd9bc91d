#!/usr/bin/python3
"""Runs bench_meshcraft_peers and the same work in numpy/scipy on the same
inputs, then prints each time, the ratio ours / peer and the largest
difference of the results.

usage: /usr/bin/python3 bench/meshcraft_peers.py [build dir] [repeats] [benchmark options]

The peer is timed best of `repeats` runs (default 5); ours is the best of
the benchmark's repetitions.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import integrate, ndimage
from scipy.interpolate import RBFInterpolator


def best(fn, repeats):
    times = []
    out = None
    for _ in range(repeats):
        t = time.perf_counter()
        out = fn()
        times.append(time.perf_counter() - t)
    return min(times), out


def load(d, name, shape=None):
    a = np.fromfile(os.path.join(d, name + ".bin"), dtype="<f8")
    return a.reshape(shape) if shape else a


def words(d, name):
    with open(os.path.join(d, name + ".txt")) as f:
        return f.read().split()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build")
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    program = os.path.join(build, "bench", "bench_meshcraft_peers")
    with tempfile.TemporaryDirectory() as d:
        env = dict(os.environ, MESHCRAFT_PEER_DIR=d)
        run = subprocess.run([program, "--benchmark_format=json"] + sys.argv[3:], env=env, check=True,
                             stdout=subprocess.PIPE, text=True)
        ours = {}
        for b in json.loads(run.stdout)["benchmarks"]:
            if b.get("run_type") == "aggregate":
                continue
            name = "/".join(part for part in b["run_name"].split("/") if not part.startswith("repeats:"))
            seconds = b["real_time"] / 1000.0  # milliseconds
            ours[name] = min(ours.get(name, seconds), seconds)
        rows = []

        # Radial basis functions: the same interpolant (the peer's kernels are
        # ours divided by a constant), constant or linear polynomial.
        nodes = np.linspace(0, 1000, 200)
        gx, gy = np.meshgrid(nodes, nodes)
        xy = np.column_stack([gx.ravel(), gy.ravel()])
        for kind, label, kernel, degree in ((2, "multiquadric RBF, 750 points -> 200 x 200, R^2 = 1333",
                                             "multiquadric", 0),
                                            (4, "thin-plate spline RBF, same data", "thin_plate_spline", 1)):
            name = "rbf_%d" % kind
            r2 = float(words(d, name)[3])
            data = load(d, name + "_data", (-1, 3))
            eps = 1.0 / np.sqrt(r2) if r2 > 0 else 1.0

            def rbf():
                f = RBFInterpolator(data[:, :2], data[:, 2], kernel=kernel, epsilon=eps, degree=degree)
                return f(xy).reshape(200, 200)

            t, peer = best(rbf, repeats)
            diff = np.max(np.abs(peer - load(d, name + "_ours", (200, 200))))
            rows.append((label, ours["BM_RbfAllData/%d/%d/real_time" % (kind, int(r2))], "RBFInterpolator", t, diff))

        # Filters.
        for kind, size, edge, mode, label in ((0, 3, 2, "nearest", "3 x 3 moving average, 4000 x 4000, replicated edge"),
                                              (0, 9, 3, "mirror", "9 x 9 moving average, mirrored edge"),
                                              (3, 5, 3, "mirror", "5 x 5 Gaussian low-pass, mirrored edge")):
            name = "filter_%d_%d_%d" % (kind, size, edge)
            grid = load(d, name + "_in", (4000, 4000))
            w = load(d, name + "_weights", (size, size))
            if kind == 0:
                t, peer = best(lambda: ndimage.uniform_filter(grid, size=size, mode=mode), repeats)
                peer_name = "uniform_filter"
            else:
                k = w / w.sum()
                t, peer = best(lambda: ndimage.convolve(grid, k, mode=mode), repeats)
                peer_name = "convolve"
            diff = np.max(np.abs(peer - load(d, name + "_ours", (4000, 4000))))
            rows.append((label, ours["BM_Filter/%d/%d/%d/real_time" % (kind, size, edge)], peer_name, t, diff))

        # Volume: trapezoid and Simpson over the difference upper - lower.
        z = load(d, "volume_in", (2001, 2001)) + 20.0
        h = 0.5

        def volume():
            trap = integrate.trapezoid(integrate.trapezoid(z, dx=h, axis=1), dx=h)
            simp = integrate.simpson(integrate.simpson(z, dx=h, axis=1), dx=h)
            return np.array([trap, simp])

        t, peer = best(volume, repeats)
        diff = np.max(np.abs(peer - load(d, "volume_ours")[:2]))
        rows.append(("volume, trapezoid and Simpson, 2001 x 2001", ours["BM_Volume/real_time"],
                     "trapezoid + simpson", t, diff))

        # Slope in degrees from central differences; the border is blank in ours.
        z = load(d, "slope_in", (2000, 2000))
        h = 1000.0 / 1999

        def slope():
            gy, gx = np.gradient(z, h, h)
            return np.degrees(np.arctan(np.hypot(gx, gy)))

        t, peer = best(slope, repeats)
        diff = np.max(np.abs(peer[1:-1, 1:-1] - load(d, "slope_ours", (2000, 2000))[1:-1, 1:-1]))
        rows.append(("slope, 2000 x 2000", ours["BM_Slope/real_time"], "numpy", t, diff))

    print("| work | ours | peer | ratio | largest difference |")
    print("|---|---|---|---|---|")
    for label, o, peer_name, p, diff in rows:
        print("| %s | %.4f s | %s %.4f s | %.2f | %.2g |" % (label, o, peer_name, p, o / p, diff))


if __name__ == "__main__":
    main()
