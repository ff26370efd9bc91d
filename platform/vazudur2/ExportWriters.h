// The export formats of the image library and the records an export is
// described with. Each writer gets the drawing of an export device as a
// recording and the attribute records that came with it, and writes its
// file under a temporary name first: the file of the name appears only
// when it is complete, and a failed export keeps an earlier file as it was.
//
// | code | format                                   | writer             |
// |------|------------------------------------------|--------------------|
// | 105  | BMP                                      | raster (Qt)        |
// | 124  | JPEG                                     | raster (Qt)        |
// | 125  | TIFF with GeoTIFF tags and a .tfw        | raster, libgeotiff |
// | 137  | shapefile (.shp .shx .dbf) with a .prj   | shapelib           |
// | 142  | MIF/MID                                  | text               |
// | 143  | the program's interchange text (.vki)    | text               |
// | 139  | BNA                                      | text               |
// | 141  | DXF (keeps layers)                       | text               |
// | 160  | PNG                                      | raster, own writer |
// | 161  | TIFF                                     | raster (Qt)        |
// | 162  | PDF                                      | PDF context        |
// | 163  | SVG 1.1                                  | SVG context        |
#pragma once

#include <string>
#include <vector>

#include "vazudur2/Gdc.h"
#include "zoride/zoride.h"

// The size of the georeferenced bitmap (format 125).
struct VKOBITEXPDATA {
  DWORD dwFlags;  // 1 | 2: the sizes are given
  int nWidth, nHeight;
  int nReserved;
};

// The image library's progress record handed to the progress callback.
struct IMAPROGRESS {
  int nCode;             // 1, 2 start; 3 progress; 4 end
  const char* pszStage;  // the stage's text
  DWORD dwStageFlags;    // 0x02: the stage has no gauge
  double dFraction;      // 0..1 (code 3)
  long nBytes;           // bytes written so far (0: not known)
  void* pJob;            // the export driver's job
  BOOL bCancel;          // set by the callback to stop the export
};

struct IMAEXPORTDATA {
  HWND hwndOwner = nullptr;
  DWORD dwFlags = 0;
  char szOptions[256] = {};
  int nLogPerInch = 0;
  double dPageFactor = 1.0;
  double dPageLeft = 0, dPageBottom = 0;
  RECT rcExtent{}, rcExtent2{};  // page coordinates: left, top, right, bottom
  IMARECT extent{};
  // The extent's left-top and right-bottom corners in the output
  // coordinates of the file.
  IMAPOINT mapCorners[2]{};
  ImaExportFormat format{};
  BOOL (*continueCallback)(void* job) = nullptr;
  void (*progressCallback)(DWORD flags, IMAPROGRESS* progress) = nullptr;
  void* pJob = nullptr;
  VKOBITEXPDATA* pBitmap = nullptr;
  // The device extent the export context maps the extent onto (the
  // drawing's device units), and its resolution.
  int nDeviceWidth = 0, nDeviceHeight = 0;
  int nDpi = 96;
  // Output coordinates are longitude and latitude (the system is then the
  // datum's of escape 7); else the projected system of escape 6.
  bool geographic = false;
};

// Escape codes the writers read (see the export context).
enum : int {
  IMA_ESC_VALUE = 5,
  IMA_ESC_PROJECTION = 6,
  IMA_ESC_DATUM = 7,
  IMA_ESC_LAYER_START = 8,
  IMA_ESC_GEOREFERENCE = 10,
  IMA_ESC_ATTRIBUTE = 11,
  IMA_ESC_ATTRIBUTE_FIELDS = 12,
};
// The attribute field record of escape 12 (264 bytes).
struct IMAATTRIBFIELD {
  char szName[256];
  int nType;  // 0 text, 2 number
  int nWidth;
};
static_assert(sizeof(IMAATTRIBFIELD) == 264);
// Escape 12: the fields.
struct IMAATTRIBFIELDS {
  int nCount;
  const IMAATTRIBFIELD* pFields;
};
// Escape 11: one attribute of the object drawn next.
struct IMAATTRIBUTE {
  const char* pszName;
  int nType;
  const char* pszValue;
};
// Escape 6 is the projection library's projection record (ZORide::PROJDATA)
// of the output coordinates: its scale is the output units per metre.
// Escape 7: the datum of the coordinates, a datum code with its parameters
// (used for code 0, user defined).
struct IMAEXPDATUM {
  int nDatum;
  ZORide::DATUM2WGS84 params;
};
// Escape 10: control points tying device pixels (source) to output
// coordinates (map); kind 2 ties the corner pixels of a bitmap.
struct IMAEXPGEOREF {
  int nKind;
  ZORide::GEOREF ref;
};
// Escape 8: the layer the next objects belong to.
struct IMALAYERSTART {
  int nIndex;
  const char* pszName;
};

// What the escapes 6, 7 and 10 told a writer about the output's
// coordinates: its projected system, its datum, its georeference.
struct ExportGeodesy {
  // False for other codes.
  bool Escape(int code, const void* record);
  // The system of the output coordinates as well-known text (.prj):
  // longitude and latitude on the datum (WGS 84 when none or an unknown one
  // was given), or the projected system in its output units; empty when no
  // projection was given or the library cannot make it.
  std::string WellKnownText(bool geographic) const;

  bool hasProjection = false;
  ZORide::PROJDATA projection{};
  bool hasDatum = false;
  int datum = 0;
  ZORide::DATUM2WGS84 datumParams{};
  int georefKind = 0;
  std::vector<ZORide::GEOREFCONTROLPOINT> controls;
};

// Registers every format of the table above once; the index of a code
// (-1 when it is not registered).
void RegisterStandardExportFormats();
int FindExportFormatByCode(int code);
