#!/usr/bin/python3
# Prints the reference values of vkbitmap_test.cpp: scipy.ndimage's median
# filter and convolution (mode "reflect", results clipped to 0..255) of the
# test's 6 x 5 grey picture.
import numpy as np
from scipy import ndimage

img = np.array([[10, 200, 30, 40, 250, 60],
                [70, 80, 90, 100, 110, 5],
                [255, 0, 128, 64, 32, 16],
                [1, 2, 3, 4, 5, 6],
                [90, 180, 45, 135, 225, 15]], dtype=np.int64)
laplacian1 = np.array([[0, -1, 0], [-1, 4, -1], [0, -1, 0]])
sobel_h = np.array([[1, 2, 1], [0, 0, 0], [-1, -2, -1]])
results = [
    ("median3", ndimage.median_filter(img, size=3, mode="reflect")),
    ("median5", ndimage.median_filter(img, size=5, mode="reflect")),
    ("laplacian1", np.clip(ndimage.convolve(img, laplacian1, mode="reflect"), 0, 255)),
    ("sobelH", np.clip(ndimage.convolve(img, sobel_h, mode="reflect"), 0, 255)),
]
for name, a in results:
    rows = ", ".join("{" + ", ".join(str(v) for v in row) + "}" for row in a)
    print(f"{name} = {{{rows}}}")
