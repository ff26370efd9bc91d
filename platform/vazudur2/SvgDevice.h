// Inside the image library: the paint device behind the SVG contexts. What
// is painted on it is written at once as SVG 1.1 elements, in the device's
// pixels as user units: paths and polygons with their fill rules, strokes,
// clip paths (an intersected clip refers to the one it narrows), fill
// patterns, texts as text and images as embedded PNG data. Qt stays in the
// .cpp file.
#pragma once

#include <memory>
#include <string>

class QPaintDevice;

namespace ima {

// A device of width x height pixels at the resolution writing its document
// to the file at path (made when painting begins, complete when it ends) or,
// when memory is given, into *memory when painting ends.
std::unique_ptr<QPaintDevice> NewSvgDevice(const std::string& path, std::string* memory, int width, int height,
                                           int dpi);
// True when the device is such a device and its document could not be
// written in full (the file could not be made or a write failed).
bool SvgDeviceFailed(const QPaintDevice* device);

}  // namespace ima
