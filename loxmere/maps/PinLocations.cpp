// The row condition, location keys and tables, and the check pass of pin maps.
#include "maps/PinLocations.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/DataFiles.h"
#include "base/Units.h"
#include "base/UsStates.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "document/PageCoordinates.h"
#include "document/PlotLayer.h"
#include "link/LookupTables.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "projection/Projection.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"

namespace {

// Folds by byte with toupper, so the case-blind comparisons below follow the current C locale. The
// cast to unsigned char is needed because toupper is undefined for negative char values.
std::string Upper(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s)
{
  CString text(s.c_str());
  TrimCString(text);
  return static_cast<const char*>(text);
}

// True when the whole text is a number: strtod must consume at least one character and leave only
// blanks. "12 " and "1e3" pass, while "12 km" stops at " km" and fails. The value is written even
// when the answer is false, so callers must test the result first.
bool IsNumberText(const std::string& s, double* v)
{
  if (s.empty())
    return false;
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  return end && end != s.c_str() && Trim(end).empty();
}

// Only the row bounds are kept; the column bounds are there because the engine call fills them
// too. An absent engine function, a failed call or a reversed range all count as no rows.
bool UsedRows(CWksDoc* sheet, int* first, int* last)
{
  int fc = 0, lc = 0;
  if (!sheet || !g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(sheet->GetSheetWindow(), first, &fc, last, &lc))
    return false;
  return *last >= *first;
}

// Searches the key column within the used rows that PreparePinLookup stored, so the lookup must be
// prepared first. An empty key never reaches the search. The key is copied with its closing zero
// because the search takes a writable buffer.
int FindKeyRow(const PinLookup& l, const std::string& key)
{
  if (key.empty())
    return -1;
  std::vector<char> buffer(key.begin(), key.end());
  buffer.push_back(0);
  return FindWorksheetRowByID(buffer.data(), -1, l.keyColumn, l.sheet, l.firstRow, l.lastRow);
}

// The point of a row in the data source's own system: degrees of a
// projected source taken through its projection, other units turned into
// its map units; degrees of a geographic source kept within the globe,
// other units turned from metres into degrees; no projection: as they are.
bool ReadLocationPoint(CWksDoc* sheet, int row, const PinLookup& l, const PinMapData& rec, GPOINT* p)
{
  double x = 0, y = 0;
  if (!PinCellNumber(sheet, row, l.xColumn, &x) || !PinCellNumber(sheet, row, l.yColumn, &y))
    return false;
  const CProjection& source = rec.projection;
  const bool degrees = rec.coordUnits == 14;
  const bool metres = rec.coordUnits == 3;
  // The units that one metre makes, so dividing by it gives metres. With a unit of which a metre
  // makes 0.001, a value of 5 becomes 5000. A zero factor is skipped below, which leaves the value
  // as it was.
  const double u = source.IsNone() || degrees ? 1.0 : MetresToLinearUnit(rec.coordUnits, 1.0);
  if (source.IsProjected()) {
    if (degrees) {
      PROJPOINT q{x, y};
      // Forward works in place and answers how many points it converted; a point it cannot project
      // rejects the row.
      if (source.Forward(&q, 1) < 1)
        return false;
      x = q.x;
      y = q.y;
    } else {
      if (!metres && u != 0) {
        x /= u;
        y /= u;
      }
      // Map units of a unit sphere count in radii, so metres are divided by the radius: 6370997
      // becomes 1. This must follow the conversion to metres above.
      if (source.params.ellipsoid == kEllipsoidUnitSphere) {
        x /= 6370997.0;
        y /= 6370997.0;
      }
      const double s = source.params.scale;
      if (s != 1.0) {
        x *= s;
        y *= s;
      }
    }
  } else if (source.IsGeographic()) {
    if (degrees) {
      // Longitudes may run to 360 either way, so data counted 0 to 360 pass as well as -180 to
      // 180. The limits themselves are accepted.
      if (x < -360 || x > 360 || y < -90 || y > 90)
        return false;
    } else {
      if (!metres && u != 0) {
        x /= u;
        y /= u;
      }
      GPOINT g{x, y};
      MetresToGeographic(&g, 1, false);
      x = g.x;
      y = g.y;
    }
  }
  // DBL_MAX in either coordinate stands for no point. It has to be caught here, since the check
  // pass would otherwise stretch its extent to it.
  if (x == DBL_MAX || y == DBL_MAX)
    return false;
  *p = GPOINT{x, y};
  return true;
}

}  // namespace

