// The import road: the filter host, the file dialog and file list, the
// runs of a filter over one file (extent pass, fit, object pass), the
// progress callback and the command "&Import...".
#include <malloc.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "data/ImportState.h"
#include "document/DocumentFile.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/PerimeterWork.h"
#include "objects/ObjectUndo.h"
#include "shell/DefaultSettings.h"
#include "vazudur2/VKBitmap.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"

// Takes a list of files to objects in a layer. ImportIntoLayerAndFit wraps the work in undo
// records and a refit, ImportFileList splits the list, and DispatchImportFile picks a document
// merge, the street hook or an import filter. A filter hands its records to the callback in
// entries.record, which is swapped as the run goes on: measuring first, then, once the coordinates
// are projected, creating objects. That road shares this one global state, while
// LoadImageFileThroughFilter keeps its own entries. InitImportLibrary must have made the filter
// host before a filter can run.
ImportState g_importState;

namespace {

ImportFilterContext* g_importFilterHost = nullptr;
// The append flag is more than a stored setting: ImportFileList and the projection step also
// change it while files are read.
ImportFlags g_flags;
// Depth of nested locks. The wish for a refresh is kept beside it until the outermost lock ends.
int g_objectManagerLocks = 0;
bool g_objectManagerRefreshWanted = false;
void (*g_objectManagerRefresh)() = nullptr;

std::string FolderOf(const std::string& path)
{
  // The slash is kept, so "/maps/a.dat" gives "/maps/"; a bare name gives an empty string.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The record callback of the object pass (below).
int CreateImportedObjectFollowingHeap(const VKI_HEAD* record, void* state);

bool IsImageType(int code)
{
  return code == VKI_FILE_IMAGE_108 || code == VKI_FILE_IMAGE_109 || code == VKI_FILE_IMAGE_114 ||
         code == VKI_FILE_IMAGE_132 || code == VKI_FILE_IMAGE_144;
}

void ExtendExtent(GRECT& e, double x, double y)
{
  // Top is the largest y and bottom the smallest. The tests are independent, without else, because
  // the first point has to set both sides of an inverted empty extent: (3, 5) makes left and right
  // 3, top and bottom 5. A NaN fails each comparison and changes nothing.
  if (x < e.left)
    e.left = x;
  if (x > e.right)
    e.right = x;
  if (y > e.top)
    e.top = y;
  if (y < e.bottom)
    e.bottom = y;
}

long CountDocumentObjects(const CPlotDoc& doc)
{
  // RunImportCommand compares this total before and after an import to learn whether objects were
  // left behind. Layers without a display list add nothing.
  long n = 0;
  for (POSITION p = doc.m_layers.GetHeadPosition(); p;)
    if (PlotLayer* layer = doc.m_layers.GetNextLayer(p); layer && layer->GetDisplayList())
      n += static_cast<long>(layer->GetDisplayList()->GetCount());
  return n;
}

// Empty means inverted on both axes. A single point, where left equals right and top equals
// bottom, is not empty, nor is a vertical or horizontal line.
bool ExtentIsEmpty(const GRECT& e) { return !(e.right >= e.left || e.top >= e.bottom); }

int MeasureImportRecord(const VKI_HEAD* record, void* statePointer);

// The first record of the extent pass; see MeasureImportRecord.
int ImportExtentCallback(const VKI_HEAD* record, void* statePointer)
{
  auto& s = *static_cast<ImportState*>(statePointer);
  if (!MeasureImportRecord(record, statePointer))
    return 0;
  // Without an extent after the first record, the rest must be measured one by one, so later
  // records go straight to MeasureImportRecord.
  if (s.status != IMPORT_EXTENT_KNOWN) {
    s.entries.record = MeasureImportRecord;
    return 1;
  }
  // the header carried the extent: fit now and create the objects in the
  // same run
  s.status = IMPORT_RUNNING;
  // ImportFileThroughFilter starts its second run only on IMPORT_EXTENT_KNOWN, so setting the
  // status back to RUNNING keeps the file from being read twice. The flag goes through a local
  // copy because the projection step may change it, and it is stored only when that step succeeds.
  bool append = GetImportFlags().append;
  if (!ProjectImportedCoordinates(s.document, s.projection, &append, s.extent, s.datumShift.get()))
    return 0;
  GetImportFlags().append = append;
  if (s.call && s.call->gauge)
    s.call->gauge->SetMessage(("Import image of " + ImportFileNamePart(s.fileName) + "...").c_str());
  s.entries.record = CreateImportedObjectFollowingHeap;
  return 1;
}

// While a file's objects are made the heap grows by tens of megabytes at a
// time (the allocator's top padding is raised for the pass), and each new
// stretch is asked for huge pages before the objects touch it: storing the
// vertices of a large file then takes one page fault per 2 MB rather than
// one per 4 KB. A helper thread then has the kernel fault in the rest of
// the stretch (without touching its contents) while the file is read on,
// so that the pages are ready when the objects reach them; it faults in no
// more than twice the file's size, so that a small file does not have the
// whole padding made resident. Only hints; the default padding comes back
// after the pass.
class HugePageHeapScope {
 public:
  explicit HugePageHeapScope(uint64_t prefaultBudget) : m_budget(prefaultBudget)
  {
    mallopt(M_TOP_PAD, kTopPad);
    s_last = static_cast<char*>(sbrk(0));
    s_active = true;
    s_self = this;
    // Started in the body, when the mutex, the condition and the queue already exist, since
    // Prefault uses them at once.
    m_worker = std::thread([this] { Prefault(); });
  }
  ~HugePageHeapScope()
  {
    {
      // The flag is set under the mutex so that the helper cannot miss it between testing its
      // condition and going to sleep.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    // The helper uses this object's members, so it must have ended before they are destroyed.
    m_worker.join();
    s_self = nullptr;
    s_active = false;
    mallopt(M_TOP_PAD, kDefaultTopPad);
  }
  HugePageHeapScope(const HugePageHeapScope&) = delete;
  HugePageHeapScope& operator=(const HugePageHeapScope&) = delete;
  // After a record: the heap's new stretch, if it grew.
  static void Follow()
  {
    if (!s_active)
      return;
    char* end = static_cast<char*>(sbrk(0));  // the break as the allocator left it: no system call
    // The heap shrank or stayed as it was. Taking the lower mark means a stretch that grows again
    // later is treated as new.
    if (end <= s_last) {
      s_last = end;
      return;
    }
    // The start is rounded up and the end down to whole 2 MB pages: growth from 3 MB to 9 MB gives
    // 4 MB to 8 MB. A growth that covers no whole page gives no range.
    const auto from = (reinterpret_cast<uintptr_t>(s_last) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<uintptr_t>(end) & ~(kHugePage - 1);
    if (to > from) {
      madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
      if (s_self)
        s_self->Post(from, to);
    }
    s_last = end;
  }

 private:
  void Post(uintptr_t from, uintptr_t to)
  {
    // The rest of the budget is rounded down to whole pages: with 5 MB left, a 10 MB stretch is
    // cut to 4 MB, and with 1 MB left nothing is posted. The helper never touches m_budget, so it
    // needs no lock.
    if (m_budget < to - from)
      to = from + (m_budget & ~(kHugePage - 1));
    if (to <= from)
      return;
    m_budget -= to - from;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ranges.emplace_back(from, to);
    }
    m_wake.notify_one();
  }
  // The helper: each posted stretch, 2 MB at a time, faulted in writable
  // (MADV_POPULATE_WRITE leaves what is there as it is). A stretch the
  // allocator gave back meanwhile only fails the call.
  void Prefault()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || !m_ranges.empty(); });
      // Stop is tested before the queue, so stretches still waiting are dropped at the end of the
      // scope.
      if (m_stop)
        return;
      // Copied out before the lock is released, because Post may then add to the vector and move
      // its elements.
      const auto [from, to] = m_ranges.front();
      m_ranges.erase(m_ranges.begin());
      lock.unlock();
      bool go = true;
      for (uintptr_t at = from; go && at < to; at += kHugePage) {
        // Only EINVAL gives up the stretch; after another error the loop goes on to the next 2 MB.
        if (madvise(reinterpret_cast<void*>(at), kHugePage, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
          go = false;  // a kernel without the advice: nothing to gain
        // Looking at the stop flag after each 2 MB keeps the destructor's join from waiting for a
        // whole long stretch.
        std::lock_guard<std::mutex> check(m_mutex);
        go = go && !m_stop;
      }
      lock.lock();
    }
  }

  // 64 << 20 is 64 MB and 128 << 10 is 128 KB. kHugePage must stay a power of two, as the rounding
  // masks rely on it.
  static constexpr int kTopPad = 64 << 20;
  static constexpr int kDefaultTopPad = 128 << 10;
  static constexpr uintptr_t kHugePage = uintptr_t(1) << 21;
  // Static because the record callback is a plain function that gets only the import state and so
  // cannot be handed the scope. Only one scope may be active at a time.
  static inline char* s_last = nullptr;
  static inline bool s_active = false;
  static inline HugePageHeapScope* s_self = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<std::pair<uintptr_t, uintptr_t>> m_ranges;
  bool m_stop = false;
  uint64_t m_budget;  // bytes the helper may still fault in
  std::thread m_worker;
};

int CreateImportedObjectFollowingHeap(const VKI_HEAD* record, void* state)
{
  // The object is made first so that Follow sees the heap growth this very record caused.
  const int result = CreateImportedObject(record, state);
  HugePageHeapScope::Follow();
  return result;
}

int MeasureImportRecord(const VKI_HEAD* record, void* statePointer)
{
  auto& s = *static_cast<ImportState*>(statePointer);
  if (!record)
    return 0;
  switch (record->type) {
    case VKI_REC_HEADER: {
      const auto* h = reinterpret_cast<const VKI_HEADER*>(record);
      s.headerText = h->description;
      // Emptied before the header step, so that a file whose header has no extent does not start
      // from the previous file's.
      s.extent = kEmptyImportExtent;
      if (!HandleImportHeader(s, h)) {
        s.status = IMPORT_OPTIONS_CANCELLED;
        return 0;
      }
      // (the extent of a placement the user refused is not the objects')
      if ((h->head.typeFlags & VKI_HDR_EXTENT) && !s.georeferenceDiscarded) {
        s.extent = GRECT{h->extent.left, h->extent.top, h->extent.right, h->extent.bottom};
        // When the header is the first record, ImportExtentCallback sees this status and goes on
        // to create the objects in the same run.
        s.status = IMPORT_EXTENT_KNOWN;
      }
      return 1;
    }
    case VKI_REC_POINT: {
      const auto* p = reinterpret_cast<const VKI_POINT*>(record);
      ExtendExtent(s.extent, p->x, p->y);
      return 1;
    }
    case VKI_REC_POLYLINE: {
      const auto* p = reinterpret_cast<const VKI_POLYLINE*>(record);
      // Coordinates lie in pairs: vertex i has its x at 2 * i and its y at 2 * i + 1.
      for (int i = 0; i < p->count; ++i)
        ExtendExtent(s.extent, p->vertices[2 * i], p->vertices[2 * i + 1]);
      return 1;
    }
    case VKI_REC_POLYGON: {
      const auto* p = reinterpret_cast<const VKI_POLYGON*>(record);
      // The rings' vertices lie one after another, so only their total is needed: counts 4, 0 and
      // 3 give 7. A negative count adds nothing, and the wider type keeps the sum of many rings
      // from overflowing an int.
      long long n = 0;
      for (int r = 0; r < p->ringCount; ++r)
        n += p->ringCounts[r] > 0 ? p->ringCounts[r] : 0;
      for (long long i = 0; i < n; ++i)
        ExtendExtent(s.extent, p->vertices[2 * i], p->vertices[2 * i + 1]);
      return 1;
    }
    case VKI_REC_TEXT: {
      const auto* p = reinterpret_cast<const VKI_TEXT*>(record);
      // Empty text leaves the extent alone. The second point counts only when the lowest type flag
      // is set.
      if (p->text && *p->text) {
        ExtendExtent(s.extent, p->x, p->y);
        if (p->head.typeFlags & 1)
          ExtendExtent(s.extent, p->x2, p->y2);
      }
      return 1;
    }
    case VKI_REC_ELLIPSE:
    case VKI_REC_RECTANGLE:
    case VKI_REC_ROUNDRECT: {
      const auto* p = reinterpret_cast<const VKI_SHAPE*>(record);
      // Two opposite corners are enough, in either order, because ExtendExtent sorts out the
      // sides.
      ExtendExtent(s.extent, p->box.left, p->box.top);
      ExtendExtent(s.extent, p->box.right, p->box.bottom);
      return 1;
    }
    case VKI_REC_ARC:
    case VKI_REC_PIE:
    case VKI_REC_CHORD: {
      // The state's vector is used again for each arc, which saves an allocation per record.
      std::vector<GPOINT>& points = s.scratchPoints;
      if (ImportArcPoints(reinterpret_cast<const VKI_ARC*>(record), points))
        for (const GPOINT& p : points)
          ExtendExtent(s.extent, p.x, p.y);
      return 1;
    }
    case VKI_REC_IMAGE: {
      const auto* p = reinterpret_cast<const VKI_IMAGE*>(record);
      ExtendExtent(s.extent, p->frame.left, p->frame.top);
      ExtendExtent(s.extent, p->frame.right, p->frame.bottom);
      return 1;
    }
    case VKI_REC_METAFILE: {
      const auto* p = reinterpret_cast<const VKI_METAFILE*>(record);
      ExtendExtent(s.extent, p->frame.left, p->frame.top);
      ExtendExtent(s.extent, p->frame.right, p->frame.bottom);
      return 1;
    }
    case VKI_REC_FAULT:
      return NoteImportFault(s, reinterpret_cast<const VKI_FAULT*>(record));
    case VKI_REC_END:
      // Each side must have left its starting value. A file that gave nothing to measure keeps its
      // old status, and the object pass is then not started.
      if (s.extent.left != DBL_MAX && s.extent.top != -DBL_MAX && s.extent.right != -DBL_MAX &&
          s.extent.bottom != DBL_MAX)
        s.status = IMPORT_EXTENT_KNOWN;
      return 1;
    default:
      return 1;
  }
}

// 0 failure, 1 imported, -1 the user cancelled the options.
int ImportFileThroughFilter(PlotLayer* layer, const char* path, const char* options, ImportResult& call)
{
  // Declared first and so released last: a wanted refresh comes after the filter is unloaded and
  // the state has let go of this call.
  ObjectManagerUpdateLock hold;
  ImportFilterContext* host = g_importFilterHost;
  if (!host)
    return 0;
  char library[256] = {};
  if (FindImportFilterForFile(host, kImportFilterSection, path, library) != 1)
    return 0;
  ImportState& s = g_importState;
  // From here on the filter is loaded and has to be unloaded again; the returns above have nothing
  // to undo.
  if (!LoadImportFilterDll(host, library, &s.entries))
    return 0;

  CPlotDoc* doc = layer->GetDocument();
  s.status = IMPORT_RUNNING;
  s.entries.record = ImportExtentCallback;
  s.entries.lineStyle = ImportLineStyleCallback;
  s.entries.colour = ImportColorCallback;
  s.entries.linePreview = ImportLinePreviewCallback;
  s.document = doc;
  s.targetList = layer->GetDisplayList();
  s.currentLayer = layer;
  s.lineWidthsAreMapLengths = true;
  s.fileHasZLevels = false;
  s.badAreaWarningOff = false;
  s.cursors = ImportWorksheetCursors();
  s.call = &call;
  // The filter's own progress function is saved before its slot is taken, because
  // ImportProgressCallback passes chained calls on to it.
  call.filterProgress = s.entries.progress;
  s.entries.progress = ImportProgressCallback;
  s.entries.importCall = &call;
  // Taken before this file adds objects, so that its own do not count among the existing ones.
  s.haveExistingBounds = GetDocumentObjectBounds(*doc, &s.existingBounds);
  s.datumShift.reset();  // the header step prepares this file's own
  s.created.clear();
  s.fault.clear();

  // The entry is optional. Without it the file type stays 0, and the type tests below work on that
  // value.
  VKI_QUERY_RECORD query{VKI_VERSION, 0};
  if (s.entries.query)
    s.entries.query(&query, nullptr);
  s.fileTypeCode = query.fileType;
  const bool image = IsImageType(query.fileType);
  if (query.fileType == VKI_FILE_ZLEVELS)
    s.fileHasZLevels = true;

  std::snprintf(s.fileName, sizeof s.fileName, "%s", path);
  const std::string name = ImportFileNamePart(path);
  auto gauge = std::make_unique<CStatusGauge>(("Calculating image extents of " + name + "...").c_str(),
                                              GAUGE_ESC_CANCELS, 100);
  call.gauge = gauge.get();
  // The runs' end, also when an exception leaves them: the gauge ends (the
  // status bar shows its own text again), the filter is unloaded and the
  // state lets go of this call.
  struct RunsEnd {
    ImportFilterContext* host;
    ImportState& state;
    ImportResult& call;
    std::unique_ptr<CStatusGauge>& gauge;
    bool done = false;
    void Finish()
    {
      // Finish is called once by hand, before an error is reported, and again by the destructor,
      // where this flag makes it do nothing.
      if (done)
        return;
      done = true;
      // The call's raw pointer is cleared before the gauge is destroyed, so that it never points
      // at a dead gauge.
      call.gauge = nullptr;
      gauge.reset();
      UnloadImportFilter(host, &state.entries);
      state.cursors.Close();
      state.call = nullptr;
      state.created.clear();
      state.perimeters = nullptr;
    }
    ~RunsEnd() { Finish(); }
  } runsEnd{host, s, call, gauge};
  // The new areas' geodesic perimeters are measured on helper threads
  // while the file is read; every one is written before anything else
  // sees the objects (the pool is joined below, and first when an
  // exception leaves).
  CPerimeterWork perimeters;
  s.perimeters = &perimeters;
  VKI_RUN_RECORD run{};
  // The options are asked for only when the user wanted them and the file is not an image;
  // otherwise the run carries the image options flag.
  run.flags = static_cast<uint16_t>(VKI_RUN_EXTENT_PASS |
                                    (GetImportFlags().specifyOptions && !image ? VKI_RUN_ASK_OPTIONS
                                                                               : VKI_RUN_IMAGE_OPTIONS));
  run.path = s.fileName;
  run.entries = &s.entries;
  run.state = &s;
  run.options = options ? options : "";
  struct stat fileStat {};
  const uint64_t fileSize = ::stat(path, &fileStat) == 0 ? static_cast<uint64_t>(fileStat.st_size) : 0;
  // Lives until the function returns and so covers both runs. A file whose size cannot be read
  // gives a budget of 0, and the helper then faults in nothing.
  HugePageHeapScope heap(2 * fileSize);
  int result = s.entries.run ? s.entries.run(host->handle, &run) : 0;

  int answer = 0;
  // Tested before the filter's result, so that a cancelled options sheet is told apart from a
  // failed run.
  if (s.status == IMPORT_OPTIONS_CANCELLED) {
    answer = -1;
  } else if (result == 1 && s.status == IMPORT_EXTENT_KNOWN) {
    // Reached only when the extent became known over the whole run. If the header carried it, the
    // objects already exist, the status is no longer IMPORT_EXTENT_KNOWN and the first run's
    // result stands.
    bool append = GetImportFlags().append;
    if (ProjectImportedCoordinates(doc, s.projection, &append, s.extent, s.datumShift.get())) {
      GetImportFlags().append = append;
      s.status = IMPORT_RUNNING;
      s.entries.record = CreateImportedObjectFollowingHeap;
      gauge->SetMessage(("Import " + name + "...").c_str());
      run.flags = VKI_RUN_OBJECT_PASS;
      result = s.entries.run(host->handle, &run);
    } else {
      // A run that measured well still counts as a failure when its coordinates cannot be
      // projected.
      result = 0;
    }
  }
  // Joined before the created objects are walked below, so no helper is still measuring an object
  // that is being removed.
  perimeters.Finish();
  s.perimeters = nullptr;
  bool damaged = false;
  if (answer == 0) {
    if (result == VKI_RESULT_WRONG_FORMAT) {
      // A file found damaged part way through leaves none of its objects.
      for (auto it = s.created.rbegin(); it != s.created.rend(); ++it)
        UndoableRemoveObject(*it, nullptr);
      damaged = true;
    } else if (result == VKI_RESULT_OK && s.status != IMPORT_STORE_FAILED && !ExtentIsEmpty(s.extent)) {
      // Success needs three things: the filter's OK, no failed store and an extent that is not
      // empty. A file that ran through without giving an extent is answered with 0.
      answer = 1;
      if (!s.layerNamed) {
        // The list is recorded before the path is added, so that undo brings back the old one.
        RecordUndoStringArray(&layer->m_boundaryFiles, layer);
        layer->AddBoundaryFile(path);
      }
    }
  }
  runsEnd.Finish();
  // told once the import's progress text has gone, with the record that
  // made the file wrong when the filter named it
  if (damaged) {
    // Finish leaves the fault text alone, so it can still be read here; without one the message
    // names only the path.
    const std::string where = s.fault.empty() ? std::string(path) : std::string(path) + "\n" + s.fault;
    s.fault.clear();
    SET_ERRLOC();
    ReportError(5101, where.c_str());
  }
  return answer;
}


bool HasExtension(const std::string& path, const char* extension)
{
  const size_t n = std::strlen(extension);
  // The path must be longer than the extension, so a file called just ".vkm" does not match. Case
  // is ignored.
  return path.size() > n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}

// A map document merged into the document: opened with undo recording off,
// merged with the Object Manager's updates held, closed again. -1 when it
// cannot be opened (reported).
int MergeMapDocumentFile(CPlotDoc* doc, const char* path, bool append)
{
  std::unique_ptr<CPlotDoc> source;
  {
    // This block ends before the merge, so opening the source leaves no undo entries while the
    // merge itself is recorded.
    CUndoSuspendScope suspend;
    source = std::make_unique<CPlotDoc>();
    OptionalDocScope current(source.get());
    if (!OpenDocumentFile(*source, path)) {
      source.reset();
      return -1;
    }
  }
  int result = 0;
  {
    ObjectManagerUpdateLock hold;
    OptionalDocScope current(doc);
    result = doc->MergeDocument(source.get(), append);
  }
  // Undo is suspended again because closing the source document must not leave entries in the
  // user's step.
  CUndoSuspendScope suspend;
  source.reset();
  return result;
}

// One file by its kind: map documents are merged, street files go to the
// street map, everything else through its import filter.
int DispatchImportFile(PlotLayer* layer, const char* path, const char* options, ImportResult& call)
{
  const std::string p = path;
  if (HasExtension(p, ".vkm")) {
    call.merged = true;
    return MergeMapDocumentFile(layer->GetDocument(), path, GetImportFlags().append);
  }
  if (HasExtension(p, ".str")) {
    ImportFileKindHooks& hooks = GetImportFileKindHooks();
    // Without an installed hook a street file counts as a failure, and no filter is tried for it.
    if (!hooks.importStreetFile)
      return 0;
    return hooks.importStreetFile(path, GetImportFlags().append, GetImportFlags().specifyOptions) ? 1 : 0;
  }
  return ImportFileThroughFilter(layer, path, options, call);
}

int ImportFileList(PlotLayer* layer, const char* fileList, const char* options, ImportResult& call)
{
  CPlotDoc* doc = layer->GetDocument();
  call.merged = false;
  CLayerList& layers = doc->GetLayerList();
  RecordUndoPointerAndRedraw(layers.GraticuleLayerSlot());
  RecordUndoPointerAndRedraw(layers.ActiveLayerSlot());
  // Compared after the import to find out whether the files added layers.
  const int layerCount = static_cast<int>(layers.GetCount());

  std::string lower = options ? options : "";
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The state keeps a lower-case copy, while the filter is given the caller's text unchanged.
  g_importState.options = lower;
  int scale = 0;
  if (g_nonInteractive && GetImportScaleMapOption(lower.c_str(), &scale))
    GetImportFlags().scaleMap = scale != 0;

  // the entries of the list
  std::vector<std::string> entries;
  // The list is a run of strings ended by an empty one: "a", NUL, "b", NUL, NUL gives two entries.
  // A null list gives none.
  for (const char* p = fileList; p && *p; p += std::strlen(p) + 1)
    entries.emplace_back(p);
  if (entries.empty())
    return 0;
  ImportFlags& flags = GetImportFlags();
  if (entries.size() == 1) {
    SetDefSetText(DS_fiFile, FolderOf(entries[0]).c_str());
    // With no map placed yet there is nothing to append to, so the file sets up the map itself.
    if (!(doc->m_mapFrame.flags & MFF_PLACED))
      flags.append = false;
    // A cancelled file's -1 becomes 0 here, unlike in a longer list, where it only skips the file.
    if (DispatchImportFile(layer, entries[0].c_str(), options, call) != 1)
      return 0;
  } else {
    // In a longer list the first entry is the folder and the rest are names: "/maps" and "a.dat"
    // give "/maps/a.dat". A name that starts with a slash is used as it is.
    std::string folder = entries[0];
    if (folder.empty() || folder.back() != '/')
      folder += '/';
    const bool appendAtStart = flags.append;
    for (size_t i = 1; i < entries.size(); ++i) {
      if (!(doc->m_mapFrame.flags & MFF_PLACED))
        flags.append = false;
      const std::string path = entries[i].front() == '/' ? entries[i] : folder + entries[i];
      int r = DispatchImportFile(layer, path.c_str(), options, call);
      // A failure ends the list and leaves the earlier files' objects in place. A -1, from
      // cancelled options or a map document that did not open, goes on to the next file.
      if (r == 0)
        return 0;
      // A file may have cleared the flag, as the first one does on an unplaced map, so the user's
      // choice is put back for the next file.
      if (r == 1)
        flags.append = appendAtStart;
    }
    SetDefSetText(DS_fiFile, folder.c_str());
  }
  if (static_cast<int>(layers.GetCount()) != layerCount) {
    RecordUndoPointerAndRedraw(layers.ActiveLayerSlot());
    layers.SetActiveLayer(layers.GetLastLayer());
  }
  RecordUndoRedrawMarker();
  return 1;
}

int ImportIntoLayerAndFit(PlotLayer* layer, const char* fileList, const char* options, ImportResult& call)
{
  CPlotDoc* doc = layer->GetDocument();
  OptionalDocScope scope(doc);
  // These records must come before the import, which may change the coordinates, the projection
  // and the datum.
  RecordUndoDocumentCoordinates(doc);
  CProjection& cs = doc->m_mapFrame.coordSystem;
  RecordUndoValue(&cs.params);
  RecordUndoValue(&cs.datumType);
  RecordUndoValue(&cs.datum);
  g_importState.layerSearch = nullptr;
  // The layer's old objects are deselected before new ones arrive.
  if (CDisplayList* list = layer->GetDisplayList())
    for (POSITION p = list->GetHeadPosition(); p;)
      if (DisplayObject* o = list->GetNextObject(p))
        o->m_flags &= static_cast<WORD>(~DOF_SELECTED);
  // A copy from before the import, by which FitAddedContent can tell the old content's bounds from
  // the new.
  const RECT before = doc->m_mapFrame.bounds;

  int result = ImportFileList(layer, fileList, options, call);

  if (GetImportFlags().scaleMap && result == 1)
    doc->FitAddedContent(before);
  // Read after the import on purpose, because the run itself may have changed the append flag.
  if (!GetImportFlags().append && result == 1) {
    GRECT map = doc->m_mapFrame.mapRect;
    GRECT page = doc->m_mapFrame.pageMapRect;
    ComputeMapToPageTransform(&map, &page, nullptr, nullptr, cs.IsGeographic(), true);
  }
  doc->ComputeBounds(false, false, false, true, false, false, false, false);
  doc->InvalidateViews(nullptr);
  if (result)
    RecordUndoRedrawMarker();
  return result;
}

}  // namespace

