/*
 * Creates image library devices for windows, device contexts, offscreen bitmaps, metafiles and
 * export files, and draws on them. The subclass constructors, or Open for an export, fill m_hgdc;
 * the drawing primitives of the common base test it before going through g_imaFnTab, so a context
 * left without a device answers false instead of drawing. The base also records the clip in device
 * units beside the one the device holds, and the clip methods have to change both together.
 * Metafile and export contexts yield their result on Close, which their destructors call as a
 * fallback. The shading helpers compose gradients from plain filled rectangles.
 */
#include "view/DrawingContexts.h"

#include <cstring>
#include <vector>

#include "core/Messages.h"

int g_screenDpiX = 96;
int g_screenDpiY = 96;

// Ima casts whole point arrays, so equal size and an equal offset of y are what keep every element
// after the first readable. Rectangles have no such check here and are copied field by field.
static_assert(sizeof(GPOINT) == sizeof(IMAPOINT) && offsetof(GPOINT, y) == offsetof(IMAPOINT, y),
              "page points are handed to the image library as they are");

namespace {
// Nothing is copied: the result points into the caller's array and is valid only as long as that
// array.
const IMAPOINT* Ima(const GPOINT* p) { return reinterpret_cast<const IMAPOINT*>(p); }
}  // namespace

// ---------------------------------------------------------------------------
// CProgressGDC

CProgressGDC::CProgressGDC(GDCProgressProc callback, void* argument)
    : m_progress(callback), m_progressArg(argument) {}

CProgressGDC::~CProgressGDC() = default;

bool CProgressGDC::CallProgress() {
  if (!m_progress || g_nonInteractive) return false;
  return m_progress(this, m_progressArg);
}

// Walks one flat point array with p: counts {4, 3} take points 0-3 as the first ring and 4-6 as
// the second. A count of zero or less adds no contour and leaves p where it is. The result depends
// on the transformation in force at the call, so it has to be taken while the points' own logical
// units are current.
CImaPolygon CProgressGDC::DeviceRings(const IMAPOINT* pts, const int* ringCounts, int rings) const {
  CImaPolygon out;
  if (!pts || !ringCounts) return out;
  std::vector<GPOINT> ring;
  const IMAPOINT* p = pts;
  for (int r = 0; r < rings; ++r) {
    const int n = ringCounts[r] > 0 ? ringCounts[r] : 0;
    ring.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      IMAPOINT q = p[i];
      LPtoDP(&q, 1);
      ring[static_cast<size_t>(i)] = GPOINT{q.x, q.y};
    }
    if (n > 0) out.AddContours(ring.data(), &n, 1);
    p += n;
  }
  return out;
}

void CProgressGDC::SetClipPolygon(const IMAPOINT* pts, const int* ringCounts, int rings) {
  // Unusable arguments leave both the device's clip and the record as they were; they do not
  // remove the clip. ClearClip does that.
  if (!m_hgdc || !pts || !ringCounts || rings <= 0) return;
  CGDC::SetClipPolygon(pts, ringCounts, rings);
  m_clipDevice = DeviceRings(pts, ringCounts, rings);
  m_hasClip = true;
}

void CProgressGDC::IntersectClipPolygon(const IMAPOINT* pts, const int* ringCounts, int rings) {
  if (!m_hgdc || !pts || !ringCounts || rings <= 0) return;
  CGDC::IntersectClipPolygon(pts, ringCounts, rings);
  CImaPolygon added = DeviceRings(pts, ringCounts, rings);
  // Without an earlier clip the drawing area was unlimited, so the added area alone is the new
  // clip. Intersecting with the empty m_clipDevice would wrongly leave nothing.
  if (!m_hasClip) {
    m_clipDevice = added;
  } else {
    // Should the intersection fail, the record keeps the wider clip; the
    // device itself still clips exactly.
    m_clipDevice.Intersection(added);
  }
  // The flag, not the number of contours, says whether a clip exists: an intersection that comes
  // out empty is still a clip.
  m_hasClip = true;
}

void CProgressGDC::ClearClip() {
  CGDC::ClearClip();
  m_clipDevice.RemoveAll();
  m_hasClip = false;
}

