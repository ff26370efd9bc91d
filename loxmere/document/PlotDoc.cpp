/*
 * Keeps the state of one map document: its page, style tables and defaults, layers, map frame,
 * tool stack and the locks held while undo entries are replayed. Code elsewhere finds its document
 * through the application's current document, so methods that call such code first make this one
 * current with a scope object. Page sizes enter in thousandths of an inch and are kept as a
 * logical rectangle centred on the origin, which the unit conversions measure from. Undo replay
 * runs through the OnUndo hooks, which take two locks in a fixed order and release them before the
 * user interface is refreshed.
 */
#include "document/PlotDoc.h"
#include "core/AutomationOwner.h"

#include "document/LayerDraw.h"

#include <cmath>
#include <cstring>

#include "afx/Exceptions.h"
#include "attributes/AttribArchive.h"
#include "attributes/AttribDefaults.h"
#include "attributes/Attributes.h"
#include "document/DocumentFile.h"
#include "document/DocumentUi.h"
#include "document/LoadContext.h"
#include "document/MapTypeDispatch.h"
#include "document/PageCoordinates.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "objects/CloneStyles.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "VoDivUze3/VkcDC.h"

IMPLEMENT_SERIAL(CPlotDoc, CDocument, VERSIONABLE_SCHEMA | 1)

