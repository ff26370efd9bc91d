// The image library's output context: one drawing interface over every
// device (memory bitmaps, printers, metafiles). Coordinates are logical
// (page) units as doubles; a point goes through the current transformation
// (the CTM stack), then the window-to-viewport mapping, to device pixels.
// The device (HGDC) holds all drawing state; CGDC and the function table
// g_imaFnTab both work on it.
#pragma once

#include <string>

#include "vazudur2/Gdi.h"
#include "win/win.h"

struct ImaDevice;
using HGDC = ImaDevice*;

struct IMAPOINT {
  double x, y;
};
struct IMARECT {
  double left, top, right, bottom;
};
// Row-vector affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct IMAXFORM {
  double m11, m12, m21, m22, dx, dy;
};

// Device kinds (GetGDCType)
enum : int {
  GDC_SCREEN = 1,    // window or screen
  GDC_PRINTER = 2,
  GDC_METAFILE = 3,  // enhanced-metafile recorder
  GDC_BITMAP = 4,    // offscreen bitmap
  GDC_EXPORT = 5,
  GDC_MEMORY = 6,    // memory raster of the screen's kind
};

// Mapping modes
enum : int { IMA_MM_TEXT = 1, IMA_MM_ISOTROPIC = 7, IMA_MM_ANISOTROPIC = 8 };

// Line styles of the context
enum : int {
  IMA_LS_SOLID = 0,
  IMA_LS_DASH = 1,
  IMA_LS_DOT = 2,
  IMA_LS_DASHDOT = 3,
  IMA_LS_DASHDOTDOT = 4,
  IMA_LS_NULL = 5,
  IMA_LS_CUSTOM = 6,  // the dash lengths of SetLineDashes
};

// Fill styles (the attribute library's built-in pattern codes)
enum : int {
  IMA_FS_NONE = -1,
  IMA_FS_SOLID = -2,
  IMA_FS_HORIZONTAL = -3,
  IMA_FS_VERTICAL = -4,
  IMA_FS_FDIAGONAL = -5,
  IMA_FS_BDIAGONAL = -6,
  IMA_FS_CROSS = -7,
  IMA_FS_DIAGCROSS = -8,
  IMA_FS_PATTERN = -100,  // the 8 x 8 pattern of SetFillPattern8x8
  IMA_FS_PICTURE = -101,  // the picture of SetFillPicture
};
enum : int { IMA_TRANSPARENT = 1, IMA_OPAQUE = 2 };

// Text attribute word: weight (4 normal, 7 bold) in the low 4 bits, 0x10
// italic, 0x20 underline, 0x40 strike-out; 0x700 kept from the font table.
enum : int { IMA_TA_WEIGHT = 0x0F, IMA_TA_ITALIC = 0x10, IMA_TA_UNDERLINE = 0x20, IMA_TA_STRIKEOUT = 0x40 };
// Text alignment: horizontal 0 left, 1 centre, 2 right; vertical (x 4)
// 0 top, 1 baseline, 2 bottom, 3 centre.
enum : int { IMA_TA_LEFT = 0, IMA_TA_CENTER = 1, IMA_TA_RIGHT = 2,
             IMA_TA_TOP = 0, IMA_TA_BASELINE = 4, IMA_TA_BOTTOM = 8, IMA_TA_VCENTER = 12 };

// Built-in marker symbols: code -1 - n for n below; codes 32 and up are the
// glyph (code) of the marker font.
enum : int {
  IMA_MK_SQUARE = 0,
  IMA_MK_CIRCLE = 1,
  IMA_MK_TRIANGLE = 2,
  IMA_MK_DIAMOND = 3,
  IMA_MK_PLUS = 4,
  IMA_MK_CROSS = 5,
  IMA_MK_STAR = 6,
  IMA_MK_COUNT = 7,
};

// Output capabilities (GetOutputCaps)
enum : int {
  IMA_CAP_EXPORT_FLAGS = 10005,  // export devices: 0x100 keeps layers, 0x20 numeric values
  IMA_CAP_DEVICE_PIXELS = 10012, // non-zero: the device has pixels
  IMA_CAP_NO_SYMBOLS = 10014,    // non-zero: symbols and 3D pictures are not drawn
};

