/*
 * Finds the map objects whose data values lie nearest to a chosen reference and carries out an
 * action on them, such as selecting, showing or reporting. GetMapDataValues turns one worksheet
 * column into statistics and per-object records, applying the map type's own rules for limits and
 * negative values. The dialog shows these, checks the user's choices into its members and builds a
 * request; QueryNearestObjects then walks the records outward from the reference. The walk relies
 * on records in ascending value order. LoadSettings has to run before the dialog opens, because it
 * supplies the style tables that initialization demands.
 */
#include "linkcommands/QueryMapData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "VoDivUze3/LabelFormat.h"
#include "base/Undo.h"
#include "afx/Input.h"
#include "document/DocumentUi.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "worksheet/LXWorksheet.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "core/Messages.h"
#include "link/QueryDialog.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "shell/Swatches.h"
#include "maps/DotDensity.h"
#include "maps/FlowMap.h"
#include "maps/HatchMap.h"
#include "maps/PinLocations.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/GridMapRecords.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"

#include <strings.h>

const char* OrdinalSuffix(int rank)
{
  // 11 to 13 take "th" in spite of their last digit: 112 gives "th", while 121 gives "st".
  const int lastTwo = std::abs(rank) % 100;
  if (lastTwo >= 11 && lastTwo <= 13)
    return "th";
  switch (std::abs(rank) % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// Walks outward from start with two cursors, each time taking the record nearer to x; ties go to
// the lower one. With values 1, 4, 6, 9, x = 5 and start = 2, the order is 4, 6, 1, 9. The records
// must be in ascending order. Those that take refuses are passed over without counting, so the
// result is below n only when the records run out.
int SelectNearestRecords(const std::vector<ObjectValueRecord>& records, int start, double x, int n,
                         const std::function<bool(const ObjectValueRecord&)>& take)
{
  const int size = static_cast<int>(records.size());
  int below = start > 0 ? start - 1 : 0;
  int above = start;
  int counted = 0;
  while (counted < n) {
    int next;
    // The lower side is used up, so only the upper cursor can supply records; when both are spent
    // the loop ends.
    if (below < 0) {
      if (above >= size)
        break;
      next = above++;
    } else if (above < size &&
               std::fabs(records[static_cast<size_t>(above)].value - x) <
                   std::fabs(records[static_cast<size_t>(below)].value - x)) {
      next = above++;
    } else {
      next = below--;
    }
    // both cursors began at record 0: the other one moves past it too
    if (next == 0 && above == 0)
      above = 1;
    if (next == above - 1 && below == next)
      --below;
    if (take(records[static_cast<size_t>(next)]))
      ++counted;
  }
  return counted;
}

bool PassesMapDataFilter(int action, DisplayObject* o, WORD mask)
{
  // Hidden objects are passed over except for Show, where QueryNearestObjects has just hidden the
  // candidates itself.
  if (action != QA_SHOW && o->IsHidden())
    return false;
  // The mask bits are 0x1 points, 0x2 areas and 0x4 curves. A mask of 5 takes points and curves;
  // objects of other kinds are not filtered.
  switch (o->m_kind) {
    case DOK_POINT: return (mask & 0x1) != 0;
    case DOK_AREA: return (mask & 0x2) != 0;
    case DOK_CURVE: return (mask & 0x4) != 0;
    default: return true;
  }
}

namespace {

void LimitTo(StatisticsOptions* o, double lower, double upper)
{
  o->limits = true;
  o->lower = lower;
  o->upper = upper;
}

void VariableRules(const VariableSpec& v, StatisticsOptions* o)
{
  if (v.options & VAR_USER_LIMITS)
    LimitTo(o, v.userMin, v.userMax);
  o->negativeMode = (v.options & VAR_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE;
}

// The map type's rules for the values its query takes: the value limits
// (when the map limits its data) and what negative values become.
void MapTypeRules(const PlotLayer* layer, StatisticsOptions* o)
{
  const MapTypeData* record = layer->GetMapTypeData();
  if (!record)
    return;
  // The first matching record type decides, and a type not listed leaves the options unchanged.
  if (auto* hatch = dynamic_cast<const HatchMapData*>(record)) {
    // The limits run from the first class's minimum to the last range's maximum, so the range
    // count is checked against the class count before it is used as an index.
    if ((hatch->flags & HATCH_USER_LIMITS) && hatch->numRanges > 0 && hatch->numRanges <= hatch->GetClassCount())
      LimitTo(o, hatch->Classes()[0].min, hatch->Classes()[hatch->numRanges - 1].max);
  } else if (auto* density = dynamic_cast<const DensityMapData*>(record)) {
    // Without the absolute flag this map type leaves negative values out rather than using them.
    o->negativeMode = (density->flags & DENSITY_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  } else if (auto* pie = dynamic_cast<const PieMapData*>(record)) {
    o->negativeMode = (pie->flags & PIE_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  } else if (auto* flow = dynamic_cast<const FlowMapData*>(record)) {
    if ((flow->flags & FLOW_USER_LIMITS) && flow->numClasses > 0 && flow->classes)
      LimitTo(o, flow->classes[0].min, flow->classes[flow->numClasses - 1].max);
    o->negativeMode = (flow->flags & FLOW_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  } else if (auto* pin = dynamic_cast<const PinMapData*>(record)) {
    if ((pin->flags & PIN_USER_LIMITS) && pin->numClasses > 0 && pin->classes)
      LimitTo(o, pin->classes[0].min, pin->classes[pin->numClasses - 1].max);
  } else if (auto* cartogram = dynamic_cast<const CartogramMapData*>(record)) {
    o->negativeMode = cartogram->absoluteValues ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  } else if (auto* symbol = dynamic_cast<const SymbolMapData*>(record)) {
    VariableRules(symbol->variable, o);
  } else if (auto* graph = dynamic_cast<const LineGraphMapData*>(record)) {
    VariableRules(graph->variable, o);
  } else if (auto* gradient = dynamic_cast<const GradientMapData*>(record)) {
    VariableRules(gradient->variable, o);
  } else if (auto* contour = dynamic_cast<const ContourMapData*>(record)) {
    VariableRules(contour->variable, o);
  } else if (auto* vector = dynamic_cast<const VectorMapData*>(record)) {
    VariableRules(vector->variable, o);
  }
}

}  // namespace

// Fails for an unsuitable layer or map type and when no records result. *out is cleared first, so
// a failed call leaves nothing from an earlier column. The dialog ignores the result and tests
// records instead.
bool GetMapDataValues(PlotLayer* layer, int column, MapDataValues* out)
{
  *out = MapDataValues();
  // One used row is not enough: with fr equal to lr the call fails.
  int fr, fc, lr, lc;
  if (!layer || !GetUsedExtent(layer->m_pWorksheet, &fr, &fc, &lr, &lc) || lr <= fr)
    return false;
  const int type = layer->GetMapType();
  if (type < MAP_HATCH || type > MAP_VECTOR)
    return false;
  StatisticsOptions options;
  // These bits are numbered differently from the query's own mask: here 0x1 is areas, 0x2 curves
  // and 0x4 points, while PassesMapDataFilter uses 0x1 for points, 0x2 for areas and 0x4 for
  // curves. One must not be passed for the other.
  switch (type) {
    case MAP_DENSITY:
    case MAP_CARTOGRAM: options.kindMask = 0x1; break;  // areas
    case MAP_PIN: options.kindMask = 0x4; break;        // points
    case MAP_FLOW: options.kindMask = 0x2; break;       // curves
    default: options.kindMask = 7; break;
  }
  MapTypeRules(layer, &options);
  std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, column);
  if (ComputeColumnStatisticsByArea(*source, options, &out->stats, &out->records) <= 0 || out->records.empty())
    return false;
  // The values are copied in record order and not sorted here, so the interpolation depends on the
  // records already ascending.
  std::vector<double> sorted;
  for (const ObjectValueRecord& r : out->records)
    sorted.push_back(r.value);
  const int n = static_cast<int>(sorted.size());
  // The last two arguments are the fraction of the way through the values: 1, 2 is the median and
  // 3, 4 the third quartile.
  out->median = InterpolateSortedValue(sorted.data(), n, 1, 2);
  out->firstQuartile = InterpolateSortedValue(sorted.data(), n, 1, 4);
  out->thirdQuartile = InterpolateSortedValue(sorted.data(), n, 3, 4);
  return true;
}

namespace {

std::string Number(const CPlotDoc* doc, double v)
{
  LABELFORMAT general;
  const LABELFORMAT* format = doc ? doc->GetNumberFormat() : nullptr;
  if (!format) {
    vkc::InitDefaultLabelFormat(&general);
    format = &general;
  }
  std::string text = vkc::FormatNumberString(format, v);
  return text.substr(0, 79);
}

std::string ReportHeading(const QueryMapDataRequest& r, const MapDataValues& v, double x, const CPlotDoc* doc)
{
  char text[400];
  std::snprintf(text, sizeof text, "Query: %d objects closest to ", r.count);
  std::string h = text;
  // Indexed directly by the method number, so the entries must keep the order of QMD_MIN to
  // QMD_VALUE.
  static const char* const kWords[] = {"data's min value  -  ",    "data's max value  -  ",
                                       "data's mean value  -  ",   "data's median value  -  ",
                                       "data's 1st quartile  -  ", "data's 3rd quartile  -  ",
                                       "data value  -  "};
  if (r.method >= QMD_MIN && r.method <= QMD_VALUE) {
    h += kWords[r.method];
  } else if (r.method == QMD_OBJECT) {
    h += r.pid + " by its value  -  ";
  } else {
    // The rank is stored from zero and shown from one: rank 2 reads "3rd value".
    std::snprintf(text, sizeof text, "data's %d%s value in ascending order  -  ", r.rank + 1, OrdinalSuffix(r.rank + 1));
    h += text;
  }
  h += Number(doc, x);
  h += "\r\n\r\nData\t";
  (void)v;
  return h;
}

}  // namespace

// Carries out the request in this order: clear the selection, settle the reference value x, hide
// the candidates for Show, then walk the records and apply the action to each accepted one. v must
// have been computed for r.layer, since the objects acted on come from its records. The result
// pointer may be null. Invisible or locked layers are refused.
bool QueryNearestObjects(const QueryMapDataRequest& r, const MapDataValues& v, QueryResult* result)
{
  QueryResult local;
  QueryResult& out = result ? *result : local;
  out = QueryResult();
  PlotLayer* layer = r.layer;
  if (!layer || !layer->IsVisible() || layer->IsLocked())
    return false;
  CPlotDoc* doc = layer->GetDocument();
  CDisplayList* list = layer->GetDisplayList();
  // n = 0 with Show: every boundary object visible again
  if (r.count == 0 && r.action == QA_SHOW) {
    CUndoScope undo(7356);
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsBoundaryObject())
        o->SetVisible(true, false);
    }
    if (doc) {
      doc->SetModifiedFlag(true);
      doc->InvalidateViews(nullptr);
    }
    if (CFrameServices* frame = GetFrameServices())
      frame->RepaintObjectList(list);
    undo.End(true);
    return true;
  }
  // A count of zero has a meaning only together with Show; otherwise at least one object must be
  // asked for.
  if (r.count < 1)
    return false;
  CWaitCursor wait;
  CDocumentUi& ui = DocumentUi();
  ui.ShowSelectionHandles(doc, false);
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected())
      o->Deselect(false, false);
  }
  // the reference value and the start of the walk
  double x = 0;
  switch (r.method) {
    case QMD_MIN: x = v.stats.min; break;
    case QMD_MAX: x = v.stats.max; break;
    case QMD_MEAN: x = v.stats.mean; break;
    case QMD_MEDIAN: x = v.median; break;
    case QMD_FIRST_QUARTILE: x = v.firstQuartile; break;
    case QMD_THIRD_QUARTILE: x = v.thirdQuartile; break;
    case QMD_NTH:
      if (r.rank < 0 || r.rank >= static_cast<int>(v.records.size()))
        return false;
      x = v.records[static_cast<size_t>(r.rank)].value;
      break;
    // The specified value and the specified object both bring their value in r.reference.
    default: x = r.reference; break;
  }
  QueryRequest q;
  q.layer = layer;
  q.action = r.action;
  q.fill = r.fill;
  q.line = r.line;
  q.marker = r.marker;
  q.fromApply = r.fromApply;
  QueryExpression expression;
  BuildQueryExpression("", layer->m_pWorksheet, expression);
  const std::string heading = r.action == QA_CREATE_REPORT ? ReportHeading(r, v, x, doc) : std::string();
  QueryActionPass pass(q, out, expression, heading, {4});
  ActiveLayerScope active(layer->GetOwnerList(), layer);
  // Show starts by hiding the layer's boundary objects with their PID and SID labels, so that what
  // the walk then accepts stands alone.
  if (r.action == QA_SHOW)
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsBoundaryObject())
        continue;
      o->SetVisible(false, false);
      if (DL_Text* pid = o->GetPIDLabel())
        pid->SetVisible(false, false);
      if (DL_Text* sid = o->GetSIDLabel())
        sid->SetVisible(false, false);
    }
  bool stopped = false;
  // Tells the walk whether a record counts. When Apply returns false, that record still counts,
  // but stopped makes later ones refuse, so the walk runs out without further actions.
  auto take = [&](const ObjectValueRecord& record) {
    if (stopped || !PassesMapDataFilter(r.action, record.object, r.kindMask))
      return false;
    if (!pass.Apply(record.object, layer, Number(doc, record.value).c_str()))
      stopped = true;
    return true;
  };
  const int size = static_cast<int>(v.records.size());
  int n = r.count;
  // The smallest values sit at the front of the records, so no distance comparison is needed; the
  // maximum is walked from the back in the same way.
  if (r.method == QMD_MIN) {
    for (int i = 0; i < size && n > 0 && !stopped; ++i)
      n -= take(v.records[static_cast<size_t>(i)]) ? 1 : 0;
  } else if (r.method == QMD_MAX) {
    for (int i = size - 1; i >= 0 && n > 0 && !stopped; --i)
      n -= take(v.records[static_cast<size_t>(i)]) ? 1 : 0;
  } else {
    // For the nth value the rank is already a position; the other methods search the sorted values
    // for x.
    int start = r.rank;
    if (r.method != QMD_NTH) {
      std::vector<double> sorted;
      for (const ObjectValueRecord& record : v.records)
        sorted.push_back(record.value);
      start = FindSortedIndex(sorted.data(), size, x, true);
    }
    SelectNearestRecords(v.records, start, x, n, take);
  }
  // the panes follow while the layer is still the active one
  pass.Finish();
  return true;
}