// ---- Condition ---------------------------------------------------------------------

PinCondition PreparePinCondition(const PinMapData& rec)
{
  // The operator and column are filled in even for an inactive condition; CheckPinRecord looks at
  // active first and then lets every row through this test.
  PinCondition c;
  c.op = rec.conditionOp;
  c.column = rec.conditionColumn;
  if (!(rec.flags & PIN_CONDITION))
    return c;
  std::string value = Trim(static_cast<const char*>(rec.conditionText));
  double number = 0;
  // A double quote anywhere forces a text comparison: 12 is matched against number cells, while
  // "12" in quotes is matched against the cell's text.
  if (value.find('"') == std::string::npos && IsNumberText(value, &number)) {
    c.active = true;
    c.numeric = true;
    c.number = number;
    c.text = value;
    return c;
  }
  // Only a matching outer pair is removed, and the length test keeps a lone quote from counting as
  // both ends. A pair with nothing between leaves an empty text, which makes the condition
  // inactive.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  c.text = value;
  c.active = !value.empty();
  return c;
}

// The cell stands on the left: operator 2 asks whether the cell is below the condition's value.
// Equality is exact, with no tolerance, and an unknown operator matches no row.
bool MatchConditionValue(int op, double cell, double value)
{
  switch (op) {
    case 0: return cell == value;
    case 1: return cell != value;
    case 2: return cell < value;
    case 3: return cell > value;
    case 4: return cell <= value;
    case 5: return cell >= value;
    default: return false;
  }
}

// Here the condition's value comes before the cell's text, the reverse of MatchConditionValue, but
// the cell still stands on the left of the comparison. Ordering is by character, so "10" sorts
// before "9".
bool MatchConditionText(int op, const std::string& value, const std::string& text)
{
  const std::string v = Upper(value), t = Upper(text);
  switch (op) {
    case 0: {
      const size_t star = v.find('*');
      if (star == std::string::npos && v.find('?') == std::string::npos)
        return t == v;
      // The number of characters to compare. "AB*" gives 2, so "abc" matches and "a" is too short;
      // "B?T" has no star and gives 3, so "bat" matches and "boat" fails on its length. Whatever
      // follows the star is ignored.
      const size_t n = star == std::string::npos ? v.size() : star;
      if (star == std::string::npos ? t.size() != v.size() : t.size() < n)
        return false;
      for (size_t i = 0; i < n; ++i)
        if (v[i] != '?' && v[i] != t[i])
          return false;
      return true;
    }
    case 1: return t != v;
    case 2: return t < v;
    case 3: return t > v;
    case 4: return t <= v;
    case 5: return t >= v;
    default: return false;
  }
}

// ---- Keys and states ------------------------------------------------------------------

std::string PreparePinKey(int locMethod, const std::string& key)
{
  if (locMethod != PINLOC_ZIP || key.size() <= 6)
    return key;
  // An all-blank key gives npos, which min turns into the key's size, so substr returns an empty
  // string instead of throwing.
  std::string k = key.substr(std::min(key.find_first_not_of(' '), key.size()));
  // "02139-4307" has 10 characters and becomes "02139". A key that is down to 6 or fewer once its
  // blanks are gone stays whole.
  if (k.size() > 6)
    k = k.substr(0, 5);
  return k;
}

