/*
 * Moves map objects and pictures through the clipboard. Copying writes a private stream of objects
 * into a global block, then draws a metafile of them; the picture formats are promised with that
 * and rendered from the metafile when asked for. Writing the stream also stores the bounds in the
 * shared MapClipboard() data, and the metafile is drawn from those bounds, so the stream must come
 * first. Pasting picks a format, asks for a place, and creates objects in the active layer. The
 * commands at the end wrap cutting and pasting in undo scopes.
 */
#include "exchange/MapClipboard.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "afx/Archive.h"
#include "afx/Dialog.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "afx/Input.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "document/DocumentUi.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/LoadContext.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "exchange/Dib.h"
#include "link/MapVariables.h"
#include "mapview/MergeDocumentsDlg.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Text.h"
#include "base/Utilities.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "shell/DefaultSettings.h"
#include "shell/FrameServices.h"
#include "vazudur2/MetafileExchange.h"
#include "vazudur2/VKBitmap.h"
#include "view/DrawingContexts.h"

namespace {

// The row number is also the paste code, and the row order is the order of preference when
// pasting. Flag 1 lets FindPasteFormat choose a row; flags 2 and 4 together mark the formats
// rendered on demand from the metafile. The first number is filled in at registration.
ClipboardFormatEntry g_formats[kClipboardFormatCount] = {
    {0, "Loxmere Object", 3},   {CF_TEXT, "Text", 1}, {CF_ENHMETAFILE, "Enhanced Metafile", 7},
    {CF_METAFILEPICT, "Picture", 7}, {CF_DIB, "Device Independent Bitmap", 7}, {0xFFFF, "Loxmere Document", 0},
};

// While this is empty, pasted things are centred on the origin.
PastePlacementTool g_placement;

// Accepts a null document, so the commands can pass the current document unchecked.
PlotLayer* ActiveLayer(CPlotDoc* doc) { return doc ? doc->GetActiveLayer() : nullptr; }

// The fallback of 96 keeps the result above zero, which matters because some callers divide by it.
int ScreenDpi(int index)
{
  const int dpi = GetDeviceCaps(GetScreenDC(), index);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

namespace {
// Plain functions, because the view takes its renderers as callbacks; both forward to the one
// shared clipboard object.
HANDLE RenderMapClipboardFormat(UINT format) { return MapClipboard().RenderFormat(format); }
void RenderAllMapClipboardFormats() { MapClipboard().RenderAllFormats(); }
}  // namespace

// The work is done on the first call, recognised by the format number still being 0. Callers go
// through here and not through g_formats when they need format numbers.
const ClipboardFormatEntry* ClipboardFormats()
{
  if (!g_formats[0].format) {
    g_formats[0].format = RegisterClipboardFormat("Loxmere Object");
    if (!g_formats[0].format) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    // metafiles to and from other programs; the map views render the
    // promised formats
    InstallMetafileClipboardFormats();
    CPlotView::SetClipboardRenderers(RenderMapClipboardFormat, RenderAllMapClipboardFormats);
  }
  return g_formats;
}

// One object for the whole program: the picture has to stay available after a copy, until another
// copy replaces it or the program ends.
CClipboardData& MapClipboard()
{
  static CClipboardData data;
  return data;
}

CClipboardData::~CClipboardData()
{
  if (metafile)
    DeleteEnhMetaFile(metafile);
}

// Draws the area stored in rect, so the stream has to be written first. With a layer given that
// layer is drawn, otherwise each visible layer in turn. An area two inches wide on a 96 dpi screen
// becomes 2 * 96 + 1 = 193 pixels.
HENHMETAFILE CClipboardData::CreateMetafile(CPlotDoc* doc, PlotLayer* layer)
{
  // the rectangle in pixels of the screen, the metafile's reference
  const int w = std::max<LONG>(1, rect.right - rect.left), h = std::max<LONG>(1, rect.bottom - rect.top);
  const int pw = static_cast<int>(std::lround(static_cast<double>(w) * ScreenDpi(LOGPIXELSX) / g_logPerInch)) + 1;
  const int ph = static_cast<int>(std::lround(static_cast<double>(h) * ScreenDpi(LOGPIXELSY) / g_logPerInch)) + 1;
  const RECT frame{0, 0, pw, ph};
  HENHMETAFILE made = nullptr;
  {
    CMetafileGDC dc(nullptr, &frame, "Loxmere");
    if (dc.GetHGDC()) {
      dc.SetMapMode(IMA_MM_ANISOTROPIC);
      // Window and viewport map the copied rectangle onto the pixel frame, so the layers can draw
      // in their usual logical coordinates.
      dc.SetWindowOrg(rect.left, rect.top);
      dc.SetWindowExt(w, h);
      dc.SetViewportOrg(0, 0);
      dc.SetViewportExt(pw, ph);
      dc.ClearClip();
      // The full logical space is passed as the area to draw; the picture's extent comes from the
      // mapping above.
      const RECT whole{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
      CObjectDrawScope drawing(doc);
      if (layer) {
        DrawLayer(layer, &dc, &whole, true, nullptr);
      } else {
        for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
          PlotLayer* each = doc->m_layers.GetNextLayer(pos);
          if (!each || !each->IsVisible())
            continue;
          ActiveLayerScope active(&doc->m_layers, each);
          DrawLayer(each, &dc, &whole, false, nullptr);
        }
      }
      made = dc.Close();
    }
  }
  // The failure is reported and null returned; the copy still goes on, offering the private format
  // alone.
  if (!made) {
    SET_ERRLOC();
    ReportError(5028);
  }
  return made;
}

// Returns a new global block, or null when no picture is stored, the format is not one of these
// three, or a step fails.
HANDLE CClipboardData::RenderFormat(UINT format)
{
  if (!metafile)
    return nullptr;
  if (format == CF_ENHMETAFILE)
    return MetafileToBlock(metafile);
  if (format == CF_METAFILEPICT) {
    // the frame's size in 0.01 mm, both reduced alike past 32 bits
    IMARECT frame{};
    ENHMETAHEADER header{};
    if (!GetEnhMetaFileFrame(metafile, &frame) || !GetEnhMetaFileHeader(metafile, sizeof header, &header))
      return nullptr;
    // Pixels to hundredths of a millimetre: 193 pixels at 96 dpi give 193 * 2540 / 96, rounded to
    // 5106.
    double x = std::round(std::fabs(frame.right - frame.left) * 2540.0 / std::max(1, header.dpiX));
    double y = std::round(std::fabs(frame.bottom - frame.top) * 2540.0 / std::max(1, header.dpiY));
    if (x > 2147483647.0 || y > 2147483647.0) {
      SET_ERRLOC();
      ReportError(5066);
      // One factor for both sides keeps the proportions: 4294967294 by 1000000000 is halved to
      // 2147483647 by 500000000. The minimum after it catches a rounding step past the limit.
      const double reduce = 2147483647.0 / std::max(x, y);
      x = std::min(2147483647.0, std::round(x * reduce));
      y = std::min(2147483647.0, std::round(y * reduce));
    }
    return MetafilePictToBlock(METAFILEPICT{8, static_cast<LONG>(x), static_cast<LONG>(y)}, metafile);
  }
  if (format == CF_DIB) {
    // At least one pixel each way, so that a copied horizontal or vertical line still gives a
    // bitmap.
    const int w = std::max(1, MulDiv(std::abs(rect.right - rect.left), ScreenDpi(LOGPIXELSX), g_logPerInch));
    const int h = std::max(1, MulDiv(std::abs(rect.bottom - rect.top), ScreenDpi(LOGPIXELSY), g_logPerInch));
    // no bitmap of more than 2^27 pixels (384 MB of 24-bit rows)
    if (static_cast<double>(w) * h > static_cast<double>(1 << 27)) {
      SET_ERRLOC();
      ReportError(5029);
      return nullptr;
    }
    // a bitmap of the screen's kind, white, the picture played into it
    void* bits = nullptr;
    HBITMAP bitmap = CreateSizedDIBSection(nullptr, w, h, 24, nullptr, &bits);
    if (!bitmap) {
      SET_ERRLOC();
      ReportError(5029);
      return nullptr;
    }
    // The picture paints just its own marks, so the background has to be white before it is
    // played. The row size includes the padding to 4 bytes.
    std::memset(bits, 0xFF, static_cast<size_t>(DIBRowSize(w, 24)) * static_cast<size_t>(h));
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    {
      // The drawing context lives in its own block so that it is gone before the memory context
      // under it is deleted.
      CGDC picture;
      picture.SetHGDC(g_imaFnTab.CreateDCDevice(memory, GDC_BITMAP));
      const IMARECT into{0, 0, static_cast<double>(w - 1), static_cast<double>(h - 1)};
      if (picture.GetHGDC())
        picture.WinEnhMetafile(metafile, &into, nullptr);
    }
    // The bitmap has to leave this context before BitmapToDIB, which selects it into one of its
    // own; a bitmap can be selected into one context at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
    HGLOBAL dib = BitmapToDIB(bitmap);
    DeleteObject(bitmap);
    return dib;
  }
  return nullptr;
}

// Turns the promised formats into real data, so that they no longer depend on this program's
// metafile. Formats that already have data are passed over.
void CClipboardData::RenderAllFormats()
{
  if (!metafile || !OpenClipboard(GetClipboardOwner()))
    return;
  const ClipboardFormatEntry* table = ClipboardFormats();
  for (int i = 0; i < kClipboardFormatCount; ++i)
    if ((table[i].flags & 0x6) == 0x6 && !GetClipboardData(table[i].format))
      if (HANDLE block = RenderFormat(table[i].format))
        SetClipboardData(table[i].format, block);
  CloseClipboard();
}

// ---- The private stream ---------------------------------------------------------------

namespace {

// The objects of every layer as one display-list record, in the layout of
// the list's own record (CDisplayList::SerializeObjects): the first list's
// header, then the objects layer after layer, their ID labels among them.
void WriteEveryListRecord(CArchive& ar, const std::vector<CDisplayList*>& lists)
{
  // The ids written must come from the context of the enclosing stream if there is one; the local
  // context serves when there is none.
  CObjectStreamContext local;
  CObjectStreamContext* current = GetObjectStreamContext();
  CObjectStreamContext& ctx = current ? *current : local;
  CObjectStreamScope scope(&ctx);
  CDisplayList* first = lists.front();
  ar << kListOpenGuard;
  ar.MapObject(first);
  // The header describes the first list alone; objects of the other lists are read back as if they
  // had belonged to it.
  ar << first->m_state << first->m_showKinds << first->GetOwnerKind() << ctx.Id(first->GetOwner());
  // The objects are collected first because their total number has to be written ahead of them.
  std::vector<DisplayObject*> entries;
  for (CDisplayList* list : lists)
    for (POSITION pos = list->GetHeadPosition(); pos;)
      entries.push_back(list->GetNextObject(pos));
  ar.WriteCount(entries.size());
  for (DisplayObject* obj : entries) {
    ar << ctx.Id(obj);
    ar.WriteObject(obj);
  }
  ar << kListCloseGuard;
}

// The stream into the file: the selected objects of the list, or with
// every the objects of all those lists; false after 5072.
bool WriteClipboardStream(CPlotDoc* doc, CDisplayList* list, const std::vector<CDisplayList*>* every, CFile& file)
{
  // The stream holds magic, version, units per inch, bounds, fill patterns, fonts, line styles and
  // then the objects. ReadClipboardObjects reads in the same order, so a change here needs one
  // there and a new version number.
  CDocArchiveContext ctx("Clipboard");
  ctx.clipboard = true;
  CDocArchiveBinding binding(doc, &ctx);
  CArchive ar(&file, CArchive::store, 4096);
  ar.m_pDocument = doc;
  ar << kClipboardMagic << kClipboardVersion << static_cast<DWORD>(g_logPerInch);
  RECT bounds{0, 0, 0, 0};
  if (every) {
    // The flag marks the first list that has bounds; its rectangle is taken as it is and later
    // ones are united with it. Lists without bounds are skipped.
    bool any = false;
    for (CDisplayList* l : *every) {
      RECT b{0, 0, 0, 0};
      if (!l->GetBounds(&b, false, false, true, true))
        continue;
      if (!any)
        bounds = b;
      else
        UnionRect(&bounds, &bounds, &b);
      any = true;
    }
  } else {
    list->GetBounds(&bounds, true, false, true, true);
  }
  // Kept for CreateMetafile and for the bitmap size in RenderFormat, which both measure this
  // rectangle.
  MapClipboard().rect = bounds;
  ar.Write(&bounds, sizeof bounds);
  doc->m_fillPatternTable.Serialize(ar);
  doc->m_fontTable.Serialize(ar);
  doc->m_lineStyleTable.Serialize(ar);
  if (every)
    WriteEveryListRecord(ar, *every);
  else
    list->SerializeObjects(ar, true);
  // The stream counts headers and objects separately. If they differ the record would not read
  // back, so the archive is aborted and the copy fails with a message.
  if (ctx.m_headerCount != ctx.m_objectCount) {
    ar.Abort();
    SET_ERRLOC();
    return ReportError(5072);
  }
  // Closing flushes the archive's buffer; the caller reads the stream length from the file
  // position afterwards.
  ar.Close();
  return true;
}

// The private stream in a global block: of the list's selected objects, or
// with every of all those lists' objects (null after a reported failure).
HGLOBAL WriteClipboardBlock(CPlotDoc* doc, CDisplayList* list, const std::vector<CDisplayList*>* every)
{
  CWaitCursor wait;
  // Most streams fit a block sized from the vertices: written straight into
  // it, shrunk to the stream's length (no copy of the stream)
  size_t estimate = 1u << 20;
  // Adds room for each object that will be written: with 16-byte points, 100 vertices count 100 *
  // 20 + 512 = 2512 bytes. A low estimate is harmless, since the stream is then written again into
  // a growing file.
  auto count = [&estimate, every](CDisplayList* l) {
    for (POSITION pos = l->GetHeadPosition(); pos;) {
      DisplayObject* o = l->GetNextObject(pos);
      if (every || o->IsSelected())
        estimate += static_cast<size_t>(std::max(o->GetVertexCount(), 0)) * (sizeof(GPOINT) + 4) + 512;
    }
  };
  if (every)
    for (CDisplayList* l : *every)
      count(l);
  else
    count(list);
  if (estimate < 0x7FFFFFFFu) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, estimate);
    if (block) {
      bool fits = true, ok = false;
      uint64_t length = 0;
      {
        // A growth of 0 makes the file fixed to the block: a stream that does not fit raises the
        // memory exception, which is caught as the sign to take the slower way.
        CMemFile file(static_cast<unsigned char*>(GlobalLock(block)), static_cast<unsigned int>(estimate), 0);
        try {
          ok = WriteClipboardStream(doc, list, every, file);
          length = file.GetPosition();  // the file's length is the whole block
        } catch (CMemoryException* e) {
          e->Delete();
          fits = false;
        }
        GlobalUnlock(block);
      }
      if (fits) {
        // The stream fitted but writing failed and was already reported, so there is no second
        // attempt.
        if (!ok) {
          GlobalFree(block);
          return nullptr;
        }
        // The block is cut down to the bytes written, because its size is what the reader takes as
        // the stream's length.
        return GlobalReAlloc(block, static_cast<SIZE_T>(length), GMEM_MOVEABLE);
      }
      GlobalFree(block);
    }
  }
  // The second way: a file growing in steps of 16 MB, copied into a block of the exact size.
  CMemFile file(1u << 24);
  if (!WriteClipboardStream(doc, list, every, file))
    return nullptr;
  const size_t size = static_cast<size_t>(file.GetLength());
  // After detaching, the buffer belongs to this function and has to be freed on both paths below.
  // The length is read before it.
  unsigned char* bytes = file.Detach();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) {
    std::free(bytes);
    AfxThrowMemoryException();
  }
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  std::free(bytes);
  return block;
}