namespace {

// The face the screen drawing context starts with.
constexpr const char* kScreenFontFace = "Arial";
constexpr WORD kScreenFontPitchFamily = 0x22;  // variable pitch, swiss

// Internal errors of this file carry its name and the line.
[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("PlotDoc", line); }

// The style tables of the current document, for the attribute text forms.
CurrentStyleTables CurrentDocumentTables()
{
  // The pointers refer to the document's own tables, so the result must not be kept beyond the
  // document's life.
  CurrentStyleTables t;
  if (CPlotDoc* doc = GetCurrentPlotDoc()) {
    t.lineStyles = &doc->m_lineStyleTable;
    t.fillPatterns = &doc->m_fillPatternTable;
    t.fonts = &doc->m_fontTable;
  }
  return t;
}

// The map document a display list belongs to (through composite objects
// to their layer), or null.
CPlotDoc* DocumentOfList(const CDisplayList* list)
{
  // Each round climbs from a composite's inner list to the list that holds the composite. For a
  // list inside a composite inside another composite on a layer, rounds 0 and 1 climb and round 2
  // finds the layer. The limit of 64 ends the walk should the owners ever form a loop.
  for (int depth = 0; list && depth < 64; ++depth) {
    if (list->GetOwnerKind() == DLO_LAYER && list->GetOwner())
      return static_cast<PlotLayer*>(list->GetOwner())->GetDocument();
    if (list->GetOwnerKind() != DLO_COMPOSITE || !list->GetOwner())
      return nullptr;
    list = static_cast<const DisplayObject*>(list->GetOwner())->m_pList;
  }
  return nullptr;
}

// A clone going into another document takes its line style, fill pattern,
// font and symbol font into that document's tables; within one document,
// or where either list belongs to none, its indexes stay.
bool OtherDocuments(const CDisplayList* from, const CDisplayList* to, CPlotDoc*& source, CPlotDoc*& target)
{
  // Both outputs are written even when the result is false, and either may then be null, so
  // callers use them only after true.
  source = DocumentOfList(from);
  target = DocumentOfList(to);
  return source && target && source != target;
}

// The four clone hooks share this shape: the index in the bundle still refers to the source
// document's table, and the target document rewrites it for its own.
void MergeClonedFont(const CDisplayList* from, const CDisplayList* to, FONTBUNDLE* font)
{
  CPlotDoc *source, *target;
  if (OtherDocuments(from, to, source, target))
    target->MergeFont(&source->GetFontTable(), font);
}

void MergeClonedMarker(const CDisplayList* from, const CDisplayList* to, MARKERBUNDLE* marker)
{
  CPlotDoc *source, *target;
  if (OtherDocuments(from, to, source, target))
    target->MergeMarker(&source->GetFontTable(), marker);
}

void MergeClonedLine(const CDisplayList* from, const CDisplayList* to, LINEBUNDLE* line)
{
  CPlotDoc *source, *target;
  if (OtherDocuments(from, to, source, target))
    target->MergeLineStyle(&source->GetLineStyleTable(), line);
}

void MergeClonedFill(const CDisplayList* from, const CDisplayList* to, FILLBUNDLE* fill)
{
  CPlotDoc *source, *target;
  if (OtherDocuments(from, to, source, target))
    target->MergeFillPattern(&source->GetFillPatternTable(), fill);
}

// Constructed as a function-local static in the document constructor, so the hooks are set once,
// before the first document loads its default styles.
struct StyleHookInstaller {
  StyleHookInstaller()
  {
    SetCurrentStyleTablesHook(CurrentDocumentTables);
    CloneStyleMerge merge;
    merge.mergeFont = MergeClonedFont;
    merge.mergeMarker = MergeClonedMarker;
    merge.mergeLine = MergeClonedLine;
    merge.mergeFill = MergeClonedFill;
    SetCloneStyleMerge(merge);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// PolygonRecord

PolygonRecord::PolygonRecord(const PolygonRecord& other) { *this = other; }

// Makes a deep copy. The self-assignment test must come first, because Free would otherwise delete
// the very points to be copied. The copy constructor runs through here too, so points must already
// be null or owned by then. A source without points leaves this record empty but still passes on
// its bounds.
PolygonRecord& PolygonRecord::operator=(const PolygonRecord& other)
{
  if (this == &other)
    return *this;
  Free();
  bounds = other.bounds;
  if (other.count > 0 && other.points) {
    points = new GPOINT[static_cast<size_t>(other.count)];
    std::memcpy(points, other.points, sizeof(GPOINT) * static_cast<size_t>(other.count));
    count = other.count;
  }
  return *this;
}

PolygonRecord::~PolygonRecord() { Free(); }

// Can be called repeatedly, since the pointer and count are reset together. The bounds stay as
// they were.
void PolygonRecord::Free()
{
  delete[] points;
  points = nullptr;
  count = 0;
}

// Builds a closed ring: the fifth point repeats the first, so a rectangle has count 5, not 4.
void PolygonRecord::PolygonFromRect(const GRECT& r)
{
  Free();
  points = new GPOINT[5]{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom},
                         {r.left, r.bottom}, {r.left, r.top}};
  count = 5;
  bounds = r;
}

// The starting frame maps one logical unit to one map unit with y reversed: page point (10, 20) is
// map point (10, -20). Neither rectangle has a zero extent, so the linear mapping works before any
// data sets a real frame.
MapFrameRecord::MapFrameRecord()
{
  RectSetEmpty(&bounds);
  double lpi = g_logPerInch;
  pageMapRect = GRECT{0, 0, lpi, lpi};
  mapRect = GRECT{0, 0, lpi, -lpi};
  outline.bounds = pageMapRect;
  InitGraticuleRecord(&graticule);
}

// ---------------------------------------------------------------------------
// Construction and destruction

CPlotDoc::CPlotDoc()
{
  static StyleHookInstaller installHook;
  // Goes through the setter so that the member, the drawing library and the global agree from the
  // start.
  SetPageUnits(g_pageUnits);
  m_coordDisplayUnits =
      static_cast<WORD>(g_app.GetVersionedProfileInt("Settings", "CoordDisplayUnits", 3));
  m_distUnits = static_cast<WORD>(g_app.GetVersionedProfileInt("Settings", "DistUnits", 1));
  m_areaUnits = static_cast<WORD>(g_app.GetVersionedProfileInt("Settings", "AreaUnits", 1));

  // The widest page the logical coordinate space can hold, in thousandths of an inch. With a space
  // of 32000 units and 1000 units per inch it is 32000, that is 32 inches.
  int32_t maxLen = MulDiv(g_logSpaceMax - g_logSpaceMin, 1000, g_logPerInch);
  int32_t width = 8500;
  int32_t height = 11000;
  GetDefSetLong(DS_xPageSize, 8500, width, 4, 2000, maxLen);
  GetDefSetLong(DS_yPageSize, 11000, height, 4, 2000, maxLen);
  SetPageSize(width, height);
  bool landscape = false;
  GetDefSetChoiceBool(DS_psLandscape, false, landscape);
  m_landscape = landscape;

  m_drawMatrix.SetIdentity();

  vkc::FONTITEM face;
  // The copy ends in a zero only while the name is shorter than STYLE_NAME_MAX, so a longer face
  // name would need its own terminator.
  std::strncpy(face.face, kScreenFontFace, vkc::STYLE_NAME_MAX);
  face.pitchFamily = kScreenFontPitchFamily;
  m_fontTable.Add(face, true);

  // The defaults are loaded against this document's own tables, so their style and font indexes
  // mean nothing in another document without a merge. The destructor releases each of these
  // bundles.
  LoadDefaultLine(&m_defLine, &m_lineStyleTable, 0, 0, 0);
  LoadDefaultFill(&m_defFill, &m_fillPatternTable, 0, 0xFFFFFF, 2, -1);
  LoadDefaultFont(&m_defFont, &m_fontTable, 0, 0, 12.0, 0, 0xFFFFFF);
  LoadDefaultMarker(&m_defMarker, &m_fontTable, -1, 0, 200.0, 0, 0);
  LoadDefaultLabelFormat(&m_defNumberFormat);

  m_layers.SetDocument(this);

  // The select tool is created with this document current. It is the bottom of the tool stack, and
  // CancelTool leaves it in place.
  CurrentDocScope scope(this, nullptr);
  m_tools.push_back(MakeSelectTool(this));
  SetToolCursor(m_tools.back()->GetCursor());
}

// Takes the document apart while it is still current, from its users inwards: automation, user
// interface, tools, undo, then insets and layers. An MFC exception on the way is reported here and
// does not leave the destructor.
CPlotDoc::~CPlotDoc()
{
  try {
    AutomationOwnerGone(this);
    CurrentDocScope scope(this, nullptr);
    DocumentUi().DocumentClosing(this);
    // The answer of CanEnd is ignored, so unlike in PushTool a tool cannot refuse to go. Each tool
    // leaves the stack before it is deleted, so GetCurrentTool cannot return a dead one.
    while (CTool* tool = GetCurrentTool()) {
      tool->CanEnd();
      m_tools.pop_back();
      delete tool;
    }
    // Handles still counted here are only reported; the closing goes on.
    if (m_handleCount != 0) {
      SET_ERRLOC();
      ReportError(-1);
    }
    ForgetUndoDocument(this);
    SetModifiedFlag(false);
    m_insets.Clear();
    m_layers.DeleteAllLayers();
  } catch (CException* e) {
    ReportException(e, true);
  }
  // These stand outside the try block, so the default styles are released even when a step above
  // failed.
  ReleaseLineBundle(&m_defLine);
  ReleaseFillBundle(&m_defFill);
  ReleaseFontBundle(&m_defFont);
  ReleaseMarkerBundle(&m_defMarker);
  ReleaseLabelFormat(&m_defNumberFormat);
}

void CPlotDoc::Serialize(CArchive& ar)
{
  // The document read or written is the current one meanwhile (the one
  // before comes back after): its objects measure their texts with its own
  // font table, and what they change marks it.
  CurrentDocScope current(this, nullptr);
  SerializeDocumentFile(ar, *this);
}

// Adds the path to an archive or file exception that carries no file name, so the message can name
// the file; a name already there is kept. MFC's callers delete the exception after this returns.
void CPlotDoc::ReportSaveLoadException(const char* path, CException* e, bool, int)
{
  if (!e)
    return;
  if (auto* ae = dynamic_cast<CArchiveException*>(e)) {
    if (ae->m_strFileName.IsEmpty() && path)
      ae->m_strFileName = path;
  } else if (auto* fe = dynamic_cast<CFileException*>(e)) {
    if (fe->m_strFileName.IsEmpty() && path)
      fe->m_strFileName = path;
  }
  ReportException(e, false);
}

// ---------------------------------------------------------------------------
// Layers

bool CPlotDoc::AnyLayerHasObjects(bool visibleOnly) const
{
  // Stops at the first layer that has an object. A layer without a display list counts as empty.
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    if (visibleOnly && !layer->IsVisible())
      continue;
    if (layer->GetDisplayList() && layer->GetDisplayList()->GetCount() > 0)
      return true;
  }
  return false;
}

bool CPlotDoc::HasNoObjects() const { return !AnyLayerHasObjects(false); }

// ---------------------------------------------------------------------------
// Page and units

void CPlotDoc::SetPageUnits(WORD units)
{
  // The unit lives in three places. The library's and the global copy are shared by all documents,
  // so the last document to set its unit decides them, while conversions here read the member.
  m_pageUnits = units;
  vkc::SetPageUnits(units);
  g_pageUnits = units;
}

// Width and height are in thousandths of an inch. Right and bottom are derived from left and top,
// not halved separately, so an odd size keeps its full length: W = 8501 gives left -4250 and right
// 4251.
void CPlotDoc::SetPageSize(int width, int height)
{
  int W = MulDiv(width, g_logPerInch, 1000);
  int H = MulDiv(height, g_logPerInch, 1000);
  m_pageRect.left = W / -2;
  m_pageRect.top = H / -2;
  m_pageRect.right = W + m_pageRect.left;
  m_pageRect.bottom = H + m_pageRect.top;
}

// Reverses SetPageSize, but only to the resolution of the logical units. At 100 units per inch a
// width of 8505 is stored as 851 units and comes back as 8510.
void CPlotDoc::GetPageSetup(PageSetupInfo* out) const
{
  out->width = MulDiv(m_pageRect.right - m_pageRect.left, 1000, g_logPerInch);
  out->height = MulDiv(m_pageRect.bottom - m_pageRect.top, 1000, g_logPerInch);
  out->landscape = m_landscape ? 1 : 0;
}

void CPlotDoc::ApplyPageSetup(const PageSetupInfo& setup, bool remember)
{
  // The rectangle and orientation are set before the user interface is told, so that whatever it
  // reads back is already new. Only a landscape value of exactly 1 counts as landscape.
  SetPageSize(setup.width, setup.height);
  m_landscape = setup.landscape == 1;
  DocumentUi().PageChanged(this);
  InvalidateViews(nullptr);
  SetModifiedFlag(true);
  if (remember) {
    SetDefSetInt(DS_xPageSize, setup.width);
    SetDefSetInt(DS_yPageSize, setup.height);
    SetDefSetInt(DS_psLandscape, m_landscape ? 1 : 0);
  }
}

// Scales a length only. A position also needs the page origin and the reversed y axis, which
// PageToLogicalPoints applies.
double CPlotDoc::PageToLogical(double x) const
{
  if (m_pageUnits == PU_CENTIMETRES)
    x /= 2.54;
  return x * g_logPerInch;
}

double CPlotDoc::LogicalToPage(double x) const
{
  double v = x / g_logPerInch;
  return m_pageUnits == PU_CENTIMETRES ? v * 2.54 : v;
}

// Page positions count from the lower left corner of the page with y up. On an 8.5 by 11 inch page
// at 1000 units per inch, the position (1, 2) in inches becomes x = -4250 + 1000 = -3250 and y =
// 5500 - 2000 = 3500. Both coordinates are read before either is written, so src and dst may be
// the same array.
void CPlotDoc::PageToLogicalPoints(const GPOINT* src, GPOINT* dst, int n) const
{
  double div = m_pageUnits == PU_INCHES ? 1.0 : 2.54;
  for (int i = 0; i < n; ++i) {
    double x = src[i].x / div;
    double y = src[i].y / div;
    dst[i].x = m_pageRect.left + x * g_logPerInch;
    dst[i].y = m_pageRect.bottom - y * g_logPerInch;
  }
}

// The reverse of PageToLogicalPoints: (-3250, 3500) on that page gives (1, 2) again. It may also
// work in place.
void CPlotDoc::LogicalToPagePoints(const GPOINT* src, GPOINT* dst, int n) const
{
  double mul = m_pageUnits == PU_CENTIMETRES ? 2.54 : 1.0;
  for (int i = 0; i < n; ++i) {
    double x = (src[i].x - m_pageRect.left) / g_logPerInch;
    double y = (m_pageRect.bottom - src[i].y) / g_logPerInch;
    dst[i].x = x * mul;
    dst[i].y = y * mul;
  }
}

int32_t CPlotDoc::PageToInternal(double x) const
{
  double v;
  if (m_pageUnits == PU_INCHES)
    v = x * 1000.0;
  else if (m_pageUnits == PU_CENTIMETRES)
    v = x / 0.00254;
  else
    InternalError(1934);
  // NaN fails every range comparison below and would reach the integer cast, where its result is
  // undefined.
  if (std::isnan(v))
    return 0;
  // Values outside the 32-bit range are clamped before the cast, which is undefined for them.
  if (v < -2147483648.0)
    return INT32_MIN;
  if (v > 2147483647.0)
    return INT32_MAX;
  double r = v < 0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5);
  if (r > 2147483647.0)
    return INT32_MAX;
  if (r < -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(r);
}

// 1000 gives 1 inch or 2.54 centimetres, according to the document's unit.
double CPlotDoc::InternalToPage(int32_t x) const
{
  if (m_pageUnits == PU_INCHES)
    return x * 0.001;
  if (m_pageUnits == PU_CENTIMETRES)
    return x * 0.00254;
  InternalError(1959);
}

// ---------------------------------------------------------------------------
// Tools

CTool* CPlotDoc::GetToolAt(int fromTop) const
{
  // The top of the stack is the end of the vector. With three tools, 0 gives index 2, 1 gives
  // index 1, and 3 gives null.
  if (fromTop < 0 || fromTop >= GetToolCount())
    return nullptr;
  return m_tools[m_tools.size() - 1 - static_cast<size_t>(fromTop)];
}

HCURSOR CPlotDoc::SetToolCursor(HCURSOR cursor)
{
  HCURSOR previous = m_hToolCursor;
  m_hToolCursor = cursor;
  DocumentUi().SetCursor(cursor);
  return previous;
}

// Takes ownership of the tool in every case. If one with the same id is already on the stack, the
// new one is deleted and the tools above the old one are ended until it is on top again. So a
// caller must not use its pointer afterwards, even when the result is true.
bool CPlotDoc::PushTool(CTool* tool)
{
  int id = tool->GetToolId();
  bool found = false;
  for (auto it = m_tools.rbegin(); it != m_tools.rend(); ++it)
    if ((*it)->GetToolId() == id) {
      found = true;
      break;
    }
  HCURSOR cursor;
  if (found) {
    delete tool;
    while (GetCurrentTool()->GetToolId() != id) {
      // A tool that refuses to end stops the unwinding. Those already popped stay gone, and the
      // refusing tool remains current.
      if (!GetCurrentTool()->CanEnd())
        return false;
      delete PopTool();
    }
    cursor = GetCurrentTool()->GetCursor();
  } else {
    m_tools.push_back(tool);
    cursor = tool->GetCursor();
  }
  SetToolCursor(cursor);
  if (CView* view = g_app.GetCurrentView(true))
    DocumentUi().FocusView(view);
  return true;
}

// Hands the top tool to the caller, who must delete it, and shows the cursor of the tool
// uncovered. Popping the last one leaves the cursor as it is.
CTool* CPlotDoc::PopTool()
{
  if (m_tools.empty() || !m_tools.back())
    InternalError(1791);
  CTool* tool = m_tools.back();
  m_tools.pop_back();
  if (!m_tools.empty())
    SetToolCursor(m_tools.back()->GetCursor());
  return tool;
}

// True only for the digitizer tool, which stays active. The select tool also stays but gives
// false, and any other tool is removed without being asked through CanEnd.
bool CPlotDoc::CancelTool()
{
  CTool* tool = GetCurrentTool();
  if (!tool)
    return false;
  if (tool->GetToolId() == TOOL_DIGITIZER)
    return true;
  if (tool->GetToolId() == TOOL_SELECT)
    return false;
  CurrentDocScope scope(this, nullptr);
  delete PopTool();
  return false;
}

// ---------------------------------------------------------------------------
// Save stack

void CPlotDoc::PushSaveStack(const void* source, int length)
{
  // The bytes go to the current document's stack, not necessarily that of this object. No length
  // is stored with them, so pops must mirror the pushes: after pushing 8 and then 4 bytes, pop 4
  // and then 8. The copy is bytewise, so it suits plain data only.
  CPlotDoc& doc = RequireCurrentPlotDoc();
  // A block that would fill the stack to its last byte is already refused.
  if (length < 0 || doc.m_saveTop + length >= kSaveStackSize)
    InternalError(1677);
  std::memcpy(doc.m_saveStack + doc.m_saveTop, source, static_cast<size_t>(length));
  doc.m_saveTop += length;
}

void CPlotDoc::PopSaveStack(void* target, int length)
{
  CPlotDoc& doc = RequireCurrentPlotDoc();
  // The new top is checked before anything is copied, so a pop larger than the contents leaves the
  // target and the stack unchanged.
  int top = doc.m_saveTop - length;
  if (length < 0 || top < 0)
    InternalError(1688);
  std::memcpy(target, doc.m_saveStack + top, static_cast<size_t>(length));
  doc.m_saveTop = top;
}

// ---------------------------------------------------------------------------
// Styles

void CPlotDoc::MergeLineStyle(const vkc::CLineStyleTable* source, LINEBUNDLE* rec)
{
  // Rewrites the index in rec from the source table to this document's table. The other merge
  // methods do the same for their kind.
  RemapLineStyle(rec, source, &m_lineStyleTable);
}

void CPlotDoc::MergeFillPattern(const vkc::CFillPatternTable* source, FILLBUNDLE* rec)
{
  RemapFillPattern(rec, source, &m_fillPatternTable);
}

int CPlotDoc::MergeFont(const vkc::CFontTable* source, FONTBUNDLE* rec)
{
  int result = RemapFontIndex(rec, source, &m_fontTable);
  // A font left without an index falls back to the document's default font. The returned result is
  // still that of the remapping.
  if (rec->font < 0)
    rec->font = m_defFont.font;
  return result;
}

void CPlotDoc::MergeMarker(const vkc::CFontTable* source, MARKERBUNDLE* rec)
{
  RemapMarkerFont(rec, source, &m_fontTable);
}

// ---------------------------------------------------------------------------
// Current document

CPlotDoc* GetCurrentPlotDoc() { return dynamic_cast<CPlotDoc*>(g_app.GetCurrentDocument()); }

CPlotDoc& RequireCurrentPlotDoc()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    InternalError(__LINE__);
  return *doc;
}

