// The values of the thematic maps from the layers' linked worksheets: the
// object's row by its primary ID, the variable's cell; the columns the map
// dialogs list; and the refresh of thematic layers after their worksheet
// changed.
#include <algorithm>
#include <string>

#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "maps/MapTypeProtocol.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

bool CellNumber(HWND sheet, int row, int col, double* out)
{
  double v = 0;
  if (!sheet || !g_wks.engine.wksGetCell || g_wks.engine.wksGetCell(sheet, row, col, &v, sizeof v) != WKS_NUMBER)
    return false;
  *out = v;
  return true;
}

class WorksheetValues : public MapValueSource {
 public:
  WorksheetValues(PlotLayer* layer, int idColumn, int column)
      : m_layer(layer), m_worksheet(layer->GetLinkedWorksheet()), m_idColumn(idColumn), m_column(column)
  {
    if (!m_worksheet)
      return;
    int fc, lc;
    if (!GetUsedExtent(m_worksheet, &m_firstRow, &fc, &m_lastRow, &lc))
      m_lastRow = m_firstRow - 1;
    // A first row without a number in the column is its heading.
    double v;
    if (m_lastRow >= m_firstRow && !CellNumber(SheetOf(m_worksheet), m_firstRow, m_column, &v))
      ++m_firstRow;
  }
  bool HasData() const override { return m_worksheet != nullptr || (m_layer->GetFlags() & (PLF_OBJECT_VALUES | PLF_LOOKUP_VALUES)); }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    if (!m_worksheet)
      return VariableValueFromObjectOrTable(object, m_column, value);
    return VariableValue(object, m_worksheet, m_idColumn, m_column, value, m_firstRow, m_lastRow);
  }
  int GetRowCount() override { return m_worksheet ? std::max(0, m_lastRow - m_firstRow + 1) : 0; }
  bool GetRowValue(int row, double* value) override
  {
    return CellNumber(SheetOf(m_worksheet), m_firstRow + row, m_column, value);
  }
  std::string GetColumnLetters() const override
  {
    char letters[3];
    return ColumnNumberToLetters(m_column, letters);
  }
  std::string GetColumnCaption() const override
  {
    char label[256];
    ColumnLabel(m_worksheet, m_column, label);
    return label;
  }

 private:
  PlotLayer* m_layer;
  LXWksDoc* m_worksheet;
  int m_idColumn;
  int m_column;
  int m_firstRow = 0;
  int m_lastRow = -1;
};

std::unique_ptr<MapValueSource> MakeWorksheetValues(PlotLayer* layer, int idColumn, int column)
{
  return std::make_unique<WorksheetValues>(layer, idColumn, column);
}

std::vector<LayerColumn> WorksheetColumns(PlotLayer* layer)
{
  std::vector<LayerColumn> out;
  LXWksDoc* worksheet = layer ? layer->GetLinkedWorksheet() : nullptr;
  int fr, fc, lr, lc;
  if (!worksheet || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return out;
  const int probe = lr > fr ? fr + 1 : fr;
  for (int c = fc; c <= lc; ++c) {
    LayerColumn column;
    column.column = c;
    char label[256];
    ColumnLabel(worksheet, c, label);
    column.label = label;
    double v;
    column.numeric = CellNumber(SheetOf(worksheet), probe, c, &v);
    out.push_back(column);
  }
  return out;
}

bool RefreshThematicLayer(PlotLayer* layer, const WksRange* range)
{
  const MapTypeEntries* entries = FindMapTypeEntries(layer->GetMapType());
  // The load branch keeps the record as stored; a dialog's own changes are
  // not refreshed behind it.
  if (!entries || !entries->update || IsLoadingMapLayer(layer) || (IsEditingMapLayer(layer) && !g_nonInteractive))
    return false;
  entries->update(layer, range);
  RefreshLayerLegendEntries(layer);
  return true;
}

}  // namespace

void InstallWorksheetValueSources()
{
  SetLayerValueSourceFactory(MakeWorksheetValues);
  SetLayerColumnsHook(WorksheetColumns);
  SetWorksheetChangeHandler(RefreshThematicLayer);
}