int NoteImportFault(ImportState& state, const VKI_FAULT* fault)
{
  if (!fault)
    return 1;
  char text[96];
  if (fault->number > 0)
    std::snprintf(text, sizeof text, "%s %d (at byte %ld)", (fault->head.flags & VKI_FAULT_LINE) ? "Line" : "Record",
                  static_cast<int>(fault->number), static_cast<long>(fault->head.position));
  else
    std::snprintf(text, sizeof text, "At byte %ld", static_cast<long>(fault->head.position));
  state.fault = text;
  // At most 400 characters of the reason are read. A later fault replaces an earlier one, and
  // returning 1 lets the filter go on; the text is shown only if the run ends as a wrong format.
  if (fault->reason && *fault->reason)
    state.fault.append(": ").append(fault->reason, strnlen(fault->reason, 400));
  return 1;
}

ImportResult::~ImportResult() = default;

int ImportProgressCallback(int code, void* statePointer, void* chain, VKI_PROGRESS_RECORD* progress)
{
  auto& s = *static_cast<ImportState*>(statePointer);
  if (chain)
    return s.call && s.call->filterProgress ? s.call->filterProgress(code, statePointer, chain, progress) : 0;
  // The user's cancel travels in the record: SetFraction answering false sets cancel to 1, while
  // the callback still returns 1.
  if (s.call && s.call->gauge && progress)
    progress->cancel = s.call->gauge->SetFraction(progress->fraction) ? 0 : 1;
  return 1;
}

