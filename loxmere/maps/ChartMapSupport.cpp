/*
 * Holds the steps that the chart-like maps and their dialogs share, from the undo step around a
 * command to installing, reloading and drawing a record. Column lists arrive as vectors and are
 * cut to the layer's fixed array of kMaxDataColumns entries. A worksheet picked in a dialog stays
 * with the dialog until LinkChosenWorksheet gives it to the layer. The data file opener and
 * chooser are callbacks kept in file-level pointers, and the calls that use them return false
 * until one is set.
 */
#include "maps/ChartMapSupport.h"

#include <algorithm>
#include <mutex>

#include "afx/Controls.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "base/Undo.h"
#include "base/Utilities.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/MapApp.h"
#include "shell/FileNameEdit.h"
#include "thematic/MapTypeData.h"
#include "view/DrawingContexts.h"
#include "vkwks/WksEngine.h"

bool RunChartMapRoad(PlotLayer* layer, int (*prepare)(PlotLayer*), bool (*runner)(PlotLayer*))
{
  CUndoStepGuard guard;
  BeginMapUndoStep(layer);
  const int ready = prepare(layer);
  // An answer of -1 from prepare counts as success with nothing to keep, and the runner is
  // skipped. 0 gives false, and 1 or more goes on to the runner.
  bool result = ready == -1;
  bool keep = false;
  if (ready >= 1) {
    // Recorded before the runner, which may change the classes; undo needs the state from before.
    RecordMapClassesForUndo(layer);
    result = true;
    if (runner) {
      keep = runner(layer);
      result = keep;
    }
  }
  EndMapDialogRoad(layer, keep);
  return result;
}

void InstallChartMapRecord(PlotLayer* layer, MapTypeData* record, int mapType, const std::vector<int>& columns)
{
  layer->m_nDataColumns = static_cast<WORD>(std::min<size_t>(columns.size(), kMaxDataColumns));
  for (int i = 0; i < layer->m_nDataColumns; ++i)
    layer->m_dataColumns[i] = static_cast<WORD>(columns[i]);
  // The old type is read before InstallLayerRecord replaces it, because UpdateLayerMapObjects has
  // to know whether a prism map or cartogram is being left.
  const int was = layer->GetMapType();
  InstallLayerRecord(layer, record, mapType);
  UpdateLayerMapObjects(layer, was == MAP_PRISM || was == MAP_CARTOGRAM, was == MAP_CARTOGRAM);
  RefreshLayerLegendEntries(layer);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->SetModifiedFlag(true);
}

// Compares columns only, ends included, and takes a null range as a change of everything. A change
// of columns 3 to 5 concerns a layer with data columns 2 and 6 if its ID column is 4.
bool ChangedRangeConcerns(PlotLayer* layer, const std::vector<int>& columns, const void* changedRange)
{
  if (!changedRange)
    return true;
  const auto* r = static_cast<const WksRange*>(changedRange);
  for (int c : columns)
    if (c >= r->firstCol && c <= r->lastCol)
      return true;
  return layer->m_idColumn >= r->firstCol && layer->m_idColumn <= r->lastCol;
}

void DrawChartsAndLabels(CDisplayList* list, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                         const std::function<void(DisplayObject*)>& draw)
{
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || (selectedOnly && !o->IsSelected()))
      continue;
    // Boundary objects go to draw even outside rect, so any such test is left to the callback; ID
    // labels are tested here. Both follow list order, so a later object is drawn over an earlier
    // label.
    if (o->IsBoundaryObject())
      draw(o);
    else if (o->IsIDLabel() && (!rect || RectsIntersect(&o->m_bounds, rect)))
      o->Draw(dc);
    if (dc->CallProgress())
      break;
  }
}

bool RebuildLoadedChartRecord(PlotLayer* layer, MapTypeData* record, int typeCode, const std::vector<int>& columns,
                              const char* dataPath)
{
  if (!RebuildLoadedMapRecord(layer, record, typeCode, columns.empty() ? 0 : columns[0], dataPath))
    return false;
  // The count is at least 1 even for an empty list, matching the column 0 passed to
  // RebuildLoadedMapRecord in that case.
  layer->m_nDataColumns = static_cast<WORD>(std::min<size_t>(std::max<size_t>(columns.size(), 1), kMaxDataColumns));
  for (size_t i = 0; i < columns.size() && i < static_cast<size_t>(kMaxDataColumns); ++i)
    layer->m_dataColumns[i] = static_cast<WORD>(columns[i]);
  return true;
}

void RegisterChartMapType(int mapType, ChartDrawProc draw, const MapTypeEntries& entries)
{
  SetMapTypeDrawProc(mapType, draw);
  SetMapTypeEntries(mapType, entries);
}

ChartValueSources::ChartValueSources(PlotLayer* layer, const std::vector<int>& columns)
{
  // One source per column in the given order, so the index passed to Get is a position in this
  // list and not a column number.
  for (int c : columns)
    m_sources.push_back(MakeLayerValueSource(layer, layer->m_idColumn, c));
}

ChartValueSources::~ChartValueSources() = default;

bool ChartValueSources::Get(int i, DisplayObject* object, double* value)
{
  return i >= 0 && i < static_cast<int>(m_sources.size()) && m_sources[i]->GetObjectValue(object, value);
}

// The result points at the document's tables and does not copy them, so it must not be kept longer
// than the document.
ChartDocTables ChartTablesOf(PlotLayer* layer)
{
  ChartDocTables t;
  if (CPlotDoc* doc = layer->GetDocument()) {
    t.lines = &doc->GetLineStyleTable();
    t.fills = &doc->GetFillPatternTable();
    t.fonts = &doc->GetFontTable();
    t.number = doc->GetNumberFormat();
  }
  return t;
}

