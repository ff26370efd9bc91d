#!/usr/bin/python3
# Independent statistics of a sample for the worksheet statistics tests.
# Reads one number a line from each file named; prints index:name=value lines:
# the sample mean, variance, standard deviation, skewness and kurtosis with
# bias correction, the hazen percentiles 25/50/75, Student's t quantiles for
# df = n - 1, and the two-sided Kolmogorov-Smirnov distance of the sorted
# sample from the normal distribution with the sample's mean and deviation.
import sys

import numpy as np
from scipy import stats

for index, path in enumerate(sys.argv[1:]):
    x = np.loadtxt(path, ndmin=1)
    n = len(x)
    mean = x.mean()
    sd = x.std(ddof=1)
    out = {
        "n": n,
        "mean": mean,
        "variance": x.var(ddof=1),
        "sd": sd,
        "avedev": np.abs(x - mean).mean(),
        "skew": stats.skew(x, bias=False),
        "kurtosis": stats.kurtosis(x, bias=False),
        "q1": np.percentile(x, 25, method="hazen"),
        "median": np.percentile(x, 50, method="hazen"),
        "q3": np.percentile(x, 75, method="hazen"),
        "t95": stats.t.ppf(0.975, n - 1),
        "t99": stats.t.ppf(0.995, n - 1),
        "ks": stats.kstest(x, "norm", args=(mean, sd)).statistic,
    }
    for k, v in out.items():
        print(f"{index}:{k}={v:.17g}")