// With a null document the scope changes nothing and restores nothing. Otherwise it remembers the
// forced document together with its view, because forcing the new pair clears the view; scopes
// must therefore end in the reverse order of their start.
OptionalDocScope::OptionalDocScope(CPlotDoc* doc)
    : m_prevDoc(g_app.GetForcedDocument()), m_prevView(g_app.GetForcedView()), m_active(doc != nullptr)
{
  if (doc)
    g_app.SetForcedPair(doc, nullptr);
}

OptionalDocScope::~OptionalDocScope()
{
  if (m_active)
    g_app.SetForcedPair(m_prevDoc, m_prevView);
}

PlotLayer* GetCurrentActiveLayer()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc ? doc->GetActiveLayer() : nullptr;
}

// ---------------------------------------------------------------------------
// The journal's refresh hooks

// The replay loop swaps map-type records and map types back: it runs under
// the records' exclusive lock, so that no drawing thread reads a layer
// half way (the refresh pass after it runs without). The entries write the
// model back under its write scope, which is taken first, for the whole
// loop: a drawing thread reads the model throughout and a layer's record
// inside that, so the two locks are always taken in that order (the other
// order left a drawing and an undo each waiting for the other).
void CPlotDoc::OnUndoReplayBegin()
{
  DocumentUi().ShowSelectionHandles(this, false);
  // Both tests make a second call harmless: a thread that locked the record mutex again while
  // holding it would block itself.
  if (!m_replayWrite)
    m_replayWrite = std::make_unique<CModelWriteScope>();
  if (!m_recordReplayLock.owns_lock())
    m_recordReplayLock = std::unique_lock<std::shared_mutex>(MapRecordMutex());
}

