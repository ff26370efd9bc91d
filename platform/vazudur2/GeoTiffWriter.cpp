/*
 * Writes a 32-bit pixel block as an LZW-compressed RGB GeoTIFF with a world file (.tfw) beside it.
 * The picture goes to a temporary ".part" name first, with tags, tie points and coordinate keys
 * set before the rows. It takes its final name only once the world file has been written. The same
 * two map corners give both the default tie points and the world file's pixel size.
 */
#include "vazudur2/GeoTiffWriter.h"

#include <geotiff/geo_normalize.h>
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "vazudur2/ExportWriters.h"
#include "win/files.h"

namespace {
// Twelve significant digits; even a long result such as -1.23456789012e-308 fits the buffer.
std::string Num(double v)
{
  char b[40];
  std::snprintf(b, sizeof b, "%.12g", v);
  return b;
}
}  // namespace

bool WriteGeoTiff(const std::string& path, int width, int height, const unsigned char* pixels, int rowBytes,
                  const IMAEXPORTDATA& data, const ExportGeodesy& geodesy)
{
  if (width <= 0 || height <= 0 || !pixels)
    return false;
  const std::string part = path + ".part";
  // XTIFFOpen rather than TIFFOpen, because it registers the GeoTIFF tags that TIFFSetField needs
  // below.
  TIFF* tif = XTIFFOpen(part.c_str(), "w");
  if (!tif)
    return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);

  // Tie points (pixel i, j, 0 -> map x, y, 0): the georeference's control
  // points, else the corners of the extent.
  IMAPOINT lt = data.mapCorners[0], rb = data.mapCorners[1];
  // Six numbers make one tie point, so the four corners below give 24 values.
  std::vector<double> ties;
  if (!geodesy.controls.empty()) {
    for (const ZORide::GEOREFCONTROLPOINT& c : geodesy.controls)
      ties.insert(ties.end(), {c.source.x, c.source.y, 0, c.map.x, c.map.y, 0});
    // the world file's pixel size from the control points' extremes
    lt = rb = {geodesy.controls[0].map.x, geodesy.controls[0].map.y};
    for (const ZORide::GEOREFCONTROLPOINT& c : geodesy.controls) {
      // Only control points lying exactly on the top-left or bottom-right image corner replace lt
      // and rb.
      if (c.source.x == 0 && c.source.y == 0)
        lt = {c.map.x, c.map.y};
      if (c.source.x == width && c.source.y == height)
        rb = {c.map.x, c.map.y};
    }
  } else {
    ties = {0, double(height), 0, lt.x, rb.y, 0, double(width), double(height), 0, rb.x, rb.y, 0,
            double(width), 0, 0, rb.x, lt.y, 0, 0, 0, 0, lt.x, lt.y, 0};
  }
  TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, static_cast<int>(ties.size()), ties.data());
  GTIF* gtif = GTIFNew(tif);
  bool ok = gtif != nullptr;
  if (gtif) {
    GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    if (data.geographic) {
      GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelGeographic);
      const int epsg = geodesy.hasDatum ? ZORide::DatEpsgGeographic(geodesy.datum) : 0;
      // The key is a 16-bit value: no datum, or a code outside 1 to 32767, falls back to WGS 84.
      GTIFKeySet(gtif, GeographicTypeGeoKey, TYPE_SHORT, 1, epsg > 0 && epsg < 32768 ? epsg : GCS_WGS_84);
    } else {
      GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelProjected);
      GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, KvUserDefined);
    }
    // Stores the collected keys in the TIFF's tags, so it must come before XTIFFClose.
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
  }
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  for (int y = 0; ok && y < height; ++y) {
    // Rows are rowBytes apart, which may exceed width * 4; row 0 is the top of the picture.
    const unsigned char* src = pixels + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // 0x00RRGGBB in memory order B, G, R, 0
      row[static_cast<size_t>(x) * 3] = src[x * 4 + 2];
      row[static_cast<size_t>(x) * 3 + 1] = src[x * 4 + 1];
      row[static_cast<size_t>(x) * 3 + 2] = src[x * 4];
    }
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) >= 0;
  }
  XTIFFClose(tif);
  std::error_code ec;
  if (!ok) {
    std::filesystem::remove(part, ec);
    return false;
  }
  // The world file: pixel size, rotations, the centre of the top-left pixel.
  const double px = (rb.x - lt.x) / width, py = (rb.y - lt.y) / height;
  const std::string tfw = Num(px) + "\r\n0\r\n0\r\n" + Num(py) + "\r\n" + Num(lt.x + px / 2) + "\r\n" +
                          Num(lt.y + py / 2) + "\r\n";
  const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  // A dot counts as an extension only after the last slash: "out/map.tif" gives "out/map", while
  // "a.b/map" stays whole.
  const std::string base = dot == std::string::npos || (slash != std::string::npos && slash > dot) ? path : path.substr(0, dot);
  if (!lxwin::WriteFileAtomic(base + ".tfw", tfw)) {
    std::filesystem::remove(part, ec);
    return false;
  }
  std::filesystem::rename(part, path, ec);
  if (ec)
    std::filesystem::remove(part, ec);
  return !ec;
}
