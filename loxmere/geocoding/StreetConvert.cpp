/*
 * Converts binary ".gbs" street sources into ".STR" street files. OnConvertStreetSources gets a
 * file list from the user interface, ConvertStreetSourceFiles loads the rules and street types,
 * and ConvertStreetSourceFilesWith splits the list and converts file by file.
 * ConvertStreetSourceFile reads one segment at a time and merges it into street names, zip boxes
 * and house number ranges before anything is written. The FindOrAdd functions search by bisection,
 * so those vectors must stay sorted and be extended only through them. Street types met on the way
 * gather in the shared rules object and are saved once the list is through.
 */
#include "geocoding/StreetConvert.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <strings.h>

#include "core/Messages.h"
#include "geocoding/GeoBytes.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeUi.h"

namespace fs = std::filesystem;

namespace {

using geobytes::GetF64;
using geobytes::GetI32;
using geobytes::GetU16;

// The field ends at its first zero byte or after n bytes, so a completely filled field needs no
// terminator.
std::string FixedText(const unsigned char* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len]) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

bool Report5249(const std::string& text) {
  SET_ERRLOC();
  return ReportError(5249, text.c_str());
}

void GrowZip(StreetZipRecord& z, const FloatPolyline& line) {
  for (const FPOINT& p : line) {
    z.left = std::min(z.left, p.x);
    z.right = std::max(z.right, p.x);
    z.bottom = std::min(z.bottom, p.y);
    z.top = std::max(z.top, p.y);
  }
}

// Keeps the list ascending by first number, which FindRangeIndex relies on. A range with an equal
// first number goes before the ones already there.
void InsertRange(std::vector<AddressRange>& list, const AddressRange& range) {
  auto it = std::lower_bound(list.begin(), list.end(), range.first,
                             [](const AddressRange& a, int32_t first) { return a.first < first; });
  list.insert(it, range);
}

}  // namespace

// The index, and any reference taken with it, holds only until the next new name is inserted,
// since insertion moves the later entries.
int FindOrAddStreetName(std::vector<StreetNameRecord>& names, const std::string& name, bool* added) {
  auto it = std::lower_bound(names.begin(), names.end(), name, [](const StreetNameRecord& r, const std::string& n) {
    return CompareNoCase(r.name, n) < 0;
  });
  *added = false;
  if (it == names.end() || CompareNoCase(it->name, name) != 0) {
    StreetNameRecord r;
    r.name = name;
    it = names.insert(it, std::move(r));
    *added = true;
  }
  return static_cast<int>(it - names.begin());
}

int FindOrAddZipRecord(std::vector<StreetZipRecord>& zips, const char* zip) {
  auto it = std::lower_bound(zips.begin(), zips.end(), zip, [](const StreetZipRecord& r, const char* z) {
    return CompareNoCaseN(r.zip, z, 5) < 0;
  });
  if (it == zips.end() || CompareNoCaseN(it->zip, zip, 5) != 0) {
    StreetZipRecord r;
    std::strncpy(r.zip, zip, 5);
    // strncpy writes no terminator when the zip fills all five characters.
    r.zip[5] = 0;
    // The box starts inside out, so the first point given to GrowZip sets all four sides.
    r.left = FLT_MAX;
    r.bottom = FLT_MAX;
    r.top = -FLT_MAX;
    r.right = -FLT_MAX;
    it = zips.insert(it, r);
  }
  return static_cast<int>(it - zips.begin());
}

int FindOrAddZipGroup(std::vector<StreetZipGroup>& groups, const char* zip) {
  auto it = std::lower_bound(groups.begin(), groups.end(), zip, [](const StreetZipGroup& g, const char* z) {
    return CompareNoCaseN(g.zip, z, 5) < 0;
  });
  if (it == groups.end() || CompareNoCaseN(it->zip, zip, 5) != 0) {
    StreetZipGroup g;
    std::strncpy(g.zip, zip, 5);
    g.zip[5] = 0;
    it = groups.insert(it, std::move(g));
  }
  return static_cast<int>(it - groups.begin());
}

