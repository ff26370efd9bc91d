/*
 * Writes text reports into vkc::CReport windows: tabbed data, boundary centroids, a description of
 * the whole map document, and the lines of a list box. The Show methods create a window, let a
 * Write method fill it through the report reference, show it and hand it to LastReport, which owns
 * one window at a time. The Write methods depend only on the report and document passed in, so
 * they also work on a report made elsewhere. Numbers go through the document's number format, and
 * FormatColumnStatistics only builds text and opens no window.
 */
#include "analysis/DataReport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Controls.h"
#include "VoDivUze3/Report.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "document/LayerList.h"
#include "projection/Projection.h"
#include "zoride/zoride.h"
#include "core/Globals.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "afx/Controls.h"
#include "core/Messages.h"

namespace {

constexpr RECT kReportRect{100, 100, 400, 500};
// COLORREF keeps blue in its high byte and red in its low one, so this is blue and not red.
constexpr COLORREF kBlue = 0xFF0000;

// The single owner of the report shown last. Storing a new window here destroys the previous one.
std::unique_ptr<vkc::CReport>& LastReport()
{
  static std::unique_ptr<vkc::CReport> last;
  return last;
}

// Without a document there is no number format to follow, so up to 14 significant digits are
// written.
std::string Number(const CObjectDocument* doc, double v)
{
  char buf[256];
  if (doc != nullptr)
    FormatDocumentNumber(*doc, v, buf);
  else
    std::snprintf(buf, sizeof buf, "%.14G", v);
  return buf;
}

}  // namespace

// Each character counts for 1.1 * 115 = 126.5 units and the fraction is cut off: 20 characters
// give 2530, 3 give 379. The limits are applied while the value is still a double, so the cast
// gets a number already in range.
int ReportTabStop(int characters)
{
  double stop = std::trunc(characters * 1.1 * 115);
  stop = std::clamp(stop, static_cast<double>(g_logSpaceMin), static_cast<double>(g_logSpaceMax));
  return static_cast<int>(stop);
}

void CDataReport::WriteHeader(vkc::CReport& r, const char* title, const char* after)
{
  static const int stops[3] = {1725, 3450, 5175};
  r.SetTabStops(stops, 3);
  r.SetTextColor(kBlue);
  // Bold and the larger height belong to the title alone; restoring the state ends both before the
  // time and date are written.
  r.SaveState();
  r.Bold(true);
  r.SetTextHeight(300);
  r.AppendText(title);
  r.RestoreState();
  r.AppendText("\n");
  r.SetTextColor(kBlue);
  r.AppendText("Report Time\t");
  r.InsertTime(nullptr);
  r.AppendText("\nReport Date\t");
  r.InsertDate(nullptr);
  r.AppendText(after);
  // Back to black, so that what the caller writes next is not blue.
  r.SetTextColor(0);
}

// With no widths the tab stops set earlier, such as those of WriteHeader, stay in force. Each
// width is converted on its own, with no running total. The text is appended as it is and not used
// as a format, so a percent sign in it does no harm.
void CDataReport::WriteTabbedText(vkc::CReport& r, const std::string& text, const std::vector<int>& widths)
{
  std::vector<int> stops;
  for (int w : widths) stops.push_back(ReportTabStop(w));
  if (!stops.empty()) r.SetTabStops(stops.data(), static_cast<int>(stops.size()));
  r.AppendText(text.c_str());
}

const vkc::CReport* CDataReport::LastWindow() { return LastReport().get(); }

void CDataReport::Show(const char* title, const std::string& text, const std::vector<int>& widths)
{
  auto window = std::make_unique<vkc::CReport>(kReportRect, true);
  // Borrowed from the local owner and set back to null before ownership moves to LastReport, so
  // the member never refers to a window that a later report has replaced.
  m_report = window.get();
  WriteHeader(*m_report, title);
  WriteTabbedText(*m_report, text, widths);
  m_report->ShowWindow();
  m_report = nullptr;
  LastReport() = std::move(window);
}