// ---- The dialog ---------------------------------------------------------------------

namespace {

// The list position is used as the action number, so this order has to match the QA_ values.
const char* const kMapDataActions[] = {"Select",           "Show",           "Apply properties to", "Create worksheet with",
                                       "Create report with", "Create layer with", "Create symbol on"};
// Likewise the position here is the method number, compared with the QMD_ values and stored in the
// settings.
const char* const kMethods[] = {"the min value",
                                "the max value",
                                "the mean value",
                                "the median value",
                                "the 1st quartile value",
                                "the 3rd quartile value",
                                "the specified value",
                                "the specified object by its value",
                                "the nth value in ascending order"};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
CListBox* List(CWnd* dlg, int id) { return static_cast<CListBox*>(dlg->GetDlgItem(id)); }
void Enable(CWnd* dlg, int id, bool on)
{
  if (CWnd* w = dlg->GetDlgItem(id))
    w->EnableWindow(on);
}

std::string PidText(const DisplayObject* o)
{
  DL_Text* pid = o ? const_cast<DisplayObject*>(o)->GetPIDLabel() : nullptr;
  return pid ? std::string(static_cast<const char*>(pid->m_text)) : std::string();
}

// A strict ordering, as std::upper_bound requires; "alpha" and "ALPHA" count as equal.
bool CaseLess(const std::string& a, const std::string& b)
{
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

}  // namespace

// An index into the dialog's column list, not a worksheet column. It takes the shown variable on
// OK and is checked again when a dialog opens, as another layer may have fewer columns.
int CQueryMapDataDlg::s_variable = 0;

std::vector<int> MapVariableColumns(const PlotLayer* layer)
{
  std::vector<int> columns;
  if (!layer)
    return columns;
  const int type = layer->GetMapType();
  // Four map types offer several variables; for the rest only the first column counts. With three
  // data columns a pie map gives three entries and a hatch map one.
  const bool several = type == MAP_PIE || type == MAP_BAR || type == MAP_PRISM || type == MAP_TERRITORY;
  const int n = std::min<int>(layer->m_nDataColumns, kMaxDataColumns);
  for (int i = 0; i < (several ? n : std::min(n, 1)); ++i)
    columns.push_back(layer->m_dataColumns[i]);
  return columns;
}

// Prism maps are excluded by name, and so are flow maps whose flowMethod is 1. The last test asks
// for at least two used rows, as GetMapDataValues does.
bool CanQueryMapData(PlotLayer* layer)
{
  if (!layer || !layer->IsVisible() || layer->IsLocked() || !layer->m_pWorksheet || !layer->GetMapTypeData())
    return false;
  const int type = layer->GetMapType();
  if (type == MAP_BASE || type == MAP_PRISM || type < MAP_HATCH || type > MAP_VECTOR)
    return false;
  if (type == MAP_FLOW)
    if (auto* flow = dynamic_cast<const FlowMapData*>(layer->GetMapTypeData()); flow && flow->flowMethod == 1)
      return false;
  int fr, fc, lr, lc;
  return GetUsedExtent(layer->m_pWorksheet, &fr, &fc, &lr, &lc) && fr < lr;
}

// firstRow is the row that column titles are read from. The default number format holds until
// LoadSettings finds one in the document.
CQueryMapDataDlg::CQueryMapDataDlg(PlotLayer* layer, int firstRow, CWnd* parent)
    : CLXDialog(572, parent), m_layer(layer), m_firstRow(firstRow)
{
  EnsureQueryDialogs();
  m_columns = MapVariableColumns(layer);
  vkc::InitDefaultLabelFormat(&m_format);
}

// The ranges passed along match the list positions: 0 to 6 for actions and 0 to 8 for methods.
// Without a document the style tables are not set here, and OnInitDialog refuses to go on without
// them.
void CQueryMapDataDlg::LoadSettings()
{
  CPlotDoc* doc = m_layer ? m_layer->GetDocument() : GetCurrentPlotDoc();
  GetDefSetUShort(DS_qsdFlags, 1, m_kindMask, DSCHECK_GE_LE, 0, 7);
  int32_t value = 0;
  GetDefSetInt(DS_qsdAction, QA_SELECT, value, DSCHECK_GE_LE, 0, 6);
  m_action = value;
  GetDefSetInt(DS_qsdMethod, QMD_MIN, value, DSCHECK_GE_LE, 0, 8);
  m_method = value;
  GetDefSetInt(DS_qsdNumObjs, 1, value, DSCHECK_ANY, 0, 0);
  m_count = value;
  GetDefSetInt(DS_qsdNthVal, 0, value, DSCHECK_ANY, 0, 0);
  m_rank = value;
  if (doc) {
    LINEBUNDLE line;
    doc->GetDefaultLine(&line);
    GetDefSetLine(DS_qsdLine, &line, &m_line);
    FILLBUNDLE fill;
    doc->GetDefaultFill(&fill);
    GetDefSetFill(DS_qsdFill, &fill, &m_fill);
    GetDefSetMarker(DS_qsdSymbol, &doc->m_defMarker, &m_marker);
    m_fonts = &doc->GetFontTable();
    m_lineStyles = &doc->GetLineStyleTable();
    m_fillPatterns = &doc->GetFillPatternTable();
    if (const LABELFORMAT* format = doc->GetNumberFormat())
      m_format = *format;
  }
}

BOOL CQueryMapDataDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  if (!m_fonts || !m_lineStyles || !m_fillPatterns) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // The list is attached before ShowStatistics, which fills it.
  m_list.SubclassDlgItem(115, this);
  CComboBox* variables = Combo(this, 117);
  for (int column : m_columns)
    variables->AddString(WorksheetColumnTitle(m_layer->m_pWorksheet, m_firstRow, column).c_str());
  if (s_variable >= static_cast<int>(m_columns.size()))
    s_variable = 0;
  variables->SetCurSel(s_variable);
  m_shownVariable = s_variable;
  if (!m_columns.empty())
    GetMapDataValues(m_layer, m_columns[static_cast<size_t>(s_variable)], &m_values);
  ShowStatistics();
  CComboBox* actions = Combo(this, 108);
  for (const char* a : kMapDataActions)
    actions->AddString(a);
  actions->SetCurSel(m_action);
  // Reads the combo box's selection, so it has to follow SetCurSel.
  UpdateActionControls();
  SetDlgItemIntSigned(this, 121, m_rank + 1);
  CComboBox* methods = Combo(this, 102);
  for (const char* m : kMethods)
    methods->AddString(m);
  methods->SetCurSel(m_method);
  UpdateMethodControls();
  CListBox* kinds = List(this, 109);
  const int type = m_layer ? m_layer->GetMapType() : 0;
  struct Kind {
    const char* name;
    WORD bit;
  };
  std::vector<Kind> shown;
  // The kinds offered follow the map type, and each row carries its filter bit as item data for
  // Validate to collect. If the stored mask lacks the only kind offered, nothing is selected and
  // OK stays disabled: a mask of 0x1 on a flow map leaves Curves unmarked.
  if (type == MAP_DENSITY || type == MAP_CARTOGRAM)
    shown = {{"Areas", 0x2}};
  else if (type == MAP_PIN)
    shown = {{"Points", 0x1}};
  else if (type == MAP_FLOW)
    shown = {{"Curves", 0x4}};
  else
    shown = {{"Points", 0x1}, {"Areas", 0x2}, {"Curves", 0x4}};
  for (const Kind& k : shown) {
    const int at = kinds->AddString(k.name);
    kinds->SetItemData(at, k.bit);
    kinds->SetSel(at, (m_kindMask & k.bit) != 0);
  }
  UpdateOkButtons();
  AttachQuerySwatches(this, m_lineFillButton, 112, m_symbolButton, 114, &m_line, &m_fill, &m_marker, m_lineStyles,
                      m_fillPatterns, m_fonts);
  return TRUE;
}

