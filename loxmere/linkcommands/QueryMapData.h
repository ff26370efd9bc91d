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