void ReverseFloatPoints(int count, FPOINT* points) { std::reverse(points, points + count); }

int FindRangeIndex(const std::vector<AddressRange>& ranges, double number) {
  int n = static_cast<int>(ranges.size());
  if (n == 0) return 0;
  if (number > ranges[n - 1].first) return n;
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const AddressRange& r = ranges[mid];
    // The last number belongs to its range too (else it would be placed at
    // the start of the next range, as an approximation).
    if (r.first == number || (r.first < number && r.last >= number)) return mid;
    if (r.first < number)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // In a gap this is the first range starting above the number. With 100-198 and 200-298, 199
  // moves lo past range 0, then hi drops below range 1, and 1 is returned.
  return lo;
}

std::string StreetOutputFolder(const std::string& sourceFolder) {
  std::string folder = ToPlatformPath(sourceFolder);
  std::string out;
  size_t i = 0;
  while (i <= folder.size()) {
    size_t e = folder.find('/', i);
    if (e == std::string::npos) e = folder.size();
    std::string part = folder.substr(i, e - i);
    // Only a whole path part is replaced, in any case: "/data/gbs/x" becomes "/data/STR/x", but
    // "/data/gbs2" stays. A path without such a part comes back unchanged, so the output then lies
    // beside the source.
    out += strcasecmp(part.c_str(), "GBS") == 0 ? std::string("STR") : part;
    if (e < folder.size()) out += '/';
    i = e + 1;
  }
  return out;
}

std::string StreetOutputPath(const std::string& sourcePath) {
  fs::path src(ToPlatformPath(sourcePath));
  std::string folder = WithTrailingSeparator(StreetOutputFolder(src.parent_path().string()));
  // A bare file name has no folder, and a lone "/" would send the output to the root. "x.gbs" must
  // give "x.STR" in the current folder.
  if (folder == "/" && src.parent_path().empty()) folder.clear();
  return folder + src.stem().string() + ".STR";
}