// The block on the clipboard in the private format, in place of what was
// there; the copied objects' picture kept for the formats rendered from
// it, which the view promises (without a view only the private format is
// offered).
bool PutObjectsOnClipboard(CPlotDoc* doc, HGLOBAL block, PlotLayer* layer)
{
  CClipboardData& clip = MapClipboard();
  if (clip.metafile)
    DeleteEnhMetaFile(clip.metafile);
  // Must follow the writing of block, which left the bounds this picture is drawn from.
  clip.metafile = clip.CreateMetafile(doc, layer);
  // The view's window becomes the clipboard owner and so receives the requests to render the
  // promised formats.
  CPlotView* view = ViewShowingDocument(doc);
  if (!OpenClipboard(view ? view->GetSafeHwnd() : nullptr)) {
    GlobalFree(block);
    SET_ERRLOC();
    return ReportError(5026);
  }
  // Emptying also makes the window that opened the clipboard its owner, so it has to come before
  // the data is set.
  EmptyClipboard();
  const ClipboardFormatEntry* table = ClipboardFormats();
  // From here on the system owns the block, so it is not freed here any more.
  SetClipboardData(table[PASTE_OBJECTS].format, block);
  if (view && clip.metafile)
    for (int i = 0; i < kClipboardFormatCount; ++i)
      if ((table[i].flags & 0x6) == 0x6)
        SetClipboardData(table[i].format, nullptr);
  CloseClipboard();
  return true;
}

}  // namespace

