// Import filter for raster images (PNG, JPEG, BMP, TIFF) read through the
// toolkit's image readers, placed by a world file beside the image or by
// the GeoTIFF tags of a TIFF file (over libgeotiff). The image goes to the
// program as one image record in pixel space (0, 0 at the top left corner,
// w, h at the bottom right); the header's georeference block says how pixel
// space lies on the map: six affine parameters for a frame (world files,
// a tie point with pixel scales, a transformation matrix) or control points
// (several tie points). The header's extent is the frame on the map.
#include <QImage>
#include <QImageReader>
#include <QString>

#include <geotiff/geotiff.h>
#include <geotiff/geotiffio.h>
#include <geotiff/xtiffio.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../FilterKit.h"

namespace {

using namespace vkifilter;

std::string Extension(const std::string& path)
{
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string();
  return Lower(path.substr(dot + 1));
}

std::string WithoutExtension(const std::string& path)
{
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path;
  return path.substr(0, dot);
}

// The six numbers of a world file: x size of a pixel, the two rotation
// terms, y size of a pixel (negative for north up), then the map position
// of the centre of the top left pixel. False when there is none or it does
// not hold six finite numbers.
bool ReadWorldFile(const std::string& imagePath, double w[6])
{
  const std::string base = WithoutExtension(imagePath);
  const std::string ext = Extension(imagePath);
  std::vector<std::string> names;
  if (ext.size() >= 2)
    names.push_back(base + "." + ext.substr(0, 1) + ext.substr(ext.size() - 1) + "w");  // .pgw, .jgw, .tfw
  names.push_back(imagePath + "w");   // .pngw
  names.push_back(base + ".wld");
  for (const std::string& name : names) {
    std::ifstream in(name);
    if (!in)
      continue;
    for (int i = 0; i < 6; ++i) {
      std::string word;
      if (!(in >> word))
        return false;
      char* end = nullptr;
      w[i] = std::strtod(word.c_str(), &end);
      if (end == word.c_str() || *end || !std::isfinite(w[i]))
        return false;
    }
    return true;
  }
  return false;
}

struct Georeference {
  bool frame = false;  // affine parameters
  double affine[6] = {1, 0, 0, 0, 1, 0};
  std::vector<VKI_CONTROL_POINT> points;
  int projectionType = -1;
  std::string projectionText;
};

// The GeoTIFF tags of a TIFF file: a transformation matrix, a tie point
// with pixel scales, or several tie points; the model type and the EPSG
// code of the system. False when the file carries none.
bool ReadGeoTiff(const std::string& path, Georeference& g)
{
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  TIFF* tif = XTIFFOpen(path.c_str(), "r");
  if (!tif)
    return false;
  bool found = false;
  uint16_t count = 0;
  double* values = nullptr;
  if (TIFFGetField(tif, TIFFTAG_GEOTRANSMATRIX, &count, &values) && count >= 16) {
    g.frame = true;
    g.affine[0] = values[0];
    g.affine[1] = values[1];
    g.affine[2] = values[3];
    g.affine[3] = values[4];
    g.affine[4] = values[5];
    g.affine[5] = values[7];
    found = true;
  } else {
    uint16_t tieCount = 0;
    double* ties = nullptr;
    uint16_t scaleCount = 0;
    double* scales = nullptr;
    const bool haveTies = TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &tieCount, &ties) && tieCount >= 6;
    const bool haveScales = TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scales) && scaleCount >= 2;
    if (haveTies && tieCount / 6 == 1 && haveScales) {
      // raster (i, j) at model (x, y); pixels scales[0] wide and scales[1] high, y down the raster
      g.frame = true;
      g.affine[0] = scales[0];
      g.affine[1] = 0;
      g.affine[2] = ties[3] - ties[0] * scales[0];
      g.affine[3] = 0;
      g.affine[4] = -scales[1];
      g.affine[5] = ties[4] + ties[1] * scales[1];
      found = true;
    } else if (haveTies && tieCount / 6 >= 2) {
      for (int i = 0; i < tieCount / 6 && i < VKI_MAX_CONTROL_POINTS; ++i)
        g.points.push_back({ties[6 * i], ties[6 * i + 1], ties[6 * i + 3], ties[6 * i + 4]});
      found = true;
    }
  }
  if (found) {
    if (GTIF* gtif = GTIFNew(tif)) {
      unsigned short model = 0;
      unsigned short code = 0;
      if (GTIFKeyGet(gtif, GTModelTypeGeoKey, &model, 0, 1) == 1) {
        if (model == ModelTypeGeographic) {
          g.projectionType = 0;
        } else if (model == ModelTypeProjected && GTIFKeyGet(gtif, ProjectedCSTypeGeoKey, &code, 0, 1) == 1 &&
                   code > 0 && code != KvUserDefined) {
          g.projectionType = 1;
          g.projectionText = "EPSG:" + std::to_string(code);
        }
      }
      GTIFFree(gtif);
    }
  }
  XTIFFClose(tif);
  return found;
}