bool CProgressGDC::GetClipPolygon(CImaPolygon* out) const {
  // Emptied before the tests, so a false answer never leaves old contours in the set. The pointer
  // must not be null.
  out->RemoveAll();
  if (!m_hgdc || !m_hasClip) return false;
  for (const auto& contour : m_clipDevice.Contours()) {
    // Works on a copy, because the recorded contour has to stay in device units for later calls
    // under other transformations.
    std::vector<GPOINT> ring(contour);
    for (GPOINT& p : ring) {
      IMAPOINT q{p.x, p.y};
      DPtoLP(&q, 1);
      p = GPOINT{q.x, q.y};
    }
    const int n = static_cast<int>(ring.size());
    out->AddContours(ring.data(), &n, 1);
  }
  return true;
}

void CProgressGDC::SetClipPolygon(const CImaPolygon& polygon) {
  // The first call passes null buffers and only yields the total number of points; the second one,
  // further down, fills arrays of exactly that size.
  const unsigned total = polygon.GetPolyPolygon(static_cast<GPOINT*>(nullptr), static_cast<int*>(nullptr), false);
  const int rings = static_cast<int>(polygon.GetNumContours());
  if (total == 0 || rings == 0) {
    ClearClip();
    return;
  }
  std::vector<GPOINT> points(total);
  std::vector<int> counts(static_cast<size_t>(rings));
  polygon.GetPolyPolygon(points.data(), counts.data(), false);
  // Goes through the array overload, which updates the device and the record in one place.
  SetClipPolygon(Ima(points.data()), counts.data(), rings);
}

// The caller's rectangle is written only on success; after a failure it keeps its former content.
bool CProgressGDC::MTXTextOutAt(const GPOINT& pt, const char* text, GRECT* rect) {
  IMARECT r{};
  bool ok = MTXTextOut(pt.x, pt.y, text, rect ? &r : nullptr);
  if (ok && rect) *rect = {r.left, r.top, r.right, r.bottom};
  return ok;
}

bool CProgressGDC::Polyline(const GPOINT* pts, int count) {
  return m_hgdc && g_imaFnTab.Polyline(m_hgdc, Ima(pts), count);
}
bool CProgressGDC::Polygon(const GPOINT* pts, int count) {
  return m_hgdc && g_imaFnTab.Polygon(m_hgdc, Ima(pts), count);
}
bool CProgressGDC::PolyPolygon(const GPOINT* pts, const int* ringCounts, int rings) {
  return m_hgdc && g_imaFnTab.PolyPolygon(m_hgdc, Ima(pts), ringCounts, rings);
}
bool CProgressGDC::TextOutAt(const GPOINT& pt, const char* text) {
  return m_hgdc && g_imaFnTab.TextOut(m_hgdc, pt.x, pt.y, text);
}
bool CProgressGDC::DrawMarker(const GPOINT* pts, int count) {
  return m_hgdc && g_imaFnTab.DrawMarker(m_hgdc, Ima(pts), count);
}
bool CProgressGDC::Ellipse(const GRECT& rect) {
  IMARECT r{rect.left, rect.top, rect.right, rect.bottom};
  return m_hgdc && g_imaFnTab.Ellipse(m_hgdc, &r);
}

// ---------------------------------------------------------------------------
// Subclasses

CDeviceGDC::CDeviceGDC(HDC hdc, int type, GDCProgressProc callback, void* argument)
    : CProgressGDC(callback, argument) {
  if (type < 1 || type > 6) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_hgdc = g_imaFnTab.CreateDCDevice(hdc, type);
  if (!m_hgdc) {
    SET_ERRLOC();
    ThrowError(5074);
  }
}
CDeviceGDC::~CDeviceGDC() = default;

CWindowGDC::CWindowGDC(HDC hdc, GDCProgressProc callback, void* argument)
    : CProgressGDC(callback, argument) {
  if (!hdc) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_hgdc = g_imaFnTab.CreateWindowDevice(hdc);
  if (!m_hgdc) {
    SET_ERRLOC();
    // The constructor still completes after this report, with m_hgdc null, so callers have to
    // check for a device before relying on the output.
    ReportError(5074);
  }
}
CWindowGDC::~CWindowGDC() = default;

CHdcGDC::CHdcGDC(HDC hdc, GDCProgressProc callback, void* argument)
    : CProgressGDC(callback, argument) {
  m_hgdc = g_imaFnTab.CreateHdcDevice(hdc);
  if (!m_hgdc) {
    SET_ERRLOC();
    ReportError(5074);
  }
}
CHdcGDC::~CHdcGDC() = default;