// Metafiles: the library's own recording of the calls made on a recorder
// device (OpenMetafileDevice), played back into a frame of any context by
// CGDC::WinEnhMetafile. The handles are HENHMETAFILE.
struct ImaMetafile;
inline ImaMetafile* MetafileOf(HENHMETAFILE h) { return reinterpret_cast<ImaMetafile*>(h); }
BOOL DeleteEnhMetaFile(HENHMETAFILE h);
// Records of the metafile; 0 for a bad handle.
UINT GetEnhMetaFileRecordCount(HENHMETAFILE h);
const char* GetEnhMetaFileDescription(HENHMETAFILE h);
// The description as its parts, each closed by a 0, and a closing 0; the
// characters needed when buffer is null, 0 without a description or when
// the buffer is too small.
UINT GetEnhMetaFileDescriptionA(HENHMETAFILE h, UINT size, char* buffer);
// The picture frame the metafile was recorded for (recorder units).
BOOL GetEnhMetaFileFrame(HENHMETAFILE h, IMARECT* frame);

struct ENHMETAHEADER {
  DWORD nSize;         // of this record
  IMARECT rclFrame;    // the frame in the recorder's device units
  DWORD nBytes;        // of the stored form (GetEnhMetaFileBits)
  DWORD nRecords;
  DWORD nDescription;  // characters of the description with its zeros
  int dpiX, dpiY;      // the recorder's resolution
};
// The header; its size when header is null, 0 on failure.
UINT GetEnhMetaFileHeader(HENHMETAFILE h, UINT size, ENHMETAHEADER* header);
// The stored form of a metafile: its size when data is null; 0 when the
// buffer is too small.
UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT size, BYTE* data);
// A metafile from its stored form; null when the bytes are not one or are
// damaged (nothing of them is trusted: sizes and counts are checked).
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// A copy of the metafile; with a path the stored form is also written to
// that file (null when it cannot be written).
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE h, const char* path);
// A metafile read from a file in the stored form; null when there is none.
HENHMETAFILE GetEnhMetaFile(const char* path);

class CGDC {
 public:
  CGDC() = default;
  virtual ~CGDC();
  CGDC(const CGDC&) = delete;
  CGDC& operator=(const CGDC&) = delete;

  // Device
  HGDC GetHGDC() const { return m_hgdc; }
  // Hands a device to the context (which deletes it with itself); the
  // previous one is returned and no longer owned.
  HGDC SetHGDC(HGDC device);
  HGDC DetachHGDC();
  virtual int GetGDCType() const;
  virtual HDC GetAssociatedDC() const;
  virtual int GetOutputCaps(int code) const;
  virtual void Flush();

  // Mapping
  virtual int SetMapMode(int mode);
  virtual int GetMapMode() const;
  virtual void SetWindowOrg(double x, double y);
  virtual void SetWindowExt(double cx, double cy);
  virtual void SetViewportOrg(double x, double y);
  virtual void SetViewportExt(double cx, double cy);
  virtual void GetWindowExt(double* cx, double* cy) const;
  virtual void GetViewportExt(double* cx, double* cy) const;
  // Logical <-> device, through the current transformation and the mapping
  virtual void LPtoDP(IMAPOINT* pts, int count) const;
  virtual void DPtoLP(IMAPOINT* pts, int count) const;
  virtual void LPtoDP(POINT* pts, int count) const;
  virtual void DPtoLP(POINT* pts, int count) const;
  // Device pixels per inch
  virtual int GetDpiX() const;
  virtual int GetDpiY() const;

  // Transformation stack
  virtual bool PushCTM();
  // mode 0 replaces the current transformation; mode 1 applies xf first,
  // then the current one.
  virtual bool SetCTM(const IMAXFORM* xf, int mode);
  virtual bool PopCTM();
  virtual void GetCTM(IMAXFORM* xf) const;
  // The current transformation rotated by angle degrees (counter-clockwise
  // on the page) about the anchor point.
  virtual bool RotateCTM(double degrees, double anchorX, double anchorY);

