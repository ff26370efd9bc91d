// The drawing contexts handed to every draw routine: the attribute
// library's drawing context with a progress-and-abort callback and the
// export switches, one subclass per kind of device, and the small drawing
// utilities built on them.
#pragma once

#include <string>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "VoDivUze3/VkcDC.h"
#include "geom/Rect.h"
#include "vazudur2/ExportWriters.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/ImaPolygon.h"
#include "vazudur2/Gdi.h"
#include "win/win.h"

// The screen's resolution, pixels per inch (96 until start-up sets it).
extern int g_screenDpiX;
extern int g_screenDpiY;

class CProgressGDC;
// Answers true to stop the drawing.
using GDCProgressProc = bool (*)(CProgressGDC* dc, void* argument);

class CProgressGDC : public vkc::VkcDC {
 public:
  CProgressGDC(GDCProgressProc callback, void* argument);
  ~CProgressGDC() override;

  // False without a callback and while an automation call runs; otherwise
  // the callback's answer. Drawing code stops as soon as it answers true.
  bool CallProgress();

  bool MTXTextOutAt(const GPOINT& pt, const char* text, GRECT* rect = nullptr);
  // The primitives of the image library's function table on this
  // context's device; false without a device or when the device fails.
  bool Polyline(const GPOINT* pts, int count);
  bool Polygon(const GPOINT* pts, int count);
  bool PolyPolygon(const GPOINT* pts, const int* ringCounts, int rings);
  bool TextOutAt(const GPOINT& pt, const char* text);
  bool DrawMarker(const GPOINT* pts, int count);
  bool Ellipse(const GRECT& rect);
  using CGDC::Ellipse;
  using CGDC::Polygon;
  using CGDC::Polyline;
  using CGDC::PolyPolygon;
  using CGDC::DrawMarker;

  // The clip polygon as a set of contours. The context keeps the clip it
  // was given in device units, so the polygon handed out is in the logical
  // units of the current transformation, whatever it was when the clip was
  // set. GetClipPolygon: false (and an empty set) without a clip.
  bool GetClipPolygon(CImaPolygon* out) const;
  // Replaces the clip by the set's area; an empty set removes the clip.
  void SetClipPolygon(const CImaPolygon& polygon);
  bool HasClipPolygon() const { return m_hasClip; }
  void SetClipPolygon(const IMAPOINT* pts, const int* ringCounts, int rings) override;
  void IntersectClipPolygon(const IMAPOINT* pts, const int* ringCounts, int rings) override;
  void ClearClip() override;

  // Attributes for the export device (its escapes); 0 and nothing sent on
  // other devices.
  int ExportAttribute(const char* name, const char* value, int type);  // 11
  int ExportValue(double value);                                        // 5
  int ExportLayerStart(int index, const char* name);                    // 8
  int ExportAttributeFields(const IMAATTRIBFIELD* fields, int count);   // 12
  int ExportProjection(const ZORide::PROJDATA& projection);             // 6
  int ExportDatum(const IMAEXPDATUM& datum);                            // 7
  int ExportGeoreference(const IMAEXPGEOREF& georef);                   // 10
  int ExportEscape(int code, const void* record);
  // Whether the device keeps layers itself (output capability 0x100).
  bool ExportKeepsLayers() const;

  GDCProgressProc m_progress = nullptr;
  void* m_progressArg = nullptr;
  bool m_exportBasicAttributes = false;
  bool m_exportExtendedAttributes = false;
  bool m_exportWorksheetData = false;
  // The "Layer" attribute the objects drawn now send (set by the export
  // driver per layer; empty: none).
  std::string m_exportLayer;
  // The names of the length and area fields ("Length(<unit>)", "Area(<unit>)").
  std::string m_exportLengthField = "Length", m_exportAreaField = "Area";

 private:
  // The rings in device units.
  CImaPolygon DeviceRings(const IMAPOINT* pts, const int* ringCounts, int rings) const;
  bool m_hasClip = false;
  CImaPolygon m_clipDevice;  // the clip's area in device units
};

// On an existing device context of a device type 1-6 (1 window or screen,
// 2 printer, 4 offscreen bitmap). A type outside 1-6 is an internal error; a
// device that cannot be made is a fatal 5074.
class CDeviceGDC : public CProgressGDC {
 public:
  CDeviceGDC(HDC hdc, int type, GDCProgressProc callback = nullptr, void* argument = nullptr);
  ~CDeviceGDC() override;
};

// On a window's device context (must not be null: internal error); when no
// device can be made, 5074 is reported and the context has no device.
class CWindowGDC : public CProgressGDC {
 public:
  CWindowGDC(HDC hdc, GDCProgressProc callback = nullptr, void* argument = nullptr);
  ~CWindowGDC() override;
};

