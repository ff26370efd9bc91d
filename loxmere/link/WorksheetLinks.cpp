/*
 * Manages which layers use which worksheet, how long a worksheet lives and how files are read into
 * it. A layer can hold a data worksheet in m_pWorksheet and a location worksheet in
 * m_pAuxWorksheet, and the reference counts kept here decide when ReleaseWorksheet destroys one.
 * The file reader, the window object and the change handler are replaceable globals. Functions
 * that swap a worksheet hold the old one by an extra reference until the new data is in, so a
 * failed read can put the link back.
 */
#include "link/WorksheetLinks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/LayerRecords.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/DocumentUi.h"
#include "document/PlotLayer.h"
#include "link/DataAccessBranches.h"
#include "link/DatabaseLayers.h"
#include "link/MapVariables.h"
#include "link/WorksheetCells.h"
#include "link/WorksheetWindows.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFileDialogs.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksSort.h"

namespace {

// Counts are kept beside the worksheets, keyed by address; a worksheet without an entry has count
// 0. The map is made on first use, so it is ready whenever the first caller comes.
std::unordered_map<const LXWksDoc*, int>& RefCounts()
{
  static std::unordered_map<const LXWksDoc*, int> counts;
  return counts;
}

// Called with a layer and the changed cells, or null for the whole sheet; its result tells whether
// the layer changed and needs redrawing.
WorksheetChangeHandler g_changeHandler = nullptr;

// The worksheet files' reader: the format by the file's extension, else by
// its content; the sheet's cells are replaced only when the read succeeds.
bool ReadThroughWorksheetFiles(LXWksDoc* worksheet, const char* path, const char* options, int format)
{
  // A format the caller has settled wins over the extension. If neither gives one, -3 leaves the
  // reader to detect it from the content.
  if (!IsImportFormat(format))
    format = FindFormatByExtension(path);
  return ReadWorksheetIntoSheet(worksheet->GetSheetWindow(), path, options, kWksOpenNoProgress,
                                format > 0 ? format : -3);
}

// Starts as the built-in reader, and SetDataFileReader puts that back for null.
DataFileReadFn g_reader = &ReadThroughWorksheetFiles;
WorksheetWindows* g_windows = nullptr;

// Accepts regular files alone; a directory of that name, a null path or an empty one gives false.
bool FileExists(const char* path)
{
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool EqualNoCase(const char* a, const char* b)
{
  for (;; ++a, ++b) {
    // The cast keeps bytes above 127 out of the negative range, for which tolower is undefined.
    int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
    if (x != y)
      return false;
    if (!x)
      return true;
  }
}

bool HasMdbExtension(const char* path)
{
  // The last dot may belong to a folder: for "/maps.v2/roads" it is followed by a slash, and the
  // path has no extension.
  const char* dot = std::strrchr(path, '.');
  return dot && !std::strchr(dot, '/') && EqualNoCase(dot, ".mdb");
}

// Returns a pointer into path, not a copy, so it is valid as long as path is. "/data/roads.dat"
// gives "roads.dat".
const char* FileNamePart(const char* path)
{
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Copies as much as fits and always ends it with a zero: size 4 turns "Sheet1" into "She". Null
// counts as empty text. size must be at least 1, since size - 1 is computed unsigned. memmove
// permits text and out to overlap.
void CopyCut(char* out, const char* text, size_t size)
{
  const char* t = text ? text : "";
  size_t n = strnlen(t, size - 1);
  std::memmove(out, t, n);
  out[n] = 0;
}

}  // namespace

// --- Windows ------------------------------------------------------------------------

LXWksDoc* WorksheetWindows::NewDocument()
{
  // The object keeps the pointer in m_own, which Destroy needs to recognise it. No reference is
  // counted yet.
  auto* doc = new LXWksDoc;
  m_own.push_back(doc);
  return doc;
}

// Without real windows there is nothing to show; callers here do not depend on the result.
bool WorksheetWindows::Show(LXWksDoc*, bool)
{
  return false;
}

bool WorksheetWindows::HasWindow(LXWksDoc*)
{
  return false;
}

void WorksheetWindows::CloseWindows(LXWksDoc*) {}

// Deletes a worksheet only if this object made it; an unknown pointer is left alone. The entry
// leaves the list before the delete, so the list holds no dangling pointer.
void WorksheetWindows::Destroy(LXWksDoc* worksheet)
{
  auto it = std::find(m_own.begin(), m_own.end(), worksheet);
  if (it != m_own.end()) {
    m_own.erase(it);
    delete worksheet;
  }
}

// A copy of the list, so a caller can go through it while worksheets are made or destroyed; the
// pointers themselves stay owned here.
std::vector<LXWksDoc*> WorksheetWindows::Documents()
{
  return m_own;
}

// With no one to ask, the changes are given up by clearing the flag, and true lets the caller go
// on.
bool WorksheetWindows::QuerySave(LXWksDoc* worksheet, bool)
{
  worksheet->SetModifiedFlag(false);
  return true;
}

WorksheetWindows& GetWorksheetWindows()
{
  static WorksheetWindows own;
  // The built-in object serves as long as nothing is installed, so callers need no null test.
  return g_windows ? *g_windows : own;
}

// Null goes back to the built-in object. Worksheets are made, listed and destroyed through
// whichever object is installed at that moment, so a change while worksheets exist leaves those of
// the built-in one out of reach.
void SetWorksheetWindows(WorksheetWindows* windows)
{
  g_windows = windows;
}

// --- References -----------------------------------------------------------------------

int GetWorksheetRefCount(const LXWksDoc* worksheet)
{
  // Uses find, not the index operator, so that asking about a worksheet adds no entry for it.
  auto it = RefCounts().find(worksheet);
  return it == RefCounts().end() ? 0 : it->second;
}

// Null is ignored, which lets callers hold a layer's old worksheet without first testing whether
// it had one. The first reference creates the entry at 0 and raises it to 1.
void AddWorksheetRef(LXWksDoc* worksheet)
{
  if (worksheet)
    ++RefCounts()[worksheet];
}

// Drops one reference and destroys the worksheet when none is left. A worksheet that was never
// counted is destroyed at once, so this must not be called for one that somebody still uses
// without a reference.
void ReleaseWorksheet(LXWksDoc* worksheet)
{
  if (!worksheet)
    return;
  auto it = RefCounts().find(worksheet);
  if (it != RefCounts().end() && --it->second > 0)
    return;
  // The entry goes before the worksheet does; otherwise a later worksheet at the same address
  // would inherit its count.
  if (it != RefCounts().end())
    RefCounts().erase(it);
  WorksheetWindows& windows = GetWorksheetWindows();
  // The user may save here, but the answer does not stop the release.
  if (worksheet->IsModified() && !g_nonInteractive)
    windows.QuerySave(worksheet, false);
  worksheet->SetModifiedFlag(false);
  windows.Destroy(worksheet);
}

// The worksheet comes with no reference. It must be linked or counted, or be given to Destroy.
LXWksDoc* CreateWorksheetDocument()
{
  return GetWorksheetWindows().NewDocument();
}

// Unlike CreateWorksheetDocument this counts one reference, which belongs to the caller and is
// given back through ReleaseWorksheet.
LXWksDoc* CreateLinkedWorksheet(bool show)
{
  LXWksDoc* doc = CreateWorksheetDocument();
  if (!doc)
    return nullptr;
  AddWorksheetRef(doc);
  if (show)
    GetWorksheetWindows().Show(doc, true);
  return doc;
}

std::vector<LXWksDoc*> OpenWorksheets()
{
  return GetWorksheetWindows().Documents();
}

// --- Layers and documents ----------------------------------------------------------------

std::vector<CPlotDoc*> OpenMapDocuments()
{
  std::vector<CPlotDoc*> out;
  // The undo documents can include ones that are not maps; the dynamic cast leaves those out.
  for (CUndoDocument* d : CUndoDocument::OpenDocuments())
    if (auto* doc = dynamic_cast<CPlotDoc*>(d))
      out.push_back(doc);
  return out;
}

namespace {

// Calls fn for the layers in list order until it returns false. Callers that detach worksheets or
// run the change handler gather the layers first and act after the walk.
template <class Fn>
void ForEachLayer(CPlotDoc* doc, Fn fn)
{
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
    if (!fn(doc->m_layers.GetNextLayer(pos)))
      return;
}

}  // namespace

// Counts links, not layers: one layer using the sheet for both data and locations adds 2.
int CountWorksheetLinks(const LXWksDoc* worksheet)
{
  int n = 0;
  for (CPlotDoc* doc : OpenMapDocuments())
    ForEachLayer(doc, [&](PlotLayer* l) {
      n += (l->m_pWorksheet == worksheet) + (l->m_pAuxWorksheet == worksheet);
      return true;
    });
  return n;
}

// Prefers the active layer of a document over the first match in list order. A null doc searches
// the open map documents in turn.
PlotLayer* FindDataLayerOfWorksheet(CPlotDoc* doc, const LXWksDoc* worksheet, PlotLayer* layer)
{
  if (!worksheet)
    return nullptr;
  std::vector<CPlotDoc*> docs = doc ? std::vector<CPlotDoc*>{doc} : OpenMapDocuments();
  for (CPlotDoc* d : docs) {
    // A given layer is the sole candidate: it is returned or the answer is null, without a look at
    // other layers.
    if (layer)
      return layer->m_pWorksheet == worksheet ? layer : nullptr;
    PlotLayer* active = d->GetActiveLayer();
    if (active && active->m_pWorksheet == worksheet)
      return active;
    PlotLayer* found = nullptr;
    ForEachLayer(d, [&](PlotLayer* l) {
      if (l->m_pWorksheet == worksheet)
        found = l;
      return !found;
    });
    if (found)
      return found;
  }
  return nullptr;
}

// Takes the first match in list order; the active layer has no preference here.
PlotLayer* FindLocationLayerOfWorksheet(CPlotDoc* doc, const LXWksDoc* worksheet)
{
  if (!worksheet)
    return nullptr;
  std::vector<CPlotDoc*> docs = doc ? std::vector<CPlotDoc*>{doc} : OpenMapDocuments();
  for (CPlotDoc* d : docs) {
    PlotLayer* found = nullptr;
    ForEachLayer(d, [&](PlotLayer* l) {
      if (l->m_pAuxWorksheet == worksheet)
        found = l;
      return !found;
    });
    if (found)
      return found;
  }
  return nullptr;
}

namespace {

// A layer removed by a transaction of the journal lives on in it with its
// worksheets, which Undo gives back to the document.
bool TransactionRefersTo(const UndoTransaction* t, const LXWksDoc* worksheet)
{
  // Only entries that removed a layer are looked at; their target is the removed layer itself,
  // which is why the cast holds.
  for (const UndoEntry& e : t->entries)
    if (e.kind == UNDO_REMOVE_LAYER && e.target) {
      auto* layer = static_cast<const PlotLayer*>(e.target);
      if (layer->m_pWorksheet == worksheet || layer->m_pAuxWorksheet == worksheet)
        return true;
    }
  return false;
}

bool JournalRefersTo(CPlotDoc* doc, const LXWksDoc* worksheet)
{
  if (!worksheet)
    return false;
  // The redo list matters as much as the undo list, since either can hold a removed layer.
  for (UndoTransaction* list : {doc->m_pUndoList, doc->m_pRedoList})
    for (const UndoTransaction* t = list; t; t = t->next)
      if (TransactionRefersTo(t, worksheet))
        return true;
  return false;
}

}  // namespace

// Two rounds over the documents: a layer present in any map wins over one that lives on in some
// journal, even if the journal belongs to an earlier document.
CPlotDoc* FindWorksheetDocument(const LXWksDoc* worksheet)
{
  for (CPlotDoc* doc : OpenMapDocuments()) {
    bool found = false;
    ForEachLayer(doc, [&](PlotLayer* l) {
      found = l->m_pWorksheet == worksheet || l->m_pAuxWorksheet == worksheet;
      return !found;
    });
    if (found)
      return doc;
  }
  for (CPlotDoc* doc : OpenMapDocuments())
    if (JournalRefersTo(doc, worksheet))
      return doc;
  return nullptr;
}

// True while a removed layer in some undo or redo list still points at the worksheet, even though
// CountWorksheetLinks finds no link.
bool IsReferencedByUndo(const LXWksDoc* worksheet)
{
  for (CPlotDoc* doc : OpenMapDocuments())
    if (JournalRefersTo(doc, worksheet))
      return true;
  return false;
}

namespace {
// A database source of the layer is closed (without the data-access
// library there is none to close, only the handles to forget).
void CloseLayerDatabase(PlotLayer* layer)
{
  PlotLayerServices& s = GetPlotLayerServices();
  // The source is closed before the handles are zeroed, because the service is given just the
  // layer and has to find the connection there.
  if (layer->m_dbConnection[0] && s.closeDataSource)
    s.closeDataSource(layer);
  layer->m_dbConnection[0] = layer->m_dbConnection[1] = 0;
}
}  // namespace

void AttachWorksheetToLayer(LXWksDoc* worksheet, PlotLayer* layer, const char* dataPath, const char* sheetName)
{
  if (!worksheet || !layer)
    return;
  CloseLayerDatabase(layer);
  // The reference counted here is the one SetLinkedWorksheet takes over for the layer. A layer
  // that already has this worksheet holds its reference, and a second one would keep the sheet
  // from ever being released.
  if (layer->m_pWorksheet != worksheet)
    AddWorksheetRef(worksheet);
  layer->SetLinkedWorksheet(worksheet, 0, 0, sheetName ? sheetName : "", dataPath ? dataPath : "", true);
  CPlotDoc* doc = layer->GetDocument();
  OptionalDocScope scope(doc);
  UpdateLayerFromWorksheet(layer);
}

// Removes the worksheet from either role or both, giving back one reference for each. The last
// release destroys the worksheet, so a caller that needs it afterwards must hold a reference of
// its own. Having nothing to detach also gives true.
bool DetachWorksheetFromLayer(LXWksDoc* worksheet, PlotLayer* layer)
{
  if (!worksheet || !layer)
    return true;
  if (layer->m_pAuxWorksheet == worksheet) {
    // Recorded while the field still points at the worksheet; after it is cleared there would be
    // no old link to record.
    RecordUndoLayerDataFile(layer, &layer->m_pAuxWorksheet, true);
    layer->m_pAuxWorksheet = nullptr;
    ReleaseWorksheet(worksheet);
  }
  if (layer->m_pWorksheet == worksheet) {
    ActiveLayerScope active(layer->GetOwnerList(), layer);
    // Selected objects are deselected while the layer still has its data worksheet, before it
    // turns back into a base map.
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected())
        o->Deselect(false, false);
    }
    RecordUndoLayerDataFile(layer, &layer->m_pWorksheet, false);
    // the data manager lets go of the rows of the worksheet going away
    if (CPlotDoc* doc = layer->GetDocument())
      DocumentUi().DataManagerRefreshForLayer(doc, worksheet, true);
    // The link is cleared before the reset and the release, so the layer no longer points at a
    // worksheet that the release may destroy.
    layer->m_pWorksheet = nullptr;
    layer->ResetToBaseMap();
    if (CPlotDoc* doc = layer->GetDocument())
      doc->SetModifiedFlag(true);
    ReleaseWorksheet(worksheet);
  }
  return true;
}