bool AppendZipFipsLines(const std::string& path, const std::vector<StreetZipRecord>& zips,
                        const std::string& countyCode, const std::string& countyName, const std::string& stateName) {
  // Appending keeps the lines of other counties; converting the same source again adds its lines
  // once more. Binary mode writes the CR LF as given.
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    SET_ERRLOC();
    return ReportError(5012, path.c_str());
  }
  bool ok = true;
  for (const StreetZipRecord& z : zips)
    ok = std::fprintf(f, "'%s','%s','%s','%s'\r\n", z.zip, countyCode.c_str(), countyName.c_str(),
                      stateName.c_str()) > 0 &&
         ok;
  // fclose comes first in the expression so that the file is closed even after a failed write, and
  // its own failure counts as well.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool ConvertStreetSourceFile(CGeocoder& rules, const std::string& sourcePathIn) {
  std::string sourcePath = FindPathCaseBlind(sourcePathIn);
  if (sourcePath.empty()) {
    SET_ERRLOC();
    return ReportError(5015, sourcePathIn.c_str());
  }
  std::FILE* f = std::fopen(sourcePath.c_str(), "rb");
  if (!f) {
    SET_ERRLOC();
    return ReportError(5012, sourcePath.c_str());
  }
  // Closes the source on every return below, the error ones included.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  std::error_code ec;
  uintmax_t fileSize = fs::file_size(sourcePath, ec);
  unsigned char sh[kStreetSourceHeaderSize];
  if (std::fread(sh, 1, sizeof sh, f) != sizeof sh) return Report5249("Failed to read header");
  std::string countyCode = FixedText(sh + 40, 6);
  std::string stateName = FixedText(sh + 46, 32);
  std::string countyName = FixedText(sh + 78, 64);

  std::vector<StreetNameRecord> names;
  std::vector<StreetZipRecord> zips;
  double extLeft = DBL_MAX, extRight = -DBL_MAX, extTop = -DBL_MAX, extBottom = DBL_MAX;
  unsigned char rec[kStreetSourceRecordSize];
  std::vector<unsigned char> buf;
  // A segment is a fixed record, then nameBytes of name, then 16 bytes for each point. Reading
  // ends at the 0xFFFF mark or when no full record is left; a partial one at the end is ignored.
  while (std::fread(rec, 1, sizeof rec, f) == sizeof rec) {
    if (GetU16(rec + 4) == 0xFFFF) break;
    uint16_t nameBytes = GetU16(rec + 6);
    int32_t leftFirst = GetI32(rec + 8), leftLast = GetI32(rec + 12);
    int32_t rightFirst = GetI32(rec + 16), rightLast = GetI32(rec + 20);
    int32_t pointCount = GetI32(rec + 24);
    std::string prefix = FixedText(rec + 28, 3);
    std::string suffix = FixedText(rec + 31, 3);
    std::string type = FixedText(rec + 34, 5);
    // The field has room for nine characters, but only the first five are used as the zip.
    std::string leftZip = FixedText(rec + 39, 9).substr(0, 5);
    std::string rightZip = FixedText(rec + 48, 9).substr(0, 5);

    // The parts are joined in the order prefix, name, type, suffix, as in "N MAIN ST E", and then
    // standardized. Segments with the same resulting name share one street record.
    std::string street;
    if (!prefix.empty()) street = prefix + " ";
    buf.resize(nameBytes);
    if (nameBytes && std::fread(buf.data(), 1, nameBytes, f) != nameBytes)
      return Report5249("Failed to read street name");
    street += std::string(buf.begin(), buf.end());
    if (!type.empty()) {
      street += " " + type;
      rules.AddStreetType(type);
    }
    if (!suffix.empty()) street += " " + suffix;
    rules.StandardizeStreet(street, false);
    if (street.size() > 255) street.resize(255);  // the longest name a street file holds

    bool added;
    int ni = FindOrAddStreetName(names, street, &added);
    StreetNameRecord& nr = names[ni];
    // The type comes from the segment that created the name; later segments do not change it. It
    // is cut to four characters.
    if (added && !type.empty()) {
      std::string t = type;
      rules.StandardizeStreet(t, false);
      std::strncpy(nr.type, t.c_str(), 4);
      nr.type[4] = 0;
    }

    // Points: a count that the rest of the file cannot hold is a short read.
    long here = std::ftell(f);
    // Tested before the buffer is resized, so a damaged count cannot ask for a huge amount of
    // memory. A count of 1000 needs 16000 bytes and fails when only 5000 are left.
    if (pointCount < 0 || (fileSize > 0 && static_cast<uintmax_t>(pointCount) * 16 >
                                               fileSize - static_cast<uintmax_t>(std::max(here, 0L))))
      return Report5249("Failed to read polylines");
    buf.resize(static_cast<size_t>(pointCount) * 16);
    if (pointCount && std::fread(buf.data(), 1, buf.size(), f) != buf.size())
      return Report5249("Failed to read polylines");
    // Comes after the points are read, so that skipping the segment leaves the file at the next
    // record. It also keeps the index below within 16 bits, 65534 at most.
    if (nr.polylines.size() >= 0xFFFF) continue;  // the record holds at most 65535 polylines
    FloatPolyline line;
    int kept = std::min<int32_t>(pointCount, 0xFFFF);
    line.reserve(kept);
    for (int i = 0; i < pointCount; ++i) {
      double x = GetF64(buf.data() + 16 * i), y = GetF64(buf.data() + 16 * i + 8);
      // The extent takes in all points in double precision, even those beyond the kept count; the
      // stored line holds floats.
      extLeft = std::min(extLeft, x);
      extRight = std::max(extRight, x);
      extTop = std::max(extTop, y);
      extBottom = std::min(extBottom, y);
      if (i < kept) line.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    // When both sides count down, the line is turned to run with rising numbers. 198-100 and
    // 199-101 become 100-198 and 101-199, with the points reversed to match.
    if (leftFirst > leftLast && rightFirst > rightLast) {
      ReverseFloatPoints(static_cast<int>(line.size()), line.data());
    }
    if (leftFirst > leftLast) std::swap(leftFirst, leftLast);
    if (rightFirst > rightLast) std::swap(rightFirst, rightLast);
    uint16_t pi = static_cast<uint16_t>(nr.polylines.size());
    nr.polylines.push_back(std::move(line));
    const FloatPolyline& stored = nr.polylines.back();
    // Both sides of the street refer to the same polyline by its index pi, and the whole line
    // widens the box of each zip it is filed under.
    auto addRange = [&](int32_t first, int32_t last, const std::string& zip) {
      // A zero at either end means that this side has no usable numbers.
      if (first == 0 || last == 0) return;
      char z[6] = {};
      std::strncpy(z, zip.c_str(), 5);
      GrowZip(zips[FindOrAddZipRecord(zips, z)], stored);
      StreetZipGroup& g = nr.groups[FindOrAddZipGroup(nr.groups, z)];
      // The first number decides odd or even for the whole range. Testing against 0 rather than 1
      // also holds for negative numbers, where the remainder is -1.
      InsertRange((first % 2) != 0 ? g.odd : g.even, {first, last, pi});
    };
    addRange(leftFirst, leftLast, leftZip);
    addRange(rightFirst, rightLast, rightZip);
  }
  // "00000" is dropped from the zip list only; the groups under the street names keep it.
  if (!zips.empty() && std::strncmp(zips.front().zip, "00000", 5) == 0) zips.erase(zips.begin());

  StreetFileHeader header;
  header.zipCount = static_cast<int32_t>(zips.size());
  header.nameCount = static_cast<int32_t>(names.size());
  // Without points the extent is still inside out, and with a single x it has no width; the bounds
  // of the source header are used then.
  if (extRight > extLeft) {
    header.left = extLeft;
    header.top = extTop;
    header.right = extRight;
    header.bottom = extBottom;
  } else {
    header.left = GetF64(sh + 8);
    header.top = GetF64(sh + 32);
    header.right = GetF64(sh + 24);
    header.bottom = GetF64(sh + 16);
  }
  std::strncpy(header.countyCode, countyCode.c_str(), 5);
  std::strncpy(header.stateName, stateName.c_str(), 31);
  std::strncpy(header.countyName, countyName.c_str(), 63);
  std::memcpy(header.text, kStreetFileText, sizeof kStreetFileText);

  std::string outPath = StreetOutputPath(sourcePath);
  fs::path outFolder = fs::path(outPath).parent_path();
  // An error here is not looked at, because writing the file into a missing folder fails and is
  // reported below.
  if (!outFolder.empty()) fs::create_directories(outFolder, ec);
  if (!WriteStreetFile(sourcePath, outPath, header, names, zips))
    return Report5249("Failed to output to " + sourcePath);
  // The list lies one level above the output folder: for "/data/STR/x.STR" it is
  // "/data/ZIPFIPS.dat". A failed append does not fail the conversion.
  std::string zipFips = ((outFolder.empty() ? fs::path(".") : outFolder) / ".." / "ZIPFIPS.dat").string();
  AppendZipFipsLines(zipFips, zips, countyCode, countyName, stateName);
  return true;
}