void CDataReport::ShowCentroidReport(int unit, bool bnaForm, bool quoteIds)
{
  auto window = std::make_unique<vkc::CReport>(kReportRect, true);
  m_report = window.get();
  WriteCentroidReport(*m_report, GetCurrentPlotDoc(), unit, bnaForm, quoteIds);
  m_report->ShowWindow();
  m_report = nullptr;
  LastReport() = std::move(window);
}

// Lists each object of the active layer that has a centroid, as a tabbed row or, with bnaForm, as
// two lines. A missing document or layer gives an empty list and a total of 0.
void CDataReport::WriteCentroidReport(vkc::CReport& r, CPlotDoc* doc, int unit, bool bnaForm, bool quoteIds)
{
  WriteHeader(r, "Boundary Centroid Report");
  r.SaveState();
  r.Bold(true);
  r.AppendText("Boundary Centroids");
  r.RestoreState();
  r.AppendText("\n");
  // A null document counts as unreferenced here, and the loop below does not run for it.
  const bool referenced = doc && !doc->m_mapFrame.coordSystem.IsNone();
  r.Printf("Coordinates units\t%s\n\n", GetCoordUnitName(referenced, unit));
  if (!bnaForm) {
    static const int stops[6] = {1725, 3450, 5175, 6900, 8625, 10350};
    r.SetTabStops(stops, 6);
    r.Printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n\n", "X", "Y", "PID", "SID", "Attribute 1", "Attribute 2", "Hyperlink");
  }
  int count = 0;
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    GPOINT* c = o->CentroidRef();
    // Objects without a centroid are skipped and do not count in the total.
    if (c == nullptr) continue;
    ++count;
    GPOINT p = *c;
    // The document cannot be null here, since the list came from it. An unreferenced map uses its
    // own map coordinates, and unit 3 asks for longitude and latitude.
    if (!referenced)
      doc->PageToMap(c, &p, 1);
    else if (unit == 3)
      MapToGeographic(*doc, c, &p, 1);
    else
      PageToProjectedMetres(c, &p, 1, false);
    const std::string x = Number(doc, p.x), y = Number(doc, p.y);
    const std::string pid = o->GetPIDLabel() ? o->GetPIDLabel()->m_text.c_str() : "";
    const std::string sid = o->GetSIDLabel() ? o->GetSIDLabel()->m_text.c_str() : "";
    const std::string a1 = o->GetAttrib1().c_str(), a2 = o->GetAttrib2().c_str(), link = o->GetHyperlink().c_str();
    if (!bnaForm && !quoteIds)
      r.Printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", x.c_str(), y.c_str(), pid.c_str(), sid.c_str(), a1.c_str(), a2.c_str(),
               link.c_str());
    else if (!bnaForm)
      r.Printf("%s\t%s\t\"%s\"\t\"%s\"\t\"%s\"\t\"%s\"\t\"%s\"\n", x.c_str(), y.c_str(), pid.c_str(), sid.c_str(),
               a1.c_str(), a2.c_str(), link.c_str());
    else {
      // The first line carries the two IDs and ends in 1, and exactly one coordinate pair follows
      // it. Attributes and hyperlink have no place in this form.
      if (quoteIds)
        r.Printf("\"%s\"\t\"%s\"\t1\n", pid.c_str(), sid.c_str());
      else
        r.Printf("%s\t%s\t1\n", pid.c_str(), sid.c_str());
      r.Printf("%s\t%s\n", x.c_str(), y.c_str());
    }
  }
  r.Printf("\nTotal: \t%d\n", count);
}