// The image as a packed 24-bit bitmap: the information header, then the
// rows bottom first in blue, green, red, each padded to four bytes.
std::string PackedBitmap(const QImage& source)
{
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  const int w = image.width();
  const int h = image.height();
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
  std::string out(40 + stride * static_cast<size_t>(h), '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  put32(8, static_cast<uint32_t>(h));
  out[12] = 1;   // planes
  out[14] = 24;  // bits
  put32(20, static_cast<uint32_t>(stride * static_cast<size_t>(h)));
  put32(24, 3780);  // 96 per inch
  put32(28, 3780);
  for (int y = 0; y < h; ++y) {
    const uchar* row = image.constScanLine(y);
    char* to = out.data() + 40 + stride * static_cast<size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      to[3 * x] = static_cast<char>(row[3 * x + 2]);
      to[3 * x + 1] = static_cast<char>(row[3 * x + 1]);
      to[3 * x + 2] = static_cast<char>(row[3 * x]);
    }
  }
  return out;
}

void ExtendBy(VKI_RECT& e, double x, double y, bool& first)
{
  if (first) {
    e = {x, y, x, y};
    first = false;
    return;
  }
  e.left = std::min(e.left, x);
  e.right = std::max(e.right, x);
  e.top = std::max(e.top, y);
  e.bottom = std::min(e.bottom, y);
}

int Run(void* handle, const VKI_RUN_RECORD* run)
{
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  const std::string path = run->path;
  QImageReader reader(QString::fromUtf8(path.c_str()));
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0)
    return VKI_RESULT_WRONG_FORMAT;
  const double w = image.width();
  const double h = image.height();

  Georeference g;
  const std::string ext = Extension(path);
  bool placed = (ext == "tif" || ext == "tiff") && ReadGeoTiff(path, g);
  double world[6];
  if (!placed && ReadWorldFile(path, world)) {
    // the world file names the centre of the top left pixel
    g = Georeference{};
    g.frame = true;
    g.affine[0] = world[0];
    g.affine[1] = world[2];
    g.affine[2] = world[4] - world[0] / 2 - world[2] / 2;
    g.affine[3] = world[1];
    g.affine[4] = world[3];
    g.affine[5] = world[5] - world[1] / 2 - world[3] / 2;
    placed = true;
  }

  VKI_HEADER header{};
  InitHead(&header.head, VKI_REC_HEADER, 0);
  header.description = "Image";
  header.projectionType = -1;
  VKI_GEOREFERENCE* block = reinterpret_cast<VKI_GEOREFERENCE*>(header.georeference);
  header.head.typeFlags |= VKI_HDR_EXTENT;
  bool first = true;
  if (placed) {
    header.head.typeFlags |= VKI_HDR_GEOREFERENCE;
    if (g.frame) {
      block->flags = VKI_GEOREF_FRAME;
      std::memcpy(block->affine, g.affine, sizeof block->affine);
      const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
      for (const auto& c : corners)
        ExtendBy(header.extent, g.affine[0] * c[0] + g.affine[1] * c[1] + g.affine[2],
                 g.affine[3] * c[0] + g.affine[4] * c[1] + g.affine[5], first);
    } else {
      block->flags = VKI_GEOREF_CONTROL_POINTS;
      block->count = static_cast<int32_t>(g.points.size());
      for (size_t i = 0; i < g.points.size(); ++i) {
        block->points[i] = g.points[i];
        ExtendBy(header.extent, g.points[i].mapX, g.points[i].mapY, first);
      }
    }
    if (g.projectionType >= 0) {
      header.projectionType = g.projectionType;
      header.projectionText = g.projectionText.empty() ? nullptr : g.projectionText.c_str();
      header.head.typeFlags |= VKI_HDR_PROJECTION;
    }
  } else {
    header.extent = {0, h, w, 0};
  }
  RunContext ctx(run);
  if (!ctx.Send(&header.head))
    return VKI_RESULT_OK;

  const std::string dib = PackedBitmap(image);
  VKI_IMAGE r{};
  InitHead(&r.head, VKI_REC_IMAGE, 0);
  r.image = dib.data();
  r.imageSize = dib.size();
  // pixel space when the file is placed; else the pixels as map units, y up
  r.frame = placed ? VKI_RECT{0, 0, w, h} : VKI_RECT{0, h, w, 0};
  if (!ctx.Send(&r.head))
    return VKI_RESULT_OK;
  SendEnd(ctx);
  return VKI_RESULT_OK;
}

int ImageQuery(VKI_QUERY_RECORD* query, void*)
{
  if (!query)
    return 0;
  query->fileType = VKI_FILE_GEOREFERENCED_IMAGE;
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  const int ok = vkifilter::FillEntries(info, entries, Run);
  if (ok && entries)
    entries->query = ImageQuery;
  return ok;
}