CDibGDC::CDibGDC(int width, int height, int bitCount, GDCProgressProc callback, void* argument,
                 const BITMAPINFO* info)
    : CProgressGDC(callback, argument), m_width(width), m_height(height), m_bitCount(bitCount) {
  {
    // The screen context serves only as the model for the compatible device; the inner block ends
    // it as soon as that device exists.
    CHdcGDC screen(nullptr);
    m_hgdc = screen.GetHGDC() ? g_imaFnTab.CreateCompatibleDevice(screen.GetHGDC()) : nullptr;
  }
  if (!m_hgdc) {
    SET_ERRLOC();
    ThrowError(5074);
  }
  // The caller's header (with its colour table) at the requested size, or a
  // plain one
  HDC dc = GetAssociatedDC();
  m_dib = CreateSizedDIBSection(dc, width, height, bitCount, info, &m_bits);
  // The header's depth wins over the argument, since the row length and the pixel step are
  // computed from m_bitCount and must match the section.
  m_bitCount = info ? info->bmiHeader.biBitCount : bitCount;
  if (!m_dib) {
    SET_ERRLOC();
    ThrowError(0, "CreateDIBSection failed");
  }
  // The displaced bitmap is kept because the destructor has to select it back before the section
  // can be deleted.
  m_oldBitmap = SelectObject(dc, m_dib);
}

// Order matters: GDI does not delete a bitmap that is still selected into a device context, so the
// old one goes back first. This body runs before the base destructors, while the associated
// context is still available.
CDibGDC::~CDibGDC() {
  HDC dc = GetAssociatedDC();
  if (dc && m_oldBitmap) SelectObject(dc, m_oldBitmap);
  if (m_dib) DeleteObject(m_dib);
}

COLORREF CDibGDC::GetDibPixel(int x, int y) const {
  int rows = m_height < 0 ? -m_height : m_height;
  if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= rows || m_bitCount < 24) return CLR_INVALID;
  // Turns y, counted from the top, into a row in memory. With height 10 the rows are stored
  // bottom-up and y = 0 is row 9; with height -10 they are top-down and y = 0 is row 0.
  int row = m_height > 0 ? rows - 1 - y : y;
  const auto* p = static_cast<const unsigned char*>(m_bits) +
                  static_cast<size_t>(row) * GetRowBytes() + static_cast<size_t>(x) * (m_bitCount / 8);
  // DIB pixels of 24 and 32 bits are stored blue, green, red, hence the reversed indices.
  return RGB(p[2], p[1], p[0]);
}

void CDibGDC::FillDib(COLORREF color) {
  if (!m_bits || m_bitCount < 24) return;
  // The sign of the height can be ignored beyond this, as all rows get the same colour and their
  // order makes no difference.
  int rows = m_height < 0 ? -m_height : m_height;
  int step = m_bitCount / 8;
  for (int y = 0; y < rows; ++y) {
    // Each row starts afresh from GetRowBytes, because DIB rows are padded to four bytes: 5 pixels
    // of 24 bits use 15 bytes of a 16-byte row.
    auto* p = static_cast<unsigned char*>(m_bits) + static_cast<size_t>(y) * GetRowBytes();
    for (int x = 0; x < m_width; ++x, p += step) {
      p[0] = GetBValue(color), p[1] = GetGValue(color), p[2] = GetRValue(color);
      if (step == 4) p[3] = 0xFF;
    }
  }
}

CMetafileGDC::CMetafileGDC(HDC reference, const RECT* frame, const char* description,
                           GDCProgressProc callback, void* argument)
    : CProgressGDC(callback, argument) {
  HGDC ref = g_imaFnTab.CreateHdcDevice(reference);
  // A null frame opens nothing, so it ends in the same 5074 report as a device that could not be
  // made.
  if (frame) {
    IMARECT f{double(frame->left), double(frame->top), double(frame->right), double(frame->bottom)};
    m_hgdc = g_imaFnTab.OpenMetafileDevice(ref, &f, description);
  }
  // The reference device is needed only while the metafile is opened and is released whether or
  // not that worked.
  if (ref) g_imaFnTab.DeleteDevice(ref);
  if (!m_hgdc) {
    SET_ERRLOC();
    ReportError(5074);
  }
}

// After a successful Close by the caller m_hgdc is null and nothing happens here, so the handle
// already handed out is not deleted.
CMetafileGDC::~CMetafileGDC() {
  if (m_hgdc) {
    HENHMETAFILE mf = Close();
    if (mf) DeleteEnhMetaFile(mf);
  }
}