// Releases in the reverse order of taking, and does nothing for a lock not held, so both the
// refresh and the end hook may call it.
void CPlotDoc::ReleaseReplayLocks()
{
  if (m_recordReplayLock.owns_lock())
    m_recordReplayLock.unlock();
  m_replayWrite.reset();
}

// Gives up the record lock alone; the model write scope stays held. The result tells the caller
// whether there is something to resume.
bool CPlotDoc::PauseReplayRecordLock()
{
  if (!m_recordReplayLock.owns_lock())
    return false;
  m_recordReplayLock.unlock();
  return true;
}

// Call only after PauseReplayRecordLock returned true. The write scope is then still held, so the
// order of the two locks is kept, and the lock object still knows its mutex; one that never had a
// mutex would throw here.
void CPlotDoc::ResumeReplayRecordLock()
{
  if (!m_recordReplayLock.owns_lock())
    m_recordReplayLock.lock();
}

void CPlotDoc::OnUndoRefresh(const UndoRefreshFlags& flags)
{
  // The locks go before any view or panel is touched, so that drawing started by the refresh can
  // take them.
  ReleaseReplayLocks();
  CDocumentUi& ui = DocumentUi();
  InvalidateViews(nullptr);
  if (PlotLayer* active = GetActiveLayer()) {
    CDisplayList* list = active->GetDisplayList();
    // GetNextObject moves pos on before the object is deselected. The active layer's selection is
    // dropped object by object, then the list is told that its selection data is out of date.
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      if (obj->IsSelected())
        obj->Deselect(!flags.redraw, false);
    }
    list->MarkSelectionStale();
  }
  ui.StatusSelectionCount(this);
  if (flags.layerChange)
    ui.RefreshLegends(this);
  if (flags.redraw)
    ui.ObjectManagerAttach(this);
  ui.PropertyInspectorRefresh(this);
  ui.LayerTreeChanged(this);
  ui.UndoRefresh(this, flags);
}

