// The two outside street sources of the geocoder: the vendor's per-county
// segment files (".TS1" with the shape points in ".TS2") and per-county
// street shapefiles (attribute table read with the xBase reader, shapes
// through shapelib). Both are handed the records sorted by ZIP and write the
// worksheet output as the program's own street files do.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "geocoding/GeocodeMatch.h"

using SegmentPolyline = std::vector<GeoPoint>;

// Shared by both sources. A range whose two addresses are equal places the
// number at the first point.
bool InterpolateSegmentPosition(const GeoPoint* points, int count, double number, double first, double last,
                                GeoPoint* position);
bool IntersectPolylineSets(const std::vector<SegmentPolyline>& a, const std::vector<SegmentPolyline>& b,
                           GeoPoint* position);
// The road of one record shared by the three sources: the candidate
// counties (with their names for the shapefiles), the first county's file
// (open: 1 open, 0 failed with the error text, 2 open but empty), then the
// others while no exact match is found, the ZIP centroid and the output.
struct CountySearch {
  std::function<int(const StringPair& county, std::string* error)> open;
  std::function<int(GeoPoint* position)> search;
};
bool GeocodeRecordOverCounties(GeocodeRecord* record, const GeocodeOutput& out, bool withNames,
                               bool centroidIfUnsupported, bool centroidIfUnmatched, const CountySearch& source);
// The batch loop of the sources with the gauge "Processing records...";
// false when cancelled.
bool RunGeocodeBatch(std::vector<GeocodeRecord>& records, const std::function<void(GeocodeRecord&)>& one);
// The ZIP centroid rules and the worksheet output of one record.
void FinishGeocodeRecord(GeocodeRecord* record, const GeocodeOutput& out, const GeoPoint& centroid, int last,
                         bool centroidIfUnsupported, bool centroidIfUnmatched, const std::string& errorText);

// Street name of a segment: prefix, name (trailing blanks removed), type and
// suffix without their blanks, standardised without truncation. Empty for an
// all-blank name.
std::string ComposeSegmentStreetName(const std::string& prefix, const std::string& name, const std::string& type,
                                     const std::string& suffix, const CGeocoder* rules);

// The attributes of one segment as both outside sources give them.
struct SegmentFields {
  std::string prefix, name, type, suffix;
  std::string leftFrom, leftTo, rightFrom, rightTo;
  std::string zipLeft, zipRight;
  // The composed and standardised street name when the source keeps it
  // (an empty one matches nothing).
  const std::string* composed = nullptr;
};
// Quick test, side by house-number parity, ZIP filter (only without closest
// match and with a ZIP in the record) and street name: 0 no match, 1 left,
// 2 right. An intersection takes a segment of the street on any side,
// ranged or not.
int MatchSegmentStreet(const SegmentFields& segment, const std::string& sought, int parity,
                       const GeocodeRecord& record, bool useClosestMatch, bool intersection, const CGeocoder& rules);

// The search over one county's segments, shared by both outside sources.
// The caller offers each segment with the means to build its polyline (and
// its two ends, for the nearest end) and reads the result at the end.
class SegmentSearch {
public:
  SegmentSearch(const CGeocoder& rules, GeocodeRecord* record, bool useClosestMatch, bool intersection);
  // True when the search is over (an exact hit).
  bool Offer(const SegmentFields& segment, long segmentNumber, const std::function<SegmentPolyline()>& build);
  // The result code; the nearest end is resolved through the builder of the
  // segment kept (its first point for the from end, its last for the to end).
  int Finish(const std::function<SegmentPolyline(long)>& rebuild);
  GeoPoint result;

private:
  const CGeocoder& m_rules;
  GeocodeRecord* m_record;
  bool m_closest, m_intersection;
  int m_parity;
  bool m_exact = false, m_matchedAny = false, m_outOfRange = false;
  double m_best = DBL_MAX;
  long m_nearest = -1;
  bool m_nearestToEnd = false;
  bool m_firstFound = false, m_secondFound = false;
  std::vector<SegmentPolyline> m_firstSet, m_secondSet;
};