// Detaches the worksheet everywhere but leaves it alive for the caller, whatever its count. With
// one link the count goes from 1 to 2, back to 1 when the layer lets go, and to 0 at the end
// without a destroy.
void DetachFromAllLayers(LXWksDoc* worksheet)
{
  if (!worksheet)
    return;
  AddWorksheetRef(worksheet);  // held while the layers let it go
  for (CPlotDoc* doc : OpenMapDocuments()) {
    // Collected first, because detaching changes the layers being walked.
    std::vector<PlotLayer*> layers;
    ForEachLayer(doc, [&](PlotLayer* l) {
      if (l->m_pWorksheet == worksheet || l->m_pAuxWorksheet == worksheet)
        layers.push_back(l);
      return true;
    });
    if (layers.empty())
      continue;
    CurrentDocScope scope(doc, nullptr);
    // Joins a transaction that is already open and ends only one it began itself, so a caller can
    // wrap this call in a larger undo step.
    bool opened = IsUndoTransactionClosed() && BeginUndo(7365);
    for (PlotLayer* l : layers)
      DetachWorksheetFromLayer(worksheet, l);
    if (opened)
      EndUndo(true);
    doc->InvalidateViews(nullptr);
  }
  // The held reference is dropped by hand: ReleaseWorksheet would destroy the worksheet at 0.
  auto it = RefCounts().find(worksheet);
  if (it != RefCounts().end() && --it->second <= 0)
    RefCounts().erase(it);
}