void CPlotDoc::OnUndoReplayEnd()
{
  // Does nothing after a refresh that already released the locks, and covers a replay that ends
  // without one.
  ReleaseReplayLocks();
  DocumentUi().ShowSelectionHandles(this, true);
}

void CPlotDoc::OnUndoPaneMarker()
{
  DocumentUi().ActiveLayerChanged(this);
  DocumentUi().LayerTreeChanged(this);
}

// ---------------------------------------------------------------------------
// What display objects ask of their document

int CPlotDoc::GetCoordSystemKind() const
{
  const CProjection& cs = m_mapFrame.coordSystem;
  return cs.IsNone() ? -1 : cs.params.type;
}

void CPlotDoc::GetEllipsoid(double* radius, double* flattening) const
{
  m_mapFrame.coordSystem.GetEllipsoid(radius, flattening);
}

bool CPlotDoc::PageToMap(const GPOINT* src, GPOINT* dst, int n) const
{
  return ::PageToMap(*this, src, dst, n);
}

// Converts in place. A geographic document's map coordinates already are longitude and latitude,
// so they stay as they are; without a coordinate system the result is false and the points are
// untouched. The cast relies on GPOINT and PROJPOINT having the same layout.
bool CPlotDoc::MapToLonLat(GPOINT* points, int n) const
{
  const CProjection& cs = m_mapFrame.coordSystem;
  if (cs.IsNone())
    return false;
  if (cs.IsGeographic())
    return true;
  return cs.Inverse(reinterpret_cast<PROJPOINT*>(points), n) == 1;
}