// On any device context; null is the screen (a measuring context).
class CHdcGDC : public CProgressGDC {
 public:
  explicit CHdcGDC(HDC hdc, GDCProgressProc callback = nullptr, void* argument = nullptr);
  ~CHdcGDC() override;
};

// An offscreen DIB section of the size and depth (drawing needs 24 or 32
// bits); the pixels are read through GetBits (bottom-up rows for a positive
// height). The header given is copied: the caller's stays as it is.
class CDibGDC : public CProgressGDC {
 public:
  CDibGDC(int width, int height, int bitCount, GDCProgressProc callback = nullptr,
          void* argument = nullptr, const BITMAPINFO* info = nullptr);
  ~CDibGDC() override;
  void* GetBits() const { return m_bits; }
  HBITMAP GetDIBSection() const { return m_dib; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBitCount() const { return m_bitCount; }
  LONG GetRowBytes() const { return DibRowBytes(m_width, m_bitCount); }
  // The colour of pixel (x, y), y counted from the top; CLR_INVALID outside.
  COLORREF GetDibPixel(int x, int y) const;
  // Fills the whole bitmap with a colour.
  void FillDib(COLORREF color);

 private:
  HGDIOBJ m_oldBitmap = nullptr;
  HBITMAP m_dib = nullptr;
  void* m_bits = nullptr;
  int m_width = 0, m_height = 0, m_bitCount = 0;
};

// Records an enhanced metafile of the frame (device units of the reference
// context). Close hands the metafile to the caller; a context destroyed
// before Close deletes its recording.
class CMetafileGDC : public CProgressGDC {
 public:
  CMetafileGDC(HDC reference, const RECT* frame, const char* description,
               GDCProgressProc callback = nullptr, void* argument = nullptr);
  ~CMetafileGDC() override;
  // Null on failure (the caller reports it); the context then has no device.
  HENHMETAFILE Close();
};

// An export file through the image library's export device: opened by the
// export driver with Open; the device writes the file when the context is
// closed (Close, or the destructor).
class CExportGDC : public CProgressGDC {
 public:
  CExportGDC() : CProgressGDC(nullptr, nullptr) {}
  ~CExportGDC() override;
  // A negative format index is an internal error. Keeps the callback and the
  // file name; the caller checks GetHGDC for success.
  void Open(const IMAEXPORTDATA* descriptor, const IMAEXPFILE* file, int formatIndex,
            GDCProgressProc callback, void* argument);
  // Finishes the file; false when it could not be written or nothing is open.
  bool Close();
  const std::string& GetFileName() const { return m_fileName; }

 private:
  std::string m_fileName;
};

// Selects a GDI object into a device context and puts the displaced one
// back on exit; deletes its own object when it owns it.
class GdiSelectGuard {
 public:
  GdiSelectGuard(HDC hdc, HGDIOBJ object, bool owns);
  ~GdiSelectGuard();
  GdiSelectGuard(const GdiSelectGuard&) = delete;
  GdiSelectGuard& operator=(const GdiSelectGuard&) = delete;
  HGDIOBJ GetOld() const { return m_old; }

 private:
  HDC m_hdc;
  HGDIOBJ m_object;
  HGDIOBJ m_old;
  bool m_owns;
};

// A bar with cylinder-like shading: the left third from the base colour to
// the highlight, the rest from the highlight back to the base, outlined with
// the line bundle. The tables are the current document's (null: the
// library's global tables).
void DrawShadedBar(CProgressGDC* dc, const RECT& rect, COLORREF base, COLORREF highlight,
                   const LINEBUNDLE* line, const vkc::CLineStyleTable* lineTable = nullptr,
                   const vkc::CFillPatternTable* fillTable = nullptr);
// Bands of max(L / 128, 1) across the rectangle's length L (its width when
// horizontal), from the highlight end (the far end: right or bottom, when
// highlightAtFarEnd) to the base end.
void ShadeRect(COLORREF base, CProgressGDC* dc, const RECT& rect, COLORREF highlight,
               bool horizontal, bool highlightAtFarEnd,
               const vkc::CLineStyleTable* lineTable = nullptr,
               const vkc::CFillPatternTable* fillTable = nullptr);
void ShadeBand(COLORREF color, CProgressGDC* dc, double x, double y, double width, double height,
               const vkc::CLineStyleTable* lineTable = nullptr,
               const vkc::CFillPatternTable* fillTable = nullptr);

// Keeps a copy of a marker bundle and copies it back on exit.
class MarkerBundleScope {
 public:
  explicit MarkerBundleScope(MARKERBUNDLE* rec);
  ~MarkerBundleScope();
  MarkerBundleScope(const MarkerBundleScope&) = delete;
  MarkerBundleScope& operator=(const MarkerBundleScope&) = delete;

 private:
  MARKERBUNDLE* m_rec;
  MARKERBUNDLE* m_saved;
};