void CQueryMapDataDlg::ShowStatistics()
{
  std::string text;
  FormatStatisticsText(m_values.stats, &m_format, &text);
  // Without records the median and quartiles were not computed, so their lines are left out.
  if (!m_values.records.empty()) {
    text += "\r\nMedian\t" + vkc::FormatNumberString(&m_format, m_values.median);
    text += "\r\n25%tile\t" + vkc::FormatNumberString(&m_format, m_values.firstQuartile);
    text += "\r\n75%tile\t" + vkc::FormatNumberString(&m_format, m_values.thirdQuartile);
  }
  SetDlgItemText(116, text.c_str());
  SetDlgItemIntSigned(this, 107, m_count);
  // the PID-sorted copy for method 7: insertion by binary search
  m_byPid.clear();
  std::vector<std::string> keys;
  for (const ObjectValueRecord& r : m_values.records) {
    const std::string key = PidText(r.object);
    // upper_bound puts a record after those with the same PID, so equal PIDs keep their ascending
    // value order. keys and m_byPid are inserted into at the same position to stay parallel.
    const size_t at = static_cast<size_t>(std::upper_bound(keys.begin(), keys.end(), key, CaseLess) - keys.begin());
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), key);
    m_byPid.insert(m_byPid.begin() + static_cast<std::ptrdiff_t>(at), r);
  }
  FillValueList();
}