// --- Updates ---------------------------------------------------------------------------

void SetWorksheetChangeHandler(WorksheetChangeHandler handler)
{
  // Null switches updates off: layers keep what they show when their worksheet changes.
  g_changeHandler = handler;
}

namespace {

// Undo recording is suspended while a document is loaded: no layer is updated then.
bool UpdatesBlocked()
{
  // A non-interactive run is not held back, even while recording is suspended.
  return IsUndoRecordingSuspended() && !g_nonInteractive;
}

}  // namespace

// Brings one layer up to date with its whole data worksheet. A locked layer, or one without a
// worksheet, is left as it is.
void UpdateLayerFromWorksheet(PlotLayer* layer)
{
  if (!layer || !layer->m_pWorksheet || layer->IsLocked() || UpdatesBlocked())
    return;
  // Messages are silenced while the handler runs. The earlier value is put back, not 1, since a
  // caller may have silenced them already.
  int savedEnabled = g_messagesEnabled;
  g_messagesEnabled = 0;
  bool opened = IsUndoTransactionClosed() && BeginUndo(7328);
  bool changed = g_changeHandler && g_changeHandler(layer, nullptr);
  if (changed)
    if (CPlotDoc* doc = layer->GetDocument())
      doc->InvalidateViews(nullptr);
  // EndUndo learns whether anything changed; a transaction opened by a caller is left for that
  // caller to end.
  if (opened)
    EndUndo(changed);
  g_messagesEnabled = savedEnabled;
}

// Tells the unlocked layers that have this sheet as their data worksheet; location links are not
// told. Each document with such layers gets its own current-document scope and, where none is
// open, its own transaction. A null range stands for the whole sheet.
void NotifyLinkedLayers(LXWksDoc* worksheet, const WksRange* range)
{
  if (!worksheet || UpdatesBlocked())
    return;
  int savedEnabled = g_messagesEnabled;
  g_messagesEnabled = 0;
  for (CPlotDoc* doc : OpenMapDocuments()) {
    std::vector<PlotLayer*> layers;
    ForEachLayer(doc, [&](PlotLayer* l) {
      if (l->m_pWorksheet == worksheet && !l->IsLocked())
        layers.push_back(l);
      return true;
    });
    if (layers.empty())
      continue;
    CurrentDocScope scope(doc, nullptr);
    bool opened = IsUndoTransactionClosed() && BeginUndo(7328);
    bool changed = false;
    // The handler runs for all the layers gathered, and the document is redrawn once afterwards
    // however many of them changed.
    for (PlotLayer* l : layers)
      if (g_changeHandler && g_changeHandler(l, range))
        changed = true;
    if (changed)
      doc->InvalidateViews(nullptr);
    if (opened)
      EndUndo(changed);
  }
  g_messagesEnabled = savedEnabled;
}

// --- Data files ---------------------------------------------------------------------------

void SetDataFileReader(DataFileReadFn reader)
{
  g_reader = reader ? reader : &ReadThroughWorksheetFiles;
}