// Works from running sums, so the values themselves are not needed. For 2, 4 and 6 the sum is 12
// and the sum of squares 56: the mean is 4, d is 56 - 48 = 8, and the deviation is the square root
// of 8 / 2, which is 2.
std::string FormatColumnStatistics(const CObjectDocument* doc, const char* title, const std::string& trailer, int n,
                                   double minimum, double maximum, double sum, double sumOfSquares)
{
  char line[512];
  // Returns before the division by n; the trailer is left out in this case.
  if (n <= 0) {
    std::snprintf(line, sizeof line, "Unable to compute (%s)", title);
    return line;
  }
  const double mean = sum / n, range = maximum - minimum;
  double deviation = 0;
  // The divisor n - 1 needs at least two records; a single one reports a deviation of 0.
  if (n >= 2) {
    const double d = sumOfSquares - sum * mean;
    // Rounding can push d slightly below zero when all values are nearly equal, and the square
    // root would then be NaN.
    deviation = d > 0 ? std::sqrt(d / (n - 1)) : 0;
  }
  LABELFORMAT format;
  if (doc != nullptr && doc->GetNumberFormat() != nullptr) format.CopyFields(*doc->GetNumberFormat());
  // Statistics are numbers even if the document's format is for characters. Only the local copy
  // changes, not the document.
  if (format.kind == vkc::LF_CHARACTER) format.kind = vkc::LF_GENERAL;
  auto number = [&](double v) { return vkc::FormatNumberString(&format, v); };
  std::string text;
  std::snprintf(line, sizeof line, "Column\t%s\r\nNumber of records\t%d\r\n", title, n);
  text += line;
  text += "Min\t" + number(minimum) + "\r\n";
  text += "Max\t" + number(maximum) + "\r\n";
  text += "Range\t" + number(range) + "\r\n";
  text += "Sum\t" + number(sum) + "\r\n";
  text += "Mean\t" + number(mean) + "\r\n";
  text += "Standard Deviation\t" + number(deviation) + "\r\n\r\n";
  return text + trailer;
}

// ---------------------------------------------------------------------------
// Map document report

