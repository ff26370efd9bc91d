// The vendor's per-county segment files: ".TS1" lines at the column
// positions of the census line records of type 1, shape points in ".TS2"
// records of type 2 (fixed length, sorted by segment identifier).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Geometry.h"
#include "core/Messages.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeSources.h"
#include "geocoding/GeocodeUi.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Shared by both outside sources

bool InterpolateSegmentPosition(const GeoPoint* points, int count, double number, double first, double last,
                                GeoPoint* position) {
  if (count <= 0) return false;
  std::vector<GeoPoint> p(points, points + count);
  // A descending range is turned round together with its points, so each address stays at its own
  // end of the line and the share computed below isn't negative.
  if (first > last) {
    std::swap(first, last);
    std::reverse(p.begin(), p.end());
  }
  if (count == 1 || first == last) {
    // One address (or one point): the first point, never a division by zero.
    *position = p[0];
    return true;
  }
  double total = 0;
  for (int i = 1; i < count; ++i) total += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  // The number isn't clamped here; SegmentSearch::Offer calls this only for a number inside the
  // range.
  double d = total * (number - first) / (last - first);
  double g = 0;
  int i = 1;
  double len = 0;
  for (; i < count; ++i) {
    len = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    g += len;
    // Stopping at the last piece catches rounding that leaves g a little below d.
    if (g >= d || i == count - 1) break;
  }
  if (i >= count) i = count - 1;
  // f is the share of the piece to step back from its end. For points (0,0), (10,0), (10,30) and
  // number 150 in 100 to 200, d is 20 of 40; the second piece ends at g = 40 with length 30, so f
  // = 2/3 and the result is (10,10). Repeated points give a zero length, which must not be divided
  // by.
  double f = len == 0 ? 0 : (g - d) / len;
  position->x = p[i].x - f * (p[i].x - p[i - 1].x);
  position->y = p[i].y - f * (p[i].y - p[i - 1].y);
  return true;
}

// Tries each line of a against each line of b and takes the first hit, so the order of the sets
// decides between several crossings.
bool IntersectPolylineSets(const std::vector<SegmentPolyline>& a, const std::vector<SegmentPolyline>& b,
                           GeoPoint* position) {
  std::vector<GPOINT> p, q;
  for (const SegmentPolyline& la : a) {
    p.clear();
    for (const GeoPoint& g : la) p.push_back({g.x, g.y});
    for (const SegmentPolyline& lb : b) {
      q.clear();
      for (const GeoPoint& g : lb) q.push_back({g.x, g.y});
      GPOINT hit;
      if (PolylinesIntersection(p.data(), static_cast<int>(p.size()), q.data(), static_cast<int>(q.size()), false,
                                &hit)) {
        position->x = hit.x;
        position->y = hit.y;
        return true;
      }
    }
  }
  return false;
}

// Joins the parts with single blanks, for example "N", "MAIN", "ST" and a blank suffix to "N MAIN
// ST", and then applies the street rules if any are given. Record names must follow the same rules
// to compare equal. A blank name gives an empty result even when the other parts are filled.
std::string ComposeSegmentStreetName(const std::string& prefix, const std::string& name, const std::string& type,
                                     const std::string& suffix, const CGeocoder* rules) {
  std::string n = name;
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  if (n.find_first_not_of(' ') == std::string::npos) return {};
  std::string out;
  std::string pre;
  for (char c : prefix)
    if (c != ' ' && c != '\0') pre += c;
  if (!pre.empty()) out = pre + " ";
  out += n;
  if (!type.empty() && type[0] != ' ' && type[0] != '\0') {
    out += ' ';
    out += type[0];
    for (size_t i = 1; i < type.size() && i < 4; ++i)
      if (type[i] != ' ' && type[i] != '\0') out += type[i];
  }
  if (!suffix.empty() && suffix[0] != ' ' && suffix[0] != '\0') {
    out += ' ';
    out += suffix[0];
    if (suffix.size() > 1 && suffix[1] != ' ' && suffix[1] != '\0') out += suffix[1];
  }
  if (rules) rules->StandardizeStreet(out, false);
  return out;
}