DataFileReadFn GetDataFileReader()
{
  return g_reader;
}

// Leaves an empty string when there is no worksheet, the engine lacks the function or the call
// fails. The buffer must hold at least one character.
void GetWorksheetPath(const LXWksDoc* worksheet, char* buffer, int size)
{
  buffer[0] = 0;
  if (worksheet && g_wks.engine.wksGetPath)
    if (!g_wks.engine.wksGetPath(const_cast<LXWksDoc*>(worksheet)->GetSheetWindow(), buffer, size))
      buffer[0] = 0;
}

// Path, title and modified flag change only after the reader succeeded, so after a failure the
// worksheet still goes by its former path and title.
bool ReadDataFileWithOptions(LXWksDoc* worksheet, const char* path, const char* options, int format)
{
  if (!worksheet || !path || !*path || !g_reader)
    return false;
  HWND sheet = worksheet->GetSheetWindow();
  if (!g_reader(worksheet, path, options ? options : "", format))
    return false;
  g_wks.engine.wksSetPath(sheet, path);
  worksheet->SetTitle(FileNamePart(path));
  worksheet->SetModifiedFlag(false);
  return true;
}

// Finds a worksheet to share by comparing the path text without case; a worksheet that has no path
// yet is passed over.
LXWksDoc* FindOpenWorksheetByPath(const char* path, const char* sheetName)
{
  if (!path || !*path)
    return nullptr;
  for (LXWksDoc* doc : OpenWorksheets()) {
    char stored[kDataPathSize];
    GetWorksheetPath(doc, stored, sizeof stored);
    if (!stored[0] || !EqualNoCase(stored, path))
      continue;
    // The sheet name rules a worksheet out only when both names are known: asking for "B" skips a
    // worksheet holding "A" of the same file, but not one without a name.
    if (sheetName && *sheetName) {
      char name[kSheetNameSize] = "";
      g_wks.engine.wksGetSheetName(doc->GetSheetWindow(), name, sizeof name);
      if (name[0] && !EqualNoCase(name, sheetName))
        continue;
    }
    return doc;
  }
  return nullptr;
}

namespace {

// The layer gets a new empty data or location worksheet, recorded for undo.
LXWksDoc* NewLayerWorksheet(PlotLayer* layer, bool location)
{
  if (!location)
    return layer->DetachWorksheet(false);
  LXWksDoc* doc = CreateWorksheetDocument();
  // SetAuxWorksheet counts the layer's reference; the new worksheet arrives with none.
  if (doc)
    layer->SetAuxWorksheet(doc);
  return doc;
}

}  // namespace

namespace {
// Without a handler, linking a file that cannot be found fails.
NewDataPathFn g_newDataPath = nullptr;
}

void SetNewDataPathHandler(NewDataPathFn handler)
{
  g_newDataPath = handler;
}

// Settles everything that may need a question before any worksheet is touched: format, then sheet,
// then import options. format is both input and output. False means bad arguments, an undecided
// format or a step that failed or was cancelled.
bool SettleDataFileImport(CWnd* parent, const char* path, int* format, char* sheetName, int sheetSize,
                          char* options, int optionsSize)
{
  if (sheetName && sheetSize > 0)
    sheetName[0] = 0;
  if (options && optionsSize > 0)
    options[0] = 0;
  // A database file needs none of these settings and succeeds at once with empty sheet and
  // options; bad arguments give false.
  if (!path || !*path || !format || !options || IsDatabaseFileName(path))
    return path && *path && format && options;
  if (!IsImportFormat(*format))
    *format = FindFormatByExtension(path);
  // Content detection is tried only when the extension gave nothing. The user is asked last, and a
  // non-interactive run fails here instead.
  if (*format == -3 && !DetectWorksheetFileFormat(path, format)) {
    *format = -3;
    if (g_nonInteractive || !ShowImportFileDialog(parent ? parent : AfxGetMainWnd(), path, format) ||
        !IsImportFormat(*format))
      return false;
  }
  char sheet[kSheetNameSize] = "";
  // A null window goes to the sheet choice in a non-interactive run, so no dialog gets a parent.
  CWnd* asker = g_nonInteractive ? nullptr : (parent ? parent : AfxGetMainWnd());
  if (!PickWorksheetSheet(asker ? asker->GetSafeHwnd() : nullptr, path, *format, sheet, sizeof sheet))
    return false;
  if (!g_nonInteractive && !GetImportOptions(path, *format, options, optionsSize))
    return false;
  // The sheet is added after GetImportOptions has filled the buffer, so that call cannot overwrite
  // it.
  AppendSheetOption(sheet, options, optionsSize);
  if (sheetName && sheetSize > 0)
    CopyCut(sheetName, sheet, sheetSize);
  return true;
}