// Rebuilds the list in the order the selected method calls for: by PID for a specified object, by
// value otherwise. Row numbers equal positions in the vector used.
void CQueryMapDataDlg::FillValueList()
{
  // Only the row number is remembered, so after a reorder the mark may sit on a different record.
  const int marked = m_list.GetMarkedRow();
  const bool byObject = Combo(this, 102)->GetCurSel() == QMD_OBJECT;
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0)
    m_list.DeleteColumn(0);
  static const char* const byValueHeaders[] = {"Data Value", "Object PID"};
  static const char* const byObjectHeaders[] = {"Object PID", "Data Value"};
  static const int widths[] = {14, 14};  // (14 + 2) average characters each
  m_list.InsertColumns(byObject ? byObjectHeaders : byValueHeaders, widths, 2);
  LVITEM item{};
  const std::vector<ObjectValueRecord>& rows = byObject ? m_byPid : m_values.records;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string value = vkc::FormatNumberString(&m_format, rows[i].value);
    const std::string pid = PidText(rows[i].object);
    if (byObject)
      m_list.AddRow2(item, pid.c_str(), value.c_str(), static_cast<int>(i));
    else
      m_list.AddRow2(item, value.c_str(), pid.c_str(), static_cast<int>(i));
  }
  if (!rows.empty())
    m_list.SetMarkedRow(marked >= 0 && marked < static_cast<int>(rows.size()) ? marked : 0);
}