// ---------------------------------------------------------------------------
// Segment lines

namespace {

// The last field read is the end latitude, 9 characters from offset 219, so a usable line needs
// 219 + 9 = 228 characters.
constexpr size_t kMinTs1Line = 228;

std::string Field(const std::string& line, size_t pos, size_t width) {
  // substr throws when the start lies past the end, so short lines give an empty field instead.
  if (pos >= line.size()) return {};
  return line.substr(pos, std::min(width, line.size() - pos));
}

std::string TrimRight(std::string f) {
  while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.pop_back();
  return f;
}

// Looks only at the last character: "123" is odd, while an empty field or one ending in a letter
// counts as even.
int LastDigitParity(const std::string& f) {
  char c = f.empty() ? '0' : f.back();
  return (c >= '0' && c <= '9') ? (c - '0') % 2 : 0;
}

long FieldInt(const std::string& f) { return std::strtol(f.c_str(), nullptr, 10); }

// Signed decimal degrees with six implied decimals.
double FieldDegrees(const std::string& f) { return std::strtod(f.c_str(), nullptr) / 1e6; }

// The offsets are zero-based. The composed name isn't filled here; SearchGdtStreetFile adds it.
SegmentFields Ts1Fields(const std::string& line) {
  SegmentFields s;
  s.prefix = Field(line, 17, 2);
  s.name = Field(line, 19, 30);
  s.type = Field(line, 49, 4);
  s.suffix = Field(line, 53, 2);
  s.leftFrom = Field(line, 58, 11);
  s.leftTo = Field(line, 69, 11);
  s.rightFrom = Field(line, 80, 11);
  s.rightTo = Field(line, 91, 11);
  s.zipLeft = Field(line, 106, 5);
  s.zipRight = Field(line, 111, 5);
  return s;
}

bool ZipFits(const GeocodeRecord& record, const std::string& zip) {
  return CompareNoCaseN(record.zip.c_str(), zip.c_str(), 5) == 0;
}

bool IsBlankText(const std::string& s) { return s.find_first_not_of(" ") == std::string::npos; }

}  // namespace

// Returns 0 for no match, 1 for the left side and 2 for the right; an intersection has no side and
// uses 1. The cheap tests on first letter, ZIP and parity come first, because composing and
// standardizing a name costs far more.
int MatchSegmentStreet(const SegmentFields& seg, const std::string& sought, int parity, const GeocodeRecord& record,
                       bool useClosestMatch, bool intersection, const CGeocoder& rules) {
  if (sought.empty()) return 0;
  char first = !seg.prefix.empty() && seg.prefix[0] != ' ' ? seg.prefix[0] : (seg.name.empty() ? 0 : seg.name[0]);
  if (first != sought[0]) return 0;
  // The ZIP narrows the search only when an exact match is wanted and the record has one; a
  // closest-match search crosses ZIP borders.
  bool filter = !useClosestMatch && !record.zip.empty();
  int side;
  if (intersection) {
    side = 1;
    // At an intersection either side's ZIP will do, and a segment with both ZIPs blank passes too.
    if (filter && !ZipFits(record, seg.zipLeft) && !ZipFits(record, seg.zipRight) &&
        !(IsBlankText(seg.zipLeft) && IsBlankText(seg.zipRight)))
      return 0;
  } else {
    std::string lf = TrimRight(seg.leftFrom), rf = TrimRight(seg.rightFrom);
    // The sides are taken to have opposite parity. With 101 on the left and 100 on the right,
    // house 104 is even and goes to the right. When the left side is numbered but has the wrong
    // parity, the right is chosen without a look at its own numbers.
    if (lf.empty())
      side = (!rf.empty() && LastDigitParity(rf) == parity) ? 2 : 0;
    else
      side = LastDigitParity(lf) == parity ? 1 : 2;
    if (!side) return 0;
    if (filter && !ZipFits(record, side == 1 ? seg.zipLeft : seg.zipRight)) return 0;
  }
  std::string own;
  const std::string* name = seg.composed;
  if (!name) {
    own = ComposeSegmentStreetName(seg.prefix, seg.name, seg.type, seg.suffix, &rules);
    name = &own;
  }
  if (name->empty() || CompareNoCase(*name, sought) != 0) return 0;
  return side;
}