// The filter's own option dialogs: the program offers no line or colour
// editor to them yet, so they keep what they have.
int ImportLineStyleCallback(void*, VKI_LINE*) { return 0; }
int ImportColorCallback(void*, uint8_t*) { return 0; }
int ImportLinePreviewCallback(int, void*, void*, const VKI_RECT*, VKI_LINE*) { return 0; }


ImportFileKindHooks& GetImportFileKindHooks()
{
  // Made on first use, so hooks can be installed even while other files' static objects are being
  // built.
  static ImportFileKindHooks hooks;
  return hooks;
}

int ImportWorksheetCursors::Find(const LXWksDoc* worksheet) const
{
  // A binary search for the first cursor not below the worksheet, which needs m_cursors sorted by
  // worksheet pointer. It gives the place to insert when there is no match, possibly the size
  // itself, so the caller must check what stands there.
  size_t lo = 0;
  size_t hi = m_cursors.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (m_cursors[mid].worksheet < worksheet)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<int>(lo);
}


std::string ImportFileNamePart(const char* path)
{
  std::string p = path ? path : "";
  // "/maps/a.dat" gives "a.dat", a path ending in a slash gives an empty string, and so does null.
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// --- Filter host ----------------------------------------------------------------------

bool InitImportLibrary(bool report)
{
  // Calling again is harmless: the host that exists is kept.
  if (g_importFilterHost)
    return true;
  if ((g_errFlags & ERRF_LEVEL_MASK) > 3) {
    SET_ERRLOC();
    LogDiagnostic(7202, "vkimport");
  }
  g_importFilterHost = CreateImportFilterContext(nullptr, VKI_VERSION);
  if (!g_importFilterHost) {
    if (!report)
      return false;
    SET_ERRLOC();
    return ReportError(5052);
  }
  return true;
}

bool ReleaseImportFilterInstance()
{
  FreeImportFilterContext(g_importFilterHost);
  // Cleared so that later runs find no host and InitImportLibrary can make a new one.
  g_importFilterHost = nullptr;
  return true;
}

ImportFilterContext* GetImportFilterHost() { return g_importFilterHost; }

// --- Flags ------------------------------------------------------------------------------

ImportFlags& GetImportFlags() { return g_flags; }

void LoadImportFlags()
{
  int32_t v = 0;
  GetDefSetInt(DS_fiAppend, 0, v, DSCHECK_ANY, 0, 1);
  g_flags.append = v != 0;
  // Reset so that the append setting cannot remain as the value of the next one.
  v = 0;
  GetDefSetInt(DS_fiOptions, 0, v, DSCHECK_ANY, 0, 1);
  g_flags.specifyOptions = v != 0;
  bool scale = false;
  GetDefSetBool(DS_fiScaleMap, false, scale);
  g_flags.scaleMap = scale;
}

void StoreImportFlags()
{
  SetDefSetInt(DS_fiAppend, g_flags.append ? 1 : 0);
  SetDefSetInt(DS_fiOptions, g_flags.specifyOptions ? 1 : 0);
  SetDefSetInt(DS_fiScaleMap, g_flags.scaleMap ? 1 : 0);
}

// --- The road ----------------------------------------------------------------------------

int ImportFilesIntoLayer(PlotLayer* layer, const char* fileList, const char* options, bool append)
{
  if (!layer || !layer->GetDocument())
    return 0;
  // This overwrites the shared flag, which keeps the value after the call, apart from what the run
  // changes in it.
  GetImportFlags().append = append;
  ImportResult call;
  return ImportIntoLayerAndFit(layer, fileList, options, call);
}

int ImportBoundaryFile(PlotLayer* layer, const char* fileList, const char* options, bool haveList)
{
  // A given list skips the dialog and leaves the stored settings unread.
  if (haveList)
    return ImportFilesIntoLayer(layer, fileList, options, GetImportFlags().append);
  LoadImportFlags();
  std::vector<char> names(250000, 0);
  CString folder;
  GetDefSetString(DS_fiFile, "", folder);
  // The buffer goes in holding the last used folder and comes back as the list of chosen files,
  // which is why it is so large.
  std::snprintf(names.data(), 256, "%s", static_cast<const char*>(folder));
  int r = ChooseImportFiles(g_importFilterHost, kImportFilterSection, "Import Boundary File", 525, names.data(),
                            static_cast<int>(names.size()), true);
  if (r == 1) {
    // Stored only once files were chosen, so leaving the dialog does not change the saved
    // settings.
    StoreImportFlags();
    return ImportFilesIntoLayer(layer, names.data(), options, GetImportFlags().append);
  }
  if (r == 3) {
    SET_ERRLOC();
    ReportError(5096);
    return -1;
  }
  if (r == 4) {
    SET_ERRLOC();
    ReportError(5001);
    return 4;
  }
  return -1;
}

bool ImportAndZoom(PlotLayer* layer, const char* fileName)
{
  if (!fileName || !*fileName || !layer)
    return false;
  std::string list = fileName;
  // The added NUL and the one c_str supplies make the double ending that ImportFileList needs to
  // stop after the only entry.
  list.push_back('\0');
  int r = ImportFilesIntoLayer(layer, list.c_str(), nullptr, GetImportFlags().append);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  return r == 1;
}

bool SelectBoundaryFile(char* buffer)
{
  if (!buffer)
    return false;
  // The answer in the open-file dialog's form within the 256 characters:
  // one path, or the folder and each name, a NUL after each and one more.
  CString folder;
  GetDefSetString(DS_fiFile, "", folder);
  std::snprintf(buffer, 256, "%s", static_cast<const char*>(folder));
  const int r = ChooseImportFiles(g_importFilterHost, kImportFilterSection, "Select Boundary File", 525, buffer, 256,
                                  true);
  if (r == 3) {
    // The start folder is wiped so that the caller cannot take it for a chosen file.
    buffer[0] = '\0';
    SET_ERRLOC();
    ReportError(5096);
  }
  return r == 1;
}

namespace {

ThematicDataHooks g_thematicData;

// 0 any boundary object (areas, curves, points), 1 areas, 2 curves.
bool HasSuitableObjects(PlotLayer* layer, int need)
{
  // One matching object is enough, so the walk ends at the first. A need other than 0, 1 or 2
  // matches nothing.
  CDisplayList* list = layer->GetDisplayList();
  if (!list)
    return false;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    const int k = o->m_kind;
    if ((need == 0 && (k == DOK_AREA || k == DOK_CURVE || k == DOK_POINT)) || (need == 1 && k == DOK_AREA) ||
        (need == 2 && k == DOK_CURVE))
      return true;
  }
  return false;
}

int PrepareLayer(PlotLayer* layer, int need)
{
  if (!layer || !layer->GetDocument())
    return 0;
  CPlotDoc* doc = layer->GetDocument();
  RecordUndoPaneMarker();
  // A layer that already has fitting objects skips the import and goes straight to its data. The
  // answer is 1 for ready, 0 for failure and -1 when the user stopped or the file did not fit.
  if (!HasSuitableObjects(layer, need)) {
    int r = ImportBoundaryFile(layer, nullptr, nullptr, false);
    if (r == -1)
      return -1;
    if (r != 1)
      return 0;
    CLayerList& layers = doc->GetLayerList();
    // ImportFileList activates the last layer when the files added some, so the layer being
    // prepared is made active again.
    if (layers.GetActiveLayer() != layer) {
      RecordUndoPointerAndRedraw(layers.ActiveLayerSlot());
      layers.SetActiveLayer(layer);
    }
    // An import can succeed and still not serve: an area map finds no areas in a file of points.
    if (!HasSuitableObjects(layer, need)) {
      SET_ERRLOC();
      ReportError(5097);
      return -1;
    }
  }
  // An installed hook decides alone; the layer's worksheet link is looked at only without one.
  const bool linked = g_thematicData.hasLinkedData ? g_thematicData.hasLinkedData(layer)
                                                   : layer->GetLinkedWorksheet() != nullptr;
  if (linked)
    return 1;
  return g_thematicData.openLayerDataFile && g_thematicData.openLayerDataFile(layer) ? 1 : 0;
}

}  // namespace

