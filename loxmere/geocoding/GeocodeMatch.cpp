/*
 * Turns rows of address cells into coordinates. GeocodeRecords checks the columns, parses the rows
 * into records in ZIP order and runs one of three street sources over them. For each record,
 * GeocodeRecordOverCounties gets candidate counties from the ZIP tables, has the source open and
 * search them in turn, and writes coordinates and result text back. The county street file source
 * looks up the street, then places the house number along its polylines or intersects two streets.
 * The ZIP tables and their row hint are static and shared by all runs, while a StreetRunState
 * keeps a county file open between records.
 */
#include "geocoding/GeocodeMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/DataFiles.h"
#include "base/Geometry.h"
#include "core/Messages.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeSources.h"
#include "geocoding/StreetConvert.h"
#include "geocoding/GeocodeUi.h"

// ---------------------------------------------------------------------------
// Cells in memory

MemoryCells::Cell* MemoryCells::At(int row, int column, bool create) {
  // Rows have their own lengths, so the column is checked against the row found. With create set,
  // the rows and that one row grow to fit; without it a cell outside gives null. The pointer holds
  // only until the next growth.
  if (row < 0 || column < 0) return nullptr;
  if (row >= static_cast<int>(m_rows.size())) {
    if (!create) return nullptr;
    m_rows.resize(row + 1);
  }
  std::vector<Cell>& r = m_rows[row];
  if (column >= static_cast<int>(r.size())) {
    if (!create) return nullptr;
    r.resize(column + 1);
  }
  return &r[column];
}

// Cells of type 0 are empty and do not count. Text at row 2, column 3 and at row 5, column 1 gives
// rows 2 to 5 and columns 1 to 3. Without a filled cell the outputs are left untouched.
bool MemoryCells::UsedRange(int* firstRow, int* firstColumn, int* lastRow, int* lastColumn) {
  int fr = -1, lr = -1, fc = -1, lc = -1;
  for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(m_rows[r].size()); ++c) {
      if (!m_rows[r][c].type) continue;
      if (fr < 0) fr = r;
      lr = r;
      if (fc < 0 || c < fc) fc = c;
      lc = std::max(lc, c);
    }
  if (fr < 0) return false;
  *firstRow = fr;
  *firstColumn = fc;
  *lastRow = lr;
  *lastColumn = lc;
  return true;
}

int MemoryCells::CellType(int row, int column) {
  Cell* c = At(row, column, false);
  return c ? c->type : 0;
}

// A number is shown with up to 15 significant digits and no trailing zeros, so 92614 comes out
// without a decimal point and no longer has any leading zeros it was written with.
std::string MemoryCells::CellText(int row, int column) {
  Cell* c = At(row, column, false);
  if (!c || !c->type) return {};
  if (c->type == 2) return c->text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", c->number);
  return buf;
}

// Text counts as a number only when all of it is one, apart from spaces around it: " 12 " gives
// 12, while "12a" and "" fail and leave the value alone.
bool MemoryCells::CellNumber(int row, int column, double* value) {
  Cell* c = At(row, column, false);
  if (!c || !c->type) return false;
  if (c->type == 1) {
    *value = c->number;
    return true;
  }
  const char* s = c->text.c_str();
  char* end;
  double v = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  *value = v;
  return true;
}

void MemoryCells::SetNumber(int row, int column, double value) {
  if (Cell* c = At(row, column, true)) {
    c->type = 1;
    c->number = value;
    c->text.clear();
  }
}

void MemoryCells::SetText(int row, int column, const std::string& text) {
  if (Cell* c = At(row, column, true)) {
    // Empty text turns the cell back into an empty one, so it no longer extends the used range.
    c->type = text.empty() ? 0 : 2;
    c->text = text;
  }
}