// Vendor segment files.
struct GdtFileState {
  std::string currentCounty;  // the county whose file is open
  std::string currentPath;
  std::FILE* file = nullptr;
  // The open segment file's lines (read once per county), their fields and
  // standardised street names, made at the first search.
  std::vector<std::string> lines;
  std::vector<SegmentFields> fields;
  std::vector<std::string> names;
  const CGeocoder* namesRules = nullptr;
  ~GdtFileState() { Close(); }
  void Close();
};
bool OpenGdtCountyFile(const std::string& root, const std::string& countyCode, GdtFileState& state,
                       std::string* errorText);
int SearchGdtStreetFile(const std::string& path, GdtFileState& state, const CGeocoder& rules,
                        GeocodeRecord* record, bool useClosestMatch, GeoPoint* result, bool intersection);
bool ReadGdtShapePoints(const char* segmentId, const std::string& segmentPath, SegmentPolyline* polyline);
bool GeocodeRecordGdt(const CGeocoder& rules, GeocodeRecord* record, const GeocodeOutput& out,
                      const std::string& root, GdtFileState& state, bool useClosestMatch,
                      bool zipCentroidIfUnsupported, bool zipCentroidIfNoMatch, bool intersection);
bool GeocodeRecordsGdt(std::vector<GeocodeRecord>& records, const GeocodeOutput& out, const std::string& root,
                       bool useClosestMatch, bool zipCentroidIfUnsupported, const CGeocoder& rules);

// Street shapefiles.
struct ShpTableState {
  std::string currentCounty;  // the county whose table is open
  std::string currentPath;
  int slot = -1;
  // The open table's records (read once per table at its first search):
  // fields and standardised street names; false when a record could not
  // be read.
  bool loaded = false, complete = false, columnsOk = false;
  std::vector<SegmentFields> fields;
  std::vector<std::string> names;
  const CGeocoder* namesRules = nullptr;
  ~ShpTableState() { Close(); }
  void Close();
};
bool OpenGdtShapeTable(const std::string& root, const StringPair& county, ShpTableState& state,
                       std::string* errorText);
int SearchGdtShapeTable(const std::string& path, ShpTableState& state, const CGeocoder& rules,
                        GeocodeRecord* record, bool useClosestMatch, GeoPoint* result, bool intersection);
bool ReadGdtShape(const std::string& tablePath, int shape, SegmentPolyline* polyline);
bool GeocodeRecordGdtShp(const CGeocoder& rules, GeocodeRecord* record, const GeocodeOutput& out,
                         const std::string& root, ShpTableState& state, bool useClosestMatch,
                         bool zipCentroidIfUnsupported, bool zipCentroidIfNoMatch, bool intersection);
// The composed street names (not standardised) of a county table that do
// not begin with "UNNAMED ", in table order; false when the table does not
// open or its column table cannot be built.
bool ListGdtShapeStreetNames(const std::string& root, ShpTableState& state, const StringPair& county,
                             const CGeocoder& rules, std::vector<std::string>* names);
bool GeocodeRecordsShp(std::vector<GeocodeRecord>& records, const GeocodeOutput& out, const std::string& root,
                       bool useClosestMatch, bool zipCentroidIfUnsupported, const CGeocoder& rules);

// The interactive geocoding of the records left unmatched; the dialog
// installs its runner, without one nothing happens.
using InteractiveGeocodeRunner = void (*)(std::vector<GeocodeRecord*>& records, CGeocoder& rules,
                                          const GeocodeSettings& settings, const GeocodeOutput& out,
                                          GeocodeCounters& counters);
void SetInteractiveGeocodeRunner(InteractiveGeocodeRunner runner);
void RunInteractiveGeocoding(std::vector<GeocodeRecord*>& records, CGeocoder& rules,
                             const GeocodeSettings& settings, const GeocodeOutput& out, GeocodeCounters& counters);