void CPlotDoc::MapToMetres(GPOINT* points, int n) const
{
  ProjectedToMetres(points, n, m_mapFrame.coordSystem, false);
}

namespace {

// What the measures of areas read of a map document, kept as it was: the
// page and map rectangles and the coordinate system, converting as the
// document's own overrides above do.
class CMeasuringFrame : public CObjectDocument {
 public:
  // Copies the rectangles and the coordinate system by value and keeps no reference to the
  // document, so a later change of the map frame does not alter measures in progress.
  explicit CMeasuringFrame(const CPlotDoc& doc)
      : m_pageMapRect(doc.m_mapFrame.pageMapRect), m_mapRect(doc.m_mapFrame.mapRect),
        m_coordSystem(doc.m_mapFrame.coordSystem)
  {
  }
  int GetCoordSystemKind() const override { return m_coordSystem.IsNone() ? -1 : m_coordSystem.params.type; }
  void GetEllipsoid(double* radius, double* flattening) const override
  {
    m_coordSystem.GetEllipsoid(radius, flattening);
  }
  bool PageToMap(const GPOINT* src, GPOINT* dst, int n) const override
  {
    return PageToMapBetween(m_pageMapRect, m_mapRect, src, dst, n);
  }
  bool MapToLonLat(GPOINT* points, int n) const override
  {
    if (m_coordSystem.IsNone())
      return false;
    if (m_coordSystem.IsGeographic())
      return true;
    return m_coordSystem.Inverse(reinterpret_cast<PROJPOINT*>(points), n) == 1;
  }
  void MapToMetres(GPOINT* points, int n) const override { ProjectedToMetres(points, n, m_coordSystem, false); }