// The caller owns the returned block. Null means no active layer, a cartogram layer, or a failure
// already reported.
HGLOBAL WriteClipboardObjects(CPlotDoc* doc)
{
  PlotLayer* layer = ActiveLayer(doc);
  if (!layer || layer->GetMapType() == MAP_CARTOGRAM)
    return nullptr;
  return WriteClipboardBlock(doc, layer->GetDisplayList(), nullptr);
}

// Takes the objects of each layer whether selected or not, and of hidden layers too. Cartogram
// layers are left out, as in the copy of one layer. The document must not be null.
HGLOBAL WriteAllLayersClipboardObjects(CPlotDoc* doc)
{
  std::vector<CDisplayList*> lists;
  const CLayerList& layers = doc->GetLayerList();
  for (POSITION pos = layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = layers.GetNextLayer(pos);
    if (layer && layer->GetMapType() != MAP_CARTOGRAM && layer->GetDisplayList())
      lists.push_back(layer->GetDisplayList());
  }
  if (lists.empty())
    return nullptr;
  return WriteClipboardBlock(doc, lists.front(), &lists);
}

// Appends the stream's objects to the active layer's list, moves them to the chosen place and
// leaves them selected. The block stays the caller's. Returns false for a missing block or layer,
// a newer stream or a refused placement; a damaged stream raises an exception.
bool ReadClipboardObjects(HGLOBAL block, CPlotDoc* doc)
{
  PlotLayer* layer = ActiveLayer(doc);
  if (!block || !layer)
    return false;
  CDisplayList* list = layer->GetDisplayList();
  const SIZE_T size = GlobalSize(block);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  CMemFile file(bytes, static_cast<unsigned int>(size));
  CDocArchiveContext ctx("Clipboard");
  ctx.clipboard = true;
  const DWORD savedVersion = doc->m_fileVersion;
  // Puts back the document's file version and unlocks the block on every way out, exceptions
  // included. It is declared before the binding and the archive, so it runs after both are gone.
  struct Restore {
    CPlotDoc* doc;
    DWORD version;
    HGLOBAL block;
    ~Restore()
    {
      doc->m_fileVersion = version;
      GlobalUnlock(block);
    }
  } restore{doc, savedVersion, block};
  CDocArchiveBinding binding(doc, &ctx);
  CArchive ar(&file, CArchive::load, 4096);
  ar.m_pDocument = doc;
  WORD magic = 0, version = 0;
  ar >> magic >> version;
  if (magic != kClipboardMagic) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // A stream of a newer layout is reported to the user, while a wrong magic number above is
  // treated as an internal error.
  if (version >= 705) {
    SET_ERRLOC();
    return ReportError(5073);
  }
  // The objects' readers choose their layout by the file version, so the document carries the
  // stream's version while reading.
  doc->m_fileVersion = version;
  ctx.fileVersion = version;
  DWORD units = 0;
  // Streams up to version 499 do not store their units per inch, so the old value is looked up.
  if (version > 499)
    ar >> units;
  else
    units = static_cast<DWORD>(GetLegacyLogPerInch(4));
  // Zero would make the division below fail, so such a stream is rejected as damaged.
  if (units == 0 || units > 0x7FFFFFFF)
    AfxThrowArchiveException(CArchiveException::badSchema);
  // Scales coordinates written at another resolution: a stream with half as many units per inch
  // gets the factor 2.
  ctx.factor = static_cast<double>(g_logPerInch) / static_cast<double>(units);
  RECT bounds;
  if (ar.Read(&bounds, sizeof bounds) != sizeof bounds)
    AfxThrowArchiveException(CArchiveException::endOfFile);
  ctx.ScaleIntRect(&bounds);
  RECT place;
  // Asked before the list is touched, so refusing the placement leaves the selection and objects
  // as they were.
  if (!ComputePastePlacement(doc, bounds.right - bounds.left, bounds.bottom - bounds.top, &place, false))
    return false;
  ShowHandles(false);
  CWaitCursor wait;
  // Everything is deselected first, because the loop below recognises the pasted objects by their
  // being selected.
  list->DeselectAll(false, false);
  // The style tables are read into the context and not into the document's own tables.
  ctx.m_fillPatterns.Serialize(ar);
  ctx.m_fonts.Serialize(ar);
  ctx.m_lineStyles.Serialize(ar);
  // Reading the record also reads the header of the list it came from, with its shown kinds and
  // owner. The layer's own values are saved and put back, also when reading fails.
  const DWORD shown = list->m_showKinds;
  const WORD ownerKind = list->GetOwnerKind();
  void* owner = list->GetOwner();
  // the objects read are appended after the list's last one
  const POSITION lastBefore = list->GetTailPosition();
  try {
    list->SerializeObjects(ar, true);
  } catch (...) {
    list->m_showKinds = shown;
    list->SetOwner(ownerKind, owner);
    ShowHandles(true);
    throw;
  }
  list->m_showKinds = shown;
  list->SetOwner(ownerKind, owner);
  CAffine2D offset = kIdentityAffine;
  // Moves the corner of the stored bounds to the corner of the place: from left = 100 to left =
  // -500 is a shift of -600.
  offset.Translate(place.left - bounds.left, place.top - bounds.top);
  RECT oldArea{0, 0, 0, 0}, newArea{0, 0, 0, 0};
  int counter = 0, pasted = 0;
  // what came in, for the layers that depend on this one
  bool boundaryWithValue = false, areas = false, curvesOrPoints = false;
  bool legendAdopted = false;
  // Steps past the object that was last before the paste; in a list that was empty the pasted
  // objects start at the head.
  POSITION first = lastBefore;
  if (first)
    list->GetNextObject(first);
  else
    first = list->GetHeadPosition();
  for (POSITION pos = first; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected())
      continue;
    // Recorded before undo is suspended for the move, so that the paste is undone as the removal
    // of the object, without a separate step for its shift.
    RecordUndoObjectInsertion(o);
    ++pasted;
    boundaryWithValue = boundaryWithValue || (o->IsBoundaryObject() && ObjectHasVariableValue(o, layer));
    areas = areas || o->m_kind == DOK_AREA;
    curvesOrPoints = curvesOrPoints || o->m_kind == DOK_CURVE || o->m_kind == DOK_POINT;
    // a legend pasted into a thematic layer without one becomes its legend
    if (o->m_kind == DOK_LEGEND && !layer->m_pLegend && layer->GetMapType() != MAP_BASE) {
      // The old value has to be recorded before the pointer changes. The test for an empty legend
      // also means that the first of several pasted legends is taken.
      RecordUndoValue(&layer->m_pLegend);
      layer->m_pLegend = o;
      legendAdopted = true;
    }
    CUndoSuspendScope suspend;
    o->TransformBy(&oldArea, &newArea, &counter, &offset, 1.0, false, true);
    o->ApplyKindShown();
    // An object whose kind is not shown must not stay in the selection, where it could be changed
    // unseen.
    if (o->IsHidden())
      o->Deselect(false, false);
  }
  // Past 1000 objects a redraw marker is recorded along with the single insertions.
  if (pasted > 1000)
    RecordUndoRedrawMarker();
  if (legendAdopted)
    RefreshLayerLegendEntries(layer);
  list->MarkStale();
  doc->SetModifiedFlag(true);
  // the panes list the pasted objects, the list from its first row, where
  // the pasted ones are (the last object's row)
  DocumentUi().ObjectManagerRefresh(doc);
  // Walks back from the end of the list to the last object that is not an ID label and brings its
  // row into view.
  if (CFrameServices* frame = GetFrameServices(); frame && pasted > 0)
    for (POSITION pos = list->GetTailPosition(); pos;)
      if (auto* o = static_cast<DisplayObject*>(list->GetPrev(pos)); !o->IsIDLabel()) {
        frame->EnsureObjectVisible(doc, o);
        break;
      }
  DocumentUi().PropertyInspectorRefresh(doc);
  // the layers computed from this one's objects follow; the views redrawn
  doc->RefreshAffectedLayers(layer, false, false, false, nullptr, true, boundaryWithValue, areas, curvesOrPoints);
  doc->InvalidateViews(nullptr);
  ShowHandles(true);
  return true;
}