void CQueryMapDataDlg::UpdateActionControls()
{
  const int action = Combo(this, 108)->GetCurSel();
  const bool properties = action == QA_APPLY_PROPERTIES;
  const bool symbol = action == QA_CREATE_SYMBOL;
  // Creating a symbol enables the marker button 114 but not the line and fill button 112, which
  // only applied properties use.
  Enable(this, 110, properties || symbol);
  Enable(this, 111, properties);
  Enable(this, 112, properties);
  Enable(this, 113, properties || symbol);
  Enable(this, 114, properties || symbol);
}

void CQueryMapDataDlg::UpdateMethodControls()
{
  const int method = Combo(this, 102)->GetCurSel();
  const bool pick = method == QMD_VALUE || method == QMD_OBJECT;
  const bool nth = method == QMD_NTH;
  if (pick)
    SetDlgItemText(118, method == QMD_VALUE ? "Sp&ecify value:" : "Sp&ecify object:");
  Enable(this, 118, pick);
  Enable(this, 115, pick);
  Enable(this, 120, nth);
  Enable(this, 121, nth);
}

void CQueryMapDataDlg::UpdateOkButtons()
{
  const bool any = List(this, 109)->GetSelCount() > 0;
  Enable(this, IDOK, any);
  // 12321 runs the query with the dialog left open, so it needs the same condition as OK.
  Enable(this, 12321, any);
}

