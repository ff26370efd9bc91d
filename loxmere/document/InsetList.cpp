#include "document/InsetList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Globals.h"
#include "document/ClipPolygon.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "view/DrawingContexts.h"

namespace {

InsetChangeHook g_insetChange = nullptr;
InsetClickHook g_insetClick = nullptr;

void Notify(const InsetList* list)
{
  if (g_insetChange)
    g_insetChange(list);
}

// The frame's fields, both bundles and its own transform.
void CopyFrame(const DL_Solid& from, DL_Solid& to)
{
  from.CopyBaseTo(&to);
  to.m_pList = nullptr;
  if (!from.m_pTransform && to.m_pTransform) {
    delete to.m_pTransform;
    to.m_pTransform = nullptr;
  }
  to.m_options = from.m_options;
  to.m_line.CopyFields(from.m_line);
  to.m_fill.CopyFields(from.m_fill);
  to.m_rect = from.m_rect;
  to.m_corner = from.m_corner;
  to.m_value = from.m_value;
  to.m_centroid = from.m_centroid;
  to.m_length = from.m_length;
  to.m_area = from.m_area;
  to.m_idNumber = from.m_idNumber;
}

void JoinRect(RECT* acc, const RECT& r)
{
  if (r.left > r.right || r.top > r.bottom)
    return;
  if (acc->left > acc->right)
    *acc = r;
  else
    RectUnion(acc, &r);
}

RECT RoundedBounds(const GPOINT* p, int n)
{
  double l = p[0].x, t = p[0].y, r = p[0].x, b = p[0].y;
  for (int i = 1; i < n; ++i) {
    l = std::min(l, p[i].x);
    r = std::max(r, p[i].x);
    t = std::min(t, p[i].y);
    b = std::max(b, p[i].y);
  }
  return RECT{static_cast<LONG>(std::lround(l)), static_cast<LONG>(std::lround(t)),
              static_cast<LONG>(std::lround(r)), static_cast<LONG>(std::lround(b))};
}

// The drawing context's transform with m applied first, for a scope.
class DcTransformScope {
 public:
  DcTransformScope(CProgressGDC* dc, const CAffine2D& m) : m_dc(dc)
  {
    m_dc->PushCTM();
    IMAXFORM xf{m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
    m_dc->SetCTM(&xf, 1);
  }
  ~DcTransformScope() { m_dc->PopCTM(); }
  DcTransformScope(const DcTransformScope&) = delete;
  DcTransformScope& operator=(const DcTransformScope&) = delete;

 private:
  CProgressGDC* m_dc;
};

}  // namespace

InsetChangeHook SetInsetChangeHook(InsetChangeHook hook)
{
  InsetChangeHook old = g_insetChange;
  g_insetChange = hook;
  return old;
}

InsetClickHook SetInsetClickHook(InsetClickHook hook)
{
  InsetClickHook old = g_insetClick;
  g_insetClick = hook;
  return old;
}

bool RunInsetClick(CPlotDoc* doc, const GPOINT& page)
{
  return g_insetClick && doc && !doc->m_insets.insets.empty() && g_insetClick(doc, page);
}

// ---------------------------------------------------------------------------
// One inset

InsetRecord::InsetRecord() : frame(DOK_RECT)
{
  frame.m_fill.fgColor = 0xFFFFFF;
  frame.m_fill.pattern = vkc::FP_SOLID;
  frame.m_flags |= kInsetFrameFlag;
}

InsetRecord::InsetRecord(const InsetRecord& other) : frame(DOK_RECT) { Assign(other); }

InsetRecord& InsetRecord::operator=(const InsetRecord& other)
{
  if (this != &other)
    Assign(other);
  return *this;
}

void InsetRecord::Assign(const InsetRecord& other)
{
  CopyFrame(other.frame, frame);
  flags = other.flags;
  contentTransform = other.contentTransform;
  zoom = other.zoom;
  origin = other.origin;
  name = other.name;
  layers = other.layers;
}

void InsetRecord::SetName(const char* text) { name = text ? text : ""; }

bool InsetRecord::SetVisible(bool visible, bool notify)
{
  if (IsVisible() == visible)
    return false;
  flags ^= INSET_VISIBLE;
  if (notify)
    Notify(nullptr);
  return true;
}

void InsetRecord::SetSelected(bool selected)
{
  flags = selected ? (flags | INSET_SELECTED) : (flags & ~DWORD(INSET_SELECTED));
}

void InsetRecord::SetExpanded(bool expanded)
{
  flags = expanded ? (flags | INSET_EXPANDED) : (flags & ~DWORD(INSET_EXPANDED));
}

bool InsetRecord::ContainsLayer(const PlotLayer* layer) const
{
  return std::find(layers.begin(), layers.end(), layer) != layers.end();
}

bool InsetRecord::FrameContains(const GPOINT& page) const
{
  // The box's outline on the page, without any document matrix.
  GPOINT* outline = nullptr;
  const int n = frame.GetOutline(&outline);
  if (n <= 0)
    return false;
  if (frame.m_pTransform)
    frame.m_pTransform->TransformPoints(outline, outline, n);
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const GPOINT& a = outline[i];
    const GPOINT& b = outline[j];
    if ((a.y > page.y) != (b.y > page.y) && page.x < (b.x - a.x) * (page.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  std::free(outline);
  return inside;
}

RECT InsetRecord::ContentToPage(const RECT& r) const
{
  GPOINT c[2] = {{static_cast<double>(r.left), static_cast<double>(r.top)},
                 {static_cast<double>(r.right), static_cast<double>(r.bottom)}};
  contentTransform.TransformPoints(c, c, 2);
  return RoundedBounds(c, 2);
}

void InsetRecord::AddAffectedArea(RECT* acc) const
{
  const RECT& box = FrameBounds();
  JoinRect(acc, box);
  CAffine2D inverse;
  if (!contentTransform.Invert(&inverse))
    return;
  GPOINT c[2] = {{static_cast<double>(box.left), static_cast<double>(box.top)},
                 {static_cast<double>(box.right), static_cast<double>(box.bottom)}};
  inverse.TransformPoints(c, c, 2);
  JoinRect(acc, RoundedBounds(c, 2));
}

bool InsetRecord::Draw(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool selectedOnly, bool isActive) const
{
  if (!IsVisible())
    return true;
  if (!clip || RectsIntersect(&frame.m_bounds, clip)) {
    // The frame is drawn from a copy, so that a drawing thread never
    // changes the record (the active inset's dotted red outline included).
    DL_Solid box(DOK_RECT);
    CopyFrame(frame, box);
    if (isActive)
      vkc::InitLineBundle(&box.m_line, 0xFF0000, 2, 0);
    box.Draw(dc);
  }
  if (layers.empty())
    return true;
  // Everything inside is clipped to the box and drawn through the content
  // transform.
  ClipPolygon region;
  bool any = false;
  const CAffine2D* t = frame.m_pTransform;
  if (frame.m_kind == DOK_RECT && (!t || (t->m12 == 0 && t->m21 == 0))) {
    // An upright rectangle: its bounds are the clip.
    const RECT& b = frame.m_bounds;
    any = region.ApplyRect(dc, GRECT{static_cast<double>(b.left), static_cast<double>(b.top),
                                     static_cast<double>(b.right), static_cast<double>(b.bottom)});
  } else {
    GPOINT* outline = nullptr;
    const int n = frame.GetOutline(&outline);
    if (n <= 0)
      return true;
    if (t)
      t->TransformPoints(outline, outline, n);
    any = region.ApplyPoints(dc, outline, n);
    std::free(outline);
  }
  RECT bounds;
  if (!any || !region.GetBounds(&bounds))
    return true;
  // Only what falls in the part of the box being drawn is looked at: the
  // rest would be clipped away.
  if (clip) {
    bounds.left = std::max(bounds.left, std::min(clip->left, clip->right));
    bounds.top = std::max(bounds.top, std::min(clip->top, clip->bottom));
    bounds.right = std::min(bounds.right, std::max(clip->left, clip->right));
    bounds.bottom = std::min(bounds.bottom, std::max(clip->top, clip->bottom));
    if (bounds.left > bounds.right || bounds.top > bounds.bottom)
      return true;
  }
  CAffine2D inverse;
  if (!contentTransform.Invert(&inverse))
    return true;
  GPOINT c[4] = {{static_cast<double>(bounds.left), static_cast<double>(bounds.top)},
                 {static_cast<double>(bounds.right), static_cast<double>(bounds.top)},
                 {static_cast<double>(bounds.right), static_cast<double>(bounds.bottom)},
                 {static_cast<double>(bounds.left), static_cast<double>(bounds.bottom)}};
  inverse.TransformPoints(c, c, 4);
  const RECT source = RoundedBounds(c, 4);
  DcTransformScope transform(dc, contentTransform);
  const DocDrawHooks& hooks = GetDocDrawHooks();
  if (doc && doc->m_mapFrame.GraticuleShown() && hooks.drawGraticule) {
    PlotLayer* graticule = doc->m_layers.GetGraticuleLayer();
    if (graticule && ContainsLayer(graticule) &&
        !hooks.drawGraticule(doc, dc, &source, 0, (doc->m_mapFrame.graticule.Flags & 0x100) ? 2 : 3))
      return false;
  }
  for (PlotLayer* layer : layers) {
    if (!layer || (doc && !doc->m_layers.Contains(layer)))
      continue;
    if (!DrawLayer(layer, dc, &source, selectedOnly, this))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The list

void InsetList::Clear()
{
  insets.clear();
  activeIndex = -1;
}

InsetRecord* InsetList::GetActive()
{
  return activeIndex >= 0 && activeIndex < GetCount() ? &insets[static_cast<size_t>(activeIndex)] : nullptr;
}

const InsetRecord* InsetList::GetActive() const
{
  return activeIndex >= 0 && activeIndex < GetCount() ? &insets[static_cast<size_t>(activeIndex)] : nullptr;
}

void InsetList::SetActive(int index)
{
  activeIndex = index >= 0 && index < GetCount() ? index : -1;
  Notify(this);
}

int InsetList::CountSelected() const
{
  return static_cast<int>(std::count_if(insets.begin(), insets.end(), [](const InsetRecord& r) {
    return r.IsSelected();
  }));
}

int InsetList::FirstSelected() const
{
  for (int i = 0; i < GetCount(); ++i)
    if (insets[static_cast<size_t>(i)].IsSelected())
      return i;
  return -1;
}

int InsetList::IndexOf(const InsetRecord* record) const
{
  for (int i = 0; i < GetCount(); ++i)
    if (&insets[static_cast<size_t>(i)] == record)
      return i;
  return -1;
}

int InsetList::CountTreeRows() const
{
  int rows = 0;
  for (const InsetRecord& r : insets)
    rows += 1 + (r.IsExpanded() ? static_cast<int>(r.layers.size()) : 0);
  return rows;
}

void InsetList::SetAllSelected(bool selected)
{
  for (InsetRecord& r : insets)
    r.SetSelected(selected);
}

RECT InsetList::GetFramesBounds() const
{
  RECT r;
  RectSetEmpty(&r);
  for (const InsetRecord& inset : insets)
    JoinRect(&r, inset.FrameBounds());
  return r;
}

int InsetList::HitTest(const GPOINT& page) const
{
  int hit = -1;
  for (int i = 0; i < GetCount(); ++i)
    if (insets[static_cast<size_t>(i)].FrameContains(page))
      hit = i;
  return hit;
}

bool InsetList::DrawAll(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool selectedOnly) const
{
  bool ok = true;
  for (int i = 0; i < GetCount(); ++i)
    if (!insets[static_cast<size_t>(i)].Draw(doc, dc, clip, selectedOnly, i == activeIndex))
      ok = false;
  return ok;
}

bool InsetList::SetVisibility(CPlotDoc* doc, bool visible, bool selectedOnly)
{
  RECT area;
  RectSetEmpty(&area);
  bool any = false;
  for (InsetRecord& r : insets) {
    if (selectedOnly && !r.IsSelected())
      continue;
    if (r.SetVisible(visible, false)) {
      r.AddAffectedArea(&area);
      any = true;
    }
  }
  if (any && doc) {
    doc->InvalidateViews(&area);
    doc->SetModifiedFlag(TRUE);
  }
  return any;
}

bool InsetList::ToggleVisibility(CPlotDoc* doc, bool selectedOnly)
{
  RECT area;
  RectSetEmpty(&area);
  bool any = false;
  for (InsetRecord& r : insets) {
    if (selectedOnly && !r.IsSelected())
      continue;
    r.SetVisible(!r.IsVisible(), false);
    r.AddAffectedArea(&area);
    any = true;
  }
  if (any && doc) {
    doc->InvalidateViews(&area);
    doc->SetModifiedFlag(TRUE);
  }
  return any;
}

int InsetList::DeleteSelected(CPlotDoc* doc, int* focus)
{
  if (focus)
    *focus = -1;
  // An active inset that stays keeps being the active one wherever it
  // moves; when it goes, the active index stays where it was, within the
  // insets left.
  InsetRecord* active = GetActive();
  const bool activeGoes = active && active->IsSelected();
  if (active && !activeGoes)
    active->flags |= INSET_ACTIVE_MARK;
  const int activeWas = activeIndex;
  RECT area;
  RectSetEmpty(&area);
  int deleted = 0, last = -1;
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (!insets[static_cast<size_t>(i)].IsSelected())
      continue;
    insets[static_cast<size_t>(i)].AddAffectedArea(&area);
    insets.erase(insets.begin() + i);
    last = i;
    ++deleted;
  }
  activeIndex = activeGoes ? std::min(activeWas, GetCount() - 1) : -1;
  ResolveActiveMarker();
  if (deleted) {
    if (focus)
      *focus = std::min(std::max(last - 1, 0), GetCount() - 1);
    if (doc) {
      doc->InvalidateViews(&area);
      doc->SetModifiedFlag(TRUE);
    }
    Notify(this);
  }
  return deleted;
}

void InsetList::ResolveActiveMarker()
{
  for (int i = 0; i < GetCount(); ++i) {
    InsetRecord& r = insets[static_cast<size_t>(i)];
    if (r.flags & INSET_ACTIVE_MARK) {
      r.flags &= ~DWORD(INSET_ACTIVE_MARK);
      activeIndex = i;
    }
  }
}

int InsetList::MoveSelectedForward()
{
  if (InsetRecord* a = GetActive())
    a->flags |= INSET_ACTIVE_MARK;
  int moved = 0;
  for (int i = GetCount() - 2; i >= 0; --i)
    if (insets[static_cast<size_t>(i)].IsSelected() && !insets[static_cast<size_t>(i) + 1].IsSelected()) {
      std::swap(insets[static_cast<size_t>(i)], insets[static_cast<size_t>(i) + 1]);
      ++moved;
    }
  ResolveActiveMarker();
  return moved;
}

int InsetList::MoveSelectedBackward()
{
  if (InsetRecord* a = GetActive())
    a->flags |= INSET_ACTIVE_MARK;
  int moved = 0;
  for (int j = 1; j < GetCount(); ++j)
    if (insets[static_cast<size_t>(j)].IsSelected() && !insets[static_cast<size_t>(j) - 1].IsSelected()) {
      std::swap(insets[static_cast<size_t>(j)], insets[static_cast<size_t>(j) - 1]);
      ++moved;
    }
  ResolveActiveMarker();
  return moved;
}

int InsetList::MoveSelectedTo(int position)
{
  if (InsetRecord* a = GetActive())
    a->flags |= INSET_ACTIVE_MARK;
  std::vector<InsetRecord> taken;
  for (int i = GetCount() - 1; i >= 0; --i)
    if (insets[static_cast<size_t>(i)].IsSelected()) {
      taken.insert(taken.begin(), insets[static_cast<size_t>(i)]);
      insets.erase(insets.begin() + i);
      if (i < position)
        --position;
    }
  position = std::clamp(position, 0, GetCount());
  insets.insert(insets.begin() + position, taken.begin(), taken.end());
  ResolveActiveMarker();
  return static_cast<int>(taken.size());
}

void InsetList::SyncLayers(const CLayerList* list)
{
  for (InsetRecord& inset : insets) {
    std::vector<PlotLayer*>& refs = inset.layers;
    for (int i = static_cast<int>(refs.size()) - 1; i >= 0; --i)
      if (!list || !list->Contains(refs[static_cast<size_t>(i)]))
        refs.erase(refs.begin() + i);
    if (refs.size() < 2)
      continue;
    std::vector<PlotLayer*> sorted;
    for (PlotLayer* layer : refs) {
      auto at = std::find_if(sorted.begin(), sorted.end(),
                             [&](PlotLayer* placed) {
                               // (IsBefore(a, b) answers whether b comes first.)
                               return list->IsBefore(placed, layer, false);
                             });
      sorted.insert(at, layer);
    }
    refs = std::move(sorted);
  }
}

int FindInsetByName(const InsetList& list, const char* name)
{
  for (int i = 0; i < list.GetCount(); ++i)
    if (std::strcmp(list.insets[static_cast<size_t>(i)].name.GetString(), name ? name : "") == 0)
      return i;
  return -1;
}

CString NextInsetName(const InsetList& list)
{
  int number = list.GetCount();
  for (const InsetRecord& r : list.insets) {
    const char* text = r.name.GetString();
    if (std::strncmp(text, "Inset ", 6) == 0)
      number = std::max(number, std::atoi(text + 6));
  }
  char out[32];
  std::snprintf(out, sizeof out, "Inset %d", number + 1);
  return CString(out);
}

int CreateInset(CPlotDoc* doc, const char* name, double zoom, POINT origin, int zoomMarginLogical)
{
  InsetList& list = doc->m_insets;
  const CString chosen = name && *name ? CString(name) : NextInsetName(list);
  if (CDisplayList* active = doc->GetActiveLayer() ? doc->GetActiveLayer()->GetDisplayList() : nullptr)
    active->DeselectAll(false, false);
  list.insets.emplace_back();
  const int index = list.GetCount() - 1;
  // The bounds of every layer without the insets.
  doc->ComputeBounds(false, false, true, true, true, true, true, true);
  RECT b = doc->m_mapFrame.bounds;
  GRECT source;
  if (b.left < b.right) {
    source = GRECT{static_cast<double>(b.left), static_cast<double>(b.top), static_cast<double>(b.right),
                   static_cast<double>(b.bottom)};
  } else {
    const RECT& page = doc->m_pageRect;
    const LONG dx = (page.right - page.left) / 10, dy = (page.bottom - page.top) / 10;
    source = GRECT{static_cast<double>(page.left + dx), static_cast<double>(page.top + dy),
                   static_cast<double>(page.right - dx), static_cast<double>(page.bottom - dy)};
  }
  InsetRecord& inset = list.insets[static_cast<size_t>(index)];
  inset.frame.m_rect = source;
  inset.zoom = zoom;
  inset.origin = origin;
  inset.frame.m_bounds = RECT{static_cast<LONG>(source.left), static_cast<LONG>(source.top),
                              static_cast<LONG>(source.right), static_cast<LONG>(source.bottom)};
  // The box: the lower-left quarter, its smaller side at least two inches.
  const double L = source.left, T = source.top, R = source.right, B = source.bottom;
  GRECT box{L, B - 0.25 * (B - T), L + 0.25 * (R - L), B};
  const double w = box.right - box.left, h = box.bottom - box.top;
  const double inch = g_logPerInch;
  if (h > 0 && w > 0) {
    const double e = w / h;
    if (e > 1) {
      if (h / inch < 2) {
        box.top = B - 2 * inch;
        box.right = L + e * 2 * inch;
      }
    } else if (w / inch < 2) {
      box.right = L + 2 * inch;
      box.top = B - 2 * inch / e;
    }
  }
  CAffine2D m;
  RectToRectTransform(source, box, &m);
  *inset.frame.EnsureTransform() = m;
  GPOINT c[2] = {{source.left, source.top}, {source.right, source.bottom}};
  m.TransformPoints(c, c, 2);
  inset.frame.m_bounds = RoundedBounds(c, 2);
  // The map fills the box less half the zoom margin on each side.
  RECT outward{static_cast<LONG>(std::floor(box.left)), static_cast<LONG>(std::floor(box.top)),
               static_cast<LONG>(std::ceil(box.right)), static_cast<LONG>(std::ceil(box.bottom))};
  const int half = zoomMarginLogical / 2;
  const GRECT inner{static_cast<double>(outward.left + half), static_cast<double>(outward.top + half),
                    static_cast<double>(outward.right - half), static_cast<double>(outward.bottom - half)};
  RectToRectTransform(source, inner, &inset.contentTransform);
  inset.SetName(chosen.GetString());
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
    if (PlotLayer* layer = doc->m_layers.GetNextLayer(pos))
      inset.layers.push_back(layer);
  Notify(&list);
  doc->InvalidateViews(nullptr);
  return index;
}

void SerializeInsetFrame(CArchive& ar, InsetRecord& inset)
{
  inset.frame.Serialize(ar);
  if (ar.IsLoading()) {
    inset.frame.m_kind = DOK_RECT;
    inset.frame.m_pList = nullptr;
  }
}