// ---- Placement and sizes ------------------------------------------------------------------

void SetPastePlacementTool(PastePlacementTool tool)
{
  // An empty tool brings back the centred placement.
  g_placement = std::move(tool);
}

// Without a user to ask, the rectangle is centred on the origin, and an odd unit goes to the right
// and bottom: width 101 gives -50 to 51. A false result from the tool ends the paste in the
// callers.
bool ComputePastePlacement(CPlotDoc* doc, int width, int height, RECT* out, bool atOrigin)
{
  if (g_nonInteractive || atOrigin || !g_placement) {
    out->left = width / -2;
    out->top = height / -2;
    out->right = width + out->left;
    out->bottom = height + out->top;
    return true;
  }
  return g_placement(doc, width, height, out);
}

// Positive extents are hundredths of a millimetre, so 2540 gives one inch. Negative ones are
// proportions alone: the longer side becomes two inches, and -400 by -200 gives two inches by one.
// Zero gives a square of two inches.
SIZE MetafilePictSize(LONG x, LONG y)
{
  const int twoInches = 2 * g_logPerInch;
  if (x < 0) {
    const int ax = static_cast<int>(-static_cast<long long>(x)), ay = static_cast<int>(std::llabs(y));
    if (ax >= ay)
      return SIZE{twoInches, ay ? MulDiv(twoInches, ay, ax) : twoInches};
    return SIZE{MulDiv(twoInches, ax, ay), twoInches};
  }
  if (x == 0)
    return SIZE{twoInches, twoInches};
  return SIZE{MulDiv(static_cast<int>(x), g_logPerInch, 2540), MulDiv(static_cast<int>(y), g_logPerInch, 2540)};
}