// One object serves one record: Offer is called for each segment in file order, then Finish once.
// Offer also writes the lookup results of intersection streets into the record.
SegmentSearch::SegmentSearch(const CGeocoder& rules, GeocodeRecord* record, bool useClosestMatch, bool intersection)
    : m_rules(rules), m_record(record), m_closest(useClosestMatch), m_intersection(intersection) {
  m_parity = intersection ? 0 : static_cast<int>(static_cast<long long>(record->houseNumber) % 2);
  // The remainder of a negative odd number is -1 in C++, while the segment parities are 0 or 1.
  if (m_parity < 0) m_parity = -m_parity;
}

// Returns true when the search can stop. The polyline comes as a callback because building it may
// read the shape file, which is worth doing only for a segment that matches.
bool SegmentSearch::Offer(const SegmentFields& seg, long number, const std::function<SegmentPolyline()>& build) {
  if (m_intersection) {
    if (MatchSegmentStreet(seg, m_record->firstStreet, 0, *m_record, m_closest, true, m_rules)) {
      m_firstFound = true;
      m_record->firstStreetLookup = 1;
      // A segment that fits the first street isn't tried for the second, so when both names are
      // the same the second set stays empty; Finish handles that case. Intersections never stop
      // early, as each set needs all its segments.
      m_firstSet.push_back(build());
    } else if (MatchSegmentStreet(seg, m_record->streetName, 0, *m_record, m_closest, true, m_rules)) {
      m_secondFound = true;
      m_record->streetLookup = 1;
      m_secondSet.push_back(build());
    }
    return false;
  }
  int side = MatchSegmentStreet(seg, m_record->streetName, m_parity, *m_record, m_closest, false, m_rules);
  if (!side) return false;
  m_matchedAny = true;
  long from = FieldInt(side == 1 ? seg.leftFrom : seg.rightFrom);
  long to = FieldInt(side == 1 ? seg.leftTo : seg.rightTo);
  double h = m_record->houseNumber;
  // Ranges may run downwards, so the test uses the smaller and the larger end, while the
  // interpolation gets them in the segment's own direction.
  if (h >= std::min(from, to) && h <= std::max(from, to)) {
    SegmentPolyline poly = build();
    if (!poly.empty() &&
        InterpolateSegmentPosition(poly.data(), static_cast<int>(poly.size()), h, from, to, &result)) {
      m_exact = true;
      return true;
    }
    return false;
  }
  m_outOfRange = true;
  if (m_closest) {
    double dTo = std::fabs(h - to), dFrom = std::fabs(h - from);
    // For house 210 and a range of 100 to 198 the distances are 12 and 110, so the "to" end is
    // kept. A tie within a segment goes to "to", and between segments the earlier one stays.
    bool toEnd = dTo <= dFrom;
    double d = toEnd ? dTo : dFrom;
    if (d < m_best) {
      m_best = d;
      m_nearest = number;
      m_nearestToEnd = toEnd;
    }
  }
  return false;
}