bool IsStateAbbreviation(const std::string& text)
{
  return FindStateByCode(Trim(text).c_str()) != nullptr;
}

bool IsStateName(const std::string& text, std::string* abbreviation)
{
  const StateNameRow* row = FindStateByName(Trim(text).c_str());
  if (row && abbreviation)
    *abbreviation = row->code;
  return row != nullptr;
}

// ---- Tables -------------------------------------------------------------------------------

bool PinCellNumber(CWksDoc* sheet, int row, int column, double* value)
{
  // The value is left untouched unless the cell really holds a number, so callers must not read it
  // after false.
  if (!sheet || !g_wks.engine.wksGetCell)
    return false;
  double v = 0;
  if (g_wks.engine.wksGetCell(sheet->GetSheetWindow(), row, column, &v, sizeof v) != WKS_NUMBER)
    return false;
  *value = v;
  return true;
}

std::string PinCellText(CWksDoc* sheet, int row, int column)
{
  // Starts as an empty string, so a null sheet or an absent engine function reads as an empty
  // cell.
  char buffer[256] = "";
  if (sheet && g_wks.engine.wksGetCellText)
    g_wks.engine.wksGetCellText(sheet->GetSheetWindow(), row, column, buffer, sizeof buffer);
  return Trim(buffer);
}

void SetPinLookupTable(int locMethod, LXWksDoc* table)
{
  if (locMethod == PINLOC_CITY_STATE || locMethod == PINLOC_ZIP)
    SetLookupTable(locMethod == PINLOC_ZIP ? LOOKUP_ZIP : LOOKUP_CITY_STATE, table);
}

PinLocationFile LayerPinLocationFile(PlotLayer* layer)
{
  // Without a layer the default struct goes back, whose null sheet makes PreparePinLookup fail.
  PinLocationFile f;
  if (!layer)
    return f;
  f.sheet = layer->GetAuxWorksheet();
  f.keyColumn = LayerLocationColumn(layer, LOCATION_ID);
  f.xColumn = LayerLocationColumn(layer, LOCATION_X);
  f.yColumn = LayerLocationColumn(layer, LOCATION_Y);
  return f;
}

bool PreparePinLookup(CWksDoc* data, const PinLocationFile* locationFile, const PinMapData& rec, PinLookup* l)
{
  *l = PinLookup();
  int first = 0, last = -1;
  // The data rows are the extent of the X column, which also holds the city, ZIP or file key in
  // the other methods.
  if (!data || !g_wks.engine.wksGetColumnExtent ||
      !g_wks.engine.wksGetColumnExtent(data->GetSheetWindow(), rec.xColumn, &first, &last) || last < first)
    return false;
  l->firstDataRow = first;
  l->lastDataRow = last;
  switch (rec.locMethod) {
    case PINLOC_COORDINATE: {
      l->sheet = data;
      l->xColumn = rec.xColumn;
      l->yColumn = rec.yColumn;
      double v;
      // Only one title row is skipped; later rows without a number are turned down one by one by
      // CheckPinRecord. The lookup's own row range stays at its defaults here, because no key is
      // searched.
      if (!PinCellNumber(data, first, rec.xColumn, &v))
        ++l->firstDataRow;
      return true;
    }
    case PINLOC_CITY_STATE:
      l->sheet = LoadCityStateTable() ? GetLookupTable(LOOKUP_CITY_STATE) : nullptr;
      l->keyColumn = 0;
      l->xColumn = 2;
      l->yColumn = 3;
      break;
    case PINLOC_ZIP:
      l->sheet = LoadZipLookupTable() ? GetLookupTable(LOOKUP_ZIP) : nullptr;
      l->keyColumn = 0;
      l->xColumn = 1;
      l->yColumn = 2;
      break;
    case PINLOC_FILE:
      if (!locationFile)
        return false;
      l->sheet = locationFile->sheet;
      l->keyColumn = locationFile->keyColumn;
      l->xColumn = locationFile->xColumn;
      l->yColumn = locationFile->yColumn;
      break;
    default:
      return false;
  }
  if (!l->sheet || !UsedRows(l->sheet, &l->firstRow, &l->lastRow))
    return false;
  // The key is prepared exactly as in CheckPinRecord, so both agree on whether the first row is
  // known. If the only data row is skipped, the first row passes the last one, which
  // CheckPinRecords reports as no data.
  const std::string key = PreparePinKey(rec.locMethod, PinCellText(data, first, rec.xColumn));
  if (FindKeyRow(*l, key) < 0)
    ++l->firstDataRow;
  return true;
}

