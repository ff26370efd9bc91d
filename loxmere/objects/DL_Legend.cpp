/*
 * Stores, copies, measures and draws a map legend as one object whose parts sit in a private
 * display list. Place in that list carries meaning: the first item is the frame and the second may
 * be the title, so line, fill and rectangle calls look up the frame each time and pass the work
 * on. Serialize converts older records once their items are loaded. What concerns the owning layer
 * goes through one hook table shared by all legends.
 */
#include "objects/DL_Legend.h"

#include <cstring>

#include "afx/Exceptions.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/FrameObjects.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "view/DrawingContexts.h"

IMPLEMENT_SERIAL(DL_Legend, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

LegendObjectHooks g_legendHooks;

// The map types whose legends older files drew without a data-column
// caption.
bool IsClassedKind(WORD mapType)
{
  switch (mapType) {
    case 1081: case 1082: case 1085: case 1088: case 1089: case 1092:
      return true;
    default:
      return false;
  }
}

void LegendInternalError(int line)
{
  g_errFile = "Legend";
  g_errLine = line;
  ReportError(-1);
}

}  // namespace

// Replaces the whole table, null entries included, and returns the earlier one so that it can be
// set again.
LegendObjectHooks SetLegendObjectHooks(const LegendObjectHooks& hooks)
{
  LegendObjectHooks old = g_legendHooks;
  g_legendHooks = hooks;
  return old;
}

DL_Legend::DL_Legend() : DisplayObject(DOK_LEGEND)
{
  InitDefaultLabelFormat(&m_format);
  m_pItems = new CDisplayList(DLO_COMPOSITE, this);
  if (!m_pItems)
    LegendInternalError(111);
}

DL_Legend::~DL_Legend()
{
  delete m_pItems;
  m_pItems = nullptr;
  ReleaseLabelFormat(&m_format);
}

void DL_Legend::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  const int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  if (ar.IsStoring()) {
    ar << m_legendFlags << m_mapType << static_cast<int32_t>(m_nSamples);
    WriteLabelFormat(ar, &m_format);
    ar << static_cast<int32_t>(m_nColumns);
    m_pItems->SerializeObjects(ar, false);
    m_pItems->SetOwner(DLO_COMPOSITE, this);
    return;
  }
  int32_t samples = 3, columns = 1;
  ar >> m_legendFlags >> m_mapType >> samples;
  ReadLabelFormat(ar, &m_format);
  if (version >= 600)
    ar >> columns;
  m_nSamples = samples;
  m_nColumns = columns;
  m_pItems->SerializeObjects(ar, false);
  m_pItems->SetOwner(DLO_COMPOSITE, this);
  // A record of version 400 passes through this conversion and the next; they touch different flag
  // bits, so neither undoes the other.
  if (version < 700 && IsClassedKind(m_mapType))
    m_legendFlags |= 0x2000;
  if (version < 500) {
    m_legendFlags &= ~0x0001;
    // Both branches end with 0x0010 set and 0x0020 clear. Flags 0x0031 are 0x0030 by now, the
    // texts are joined and 0x0010 remains; flags 0x0021 are 0x0020 by now, become 0x0030 and also
    // end as 0x0010.
    if (m_legendFlags & 0x0020) {
      if (m_legendFlags & 0x0010) {
        // The old two-text title: the third item's text joins the second's.
        POSITION pos = m_pItems->GetHeadPosition();
        DisplayObject* second = nullptr;
        DisplayObject* third = nullptr;
        // Passes over the frame. In a list with fewer than three items, second or third stays null
        // and nothing is joined.
        if (pos) m_pItems->GetNextObject(pos);
        if (pos) second = m_pItems->GetNextObject(pos);
        if (pos) third = m_pItems->GetObjectAt(pos);
        if (second && third && second->m_kind == DOK_TEXT && third->m_kind == DOK_TEXT) {
          auto* title = static_cast<DL_Text*>(second);
          title->m_text = CString(std::string(title->m_text.c_str()) + "\r\n" + static_cast<DL_Text*>(third)->m_text.c_str());
          title->RecalcExtent();
          title->ComputeBounds();
          // Deleted once its text has been copied; if it stayed, that text would be drawn twice.
          DeleteDisplayObject(third);
        }
      } else {
        m_legendFlags |= 0x0010;
      }
      m_legendFlags &= ~0x0020;
    }
  }
}