bool ConvertStreetSourceFilesWith(CGeocoder& rules, const std::string& fileList) {
  std::vector<std::string> parts;
  size_t i = 0;
  // Entries end with a zero character, and an empty entry ends the list. A single entry is a full
  // path; with more, the first is the folder and the rest are file names in it.
  while (i < fileList.size()) {
    size_t e = fileList.find('\0', i);
    if (e == std::string::npos) e = fileList.size();
    if (e == i) break;
    parts.push_back(fileList.substr(i, e - i));
    i = e + 1;
  }
  auto isSource = [](const std::string& p) {
    std::string ext = fs::path(ToPlatformPath(p)).extension().string();
    return strcasecmp(ext.c_str(), ".gbs") == 0;
  };
  if (parts.size() == 1) {
    // Entries with another extension are passed over without a message.
    if (isSource(parts[0]) && !ConvertStreetSourceFile(rules, parts[0])) return false;
  } else if (parts.size() > 1) {
    std::string folder = WithTrailingSeparator(parts[0]);
    for (size_t k = 1; k < parts.size(); ++k) {
      std::string path = fs::absolute(folder + ToPlatformPath(parts[k])).string();
      // The first failure stops the run: files already converted stay, but the street types are
      // not saved.
      if (isSource(path) && !ConvertStreetSourceFile(rules, path)) return false;
    }
  }
  rules.SaveStreetTypes();
  return true;
}