  // Clipping, in logical units through the CTM. Rings are closed implicitly;
  // holes by the even-odd rule. Intersect narrows the current clip.
  virtual void SetClipRect(const IMARECT* rect);
  virtual void SetClipPolygon(const IMAPOINT* pts, const int* ringCounts, int rings);
  virtual void IntersectClipPolygon(const IMAPOINT* pts, const int* ringCounts, int rings);
  virtual void ClearClip();
  // The clip's bounds in logical units; false when there is no clip.
  virtual bool GetClipBox(IMARECT* rect) const;

  // Line attributes. Widths in thousandths of an inch (0: the thinnest
  // line); a logical width replaces it when set >= 0.
  virtual void SetLineColor(COLORREF c);
  virtual void SetLineBkColor(COLORREF c);
  virtual void SetLineStyle(int style);
  // Dash and gap lengths in thousandths of an inch (at most 16); the style
  // becomes IMA_LS_CUSTOM.
  virtual void SetLineDashes(const double* lengths, int count);
  virtual void SetLineWidth(double thousandths);
  virtual void SetLineWidthLogical(double width);
  virtual void SetLineStyleScale(double scale);
  // Line ends: 0 none, 1 open head, 2 filled head, 3 triangle, 4 two sticks.
  virtual void SetLineEnds(int start, int end);
  virtual void GetLineEnds(int* start, int* end) const;
  // Logical units per thousandth of an inch of the marks (they are 100
  // thousandths long at scale 1).
  virtual void SetLineEndScale(double scale);
  virtual double GetLineEndScale() const;

  // Fill attributes
  virtual void SetFillColor(COLORREF c);
  virtual void SetFillBkColor(COLORREF c);
  virtual void SetFillBkMode(int mode);
  virtual void SetFillStyle(int style);
  virtual int GetFillStyle() const;
  virtual void SetFillPattern8x8(const WORD rows[8]);
  // A picture of 32-bit pixels 0x00RRGGBB, top row first; copied.
  virtual void SetFillPicture(const DWORD* pixels, int width, int height);
  // Hatch spacing and pattern cell size multiplier.
  virtual void SetFillPatternScale(double scale);
  // Pattern origin in device pixels.
  virtual void SetFillPatternOrigin(double x, double y);

  // Text attributes. Height in logical units (the cell height of a line).
  virtual void SetTextFace(const char* face);
  virtual void SetTextPitchFamily(int pitchFamily);
  virtual void SetTextHeight(double height);
  virtual double GetTextHeight() const;
  virtual void SetTextAttrib(int attrib);
  virtual void SetTextColor(COLORREF c);
  virtual void SetTextBkColor(COLORREF c);
  virtual void SetTextBkMode(int mode);
  int GetTextBkMode() const;  // IMA_TRANSPARENT or IMA_OPAQUE
  virtual void SetTextAlign(int align);
  virtual void SetTextAngle(double degrees);

  // Marker attributes: size in logical units
  virtual void SetMarker(int code);
  virtual void SetMarkerFace(const char* face);
  virtual void SetMarkerSize(double size);
  virtual void SetMarkerColors(COLORREF fill, COLORREF line);