 private:
  GRECT m_pageMapRect, m_mapRect;
  CProjection m_coordSystem;
};

void AppendRect(std::vector<double>* key, const GRECT& r)
{
  key->insert(key->end(), {r.left, r.top, r.right, r.bottom});
}

}  // namespace

std::unique_ptr<const CObjectDocument> CPlotDoc::CopyForMeasures() const
{
  return std::make_unique<CMeasuringFrame>(*this);
}

// Appends the values CMeasuringFrame converts with, in a fixed order and number: 8 for the
// rectangles, 22 for the projection and 14 for the datum. Equal keys thus stand for equal
// conversions. A new projection or datum field that affects the conversion must be added here, or
// two different frames would get the same key.
void CPlotDoc::AppendMeasuresKey(std::vector<double>* key) const
{
  AppendRect(key, m_mapFrame.pageMapRect);
  AppendRect(key, m_mapFrame.mapRect);
  const CProjection& cs = m_mapFrame.coordSystem;
  const ProjectionParams& p = cs.params;
  key->insert(key->end(),
              {double(p.type), p.scale, p.falseEasting, p.falseNorthing, p.centralLat, p.centralLon, p.latOf1stPt,
               p.latOf2ndPt, p.reserved1, p.lonOf1stPt, p.lonOf2ndPt, p.reserved2, p.centralScaleFactor,
               double(p.south), double(p.stateZone), double(p.useAzimuthalForm), p.azimuthDegrees,
               double(p.cartesianCoord), double(p.applyOffset), double(p.ellipsoid), p.majorRadius, p.flattening});
  const DatumParams& d = cs.datum;
  key->insert(key->end(), {double(cs.datumType), double(d.method), double(d.role), double(d.ellipsoid),
                           d.majorRadius, d.flattening, d.pmShift, d.deltaX, d.deltaY, d.deltaZ, d.xRotation,
                           d.yRotation, d.zRotation, d.scaleFactor});
}