int FindCityInState(const PinLookup& l, int row, const std::string& city, const std::string& state)
{
  const std::string wanted = Upper(state), town = Upper(city);
  const std::string here = Upper(PinCellText(l.sheet, row, 1));
  // The table is sorted by state within a city, so one comparison gives the direction. If the key
  // search landed on MA and MO is wanted, the walk goes down the table; for IL it goes up.
  const int step = wanted < here ? -1 : wanted > here ? 1 : 0;
  if (step == 0)
    return row;
  for (int r = row + step; r >= l.firstRow && r <= l.lastRow; r += step) {
    // Leaving the block of rows with the same city ends the search, so a state never matches under
    // another city.
    if (Upper(PinCellText(l.sheet, r, 0)) != town)
      break;
    if (Upper(PinCellText(l.sheet, r, 1)) == wanted)
      return r;
  }
  SET_ERRLOC();
  ReportError(5269, city.c_str(), state.c_str());
  return -1;
}

int FindValueClass(const MarkerClass* c, int n, double v)
{
  // With classes 0 to 10 and 10 to 20, the value 10 falls in the second, and 20 is still accepted
  // there because it is the last. Where ranges overlap the lower index wins, and values in a gap
  // give -1.
  for (int i = 0; i < n; ++i)
    if (c[i].min <= v && (v < c[i].max || (i == n - 1 && v == c[i].max)))
      return i;
  return -1;
}

int FindNamedClass(const MarkerClass* c, int n, const std::string& name)
{
  const std::string wanted = Upper(name);
  for (int i = 0; i < n; ++i)
    if (Upper(c[i].name) == wanted)
      return i;
  return -1;
}

// Tests run from the condition through the class to the location, and the first failure rejects
// the row. The class index may already be written, even as -1, when the answer is false, so use
// the outputs only after true.
bool CheckPinRecord(CWksDoc* data, int row, const PinLookup& l, const PinMapData& rec, const PinCondition& cond,
                    GPOINT* point, int* classIndex, bool reportState)
{
  if (cond.active) {
    if (cond.numeric) {
      double v;
      if (!PinCellNumber(data, row, cond.column, &v) || !MatchConditionValue(cond.op, v, cond.number))
        return false;
    } else {
      const std::string text = PinCellText(data, row, cond.column);
      if (text.empty() || !MatchConditionText(cond.op, cond.text, text))
        return false;
    }
  }
  *classIndex = 0;
  if (rec.pinMethod == PIN_NUMERIC_CLASSES) {
    double v;
    if (!PinCellNumber(data, row, rec.varColumn, &v))
      return false;
    *classIndex = FindValueClass(rec.classes, rec.classes ? rec.numClasses : 0, v);
    if (*classIndex < 0)
      return false;
  } else if (rec.pinMethod == PIN_TEXT_CLASSES) {
    const std::string text = PinCellText(data, row, rec.varColumn);
    if (text.empty())
      return false;
    *classIndex = FindNamedClass(rec.classes, rec.classes ? rec.numClasses : 0, text);
    if (*classIndex < 0)
      return false;
  }
  if (rec.locMethod == PINLOC_COORDINATE)
    return ReadLocationPoint(data, row, l, rec, point);
  const std::string key = PreparePinKey(rec.locMethod, PinCellText(data, row, rec.xColumn));
  int found = FindKeyRow(l, key);
  if (found < 0)
    return false;
  if (rec.locMethod == PINLOC_CITY_STATE) {
    std::string state = PinCellText(data, row, rec.yColumn);
    // An empty state cell is allowed: the table row that the city's key search found is then used
    // as it is.
    if (!state.empty()) {
      std::string abbreviation = state;
      // Fewer than 4 characters are taken as an abbreviation, anything longer as a full name,
      // which is replaced by its abbreviation.
      const bool known = state.size() < 4 ? IsStateAbbreviation(state) : IsStateName(state, &abbreviation);
      if (!known) {
        if (reportState) {
          SET_ERRLOC();
          ReportError(5277, state.c_str());
        }
        return false;
      }
      // The table holds abbreviations: a state name is looked up by its own.
      found = FindCityInState(l, found, key, abbreviation);
      if (found < 0)
        return false;
    }
  }
  return ReadLocationPoint(l.sheet, found, l, rec, point);
}