  // Primitives (logical units). Each returns false when the device cannot draw.
  virtual bool MoveTo(double x, double y);
  virtual bool LineTo(double x, double y);
  virtual bool Polyline(const IMAPOINT* pts, int count);
  virtual bool Polygon(const IMAPOINT* pts, int count);
  virtual bool PolyPolygon(const IMAPOINT* pts, const int* ringCounts, int rings);
  virtual bool Rectangle(double left, double top, double right, double bottom);
  virtual bool RoundRect(double left, double top, double right, double bottom, double rx,
                         double ry);
  virtual bool Ellipse(double left, double top, double right, double bottom);
  // Pie of the ellipse in the rectangle from the start to the end angle
  // (degrees, counter-clockwise from the positive x axis of the page).
  virtual bool Pie(double left, double top, double right, double bottom, double startDeg,
                   double endDeg);
  virtual bool DrawMarker(const IMAPOINT* pts, int count);
  // Markers of the current marker at pts, each of its own size (as
  // SetMarkerSize) and turned by its own angle (degrees, as RotateCTM about
  // its point; null: none turned): the picture of DrawMarker called for each
  // in turn (unturned ones into an image at centres on whole pixels, sizes in
  // sixteenths of a pixel). The marker size is the last one's after.
  virtual bool DrawMarkers(const IMAPOINT* pts, const double* sizes, const double* angles, int count);
  virtual bool TextOut(double x, double y, const char* text);
  // Multi-line text (lines split at LF or CR LF) aligned as a block; the
  // block's rectangle in logical units (relative to nothing: absolute) is
  // stored when rect is given.
  virtual bool MTXTextOut(double x, double y, const char* text, IMARECT* rect);
  // The block's bounds relative to the anchor (left, top, right, bottom
  // offsets in logical units, y growing with the logical y axis).
  virtual bool MTXGetTextBounds(const char* text, IMARECT* bounds);
  // Width and height of one line in logical units.
  virtual bool GetTextExtent(const char* text, double* cx, double* cy);
  // A DIB (24 or 32 bits, or 8 and fewer with its colour table) stretched
  // into the rectangle. With a 1-bit mask (same size), pixels whose mask bit
  // is 0 are left untouched.
  virtual bool DrawDIB(const BITMAPINFO* info, const void* bits, const IMARECT* dest,
                       const BITMAPINFO* maskInfo = nullptr, const void* maskBits = nullptr);
  // Plays a metafile scaled into the frame; the rectangle covered (logical
  // units) is stored when played is given.
  virtual bool WinEnhMetafile(HENHMETAFILE mf, const IMARECT* frame, IMARECT* played);
  // Plays a metafile as it was recorded: the recorder's device units are
  // this context's logical units (export writers play their drawing so).
  virtual bool PlayRecording(HENHMETAFILE mf);
  virtual bool SetPixel(double x, double y, COLORREF c);
  // Mix mode of later drawing (R2_COPYPEN, R2_XORPEN, R2_NOT ... of Gdi.h;
  // modes other than copying need 32-bit pixels); the previous one.
  virtual int SetDrawMode(int rop2);
  virtual int GetDrawMode() const;

  // Paths: between BeginPath and EndPath the primitives (lines, polygons,
  // rectangles, ellipses, pies, markers and text) add their outlines to the
  // path instead of drawing. A new BeginPath discards the previous path.
  virtual bool BeginPath();
  virtual bool EndPath();
  virtual bool AbortPath();
  // The closed path as rings of logical points (the current transformation
  // and mapping undone; curves flattened; the closing vertex not repeated).
  // The blocks are allocated with malloc and belong to the caller (free);
  // false without an ended path, and when it has no rings (both blocks
  // null, both counts 0).
  virtual bool GetPathPolygon(IMAPOINT** points, int* pointCount, int** ringCounts, int* ringCount);
  // The colour of the device pixel under the logical point; CLR_INVALID
  // where the device has no pixels.
  virtual COLORREF GetPixel(double x, double y) const;

 protected:
  HGDC m_hgdc = nullptr;
};

// ---------------------------------------------------------------------------
// Export formats. The export driver describes the export (its descriptor
// record belongs to the driver and is handed through to the writer) and
// names the file; each format's writer is registered here by the code that
// writes it. An export device records the drawing as a metafile of the
// library (see above) and hands attribute records to the writer as they
// come, with the number of drawing records made before them, so the writer
// knows where each belongs; when the device is closed the writer gets the
// drawing and writes the file (it may play it into a context of its own).

struct IMAEXPORTDATA;  // the export driver's description of an export

struct IMAEXPFILE {
  char szFileName[260];  // at most 256 characters and a 0
  int nFormat;           // format index
  char szOptions[256];   // the format's option text
  DWORD dwFlags;
};

