// Per-county street shapefiles: the attribute table through the xBase
// reader, the polyline shapes through shapelib; the matching is that of the
// segment files.
#include <algorithm>
#include <cctype>
#include <cstring>

#include <strings.h>

#include <shapefil.h>

#include "core/Messages.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeDbf.h"
#include "geocoding/GeocodeSources.h"
#include "geocoding/GeocodeUi.h"

namespace {

// The position in this array is the index RecordFields uses: 0 to 3 the street name parts, 4 and 5
// the ZIPs, 6 to 9 the address limits. A change of order has to be made in both places.
const char* const kStreetColumns[10] = {"Prefix", "Name", "Type", "Suffix", "Zipl",
                                        "Zipr",   "L_f_add", "L_t_add", "R_f_add", "R_t_add"};

// An offset of -1 marks a column not yet found; BuildStreetColumnTable uses it to notice repeats
// and ColumnText to return nothing.
struct StreetColumn {
  char name[12] = {};
  char type = 0;
  int width = 0;
  int offset = -1;
};

// The ten columns of the table, each present exactly once.
bool BuildStreetColumnTable(int slot, StreetColumn columns[10]) {
  int filled = 0;
  for (int i = 0; i < 10; ++i) columns[i] = StreetColumn();
  int n = DbfFieldCount(slot);
  if (n < 0) return false;
  for (int f = 0; f < n; ++f) {
    DbfFieldInfo info;
    if (!DbfGetField(slot, f, &info)) return false;
    for (int c = 0; c < 10; ++c) {
      if (CompareNoCase(info.name, kStreetColumns[c]) != 0) continue;
      if (columns[c].offset >= 0) return false;  // a column twice
      std::strncpy(columns[c].name, info.name, 11);
      columns[c].type = info.type;
      columns[c].width = info.length;
      columns[c].offset = DbfFieldOffset(slot, f);
      if (columns[c].offset < 0) return false;
      ++filled;
    }
  }
  // Repeats have already returned false, so a count of ten means that each name was found once; a
  // table lacking one column ends with nine and is refused.
  return filled == 10;
}

// The text is cut from the record with its padding still on. A column may end exactly at the
// record's end: offset 20 and width 10 fit a record of 30 bytes, while a record of 29 gives an
// empty string instead of a read past the buffer.
std::string ColumnText(const unsigned char* image, int recordLength, const StreetColumn& c) {
  if (c.offset < 0 || c.offset + c.width > recordLength) return {};
  return std::string(reinterpret_cast<const char*>(image) + c.offset, c.width);
}

// Only spaces are cut; a field of nothing but spaces becomes empty.
std::string TrimBoth(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// The four name parts keep their padding, as they are handed on to ComposeSegmentStreetName,
// whereas ZIPs and address limits are trimmed so that an unused one is an empty string.
SegmentFields RecordFields(const unsigned char* image, int recordLength, const StreetColumn* c) {
  SegmentFields s;
  s.prefix = ColumnText(image, recordLength, c[0]);
  s.name = ColumnText(image, recordLength, c[1]);
  s.type = ColumnText(image, recordLength, c[2]);
  s.suffix = ColumnText(image, recordLength, c[3]);
  s.zipLeft = TrimBoth(ColumnText(image, recordLength, c[4]));
  s.zipRight = TrimBoth(ColumnText(image, recordLength, c[5]));
  // Address columns: numbers, right-aligned as the table keeps them.
  for (int k = 0; k < 4; ++k) {
    std::string t = TrimBoth(ColumnText(image, recordLength, c[6 + k]));
    if (t == "0") t.clear();  // a numeric column without an address
    (k == 0 ? s.leftFrom : k == 1 ? s.leftTo : k == 2 ? s.rightFrom : s.rightTo) = t;
  }
  return s;
}

// Replaces the last four characters of the table's path, its ".DBF", by the extension, tried first
// as given and then in lower case. When neither is found the name is returned all the same, so
// that the open in ReadGdtShape fails and has a name to report.
std::string ShapePath(const std::string& tablePath, const char* ext) {
  std::string base = tablePath.substr(0, tablePath.size() >= 4 ? tablePath.size() - 4 : 0);
  std::string found;
  if (PathExistsCaseBlind(base + ext, &found)) return found;
  std::string lower = ext;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (PathExistsCaseBlind(base + lower, &found)) return found;
  return base + ext;
}

// shapelib opens a shapefile through hooks that see the exact names we
// found, so a table and its shapes may differ in case.
struct NamedShapeFiles {
  std::string shp, shx;
};

// The names of the shape read at the moment (user-interface thread only).
const NamedShapeFiles* g_shapeNames = nullptr;

// Only the last four characters of the name shapelib asks for matter: they choose between the two
// names found earlier. Another extension, or a call outside ReadGdtShape's open, gets null, which
// shapelib takes as a failed open.
SAFile OpenNamed(const char* filename, const char* access) {
  const NamedShapeFiles* names = g_shapeNames;
  if (!names) return nullptr;
  std::string f = filename;
  std::string ext = f.size() >= 4 ? f.substr(f.size() - 4) : std::string();
  const std::string* target = nullptr;
  if (strcasecmp(ext.c_str(), ".shp") == 0) target = &names->shp;
  if (strcasecmp(ext.c_str(), ".shx") == 0) target = &names->shx;
  if (!target) return nullptr;
  return reinterpret_cast<SAFile>(std::fopen(target->c_str(), access));
}

}  // namespace

// The current path and county are left standing, so they prove nothing alone; the open functions
// also test the slot before they reuse a table. Clearing the loaded flag and the rules pointer
// makes LoadShapeTable read the next table afresh.
void ShpTableState::Close() {
  if (slot >= 0) DbfClose(slot);
  slot = -1;
  loaded = complete = columnsOk = false;
  fields.clear();
  names.clear();
  namesRules = nullptr;
}

// Opens and closes the shapefile for each shape. The polyline is emptied first and stays empty on
// every failure, which matters because SearchGdtShapeTable ignores the returned flag and passes
// the polyline on.
bool ReadGdtShape(const std::string& tablePath, int shape, SegmentPolyline* polyline) {
  polyline->clear();
  NamedShapeFiles names{ShapePath(tablePath, ".SHP"), ShapePath(tablePath, ".SHX")};
  // SHPOpenLL answers only with null, so both files are tried beforehand to report the exact one
  // that cannot be opened.
  for (const std::string* p : {&names.shx, &names.shp}) {
    std::FILE* f = std::fopen(p->c_str(), "rb");
    if (!f) {
      SET_ERRLOC();
      ReportError(5012, p->c_str());
      return false;
    }
    std::fclose(f);
  }
  SAHooks hooks;
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = &OpenNamed;
  // The pointer refers to a local variable and is needed only while SHPOpenLL opens the two files
  // through the hook. It is reset before any return, or it would outlive the names.
  g_shapeNames = &names;
  SHPHandle h = SHPOpenLL(names.shp.c_str(), "rb", &hooks);
  g_shapeNames = nullptr;
  if (!h) return false;
  bool ok = false;
  // The shape number is a record number of the attribute table, which may have more records than
  // the shapefile has shapes.
  if (shape >= 0 && shape < h->nRecords) {
    SHPObject* obj = SHPReadObject(h, shape);
    if (obj) {
      if (obj->nSHPType == SHPT_ARC && obj->nVertices > 0) {
        // Every part in file order, as one polyline.
        for (int i = 0; i < obj->nVertices; ++i) polyline->push_back({obj->padfX[i], obj->padfY[i]});
        ok = true;
      }
      SHPDestroyObject(obj);
    }
  }
  SHPClose(h);
  return ok;
}

namespace {
bool OpenShapeTablePath(const std::string& rootIn, const StringPair& county, ShpTableState& state,
                        std::string* errorText);
}

bool OpenGdtShapeTable(const std::string& rootIn, const StringPair& county, ShpTableState& state,
                       std::string* errorText) {
  if (county.first == state.currentCounty && state.slot >= 0) return true;
  // Forgotten before the attempt, so that a failed open cannot leave the earlier county marked as
  // current.
  state.currentCounty.clear();
  if (!OpenShapeTablePath(rootIn, county, state, errorText)) return false;
  state.currentCounty = county.first;
  return true;
}

namespace {
bool OpenShapeTablePath(const std::string& rootIn, const StringPair& county, ShpTableState& state,
                        std::string* errorText) {
  char st[3];
  if (!FipsToStateAbbreviation(county.first.c_str(), st)) {
    *errorText = "Can't find this U.S. state FIPS code: " + county.first;
    return false;
  }
  std::string root = WithTrailingSeparator(rootIn);
  // The file name is the state, the first four letters of the county name and an S: for state CA
  // and the county name Orange it is CAORANS.DBF, sought in CA/CAORAN/, then in CA/ under the
  // county code, then in the root. This is why the caller must supply county names and not just
  // codes.
  std::string code = ToUpper(county.second.substr(0, 4));
  std::string table = std::string(st) + code + "S.DBF";
  const std::string candidates[] = {root + st + "/" + st + code + "/" + table,
                                    root + st + "/" + county.first + "/" + table, root + table};
  std::string found;
  for (const std::string& c : candidates)
    if (PathExistsCaseBlind(c, &found)) break;
  if (found.empty()) {
    *errorText = "Can't find " + table + " in the " + root + st + "/" + st + code + "/, " + root + st + "/" +
                 county.first + "/, or " + root + " folder.";
    return false;
  }
  // Another county code can lead to the same file; its slot and the records already loaded are
  // then kept.
  if (found == state.currentPath && state.slot >= 0) return true;
  state.Close();
  state.slot = DbfOpen(found.c_str());
  if (state.slot < 0) {
    state.currentPath.clear();
    *errorText = "Can't open " + found;
    SET_ERRLOC();
    ReportError(5012, found.c_str());
    return false;
  }
  state.currentPath = found;
  return true;
}
}  // namespace

namespace {

// Reads the open table's records once: the column table, every record's
// fields and its standardised street name.
void LoadShapeTable(ShpTableState& state, const CGeocoder& rules) {
  // The rules are compared by address, so the cached names hold as long as the caller passes the
  // same object with its contents unchanged.
  if (state.loaded && state.namesRules == &rules) return;
  // Set before anything can fail, so that a table with unusable columns is examined and reported
  // once and not again for each address.
  state.loaded = true;
  state.namesRules = &rules;
  state.fields.clear();
  state.names.clear();
  StreetColumn columns[10];
  state.columnsOk = BuildStreetColumnTable(state.slot, columns);
  state.complete = false;
  if (!state.columnsOk) return;
  // The four address columns must have one common width; otherwise the whole table is treated as
  // unusable.
  if (columns[6].width != columns[7].width || columns[6].width != columns[8].width ||
      columns[6].width != columns[9].width) {
    state.columnsOk = false;
    SET_ERRLOC();
    ReportError(5000);
    return;
  }
  int length = DbfRecordLength(state.slot);
  int32_t count = DbfRecordCount(state.slot);
  // At least one byte, so that the read has a real buffer even with a record length of zero.
  std::vector<unsigned char> image(static_cast<size_t>(std::max(length, 1)));
  DbfSeekFirstRecord(state.slot);
  int32_t read = 0;
  while (read < count && DbfReadNextRecord(state.slot, image.data())) {
    state.fields.push_back(RecordFields(image.data(), length, columns));
    const SegmentFields& f = state.fields.back();
    state.names.push_back(ComposeSegmentStreetName(f.prefix, f.name, f.type, f.suffix, &rules));
    ++read;
  }
  // The pointers are set only after the last push_back, because a growing vector moves its strings
  // and would leave earlier pointers dangling.
  for (size_t i = 0; i < state.fields.size(); ++i) state.fields[i].composed = &state.names[i];
  state.complete = read == count;
}

}  // namespace

// A record's position in the table is also its shape number. The search gets a function that reads
// the shape instead of the shape itself, so the file is opened only for records where it asks for
// the geometry. An unusable table gives -5.
int SearchGdtShapeTable(const std::string& path, ShpTableState& state, const CGeocoder& rules,
                        GeocodeRecord* record, bool useClosestMatch, GeoPoint* result, bool intersection) {
  LoadShapeTable(state, rules);
  if (!state.columnsOk) return -5;
  SegmentSearch search(rules, record, useClosestMatch, intersection);
  bool done = false;
  for (size_t n = 0; n < state.fields.size(); ++n) {
    if (search.Offer(state.fields[n], static_cast<long>(n), [&] {
          SegmentPolyline poly;
          ReadGdtShape(path, static_cast<int>(n), &poly);
          return poly;
        })) {
      done = true;
      break;
    }
  }
  // A match found before a table broke off still counts, but without one a partly read table
  // cannot prove that the street is absent.
  if (!done && !state.complete) return -5;
  int code = search.Finish([&](long n) {
    SegmentPolyline poly;
    ReadGdtShape(path, static_cast<int>(n), &poly);
    return poly;
  });
  *result = search.result;
  return code;
}

// Names are appended in table order, with repeats, and composed anew without rules, since the
// cached ones are standardised.
bool ListGdtShapeStreetNames(const std::string& root, ShpTableState& state, const StringPair& county,
                             const CGeocoder& rules, std::vector<std::string>* names) {
  std::string error;
  if (!OpenGdtShapeTable(root, county, state, &error)) return false;
  LoadShapeTable(state, rules);
  if (!state.columnsOk) return false;
  for (const SegmentFields& f : state.fields) {
    std::string name = f.name;
    // The trailing space is part of the test, so a padded UNNAMED or an UNNAMED ROAD is skipped
    // but a longer word starting with those letters is not.
    if (CompareNoCaseN(name.c_str(), "UNNAMED ", 8) == 0) continue;
    std::string composed = ComposeSegmentStreetName(f.prefix, f.name, f.type, f.suffix, nullptr);
    if (!composed.empty()) names->push_back(composed);
  }
  return true;
}

bool GeocodeRecordGdtShp(const CGeocoder& rules, GeocodeRecord* record, const GeocodeOutput& out,
                         const std::string& root, ShpTableState& state, bool useClosestMatch,
                         bool zipCentroidIfUnsupported, bool zipCentroidIfNoMatch, bool intersection) {
  CountySearch shp;
  shp.open = [&](const StringPair& county, std::string* error) {
    return OpenGdtShapeTable(root, county, state, error) ? 1 : 0;
  };
  // The path is read when the search runs, after the open function has set it for the county in
  // hand.
  shp.search = [&](GeoPoint* p) {
    return SearchGdtShapeTable(state.currentPath, state, rules, record, useClosestMatch, p, intersection);
  };
  return GeocodeRecordOverCounties(record, out, true, zipCentroidIfUnsupported, zipCentroidIfNoMatch, shp);
}

bool GeocodeRecordsShp(std::vector<GeocodeRecord>& records, const GeocodeOutput& out, const std::string& root,
                       bool useClosestMatch, bool zipCentroidIfUnsupported, const CGeocoder& rules) {
  // One state serves the whole batch, so consecutive records of a county share one loaded table.
  // It is closed at the end even when the user cancels.
  ShpTableState state;
  bool ok = RunGeocodeBatch(records, [&](GeocodeRecord& r) {
    GeocodeRecordGdtShp(rules, &r, out, root, state, useClosestMatch, zipCentroidIfUnsupported, false,
                        r.intersection);
  });
  state.Close();
  return ok;
}