// Codes: 1 is a position found, 2 the nearest end of a range, 0 a matched street without a
// position, -1 a house number outside the ranges, -2 a street not found.
int SegmentSearch::Finish(const std::function<SegmentPolyline(long)>& rebuild) {
  if (!m_intersection) {
    if (m_exact) return 1;
    if (!m_matchedAny) return -2;
    if (m_closest) {
      if (m_nearest < 0) return 0;
      // Only the number of the best segment was kept, so just this one is built.
      SegmentPolyline poly = rebuild(m_nearest);
      if (poly.empty()) return 0;
      result = m_nearestToEnd ? poly.back() : poly.front();
      return 2;
    }
    return m_outOfRange ? -1 : 0;
  }
  if (!m_firstFound) {
    m_record->firstStreetLookup = -2;
    // A second street that was found keeps the 1 that Offer gave it, so the record shows which
    // name failed.
    if (!m_secondFound) m_record->streetLookup = -2;
    return -2;
  }
  if (m_secondFound) return IntersectPolylineSets(m_firstSet, m_secondSet, &result) ? 1 : 0;
  // Both names are the same street, so there is no crossing to compute and the first point of its
  // first segment stands for it.
  if (CompareNoCase(m_record->firstStreet, m_record->streetName) == 0 && !m_firstSet.empty() &&
      !m_firstSet[0].empty()) {
    result = m_firstSet[0][0];
    m_record->streetLookup = 1;
    return 1;
  }
  m_record->streetLookup = -2;
  return -2;
}

namespace {

SegmentPolyline BuildGdtSegmentPolyline(const std::string& line, const std::string& path) {
  SegmentPolyline poly;
  poly.push_back({FieldDegrees(Field(line, 190, 10)), FieldDegrees(Field(line, 200, 9))});
  std::string id = Field(line, 5, 10);
  SegmentPolyline shape;
  // The result is ignored on purpose of shape: without shape points the segment is simply the
  // straight line between its two nodes.
  ReadGdtShapePoints(id.c_str(), path, &shape);
  poly.insert(poly.end(), shape.begin(), shape.end());
  poly.push_back({FieldDegrees(Field(line, 209, 10)), FieldDegrees(Field(line, 219, 9))});
  return poly;
}

}  // namespace

bool OpenGdtCountyPath(const std::string& rootIn, const std::string& countyCode, GdtFileState& state,
                       std::string* errorText);

// The composed pointers in fields point into names, so both are emptied together. The county and
// path stay set, but the tests that reuse them also ask for an open file.
void GdtFileState::Close() {
  if (file) std::fclose(file);
  file = nullptr;
  lines.clear();
  fields.clear();
  names.clear();
  namesRules = nullptr;
}

bool OpenGdtCountyFile(const std::string& rootIn, const std::string& countyCode, GdtFileState& state,
                       std::string* errorText) {
  if (countyCode == state.currentCounty && state.file) return true;
  // Cleared before the attempt, so a failed open can't leave a county marked as current. The
  // former file may still be loaded, and OpenGdtCountyPath then recognizes it by its path.
  state.currentCounty.clear();
  if (!OpenGdtCountyPath(rootIn, countyCode, state, errorText)) return false;
  state.currentCounty = countyCode;
  return true;
}

bool OpenGdtCountyPath(const std::string& rootIn, const std::string& countyCode, GdtFileState& state,
                       std::string* errorText) {
  char abbr[3];
  if (!FipsToStateAbbreviation(countyCode.c_str(), abbr)) {
    *errorText = "Can't find this U.S. state FIPS code: " + countyCode;
    return false;
  }
  std::string root = WithTrailingSeparator(rootIn);
  std::string digits = countyCode.substr(0, 2);
  std::string file = "D" + countyCode + ".TS1";
  // For county 17031 the file D17031.TS1 is looked for in 17/17031/, then IL/17031/, then the root
  // itself; the first one that exists is used.
  const std::string candidates[] = {root + digits + "/" + countyCode + "/" + file,
                                    root + abbr + "/" + countyCode + "/" + file, root + file};
  std::string found;
  for (const std::string& c : candidates)
    if (PathExistsCaseBlind(c, &found)) break;
  if (found.empty()) {
    *errorText = "Can't find " + file + " in the " + root + digits + "/" + countyCode + "/, " + root + abbr + "/" +
                 countyCode + "/, or " + root + " folder.";
    return false;
  }
  // The lines and composed names of this file are still in memory, so nothing is read again.
  if (found == state.currentPath && state.file) return true;
  state.Close();
  state.file = std::fopen(found.c_str(), "rb");
  if (!state.file) {
    state.currentPath.clear();
    *errorText = "Can't open " + found;
    SET_ERRLOC();
    ReportError(5012, found.c_str());
    return false;
  }
  state.currentPath = found;
  // The county's lines are read once and searched from memory; CR LF, LF and
  // CR end a line.
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, state.file)) > 0) text.append(buf, n);
  if (std::ferror(state.file)) {
    state.lines.clear();
    state.lines.push_back("\x01read error");
    return true;
  }
  state.lines = SplitTextLines(text);
  return true;
}