bool ConvertStreetSourceFiles(const std::string& fileList) {
  CGeocoder rules;
  // The results of both loads are not checked; conversion goes on with whatever rules and types
  // are there.
  rules.LoadStreetAbbreviations(false);
  rules.LoadStreetTypes();
  return ConvertStreetSourceFilesWith(rules, fileList);
}

// Turns the text of a file box into the list form split above. Quoted "/d/a.gbs" and "/d/b.gbs"
// give "/d", "a.gbs" and "b.gbs", each closed by a zero character, with one more at the end.
std::string StreetSourceListFromFileBox(const std::string& box) {
  std::vector<std::string> paths;
  size_t i = 0;
  while (i < box.size()) {
    if (box[i] == '"') {
      size_t end = box.find('"', i + 1);
      // A missing closing quote lets the path run to the end of the text.
      if (end == std::string::npos) end = box.size();
      if (end > i + 1) paths.push_back(box.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (box[i] == ' ' && !paths.empty()) {
      ++i;
    } else {
      // an unquoted box is one path, blanks included
      paths.push_back(box.substr(i));
      break;
    }
  }
  std::string list;
  if (paths.size() == 1) {
    list = paths[0];
    list += '\0';
  } else if (paths.size() > 1) {
    const size_t slash = paths[0].find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : paths[0].substr(0, slash);
    for (const std::string& p : paths) {
      const size_t s = p.find_last_of('/');
      // The list form has room for one folder only, so paths from different folders, or without
      // one, give an empty list.
      if ((s == std::string::npos ? std::string() : p.substr(0, s)) != folder || folder.empty()) return std::string();
    }
    list = folder;
    list += '\0';
    for (const std::string& p : paths) {
      list += p.substr(folder.size() + 1);
      list += '\0';
    }
  }
  if (!list.empty()) list += '\0';
  return list;
}

void OnConvertStreetSources() {
  std::string list;
  if (!GeocodeUi().ChooseStreetSources(&list)) return;
  std::time_t start = std::time(nullptr);
  bool ok = ConvertStreetSourceFiles(list);
  std::time_t end = std::time(nullptr);
  if (!ok) {
    // Comes in addition to the more specific message the failing file has already raised.
    Report5249("Conversion failed");
    return;
  }
  auto parts = [](std::time_t t, int* day, int* hour, int* minute) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) {
      *day = 0;
      *hour = *minute = -1;
      return;
    }
    *day = tm.tm_mday;
    *hour = tm.tm_hour;
    *minute = tm.tm_min;
  };
  int d1, h1, m1, d2, h2, m2;
  parts(start, &d1, &h1, &m1);
  parts(end, &d2, &h2, &m2);
  char text[128];
  std::snprintf(text, sizeof text, "Start: Day %d at %d:%d\nEnd: Day %d at %d:%d", d1, h1, m1, d2, h2, m2);
  GeocodeUi().ShowMessage(text, "Conversion successful");
}