double CPlotDoc::GroundDistanceToPage(const GPOINT& pagePoint, double distance) const
{
  // The global function works on the current document, so this one is made current for the call.
  // The forced view is kept only if it shows this document; otherwise the pair would join a view
  // to the wrong document.
  CurrentDocScope scope(const_cast<CPlotDoc*>(this), g_app.GetForcedView() &&
                                                         g_app.GetForcedView()->GetDocument() == this
                                                     ? g_app.GetForcedView()
                                                     : nullptr);
  return ::GroundDistanceToPage(pagePoint, distance);
}

// 0 stands for a base map layer as well as for a list not owned directly by a layer, such as the
// inner list of a composite.
int CPlotDoc::GetLayerMapType(const CDisplayList* list) const
{
  if (!list || list->GetOwnerKind() != DLO_LAYER || !list->GetOwner())
    return 0;
  WORD type = static_cast<const PlotLayer*>(list->GetOwner())->GetMapType();
  return type == MAP_BASE ? 0 : type;
}

bool CPlotDoc::GetMapTypeObjectExtent(DisplayObject* object, RECT* out) const
{
  // Only objects lying directly in a layer's list have such an extent; one inside a composite
  // gives false and leaves out unchanged.
  CDisplayList* list = object ? object->m_pList : nullptr;
  if (!list || list->GetOwnerKind() != DLO_LAYER || !list->GetOwner())
    return false;
  return ::GetMapTypeObjectExtent(object, static_cast<PlotLayer*>(list->GetOwner()), out);
}

CDisplayList* CPlotDoc::GetActiveList() const
{
  PlotLayer* layer = GetActiveLayer();
  return layer ? layer->GetDisplayList() : nullptr;
}

// Walks backwards from the last marked object and removes the regions through the undo journal.
// The position is registered with the list for the whole loop and must be unregistered before the
// local variable goes out of scope.
bool CPlotDoc::RemoveActiveRegions()
{
  PlotLayer* layer = GetActiveLayer();
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return false;
  RECT dirty{0, 0, 0, 0};
  bool any = false;
  POSITION pos = list->FindLastMarked();
  list->AddIterator(&pos, false);
  while (pos) {
    // GetPrev moves pos on before the removal, so the loop does not stand on the entry being taken
    // out; at keeps that entry for the removal.
    POSITION at = pos;
    auto* o = static_cast<DisplayObject*>(list->GetPrev(pos));
    if (!(o->m_flags & DOF_REGION))
      continue;
    // Copied by value because the object leaves the list below while its area is still needed for
    // the redraw.
    const RECT r = o->m_bounds;
    // The first region sets the rectangle outright, so the initial zeros never enter the union.
    if (any)
      RectUnion(&dirty, &r);
    else
      dirty = r;
    any = true;
    UndoableRemoveObject(o, at);
  }
  list->RemoveIterator(&pos);
  // The views are redrawn once for the combined area, and a call that removes nothing does not
  // mark the document as modified.
  if (any) {
    InvalidateViews(&dirty);
    SetModifiedFlag(true);
  }
  return any;
}