int CheckPinRecords(CWksDoc* data, const PinLocationFile* locationFile, const PinMapData& rec, PinCheckResult* out,
                    const std::function<bool(int percent)>& gauge)
{
  *out = PinCheckResult();
  PinLookup l;
  if (!PreparePinLookup(data, locationFile, rec, &l))
    return 0;
  if (l.lastDataRow < l.firstDataRow) {
    SET_ERRLOC();
    ReportError(5103);
    return 0;
  }
  const PinCondition cond = PreparePinCondition(rec);
  // Keeps the step between 1 and 100; a frequency of 0 would otherwise never advance the loop.
  const int step = std::clamp(rec.frequency, 1, 100);
  const int span = l.lastDataRow - l.firstDataRow + 1;
  const int every = std::max(1, span / 100);  // the gauge every hundredth of the rows, at least every row
  bool any = false;
  for (int row = l.firstDataRow; row <= l.lastDataRow; row += step) {
    GPOINT p;
    int cls = 0;
    // State messages are held back for the first row, which may still be a title whose city
    // happens to be in the table.
    if (CheckPinRecord(data, row, l, rec, cond, &p, &cls, row != l.firstDataRow)) {
      // The extent starts at the first accepted point; growing it from the zeroed rectangle would
      // always take in the origin.
      if (!any)
        out->extent = GRECT{p.x, p.y, p.x, p.y};
      out->extent.left = std::min(out->extent.left, p.x);
      out->extent.right = std::max(out->extent.right, p.x);
      out->extent.top = std::max(out->extent.top, p.y);
      out->extent.bottom = std::min(out->extent.bottom, p.y);
      any = true;
      // Rows, points and classes are parallel: the same index in all three describes one pin, so
      // they must grow together.
      out->rows.push_back(row);
      out->points.push_back(p);
      out->classes.push_back(cls);
    }
    const int done = row - l.firstDataRow;
    // With 1000 rows the gauge is asked where the offset is a multiple of 10, and offset 250
    // reports 25 percent. Cancelling drops the partial result and gives 0 without a message.
    if (gauge && done % every == 0 && !gauge(static_cast<int>(100.0 * done / span))) {
      *out = PinCheckResult();
      return 0;
    }
  }
  if (out->rows.empty()) {
    SET_ERRLOC();
    ReportError(5103);
    return 0;
  }
  return static_cast<int>(out->rows.size());
}

std::string PinIdText(CWksDoc* data, int row, int idColumn)
{
  std::string text = PinCellText(data, row, idColumn);
  if (text.empty()) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Row %d", row);
    text = buffer;
  }
  return text.substr(0, 255);
}

int CheckedPinOffsetType(int stored) { return stored >= 0 && stored <= 5 ? stored : 0; }