// Tries in order the file as named, the search folder, an open worksheet of that file, the
// database library and the file reader. path is also written to: it receives the place where the
// file was found, or becomes empty, so it must have room for kDataPathSize characters. location
// selects the location worksheet instead of the data worksheet.
bool LinkDataFileToLayer(PlotLayer* layer, CWnd* parent, char* path, const char* sheetName,
                         const char* searchFolder, bool location, const char* settledOptions, int format)
{
  if (!layer || !path)
    return false;
  // 1
  if (!location && layer->m_pWorksheet && !GetWorksheetWindows().QuerySave(layer->m_pWorksheet, true))
    return false;
  // The layer already has this file as its location worksheet; nothing is read again.
  if (location && layer->m_pAuxWorksheet) {
    char stored[kDataPathSize];
    GetWorksheetPath(layer->m_pAuxWorksheet, stored, sizeof stored);
    if (stored[0] && EqualNoCase(stored, path))
      return true;
  }
  // 2: a file gone from its place may be in the search folder; the joined
  // path must fit the layer's 256-character field as it is stored
  if (!FileExists(path)) {
    bool found = false;
    // Only the file name is kept: "/old/roads.dat" with the folder "/maps" is looked for as
    // "/maps/roads.dat".
    if (searchFolder && *searchFolder) {
      std::string joined = searchFolder;
      if (joined.back() != '/')
        joined += '/';
      joined += FileNamePart(path);
      if (joined.size() < static_cast<size_t>(kDataPathSize) && FileExists(joined.c_str())) {
        CopyCut(path, joined.c_str(), kDataPathSize);
        found = true;
      }
    }
    if (!found) {
      // A non-interactive run counts as a yes, so an installed handler still gets its turn without
      // a question. The path is emptied after the question, which shows it.
      int answer = g_nonInteractive ? 1 : AskYesNo(5139, path);
      path[0] = 0;
      // a new path through the program's data-file dialog (none installed:
      // there is none to choose)
      if (answer != 1 || !g_newDataPath)
        return false;
      return g_newDataPath(layer, parent, path, location);
    }
  }
  // 3: an open worksheet of that file is shared
  if (LXWksDoc* open = FindOpenWorksheetByPath(path, sheetName)) {
    // The link is changed only if the layer uses another worksheet; otherwise the call simply
    // succeeds.
    if (location) {
      if (layer->m_pAuxWorksheet != open) {
        layer->SetAuxWorksheet(open);
        layer->m_auxDataPath = path;
      }
    } else if (layer->m_pWorksheet != open) {
      AttachWorksheetToLayer(open, layer, path, sheetName);
    }
    return true;
  }
  // 4: database files go through the data-access library
  if (IsDatabaseFileName(path)) {
    if (!location)
      return GetDataAccessBranches().OpenDatabaseForLayer(layer, path, sheetName ? sheetName : "");
    // the table goes into a new location worksheet; a failure gives the
    // layer its old one back
    LXWksDoc* old = layer->m_pAuxWorksheet;
    const CString oldPath = layer->m_auxDataPath, oldSheet = layer->m_auxSheetName;
    // Keeps the old worksheet alive while the table is read, since the layer lets it go when it
    // gets the new one.
    AddWorksheetRef(old);
    const bool read = GetDataAccessBranches().OpenLocationTable(layer, path, sheetName ? sheetName : "");
    if (!read) {
      layer->SetAuxWorksheet(old);
      layer->m_auxDataPath = oldPath;
      layer->m_auxSheetName = oldSheet;
    }
    // Gives up the hold in both cases. After a failure SetAuxWorksheet has counted the layer's own
    // reference again; after a success this may be the last one, and the old worksheet is
    // destroyed.
    ReleaseWorksheet(old);
    return read;
  }
  // 5: a new worksheet; the old one is held until the read succeeded, so
  // that a failed read gives the layer its old link back
  LXWksDoc* old = location ? layer->m_pAuxWorksheet : layer->m_pWorksheet;
  // Copies are needed because the fields of the layer can change when it gets its new worksheet,
  // and the restore below passes the old values.
  char oldPath[kDataPathSize], oldSheet[kSheetNameSize];
  CopyCut(oldPath, location ? layer->m_auxDataPath.c_str() : layer->m_dataPath, sizeof oldPath);
  CopyCut(oldSheet, location ? layer->m_auxSheetName.c_str() : layer->m_sheetName, sizeof oldSheet);
  AddWorksheetRef(old);
  LXWksDoc* doc = NewLayerWorksheet(layer, location);
  std::string options;
  // Settled options win even when they are empty; the sheet name is used only when the caller
  // settled nothing.
  if (settledOptions)
    options = settledOptions;
  else if (sheetName && *sheetName)
    options = std::string("Sheet=") + sheetName;
  if (!doc || !ReadDataFileWithOptions(doc, path, options.c_str(), format)) {
    // 6: the new worksheet goes, the old link comes back
    if (location) {
      // SetAuxWorksheet counts its own reference, so the hold is released after it. In the data
      // branch below SetLinkedWorksheet takes over the hold, and a release there would be one too
      // many.
      layer->SetAuxWorksheet(old);
      ReleaseWorksheet(old);
    } else if (old) {
      layer->SetLinkedWorksheet(old, layer->m_dbConnection[0], layer->m_dbConnection[1], oldSheet, oldPath, true);
    } else {
      // The layer had no data worksheet before, so the new one is dropped with nothing to restore.
      layer->ReleaseWorksheets(false);
    }
    return false;
  }
  // From here on the read has succeeded; if no other layer uses the old worksheet, this destroys
  // it.
  ReleaseWorksheet(old);
  if (location) {
    layer->m_auxDataPath = path;
    layer->m_auxSheetName = sheetName ? sheetName : "";
  } else {
    // the worksheet file takes the place of a database's table
    CloseLayerDatabase(layer);
    CopyCut(layer->m_dataPath, path, kDataPathSize);
    CopyCut(layer->m_sheetName, sheetName ? sheetName : "", kSheetNameSize);
    // The fields are filled before the update, so the change handler sees the layer with its new
    // path and sheet.
    OptionalDocScope scope(layer->GetDocument());
    UpdateLayerFromWorksheet(layer);
  }
  return true;
}

// Reads the data again into the same worksheet, so other layers sharing it keep their links and
// are updated too. A locked layer, a base map or a layer without a worksheet gives false.
bool ReloadLayerData(PlotLayer* layer)
{
  if (!layer || layer->IsLocked() || layer->GetMapType() == MAP_BASE || !layer->m_pWorksheet)
    return false;
  LXWksDoc* worksheet = layer->m_pWorksheet;
  char path[kDataPathSize];
  if (worksheet->IsModified()) {
    // the edits go to a new file when kept: the data file is read again
    GetWorksheetPath(worksheet, path, sizeof path);
    const std::string question = std::string("Save changes to worksheet \r\n") +
                                 (path[0] ? path : worksheet->GetTitle().c_str()) + " \r\nto a new file?";
    // The save dialog comes up only after a yes, and leaving it without saving stops the reload
    // with the edits intact. A no goes on and drops them.
    if (!g_nonInteractive &&
        AfxShowMessageBox(question.c_str(), AfxGetAppName(), MB_YESNO | MB_ICONQUESTION) == IDYES &&
        !SaveWorksheetAs(worksheet->GetSheetWindow(), AfxGetMainWnd(), true))
      return false;
    worksheet->SetModifiedFlag(false);
  }
  bool ok;
  if (layer->m_dbConnection[0]) {
    // a database table is read again from the layer's open connection
    ok = GetDataAccessBranches().ReloadLayerTable(layer);
  } else {
    GetWorksheetPath(worksheet, path, sizeof path);
    // The worksheet's own path comes first and the one stored in the layer second; only if both
    // fail is the error reported.
    if (!FileExists(path))
      CopyCut(path, layer->m_dataPath, sizeof path);
    if (!FileExists(path)) {
      SET_ERRLOC();
      ReportError(5015, path);
      return false;
    }
    std::string options;
    if (layer->m_sheetName[0])
      options = std::string("Sheet=") + layer->m_sheetName;
    ok = ReadDataFileWithOptions(worksheet, path, options.c_str());
  }
  // One undo scope covers the update of all layers linking the worksheet.
  CUndoScope undo(7328);
  NotifyLinkedLayers(worksheet, nullptr);
  undo.End(true);
  return ok;
}

