// Query Map Data: the values of a thematic map's variable over the layer's
// objects, their statistics with median and quartiles, and a query action
// on the n objects whose values lie nearest a reference value (the
// distance is the difference of the values, not a distance on the map).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "link/ExpressionQuery.h"
#include "maps/Classification.h"

class DisplayObject;
class PlotLayer;

enum QueryMapDataMethod : int {
  QMD_MIN = 0,
  QMD_MAX = 1,
  QMD_MEAN = 2,
  QMD_MEDIAN = 3,
  QMD_FIRST_QUARTILE = 4,
  QMD_THIRD_QUARTILE = 5,
  QMD_VALUE = 6,
  QMD_OBJECT = 7,
  QMD_NTH = 8,
};

// The English ordinal suffix of a rank: 1st, 2nd, 3rd, 4th, 11th, 12th,
// 13th, 21st, 101st, 111th.
const char* OrdinalSuffix(int rank);

// The nearest-first walk over values sorted ascending from the start index
// around x: the record above is taken when it is strictly nearer, else the
// one below (ties to the smaller value); no record twice. take answers
// whether the record counted; the walk ends after n counted records or at
// the ends. The number counted.
int SelectNearestRecords(const std::vector<ObjectValueRecord>& records, int start, double x, int n,
                         const std::function<bool(const ObjectValueRecord&)>& take);

// Whether the object takes the action: a hidden object only for Show; a
// point needs mask bit 0x1, an area 0x2, a curve 0x4.
bool PassesMapDataFilter(int action, DisplayObject* object, WORD kindMask);

struct MapDataValues {
  DataStatistics stats;
  double median = 0, firstQuartile = 0, thirdQuartile = 0;
  std::vector<ObjectValueRecord> records;  // ascending by value
};
// The values of one variable column of the layer's thematic map, with the
// kinds its map type takes; false when there is none.
bool GetMapDataValues(PlotLayer* layer, int column, MapDataValues* out);

struct QueryMapDataRequest {
  PlotLayer* layer = nullptr;
  int action = QA_SELECT;
  int method = QMD_MIN;
  int count = 1;                  // n objects
  double reference = 0;           // methods 6 and 7
  std::string pid;                // method 7
  int rank = 0;                   // method 8, 0-based
  WORD kindMask = 1;
  const FILLBUNDLE* fill = nullptr;
  const LINEBUNDLE* line = nullptr;
  const MARKERBUNDLE* marker = nullptr;
  bool fromApply = false;
};
// The query pass; false when nothing ran (a hidden or locked layer, n < 1
// except for Show with n = 0, which shows every boundary object).
bool QueryNearestObjects(const QueryMapDataRequest& request, const MapDataValues& values,
                         QueryResult* result = nullptr);

// ---- The "Query Map Data" dialog (572) and command 1121 -----------------------

#include "VoDivUze3/OwnerDraw.h"
#include "attributes/DialogBases.h"
#include "shell/EditListCtrl.h"

namespace vkc {
class CFontTable;
class CLineStyleTable;
class CFillPatternTable;
}  // namespace vkc

// The variable columns a layer's map offers in "&Data statistics:": every
// data column for pie, bar, prism and territory maps, the first one for the
// other types.
std::vector<int> MapVariableColumns(const PlotLayer* layer);
// Whether command 1121 applies: a visible, unlocked layer linked to a
// worksheet whose used range holds more than one row, with a map record
// that is neither a base nor a prism map; a flow map only when its mode is
// not 1.
bool CanQueryMapData(PlotLayer* layer);

class CQueryMapDataDlg : public CLXDialog {
 public:
  CQueryMapDataDlg(PlotLayer* layer, int firstRow, CWnd* parent = nullptr);
  // The eight settings of map.set (each its default when missing or out of
  // range) and the document's tables and number format.
  void LoadSettings();
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Reads the controls: false after the control's message (5124, 5045,
  // 5051), or without one when methods 6 and 7 have no marked row.
  bool Validate();
  // Stores the settings, then runs the query with the dialog's values.
  bool RunQuery(bool fromApply);

  PlotLayer* m_layer;
  int m_firstRow;
  int m_action = 0;
  int m_method = 0;
  int m_count = 1;
  WORD m_kindMask = 1;
  int m_rank = 0;  // 0-based
  double m_reference = 0;
  std::string m_pid;
  MapDataValues m_values;
  std::vector<ObjectValueRecord> m_byPid;  // method 7's list order
  FILLBUNDLE m_fill{};
  LINEBUNDLE m_line{};
  MARKERBUNDLE m_marker{};
  LABELFORMAT m_format{};
  const vkc::CFontTable* m_fonts = nullptr;
  const vkc::CLineStyleTable* m_lineStyles = nullptr;
  const vkc::CFillPatternTable* m_fillPatterns = nullptr;
  CEditListCtrl m_list;

  // The position in "&Data statistics:" kept for the rest of the run.
  static int s_variable;

 protected:
  void ShowStatistics();
  void FillValueList();
  void UpdateActionControls();
  void UpdateMethodControls();
  void UpdateOkButtons();
  void ChangeVariable();
  int m_shownVariable = -1;
  std::vector<int> m_columns;
  vkc::CDrawnWnd m_lineFillButton, m_symbolButton;
};

// Command 1121 "Qu&ery Map Data...": the dialog over the active layer of
// the current map document; true when a query ran and succeeded.
bool QueryMapDataCmd(CWnd* parent);