// Every field is stored as text, which keeps the leading zeros of ZIPs; CellNumber converts on
// demand. The text is split into lines first, so a quoted field cannot span two. The line "A
// ""B""",,7 gives A "B" in column 0, no cell in column 1 and 7 in column 2.
bool MemoryCells::LoadCsv(const std::string& text) {
  m_rows.clear();
  int row = 0;
  for (const std::string& line : SplitTextLines(text)) {
    int column = 0;
    size_t p = 0;
    while (p <= line.size()) {
      std::string field;
      if (p < line.size() && line[p] == '"') {
        ++p;
        while (p < line.size()) {
          if (line[p] == '"') {
            // A doubled quote inside a quoted field stands for one quote; a single one ends the
            // field, and anything after it up to the comma is dropped.
            if (p + 1 < line.size() && line[p + 1] == '"') {
              field += '"';
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          field += line[p++];
        }
        while (p < line.size() && line[p] != ',') ++p;
      } else {
        size_t q = line.find(',', p);
        if (q == std::string::npos) q = line.size();
        field = line.substr(p, q - p);
        p = q;
      }
      if (!field.empty()) SetText(row, column, field);
      ++column;
      if (p >= line.size()) break;
      ++p;  // the comma
      // A comma at the end of the line would only open one more empty field, for which no cell is
      // stored.
      if (p == line.size()) break;
    }
    // Blank lines take up a row too, so row numbers follow the lines of the text.
    ++row;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Result codes and the report

const char* ResultCodeText(int code) {
  // The default also takes 0 and the -5 of a table that could not be searched. CountResultCode has
  // to group the codes in the same way, or the report and the cells would disagree.
  switch (code) {
    case 1: return "Exact match";
    case 2: return "Approximated";
    case 3: return "ZIP centroid used";
    case -1: return "No exact match";
    case -2: return "Street not found";
    case -3: return "Unsupported address format";
    case -4: return "Can't find or read geocoding data file";
    default: return "No match";
  }
}

void CountResultCode(GeocodeCounters& c, int code) {
  switch (code) {
    case 1: ++c.exact; break;
    case 2: ++c.approximated; break;
    case 3: ++c.zipCentroid; break;
    case -1: ++c.noExactMatch; break;
    case -2: ++c.noStreet; break;
    case -3: ++c.notSupported; break;
    case -4: ++c.cantFindFile; break;
    default: ++c.noMatch; break;
  }
}

// The arguments must follow the order of the sentences, in which records without a match come
// before those without a street, unlike the order of the codes.
std::string FormatGeocodeReport(const GeocodeCounters& c) {
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "Geocoding is complete.\n\n%d record(s) with exact match.\n%d record(s) approximated.\n%d "
                "record(s) assigned ZIP centroids\n%d record(s) with no exact match.\n%d record(s) with no "
                "match.\n%d record(s) with no matching street.\n%d record(s) can't find geocoding file. See result "
                "string for detail.\n%d record(s) not supported with specified input columns.\n\nTotal record(s): "
                "%d\n\nWould you like to open Pin Map dialog?    ",
                c.exact, c.approximated, c.zipCentroid, c.noExactMatch, c.noMatch, c.noStreet, c.cantFindFile,
                c.notSupported, c.Total());
  return buf;
}

// ---------------------------------------------------------------------------
// ZIP lookup tables

namespace {

// Until a table is loaded its range runs from 0 to -1, so that loops over its rows do nothing.
// EnsureTable refreshes the ranges before they are used.
struct ZipTables {
  std::unique_ptr<GeocodeCells> extended;
  std::unique_ptr<GeocodeCells> alternate;
  int firstRow = 0, lastRow = -1;      // used rows of the extended table
  int altFirstRow = 0, altLastRow = -1;
  int rowHint = -1;                    // the last found row, kept between runs
  ZipTableLoader loader = &LoadZipTableFile;
};

ZipTables& Tables() {
  static ZipTables t;
  return t;
}

bool IsText(GeocodeCells* t, int row, int column) { return t->CellType(row, column) == 2; }

// A numeric cell reads as empty here, so ZIPs, codes and names have to be stored as text to be
// found.
std::string TextAt(GeocodeCells* t, int row, int column) {
  return IsText(t, row, column) ? t->CellText(row, column) : std::string();
}

// Loads a table on demand and reads its used range; a table whose range
// cannot be read is discarded so that the next use loads it again.
bool EnsureTable(std::unique_ptr<GeocodeCells>& table, const char* name, int* firstRow, int* lastRow) {
  ZipTables& z = Tables();
  if (!table) {
    // Without a loader only tables handed over through SetZipLookupTables can be used.
    if (!z.loader) return false;
    table = z.loader(name);
    if (!table) return false;
  }
  int fc, lc;
  if (!table->UsedRange(firstRow, &fc, lastRow, &lc)) {
    table.reset();
    return false;
  }
  return true;
}

// The row of a ZIP in column 0 after the heading row: the hint and the row
// after it first, then a binary search (the tables are in ZIP order), then
// a scan for tables that are not.
int FindZipRow(GeocodeCells* t, const std::string& zip, int first, int last, int hint) {
  // The first row is the heading and never matches. Only the first five characters of the cell are
  // compared, so a longer entry matches by its beginning.
  auto is = [&](int r) { return r > first && r <= last && TextAt(t, r, 0).compare(0, 5, zip) == 0 &&
                                TextAt(t, r, 0).size() >= 5; };
  // Records come in ZIP order, so the next one mostly has the same ZIP or the one on the following
  // row, and the search ends here.
  if (hint >= 0) {
    if (is(hint)) {
      // The first row of the ZIP at or before the hint.
      while (hint - 1 > first && is(hint - 1)) --hint;
      return hint;
    }
    if (is(hint + 1)) return hint + 1;
  }
  int lo = first + 1, hi = last;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    std::string key = TextAt(t, mid, 0).substr(0, 5);
    int c = key.compare(zip);
    // A ZIP may fill several rows and the search can land on any of them; stepping back gives the
    // first one, whatever the path of the search.
    if (c == 0) {
      while (mid - 1 > first && is(mid - 1)) --mid;
      return mid;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Reached whenever the binary search misses, so a ZIP that is in no row costs a walk through the
  // entire table.
  for (int r = first + 1; r <= last; ++r)
    if (is(r)) return r;
  return -1;
}

bool SameCounty(GeocodeCells* t, int row, const std::string& county) {
  return IsText(t, row, 4) && t->CellText(row, 4) == county;
}

}  // namespace

void SetZipTableLoader(ZipTableLoader loader) { Tables().loader = loader; }

// Takes ownership of both tables. The hint is dropped because it is a row number of the table
// being replaced.
void SetZipLookupTables(std::unique_ptr<GeocodeCells> extended, std::unique_ptr<GeocodeCells> alternate) {
  Tables().extended = std::move(extended);
  Tables().alternate = std::move(alternate);
  Tables().rowHint = -1;
}

void ResetZipRowHint() { Tables().rowHint = -1; }

// Each failure is reported and gives null. EnsureTable then keeps nothing, so the next lookup
// tries the file again.
std::unique_ptr<GeocodeCells> LoadZipTableFile(const char* fileName) {
  CString path;
  if (!FindDataFileString(fileName, path, true)) {
    SET_ERRLOC();
    ReportError(5015, fileName);
    return nullptr;
  }
  std::string text;
  int status = ReadWholeTextFile(path.GetString(), &text);
  if (status != kReadOk) {
    SET_ERRLOC();
    ReportError(status == kReadCannotOpen ? 5012 : 5013, path.GetString());
    return nullptr;
  }
  auto cells = std::make_unique<MemoryCells>();
  cells->LoadCsv(text);
  return cells;
}

// The fallback for a record without a usable ZIP. It relies on its caller having loaded the
// extended table, accepts only two-letter states, and adds just the first row where state and city
// agree. It sets no centroid, so such a record cannot be placed at one.
bool FindZipByCityState(GeocodeRecord* record, bool withNames) {
  ZipTables& z = Tables();
  GeocodeCells* t = z.extended.get();
  if (!t || record->city.empty() || record->state.empty()) return false;
  std::string state = record->state;
  if (state.size() != 2 && !IsStateName(state)) return false;
  if (state.size() != 2) return false;
  // Every row of the state is examined, wherever the state's rows lie in
  // the table's ZIP order.
  for (int r = z.firstRow + 1; r <= z.lastRow; ++r) {
    if (!IsText(t, r, 6) || CompareNoCase(t->CellText(r, 6), state) != 0) continue;
    if (!IsText(t, r, 3) || CompareNoCase(t->CellText(r, 3), record->city) != 0) continue;
    record->candidates.push_back({TextAt(t, r, 4), withNames ? TextAt(t, r, 5) : std::string()});
    return true;
  }
  return false;
}

// The order of the candidates matters: the county of the ZIP's own row comes first and is searched
// first, the alternates after it. False means that no candidate was found.
bool FindZipCandidates(GeocodeRecord* record, GeoPoint* centroid, bool withNames) {
  ZipTables& z = Tables();
  record->candidates.clear();
  if (!EnsureTable(z.extended, "ExtendedZIP5.CSV", &z.firstRow, &z.lastRow)) return false;
  GeocodeCells* t = z.extended.get();
  // Anything beyond five characters is ignored, so the nine digits of a ZIP+4 lead to the row of
  // the first five.
  if (record->zip.size() < 5) return FindZipByCityState(record, withNames);
  std::string zip = record->zip.substr(0, 5);
  int row = FindZipRow(t, zip, z.firstRow, z.lastRow, z.rowHint);
  if (row < 0) return FindZipByCityState(record, withNames);
  z.rowHint = row;
  double x, y;
  // The centroid is set only when both cells hold numbers; otherwise the caller's value stays.
  if (t->CellNumber(row, 1, &x) && t->CellNumber(row, 2, &y)) {
    centroid->x = x;
    centroid->y = y;
  }
  std::string county = TextAt(t, row, 4);
  record->candidates.push_back({county, withNames ? TextAt(t, row, 5) : std::string()});
  // The city is sought among the neighbouring rows of the same county, in both directions. If it
  // is there, or a row has no city text, the ZIP's county is accepted and no alternates are added.
  // A record without a city always goes on to the alternates.
  if (!record->city.empty()) {
    auto cityFits = [&](int r) {
      return !IsText(t, r, 3) || CompareNoCase(t->CellText(r, 3), record->city) == 0;
    };
    for (int r = row; r > z.firstRow && SameCounty(t, r, county); --r)
      if (cityFits(r)) return true;
    for (int r = row + 1; r <= z.lastRow && SameCounty(t, r, county); ++r)
      if (cityFits(r)) return true;
  }
  // The alternate table is optional: without it the first county is still a valid answer.
  if (!EnsureTable(z.alternate, "AlternateFIPS4ZIP.CSV", &z.altFirstRow, &z.altLastRow)) return true;
  GeocodeCells* a = z.alternate.get();
  // No hint is passed, as the stored one counts rows of the extended table.
  int arow = FindZipRow(a, zip, z.altFirstRow, z.altLastRow, -1);
  if (arow < 0) return true;
  auto add = [&](int r) {
    std::string code = TextAt(a, r, 1);
    // A county listed twice would only be opened and searched again with the same outcome.
    if (code.empty() || code == county) return;
    for (const StringPair& c : record->candidates)
      if (c.first == code) return;
    std::string name;
    if (withNames) {
      // A separate list, because the callee clears the one it is given.
      std::vector<StringPair> none;
      FindZipLookupRows(&none, code, &name);
    }
    record->candidates.push_back({code, name});
  };
  auto sameZip = [&](int r) { return TextAt(a, r, 0).compare(0, 5, zip) == 0; };
  add(arow);
  for (int r = arow - 1; r > z.altFirstRow && sameZip(r); --r) add(r);
  for (int r = arow + 1; r <= z.altLastRow && sameZip(r); ++r) add(r);
  return true;
}

// Works in two ways. With a name pointer it stops at the county's first row and returns only the
// name, leaving the pairs empty; without one it lists the ZIP and city of every row of the county.
bool FindZipLookupRows(std::vector<StringPair>* pairs, const std::string& countyCode, std::string* countyName) {
  ZipTables& z = Tables();
  pairs->clear();
  if (!EnsureTable(z.extended, "ExtendedZIP5.CSV", &z.firstRow, &z.lastRow)) return false;
  GeocodeCells* t = z.extended.get();
  bool any = false;
  for (int r = z.firstRow + 1; r <= z.lastRow; ++r) {
    if (!SameCounty(t, r, countyCode)) continue;
    any = true;
    if (countyName) {
      *countyName = TextAt(t, r, 5);
      return true;
    }
    pairs->push_back({TextAt(t, r, 0), TextAt(t, r, 3)});
  }
  return any;
}

// ---------------------------------------------------------------------------
// Placing a house number

int InterpolateAlongPolyline(const FPOINT* points, int count, double number, int first, int last,
                             GeoPoint* position) {
  // The number must lie between the ends of the range. LocateInZipGroup sees to that, since a
  // smaller number would be placed before the first point. Only an empty polyline gives 0.
  if (count <= 0) return 0;
  if (count == 1 || first == last) {
    // A range of one number (or one point) has no length to divide: the
    // range's first point.
    position->x = points[0].x;
    position->y = points[0].y;
    return 1;
  }
  double total = 0;
  for (int i = 1; i < count; ++i)
    total += std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y);
  // The number's share of the range becomes a share of the length: 150 in 100 to 200 on a line of
  // length 10 gives 5. A descending range works as well, since both differences are then negative.
  double target = total * (number - first) / static_cast<double>(last - first);
  double run = 0;
  for (int i = 1; i < count; ++i) {
    double h = std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y);
    run += h;
    if (run >= target) {
      // Two equal points in a row have no length to divide by.
      if (h == 0) {
        position->x = points[i].x;
        position->y = points[i].y;
      } else {
        // The fraction is measured back from the far end of the piece. With pieces of 4 and 6 and
        // a target of 5, the run is 10 and f is 5/6, which leaves the point 1 beyond the start of
        // the second piece.
        double f = (run - target) / h;
        position->x = points[i].x - f * (double(points[i].x) - points[i - 1].x);
        position->y = points[i].y - f * (double(points[i].y) - points[i - 1].y);
      }
      return 1;
    }
  }
  // Rounding can put the target a trifle beyond the summed length; the last point then stands for
  // it.
  position->x = points[count - 1].x;
  position->y = points[count - 1].y;
  return 1;
}

// Gives 1 for a number inside a range, 2 for one outside with the range's nearer end and the
// distance in house numbers, and 0 when this side of the street has no usable range. The distance
// is not set with 1.
int LocateInZipGroup(const StreetZipGroup& group, const GeocodeRecord& record,
                     const std::vector<FloatPolyline>& polylines, bool even, GeoPoint* position, double* distance) {
  const std::vector<AddressRange>& list = even ? group.even : group.odd;
  if (list.empty()) return 0;
  int i = FindRangeIndex(list, record.houseNumber);
  // An index past the end means a number beyond all ranges. With 300 to 398 as the last range, 402
  // is placed at that range's last point with a distance of 4.
  if (i >= static_cast<int>(list.size())) i = static_cast<int>(list.size()) - 1;
  const AddressRange& r = list[i];
  if (r.polyline >= polylines.size()) return 0;
  const FloatPolyline& line = polylines[r.polyline];
  if (line.empty()) return 0;
  double h = record.houseNumber;
  if (h > r.last) {
    position->x = line.back().x;
    position->y = line.back().y;
    *distance = h - r.last;
    return 2;
  }
  if (h < r.first) {
    position->x = line.front().x;
    position->y = line.front().y;
    *distance = r.first - h;
    return 2;
  }
  return InterpolateAlongPolyline(line.data(), static_cast<int>(line.size()), h, r.first, r.last, position);
}

int LocateAddressOnStreet(const std::vector<FloatPolyline>& polylines, const GeocodeRecord& record,
                          const std::vector<StreetZipGroup>& groups, int matched, bool closestMatch,
                          GeoPoint* position) {
  // Even and odd numbers have lists of their own, so 124 is looked for only among the even ranges
  // and never borrows a place from the odd side.
  bool even = (static_cast<long long>(record.houseNumber) % 2) == 0;
  // Stops at the first group that contains the number. Otherwise it keeps the group with the
  // smallest distance, the earlier one on a tie, and improves on whatever the caller has already
  // put into the kept values.
  auto tryOthers = [&](int skip, GeoPoint* kept, double* keptDistance, bool* any) -> bool {
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
      if (g == skip) continue;
      GeoPoint p;
      double d = 0;
      int code = LocateInZipGroup(groups[g], record, polylines, even, &p, &d);
      if (code == 1) {
        *kept = p;
        return true;
      }
      if (code == 2 && (!*any || d < *keptDistance)) {
        *kept = p;
        *keptDistance = d;
        *any = true;
      }
    }
    return false;
  };
  if (matched >= 0 && matched < static_cast<int>(groups.size())) {
    GeoPoint p;
    double d = 0;
    int code = LocateInZipGroup(groups[matched], record, polylines, even, &p, &d);
    if (code == 1) {
      *position = p;
      return 1;
    }
    // The group of the record's ZIP has nothing on this side of the street, and the other groups
    // are not tried in its place.
    if (code == 0) return 0;
    if (!closestMatch) return -1;
    // The matched group's own near miss is the value to beat. If it is 20 numbers away and another
    // group only 8, the result is the end in that other group with code 2.
    bool any = true;
    if (tryOthers(matched, &p, &d, &any)) {
      *position = p;
      return 1;
    }
    *position = p;
    return 2;
  }
  bool hasZip = !record.zip.empty();
  // The street exists but not in the record's ZIP, and a place in another ZIP is acceptable only
  // as an approximation.
  if (hasZip && !closestMatch) return 0;
  // A street without any ranges gets its midpoint: number 350 is interpolated in 250 to 450, which
  // is half the length of the first polyline.
  if (groups.empty()) {
    if (polylines.empty() || polylines[0].empty()) return 0;
    const FloatPolyline& line = polylines[0];
    InterpolateAlongPolyline(line.data(), static_cast<int>(line.size()), record.houseNumber,
                             static_cast<int>(record.houseNumber) - 100, static_cast<int>(record.houseNumber) + 100,
                             position);
    return 2;
  }
  GeoPoint kept;
  double keptDistance = 0;
  bool any = false;
  if (tryOthers(-1, &kept, &keptDistance, &any)) {
    *position = kept;
    return 1;
  }
  if (!any) return 0;
  *position = kept;
  // The number lies outside the ranges of every group: the nearest end is an approximation if that
  // is allowed, and otherwise the address has no exact match.
  return closestMatch ? 2 : -1;
}

// Copies the points into the polyline type that IntersectPolylineSets takes; the caller's lines
// are only read.
bool IntersectStreets(const std::vector<const FloatPolyline*>& a, const std::vector<const FloatPolyline*>& b,
                      GeoPoint* position) {
  auto widen = [](const std::vector<const FloatPolyline*>& lines) {
    std::vector<SegmentPolyline> out;
    for (const FloatPolyline* l : lines) {
      out.emplace_back();
      for (const FPOINT& f : *l) out.back().push_back({f.x, f.y});
    }
    return out;
  };
  return IntersectPolylineSets(widen(a), widen(b), position);
}

// The groups and polylines passed in belong to the record's street; its cross street is looked up
// here, in the same open county file.
int GeocodeIntersection(StreetRunState& state, GeocodeRecord* record, const std::vector<StreetZipGroup>& groups,
                        int matched, const std::vector<FloatPolyline>& polylines, bool closestMatch,
                        GeoPoint* position) {
  std::vector<StreetZipGroup> firstGroups;
  std::vector<FloatPolyline> firstLines;
  int firstMatched = -1;
  int code = FindStreetRecord(&firstGroups, &firstMatched, state.handle, state.index, *record, record->firstStreet,
                              &firstLines);
  // Once a street has been found in one candidate county, a miss in a later one does not overwrite
  // that. GeocodeRecords uses this to tell which records have a street that was never found.
  if (record->firstStreetLookup != 1) record->firstStreetLookup = code;
  if (code != 1) return code;
  auto rangeLines = [](const StreetZipGroup& g, const std::vector<FloatPolyline>& lines) {
    std::vector<const FloatPolyline*> out;
    // The two sides of a street can refer to the same polyline, which then appears twice; that is
    // harmless for an intersection. References beyond the list are skipped.
    for (const std::vector<AddressRange>* list : {&g.odd, &g.even})
      for (const AddressRange& r : *list)
        if (r.polyline < lines.size()) out.push_back(&lines[r.polyline]);
    return out;
  };
  // Only a crossing within the groups matched for both streets is exact. With closest match on, a
  // crossing anywhere along the two streets counts as an approximation.
  if (matched >= 0 && firstMatched >= 0 &&
      IntersectStreets(rangeLines(groups[matched], polylines), rangeLines(firstGroups[firstMatched], firstLines),
                       position))
    return 1;
  if (closestMatch) {
    std::vector<const FloatPolyline*> a, b;
    for (const FloatPolyline& l : polylines) a.push_back(&l);
    for (const FloatPolyline& l : firstLines) b.push_back(&l);
    if (IntersectStreets(a, b, position)) return 2;
  }
  return 0;
}

// A street that is not found returns the lookup's own code. Otherwise the groups and polylines
// read here go to one of the two ways of placing the record.
int GeocodeStreetAddress(StreetRunState& state, GeocodeRecord* record, bool closestMatch, GeoPoint* position,
                         bool intersection) {
  std::vector<StreetZipGroup> groups;
  std::vector<FloatPolyline> polylines;
  int matched = -1;
  int code = FindStreetRecord(&groups, &matched, state.handle, state.index, *record, record->streetName, &polylines);
  if (record->streetLookup != 1) record->streetLookup = code;
  if (code != 1) return code;
  if (intersection) return GeocodeIntersection(state, record, groups, matched, polylines, closestMatch, position);
  return LocateAddressOnStreet(polylines, *record, groups, matched, closestMatch, position);
}

namespace {

void WriteRecordOutput(const GeocodeRecord& record, const GeocodeOutput& out, const std::string& errorText) {
  if (!out.cells) return;
  // DBL_MAX marks a record without coordinates; its cells then keep what they held before.
  if (record.longitude != DBL_MAX && record.latitude != DBL_MAX) {
    out.cells->SetNumber(record.row, out.longitudeColumn, record.longitude);
    out.cells->SetNumber(record.row, out.latitudeColumn, record.latitude);
  }
  // The specific message replaces the general text only when the county's file was not found.
  if (out.writeResultText)
    out.cells->SetText(record.row, out.resultColumn,
                       record.resultCode == kGeoCantFindFile && !errorText.empty() ? errorText
                                                                                    : ResultCodeText(record.resultCode));
}

}  // namespace

// The fallback is decided by the code of the last county tried, not by the record's result code.
// The first switch covers an unsupported address (-3) and a missing file (-4), the second anything
// but an exact or approximate match.
void FinishGeocodeRecord(GeocodeRecord* record, const GeocodeOutput& out, const GeoPoint& centroid, int last,
                         bool centroidIfUnsupported, bool centroidIfUnmatched, const std::string& errorText) {
  if ((centroidIfUnsupported && (last == -3 || last == -4)) || (centroidIfUnmatched && last != 1 && last != 2)) {
    record->longitude = centroid.x;
    record->latitude = centroid.y;
    // With an unknown centroid the result code stays, so the record still shows why it failed.
    if (centroid.Known()) record->resultCode = kGeoZipCentroid;
  }
  WriteRecordOutput(*record, out, errorText);
}

namespace {

// The county's street file, kept open while the records stay in its county.
bool OpenRunCounty(StreetRunState& state, const std::string& folder, const std::string& county,
                   std::string* errorText) {
  if (county == state.currentCounty && state.handle.IsOpen()) return true;
  // Forgotten before the open, so that after a failure the next record of the old county opens its
  // file again.
  state.currentCounty.clear();
  if (!OpenCountyStreetFile(folder, county, state.currentPath, state.handle, &state.header, &state.zips,
                            &state.index, errorText))
    return false;
  state.currentCounty = county;
  return true;
}

}  // namespace

bool GeocodeRecordOverCounties(GeocodeRecord* record, const GeocodeOutput& out, bool withNames,
                               bool centroidIfUnsupported, bool centroidIfUnmatched, const CountySearch& source) {
  // Both coordinates start as unknown, since the record may carry values from an earlier run.
  record->longitude = record->latitude = DBL_MAX;
  record->candidates.clear();
  GeoPoint centroid;
  // Done even for a record without a street, because the centroid found here may be all that can
  // be given.
  bool lookup = FindZipCandidates(record, &centroid, withNames);
  std::string errorText;
  int last;
  auto take = [&](const GeoPoint& p) {
    record->longitude = p.x;
    record->latitude = p.y;
  };
  if (record->streetName.empty()) {
    last = -3;
  } else if (lookup && !record->candidates.empty()) {
    int opened = source.open(record->candidates[0], &errorText);
    // The source answers 0 when it cannot open the county, 2 when the county is open but has no
    // street names, and 1 when it can be searched. Only 1 leads to a search.
    if (opened == 0) {
      last = -4;
    } else if (opened == 2) {
      last = 0;
    } else {
      GeoPoint p;
      last = source.search(&p);
      take(p);
    }
  } else {
    last = 0;
  }
  record->resultCode = last;
  // An approximation does not end the loop, since another county may hold the exact address. A
  // later match replaces code and position, while a later failure replaces only a missing file: -4
  // followed by -2 becomes -2, but -1 followed by -2 stays -1.
  for (size_t c = 1; c < record->candidates.size() && last != 1 && last != -3; ++c) {
    std::string ignored;
    // Messages about the alternates are dropped, so the text written to the cell is the one for
    // the first county.
    if (source.open(record->candidates[c], &ignored) != 1) continue;
    GeoPoint p;
    last = source.search(&p);
    if (last == 1 || last == 2) {
      record->resultCode = last;
      take(p);
    } else if (record->resultCode == -4) {
      record->resultCode = last;
    }
  }
  FinishGeocodeRecord(record, out, centroid, last, centroidIfUnsupported, centroidIfUnmatched, errorText);
  return true;
}

// The gauge moves about a hundred times whatever the size: 1000 records give a step of 10, fewer
// than 200 a step of 1. A cancel is noticed only at these steps, and the records done by then keep
// their results.
bool RunGeocodeBatch(std::vector<GeocodeRecord>& records, const std::function<void(GeocodeRecord&)>& one) {
  long n = static_cast<long>(records.size());
  long step = std::max(1L, n / 100);
  GeocodeUi().BeginGauge("Processing records...", n);
  bool cancelled = false;
  for (long i = 0; i < n; ++i) {
    one(records[i]);
    if ((i + 1) % step == 0 && !GeocodeUi().StepGauge(i + 1)) {
      cancelled = true;
      break;
    }
  }
  GeocodeUi().EndGauge();
  return !cancelled;
}

bool GeocodeOneRecord(GeocodeRecord* record, const GeocodeOutput& out, const std::string& dataFolder,
                      StreetRunState& state, bool closestMatch, bool centroidIfUnsupported, bool centroidIfUnmatched,
                      bool intersection) {
  CountySearch own;
  own.open = [&](const StringPair& county, std::string* error) {
    if (!OpenRunCounty(state, dataFolder, county.first, error)) return 0;
    // A county file without any names is reported as open but not searchable, so the record ends
    // as unmatched and not as lacking a file.
    return state.header.nameCount == 0 ? 2 : 1;
  };
  own.search = [&](GeoPoint* p) { return GeocodeStreetAddress(state, record, closestMatch, p, intersection); };
  // County names are not requested, as these files are opened by county code alone.
  return GeocodeRecordOverCounties(record, out, false, centroidIfUnsupported, centroidIfUnmatched, own);
}

// The records must already be in the same case-blind ZIP order, or the binary search finds a wrong
// place. A new record goes before those of equal ZIP; with duplicates barred it is refused and the
// list stays unchanged.
bool InsertRecordByZip(std::vector<GeocodeRecord>& records, GeocodeRecord record, bool allowDuplicates) {
  auto it = std::lower_bound(records.begin(), records.end(), record.zip,
                             [](const GeocodeRecord& r, const std::string& zip) { return CompareNoCase(r.zip, zip) < 0; });
  if (!allowDuplicates && it != records.end() && CompareNoCase(it->zip, record.zip) == 0) return false;
  records.insert(it, std::move(record));
  return true;
}

bool GeocodeAllStreetRecords(std::vector<GeocodeRecord>& records, const GeocodeOutput& out,
                             const std::string& dataFolder, bool closestMatch, bool centroidFallback) {
  // Shared by all records of the batch, so a county's file is opened again only when the county
  // changes.
  StreetRunState state;
  return RunGeocodeBatch(records, [&](GeocodeRecord& r) {
    GeocodeOneRecord(&r, out, dataFolder, state, closestMatch, centroidFallback, false, r.intersection);
  });
}

// ---------------------------------------------------------------------------
// The batch

namespace {

std::string CellDisplay(GeocodeCells* cells, int row, int column) {
  std::string s = cells->CellText(row, column);
  if (s.size() > 255) s.resize(255);
  return s;
}

void StripZip(std::string& zip) {
  // Only separators go: 92614-1234 becomes 926141234, of which the lookup uses the first five
  // digits.
  zip.erase(std::remove_if(zip.begin(), zip.end(), [](char c) { return c == ' ' || c == '\t' || c == '+' || c == '-'; }),
            zip.end());
}

}  // namespace

// The name is standardised before it is cut, so the cut works on the standard wording. Both
// streets of an intersection are treated alike, and an absent one is skipped.
void StandardizeRecordStreets(const CGeocoder& rules, GeocodeRecord* r) {
  for (std::string* street : {&r->streetName, &r->firstStreet}) {
    if (street->empty()) continue;
    rules.StandardizeStreet(*street, true);
    CutAfterStreetType(*street);
  }
}

// Appends to the records and then sorts the whole list. False means only that the sheet is empty;
// rows that cannot be geocoded are counted and marked on the way.
bool PrepareGeocodeRecords(const GeocodeSettings& s, GeocodeCells* cells, CGeocoder& rules,
                           std::vector<GeocodeRecord>* records, GeocodeCounters* counters) {
  int firstRow, firstCol, lastRow, lastCol;
  if (!cells->UsedRange(&firstRow, &firstCol, &lastRow, &lastCol)) return false;
  if (s.labelFirstRow) {
    cells->SetText(firstRow, s.longitudeColumn, "Longitude");
    cells->SetText(firstRow, s.latitudeColumn, "Latitude");
    if (s.writeResultText) cells->SetText(firstRow, s.resultColumn, "Result String");
    // The heading row gets its labels and is then left out of the records.
    ++firstRow;
  }
  records->reserve(records->size() + std::max(0, lastRow - firstRow + 1));
  for (int row = firstRow; row <= lastRow; ++row) {
    GeocodeRecord r;
    r.row = row;
    std::string address = CellDisplay(cells, row, s.addressColumn);
    ParseAddress(address.c_str(), &r, s.separateColumns);
    if (s.separateColumns) {
      // The second address column only fills gaps. If the first gives a street but no number, the
      // number is taken from the second and the street stays.
      if (s.secondAddressUsed && s.secondAddressColumn != s.addressColumn &&
          (r.houseNumber < 0 || r.streetName.empty())) {
        GeocodeRecord second;
        std::string text = CellDisplay(cells, row, s.secondAddressColumn);
        ParseAddress(text.c_str(), &second, true);
        if (r.houseNumber < 0) r.houseNumber = second.houseNumber;
        if (r.streetName.empty()) {
          r.streetName = second.streetName;
          r.streetText = second.streetText;
        }
        if (second.intersection && !r.intersection) {
          r.intersection = true;
          r.firstStreet = second.firstStreet;
          r.firstStreetAsWritten = second.firstStreetAsWritten;
        }
      }
      // A column that is the address column itself is not read again, so what ParseAddress took
      // from the address stands.
      if (s.cityColumn != s.addressColumn) r.city = CellDisplay(cells, row, s.cityColumn);
      if (s.stateColumn != s.addressColumn) SetStateField(CellDisplay(cells, row, s.stateColumn), &r);
      if (s.zipColumn != s.addressColumn) {
        std::string zip = CellDisplay(cells, row, s.zipColumn);
        // A numeric cell has lost its leading zeros: 2134 is restored to 02134. Text is left as
        // written.
        if (cells->CellType(row, s.zipColumn) == 1 && !zip.empty() && zip.size() < 5 &&
            std::all_of(zip.begin(), zip.end(), [](char c) { return c >= '0' && c <= '9'; }))
          zip = std::string(5 - zip.size(), '0') + zip;
        r.zip = zip;
      }
    }
    StandardizeRecordStreets(rules, &r);
    StripZip(r.zip);
    r.streetLookup = r.firstStreetLookup = 0;
    // Without a ZIP, or a city together with a state, no county can be found. Such a row never
    // enters the list, so it is counted here and cannot be counted again with the results.
    if (r.zip.empty() && (r.state.empty() || r.city.empty())) {
      ++counters->notSupported;
      if (s.writeResultText) cells->SetText(row, s.resultColumn, ResultCodeText(-3));
      continue;
    }
    r.resultCode = 0;
    records->push_back(std::move(r));
  }
  // In ZIP order, so that the records of a county follow one another.
  std::stable_sort(records->begin(), records->end(),
                   [](const GeocodeRecord& a, const GeocodeRecord& b) { return CompareNoCase(a.zip, b.zip) < 0; });
  return true;
}

bool GeocodeRecords(const GeocodeSettings& s, GeocodeCells* cells, std::string* reportText,
                    GeocodeCounters* countersOut) {
  std::string folder = s.dataFolder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  int firstRow, firstCol, lastRow, lastCol;
  if (!cells || !cells->UsedRange(&firstRow, &firstCol, &lastRow, &lastCol) || lastCol < firstCol) {
    SET_ERRLOC();
    return ReportError(5057);
  }
  // Only columns that are in use take part, so an unused second address or result column may have
  // any value. Those in use must all differ, or results would overwrite input.
  std::vector<int> active{s.addressColumn};
  if (s.separateColumns) {
    if (s.secondAddressUsed) active.push_back(s.secondAddressColumn);
    active.push_back(s.cityColumn);
    active.push_back(s.stateColumn);
    active.push_back(s.zipColumn);
  }
  active.push_back(s.longitudeColumn);
  active.push_back(s.latitudeColumn);
  if (s.writeResultText) active.push_back(s.resultColumn);
  for (size_t i = 0; i < active.size(); ++i)
    for (size_t k = 0; k < active.size(); ++k)
      if (i != k && active[i] == active[k]) {
        SET_ERRLOC();
        return ReportError(5247);
      }
  for (int c : active)
    if (c < 0) {
      SET_ERRLOC();
      return ReportError(5247);
    }
  CGeocoder rules;
  rules.LoadStreetAbbreviations(false);
  GeocodeCounters counters;
  std::vector<GeocodeRecord> records;
  // The result needs no test, since the used range has been read successfully above.
  PrepareGeocodeRecords(s, cells, rules, &records, &counters);
  GeocodeOutput out{cells, s.longitudeColumn, s.latitudeColumn, s.writeResultText, s.resultColumn};
  bool ok;
  // The first two sources get the rules because they standardise the names of their own tables;
  // the county files are searched with the names already standardised in the records.
  switch (s.sourceType) {
    case 1:
      ok = GeocodeRecordsGdt(records, out, folder, s.closestMatch, s.zipCentroidFallback, rules);
      break;
    case 2:
      ok = GeocodeRecordsShp(records, out, folder, s.closestMatch, s.zipCentroidFallback, rules);
      break;
    default:
      ok = GeocodeAllStreetRecords(records, out, folder, s.closestMatch, s.zipCentroidFallback);
      break;
  }
  // After a cancel there is no report, but the cells written so far keep their values.
  if (!ok) return false;
  for (const GeocodeRecord& r : records) CountResultCode(counters, r.resultCode);
  if (s.interactive && (counters.noExactMatch + counters.noMatch + counters.noStreet) > 0) {
    std::vector<GeocodeRecord*> open;
    for (GeocodeRecord& r : records) {
      // An intersection is offered to the user only when one of its streets was not found. A
      // record also needs a candidate county, without which there is nothing to choose from.
      bool streetMissing = r.streetLookup == -2 || r.firstStreetLookup == -2;
      if ((!r.intersection || streetMissing) && (r.resultCode == 0 || r.resultCode == -1 || r.resultCode == -2) &&
          !r.candidates.empty())
        open.push_back(&r);
    }
    // Runs after the counting and before the report, so that whatever it changes in the counters
    // shows in the totals.
    if (!open.empty()) RunInteractiveGeocoding(open, rules, s, out, counters);
  }
  if (countersOut) *countersOut = counters;
  *reportText = FormatGeocodeReport(counters);
  return true;
}