// Gives a flat box some extent so that it can be scaled. An inverted box, the mark for no box at
// all, is left alone.
void GiveMetafileBoxSize(GRECT* b)
{
  if (b->left > b->right || b->top > b->bottom)
    return;
  if (b->right - b->left <= 0) {
    if (b->bottom - b->top > 0) {
      // A vertical line becomes a square around itself: x = 10 with y from 0 to 4 gives x from 8
      // to 12.
      const double half = (b->bottom - b->top) / 2, centre = b->left;
      b->left = centre - half;
      b->right = centre + half;
    } else {
      // For a single point the right edge is the rounded value and the left edge its mirror image,
      // so the point stays in the middle. If rounding 123 gave 130, the box would run from 116 to
      // 130.
      b->right = RoundUpSignificant(b->left, 2);
      b->left = 2 * b->left - b->right;
    }
    // Rounding may leave the value unchanged, so a tenth is then added on each side.
    if (b->right - b->left <= 0) {
      b->left -= 0.1;
      b->right += 0.1;
    }
  }
  // A box that was a single point has a width by now, so its height is normally taken from that
  // width.
  if (b->bottom - b->top <= 0) {
    if (b->right - b->left > 0) {
      const double half = (b->right - b->left) / 2, centre = b->top;
      b->top = centre - half;
      b->bottom = centre + half;
    } else {
      b->bottom = RoundUpSignificant(b->top, 2);
      b->top = 2 * b->top - b->bottom;
    }
    if (b->bottom - b->top <= 0)
      b->bottom = b->top + 0.1;
  }
}

// Breaks the picture into objects in a scratch list, fits them to place, and then moves them into
// the active layer's list. Until that move the layer is unchanged, so the failure returns need no
// repair. The picture stays the caller's.
bool PasteMetafileObjects(CPlotDoc* doc, HENHMETAFILE picture, bool enhanced, const GRECT& place,
                          bool byPictureFrame, const CAffine2D* placement, DisplayObject* after, POSITION at,
                          RECT* made)
{
  PlotLayer* layer = ActiveLayer(doc);
  if (!layer || !picture)
    return false;
  CDisplayList* target = layer->GetDisplayList();
  CDisplayList scratch;
  scratch.m_showKinds = target->m_showKinds;
  std::vector<DisplayObject*> objects;
  {
    // The objects are not yet part of the map while they are built and fitted, so undo is
    // suspended; their insertion is recorded after the move.
    CUndoSuspendScope suspend;
    GRECT pictureFrame{1, 1, 0, 0};
    if (!BreakApartMetafile(nullptr, picture, enhanced, &scratch, &pictureFrame))
      return false;
    for (POSITION pos = scratch.GetHeadPosition(); pos;)
      objects.push_back(scratch.GetNextObject(pos));
    if (objects.empty()) {
      SET_ERRLOC();
      return ReportError(5062);
    }
    // Left greater than right marks the box as empty; the first object's bounds replace it and
    // later ones extend it.
    GRECT box{1, 1, 0, 0};
    for (DisplayObject* o : objects) {
      const RECT& b = o->m_bounds;
      if (box.left > box.right) {
        box = GRECT{double(b.left), double(b.top), double(b.right), double(b.bottom)};
        continue;
      }
      box.left = std::min(box.left, double(b.left));
      box.top = std::min(box.top, double(b.top));
      box.right = std::max(box.right, double(b.right));
      box.bottom = std::max(box.bottom, double(b.bottom));
    }
    if (box.left > box.right || box.top > box.bottom) {
      SET_ERRLOC();
      return ReportError(5063);
    }
    GiveMetafileBoxSize(&box);
    // The picture's own frame keeps its margins around the objects, but it is used only when it
    // has a real area.
    if (byPictureFrame && pictureFrame.right > pictureFrame.left && pictureFrame.bottom > pictureFrame.top)
      box = pictureFrame;
    const double bw = box.right - box.left, bh = box.bottom - box.top;
    const double pw = place.right - place.left, ph = place.bottom - place.top;
    // A side without extent is not scaled, which also avoids dividing by zero.
    const double sx = bw != 0 && pw != 0 ? pw / bw : 1, sy = bh != 0 && ph != 0 ? ph / bh : 1;
    double factor = sy / g_logPerInch;
    CAffine2D fit = kIdentityAffine;
    // The order matters: move to the origin, scale, then move to the place. With a box from 100 to
    // 300 and a place from 0 to 50, x = 200 becomes 100 * 0.25 = 25.
    fit.Translate(-box.left, -box.top);
    fit.Scale(sx, sy);
    fit.Translate(place.left, place.top);
    if (placement)
      fit.MultiplyInPlace(*placement);
    RECT extent{0, 0, 0, 0};
    for (DisplayObject* o : objects) {
      o->Notify(9, 0, &factor);
      o->SetTransform(&fit, 2, factor, false, false);
      // The extent starts empty, so the first object's bounds are taken as they are.
      if (IsRectEmpty(&extent))
        extent = o->m_bounds;
      else
        UnionRect(&extent, &extent, &o->m_bounds);
      if (!o->IsIDLabel())
        o->m_flags |= DOF_SELECTED;
    }
    if (made)
      *made = extent;
  }
  // The objects must leave the scratch list before it goes out of scope at the end of this
  // function.
  target->TakeObjectsFrom(scratch, after, at, false);
  for (DisplayObject* o : objects)
    RecordUndoObjectInsertion(o);
  if (objects.size() > 1000)
    RecordUndoRedrawMarker();
  target->MarkStale();
  target->MarkSelectionStale();
  doc->SetModifiedFlag(true);
  return true;
}

// ---- Clipboard texts and formats ------------------------------------------------------------

bool CopyTextToClipboard(const char* text)
{
  const size_t n = std::strlen(text ? text : "");
  // The extra byte holds the terminating zero, which CF_TEXT needs. A null text is copied as an
  // empty string.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n + 1);
  if (!block)
    AfxThrowMemoryException();
  std::memcpy(GlobalLock(block), text ? text : "", n + 1);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    SET_ERRLOC();
    return ReportError(5026);
  }
  EmptyClipboard();
  // The system owns the block from here; before this, a failed opening has to free it.
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  return true;
}

