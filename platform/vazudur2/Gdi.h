// The device-context subset of the Windows graphics interface that the image
// library works on: memory device contexts with device-independent bitmap
// sections, the screen as a measuring context, and printer contexts that
// write a PDF file page by page. Window device contexts come with the window
// layer. Pixels of a DIB section are read and written through its bits
// pointer at any time: drawing goes straight into them.
#pragma once

#include <string>

#include "win/win.h"

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

#define BI_RGB 0
#define DIB_RGB_COLORS 0

// Raster operations of BitBlt and PatBlt
#define SRCCOPY 0x00CC0020u
#define SRCINVERT 0x00660046u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Mix modes of pens and brushes (SetROP2)
#define R2_BLACK 1
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTXORPEN 10
#define R2_COPYPEN 13
#define R2_WHITE 16

// GetDeviceCaps indexes
#define TECHNOLOGY 2
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90
// TECHNOLOGY values
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_METAFILE 5

// Row size in bytes of a DIB: rows padded to 32 bits.
inline LONG DibRowBytes(LONG width, int bitCount) {
  return ((static_cast<long long>(width) * bitCount + 31) / 32) * 4;
}

// A memory device context compatible with the given one (null: the screen).
HDC CreateCompatibleDC(HDC hdc);
// A bitmap section of the header's size and depth (1, 4, 8, 16, 24 or 32
// bits, uncompressed), cleared to 0; *bits receives its pixels. Drawing
// works on sections of 24 and 32 bits. The section and hSection arguments
// are accepted for the call's form and must be null / 0.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
// A section of width x height pixels: from the header given (its depth and
// colour table; the caller's header is not changed) or from a plain header
// of the bit count.
HBITMAP CreateSizedDIBSection(HDC hdc, int width, int height, int bitCount,
                              const BITMAPINFO* info, void** bits);
// Selects a bitmap into a memory context and returns the one it displaces
// (the context's stock bitmap at first); null when the arguments are wrong.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Deletes a bitmap that is selected nowhere, a region or a brush; false
// otherwise.
BOOL DeleteObject(HGDIOBJ object);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
// Sets the colour table of an 8-bit or smaller section; returns the entries set.
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);
BOOL GdiFlush();
// Copies a block of pixels from one context to another (memory, window or
// printer targets; memory and window sources). SRCCOPY and SRCINVERT
// (exclusive or, on 32-bit targets) are supported.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// Fills a block with the brush colour (PATCOPY), exclusive-ors it with the
// colour (PATINVERT, 32-bit targets), inverts it (DSTINVERT, 32-bit
// targets), or makes it black or white.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop, COLORREF brush = 0xC0C0C0);
// The mix mode of later drawing on the context; the previous one, 0 for a
// bad context or mode. Modes other than R2_COPYPEN need 32-bit pixels
// (windows, 32-bit sections).
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
// The colour of a device pixel of a memory or window context; CLR_INVALID
// outside or on other contexts.
COLORREF GetPixel(HDC hdc, int x, int y);
// The header and bits of the bitmap selected into a memory context (null
// when none); DIB sections only.
const BITMAPINFOHEADER* GetSelectedDibHeader(HDC hdc, void** bits);

// Regions (device pixels) and solid brushes. Regions and brushes are
// deleted with DeleteObject.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
// Region kinds answered by the region calls
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// dest := a combined with b (b unused for RGN_COPY); the kind of dest.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, RECT* box);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);
HBRUSH CreateSolidBrush(COLORREF color);
// Limits later drawing on the context to a copy of the region (null: no
// limit); on a window being painted, always within the update region.
int SelectClipRgn(HDC hdc, HRGN rgn);
// The bounds of what can be drawn on the context: its clip region, or its
// whole surface.
int GetClipBox(HDC hdc, RECT* box);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

// The screen: a measuring context (drawing on it is discarded). Its
// resolution is the program's screen resolution, 96 pixels per inch unless
// set otherwise before the first use.
void SetScreenResolution(int dpiX, int dpiY);
HDC GetScreenDC();

// A printer context writing a PDF file: pages of the given size in inches,
// device pixels at the given resolution. The file is complete after
// EndDoc (or DeleteDC). StartPage is implied for the first page. Drawn
// outlines keep the vertices that move them by a thirty-second of a device
// pixel or more (so do those of printers).
HDC CreatePdfPrinterDC(const char* path, double widthInches, double heightInches, int dpi);
// A context drawing an SVG 1.1 picture of the size (pixels at the
// resolution, the picture's user units), written like the PDF contexts:
// under a temporary name until EndDoc. A picture that could not be written
// in full leaves no file and EndDoc answers SP_OUTOFDISK.
HDC CreateSvgDC(const char* path, int widthPx, int heightPx, int dpi);
// The same written into memory: the document's bytes are put into *out at
// EndDoc (or DeleteDC); out must stay valid until then.
HDC CreateSvgMemoryDC(std::string* out, int widthPx, int heightPx, int dpi);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);

// Print jobs. A printer context of a printer the window system knows (CUPS)
// or, for the device "Print to PDF", a PDF file at the output path (its
// pages of the given size). The PDF is written under a temporary name and
// takes its own name at EndDoc; AbortDoc removes it, so a cancelled job
// leaves no partial file. Null when the printer cannot be opened.
#define RASTERCAPS 38
#define RC_BANDING 0x0002
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
struct DOCINFOA {
  int cbSize;
  const char* lpszDocName;
  const char* lpszOutput;  // a file instead of the printer (null: none)
  const char* lpszDatatype;
  DWORD fwType;
};
using DOCINFO = DOCINFOA;
// The abort procedure: called while pages are sent; FALSE stops the job
// (the page call then answers SP_APPABORT).
using ABORTPROC = BOOL (*)(HDC hdc, int code);
HDC CreatePrinterDC(const char* device, const char* output, double widthInches, double heightInches,
                    bool landscape, int copies);
int StartDoc(HDC hdc, const DOCINFOA* info);
int AbortDoc(HDC hdc);
int SetAbortProc(HDC hdc, ABORTPROC proc);
// The name the PDF pages are written to until EndDoc ("" for other contexts).
const char* GetPrinterPartialFile(HDC hdc);
// The window system's painter of a printer or PDF context's current page
// (made on first use), opaque here, for libraries that draw with the window
// system themselves; null for other contexts and after EndDoc or AbortDoc.
void* GetPrinterPainter(HDC hdc);