HENHMETAFILE CMetafileGDC::Close() {
  if (!m_hgdc) return nullptr;
  // The recording must be finished while the device still exists; only then is the device detached
  // and deleted.
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(m_hgdc);
  g_imaFnTab.DeleteDevice(DetachHGDC());
  return mf;
}

void CExportGDC::Open(const IMAEXPORTDATA* descriptor, const IMAEXPFILE* file, int formatIndex,
                      GDCProgressProc callback, void* argument) {
  if (formatIndex < 0 || !file) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Reopening finishes an export still in progress first. Its result is dropped, so call Close
  // beforehand when it matters.
  Close();
  m_progress = callback;
  m_progressArg = argument;
  m_hgdc = g_imaFnTab.OpenExportDevice(descriptor, file, formatIndex);
  // Looks for the terminator only within the array; a name that fills it completely without one is
  // taken at full length. The name is stored even if the device failed to open.
  const char* end = static_cast<const char*>(std::memchr(file->szFileName, 0, sizeof file->szFileName));
  m_fileName.assign(file->szFileName, end ? end : file->szFileName + sizeof file->szFileName);
}

bool CExportGDC::Close() {
  if (!m_hgdc) return false;
  bool ok = g_imaFnTab.CloseExportDevice(m_hgdc);
  g_imaFnTab.DeleteDevice(DetachHGDC());
  return ok;
}

// The answer of Close is lost here; a caller who must know whether the file was written has to
// call Close itself.
CExportGDC::~CExportGDC() { Close(); }

// ---------------------------------------------------------------------------
// Utilities

GdiSelectGuard::GdiSelectGuard(HDC hdc, HGDIOBJ object, bool owns)
    : m_hdc(hdc), m_object(object), m_old(SelectObject(hdc, object)), m_owns(owns) {}

// Puts the old object back before deleting, since a selected object cannot be deleted. An owned
// object is deleted even if selecting it had failed. The device context has to outlive the guard.
GdiSelectGuard::~GdiSelectGuard() {
  if (m_old) SelectObject(m_hdc, m_old);
  if (m_owns && m_object) DeleteObject(m_object);
}

// Leaves its own line and fill bundles set on the context; callers that draw afterwards must set
// theirs again, as DrawShadedBar does for the outline.
void ShadeBand(COLORREF color, CProgressGDC* dc, double x, double y, double width, double height,
               const vkc::CLineStyleTable* lineTable, const vkc::CFillPatternTable* fillTable) {
  FILLBUNDLE fill;
  InitFillBundle(&fill, color, RGB(255, 255, 255), 2, -2, 1, 2);
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(255, 255, 255), 5, 0);
  dc->SetLineBundle(&line, lineTable);
  dc->SetFillBundle(&fill, fillTable);
  dc->CGDC::Rectangle(x, y, x + width, y + height);
}

void ShadeRect(COLORREF base, CProgressGDC* dc, const RECT& rect, COLORREF highlight,
               bool horizontal, bool highlightAtFarEnd, const vkc::CLineStyleTable* lineTable,
               const vkc::CFillPatternTable* fillTable) {
  // Widened before subtracting, so far-apart edges cannot overflow a 32-bit LONG.
  long long L = horizontal ? static_cast<long long>(rect.right) - rect.left
                           : static_cast<long long>(rect.bottom) - rect.top;
  if (L <= 0) return;
  // For L = 1000 the band is 7: 142 bands cover 994 and the last one is cut to 6. For L below 256
  // each band is 1 wide.
  long long band = L / 128 > 1 ? L / 128 : 1;
  auto channel = [L](int h, int b, long long m) {
    // Integer interpolation from h at m = 0 to b at m = L. With h = 255, b = 55, L = 1000 and m =
    // 7 the change is -1400 / 1000, truncated to -1, giving 254.
    return static_cast<int>(h + static_cast<long long>(b - h) * m / L);
  };
  for (long long pos = 0; pos < L;) {
    long long next = pos + band < L ? pos + band : L;
    // Coloured by the band's end, so the last band has exactly the base colour, while the first is
    // already one step away from the highlight.
    COLORREF c = RGB(channel(GetRValue(highlight), GetRValue(base), next),
                     channel(GetGValue(highlight), GetGValue(base), next),
                     channel(GetBValue(highlight), GetBValue(base), next));
    // The band's near and far edges counted from the rectangle's start
    long long a = highlightAtFarEnd ? L - next : pos;
    double w = static_cast<double>(next - pos);
    if (horizontal)
      ShadeBand(c, dc, double(rect.left + a), rect.top, w, double(rect.bottom - rect.top), lineTable,
                fillTable);
    else
      ShadeBand(c, dc, rect.left, double(rect.top + a), double(rect.right - rect.left), w, lineTable,
                fillTable);
    pos = next;
  }
}