// Returns the first pasteable row that the clipboard holds, so objects win over text and text over
// pictures. A prism map takes text alone. The clipboard need not be open for this.
int FindPasteFormat(CPlotDoc* doc)
{
  const ClipboardFormatEntry* table = ClipboardFormats();
  PlotLayer* layer = ActiveLayer(doc);
  const bool prism = layer && layer->GetMapType() == MAP_PRISM;
  for (int i = 0; i < kClipboardFormatCount; ++i)
    if ((table[i].flags & 0x1) && (i == PASTE_TEXT || !prism) && IsClipboardFormatAvailable(table[i].format))
      return i;
  return -1;
}

// Reads the table directly, because the names are there before any format is registered. A null or
// unknown name gives -1.
int FindFormatByName(const char* name)
{
  for (int i = 0; name && i < kClipboardFormatCount; ++i)
    if (strcasecmp(name, g_formats[i].name) == 0)
      return i;
  return -1;
}

namespace {

bool PasteBitmap(HGLOBAL block, CPlotDoc* doc)
{
  auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
  const SIZE_T size = GlobalSize(block);
  CBitmapImage image;
  // The block's size is checked first, since the header fields may be read only if a whole header
  // is there.
  const bool read = header && size >= sizeof(BITMAPINFOHEADER) && image.ChangeFromDIB(header, size) == 1;
  // Pixels are taken as screen pixels: 192 of them at 96 dpi become two inches. This has to happen
  // before the unlock, because header points into the block.
  const int w = read ? MulDiv(header->biWidth, g_logPerInch, ScreenDpi(LOGPIXELSX)) : 0;
  const int h = read ? MulDiv(std::abs(header->biHeight), g_logPerInch, ScreenDpi(LOGPIXELSY)) : 0;
  GlobalUnlock(block);
  if (!read) {
    SET_ERRLOC();
    return ReportError(5029);
  }
  RECT place;
  if (!ComputePastePlacement(doc, w, h, &place, false))
    return false;
  CDisplayList* list = ActiveLayer(doc)->GetDisplayList();
  ShowHandles(false);
  list->DeselectAll(false, false);
  const GRECT frame{static_cast<double>(place.left), static_cast<double>(place.top), static_cast<double>(place.right),
                    static_cast<double>(place.bottom)};
  DL_Bitmap* made = CreateBitmapObject(list, image, nullptr, frame, 3);
  if (made) {  // its insertion is recorded for undo
    made->Select(0, false, false);
    doc->SetModifiedFlag(true);
    doc->InvalidateViews(nullptr);
  }
  ShowHandles(true);
  return made != nullptr;
}

bool PasteText(HGLOBAL block, CPlotDoc* doc)
{
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  const SIZE_T size = GlobalSize(block);
  // The length is bounded by the block, so text without a terminating zero is not read past its
  // end.
  std::string text = bytes ? std::string(bytes, strnlen(bytes, size)) : std::string();
  GlobalUnlock(block);
  // Empty text counts as a successful paste that creates nothing.
  if (text.empty())
    return true;
  // the rich-text form of text objects: backslashes and braces escaped
  const CString escaped = EscapeRtfText(text.c_str());
  FONTBUNDLE font;
  font = doc->m_defFont;
  // Font heights are points, 72 to the inch: 12 points are a sixth of g_logPerInch.
  const double height = static_cast<double>(g_logPerInch) * font.height / 72.0;
  double width = 0;
  GRECT box{0, 0, 0, 0};
  MeasureTextBlock(font, height, escaped, &width, &box);
  // The measured size is a double; it is limited to 0 and above and to the int range before the
  // conversion.
  auto clamp32 = [](double v) {
    return static_cast<int>(std::clamp(std::round(v), 0.0, 2147483647.0));
  };
  RECT place;
  if (!ComputePastePlacement(doc, clamp32(box.right - box.left), clamp32(std::fabs(box.bottom - box.top)), &place,
                             false))
    return false;
  CDisplayList* list = ActiveLayer(doc)->GetDisplayList();
  ShowHandles(false);
  list->DeselectAll(false, false);
  font.flags &= static_cast<WORD>(~0xF);  // no alignment
  DL_Text* made = CreateTextObject(list, DOK_TEXT, GPOINT{static_cast<double>(place.left), static_cast<double>(place.top)},
                                   0.0, &font, escaped, 0, 3, 1.0);
  if (made) {
    made->Select(0, false, false);
    doc->SetModifiedFlag(true);
  }
  ShowHandles(true);
  return made != nullptr;
}

// A metafile placed in the rectangle: as one metafile object (which takes
// the picture), or broken apart into the map objects it draws.
bool PlacePicture(CPlotDoc* doc, HENHMETAFILE picture, const RECT& place, bool breakApart)
{
  CDisplayList* list = ActiveLayer(doc)->GetDisplayList();
  ShowHandles(false);
  list->DeselectAll(false, false);
  const GRECT frame{static_cast<double>(place.left), static_cast<double>(place.top), static_cast<double>(place.right),
                    static_cast<double>(place.bottom)};
  bool ok;
  if (breakApart) {
    ok = PasteMetafileObjects(doc, picture, true, frame, false, nullptr, nullptr, nullptr, nullptr);
    DeleteEnhMetaFile(picture);
    if (ok)
      doc->InvalidateViews(&place);
  } else {
    DL_Metafile* made = CreateEnhancedMetafileObject(list, picture, frame, 1);  // its insertion recorded
    made->Select(0, false, false);
    doc->SetModifiedFlag(true);
    ok = true;
  }
  ShowHandles(true);
  return ok;
}

// The size of a metafile's frame in logical units (its 0.01 mm converted).
SIZE MetafileFrameSize(HENHMETAFILE picture)
{
  IMARECT frame{};
  ENHMETAHEADER header{};
  if (!GetEnhMetaFileFrame(picture, &frame) || !GetEnhMetaFileHeader(picture, sizeof header, &header))
    return SIZE{0, 0};
  auto hundredths = [](double pixels, int dpi) {
    return static_cast<int>(std::min(std::round(std::fabs(pixels) * 2540.0 / std::max(1, dpi)), 2147483647.0));
  };
  // Pixels become hundredths of a millimetre and then logical units: 193 pixels at 96 dpi are
  // 5106, or 5106 / 2540 = 2.01 inches.
  return SIZE{MulDiv(hundredths(frame.right - frame.left, header.dpiX), g_logPerInch, 2540),
              MulDiv(hundredths(frame.bottom - frame.top, header.dpiY), g_logPerInch, 2540)};
}

bool PasteEnhancedMetafile(HGLOBAL block, CPlotDoc* doc, bool breakApart)
{
  // The metafile is built first because its size is needed for the placement; if the placement is
  // refused it has to be deleted here.
  HENHMETAFILE copy = MetafileFromBlock(GlobalLock(block), GlobalSize(block));
  GlobalUnlock(block);
  if (!copy) {
    SET_ERRLOC();
    return ReportError(5001);
  }
  const SIZE size = MetafileFrameSize(copy);
  RECT place;
  if (!ComputePastePlacement(doc, size.cx, size.cy, &place, false)) {
    DeleteEnhMetaFile(copy);
    return false;
  }
  return PlacePicture(doc, copy, place, breakApart);
}

bool PasteMetafilePicture(HGLOBAL block, CPlotDoc* doc, bool breakApart)
{
  METAFILEPICT header{};
  const SIZE_T bytes = GlobalSize(block);
  if (bytes < sizeof header) {
    SET_ERRLOC();
    return ReportError(5001);
  }
  // The header is copied out so that the block can be unlocked while the user chooses a place.
  std::memcpy(&header, GlobalLock(block), sizeof header);
  GlobalUnlock(block);
  if (header.mm != IMA_MM_ISOTROPIC && header.mm != IMA_MM_ANISOTROPIC) {
    SET_ERRLOC();
    return ReportError(5037);
  }
  // The size comes from the header alone, so the metafile is built after the placement and a
  // refusal leaves nothing to delete.
  const SIZE size = MetafilePictSize(header.xExt, header.yExt);
  RECT place;
  if (!ComputePastePlacement(doc, size.cx, size.cy, &place, false))
    return false;
  HENHMETAFILE copy = MetafileFromPictBlock(GlobalLock(block), bytes, nullptr);
  GlobalUnlock(block);
  if (!copy) {
    SET_ERRLOC();
    return ReportError(5001);
  }
  return PlacePicture(doc, copy, place, breakApart);
}

}  // namespace