DisplayObject* DL_Legend::Clone(CDisplayList* target)
{
  auto* copy = new DL_Legend;
  CopyBaseTo(copy);
  copy->m_pList = nullptr;
  copy->m_legendFlags = m_legendFlags;
  copy->m_mapType = m_mapType;
  copy->m_nSamples = m_nSamples;
  copy->m_nColumns = m_nColumns;
  CopyLabelFormat(&copy->m_format, &m_format);
  {
    // Keeps the single items out of the undo record; AppendRecorded records the copy as a whole
    // after this scope ends. ID labels are not cloned with the items.
    CUndoSuspendScope suspend;
    // the items find the target's document through the copy while they are
    // cloned, and take their styles into its tables
    copy->m_pList = target;
    for (POSITION pos = m_pItems->GetHeadPosition(); pos;) {
      DisplayObject* item = m_pItems->GetNextObject(pos);
      if (item->IsIDLabel())
        continue;
      item->Clone(copy->m_pItems);
    }
    copy->m_pList = nullptr;
  }
  AppendRecorded(target, copy);
  // Runs after the append, because the hook looks for the layer whose list holds the copy.
  if (g_legendHooks.attachToLayer)
    g_legendHooks.attachToLayer(copy);
  MarkCurrentDocumentModified();
  return copy;
}

int DL_Legend::GetInfoValue(int code, CString& out, double* value)
{
  if (value)
    *value = 0;
  // Codes 5 and 7 are answered by the return value: 2 for a frame, 4 for a text, 0 when the item
  // is missing.
  switch (code) {
    case 5:
      out = "";
      return GetFrame() ? 2 : 0;
    case 7:
      out = "";
      return GetFirstText() ? 4 : 0;
    default:
      return FramedInfoValue(this, code, out, value);
  }
}

void DL_Legend::UpdateBounds(bool a, bool b, bool c, bool d, bool e, bool noUndo)
{
  DisplayObject::UpdateBounds(a, b, c, d, e, noUndo);
  // The old rectangle has to be recorded before it is emptied below.
  if (!noUndo)
    RecordUndoObjectRect(this);
  // Starting from empty makes the union cover the items alone, and leaves the bounds empty when
  // there are no items or no frame.
  RectSetEmpty(&m_bounds);
  if (a) {
    for (POSITION pos = m_pItems->GetHeadPosition(); pos;) {
      DisplayObject* item = m_pItems->GetNextObject(pos);
      item->UpdateBounds(a, b, c, d, e, true);
      RectUnion(&m_bounds, &item->m_bounds);
    }
  } else if (DL_Solid* frame = GetFrame()) {
    frame->UpdateBounds(false, true, false, true, true, false);
    m_bounds = frame->m_bounds;
  }
  m_pItems->MarkExtentStale();
}

DL_Solid* DL_Legend::GetFrame() const
{
  POSITION pos = m_pItems ? m_pItems->GetHeadPosition() : nullptr;
  if (!pos)
    return nullptr;
  DisplayObject* first = m_pItems->GetObjectAt(pos);
  // The cast below depends on this range, so the kinds from DOK_RECT to DOK_CIRCLE must all be
  // solids.
  if (first->m_kind < DOK_RECT || first->m_kind > DOK_CIRCLE) {
    LegendInternalError(505);
    return nullptr;
  }
  return static_cast<DL_Solid*>(first);
}

DL_Text* DL_Legend::GetTitleText() const
{
  POSITION pos = m_pItems ? m_pItems->GetHeadPosition() : nullptr;
  if (!pos)
    return nullptr;
  m_pItems->GetNextObject(pos);
  if (!pos)
    return nullptr;
  DisplayObject* second = m_pItems->GetObjectAt(pos);
  return second->m_kind == DOK_TEXT ? static_cast<DL_Text*>(second) : nullptr;
}