bool DetachLayerDataFile(PlotLayer* layer)
{
  if (!layer || !layer->m_pWorksheet)
    return false;
  LXWksDoc* worksheet = layer->m_pWorksheet;
  CUndoScope undo(7365);
  // The extra reference keeps the worksheet alive throughout the detaching, so that it can be
  // destroyed only by the release here.
  AddWorksheetRef(worksheet);
  DetachWorksheetFromLayer(worksheet, layer);
  ReleaseWorksheet(worksheet);
  undo.End(true);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  return true;
}

// Writes one row for each object that has an ID, attribute or hyperlink, in columns 0 to 4 from
// row 1 on. Existing cells there are overwritten, so the caller checks that the sheet is empty.
void WriteObjectAttributesToWorksheet(PlotLayer* layer)
{
  if (!layer || !layer->m_pWorksheet)
    return;
  HWND sheet = layer->m_pWorksheet->GetSheetWindow();
  static const char* const kHeaders[] = {"PID", "SID", "Attrib1", "Attrib2", "Hyperlink"};
  bool headerWritten[5] = {};
  int row = 1;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // ID labels are objects in the list as well; their texts are written with the objects they
    // belong to.
    if (o->IsIDLabel())
      continue;
    CString values[5];
    if (DL_Text* pid = o->GetPIDLabel())
      values[0] = pid->m_text;
    if (DL_Text* sid = o->GetSIDLabel())
      values[1] = sid->m_text;
    values[2] = o->GetAttrib1();
    values[3] = o->GetAttrib2();
    values[4] = o->GetHyperlink();
    bool any = false;
    for (int c = 0; c < 5; ++c) {
      if (values[c].IsEmpty())
        continue;
      // A heading is written with the first value of its column, so a column without values stays
      // wholly empty.
      if (!headerWritten[c]) {
        g_wks.engine.wksSetCell(sheet, 0, c, kHeaders[c], WKS_TEXT);
        headerWritten[c] = true;
      }
      g_wks.engine.wksSetCell(sheet, row, c, values[c].c_str(), WKS_TEXT);
      any = true;
    }
    // The row advances only when something was written, so objects without any values leave no
    // blank rows.
    if (any)
      ++row;
  }
}

int ShowLayerWorksheet(PlotLayer* layer)
{
  if (!layer)
    return 1;
  // A layer without a data worksheet is given a new one here, which the code below then fills and
  // shows.
  if (!layer->m_pWorksheet)
    layer->DetachWorksheet(true);
  if (LXWksDoc* ws = layer->m_pWorksheet) {
    int fr, fc, lr, lc;
    // Filled from the objects only while it is empty, so existing data is not overwritten.
    if (!g_wks.engine.wksGetUsedRange(ws->GetSheetWindow(), &fr, &fc, &lr, &lc) || lr < fr)
      WriteObjectAttributesToWorksheet(layer);
    GetWorksheetWindows().Show(ws, true);
  }
  return 1;
}

// --- Services ---------------------------------------------------------------------------

namespace {

bool LinkForUndo(PlotLayer* layer, const char* path, const char* sheet, bool auxiliary)
{
  // LinkDataFileToLayer writes into its path argument, so it gets a buffer of full size instead of
  // the caller's constant text.
  char buffer[kDataPathSize];
  CopyCut(buffer, path, sizeof buffer);
  int saved = g_nonInteractive;
  g_nonInteractive = 1;  // the replay asks nothing
  bool ok = LinkDataFileToLayer(layer, nullptr, buffer, sheet, nullptr, auxiliary);
  g_nonInteractive = saved;
  return ok;
}

// Counts no reference for the new worksheet, unlike CreateLinkedWorksheet; the caller has to
// account for it.
LXWksDoc* NewWorksheetForLayer(bool show)
{
  LXWksDoc* doc = CreateWorksheetDocument();
  if (doc && show)
    GetWorksheetWindows().Show(doc, true);
  return doc;
}

// The path of a worksheet into the buffer given (when it has one), and the
// sheet name of its file: none for a file of no database whose format holds
// no sheets, else the worksheet's own sheet.
void TakeWorksheetPlace(LXWksDoc* worksheet, char* path, int pathSize, char* sheet, int sheetSize)
{
  char stored[kDataPathSize];
  GetWorksheetPath(worksheet, stored, sizeof stored);
  // A worksheet that was never read from or saved to a file keeps the path already in the buffer.
  if (stored[0])
    CopyCut(path, stored, pathSize);
  // For a database the sheet name already stored is left as it is.
  if (IsDatabaseFileName(path))
    return;
  sheet[0] = 0;
  int format = -3;  // detected from the file
  if (DetectWorksheetFileFormat(path, &format) && CountWorksheetSheets(path, format) && g_wks.engine.wksGetSheetName)
    g_wks.engine.wksGetSheetName(worksheet->GetSheetWindow(), sheet, sheetSize);
}

// Before a layer is written: its worksheet is offered for saving when it
// has changes, and the places of its worksheets become its data paths and
// sheets (a worksheet saved elsewhere is found there next time).
void PrepareLayerForSave(PlotLayer* layer)
{
  if (layer->m_pWorksheet) {
    if (layer->m_pWorksheet->IsModified() && !g_nonInteractive)
      GetWorksheetWindows().QuerySave(layer->m_pWorksheet, false);
    TakeWorksheetPlace(layer->m_pWorksheet, layer->m_dataPath, kDataPathSize, layer->m_sheetName, kSheetNameSize);
  }
  if (layer->m_pAuxWorksheet) {
    // The location path and sheet are strings, not character arrays as for the data worksheet, so
    // they pass through local buffers and are assigned back.
    char path[kDataPathSize];
    char sheet[kSheetNameSize];
    CopyCut(path, layer->m_auxDataPath.c_str(), kDataPathSize);
    CopyCut(sheet, layer->m_auxSheetName.c_str(), kSheetNameSize);
    TakeWorksheetPlace(layer->m_pAuxWorksheet, path, kDataPathSize, sheet, kSheetNameSize);
    layer->m_auxDataPath = path;
    layer->m_auxSheetName = sheet;
  }
}

// The path the layer's data worksheet was read from: its database source's
// or the worksheet's own.
void LinkedDataPath(const PlotLayer* layer, char* out, int size)
{
  if (size <= 0)
    return;
  out[0] = '\0';
  int32_t connection = 0, database = 0;
  GetLayerDataSource(layer, &connection, &database);
  int count = 0;
  // The database source is asked first, and only a result of 1 counts as an answer.
  if (connection && HasDatabaseLibrary() &&
      GetDatabaseFunctions()->tableInfo(GetDatabaseSession(), connection, database, nullptr, kDataInfoSourceName, 0,
                                        &count, out, size) == 1)
    return;
  // Emptied again, since the failed call may have left part of an answer.
  out[0] = '\0';
  if (layer->m_pWorksheet)
    GetWorksheetPath(layer->m_pWorksheet, out, size);
}

}  // namespace