// Opens the clipboard, pastes one format and closes it again. PASTE_FIRST is replaced by the best
// format present; any other code outside the accepted range is an internal error, including the
// one for whole documents, which PasteSpecial handles itself.
bool PasteFromClipboard(int code, CPlotDoc* doc)
{
  if (!ActiveLayer(doc))
    return false;
  if (code == PASTE_FIRST && (code = FindPasteFormat(doc)) < 0)
    return false;
  if (code < PASTE_METAFILE_BROKEN || code > PASTE_BITMAP) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  const ClipboardFormatEntry* table = ClipboardFormats();
  if (!OpenClipboard(nullptr)) {
    SET_ERRLOC();
    return ReportError(5026);
  }
  // Closes the clipboard on every return and on an exception. The data handle belongs to the
  // clipboard, so the helpers lock and read it but do not free it.
  struct Close {
    ~Close() { CloseClipboard(); }
  } close;
  CWaitCursor wait;
  // The two codes for broken pictures share the format of their whole counterparts; the difference
  // is passed on as a flag in the switch.
  const UINT format = code == PASTE_METAFILE_BROKEN ? table[PASTE_METAFILE].format
                      : code == PASTE_PICTURE_BROKEN ? table[PASTE_PICTURE].format
                                                     : table[code].format;
  HANDLE data = GetClipboardData(format);
  if (!data) {
    SET_ERRLOC();
    return ReportError(5027);
  }
  bool ok = false;
  switch (code) {
    case PASTE_OBJECTS: ok = ReadClipboardObjects(static_cast<HGLOBAL>(data), doc); break;
    case PASTE_BITMAP: ok = PasteBitmap(static_cast<HGLOBAL>(data), doc); break;
    case PASTE_TEXT: ok = PasteText(static_cast<HGLOBAL>(data), doc); break;
    case PASTE_METAFILE:
    case PASTE_METAFILE_BROKEN:
      ok = PasteEnhancedMetafile(static_cast<HGLOBAL>(data), doc, code == PASTE_METAFILE_BROKEN);
      break;
    default: ok = PasteMetafilePicture(static_cast<HGLOBAL>(data), doc, code == PASTE_PICTURE_BROKEN); break;
  }
  // what was pasted is the selection: the panes show it
  if (ok)
    ActiveLayer(doc)->GetDisplayList()->NotifySelectionChanged();
  // Also done after a failed paste, since the old selection may already have been cleared.
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
  return ok;
}

// ---- Commands ---------------------------------------------------------------------------------

bool CopyMapObjects(CPlotDoc* doc)
{
  HGLOBAL block = WriteClipboardObjects(doc);
  return block && PutObjectsOnClipboard(doc, block, ActiveLayer(doc));
}

// The null layer makes the picture show all visible layers. The stream also holds the objects of
// hidden ones, so the two can differ.
bool CopyAllLayersToClipboard(CPlotDoc* doc)
{
  HGLOBAL block = doc ? WriteAllLayersClipboardObjects(doc) : nullptr;
  return block && PutObjectsOnClipboard(doc, block, nullptr);
}

bool CutMapObjects(CPlotDoc* doc)
{
  // Copying comes first, so nothing is removed when the clipboard could not be filled.
  if (!CopyMapObjects(doc))
    return false;
  PlotLayer* layer = ActiveLayer(doc);
  CDisplayList* list = layer->GetDisplayList();
  CUndoScope undo(7306);
  // Collected before removing, because taking objects out would change the list while it is being
  // walked.
  std::vector<DisplayObject*> selected;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected())
      selected.push_back(o);
  }
  for (DisplayObject* o : selected)
    UndoableRemoveObject(o, nullptr);
  list->MarkStale();
  doc->SetModifiedFlag(true);
  doc->InvalidateViews(nullptr);
  undo.End(true);
  return true;
}

bool PasteMapObjects(CPlotDoc* doc)
{
  PlotLayer* layer = ActiveLayer(doc);
  // The lock is tested before the undo scope opens, so a refused paste leaves no undo step.
  if (!layer || layer->WarnIfLocked())
    return false;
  CUndoScope undo(7314);
  const bool ok = PasteFromClipboard(PASTE_FIRST, doc);
  // The scope is told whether the paste succeeded.
  undo.End(ok);
  return ok;
}

// ---- Paste Special ------------------------------------------------------------------------------

namespace {
// The numbers 100 for the list and 101 for the check box are used by the methods below and have to
// match.
const char kFormatsDialog[] = R"(
DIALOG 533 "Clipboard Formats"
  LISTBOX 100 "" NOTIFY
  CHECKBOX 101 "&Break apart metafiles"
  DEFPUSHBUTTON 1 "&Paste"
  PUSHBUTTON 2 "Cancel" ROW
END
)";
}  // namespace

CClipboardFormatsDlg::CClipboardFormatsDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(533, parent), m_doc(doc)
{
  // A static initialiser registers the template once, however often the dialog is made.
  static const bool registered = AfxRegisterDialogTemplates(kFormatsDialog);
  (void)registered;
}

