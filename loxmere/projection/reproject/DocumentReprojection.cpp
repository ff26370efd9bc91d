// Reprojection of map documents: extents, the object walk, the conversion
// of each kind and the undoable change of the document's projection.
#include "reproject/DocumentReprojection.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "data/ImportCoordinates.h"
#include "document/DocumentUi.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/LayerUndo.h"
#include "document/MergeDocument.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/GeometryBuffers.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "objects/PerimeterWork.h"
#include "projection/DatumConverter.h"
#include "projection/reproject/BitmapProjection.h"
#include "zoride/zoride.h"

static_assert(sizeof(GPOINT) == sizeof(PROJPOINT), "map points and library points share their layout");

namespace {

constexpr int kStringProjection = 7334;
constexpr int kMsgLibraryFailed = 5286;
constexpr double kPi = 3.14159265358979323846;

PROJPOINT* Lib(GPOINT* p) { return reinterpret_cast<PROJPOINT*>(p); }

// Runs work(begin, end, worker) over 0..count in slices on several threads
// (one for small counts); workers: the number of threads it may use. The
// caller's thread takes part and waits for the rest. The work touches only
// what its own slice owns: objects' own fields, the worker's own results.
constexpr int kSlice = 256;

// The processors this thread may run on (a program started on some of the
// machine's processors keeps to them).
int UsableProcessors()
{
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(1, CPU_COUNT(&set));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int WorkerCount(int count) { return std::max(1, std::min({UsableProcessors(), 8, count / (4 * kSlice)})); }

template <class F>
void ParallelFor(int count, int workers, F&& work)
{
  std::atomic<int> next{0};
  auto run = [&](int worker) {
    for (;;) {
      const int begin = next.fetch_add(kSlice);
      if (begin >= count)
        return;
      work(begin, std::min(count, begin + kSlice), worker);
    }
  };
  std::vector<std::thread> threads;
  for (int w = 1; w < workers; ++w)
    threads.emplace_back(run, w);
  run(0);
  for (std::thread& t : threads)
    t.join();
}

bool IsUnset(const GPOINT& p) { return p.x == DBL_MAX || p.y == DBL_MAX; }

// The kinds the conversions walk over (labels come with their owners).
bool TakesPart(const DisplayObject* obj)
{
  switch (obj->m_kind) {
    case DOK_LEGEND:
    case DOK_SCALE:
    case DOK_PID:
    case DOK_SID:
      return false;
    case DOK_BITMAP:
      return g_projectBitmap;
    default:
      return obj->m_kind < DOK_COUNT;
  }
}

// Kinds that count for the extents: labels too.
bool CountsForExtent(const DisplayObject* obj)
{
  if (obj->m_kind == DOK_PID || obj->m_kind == DOK_SID)
    return true;
  return TakesPart(obj);
}

bool HasOwnTransform(const DisplayObject* obj) { return obj->m_pTransform && !obj->m_pTransform->IsIdentity(); }

// Calls f(obj) for every object of every layer, the layer active meanwhile;
// a removal during the walk moves the registered position on. f returns
// false to stop; the walk's result is then false.
template <class F>
bool WalkObjects(CPlotDoc& doc, F&& f)
{
  CLayerList& layers = doc.m_layers;
  for (POSITION lp = layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = layers.GetNextLayer(lp);
    if (!layer)
      continue;
    CDisplayList* list = layer->GetDisplayList();
    if (!list)
      continue;
    ActiveLayerScope active(&layers, layer);
    POSITION pos = list->GetHeadPosition();
    list->AddIterator(&pos, true);
    bool ok = true;
    try {
      while (pos && ok) {
        DisplayObject* obj = list->GetNextObject(pos);
        if (obj)
          ok = f(obj);
      }
    } catch (...) {
      list->RemoveIterator(&pos);
      throw;
    }
    list->RemoveIterator(&pos);
    if (!ok)
      return false;
  }
  return true;
}

// The points of an object for the extent walks, in page coordinates, through
// its own transform: vertices, the outline of bitmaps (their frame when
// forceFrame, else their mask's visible area), the corners of the bounds of
// points, texts and labels.
class ExtentPoints {
 public:
  explicit ExtentPoints(bool forceFrame) : m_forceFrame(forceFrame) {}
  ~ExtentPoints() { std::free(m_buffer); }
  int Get(DisplayObject* obj, GPOINT** out)
  {
    if (obj->m_kind == DOK_BITMAP) {
      const auto* b = dynamic_cast<const DL_Bitmap*>(obj);
      const int n = b ? GetBitmapOutline(b, m_forceFrame, &m_outline, &m_rings) : 0;
      if (n > 0) {
        *out = m_outline.data();
        return n;
      }
    }
    if (!m_buffer) {
      m_capacity = 50;
      m_buffer = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * m_capacity));
      if (!m_buffer)
        return 0;
    }
    switch (obj->m_kind) {
      case DOK_POINT:
      case DOK_TEXT:
      case DOK_PID:
      case DOK_SID: {
        const RECT& b = obj->m_bounds;
        m_buffer[0] = {double(b.left), double(b.top)};
        m_buffer[1] = {double(b.right), double(b.bottom)};
        *out = m_buffer;
        return 2;
      }
      default:
        return GetObjectVertices(obj, &m_buffer, &m_capacity, out);
    }
  }

 private:
  GPOINT* m_buffer = nullptr;
  int m_capacity = 0;
  bool m_forceFrame;
  std::vector<GPOINT> m_outline;
  std::vector<int> m_rings;
};