namespace {
ChartDataFileOpener g_dataFileOpener = nullptr;
}  // namespace

void SetChartDataFileOpener(ChartDataFileOpener opener) { g_dataFileOpener = opener; }

bool OpenChartDataFile(PlotLayer* layer, CWnd* parent) { return layer && g_dataFileOpener && g_dataFileOpener(layer, parent); }

namespace {
MapDataFileChooser g_dataFileChooser = nullptr;
}  // namespace

void SetMapDataFileChooser(MapDataFileChooser chooser) { g_dataFileChooser = chooser; }

bool ChooseMapDataFile(CWnd* parent, std::string& path, LXWksDoc** worksheet)
{
  return g_dataFileChooser && g_dataFileChooser(parent, path, worksheet);
}

// The caller's pointer owns the file box, which has to live as long as the dialog control it is
// attached to.
void ShowMapDataFileBox(CWnd* dialog, int boxId, std::unique_ptr<CFileNameEdit>* box, PlotLayer* layer)
{
  *box = std::make_unique<CFileNameEdit>();
  CString name = MakeSheetPath(layer->m_dataPath, layer->m_sheetName);
  CDataExchange dx(dialog, FALSE);
  DDX_FileNameEdit(&dx, boxId, **box, name, FNE_OPENFILE);
  dialog->SetDlgItemText(boxId, name);
}

bool ChooseDialogDataFile(CWnd* dialog, int boxId, PlotLayer* layer, LXWksDoc** worksheet)
{
  std::string path = layer->m_dataPath;
  // A second pick starts from the worksheet already picked, not from the layer's file, which is
  // unchanged until the dialog applies.
  if (*worksheet) {
    char held[kDataPathSize];
    GetWorksheetPath(*worksheet, held, sizeof held);
    path = held;
  }
  if (!ChooseMapDataFile(dialog, path, worksheet))
    return false;
  dialog->SetDlgItemText(boxId, path.c_str());
  return true;
}

void SelectColumnEntry(CWnd* dialog, int comboId, const std::vector<int>& columns, int column)
{
  auto it = std::find(columns.begin(), columns.end(), column);
  // A column that is not listed gives -1, which clears the selection. With columns 0, 2 and 5,
  // column 5 selects entry 2.
  const int at = it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
  static_cast<CComboBox*>(dialog->GetDlgItem(comboId))->SetCurSel(at);
}

void LinkChosenWorksheet(PlotLayer* layer, LXWksDoc* worksheet)
{
  // A repeated Apply with the same worksheet ends here, so no further reference is added.
  if (!layer || !worksheet || layer->GetLinkedWorksheet() == worksheet)
    return;
  AddWorksheetRef(worksheet);
  char path[kDataPathSize];
  GetWorksheetPath(worksheet, path, sizeof path);
  // A worksheet without a path of its own leaves the layer's data path as it was.
  layer->SetLinkedWorksheet(worksheet, 0, 0, "", path[0] ? path : layer->m_dataPath, true);
}

std::vector<int> ColumnsKeptByNewDataFile(PlotLayer* layer, const std::vector<int>& chosen, int* idColumn)
{
  std::vector<int> kept;
  const std::vector<LayerColumn> columns = GetLayerColumns(layer);
  for (int column : chosen)
    for (const LayerColumn& c : columns)
      if (c.column == column)
        kept.push_back(column);
  // If none of the chosen columns exists, the first one listed stands in. With columns 0 to 5, a
  // choice of 3 and 7 keeps 3, and a choice of 7 alone gives 0.
  if (kept.empty() && !columns.empty())
    kept.push_back(columns.front().column);
  bool pid = false;
  for (const LayerColumn& c : columns)
    pid |= c.column == *idColumn;
  if (!pid)
    *idColumn = layer->m_idColumn;
  return kept;
}

std::string ChartDataFileText(PlotLayer* layer)
{
  return layer ? std::string(MakeSheetPath(layer->m_dataPath, layer->m_sheetName).c_str()) : std::string();
}

void NextChartUndoStep(PlotLayer* layer)
{
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  // Closes the step just applied before opening a new one, so later changes in the open dialog can
  // be undone apart from it.
  EndUndo(true);
  BeginMapUndoStep(layer);
  RecordMapClassesForUndo(layer);
}

void MeasureOnReferenceContext(const vkc::FONTBUNDLE& font, const vkc::CFontTable* fonts, double height,
                               const std::function<void(const ChartTextMeasure&)>& work)
{
  static std::mutex referenceContext;
  // The lock is held while work runs, because the font set on the shared context must not change
  // between measurements. So work must not call this function again, nor keep the measuring
  // function after it returns.
  std::lock_guard<std::mutex> hold(referenceContext);
  CProgressGDC* dc = g_app.m_pRefDC && g_app.m_pRefDC->GetHGDC() ? g_app.m_pRefDC : nullptr;
  if (dc)
    dc->SetFontAttributes(&font, fonts, height, 0);
  work([dc, height](const std::string& text, double* w, double* h) {
    // Without a context, or when measuring fails, a character counts as 0.6 of the height: four
    // characters at height 10 give 24 by 10.
    if (!dc || !dc->GetTextExtent(text.c_str(), w, h)) {
      *w = 0.6 * height * static_cast<double>(text.size());
      *h = height;
    }
  });
}