BOOL CClipboardFormatsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  const ClipboardFormatEntry* table = ClipboardFormats();
  PlotLayer* layer = ActiveLayer(m_doc);
  const bool prism = layer && layer->GetMapType() == MAP_PRISM;
  auto* list = static_cast<CListBox*>(GetDlgItem(100));
  CString last;
  GetDefSetString(DS_PasteFmt, "", last);
  // The format chosen last time is remembered by name; if it is not offered now, the first row
  // stays selected.
  const int lastIndex = FindFormatByName(last);
  int select = 0;
  for (int i = 0; i < PASTE_DOCUMENTS; ++i)
    if (IsClipboardFormatAvailable(table[i].format) && (i == PASTE_TEXT || !prism)) {
      const int at = list->AddString(table[i].name);
      // Formats that are absent leave no row, so a row's position differs from its table index.
      // The index is kept as the item data and read back from there.
      list->SetItemData(at, static_cast<DWORD_PTR>(i));
      if (i == lastIndex)
        select = at;
    }
  // Whole map documents, when another one is open.
  if (!OtherMapDocuments(m_doc).empty()) {
    const int at = list->AddString(table[PASTE_DOCUMENTS].name);
    list->SetItemData(at, static_cast<DWORD_PTR>(PASTE_DOCUMENTS));
    if (lastIndex == PASTE_DOCUMENTS)
      select = at;
  }
  // An empty list gets no selection, and OnOK then does nothing.
  list->SetCurSel(list->GetCount() > 0 ? select : -1);
  WORD breakApart = 0;
  GetDefSetUShort(DS_PasteBreak, 0, breakApart, DSCHECK_GE_LE, 0, 1);
  CheckDlgButton(101, breakApart);
  // Must follow the selection, because the state of the check box depends on the selected row.
  UpdateBreakApart();
  return TRUE;
}

// Breaking apart makes sense for the two metafile formats; for other rows, or without a selection,
// the box is greyed but keeps its tick.
void CClipboardFormatsDlg::UpdateBreakApart()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(100));
  const int at = list->GetCurSel();
  const int entry = at >= 0 ? static_cast<int>(list->GetItemData(at)) : -1;
  if (CWnd* check = GetDlgItem(101))
    check->EnableWindow(entry == PASTE_METAFILE || entry == PASTE_PICTURE);
}

// List messages are handled completely here: a new selection updates the check box and a double
// click works like Paste.
BOOL CClipboardFormatsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == 100) {
    if (HIWORD(wParam) == LBN_SELCHANGE)
      UpdateBreakApart();
    if (HIWORD(wParam) == LBN_DBLCLK)
      OnOK();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CClipboardFormatsDlg::OnOK()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(100));
  const int at = list->GetCurSel();
  if (at < 0)
    return;
  const int entry = static_cast<int>(list->GetItemData(at));
  const bool breakApart = IsDlgButtonChecked(101) != 0;
  // The choice is remembered before the code is adjusted, so the name stored is that of the plain
  // format.
  SetDefSetText(DS_PasteFmt, ClipboardFormats()[entry].name);
  SetDefSetInt(DS_PasteBreak, breakApart ? 1 : 0);
  m_code = entry;
  // The tick may be left over from another row, so it changes the code just for the metafile
  // formats.
  if (breakApart && entry == PASTE_METAFILE)
    m_code = PASTE_METAFILE_BROKEN;
  if (breakApart && entry == PASTE_PICTURE)
    m_code = PASTE_PICTURE_BROKEN;
  CLXDialog::OnOK();
}

bool PasteSpecial(CPlotDoc* doc)
{
  PlotLayer* layer = ActiveLayer(doc);
  // With nothing to paste from the clipboard the dialog still opens if another map document is
  // open.
  if (!layer || (FindPasteFormat(doc) < 0 && OtherMapDocuments(doc).empty()))
    return false;
  CClipboardFormatsDlg dialog(doc);
  if (dialog.DoModal() != IDOK)
    return false;
  if (dialog.m_code == PASTE_DOCUMENTS) {
    // The documents dialog with its program-wide append choice as it was
    // before and after.
    const bool append = PasteDocumentsAppend();
    PasteDocuments(doc);
    PasteDocumentsAppend() = append;
    return true;
  }
  // A locked layer stops the pastes into it after its own message, and true is returned. The
  // documents choice above does not pass through this test.
  if (layer->WarnIfLocked())
    return true;
  CUndoScope undo(7314);
  const bool ok = PasteFromClipboard(dialog.m_code, doc);
  undo.End(ok);
  return ok;
}

namespace {

// Connects the menu commands to the functions above, acting on whichever document is current at
// the time.
class CClipboardCommands : public CCmdTarget {
 public:
  void OnCopy() { CopyMapObjects(GetCurrentPlotDoc()); }
  void OnCopyAllLayers() { CopyAllLayersToClipboard(GetCurrentPlotDoc()); }
  void OnCut() { CutMapObjects(GetCurrentPlotDoc()); }
  void OnPaste() { PasteMapObjects(GetCurrentPlotDoc()); }
  void OnPasteSpecial() { PasteSpecial(GetCurrentPlotDoc()); }
  // Shared by copy and cut; both need at least one selected object in the active layer.
  void OnUpdateSelection(CCmdUI* ui)
  {
    PlotLayer* layer = ActiveLayer(GetCurrentPlotDoc());
    ui->Enable(layer && layer->GetDisplayList() && layer->GetDisplayList()->GetSelectedCount() > 0);
  }
  // Tests the lock without a message, since this runs to set the menu state; PasteMapObjects gives
  // the warning.
  void OnUpdatePaste(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = ActiveLayer(doc);
    ui->Enable(layer && !layer->IsLocked() && FindPasteFormat(doc) >= 0);
  }
  // Paste Special also pastes whole documents: with a second map document
  // open it is enabled with an empty clipboard. A locked layer is told by
  // the paste it chooses.
  void OnUpdatePasteSpecial(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    ui->Enable(ActiveLayer(doc) && (FindPasteFormat(doc) >= 0 || !OtherMapDocuments(doc).empty()));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClipboardCommands, CCmdTarget)
ON_COMMAND(57634, OnCopy)
ON_COMMAND(1010, OnCopyAllLayers)
ON_COMMAND(57635, OnCut)
ON_COMMAND(57637, OnPaste)
ON_COMMAND(57639, OnPasteSpecial)
ON_UPDATE_COMMAND_UI(57634, OnUpdateSelection)
ON_UPDATE_COMMAND_UI(57635, OnUpdateSelection)
ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
ON_UPDATE_COMMAND_UI(57639, OnUpdatePasteSpecial)
END_MESSAGE_MAP()

CClipboardCommands g_clipboardCommands;

}  // namespace

void InstallClipboardCommands()
{
  // The flag keeps repeated calls from adding the same target twice.
  static bool added = false;
  if (!added)
    AddMapCommandTarget(&g_clipboardCommands);
  added = true;
}