void CQueryMapDataDlg::ChangeVariable()
{
  const int at = Combo(this, 117)->GetCurSel();
  if (m_columns.size() < 2 || at < 0 || at == m_shownVariable)
    return;
  m_shownVariable = at;
  GetMapDataValues(m_layer, m_columns[static_cast<size_t>(at)], &m_values);
  ShowStatistics();
}

// Checks the controls and copies them to the members. Members are written only after the last
// check that can fail for the chosen method, so a refused entry leaves the earlier values in
// place.
bool CQueryMapDataDlg::Validate()
{
  const int action = Combo(this, 108)->GetCurSel();
  if (action < 0)
    return ReportControlError(GetSafeHwnd(), 108, 5124);
  const int method = Combo(this, 102)->GetCurSel();
  if (method < 0)
    return ReportControlError(GetSafeHwnd(), 102, 5124);
  CListBox* kinds = List(this, 109);
  WORD mask = 0;
  for (int i = 0; i < kinds->GetCount(); ++i)
    if (kinds->GetSel(i) > 0)
      mask |= static_cast<WORD>(kinds->GetItemData(i));
  if (!mask)
    return ReportControlError(GetSafeHwnd(), 109, 5124);
  double count = 0;
  if (!GetDlgItemDouble(this, 107, count, 2, 1.0, 0.0))
    return false;
  if (method == QMD_VALUE || method == QMD_OBJECT) {
    const std::vector<ObjectValueRecord>& rows = method == QMD_OBJECT ? m_byPid : m_values.records;
    const int row = m_list.GetMarkedRow();
    if (row < 0 || row >= static_cast<int>(rows.size()))
      return false;
    m_reference = rows[static_cast<size_t>(row)].value;
    m_pid.clear();
    if (method == QMD_OBJECT)
      m_pid = PidText(rows[static_cast<size_t>(row)].object);
  }
  if (method == QMD_NTH) {
    double rank = 0;
    if (!GetDlgItemDouble(this, 121, rank, 4, 1.0, static_cast<double>(m_values.records.size())))
      return false;
    // The entry runs from 1 to the number of records and is stored from zero, so 3 becomes index
    // 2.
    m_rank = static_cast<int>(std::lround(rank)) - 1;
  }
  m_action = action;
  m_method = method;
  m_kindMask = mask;
  m_count = static_cast<int>(std::lround(count));
  return true;
}