namespace {

// Adds no line break, so callers append one themselves. Saving and restoring the state keeps bold
// and height from spilling into the text that follows.
void StyledLine(vkc::CReport& r, const char* text, int height)
{
  r.SaveState();
  r.Bold(true);
  r.SetTextHeight(height);
  r.AppendText(text);
  r.RestoreState();
}

struct Extent {
  // Starts inside out, so the first point added becomes both minimum and maximum.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(double x, double y)
  {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  bool Empty() const { return x0 > x1; }
};

}  // namespace

// Methods other than 0, 2 and 3 write nothing at all, and method 0 writes only its name.
void CDataReport::WriteDatumParameters(vkc::CReport& r, const CObjectDocument* doc, int method, int ellipsoid,
                                       double radius, double flattening, const double shifts[3],
                                       const double rotations[3], double scale, double pmShift)
{
  if (method != 0 && method != 2 && method != 3) return;
  auto line = [&](const char* label, double v) { r.Printf("  %s\t%s\n", label, Number(doc, v).c_str()); };
  if (method == 0) {
    r.Printf("  Method\t%s\n", "No transformation");
    return;
  }
  r.Printf("  Method\t%s\n", method == 2 ? "Bursa-Wolf" : "Molodensky");
  char name[256] = "";
  double libRadius = radius, libFlattening = flattening;
  // Ellipsoid 0 keeps the caller's radius and flattening; any other number lets the library fill
  // in the name and both values.
  if (ellipsoid != 0) ZORide::EllipsoidInfo(ellipsoid, name, &libRadius, &libFlattening);
  r.Printf("  Ellipsoid Type\t%s\n", ellipsoid == 0 ? "User Defined" : name);
  line("Major Radius", libRadius);
  line("Flattening", libFlattening);
  line("X-Shift(meters) from WGS84", shifts[0]);
  line("Y-Shift(meters) from WGS84", shifts[1]);
  line("Z-Shift(meters) from WGS84", shifts[2]);
  // Bursa-Wolf also has rotations and a scale, while Molodensky works with the shifts alone.
  if (method == 2) {
    line("X-rotation(arcseconds) from WGS84", rotations[0]);
    line("Y-rotation(arcseconds) from WGS84", rotations[1]);
    line("Z-rotation(arcseconds) from WGS84", rotations[2]);
    line("Scale relative to WGS84", scale);
  }
  line("Prime Meridian Shift(dec. degrees)", pmShift);
}

namespace {
// Null until SetLinkedLayerWriter is called, and the report then has no section for linked
// worksheets.
CDataReport::LinkedLayerWriter g_linkedLayerWriter = nullptr;
}  // namespace

// Writes projection, datum, extents, units and then the layers. The document must not be null;
// ShowMapReport checks that first.
void CDataReport::WriteMapReport(vkc::CReport& r, CPlotDoc* doc, bool includeRanking)
{
  WriteHeader(r, "Map Report", "\n\n\n");
  r.SetTextColor(0);
  StyledLine(r, "Projection Parameters", 250);
  r.AppendText("\n");
  static const int projectionStops[3] = {3450, 5750, 8050};
  r.SetTabStops(projectionStops, 3);
  const CProjection& cs = doc->m_mapFrame.coordSystem;
  const ProjectionParams& p = cs.params;
  // -1 means no coordinate system. Type 0 counts as a coordinate system and gets datum lines, but
  // the projection parameters and the lon/lat extents need a type above 0.
  const int type = cs.IsNone() ? -1 : p.type;
  auto value = [&](const char* label, double v) { r.Printf("  %s\t%s\n", label, Number(doc, v).c_str()); };
  auto yesNo = [&](const char* label, bool v) { r.Printf("  %s\t%s\n", label, v ? "Yes" : "No"); };
  char typeName[256] = "Unknown";
  if (type != -1) ZORide::ProjGetProjectionInfo(type, typeName);
  r.Printf("Projection Type\t%s\n", typeName);
  if (type > 0) {
    value("Scale", p.scale);
    value("False Easting(m)", p.falseEasting);
    value("False Northing(m)", p.falseNorthing);
    char ellipsoid[256] = "User Defined";
    double radius = p.majorRadius, flattening = p.flattening;
    if (p.ellipsoid != 0) ZORide::EllipsoidInfo(p.ellipsoid, ellipsoid, &radius, &flattening);
    r.Printf("  Ellipsoid Type\t%s\n", ellipsoid);
    value("Ellipsoid Radius(m)", radius);
    value("Flattening", flattening);
    auto twoPoints = [&] {
      value("Longitude of 1st Point", p.lonOf1stPt);
      value("Latitude of 1st Point", p.latOf1stPt);
      value("Longitude of 2nd Point", p.lonOf2ndPt);
      value("Latitude of 2nd Point", p.latOf2ndPt);
    };
    // Types are grouped by the parameters they use. The same field can carry different meanings:
    // latOf1stPt is a standard parallel in some groups and the latitude of the first point in
    // others. Types not listed show only the common lines above.
    switch (type) {
      case 3: case 8: case 15: case 19: case 22: case 23: case 24:
        value("Central Meridian", p.centralLon);
        break;
      case 1: case 7: case 11: case 16:
        value("Central Longitude", p.centralLon);
        value("Central Latitude", p.centralLat);
        break;
      case 13: case 20: case 21: case 27: case 28:
        value("Central Meridian", p.centralLon);
        value("Standard Parallel", p.latOf1stPt);
        break;
      case 6: case 17: case 18:
        value("Central Scale Factor", p.centralScaleFactor);
        value("Central Longitude", p.centralLon);
        value("Central Latitude", p.centralLat);
        break;
      case 2: case 5: case 26:
        value("Longitude Origin", p.centralLon);
        value("Latitude Origin", p.centralLat);
        value("Standard Parallel 1", p.latOf1stPt);
        value("Standard Parallel 2", p.latOf2ndPt);
        break;
      case 12:
        yesNo("Use Azimuthal Form", p.useAzimuthalForm != 0);
        value("Central Scale Factor", p.centralScaleFactor);
        // The azimuthal form takes its central longitude from lonOf1stPt, whereas the two-point
        // form reads that field as its first point.
        if (p.useAzimuthalForm) {
          value("Central Longitude", p.lonOf1stPt);
          value("Central Latitude", p.centralLat);
          value("Azimuth (\xC2\xB0)", p.azimuthDegrees);
          yesNo("Convert to Cartesian Coord", p.cartesianCoord != 0);
          yesNo("Apply Offset", p.applyOffset != 0);
        } else {
          twoPoints();
        }
        break;
      case 25:
        value("Central Scale Factor", p.centralScaleFactor);
        twoPoints();
        break;
      default:
        break;
    }
  }
  if (type != -1) {
    // A zone already stands for its parameters, so these types show the zone name in place of the
    // datum lines.
    if (type == 4) {
      char zone[256] = "";
      ZORide::ProjUTMZoneNumberToName(ZORide::ProjUTMLonToZoneNumber(p.centralLon), p.south != 0, zone, 256, 2);
      r.Printf("  UTM Zone\t%s\n", zone);
    } else if (type == 9 || type == 10) {
      char zone[256] = "";
      int fips = 0;
      ZORide::ProjGetStateZoneInfo(p.stateZone, zone, &fips);
      r.Printf("  State Plane Zone\t%s\n", zone);
    } else {
      char datum[256] = "User Defined";
      // Datum type 0 has no library name and stays "User Defined".
      if (cs.datumType != 0) ZORide::DatGetDatumName(cs.datumType, datum);
      r.Printf("Datum Type\t%s\n", datum);
      ZORide::DATUM2WGS84 d{};
      cs.GetLibraryDatum(&d);
      const double shifts[3] = {d.deltaX, d.deltaY, d.deltaZ};
      const double rotations[3] = {d.xRotation, d.yRotation, d.zRotation};
      WriteDatumParameters(r, doc, d.method, d.ellipsoid, d.majorRadius, d.flattening, shifts, rotations,
                           d.scaleFactor, d.pmShift);
    }
  }
  // Extents of all objects: map coordinates, and longitude and latitude
  // along the border of the map extent with a projection.
  Extent map, geo;
  // The bounds are read only if the call succeeds. The corners may come in either vertical
  // direction, since Extent sorts out minimum and maximum.
  if (doc->ComputeBounds(false, false, false, true, false, false, false, true)) {
    const RECT& b = doc->m_mapFrame.bounds;
    const GPOINT corners[2] = {{double(b.left), double(b.top)}, {double(b.right), double(b.bottom)}};
    GPOINT m[2];
    doc->PageToMap(corners, m, 2);
    map.Add(m[0].x, m[0].y);
    map.Add(m[1].x, m[1].y);
    if (type > 0) {
      std::vector<PROJPOINT> border;
      // Straight map edges generally become curves in longitude and latitude, so the extremes may
      // lie between the corners. Each of the 65 steps adds a point on all four sides, 260 in
      // total; k = 32 gives their midpoints.
      for (int k = 0; k <= 64; ++k) {
        const double t = k / 64.0;
        const double x = map.x0 + t * (map.x1 - map.x0), y = map.y0 + t * (map.y1 - map.y0);
        border.insert(border.end(), {{x, map.y0}, {x, map.y1}, {map.x0, y}, {map.x1, y}});
      }
      cs.Inverse(border.data(), static_cast<int>(border.size()));
      // Points holding DBL_MAX are left out, because a single one would become the maximum of the
      // extent.
      for (const PROJPOINT& q : border)
        if (q.x != DBL_MAX && q.y != DBL_MAX) geo.Add(q.x, q.y);
    }
  }
  // Takes the projection's scale out of the map coordinates again: with a scale of 0.5, an X of
  // 1000 is reported as 2000. Without a projection, or with a scale of 0, the values stay
  // unchanged and nothing is divided by zero.
  const double divisor = type > 0 && p.scale != 0 ? p.scale : 1;
  const GRECT& cal = doc->m_mapFrame.mapRect;
  if (type > 0) {
    r.AppendText("\nMap Extents in lat/lon:\n");
    // Writes degrees as they are; the later helper of the same name divides by the scale, which
    // must not happen to angles.
    auto ext = [&](const char* label, double v) { r.Printf("   %s\t%s\n", label, Number(doc, v).c_str()); };
    ext("Longitude min", geo.x0);
    ext("Longitude max", geo.x1);
    ext("Latitude min", geo.y0);
    ext("Latitude max", geo.y1);
    ext("Longitude width", std::fabs(geo.x1 - geo.x0));
    ext("Latitude height", std::fabs(geo.y1 - geo.y0));
    PROJPOINT c[2] = {{cal.left, cal.bottom}, {cal.right, cal.top}};
    // The corners are converted in place, and the calibration lines are left out if neither could
    // be converted.
    if (cs.Inverse(c, 2) > 0) {
      ext("Lower left calibration point longitude", c[0].x);
      ext("Lower left calibration point latitude", c[0].y);
      ext("Upper right calibration point longitude", c[1].x);
      ext("Upper right calibration point latitude", c[1].y);
      ext("Calibration points longitude distance", std::fabs(c[1].x - c[0].x));
      ext("Calibration points latitude distance", std::fabs(c[1].y - c[0].y));
    }
    r.AppendText("\n");
  }
  r.Printf(type > 0 ? "\nPost Scale Map Extents in %s:\n" : "\nMap Extents in %s:\n", GetMapUnitsWord(type, p.ellipsoid));
  auto ext = [&](const char* label, double v) { r.Printf("   %s\t%s\n", label, Number(doc, v / divisor).c_str()); };
  ext("X min", map.x0);
  ext("X max", map.x1);
  ext("Y min", map.y0);
  ext("Y max", map.y1);
  ext("Width", std::fabs(map.x1 - map.x0));
  ext("Height", std::fabs(map.y1 - map.y0));
  ext("Lower left calibration point X", cal.left);
  ext("Lower left calibration point Y", cal.bottom);
  ext("Upper right calibration point X", cal.right);
  ext("Upper right calibration point Y", cal.top);
  ext("Calibration points X distance", std::fabs(cal.right - cal.left));
  ext("Calibration points Y distance", std::fabs(cal.top - cal.bottom));
  r.AppendText("\n");
  const bool referenced = type != -1;
  r.Printf("Coordinate Display Units\t%s\n", GetCoordUnitName(referenced, doc->m_coordDisplayUnits));
  r.Printf("Distance Units\t%s\n", GetLinearUnitName(referenced, doc->m_distUnits));
  r.Printf("Area Units\t%s\n", GetAreaUnitName(referenced, doc->m_areaUnits));
  r.AppendText("\n\n");
  r.SetTextColor(0);
  StyledLine(r, "Layer Information", 250);
  r.AppendText("\n");
  CLayerList& layers = doc->GetLayerList();
  // Counted in a pass of its own, because the totals are printed ahead of the layer sections.
  int layerCount = 0, total = 0;
  for (POSITION pos = layers.GetHeadPosition(); pos;) {
    ++layerCount;
    total += layers.GetNextLayer(pos)->GetDisplayList()->GetCount();
  }
  r.Printf("Number of layers\t%d\n", layerCount);
  r.Printf("Total number of objects\t%d\n\n", total);
  // Indexed by m_kind, so the order must follow the kind values 0 to 14.
  static const char* kKinds[15] = {"Areas",    "Curves", "Points", "Texts", "Rectangles", "Rounded Rectangles",
                                   "Squares",  "Ellipses", "Circles", "Legends", "PIDs", "SIDs", "Bitmaps",
                                   "Metafiles", "Scale Bars"};
  for (POSITION pos = layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = layers.GetNextLayer(pos);
    CDisplayList* list = layer->GetDisplayList();
    r.AppendText("\n");
    StyledLine(r, (std::string("Layer Name:\t") + layer->GetName().c_str()).c_str(), 200);
    r.AppendText("\n");
    r.Printf("   Visible:\t%s\n", layer->IsVisible() ? "Yes" : "No");
    r.Printf("   Map Type:\t%s\n", layer->GetMapTypeName());
    int counts[15] = {};
    for (POSITION o = list->GetHeadPosition(); o;) {
      const int kind = list->GetNextObject(o)->m_kind;
      // The range test keeps other kinds from writing outside the array. They still count in the
      // number of objects, so the lines by kind can add up to less.
      if (kind >= 0 && kind < 15) ++counts[kind];
    }
    r.Printf("   Number of objects\t%d\n", static_cast<int>(list->GetCount()));
    for (int k = 0; k < 15; ++k) r.Printf("      %s\t%d\n", kKinds[k], counts[k]);
    // None or a single file fits on the heading's line; several are listed below it, numbered from
    // 0.
    const int files = static_cast<int>(layer->m_boundaryFiles.GetSize());
    if (files == 0)
      r.Printf("   Boundary Files imported\t%s\n", "None");
    else if (files == 1)
      r.Printf("   Boundary Files imported\t%s\n", layer->m_boundaryFiles.GetAt(0).c_str());
    else {
      r.AppendText("   Boundary Files imported\t\n");
      for (int f = 0; f < files; ++f) r.Printf("      %d:\t%s\n", f, layer->m_boundaryFiles.GetAt(f).c_str());
    }
    r.Printf("   Data File Loaded\t%s\n",
             layer->m_dataPath[0] ? MakeSheetPath(layer->m_dataPath, layer->m_sheetName).c_str() : "None");
    if (g_linkedLayerWriter && layer->GetLinkedWorksheet()) g_linkedLayerWriter(r, layer, includeRanking);
  }
}

// Returns the writer that was set before, so a caller can put it back.
CDataReport::LinkedLayerWriter CDataReport::SetLinkedLayerWriter(LinkedLayerWriter writer)
{
  LinkedLayerWriter old = g_linkedLayerWriter;
  g_linkedLayerWriter = writer;
  return old;
}

void CDataReport::ShowMapReport(bool includeRanking)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr) return;
  auto window = std::make_unique<vkc::CReport>(kReportRect, true);
  m_report = window.get();
  WriteMapReport(*m_report, doc, includeRanking);
  m_report->ShowWindow();
  m_report = nullptr;
  LastReport() = std::move(window);
}

// Measures all items first, so one buffer fits the longest and is reused for each line. Empty
// items are left out of the report.
void CopyListBoxToReport(CListBox* list)
{
  if (list == nullptr) return;
  const int count = list->GetCount();
  int longest = 0;
  for (int i = 0; i < count; ++i) longest = std::max(longest, list->GetTextLen(i));
  std::string buffer;
  try {
    buffer.resize(static_cast<size_t>(longest) + 1);
  } catch (const std::bad_alloc&) {
    ReportError(5001);
    return;
  }
  auto window = std::make_unique<vkc::CReport>(kReportRect, true);
  static const int stop = 1;
  window->SetTabStops(&stop, 1);
  window->SetTextColor(0);
  for (int i = 0; i < count; ++i) {
    // GetText is given no buffer size, so an item longer than the measured maximum would write
    // past the end.
    if (list->GetTextLen(i) > longest) continue;
    // Clears the previous item's text; if GetText then writes nothing, the line is skipped and not
    // repeated.
    buffer[0] = '\0';
    list->GetText(i, buffer.data());
    if (buffer[0] == '\0') continue;
    window->AppendText(buffer.c_str());
    window->AppendText("\n");
  }
  window->ShowWindow();
  LastReport() = std::move(window);
}