// Searches the whole list, unlike GetTitleText: with a frame, a rectangle and a text it finds the
// third item, where GetTitleText gives null.
DL_Text* DL_Legend::GetFirstText() const
{
  for (POSITION pos = m_pItems ? m_pItems->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* item = m_pItems->GetNextObject(pos);
    if (item->m_kind == DOK_TEXT)
      return static_cast<DL_Text*>(item);
  }
  return nullptr;
}

void DL_Legend::DetachFromLayer()
{
  if (g_legendHooks.detachFromLayer)
    g_legendHooks.detachFromLayer(this);
}

int DL_Legend::GetFrameCorners(GPOINT out[4]) const
{
  GRECT r;
  if (!GetFrameRect(&r))
    return 0;
  return FrameCorners(r, out);
}

bool DL_Legend::GetFrameRect(GRECT* out) const
{
  DL_Solid* frame = GetFrame();
  if (!frame)
    return false;
  *out = frame->m_rect;
  return true;
}

void DL_Legend::EditProperties()
{
  if (g_legendHooks.editProperties)
    g_legendHooks.editProperties(this);
}

bool DL_Legend::SetLineBundle(const LINEBUNDLE* line, WORD mask, bool update)
{
  DL_Solid* frame = GetFrame();
  if (!frame)
    return false;
  // With bit 0x10 the bounds are worked out again after the change, so the legend's old rectangle
  // is recorded before the frame is touched.
  if (mask & 0x10)
    RecordUndoObjectRect(this);
  frame->SetLineBundle(line, mask, update);
  if (mask & 0x10) {
    frame->UpdateBounds(false, true, false, true, true, true);
    m_bounds = frame->m_bounds;
  }
  return true;
}

bool DL_Legend::GetLineBundle(LINEBUNDLE* out) const
{
  DL_Solid* frame = GetFrame();
  return frame ? frame->GetLineBundle(out) : false;
}

bool DL_Legend::SetFillBundle(const FILLBUNDLE* fill, WORD mask)
{
  DL_Solid* frame = GetFrame();
  return frame ? frame->SetFillBundle(fill, mask) : false;
}

bool DL_Legend::GetFillBundle(FILLBUNDLE* out) const
{
  DL_Solid* frame = GetFrame();
  return frame ? frame->GetFillBundle(out) : false;
}

// The pointer leads into the frame item, so it must not outlive that item.
LINEBUNDLE* DL_Legend::LineBundlePtr()
{
  DL_Solid* frame = GetFrame();
  return frame ? &frame->m_line : nullptr;
}

FILLBUNDLE* DL_Legend::FillBundlePtr()
{
  DL_Solid* frame = GetFrame();
  return frame ? &frame->m_fill : nullptr;
}

bool DL_Legend::SetLabelFormat(const LABELFORMAT* format, WORD, bool)
{
  if (!format)
    return false;
  // Undo needs the old bytes, so they are recorded before the copy overwrites them.
  RecordUndoBytes(&m_format, static_cast<int>(sizeof m_format));
  CopyLabelFormat(&m_format, format);
  MarkCurrentDocumentModified();
  return true;
}

bool DL_Legend::GetLabelFormat(LABELFORMAT* out) const
{
  CopyLabelFormat(out, &m_format);
  return true;
}

// True also when there is nothing to draw; a stop gives false and leaves the remaining items
// undrawn.
bool DrawLegend(DL_Legend* legend, CProgressGDC* dc, const RECT* rect)
{
  if (!legend || legend->IsHidden() || !legend->m_pItems)
    return true;
  CDisplayList* items = legend->m_pItems;
  for (POSITION pos = items->GetHeadPosition(); pos;) {
    DisplayObject* item = items->GetNextObject(pos);
    if (!item || item->IsHidden())
      continue;
    // Relies on stored bounds, so they must be current or a visible item may be left out.
    if (rect && !RectsIntersect(&item->m_bounds, rect))
      continue;
    item->Draw(dc);
    if (dc->CallProgress())
      return false;
  }
  return true;
}
