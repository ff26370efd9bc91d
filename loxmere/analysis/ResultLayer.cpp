/*
 * Carries a creating command from its source objects to its finished results. CreationSourceList
 * supplies the source list, CCreationRun opens the undo transaction and settles the target layer,
 * Add counts and names each new object, and End or Cancel closes the run. The run shares one dirty
 * rectangle, which is repainted after the transaction has ended. Layer changes and outline changes
 * belong inside that transaction, so the order of the steps matters.
 */
#include "analysis/ResultLayer.h"

#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectUndo.h"
#include "objects/RecordBlocks.h"

bool GetObjectOutline(DisplayObject* object, std::vector<GPOINT>& points, std::vector<int>& ringCounts,
                      bool applyTransform)
{
  CAutoBuffer pb, cb;
  GPOINT* v = nullptr;
  int rings = 0;
  const int n = object->GetDrawVertices(&v, &rings, &pb, &cb, applyTransform);
  if (n <= 0 || v == nullptr) return false;
  // Copied out because the local buffers are released on return. On failure the caller's vectors
  // keep their earlier content.
  points.assign(v, v + n);
  if (rings > 1 && cb.Get() != nullptr) {
    const int* c = static_cast<const int*>(cb.Get());
    ringCounts.assign(c, c + rings);
  } else {
    // A single ring gets its count here, so callers can loop over ringCounts without a special
    // case.
    ringCounts.assign(1, n);
  }
  return true;
}

CResultLayer::CResultLayer(CPlotDoc* doc, PlotLayer* target) : m_doc(doc), m_layer(target)
{
  if (m_layer == nullptr && m_doc != nullptr) {
    // Read before AddLayer and set again afterwards, so that adding the result layer does not
    // change the active one.
    PlotLayer* active = m_doc->m_layers.GetActiveLayer();
    m_layer = m_doc->m_layers.AddLayer(nullptr, false);
    if (active != nullptr) m_doc->m_layers.SetActiveLayer(active);
    m_created = m_layer != nullptr;
  }
}

CResultLayer::~CResultLayer() = default;

CDisplayList* CResultLayer::List() const { return m_layer ? m_layer->GetDisplayList() : nullptr; }

bool CResultLayer::IsActive() const { return m_doc && m_layer && m_doc->m_layers.GetActiveLayer() == m_layer; }

void CResultLayer::Abandon()
{
  if (m_created && m_doc != nullptr && m_layer != nullptr) {
    m_doc->m_layers.RemoveLayer(m_layer);
    // Cleared so that List() answers null and a second call does nothing; a layer given by the
    // caller is never removed.
    m_layer = nullptr;
    m_created = false;
  }
}

void ReplaceOutlineUndoable(DisplayObject* o, const std::vector<GPOINT>& points, const std::vector<int>& counts)
{
  // Each old state is recorded before it is changed. The object must be an area or a curve, since
  // whatever is not a curve is handled as an area.
  o->RecordUndo();
  if (o->m_kind == DOK_AREA) RecordUndoValue(&static_cast<DL_Area*>(o)->m_pRingCounts);
  if (o->m_pTransform != nullptr) {
    RecordUndoTransform(o);
    // The new points are already page coordinates; the old transform would move them a second
    // time.
    o->m_pTransform->SetIdentity();
  }
  RecordUndoObjectRect(o);
  GPOINT* v = CopyRecordBlock(points.data(), static_cast<int>(points.size()));
  if (o->m_kind == DOK_CURVE) {
    static_cast<DL_Curve*>(o)->SetVertices(v, static_cast<int>(points.size()));
  } else {
    // An area of one ring is stored without a count block; only two or more rings get one.
    int* rc = counts.size() >= 2 ? CopyRecordBlock(counts.data(), static_cast<int>(counts.size())) : nullptr;
    static_cast<DL_Area*>(o)->SetVertices(v, static_cast<int>(points.size()), rc, static_cast<WORD>(counts.size()));
  }
  o->UpdateBounds(false, false, true, true, true, true);
}

void RetireSource(DisplayObject* object, bool keep, RECT* dirty)
{
  if (keep) {
    object->Deselect(false, false);
    return;
  }
  CDisplayList* list = object->m_pList;
  object->RemoveUndoable(dirty, list ? list->FindObject(object) : nullptr);
}

bool RefuseLockedLayer(PlotLayer* layer) { return layer != nullptr && layer->WarnIfLocked(); }

CDisplayList* CreationSourceList(PlotLayer* target, CPlotDoc** doc)
{
  *doc = nullptr;
  // Checked first, so a refusal leaves *doc null. A null target passes, as it stands for a layer
  // still to be made.
  if (RefuseLockedLayer(target)) return nullptr;
  *doc = GetCurrentPlotDoc();
  PlotLayer* active = *doc ? (*doc)->GetActiveLayer() : nullptr;
  return active ? active->GetDisplayList() : nullptr;
}

// The members are initialised in the order of their declaration: BeginUndo must come before
// m_result, so that a newly added layer falls inside the transaction.
CCreationRun::CCreationRun(CPlotDoc* doc, PlotLayer* target, const SetOpIdOptions& ids)
    : m_doc(doc), m_open(BeginUndo(7312)), m_result(doc, target), m_ids(ids)
{
  if (CDisplayList* list = Target()) m_tail = list->GetTailPosition();
}

CCreationRun::~CCreationRun()
{
  if (m_open) EndUndo(false);  // an exception ended the run
}

void CCreationRun::Add(DisplayObject* object, const std::vector<DisplayObject*>& sources, const char* combineLead)
{
  if (object == nullptr) return;
  // Only counts the object and does not put it in a list. Cancel deletes what follows m_tail, so
  // callers must append their objects to the target list.
  ++m_made;
  if (!m_result.IsActive()) object->Deselect(false, false);
  m_ids.Assign(object, sources, combineLead);
}

bool CCreationRun::End(CDisplayList* sourceList, bool keepNewLayer)
{
  if (sourceList != nullptr) sourceList->MarkSelectionStale();
  // Must come before EndUndo, so that the removal of the layer is still part of the open
  // transaction.
  if (m_made == 0 && !keepNewLayer) m_result.Abandon();
  if (m_made > 0 && m_doc != nullptr) {
    // The thematic layers computed from the objects made or taken away.
    PlotLayer* active = m_doc->GetActiveLayer();
    m_doc->RefreshAffectedLayers(m_result.Layer(), false, false, false, &m_dirty, false, false, false, false);
    // Sources may have been taken from the active layer, so it is refreshed too unless it is the
    // result layer itself.
    if (active != nullptr && active != m_result.Layer())
      m_doc->RefreshAffectedLayers(active, false, false, false, &m_dirty, false, false, false, false);
  }
  if (m_open) {
    EndUndo(m_made > 0);
    m_open = false;
  }
  if (m_doc != nullptr && !IsRectEmpty(&m_dirty)) m_doc->InvalidateViews(&m_dirty);
  return m_made > 0;
}

void CCreationRun::Cancel(CDisplayList* sourceList)
{
  if (sourceList != nullptr) sourceList->MarkSelectionStale();
  if (m_made > 0)
    if (CDisplayList* list = Target()) list->DeleteObjectsAfter(m_tail);
  m_made = 0;
  m_result.Abandon();
  if (m_open) {
    EndUndo(false);
    // Tells the destructor that the transaction is already closed.
    m_open = false;
  }
  if (m_doc != nullptr && !IsRectEmpty(&m_dirty)) m_doc->InvalidateViews(&m_dirty);
}