class ImaExportWriter {
 public:
  virtual ~ImaExportWriter() = default;
  // An attribute record (escape code and its record, as the export driver
  // and the display objects send them); drawingRecords is how many drawing
  // records the device had made before it.
  virtual int Escape(int code, const void* record, UINT drawingRecords) = 0;
  // Output capabilities of the device (10005: 0x100 keeps layers, 0x20
  // writes contour levels).
  virtual int GetOutputCaps(int code) const = 0;
  // Writes the file from the drawing (the writer does not own it); false on
  // failure.
  virtual bool Finish(HENHMETAFILE drawing, const IMAEXPFILE& file) = 0;
};

struct ImaExportFormat {
  int code;                 // the format code of the export driver
  const char* description;  // the text of the file chooser
  const char* extension;    // without the dot
  // A writer for one export; null when the file cannot be written.
  ImaExportWriter* (*create)(const IMAEXPORTDATA* descriptor, const IMAEXPFILE* file);
};
// Adds a format; its index. The texts must stay valid.
int RegisterExportFormat(const ImaExportFormat& format);
// While a recording is played (PlayRecording, WinEnhMetafile): the number
// of records of the outermost recording before the one being played, so
// that a writer can match the attribute records to the drawing.
UINT GetPlayingRecordIndex();

// ---------------------------------------------------------------------------
// The function table through which the program creates devices and calls
// the primitives on a device directly.

struct ImaFunctionTable {
  // A device on an existing device context of a kind (1-6); null on failure.
  HGDC (*CreateDCDevice)(HDC hdc, int kind);
  // A device on a window's device context (kind 1).
  HGDC (*CreateWindowDevice)(HDC hdc);
  // A device on a plain device context; null hdc is the screen.
  HGDC (*CreateHdcDevice)(HDC hdc);
  // A memory device compatible with the given device; it owns its memory
  // context (GetAssociatedDC) into which a bitmap is selected.
  HGDC (*CreateCompatibleDevice)(HGDC device);
  // The metafile recorder: the picture frame in its device units (pixels of
  // the reference device, whose resolution it takes; null: the screen). The
  // recorder starts in IMA_MM_TEXT; callers map their page into the frame.
  HGDC (*OpenMetafileDevice)(HGDC reference, const IMARECT* frame, const char* description);
  // Ends the recording; the device then records nothing more.
  HENHMETAFILE (*CloseMetafileDevice)(HGDC device);
  void (*DeleteDevice)(HGDC device);

  BOOL (*Polyline)(HGDC device, const IMAPOINT* pts, int count);
  BOOL (*Polygon)(HGDC device, const IMAPOINT* pts, int count);
  BOOL (*PolyPolygon)(HGDC device, const IMAPOINT* pts, const int* ringCounts, int rings);
  BOOL (*TextOut)(HGDC device, double x, double y, const char* text);
  BOOL (*DrawMarker)(HGDC device, const IMAPOINT* pts, int count);
  BOOL (*Ellipse)(HGDC device, const IMARECT* rect);

  // Installed fonts: count and the 36-byte description of one
  int (*GetFontCount)();
  BOOL (*GetFontItem)(int index, void* item36);

  // Export devices (kind GDC_EXPORT): a device writing a file of a
  // registered export format (below); null for a format index that is not
  // registered or when the format's writer refuses the file.
  HGDC (*OpenExportDevice)(const IMAEXPORTDATA* descriptor, const IMAEXPFILE* file, int formatIndex);
  // Finishes the file (the writer gets the drawing); the device then draws
  // nothing more. False when the writer failed or the device is no open
  // export device.
  BOOL (*CloseExportDevice)(HGDC device);
  // Hands an attribute record to the writer, in order with the drawing;
  // the writer's answer, 0 for devices that are no export devices.
  int (*ExportEscape)(HGDC device, int code, const void* record);
  // Formats by index: the description, or null past the last
  const ImaExportFormat* (*GetExportFormat)(int index);
  // The format index of a file name's extension (without case); -3 when
  // no format has it.
  int (*FindExportFormat)(const char* fileName);
};
extern const ImaFunctionTable g_imaFnTab;