// Fills the tables of function pointers through which the layer code reaches this module. Until it
// has run, those entries do not lead here. closeDataSource is not set here, which is why
// CloseLayerDatabase tests it.
void InstallLinkServices()
{
  PlotLayerServices& s = GetPlotLayerServices();
  s.linkedDataPath = &LinkedDataPath;
  s.releaseWorksheet = &ReleaseWorksheet;
  s.addWorksheetRef = &AddWorksheetRef;
  s.linkDataFile = &LinkForUndo;
  s.createWorksheet = &NewWorksheetForLayer;
  GetLayerRecordHooks().prepareForSave = &PrepareLayerForSave;
}

// Copies a block so that its corner fr, fc lands on row, col, as one action of the target sheet.
// Empty cells are copied as empty and clear what was there, unlike CopyRowFrom. Reading and
// writing alternate cell by cell, so the two blocks must not overlap.
bool CopySheetBlock(HWND from, HWND to, int fr, int fc, int lr, int lc, int row, int col)
{
  BeginWksAction(to, 19243);
  bool ok = true;
  std::vector<char> buffer(256);
  for (int r = fr; r <= lr && ok; ++r)
    for (int c = fc; c <= lc && ok; ++c) {
      // With fr 2 and row 10, source row 4 goes to row 12.
      const int atRow = row + r - fr, atCol = col + c - fc;
      int type = g_wks.engine.wksGetCellType(from, r, c);
      if (type == WKS_TEXT) {
        int n = g_wks.engine.wksGetCellTextLength(from, r, c);
        // Sized for this text and its terminating zero, so long texts are not cut; a negative
        // length counts as 0.
        buffer.resize(static_cast<size_t>(n > 0 ? n : 0) + 1);
        g_wks.engine.wksGetCell(from, r, c, buffer.data(), static_cast<int>(buffer.size()));
        ok = g_wks.engine.wksSetCell(to, atRow, atCol, buffer.data(), WKS_TEXT);
      } else if (type == WKS_NUMBER) {
        double v = 0;
        g_wks.engine.wksGetCell(from, r, c, &v, sizeof v);
        ok = g_wks.engine.wksSetCell(to, atRow, atCol, &v, WKS_NUMBER);
      } else {
        ok = g_wks.engine.wksSetCell(to, atRow, atCol, nullptr, WKS_EMPTY);
      }
    }
  g_wks.engine.wksEndAction(to, ok);
  return ok;
}

// Gathers all files in a temporary sheet before the worksheet is touched, so a file that cannot be
// read leaves it unchanged. The first cell of the gathered sheet lands on row, col. options and
// settled apply only when there is a single file.
bool MergeDataFiles(LXWksDoc* worksheet, const std::vector<std::string>& paths, int row, int col, bool takePath,
                    const char* options, int settled)
{
  if (!worksheet || paths.empty() || row < 0 || col < 0)
    return false;
  // the files, one below the other, into a sheet of their own
  LXWksDoc gathered;
  HWND temp = gathered.GetSheetWindow();
  int next = 0;
  const bool one = paths.size() == 1;
  for (const std::string& path : paths) {
    if (IsDatabaseFileName(path.c_str())) {
      // a table of the database, its records from the next row on
      int end = next;
      if (!GetDataAccessBranches().ReadTableIntoWorksheet(&gathered, path.c_str(), next, false, &end))
        return false;
      // end comes back as the last row the table used: a table in rows 10 to 14 makes the next
      // file start at 15.
      next = end + 1;
      continue;
    }
    int rows = 0;
    int format = one && IsImportFormat(settled) ? settled : FindFormatByExtension(path.c_str());
    if (!MergeWorksheetFile(temp, next, 0, path.c_str(), one && options ? options : "", format > 0 ? format : -3,
                            &rows, false))
      return false;
    next += rows;
  }
  int fr, fc, lr, lc;
  if (!g_wks.engine.wksGetUsedRange(temp, &fr, &fc, &lr, &lc) || lr < fr)
    return false;
  // the block over the worksheet's cells, one engine action
  HWND sheet = worksheet->GetSheetWindow();
  // Copied from 0, 0 and not from fr, fc, so leading empty rows and columns of the files keep
  // their place.
  if (!CopySheetBlock(temp, sheet, 0, 0, lr, lc, row, col))
    return false;
  // With several files the last one gives the path and the title.
  if (takePath) {
    g_wks.engine.wksSetPath(sheet, paths.back().c_str());
    worksheet->SetTitle(FileNamePart(paths.back().c_str()));
  }
  worksheet->SetModifiedFlag(true);
  // lr and lc count from 0: a block with lr 9 and lc 3 put at row 5, column 2 covers rows 5 to 14
  // and columns 2 to 5.
  WksRange changed{row, col, row + lr, col + lc};
  NotifyLinkedLayers(worksheet, &changed);
  return true;
}