void DrawShadedBar(CProgressGDC* dc, const RECT& rectIn, COLORREF base, COLORREF highlight,
                   const LINEBUNDLE* line, const vkc::CLineStyleTable* lineTable,
                   const vkc::CFillPatternTable* fillTable) {
  // A bar without width or height is widened to 2 units so that it stays visible: a width of 0 at
  // left = 10 becomes 10 to 12, while a flat bar grows upwards.
  RECT rect = rectIn;
  if (rect.right - rect.left <= 0)
    rect.right = rect.left + 2;
  else if (rect.bottom - rect.top <= 0)
    rect.top -= 2;
  // A width of 90 splits into 30 and 60, and both parts put their highlight on the shared edge.
  // For a width of 2 the third is 0; ShadeRect skips the empty left part and the right one covers
  // the bar.
  LONG third = (rect.right - rect.left) / 3;
  RECT left = rect, right = rect;
  left.right = rect.left + third;
  right.left = rect.left + third;
  ShadeRect(base, dc, left, highlight, true, true, lineTable, fillTable);
  ShadeRect(base, dc, right, highlight, true, false, lineTable, fillTable);
  FILLBUNDLE hollow;
  InitFillBundle(&hollow, base, base, 2, -1, 1, 2);
  // The outline comes last, over the bands, and needs its bundles set again after ShadeBand has
  // replaced them.
  dc->SetLineBundle(line, lineTable);
  dc->SetFillBundle(&hollow, fillTable);
  dc->CGDC::Rectangle(rect.left, rect.top, rect.right, rect.bottom);
}

// The bundle is dereferenced at once and written again on exit, so it must not be null and must
// outlive the scope.
MarkerBundleScope::MarkerBundleScope(MARKERBUNDLE* rec) : m_rec(rec), m_saved(new MARKERBUNDLE(*rec)) {}

MarkerBundleScope::~MarkerBundleScope() {
  *m_rec = *m_saved;
  delete m_saved;
}

// --- Export attributes ------------------------------------------------------

int CProgressGDC::ExportEscape(int code, const void* record)
{
  // The one gate for the export calls below: they can be made on any context without testing its
  // type first. The record is untyped, so it must be the structure that belongs to the code.
  if (!m_hgdc || GetGDCType() != GDC_EXPORT)
    return 0;
  return g_imaFnTab.ExportEscape(m_hgdc, code, record);
}

int CProgressGDC::ExportAttribute(const char* name, const char* value, int type)
{
  // A null value is sent as an empty string; the name is passed on unchanged. The record lives on
  // the stack and only for the duration of the call.
  const IMAATTRIBUTE a{name, type, value ? value : ""};
  return ExportEscape(IMA_ESC_ATTRIBUTE, &a);
}

int CProgressGDC::ExportValue(double value) { return ExportEscape(IMA_ESC_VALUE, &value); }

int CProgressGDC::ExportLayerStart(int index, const char* name)
{
  const IMALAYERSTART l{index, name};
  return ExportEscape(IMA_ESC_LAYER_START, &l);
}

int CProgressGDC::ExportAttributeFields(const IMAATTRIBFIELD* fields, int count)
{
  const IMAATTRIBFIELDS list{count, fields};
  return ExportEscape(IMA_ESC_ATTRIBUTE_FIELDS, &list);
}

int CProgressGDC::ExportProjection(const ZORide::PROJDATA& projection)
{
  return ExportEscape(IMA_ESC_PROJECTION, &projection);
}

int CProgressGDC::ExportDatum(const IMAEXPDATUM& datum) { return ExportEscape(IMA_ESC_DATUM, &datum); }

int CProgressGDC::ExportGeoreference(const IMAEXPGEOREF& georef)
{
  return ExportEscape(IMA_ESC_GEOREFERENCE, &georef);
}

bool CProgressGDC::ExportKeepsLayers() const
{
  // The capabilities are queried only once the device is known to be an export device; other
  // contexts answer false.
  return m_hgdc && GetGDCType() == GDC_EXPORT && (GetOutputCaps(IMA_CAP_EXPORT_FLAGS) & 0x100) != 0;
}