// Stores the choices as settings, then runs the query. It reads members only, no controls, so it
// also works after DoModal has closed the window. The request points at the dialog's own fill,
// line and marker, which must outlive the call.
bool CQueryMapDataDlg::RunQuery(bool fromApply)
{
  SetDefSetInt(DS_qsdFlags, m_kindMask);
  SetDefSetInt(DS_qsdAction, m_action);
  SetDefSetInt(DS_qsdMethod, m_method);
  SetDefSetInt(DS_qsdNumObjs, m_count);
  SetDefSetLine(DS_qsdLine, &m_line);
  SetDefSetFill(DS_qsdFill, &m_fill);
  SetDefSetMarker(DS_qsdSymbol, &m_marker);
  SetDefSetInt(DS_qsdNthVal, m_rank);
  QueryMapDataRequest r;
  r.layer = m_layer;
  r.action = m_action;
  r.method = m_method;
  r.count = m_count;
  r.reference = m_reference;
  r.pid = m_pid;
  r.rank = m_rank;
  r.kindMask = m_kindMask;
  r.fill = &m_fill;
  r.line = &m_line;
  r.marker = &m_marker;
  r.fromApply = fromApply;
  return QueryNearestObjects(r, m_values);
}

BOOL CQueryMapDataDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (id) {
    case 117:
      if (code == CBN_SELCHANGE)
        ChangeVariable();
      return TRUE;
    case 108:
      if (code == CBN_SELCHANGE)
        UpdateActionControls();
      return TRUE;
    case 102:
      if (code == CBN_SELCHANGE) {
        UpdateMethodControls();
        FillValueList();
      }
      return TRUE;
    case 109:
      if (code == LBN_SELCHANGE)
        UpdateOkButtons();
      return TRUE;
    case 112:
      if (code == BN_CLICKED) {
        if (EditLineAndFillAttributes(&m_line, nullptr, &m_fill, nullptr))
          m_lineFillButton.Invalidate();
      }
      return TRUE;
    case 114:
      if (code == BN_CLICKED) {
        EditMarkerAttributes(&m_marker, true, 2, this);
        m_symbolButton.Invalidate();
      }
      return TRUE;
    case 119:
      if (code == BN_CLICKED) {
        // A count of zero with Show makes the boundary objects visible again; the method is not
        // looked at on that path.
        QueryMapDataRequest all;
        all.layer = m_layer;
        all.action = QA_SHOW;
        all.count = 0;
        QueryNearestObjects(all, m_values);
      }
      return TRUE;
    case 12321:
      if (code == BN_CLICKED && Validate())
        RunQuery(true);
      return TRUE;
    case IDOK:
      // OK only closes the dialog; QueryMapDataCmd runs the query afterwards.
      if (code == BN_CLICKED && Validate()) {
        s_variable = m_shownVariable;  // offered again in this run
        EndDialog(IDOK);
      }
      return TRUE;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

bool QueryMapDataCmd(CWnd* parent)
{
  PlotLayer* layer = GetCurrentActiveLayer();
  // Covers a null layer and a missing used extent, so the GetUsedExtent call after it goes
  // unchecked.
  if (!CanQueryMapData(layer))
    return false;
  int fr, fc, lr, lc;
  GetUsedExtent(layer->m_pWorksheet, &fr, &fc, &lr, &lc);
  CQueryMapDataDlg dialog(layer, fr, parent);
  dialog.LoadSettings();
  if (dialog.DoModal() != IDOK)
    return false;
  return dialog.RunQuery(false);
}