ThematicDataHooks& GetThematicDataHooks() { return g_thematicData; }
bool LayerHasSuitableObjects(PlotLayer* layer, int need) { return HasSuitableObjects(layer, need); }
int PrepareLayerForThematicMap(PlotLayer* layer) { return PrepareLayer(layer, 0); }
int PrepareLayerForAreaMap(PlotLayer* layer) { return PrepareLayer(layer, 1); }
int PrepareLayerForCurveMap(PlotLayer* layer) { return PrepareLayer(layer, 2); }

int RunImportCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc || !doc->GetActiveLayer())
    return 0;
  CUndoScope undo(7319);
  RecordUndoDocumentCoordinates(doc);
  // Counted before the import so that a run which fails after storing objects is still noticed
  // below.
  const long before = CountDocumentObjects(*doc);
  int r = ImportBoundaryFile(doc->GetActiveLayer(), nullptr, nullptr, false);
  // Objects kept by a stopped import stay undoable with the step.
  undo.End(r == 1 || CountDocumentObjects(*doc) != before);
  doc->InvalidateViews(nullptr);
  return r;
}

// --- Object Manager ---------------------------------------------------------------------

ObjectManagerUpdateLock::ObjectManagerUpdateLock(bool refreshAfter)
{
  ++g_objectManagerLocks;
  // Once one of the nested locks asks for a refresh, the wish stays until the last one is
  // released.
  g_objectManagerRefreshWanted = g_objectManagerRefreshWanted || refreshAfter;
}
ObjectManagerUpdateLock::~ObjectManagerUpdateLock()
{
  if (--g_objectManagerLocks != 0)
    return;
  const bool refresh = g_objectManagerRefreshWanted;
  // Cleared before the hook runs, so that a lock taken inside the hook does not start the same
  // refresh again.
  g_objectManagerRefreshWanted = false;
  if (refresh && g_objectManagerRefresh)
    g_objectManagerRefresh();
}
bool ObjectManagerUpdateLock::IsHeld() { return g_objectManagerLocks > 0; }
void ObjectManagerUpdateLock::SetRefreshHook(void (*hook)()) { g_objectManagerRefresh = hook; }