bool ReadGdtShapePoints(const char* segmentId, const std::string& segmentPath, SegmentPolyline* polyline) {
  std::string path = segmentPath;
  if (path.empty()) return false;
  // The shape file differs from the segment file only in the last character of its name, .TS2
  // instead of .TS1.
  path.back() = '2';
  std::string found = FindPathCaseBlind(path);
  if (found.empty()) return false;
  std::FILE* f = std::fopen(found.c_str(), "rb");
  if (!f) return false;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  // Record length: 208 characters and the line break the file uses.
  char head[260];
  size_t got = std::fread(head, 1, sizeof head, f);
  long recLen = 210;
  if (got > 208) {
    if (head[208] == '\r' && got > 209 && head[209] == '\n') recLen = 210;
    else if (head[208] == '\n' || head[208] == '\r') recLen = 209;
  }
  std::fseek(f, 0, SEEK_END);
  // With 210-byte records, three of them without the final break are 628 bytes, and (628 + 2) /
  // 210 = 3; with the break, 632 / 210 is also 3.
  long size = std::ftell(f);
  // A last record without its line break still counts.
  long count = (size + (recLen - 208)) / recLen;
  auto readRec = [&](long n, std::string* rec) {
    // The blanks stand in for whatever a short last record lacks. At least 18 characters must be
    // there, which covers the identifier and the sequence number.
    rec->assign(208, ' ');
    if (std::fseek(f, n * recLen, SEEK_SET) != 0) return false;
    size_t r = std::fread(rec->data(), 1, 208, f);
    return r >= 18;
  };
  std::string id(segmentId);
  // The key in the file is 10 characters wide, so the identifier is padded or cut to that before
  // comparing.
  id.resize(10, ' ');
  // The binary search relies on the file being sorted by identifier and may land on any record of
  // a segment that has several.
  long lo = 0, hi = count - 1, hit = -1;
  std::string rec;
  while (lo <= hi) {
    long mid = (lo + hi) / 2;
    if (!readRec(mid, &rec)) return false;
    int c = CompareNoCaseN(id.c_str(), rec.c_str() + 5, 10);
    if (c == 0) {
      hit = mid;
      break;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  if (hit < 0) return false;
  long seq = std::strtol(rec.substr(15, 3).c_str(), nullptr, 10);
  // Sequence numbers count from 1: a hit on record 57 with number 3 puts the segment's first
  // record at 55.
  long start = std::max(0L, hit - std::max(0L, seq - 1));
  // Step back further when the sequence numbers are not as expected.
  while (start > 0 && readRec(start - 1, &rec) && CompareNoCaseN(id.c_str(), rec.c_str() + 5, 10) == 0) --start;
  for (long n = start; n < count; ++n) {
    if (!readRec(n, &rec) || CompareNoCaseN(id.c_str(), rec.c_str() + 5, 10) != 0) break;
    for (int k = 0; k < 10; ++k) {
      // Ten slots of 19 characters follow the 18-character head, and the last latitude ends at 28
      // + 171 + 9 = 208, the record's end.
      std::string lon = rec.substr(18 + 19 * k, 10), lat = rec.substr(28 + 19 * k, 9);
      // An unused slot holds no digits (blanks, or zeros with a "+" sign).
      if (lon.find_first_of("123456789") == std::string::npos &&
          lat.find_first_of("123456789") == std::string::npos)
        return true;
      polyline->push_back({FieldDegrees(lon), FieldDegrees(lat)});
    }
  }
  return true;
}

int SearchGdtStreetFile(const std::string& path, GdtFileState& state, const CGeocoder& rules, GeocodeRecord* record,
                        bool useClosestMatch, GeoPoint* result, bool intersection) {
  if (!state.lines.empty() && state.lines[0] == "\x01read error") return -5;
  // The composed names are kept across records and built again only for another rules object,
  // compared by its address, or when the line count no longer fits. Both vectors get their full
  // size first, because the pointers into names must not move.
  if (state.namesRules != &rules || state.fields.size() != state.lines.size()) {
    state.fields.assign(state.lines.size(), SegmentFields());
    state.names.assign(state.lines.size(), std::string());
    for (size_t i = 1; i < state.lines.size(); ++i) {
      if (state.lines[i].size() < kMinTs1Line) continue;
      SegmentFields& f = state.fields[i];
      f = Ts1Fields(state.lines[i]);
      state.names[i] = ComposeSegmentStreetName(f.prefix, f.name, f.type, f.suffix, &rules);
      f.composed = &state.names[i];
    }
    state.namesRules = &rules;
  }
  SegmentSearch search(rules, record, useClosestMatch, intersection);
  for (size_t i = 1; i < state.lines.size(); ++i) {
    const std::string& line = state.lines[i];
    if (line.size() < kMinTs1Line) continue;
    if (search.Offer(state.fields[i], static_cast<long>(i), [&] { return BuildGdtSegmentPolyline(line, path); }))
      break;
  }
  // The nearest end is the node itself; no shape points are needed for it.
  int code = search.Finish([&](long i) {
    const std::string& line = state.lines[i];
    return SegmentPolyline{{FieldDegrees(Field(line, 190, 10)), FieldDegrees(Field(line, 200, 9))},
                           {FieldDegrees(Field(line, 209, 10)), FieldDegrees(Field(line, 219, 9))}};
  });
  *result = search.result;
  return code;
}

bool GeocodeRecordGdt(const CGeocoder& rules, GeocodeRecord* record, const GeocodeOutput& out,
                      const std::string& root, GdtFileState& state, bool useClosestMatch,
                      bool zipCentroidIfUnsupported, bool zipCentroidIfNoMatch, bool intersection) {
  CountySearch gdt;
  gdt.open = [&](const StringPair& county, std::string* error) {
    return OpenGdtCountyFile(root, county.first, state, error) ? 1 : 0;
  };
  // The path is read from the state when the search runs, so the open callback must have succeeded
  // before it.
  gdt.search = [&](GeoPoint* p) {
    return SearchGdtStreetFile(state.currentPath, state, rules, record, useClosestMatch, p, intersection);
  };
  return GeocodeRecordOverCounties(record, out, false, zipCentroidIfUnsupported, zipCentroidIfNoMatch, gdt);
}

bool GeocodeRecordsGdt(std::vector<GeocodeRecord>& records, const GeocodeOutput& out, const std::string& root,
                       bool useClosestMatch, bool zipCentroidIfUnsupported, const CGeocoder& rules) {
  // One state serves the whole batch, so neighbouring records of the same county share the loaded
  // lines and composed names.
  GdtFileState state;
  return RunGeocodeBatch(records, [&](GeocodeRecord& r) {
    GeocodeRecordGdt(rules, &r, out, root, state, useClosestMatch, zipCentroidIfUnsupported, false, r.intersection);
  });
}

// ---------------------------------------------------------------------------
// Interactive geocoding hook

namespace {
InteractiveGeocodeRunner g_interactiveRunner = nullptr;
}

void SetInteractiveGeocodeRunner(InteractiveGeocodeRunner runner) { g_interactiveRunner = runner; }

void RunInteractiveGeocoding(std::vector<GeocodeRecord*>& records, CGeocoder& rules, const GeocodeSettings& settings,
                             const GeocodeOutput& out, GeocodeCounters& counters) {
  // Without a runner this does nothing, and the records and counters stay as they are.
  if (g_interactiveRunner) g_interactiveRunner(records, rules, settings, out, counters);
}
