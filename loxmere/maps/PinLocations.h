// Where the rows of a pin map's data worksheet lie: the row condition, the
// location keys (coordinates, US city and state, 5-digit ZIP codes or a
// location file), the city/state and ZIP tables, and the check pass that
// accepts rows, finds their points and classes and grows the extent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "geom/Rect.h"

class CWksDoc;
class LXWksDoc;
class PinMapData;
class PlotLayer;
struct MarkerClass;

// Flags of the pin record.
enum : unsigned short {
  PIN_SHOW_LABELS = 0x0001, PIN_USER_LIMITS = 0x0010, PIN_ATTRIB1 = 0x0020, PIN_ATTRIB2 = 0x0040,
  PIN_HYPERLINK = 0x0080, PIN_ANGLE_FROM_COLUMN = 0x0100, PIN_CONDITION = 0x0200,
};
// Locating methods and pin methods.
enum : int { PINLOC_COORDINATE = 0, PINLOC_CITY_STATE = 1, PINLOC_ZIP = 2, PINLOC_FILE = 3 };
enum : int { PIN_UNIFORM = 0, PIN_NUMERIC_CLASSES = 1, PIN_SYMBOL_COLUMN = 2, PIN_TEXT_CLASSES = 3 };

// ---- Row condition ---------------------------------------------------------------

struct PinCondition {
  bool active = false;
  bool numeric = false;  // the value is a number: cells must hold numbers
  double number = 0.0;
  std::string text;      // without surrounding double quotes
  int op = 0;            // "=", "<>", "<", ">", "<=", ">="
  int column = 0;
};
// Active with the condition flag when the trimmed value is a number without
// double quotes, or a text not empty once its quotes are stripped.
PinCondition PreparePinCondition(const PinMapData& record);
bool MatchConditionValue(int op, double cell, double value);
// Compared without case; "=" with "*" or "?" in the value is a pattern
// ("*": the text begins like the value up to the star; "?" any one
// character, the lengths equal). Other operators never use patterns.
bool MatchConditionText(int op, const std::string& value, const std::string& text);

// ---- Keys and states -------------------------------------------------------------

// The key of a data row: ZIP keys longer than 6 characters lose their
// leading blanks and then, still longer than 6, keep their first 5.
std::string PreparePinKey(int locMethod, const std::string& key);
bool IsStateAbbreviation(const std::string& text);
// A state's name (without case); its abbreviation into *abbreviation.
bool IsStateName(const std::string& text, std::string* abbreviation = nullptr);

// ---- Tables ------------------------------------------------------------------------

// A worksheet's cells as the passes read them.
bool PinCellNumber(CWksDoc* sheet, int row, int column, double* value);
std::string PinCellText(CWksDoc* sheet, int row, int column);

// The city/state table ("CityState.CSV": city, state, X, Y, sorted by city
// then state) and the ZIP table ("ExtendedZIP5.CSV": ZIP, X, Y) are the
// link library's lookup tables (link/LookupTables.h). Puts a table in place
// of the file (null forgets it; tests and reloads).
void SetPinLookupTable(int locMethod, LXWksDoc* table);

// The location file of "Other Location File": its worksheet and its key,
// X and Y columns (the layer's location columns).
struct PinLocationFile {
  CWksDoc* sheet = nullptr;
  int keyColumn = 0, xColumn = 1, yColumn = 2;
};
// The layer's location worksheet and columns (sheet null without one).
PinLocationFile LayerPinLocationFile(PlotLayer* layer);

struct PinLookup {
  CWksDoc* sheet = nullptr;  // the lookup worksheet (the data for coordinates)
  int firstRow = 0, lastRow = -1;
  int keyColumn = 0, xColumn = 0, yColumn = 0;
  int firstDataRow = 0, lastDataRow = -1;
};
// The data rows and the lookup of the record's method; a first data row
// that is a title (no number in X, or a key the lookup does not know) is
// skipped. False when the data have no rows or the table is missing.
bool PreparePinLookup(CWksDoc* data, const PinLocationFile* locationFile, const PinMapData& record, PinLookup* out);
// From a row of the city found by its key, the row of the same city in the
// state; -1 after 5269 when the city is not in it.
int FindCityInState(const PinLookup& lookup, int row, const std::string& city, const std::string& state);

// The class of a value: lower <= v < upper, the last class also v = upper.
int FindValueClass(const MarkerClass* classes, int count, double value);
// The class named so, compared without case.
int FindNamedClass(const MarkerClass* classes, int count, const std::string& name);

// One data row: its condition, class and point (degrees or map units as the
// data give them). reportState: message 5277 for a state nobody knows.
bool CheckPinRecord(CWksDoc* data, int row, const PinLookup& lookup, const PinMapData& record,
                    const PinCondition& condition, GPOINT* point, int* classIndex, bool reportState);

struct PinCheckResult {
  std::vector<int> rows;
  std::vector<GPOINT> points;
  std::vector<int> classes;
  GRECT extent = {0, 0, 0, 0};  // y up
};
// The check pass: rows from the first data row in steps of the frequency;
// the accepted count, 0 after 5103 when none. The gauge (percent) answers
// false to cancel: the pass then gives 0.
int CheckPinRecords(CWksDoc* data, const PinLocationFile* locationFile, const PinMapData& record, PinCheckResult* out,
                    const std::function<bool(int percent)>& gauge = nullptr);

// The PID text of a pin: the ID column's text of the row, "Row %d" (the
// row from 0) when empty.
std::string PinIdText(CWksDoc* data, int row, int idColumn);

// The label position of the settings: 0..5, anything else the default 0.
int CheckedPinOffsetType(int stored);