// Reads files into a worksheet that layers may be using, either in place of its cells or merged at
// the active cell. Linked data goes into a fresh worksheet while the old one is held, and the link
// returns to the old one if reading fails. A worksheet without links is filled directly. The order
// is target, import settings, sharing, saving old cells, reading, then restoring or finishing.
bool ReadIntoWorksheet(LXWksDoc* worksheet, const std::vector<std::string>& paths, bool merge, HWND window)
{
  if (!worksheet || paths.empty())
    return false;
  // 1: the target layer
  PlotLayer* dataLayer = FindDataLayerOfWorksheet(nullptr, worksheet, nullptr);
  PlotLayer* locationLayer = FindLocationLayerOfWorksheet(nullptr, worksheet);
  const int links = CountWorksheetLinks(worksheet);
  PlotLayer* target = nullptr;
  // A single link names the target without doubt. With none or several, the active layer of the
  // first map is tried, and it counts only if it is one of the two layers found above.
  if (links == 1) {
    target = dataLayer ? dataLayer : locationLayer;
  } else {
    std::vector<CPlotDoc*> maps = OpenMapDocuments();
    target = maps.empty() ? nullptr : maps.front()->GetActiveLayer();
  }
  const bool toData = target && target == dataLayer;
  const bool toLocation = target && !toData && target == locationLayer;
  const std::string& path = paths.back();
  // 3: one file's format, sheet and import options
  int format = -3;
  char sheetName[kSheetNameSize] = "", options[512] = "";
  if (paths.size() == 1 &&
      !SettleDataFileImport(nullptr, path.c_str(), &format, sheetName, sizeof sheetName, options, sizeof options))
    return false;
  // 4: a file already open is shared
  if (paths.size() == 1 && !merge) {
    if (LXWksDoc* open = HasMdbExtension(path.c_str()) ? nullptr : FindOpenWorksheetByPath(path.c_str(), sheetName)) {
      if (open == worksheet)
        return true;
      // A target layer alone is moved to the open worksheet; without one, all layers linking the
      // old worksheet are moved, in whichever role they use it.
      if (toData) {
        AttachWorksheetToLayer(open, target, path.c_str(), sheetName);
      } else if (toLocation) {
        target->SetAuxWorksheet(open);
      } else {
        for (CPlotDoc* map : OpenMapDocuments())
          for (POSITION pos = map->m_layers.GetHeadPosition(); pos;) {
            PlotLayer* l = map->m_layers.GetNextLayer(pos);
            if (l->m_pWorksheet == worksheet)
              AttachWorksheetToLayer(open, l, path.c_str(), sheetName);
            if (l->m_pAuxWorksheet == worksheet)
              l->SetAuxWorksheet(open);
          }
      }
      GetWorksheetWindows().Show(open, true);
      return true;
    }
  }
  // PrepareTargetWorksheet: the destination cell and, when merging, the
  // worksheet's cells kept to go into the worksheet to fill
  int destRow = 0, destCol = 0;
  HWND sheet = worksheet->GetSheetWindow();
  // Holds the old cells at their own positions, because the worksheet to be filled may be a new,
  // empty one.
  LXWksDoc saved;
  int fr = 0, fc = 0, lr = -1, lc = -1;
  if (merge) {
    // Merging needs a destination, so without a valid active cell nothing is changed.
    if (!g_wks.engine.wksGetActiveCell(window ? window : sheet, &destRow, &destCol) || destRow < 0 || destCol < 0)
      return false;
    if (g_wks.engine.wksGetUsedRange(sheet, &fr, &fc, &lr, &lc) && lr >= fr &&
        !CopySheetBlock(sheet, saved.GetSheetWindow(), fr, fc, lr, lc, fr, fc))
      return false;
  }
  char oldPath[kDataPathSize] = "", oldSheet[kSheetNameSize] = "";
  if (toData) {
    // Saved before the layer is detached, for the link that a failed read restores.
    CopyCut(oldPath, target->m_dataPath, sizeof oldPath);
    CopyCut(oldSheet, target->m_sheetName, sizeof oldSheet);
  }
  // a linked worksheet is held until the read is done (the layer lets go of
  // it); one no layer links is read into itself and stays as it is
  const bool held = links > 0;
  if (held)
    AddWorksheetRef(worksheet);
  LXWksDoc* fill = nullptr;
  // The layer gets its new worksheet at once and the data is read into it. For other linked cases
  // a new worksheet is made without touching those links.
  if (toData)
    fill = target->DetachWorksheet(false);
  else if (toLocation)
    target->SetAuxWorksheet(fill = CreateWorksheetDocument());
  else if (links > 0)
    fill = CreateWorksheetDocument();
  else
    fill = worksheet;
  bool ok = fill != nullptr;
  // Puts the old cells into the new worksheet first, so the merged files overwrite them from the
  // active cell on. A worksheet filled in place still has its cells.
  if (ok && merge && fill != worksheet && lr >= fr)
    ok = CopySheetBlock(saved.GetSheetWindow(), fill->GetSheetWindow(), fr, fc, lr, lc, fr, fc);
  if (ok) {
    if (merge)
      ok = MergeDataFiles(fill, paths, destRow, destCol, paths.size() > 1 && links > 0, options, format);
    else if (paths.size() == 1 && IsDatabaseFileName(path.c_str()))
      ok = GetDataAccessBranches().ReadTableIntoWorksheet(fill, path.c_str(), 0, true, nullptr);
    else if (paths.size() == 1)
      ok = ReadDataFileWithOptions(fill, path.c_str(), options, format);
    else
      ok = MergeDataFiles(fill, paths, 0, 0, true);
  }
  if (!ok) {
    if (toData)
      target->SetLinkedWorksheet(worksheet, 0, 0, oldSheet, oldPath, true);  // takes the held reference
    else if (toLocation)
      target->SetAuxWorksheet(worksheet);
    else if (fill && fill != worksheet)
      GetWorksheetWindows().Destroy(fill);
    // In the data case the restored link has taken the held reference, so only the other cases
    // give it back.
    if (!toData && held)
      ReleaseWorksheet(worksheet);
    return false;
  }
  // AfterReadIntoWorksheet
  if (toData && !EqualNoCase(path.c_str(), target->m_dataPath)) {
    // The document must be saved again when its layer now draws on another file. After a merge the
    // layer keeps its old path.
    if (CPlotDoc* doc = target->GetDocument())
      doc->SetModifiedFlag(true);
    if (!merge)
      CopyCut(target->m_dataPath, path.c_str(), kDataPathSize);
  }
  if (toData && !merge && paths.size() == 1)
    CopyCut(target->m_sheetName, sheetName, kSheetNameSize);
  // Location rows are put in ID order before the worksheet is shown.
  if (toLocation)
    SortLocationWorksheet(fill, LayerLocationColumn(target, LOCATION_ID));
  if (fill != worksheet)
    GetWorksheetWindows().Show(fill, true);
  // Given back only after the new worksheet is in place; if no link remains, the old worksheet is
  // destroyed here.
  if (held)
    ReleaseWorksheet(worksheet);
  // Comes last, when path, sheet name and worksheet all belong together for the change handler.
  if (toData) {
    OptionalDocScope scope(target->GetDocument());
    UpdateLayerFromWorksheet(target);
  }
  return true;
}

// Returns a reference into the layer's link words, so the column can be assigned through it as
// well as read.
int32_t& LayerLocationColumn(PlotLayer* layer, LocationColumn which)
{
  return layer->m_linkWords[which];
}

// Sorts the data rows by the ID column and leaves a header row on top. The modified flag is
// cleared afterwards, so the new order alone raises no save question in ReleaseWorksheet.
bool SortLocationWorksheet(LXWksDoc* worksheet, int idColumn)
{
  int fr, fc, lr, lc;
  if (!worksheet || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  CWaitCursor wait;
  const int first = RowHasNoNumbers(worksheet, fr, fc, lc) ? fr + 1 : fr;
  // With one data row or none there is nothing to sort and the result is true: a header in row 0
  // and lr 1 make first equal to lr.
  bool ok = first >= lr || SortWorksheetRange(worksheet->GetSheetWindow(), first, fc, lr, lc, idColumn, -1, -1, 0);
  worksheet->SetModifiedFlag(false);
  return ok;
}