// --- One image file as a bitmap ---------------------------------------------------------

namespace {

struct ImageLoad {
  VKBitmap* out = nullptr;
  bool loaded = false;
};

int TakeImageRecord(const VKI_HEAD* record, void* state)
{
  auto& load = *static_cast<ImageLoad*>(state);
  // Other records, and those after a loaded image, are answered with 1 and otherwise ignored.
  if (!record || record->type != VKI_REC_IMAGE || load.loaded)
    return 1;
  const auto* r = reinterpret_cast<const VKI_IMAGE*>(record);
  if (r->image && r->imageSize)
    load.loaded = load.out->ChangeFromDIB(r->image, r->imageSize) != 0;
  return load.loaded ? 0 : 1;  // one image is all that is wanted
}

}  // namespace

bool LoadImageFileThroughFilter(const char* path, VKBitmap* out)
{
  ImportFilterContext* host = g_importFilterHost;
  if (!host || !path || !*path || !out)
    return false;
  char library[256] = {};
  if (FindImportFilterForFile(host, kImportFilterSection, path, library) != 1)
    return false;
  // A table of its own, so that loading an image does not disturb an import that is using
  // g_importState.
  VKI_ENTRIES entries{};
  if (!LoadImportFilterDll(host, library, &entries))
    return false;
  ImageLoad load;
  load.out = out;
  entries.record = TakeImageRecord;
  VKI_RUN_RECORD run{};
  run.flags = VKI_RUN_IMAGE_LOAD;
  run.path = path;
  run.entries = &entries;
  run.state = &load;
  run.options = "";
  const int result = entries.run ? entries.run(host->handle, &run) : 0;
  UnloadImportFilter(host, &entries);
  // Whether an image arrived decides, not the filter's result, since the callback itself answers 0
  // once it has one. The error is told only when nothing was loaded.
  if (!load.loaded && result == VKI_RESULT_WRONG_FORMAT) {
    SET_ERRLOC();
    ReportError(5101, path);
  }
  return load.loaded;
}