// The working copy of an object's points.
class WorkBuffer {
 public:
  bool Reserve(int n)
  {
    try {
      if (static_cast<int>(m_points.size()) < n)
        m_points.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  GPOINT* Data() { return m_points.data(); }
  bool Copy(const GPOINT* src, int n)
  {
    if (!Reserve(n))
      return false;
    std::memcpy(m_points.data(), src, sizeof(GPOINT) * static_cast<size_t>(n));
    return true;
  }

 private:
  std::vector<GPOINT> m_points;
};

// A step on map points: 1, 0 (some unset) or -1.
int Inverse(const CProjection& p, GPOINT* pts, int n) { return p.IsProjected() ? p.Inverse(Lib(pts), n) : 1; }
int Forward(const CProjection& p, GPOINT* pts, int n) { return p.IsProjected() ? p.Forward(Lib(pts), n) : 1; }
int Shift(CDatumConverter* datum, GPOINT* pts, int n)
{
  return datum && datum->HasDatumShift() ? datum->Convert(Lib(pts), n) : 1;
}

void Normalise(GRECT* r)
{
  if (r->IsEmptyFlipped())
    return;
  if (r->top < r->bottom)
    std::swap(r->top, r->bottom);
  if (r->left > r->right)
    std::swap(r->left, r->right);
}

bool HasArea(const GRECT& r)
{
  return !r.IsEmptyFlipped() && r.right != r.left && r.top != r.bottom;
}

// The two corners of the map rectangle through the source inverse, the
// datum shift and the target forward.
bool FrameExtents(const CPlotDoc& doc, const CProjection& source, CDatumConverter* datum,
                  const CProjection& target, GRECT* geoRect, GRECT* targetRect)
{
  const GRECT& m = doc.m_mapFrame.mapRect;
  PROJPOINT corners[2] = {{m.left, m.top}, {m.right, m.bottom}};
  GRECT geo;
  GRECT tgt;
  if (!TransformExtent(source, datum && datum->HasDatumShift() ? datum : nullptr, corners, 2, target, &tgt,
                       &geo))
    return false;
  *geoRect = geo;
  *targetRect = tgt;
  Normalise(geoRect);
  Normalise(targetRect);
  return true;
}

// The linear mapping of the document: its two rectangles and the transform
// records of the map-to-page direction.
struct Mapping {
  WORD flags;
  RECT bounds;
  GRECT pageMapRect;
  GRECT mapRect;
  GPOINT pageOrigin;
  GPOINT mapOrigin;
  GPOINT scale;
  GPOINT pendingRescale;

  static Mapping Of(const CPlotDoc& doc)
  {
    const MapFrameRecord& f = doc.m_mapFrame;
    return {f.flags, f.bounds, f.pageMapRect, f.mapRect, doc.m_pageOrigin, doc.m_mapOrigin,
            doc.m_mapToPageScale, doc.m_pendingRescale};
  }
  void Restore(CPlotDoc& doc) const
  {
    MapFrameRecord& f = doc.m_mapFrame;
    f.flags = flags;
    f.bounds = bounds;
    f.pageMapRect = pageMapRect;
    f.mapRect = mapRect;
    doc.m_pageOrigin = pageOrigin;
    doc.m_mapOrigin = mapOrigin;
    doc.m_mapToPageScale = scale;
    doc.m_pendingRescale = pendingRescale;
  }
  // Page -> map under these rectangles; unset points pass through.
  void PageToMap(const GPOINT* src, GPOINT* dst, int n) const
  {
    const GRECT& p = pageMapRect;
    const GRECT& m = mapRect;
    const double pw = p.right - p.left;
    const double ph = p.bottom - p.top;
    for (int i = 0; i < n; ++i) {
      const GPOINT s = src[i];
      if (IsUnset(s)) {
        dst[i] = s;
        continue;
      }
      dst[i].x = pw != 0 ? m.left + (m.right - m.left) * (s.x - p.left) / pw : 0;
      dst[i].y = ph != 0 ? m.top + (m.bottom - m.top) * (s.y - p.top) / ph : 0;
    }
  }
  // Map -> page through the transform records; unset points pass through.
  void MapToPage(const GPOINT* src, GPOINT* dst, int n) const
  {
    for (int i = 0; i < n; ++i) {
      const GPOINT s = src[i];
      if (IsUnset(s))
        dst[i] = s;
      else
        dst[i] = GPOINT{pageOrigin.x + scale.x * (s.x - mapOrigin.x), pageOrigin.y + scale.y * (s.y - mapOrigin.y)};
    }
  }
};

// What the extent walk of a change already converted, kept for the object
// walks: per area or curve without an own transform whose every vertex
// converted, its vertices in longitude/latitude (after the datum shift) and
// in the target system.
struct ExtentCache {
  struct Entry {
    std::vector<GPOINT> geo;
    std::vector<GPOINT> target;
  };
  bool keepGeo = false;
  std::vector<Entry> entries;
  std::unordered_map<const DisplayObject*, size_t> index;

  // The converted map points of an object for a walk (0 geographic, 1
  // target), null when there are none.
  const std::vector<GPOINT>* Find(const DisplayObject* obj, int which) const
  {
    auto it = index.find(obj);
    if (it == index.end())
      return nullptr;
    const std::vector<GPOINT>& v = which == 0 ? entries[it->second].geo : entries[it->second].target;
    return v.empty() ? nullptr : &v;
  }
};

// One walk's conversion of page points: old page -> map, the steps, map ->
// new page.
struct Conversion {
  const ExtentCache* cache = nullptr;  // points the extent walk converted
  int cached = 0;                      // which of them: 0 geographic, 1 target
  Mapping from;
  Mapping to;
  const CProjection* inverse = nullptr;  // run when projected
  CDatumConverter* datum = nullptr;
  const CProjection* forward = nullptr;  // run when projected
  bool* removed = nullptr;

  // 1, 0 (some points unset: DBL_MAX) or -1.
  int Run(GPOINT* pts, int n) const
  {
    from.PageToMap(pts, pts, n);
    int result = 1;
    if (inverse) {
      const int r = Inverse(*inverse, pts, n);
      if (r < 0)
        return -1;
      result = std::min(result, r);
    }
    {
      const int r = Shift(datum, pts, n);
      if (r < 0)
        return -1;
      result = std::min(result, r);
    }
    if (forward) {
      const int r = Forward(*forward, pts, n);
      if (r < 0)
        return -1;
      result = std::min(result, r);
    }
    to.MapToPage(pts, pts, n);
    return result;
  }
};

// The transform slot of an object as it was: undo gives the object its
// transform back, or none when it had none (a missing transform is stored
// differently from an identity one).
struct TransformSlotData {
  BYTE had;
  CAffine2D value;
};

// Undo entries that keep one value about a target: replay records the
// present value first (what redo needs), then restores the recorded one.
template <class Target, class T, bool (*Record)(Target*), void (*Restore)(Target*, const T&)>
bool ReplayValue(int code, void* target, void* data)
{
  if (code != 1)
    return true;
  auto* t = static_cast<Target*>(target);
  T recorded;
  std::memcpy(&recorded, data, sizeof recorded);
  if (CanRecordUndo() && !Record(t))
    return false;
  Restore(t, recorded);
  return true;
}

template <class T>
bool RecordValue(void* target, const T& value, UndoCallback replay)
{
  if (!CanRecordUndo())
    return false;
  void* room = RecordUndoCallback(target, static_cast<int>(sizeof(T)), replay);
  if (!room)
    return false;
  std::memcpy(room, &value, sizeof value);
  return true;
}

void RestoreTransformSlot(DisplayObject* obj, const TransformSlotData& recorded)
{
  if (recorded.had) {
    *obj->EnsureTransform() = recorded.value;
  } else {
    delete obj->m_pTransform;
    obj->m_pTransform = nullptr;
  }
  obj->UpdateBounds(true, true, false, true, true, true);
}

bool RecordUndoTransformSlot(DisplayObject* obj)
{
  const TransformSlotData now{static_cast<BYTE>(obj->m_pTransform ? 1 : 0),
                              obj->m_pTransform ? *obj->m_pTransform : kIdentityAffine};
  return RecordValue(obj, now, ReplayValue<DisplayObject, TransformSlotData, RecordUndoTransformSlot, RestoreTransformSlot>);
}

// The cache flags of a display list are stored with it: undo puts them back
// as they were, making a cache it declares fresh fresh again.
void RestoreListState(CDisplayList* list, const DWORD& recorded)
{
  list->MarkStale();
  RECT r;
  if (!(recorded & DLS_EXTENT_STALE))
    list->GetBounds(&r, false, true, true, true);
  if (!(recorded & DLS_SELECTION_STALE))
    list->GetSelectedCount();
  list->m_state = recorded;
}

bool RecordListState(CDisplayList* list)
{
  return RecordValue(list, list->m_state, ReplayValue<CDisplayList, DWORD, RecordListState, RestoreListState>);
}

// [0, 2 pi) of a direction; dx = 0 gives 3 pi / 2 downwards, else pi / 2.
double DirectionAngle(double dx, double dy)
{
  if (dx == 0)
    return dy < 0 ? 1.5 * kPi : 0.5 * kPi;
  double a = std::atan2(dy, dx);
  if (a < 0)
    a += 2 * kPi;
  return a;
}

// A framed object's (a text's, a label's) three reference points (its
// middle and a step an eighth of its frame up and left, through its own
// transform) taken through the conversion. Reads the object only, so the
// labels' steps can be taken on several threads before the walk.
struct FramedStep {
  const DisplayObject* obj = nullptr;  // whose step; null: none taken
  int result = 0;                      // the conversion's result
  GPOINT oldCentre{0, 0};
  double refLength = 0;
  GPOINT pts[3] = {};
};

FramedStep TakeFramedStep(const DisplayObject* obj, const Conversion& conversion)
{
  GRECT frame;
  if (!obj->GetFrameRect(&frame)) {
    const RECT& b = obj->m_bounds;
    frame = GRECT{double(b.left), double(b.top), double(b.right), double(b.bottom)};
  }
  const double w = frame.right - frame.left;
  const double h = frame.bottom - frame.top;
  const GPOINT m{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
  GPOINT ref[3] = {m, {m.x - w / 8, m.y - h / 8}, {m.x, m.y - h / 8}};
  FramedStep step;
  step.obj = obj;
  step.refLength = std::fabs(w / 8);
  if (HasOwnTransform(obj)) {
    obj->m_pTransform->TransformPoints(ref, ref, 3);
    step.refLength = std::hypot(ref[2].x - ref[1].x, ref[2].y - ref[1].y);
  }
  step.oldCentre = ref[0];
  for (int i = 0; i < 3; ++i)
    step.pts[i] = ref[i];
  step.result = conversion.Run(step.pts, 3);
  return step;
}

// The steps of an object's identifier labels taken before the walk.
struct LabelSteps {
  FramedStep pid;
  FramedStep sid;
};

class ObjectConverter {
 public:
  ObjectConverter(const Conversion& conversion, CStatusGauge* gauge, int total)
      : m_conv(conversion), m_gauge(gauge), m_total(total)
  {
  }
  bool Reserve(int n) { return m_work.Reserve(std::max(n, 3)); }

  // False: the library failed (or a bitmap could not be rendered).
  // prepared: the result of a conversion of the vertices done before (2:
  // none), with its points when some are unset.
  // labels: the steps of the object's labels when taken before.
  bool Convert(DisplayObject* obj, int prepared = 2, std::vector<GPOINT>* points = nullptr,
               const LabelSteps* labels = nullptr)
  {
    bool ok;
    if (obj->m_kind == DOK_BITMAP)
      ok = ConvertBitmap(obj);
    else if (prepared != 2)
      ok = FinishBoundary(obj, prepared, points);
    else if (obj->IsBoundaryObject())
      ok = ConvertBoundary(obj);
    else
      ok = ConvertFramed(obj);
    if (!ok)
      return false;
    // The labels after their owner (the owner may have gone meanwhile).
    if (obj->m_pList) {
      if (DL_Text* pid = obj->GetPIDLabel(); pid && !ConvertFramed(pid, labels ? &labels->pid : nullptr))
        return false;
      if (DL_Text* sid = obj->GetSIDLabel(); sid && !ConvertFramed(sid, labels ? &labels->sid : nullptr))
        return false;
    }
    ++m_done;
    // Esc, where the gauge offers it, stops the walk (the caller takes
    // back what was converted).
    if (m_gauge && m_total > 0 && !m_gauge->Step(m_done, m_total, std::max(1, m_total / 100)))
      return false;
    return true;
  }

 private:
  bool Removed(int result, DisplayObject* obj)
  {
    if (result == 0 && obj->m_kind != DOK_BITMAP && m_conv.removed)
      *m_conv.removed = true;
    return result == 0;
  }

  bool FinishBoundary(DisplayObject* obj, int result, std::vector<GPOINT>* points)
  {
    if (result < 0)
      return false;
    if (Removed(result, obj)) {
      GPOINT* p = points->data();
      int n = static_cast<int>(points->size());
      obj->DropUnplottableVertices(&p, &n);
      std::vector<GPOINT>().swap(*points);
      return true;
    }
    obj->UpdateBounds(true, true, true, false, true, true);
    return true;
  }

  bool ConvertBoundary(DisplayObject* obj)
  {
    if (HasOwnTransform(obj))
      obj->SetTransform(&kIdentityAffine, 2, 1.0, true, true);
    GPOINT* v = nullptr;
    int n = obj->GetVertices(&v);
    if (n <= 0 || !v)
      return true;
    if (!m_work.Copy(v, n)) {
      ReportError(5001);
      return false;
    }
    GPOINT* pts = m_work.Data();
    const int r = m_conv.Run(pts, n);
    if (r < 0)
      return false;
    if (Removed(r, obj)) {
      obj->DropUnplottableVertices(&pts, &n);
      return true;
    }
    GPOINT* own = nullptr;
    obj->GetVertices(&own);
    std::memcpy(own, pts, sizeof(GPOINT) * static_cast<size_t>(n));
    // The measures wait for the document's new system (ChangeMapProjection
    // measures every object once at the end).
    obj->UpdateBounds(true, true, true, false, true, true);
    return true;
  }

  // taken: the object's step when taken before the walk (used only when it
  // is this object's).
  bool ConvertFramed(DisplayObject* obj, const FramedStep* taken = nullptr)
  {
    const FramedStep framed = taken && taken->obj == obj ? *taken : TakeFramedStep(obj, m_conv);
    const double refLength = framed.refLength;
    const GPOINT oldCentre = framed.oldCentre;
    GPOINT pts[3] = {framed.pts[0], framed.pts[1], framed.pts[2]};
    const int r = framed.result;
    if (r < 0)
      return false;
    if (Removed(r, obj)) {
      GPOINT* p = pts;
      int n = 3;
      if (!obj->DropUnplottableVertices(&p, &n))
        return true;
    }
    const double dx = pts[2].x - pts[1].x;
    const double dy = pts[2].y - pts[1].y;
    double a = obj->m_kind == DOK_POINT ? 0.0 : DirectionAngle(dx, dy);
    double rotation = 0;
    if (obj->m_pTransform)
      obj->m_pTransform->Decompose(nullptr, nullptr, &rotation, nullptr);
    const bool text = obj->m_kind == DOK_TEXT || obj->IsIDLabel();
    if (text && a > kPi / 2 && a < 1.5 * kPi)
      a += kPi;
    const double newLength = std::hypot(dx, dy);
    const double s = newLength == 0 || refLength == 0 ? 1.0 : newLength / refLength;
    const GPOINT newCentre = pts[0];
    if (newCentre == oldCentre && s == 1.0 && a - rotation == 0)
      return true;
    RecordUndoTransformSlot(obj);
    CAffine2D step = kIdentityAffine;
    step.Translate(-oldCentre.x, -oldCentre.y);
    step.Scale(s, s);
    step.Rotate(a - rotation);
    step.Translate(newCentre.x, newCentre.y);
    obj->EnsureTransform()->MultiplyInPlace(step);
    if (text && s != 1.0)
      static_cast<DL_Text*>(obj)->ScaleFontSize(s);
    obj->UpdateBounds(true, true, false, true, true, true);
    return true;
  }

  bool ConvertBitmap(DisplayObject* obj)
  {
    GPOINT corners[4];
    int n = obj->GetFrameCorners(corners);
    if (n <= 0)
      return true;
    GPOINT pts[2] = {corners[0], corners[n > 2 ? 2 : n - 1]};
    if (obj->m_pTransform)
      obj->m_pTransform->TransformPoints(pts, pts, 2);
    GPOINT moved[2] = {pts[0], pts[1]};
    const int r = m_conv.Run(moved, 2);
    if (r < 0)
      return false;
    if (r == 1 && std::fabs(moved[0].x - pts[0].x) <= 1e-5 && std::fabs(moved[0].y - pts[0].y) <= 1e-5 &&
        std::fabs(moved[1].x - pts[1].x) <= 1e-5 && std::fabs(moved[1].y - pts[1].y) <= 1e-5)
      return true;
    ReprojectionHooks& hooks = GetReprojectionHooks();
    if (!hooks.reprojectBitmap)
      return true;
    auto convert = [](GPOINT* p, int count, void* context) {
      return static_cast<const Conversion*>(context)->Run(p, count);
    };
    const int result = hooks.reprojectBitmap(obj, convert, const_cast<Conversion*>(&m_conv));
    if (result < 0)
      return false;
    if (result == 0) {
      UndoableRemoveObject(obj, nullptr);
      MarkCurrentDocumentModified();
      return false;
    }
    return true;
  }

  const Conversion& m_conv;
  CStatusGauge* m_gauge;
  int m_total;
  int m_done = 0;
  WorkBuffer m_work;
};

// The new mapping for newMapRect, fitted to the page (or into pageRect); the
// rectangles stay those of the old one until the walk is done.
bool FitNewMapping(CPlotDoc& doc, const GRECT& newMapRect, const GRECT* pageRect, bool latLon)
{
  const WORD flags = doc.m_mapFrame.flags;
  const GRECT oldPage = doc.m_mapFrame.pageMapRect;
  const GRECT oldMap = doc.m_mapFrame.mapRect;
  doc.m_mapFrame.flags |= MFF_PLACED;
  const bool ok = ComputeMapToPageTransform(&newMapRect, pageRect, nullptr, nullptr, latLon, true);
  doc.m_mapFrame.flags = flags;
  doc.m_mapFrame.pageMapRect = oldPage;
  doc.m_mapFrame.mapRect = oldMap;
  return ok;
}

void InstallMapRect(CPlotDoc& doc, const GRECT& newMapRect)
{
  doc.m_mapFrame.mapRect = newMapRect;
  doc.m_mapFrame.pageMapRect = MapRectPageImage(newMapRect);
}

// The largest vertex count of the objects of the document's layers, at
// least 3.
int LargestVertexCount(CPlotDoc& doc)
{
  int maxPoints = 3;
  CModelReadScope read;
  for (POSITION lp = doc.m_layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = doc.m_layers.GetNextLayer(lp);
    if (CDisplayList* list = layer ? layer->GetDisplayList() : nullptr)
      for (POSITION p = list->GetHeadPosition(); p;)
        maxPoints = std::max(maxPoints, list->GetNextObject(p)->GetVertexCount());
  }
  return maxPoints;
}

int CountObjects(CPlotDoc& doc)
{
  int n = 0;
  for (POSITION lp = doc.m_layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = doc.m_layers.GetNextLayer(lp);
    if (CDisplayList* list = layer ? layer->GetDisplayList() : nullptr)
      for (POSITION p = list->GetHeadPosition(); p;)
        if (TakesPart(list->GetNextObject(p)))
          ++n;
  }
  return n;
}

// The objects a walk converts, in walk order.
std::vector<DisplayObject*> CollectObjects(CPlotDoc& doc, bool (*takes)(const DisplayObject*))
{
  std::vector<DisplayObject*> objects;
  WalkObjects(doc, [&](DisplayObject* obj) {
    if (takes(obj))
      objects.push_back(obj);
    return true;
  });
  return objects;
}

// Areas and curves without an own transform convert their vertices alone:
// that part runs on several threads first, each object into its own block
// (the undo step holds copies). What follows (bounds, removals, labels, the
// other kinds) runs in walk order.
struct Prepared {
  int result = 2;  // 2 not prepared, else the conversion's result
  std::vector<GPOINT> points;  // the converted points when some are unset
  LabelSteps labels;           // the steps of its identifier labels
};

// A label whose step is taken before the walk: an identifier label.
const DL_Text* StepLabel(const DL_Text* label, int kind) { return label && label->m_kind == kind ? label : nullptr; }

bool Preparable(const DisplayObject* obj) { return obj->IsBoundaryObject() && !HasOwnTransform(obj); }

std::vector<Prepared> PrepareBoundaries(const std::vector<DisplayObject*>& objects, const Conversion& conversion)
{
  std::vector<Prepared> prepared(objects.size());
  const int count = static_cast<int>(objects.size());
  ParallelFor(count, WorkerCount(count), [&](int begin, int end, int) {
    std::vector<GPOINT> work;
    for (int i = begin; i < end; ++i) {
      DisplayObject* obj = objects[static_cast<size_t>(i)];
      Prepared& p = prepared[static_cast<size_t>(i)];
      if (obj->m_kind != DOK_BITMAP) {
        if (const DL_Text* pid = StepLabel(obj->GetPIDLabel(), DOK_PID))
          p.labels.pid = TakeFramedStep(pid, conversion);
        if (const DL_Text* sid = StepLabel(obj->GetSIDLabel(), DOK_SID))
          p.labels.sid = TakeFramedStep(sid, conversion);
      }
      if (!Preparable(obj))
        continue;
      GPOINT* v = nullptr;
      const int n = obj->GetVertices(&v);
      if (n <= 0 || !v)
        continue;
      if (const std::vector<GPOINT>* done = conversion.cache ? conversion.cache->Find(obj, conversion.cached) : nullptr;
          done && static_cast<int>(done->size()) == n) {
        conversion.to.MapToPage(done->data(), v, n);
        p.result = 1;
        continue;
      }
      try {
        work.assign(v, v + n);
      } catch (const std::bad_alloc&) {
        continue;  // converted in walk order instead
      }
      p.result = conversion.Run(work.data(), n);
      if (p.result == 1)
        std::memcpy(v, work.data(), sizeof(GPOINT) * static_cast<size_t>(n));
      else if (p.result == 0)
        p.points.swap(work);
    }
  });
  return prepared;
}

// measuredAfter: every object is measured again once the walk is done.
bool WalkAndConvert(CPlotDoc& doc, const Conversion& conversion, int count, int maxPoints, CStatusGauge* gauge,
                    bool measuredAfter = false)
{
  ObjectConverter converter(conversion, gauge, count);
  if (!converter.Reserve(std::max(maxPoints, 3))) {
    ReportError(5001);
    return false;
  }
  CModelWriteScope write;
  const std::vector<DisplayObject*> objects = CollectObjects(doc, TakesPart);
  if (!measuredAfter) {
    // measures still waiting are taken from the vertices before they move
    std::vector<DL_Area*> areas;
    for (DisplayObject* obj : objects)
      if (obj->m_kind == DOK_AREA)
        areas.push_back(static_cast<DL_Area*>(obj));
    DL_Area::SettleMeasures(areas);
  }
  std::vector<Prepared> prepared = PrepareBoundaries(objects, conversion);
  CLayerList& layers = doc.m_layers;
  for (size_t i = 0; i < objects.size(); ++i) {
    DisplayObject* obj = objects[i];
    CDisplayList* list = obj->m_pList;
    PlotLayer* layer = list && list->GetOwnerKind() == DLO_LAYER ? static_cast<PlotLayer*>(list->GetOwner()) : nullptr;
    ActiveLayerScope active(layer ? &layers : nullptr, layer);
    if (!converter.Convert(obj, prepared[i].result, &prepared[i].points, &prepared[i].labels))
      return false;
  }
  return true;
}

// Removes the unset points of a polygon's vertices in place (count
// updated); whether any remain.
bool CompactPolygon(PolygonRecord& polygon)
{
  int n = polygon.count;
  const bool any = RemoveUnsetPoints(Lib(polygon.points), &n);
  polygon.count = n;
  return any;
}

void PolygonBounds(PolygonRecord& polygon)
{
  GRECT b = kEmptyGRect;
  for (int i = 0; i < polygon.count; ++i)
    b.ExtendByPoint(polygon.points[i]);
  if (polygon.count > 0)
    polygon.bounds = b;
}

// Lengths and areas of every object in the document's present system.
// An area without a transform of its own keeps its measures waiting on a
// copy of the document's frame as it is now (taken when first read, they
// are what measuring it here gives); the other areas are measured on
// several threads (each writes its own measures); curves and the rest
// through their bounds update, in walk order.
void MeasureObjects(CPlotDoc& doc)
{
  CModelWriteScope write;
  std::vector<DisplayObject*> objects =
      CollectObjects(doc, [](const DisplayObject* obj) { return obj->IsBoundaryObject(); });
  const CDueMeasures* due = nullptr;
  {
    CObjectDrawScope drawing(&doc);
    double a = 0, f = 0;
    GetMeasuringEllipsoid(&a, &f);
    CPerimeterWork frames(0);
    due = frames.DueMeasures(doc, a, f);
  }
  std::vector<DL_Area*> all, areas;
  for (DisplayObject* obj : objects)
    if (obj->m_kind == DOK_AREA) {
      auto* a = static_cast<DL_Area*>(obj);
      all.push_back(a);
      if (due && !a->m_pTransform && a->m_pVertices && a->m_nVertices > 0)
        a->LeaveMeasuresDue(due);
      else
        areas.push_back(a);
    } else {
      obj->UpdateBounds(false, false, false, true, false, true);
    }
  const int count = static_cast<int>(areas.size());
  ParallelFor(count, WorkerCount(count), [&](int begin, int end, int) {
    CObjectDrawScope drawing(&doc);
    for (int i = begin; i < end; ++i) {
      DL_Area* a = areas[static_cast<size_t>(i)];
      CAutoBuffer pb, cb;
      GPOINT* pts = nullptr;
      int* counts = nullptr;
      const int n = a->DrawnVertices(&pts, &counts, &pb, &cb);
      a->DropDueMeasures();
      a->MeasureTransformed(pts, n, counts, &a->m_length, &a->m_area, &a->m_clockwise);
    }
  });
  for (DL_Area* a : all)
    a->MarkExtentStale();
}

}  // namespace

ReprojectionHooks& GetReprojectionHooks()
{
  static ReprojectionHooks hooks;
  return hooks;
}

bool ComputeDocumentExtent(const CProjection& projection, GRECT* geoRect, GRECT* mapRect, int* count,
                           int* maxPoints, bool* removed)
{
  CPlotDoc& doc = RequireCurrentPlotDoc();
  geoRect->SetEmptyFlipped();
  mapRect->SetEmptyFlipped();
  *count = 0;
  *maxPoints = 3;
  const Mapping mapping = Mapping::Of(doc);
  ExtentPoints source(true);
  WorkBuffer work;
  bool failed = false;
  CModelReadScope read;
  WalkObjects(doc, [&](DisplayObject* obj) {
    if (!CountsForExtent(obj))
      return true;
    GPOINT* v = nullptr;
    int n = source.Get(obj, &v);
    if (n <= 0)
      return true;
    *maxPoints = std::max(*maxPoints, obj->GetVertexCount());
    *maxPoints = std::max(*maxPoints, n);
    if (!work.Copy(v, n)) {
      ReportError(5001);
      failed = true;
      return false;
    }
    GPOINT* p = work.Data();
    mapping.PageToMap(p, p, n);
    mapRect->ExtendByPointsFlipped(p, n);
    if (projection.IsProjected()) {
      const int r = projection.Inverse(Lib(p), n);
      if (r < 0) {
        failed = true;
        return false;
      }
      if (r == 0) {
        if (obj->m_kind != DOK_BITMAP)
          *removed = true;
        if (!RemoveUnsetPoints(Lib(p), &n))
          return true;
      }
    }
    geoRect->ExtendByPointsFlipped(p, n);
    ++*count;
    return true;
  });
  if (failed)
    return false;
  if (!projection.IsProjected() && !mapRect->IsEmptyFlipped())
    *geoRect = *mapRect;
  if (*count == 0) {
    const GRECT& m = doc.m_mapFrame.mapRect;
    if (!projection.IsProjected()) {
      *mapRect = *geoRect = m;
    } else {
      *mapRect = m;
      PROJPOINT corners[2] = {{m.left, m.top}, {m.right, m.bottom}};
      GRECT geo;
      if (!TransformExtent(projection, nullptr, corners, 2, projection, nullptr, &geo))
        return false;
      *geoRect = geo;
    }
  }
  Normalise(geoRect);
  Normalise(mapRect);
  return true;
}

namespace {

bool ComputeExtents(const CProjection& source, const CProjection& target, CDatumConverter* datum, GRECT* geoRect,
                    GRECT* targetRect, int* count, int* maxPoints, bool* removed, bool frameOnly, ExtentCache* cache);
bool ConvertObjects(const CProjection& projection, bool toGeographic, CDatumConverter* datum,
                    const GRECT& newMapRect, int count, int maxPoints, bool* removed, CStatusGauge* gauge,
                    bool frameOnly, const ExtentCache* cache, int cached, bool measuredAfter = false);

}  // namespace

bool ComputeReprojectedExtents(const CProjection& source, const CProjection& target, CDatumConverter* datum,
                               GRECT* geoRect, GRECT* targetRect, int* count, int* maxPoints, bool* removed,
                               bool frameOnly)
{
  return ComputeExtents(source, target, datum, geoRect, targetRect, count, maxPoints, removed, frameOnly, nullptr);
}

bool ReprojectObjects(const CProjection& projection, bool toGeographic, CDatumConverter* datum,
                      const GRECT& newMapRect, int count, int maxPoints, bool* removed, CStatusGauge* gauge,
                      bool frameOnly)
{
  return ConvertObjects(projection, toGeographic, datum, newMapRect, count, maxPoints, removed, gauge, frameOnly,
                        nullptr, 0);
}

namespace {

bool ComputeExtents(const CProjection& source, const CProjection& target, CDatumConverter* datum, GRECT* geoRect,
                    GRECT* targetRect, int* count, int* maxPoints, bool* removed, bool frameOnly, ExtentCache* cache)
{
  CPlotDoc& doc = RequireCurrentPlotDoc();
  geoRect->SetEmptyFlipped();
  targetRect->SetEmptyFlipped();
  *count = 0;
  *maxPoints = 3;
  const Mapping mapping = Mapping::Of(doc);
  bool failed = false;
  if (!frameOnly) {
    // Objects are read only: slices of them on several threads, each with
    // rectangles of its own, joined in the end.
    struct Part {
      GRECT geo = kEmptyGRectFlipped;
      GRECT target = kEmptyGRectFlipped;
      int count = 0;
      int maxPoints = 3;
      bool removed = false;
      bool failed = false;
      bool noMemory = false;
    };
    CModelReadScope read;
    const std::vector<DisplayObject*> objects = CollectObjects(doc, CountsForExtent);
    const int total = static_cast<int>(objects.size());
    const int workers = WorkerCount(total);
    if (cache)
      cache->entries.resize(objects.size());
    std::vector<Part> parts(static_cast<size_t>(workers));
    std::atomic<bool> stop{false};
    ParallelFor(total, workers, [&](int begin, int end, int worker) {
      Part& part = parts[static_cast<size_t>(worker)];
      ExtentPoints points(false);
      WorkBuffer work;
      for (int i = begin; i < end && !stop.load(std::memory_order_relaxed); ++i) {
        DisplayObject* obj = objects[static_cast<size_t>(i)];
        GPOINT* v = nullptr;
        int n = points.Get(obj, &v);
        if (n <= 0)
          continue;
        part.maxPoints = std::max({part.maxPoints, obj->GetVertexCount(), n});
        if (!work.Copy(v, n)) {
          part.noMemory = part.failed = true;
          stop = true;
          return;
        }
        GPOINT* p = work.Data();
        mapping.PageToMap(p, p, n);
        auto step = [&](int r) {
          if (r < 0) {
            part.failed = true;
            stop = true;
            return false;
          }
          if (r == 0) {
            if (obj->m_kind != DOK_BITMAP)
              part.removed = true;
            if (!RemoveUnsetPoints(Lib(p), &n))
              return false;
          }
          return true;
        };
        const bool keep = cache && Preparable(obj) && n == obj->GetVertexCount();
        bool whole = true;
        auto stepKept = [&](int r) {
          whole = whole && r == 1;
          return step(r);
        };
        if (!stepKept(Inverse(source, p, n)) || !stepKept(Shift(datum, p, n)))
          continue;
        part.geo.ExtendByPointsFlipped(p, n);
        ExtentCache::Entry* entry = keep && whole ? &cache->entries[static_cast<size_t>(i)] : nullptr;
        try {
          if (entry && cache->keepGeo)
            entry->geo.assign(p, p + n);
        } catch (const std::bad_alloc&) {
          entry = nullptr;
        }
        if (!stepKept(Forward(target, p, n)))
          continue;
        part.target.ExtendByPointsFlipped(p, n);
        ++part.count;
        try {
          if (entry && whole)
            entry->target.assign(p, p + n);
          else if (entry)
            entry->geo.clear();
        } catch (const std::bad_alloc&) {
          entry->geo.clear();
        }
      }
    });
    bool noMemory = false;
    for (const Part& part : parts) {
      failed = failed || part.failed;
      noMemory = noMemory || part.noMemory;
      *removed = *removed || part.removed;
      *count += part.count;
      *maxPoints = std::max(*maxPoints, part.maxPoints);
      if (!part.geo.IsEmptyFlipped())
        geoRect->UnionFlipped(part.geo);
      if (!part.target.IsEmptyFlipped())
        targetRect->UnionFlipped(part.target);
    }
    if (noMemory)
      ReportError(5001);
    if (cache && !failed)
      for (size_t i = 0; i < objects.size(); ++i)
        if (!cache->entries[i].target.empty() || !cache->entries[i].geo.empty())
          cache->index.emplace(objects[i], i);
  }
  if (failed)
    return false;
  if (frameOnly || *count == 0 || !HasArea(*geoRect) || !HasArea(*targetRect))
    return FrameExtents(doc, source, datum, target, geoRect, targetRect);
  Normalise(geoRect);
  Normalise(targetRect);
  return true;
}

bool ConvertObjects(const CProjection& projection, bool toGeographic, CDatumConverter* datum,
                    const GRECT& newMapRect, int count, int maxPoints, bool* removed, CStatusGauge* gauge,
                    bool frameOnly, const ExtentCache* cache, int cached, bool measuredAfter)
{
  CPlotDoc& doc = RequireCurrentPlotDoc();
  const Mapping old = Mapping::Of(doc);
  if (!FitNewMapping(doc, newMapRect, nullptr, toGeographic)) {
    old.Restore(doc);
    return false;
  }
  if (!frameOnly) {
    Conversion conversion;
    conversion.from = old;
    conversion.to = Mapping::Of(doc);
    conversion.inverse = projection.IsProjected() && toGeographic ? &projection : nullptr;
    conversion.forward = projection.IsProjected() && !toGeographic ? &projection : nullptr;
    conversion.datum = datum;
    conversion.removed = removed;
    conversion.cache = cache;
    conversion.cached = cached;
    if (!WalkAndConvert(doc, conversion, count, maxPoints, gauge, measuredAfter)) {
      old.Restore(doc);
      return false;
    }
  }
  InstallMapRect(doc, newMapRect);
  return true;
}

}  // namespace

bool ReprojectDocument(const CProjection& source, const CProjection& target, CDatumConverter* datum,
                       const GRECT& newMapRect, const GRECT* pageRect, bool* removed, CStatusGauge* gauge)
{
  CPlotDoc& doc = RequireCurrentPlotDoc();
  const Mapping old = Mapping::Of(doc);
  if (!FitNewMapping(doc, newMapRect, pageRect, target.IsGeographic())) {
    old.Restore(doc);
    return false;
  }
  Conversion conversion;
  conversion.from = old;
  conversion.to = Mapping::Of(doc);
  conversion.inverse = source.IsProjected() ? &source : nullptr;
  conversion.forward = target.IsProjected() ? &target : nullptr;
  conversion.datum = datum;
  conversion.removed = removed;
  if (!WalkAndConvert(doc, conversion, CountObjects(doc), LargestVertexCount(doc), gauge, true)) {
    old.Restore(doc);
    return false;
  }
  InstallMapRect(doc, newMapRect);
  // The measures in the target system, which the caller gives the document.
  const CProjection kept = doc.m_mapFrame.coordSystem;
  {
    CUndoSuspendScope suspend;
    doc.m_mapFrame.coordSystem = target;
    MeasureObjects(doc);
    doc.m_mapFrame.coordSystem = kept;
  }
  return true;
}

bool ProjectMergedLayers(CPlotDoc* target, const std::vector<PlotLayer*>& copies, const CPlotDoc& source,
                         CDatumConverter* datum, const GRECT* refitExtent, bool* removed)
{
  if (!target)
    return false;
  CurrentDocScope current(target, nullptr);
  CPlotDoc& doc = *target;
  CLayerList& layers = doc.m_layers;
  const Mapping old = Mapping::Of(doc);
  // With a refit the target's transform is fitted to the combined extent
  // first; the copies are placed by the transform the target ends with.
  if (refitExtent && !FitNewMapping(doc, *refitExtent, nullptr, doc.m_mapFrame.coordSystem.IsGeographic())) {
    old.Restore(doc);
    return false;
  }
  auto isCopy = [&copies](const PlotLayer* l) { return std::find(copies.begin(), copies.end(), l) != copies.end(); };
  // Only the given layers stay in the list while their objects are walked;
  // the others go back in their order before them.
  auto walkOnly = [&](bool copiesOnly, auto&& work) {
    std::vector<PlotLayer*> all;
    for (POSITION pos = layers.GetHeadPosition(); pos;)
      all.push_back(layers.GetNextLayer(pos));
    {
      CModelWriteScope write;
      layers.CObList::RemoveAll();
      for (PlotLayer* l : all)
        if (isCopy(l) == copiesOnly)
          layers.CObList::AddTail(l);
    }
    bool ok = false;
    try {
      ok = work();
    } catch (...) {
      CModelWriteScope write;
      layers.CObList::RemoveAll();
      for (PlotLayer* l : all)
        layers.CObList::AddTail(l);
      throw;
    }
    CModelWriteScope write;
    layers.CObList::RemoveAll();
    for (PlotLayer* l : all)
      layers.CObList::AddTail(l);
    return ok;
  };

  CProjection from(source.m_mapFrame.coordSystem);
  CProjection to(doc.m_mapFrame.coordSystem);
  // One system (or none in either): the copies are only placed again, from
  // the source's frame into the target's, nothing projected.
  const bool sameSystem = (from.IsNone() && to.IsNone()) || ProjectionParamsEqual(from, to);
  if (!sameSystem) {
    from.CreateHandle();
    to.CreateHandle();
  }
  const bool copied = walkOnly(true, [&] {
    CStatusGauge gauge("Projecting source coordinates", 0, 0);
    CUndoSuspendScope noUndo;  // the copies go with their layers on undo
    Conversion conversion;
    conversion.from = Mapping::Of(doc);
    conversion.from.pageMapRect = source.m_mapFrame.pageMapRect;
    conversion.from.mapRect = source.m_mapFrame.mapRect;
    conversion.to = Mapping::Of(doc);
    conversion.inverse = !sameSystem && from.IsProjected() ? &from : nullptr;
    conversion.forward = !sameSystem && to.IsProjected() ? &to : nullptr;
    conversion.datum = sameSystem ? nullptr : datum;
    conversion.removed = removed;
    if (!WalkAndConvert(doc, conversion, CountObjects(doc), LargestVertexCount(doc), &gauge, true)) {
      if (!gauge.IsCancelled()) {
        SET_ERRLOC();
        ReportError(5000);
      }
      return false;
    }
    MeasureObjects(doc);
    return true;
  });
  if (!copied) {
    old.Restore(doc);
    return false;
  }
  if (refitExtent) {
    // The target's own objects follow its new transform: page -> map under
    // the old rectangles, map -> page under the new transform. Nothing is
    // projected, so nothing here can fail part way.
    walkOnly(false, [&] {
      CStatusGauge gauge("Projecting existing coordinates", 0, 0);
      RecordUndoWholeDocument();
      Conversion conversion;
      conversion.from = old;
      conversion.to = Mapping::Of(doc);
      return WalkAndConvert(doc, conversion, CountObjects(doc), LargestVertexCount(doc), &gauge);
    });
    InstallMapRect(doc, *refitExtent);
  }
  return true;
}

bool RefitDocumentToExtent(CPlotDoc* doc, const GRECT& mapRect, bool* removed, CStatusGauge* gauge)
{
  if (!doc)
    return false;
  CProjection system(doc->m_mapFrame.coordSystem);
  system.CreateHandle();
  if (doc == GetCurrentPlotDoc())
    return ReprojectDocument(system, system, nullptr, mapRect, nullptr, removed, gauge);
  CurrentDocScope current(doc, nullptr);
  return ReprojectDocument(system, system, nullptr, mapRect, nullptr, removed, gauge);
}

void InstallImportReprojection() { GetImportProjectionServices().reprojectExisting = RefitDocumentToExtent; }

void InstallMergeProjection() { GetMergeProjectionHooks().projectCopies = ProjectMergedLayers; }

bool ChangeMapProjection(const CProjection& newProjectionIn, bool applyDatum, bool frameOnly)
{
  CPlotDoc& doc = RequireCurrentPlotDoc();
  CProjection& current = doc.m_mapFrame.coordSystem;
  // 1. Nothing to do.
  if (ProjectionParamsEqual(newProjectionIn, current))
    return true;
  // 2. The two systems with their handles.
  CProjection newProjection(newProjectionIn);
  CProjection oldProjection(current);
  oldProjection.CreateHandle();
  newProjection.CreateHandle();
  // 3. The datum shift.
  const bool interactive = !g_nonInteractive;
  CDatumConverter converter;
  bool shift = applyDatum && oldProjection.datumType != newProjection.datumType;
  if (shift && newProjection.datumType != 0 && !ZORide::DatReversible(newProjection.datumType)) {
    if (interactive && AskYesNo(5145) != 1)
      return false;
    newProjection.datumType = oldProjection.datumType;
    newProjection.datum = oldProjection.datum;
    shift = false;
  }
  if (shift && !PrepareDatumShift(&converter, oldProjection, newProjection)) {
    if (interactive && AskYesNo(5121) != 1)
      return false;
    shift = false;
  }
  CDatumConverter* datum = shift ? &converter : nullptr;

  // 4. One undo step of everything the change touches.
  CWaitCursor wait;
  CStatusGauge gauge("Projecting coordinates...", 0, 0);
  CUndoScope undo(kStringProjection);
  PolygonRecord& outline = doc.m_mapFrame.outline;
  const bool hasOutline = (doc.m_mapFrame.flags & MFF_CLIP_OUTLINE) != 0 && outline.points && outline.count > 0;
  RecordUndoDocumentCoordinates(&doc);
  RecordUndoProjection(&current);
  if (hasOutline) {
    RecordUndoValue(&outline.bounds);
    RecordUndoValue(&outline.count);
    RecordUndoBytes(outline.points, static_cast<int>(sizeof(GPOINT)) * outline.count);
  }
  // the measures still waiting are recorded waiting: the conversion measures
  // every object again
  RecordUndoWholeDocument(true);
  for (POSITION lp = doc.m_layers.GetHeadPosition(); lp;)
    if (PlotLayer* layer = doc.m_layers.GetNextLayer(lp); layer && layer->GetDisplayList())
      RecordListState(layer->GetDisplayList());
  const Mapping original = Mapping::Of(doc);
  const PolygonRecord originalOutline = outline;
  auto restoreFrame = [&] {
    original.Restore(doc);
    if (hasOutline) {
      // in place: the journal holds the block by its address
      outline.count = originalOutline.count;
      outline.bounds = originalOutline.bounds;
      std::memcpy(outline.points, originalOutline.points, sizeof(GPOINT) * static_cast<size_t>(outline.count));
    }
  };
  auto libraryFailed = [&] {
    restoreFrame();
    ReportError(kMsgLibraryFailed);
    doc.InvalidateViews(nullptr);
    doc.SetModifiedFlag(true);
    undo.End(true);
    return false;
  };

  // 5. The extents.
  bool removed = false;
  GRECT geoRect;
  GRECT targetRect;
  int count = 0;
  int maxPoints = 3;
  ExtentCache cache;
  cache.keepGeo = oldProjection.IsProjected();
  if (!ComputeExtents(oldProjection, newProjection, datum, &geoRect, &targetRect, &count, &maxPoints, &removed,
                      frameOnly, &cache))
    return libraryFailed();
  removed = false;  // the walks say what they removed

  // 6. The clip outline into map coordinates.
  CHideHandles hideHandles;
  bool outlineKept = hasOutline;
  if (hasOutline)
    PageToMap(doc, outline.points, outline.points, outline.count);

  // The outline through one system; unconvertible vertices go, and an
  // outline left without area no longer limits the map.
  auto projectOutline = [&](const CProjection& system, bool toGeographic) {
    if (!outlineKept)
      return;
    int r = ProjectPoints(system, toGeographic, datum, Lib(outline.points), outline.count);
    if (r == 0) {
      removed = true;
      r = CompactPolygon(outline) ? 1 : 0;
    }
    if (r < 1 || outline.count < 4) {
      doc.m_mapFrame.flags &= static_cast<WORD>(~MFF_CLIP_OUTLINE);
      outlineKept = false;
    }
  };

  // 7. Into longitude/latitude when the old system is projected.
  if (oldProjection.IsProjected()) {
    if (!ConvertObjects(oldProjection, true, datum, geoRect, count, maxPoints, &removed, &gauge, frameOnly, &cache, 0,
                        true))
      return libraryFailed();
    projectOutline(oldProjection, true);
    datum = nullptr;  // applied once
  }

  // 8. Into the new system.
  if (!ConvertObjects(newProjection, newProjection.IsGeographic(), datum, targetRect, count, maxPoints, &removed,
                      &gauge, frameOnly, &cache, 1, true))
    return libraryFailed();
  ExtentCache().entries.swap(cache.entries);
  projectOutline(newProjection, newProjection.IsGeographic());
  if (hasOutline) {
    MapToPagePointsKeepBreaks(outline.points, outline.points, outline.count);
    PolygonBounds(outline);
  }

  // 9. The document takes the new system.
  current = newProjection;
  {
    CUndoSuspendScope suspend;
    MeasureObjects(doc);
    doc.ComputeBounds(true, false, true, true, false, false, false, false);
  }
  if (removed && interactive)
    ShowWarning(5143, "Some vertices are", "They have been removed.");
  if (const auto update = GetMapTypeRefreshEntries().updateScaleObjects)
    update(&doc);
  doc.RefreshAllMapTypeLayers(false, false, false, nullptr);
  if (doc.m_mapFrame.GraticuleShown() && GetReprojectionHooks().computeGraticuleLimits) {
    RecordUndoGraticuleMarker();
    GetReprojectionHooks().computeGraticuleLimits();
  }
  doc.InvalidateViews(nullptr);
  doc.SetModifiedFlag(true);
  InvalidateSelection(nullptr);
  if (&doc == GetCurrentPlotDoc()) {
    DocumentUi().ObjectManagerAttach(&doc);
    PlotLayer* active = doc.GetActiveLayer();
    if (active && active->GetDisplayList() && active->GetDisplayList()->GetSelectedCount() == 1)
      DocumentUi().PropertyInspectorRefresh(&doc);
  }
  undo.End(true);
  return true;
}
