// Import options (the option string and the options sheet), the header
// step of every imported file, and the fit of the map onto the page.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Units.h"
#include "data/Import.h"
#include "data/ImportState.h"
#include "document/PlotDoc.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace {

ImportOptionsSheet g_sheet;

// A null pointer gives an empty string, so callers can pass optional text straight in. Both the
// option text and the keyword go through here, which is what makes the keyword search ignore case.
std::string Lower(const char* s)
{
  std::string out = s ? s : "";
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The cast to unsigned char matters because isalnum is undefined for negative values, which a
// plain char can hold for non-ASCII text.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// A keyword counts only as a whole word: "Datum" is not found inside
// "ApplyDatum" or "DatumMethod".
bool FindImportOption(const char* optionText, const char* name, int* value)
{
  // An empty name has to be refused here, since find would match it at every position.
  if (!optionText || !name || !*name)
    return false;
  const std::string text = Lower(optionText);
  const std::string key = Lower(name);
  // The search restarts one character further on, so an occurrence rejected as part of a longer
  // word does not hide a proper one later in the text.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    if (at > 0 && IsWordChar(text[at - 1]))
      continue;
    size_t i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
      ++i;
    // With the key "Datum", the text "DatumMethod=2" has a word character directly after the
    // match, so the search goes on. In "Datum 5" the keyword stands as a whole word but has no
    // equals sign, and that ends the search with false.
    if (i >= text.size() || text[i] != '=') {
      if (i < text.size() && IsWordChar(text[i]) && i == at + key.size())
        continue;  // a longer word
      return false;
    }
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
      ++i;
    // Only unsigned decimal numbers count. "Datum=-1" or "Datum=abc" returns false and leaves
    // *value as it was, so callers can preset a default.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
      return false;
    long long v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      v = v * 10 + (text[i] - '0');
      // Clamping after each digit keeps v from overflowing however many digits follow:
      // "9999999999" ends as 2147483647, which still fits the int result.
      if (v > 0x7fffffff)
        v = 0x7fffffff;
      ++i;
    }
    // The value pointer may be null when the caller only wants to know that a well-formed option
    // is there.
    if (value)
      *value = static_cast<int>(v);
    return true;
  }
  return false;
}

bool GetImportScaleMapOption(const char* optionText, int* value)
{
  return FindImportOption(optionText, "ScaleMap", value);
}

// The sheet is a replaceable callback. While it is empty, HandleImportHeader goes on without
// asking and keeps the values it has worked out so far.
void SetImportOptionsSheet(ImportOptionsSheet sheet) { g_sheet = std::move(sheet); }

// Field options are 1-based positions in the file's attribute list. With the names A, B, C, D,
// "PrimaryIDField=3" puts C into field 0. Zero, a position past the end or an absent keyword
// leaves the field as the caller set it.
void ReadImportFieldOptions(ImportState& state, const std::vector<std::string>& names)
{
  static const char* const kKeys[5] = {"PrimaryIDField", "SecondaryIDField", "Attribute1Field", "Attribute2Field",
                                       "HyperlinkField"};
  for (int f = 0; f < 5; ++f) {
    int index = 0;
    if (FindImportOption(state.options.c_str(), kKeys[f], &index) && index >= 1 &&
        index <= static_cast<int>(names.size()))
      state.fieldNames[f] = names[index - 1];
  }
}

// Runs once per imported file and settles, in order, the per-file state, the field names, the
// coordinate system, the georeference, the user's or option string's choices, and the conversion
// to the document. False means the import must not go on, either because the user declined or
// because ResolveImportProjection failed.
bool HandleImportHeader(ImportState& state, const VKI_HEADER* header)
{
  // 1-2: the per-file state
  state.zLevel = 0;
  // These resets keep one file's results from leaking into the next, since the same state object
  // is refilled for each header. The ID counter starts again at 1 with each file.
  state.zLevelSet = false;
  state.layerNamed = false;
  state.georeferencePrepared = false;
  state.georeferenceFromFrame = false;
  state.headerText = header->description;
  for (std::string& f : state.fieldNames)
    f.clear();
  state.limitToExistingMap = false;
  state.generatePID = false;
  state.pidCounter = 1;
  state.importAttrToWks = false;
  state.importObjToItsOwnLayer = true;

  // In automation the option string replaces the sheet: the keywords are read only here, and the
  // sheet is shown only when this is false.
  const bool automation = g_nonInteractive != 0;
  int v = 0;
  if (automation) {
    const char* o = state.options.c_str();
    if (FindImportOption(o, "LimitToExistingMap", &v))
      state.limitToExistingMap = v != 0;
    if (FindImportOption(o, "GeneratePID", &v))
      state.generatePID = v != 0;
    if (FindImportOption(o, "ImportAttrToWks", &v))
      state.importAttrToWks = v != 0;
    if (FindImportOption(o, "ImportObjToItsOwnLayer", &v))
      state.importObjToItsOwnLayer = v != 0;
  }

  // 4: the attribute names as the five fields
  std::vector<std::string> names;
  if (header->attributes)
    for (int i = 0; i < header->attributes->count; ++i)
      names.emplace_back(header->attributes->items[i].name ? header->attributes->items[i].name : "");
  // By default the first five attributes fill the five fields in order, and fields beyond the
  // attribute count stay empty. This has to come before the keyword pass, which overrides single
  // fields.
  for (int f = 0; f < 5 && f < static_cast<int>(names.size()); ++f)
    state.fieldNames[f] = names[f];
  if (automation && !names.empty())
    ReadImportFieldOptions(state, names);

  // 5-6: the file's coordinate system
  CPlotDoc* doc = state.document;
  ImportProjection& proj = state.projection;
  proj = ImportProjection{};
  // True once the file itself has supplied a usable coordinate system. It decides below whether
  // the projection page is offered or the projection keywords are read.
  bool accepted = false;
  if (header->head.typeFlags & VKI_HDR_PROJECTION) {
    proj.system.params.type = header->projectionType;
    if (header->projectionText)
      proj.definition = header->projectionText;
    // A projected type alone is not enough, as its parameters come from the definition text. When
    // that text is missing, no parser is installed or parsing fails, the type becomes -1 and the
    // system counts as none.
    if (proj.system.IsProjected()) {
      ImportProjectionServices& services = GetImportProjectionServices();
      CProjection parsed;
      if (!proj.definition.empty() && services.fromDefinition &&
          services.fromDefinition(proj.definition.c_str(), &parsed))
        proj.system = parsed;
      else
        proj.system.params.type = -1;  // not understood: a file without system
    }
    accepted = !proj.IsNone();
  }
  if (header->head.typeFlags & VKI_HDR_DATUM)
    proj.datumCode = header->datumCode;
  // The file type must be known before the georeference test, the limit option and the image check
  // below, which all compare against it.
  if (state.entries.query) {
    VKI_QUERY_RECORD q{VKI_VERSION, 0};
    state.entries.query(&q, nullptr);
    state.fileTypeCode = q.fileType;
  }
  ImportFlags& flags = GetImportFlags();
  state.georef.georeferenced = 0;
  state.georef.system.Release();
  state.georeferenceDiscarded = false;
  const auto* block = reinterpret_cast<const VKI_GEOREFERENCE*>(header->georeference);
  // The block pointer is followed only after the header flag says a georeference is present, so
  // the order of these conditions matters.
  if (state.fileTypeCode == VKI_FILE_GEOREFERENCED_IMAGE && (header->head.typeFlags & VKI_HDR_GEOREFERENCE) &&
      (block->flags & (VKI_GEOREF_CONTROL_POINTS | VKI_GEOREF_FRAME))) {
    std::vector<VKI_CONTROL_POINT> points;
    const bool frameOnly = !(block->flags & VKI_GEOREF_CONTROL_POINTS);
    // The four corners let a frame go through the same check as real control points. With the
    // affine values 2, 0, 500, 0, -2, 900, the corner (0, 100) maps to (500, 700) and (100, 100)
    // to (700, 700), so the sides stay parallel to the axes.
    if (frameOnly) {
      // the frame's transform, and a 100-unit square under it as control points
      const double* a = block->affine;
      state.georef.transform.SetAffine(a[0], a[1], a[2], a[3], a[4], a[5]);
      for (const auto& c : {GPOINT{0, 0}, GPOINT{0, 100}, GPOINT{100, 100}, GPOINT{100, 0}})
        points.push_back({c.x, c.y, a[0] * c.x + a[1] * c.y + a[2], a[3] * c.x + a[4] * c.y + a[5]});
    } else {
      // The count comes from the file, so it is held between 0 and the maximum before it sizes the
      // copy.
      const int n = std::clamp(block->count, 0, static_cast<int>(VKI_MAX_CONTROL_POINTS));
      points.assign(block->points, block->points + n);
    }
    state.georeferenceFromFrame = frameOnly;
    bool keep = true;
    // A false result covers a failed fit as well as one that turns or skews the image. The first
    // question decides whether the import goes on at all, the second whether the georeference is
    // kept.
    if (!SetupImportGeoreference(state, points.data(), static_cast<int>(points.size()))) {
      SET_ERRLOC();
      if (AskYesNo(5149) != 1)
        return false;
      SET_ERRLOC();
      keep = AskYesNo(5257) == 1;
    }
    if (keep) {
      state.georef.georeferenced = 1;
      state.georef.useTransform = frameOnly ? 1 : 0;
      state.georeferencePrepared = true;
    } else {
      // the file's own projection and placement are dropped
      proj.system.params.type = -1;
      accepted = false;
      state.georeferenceDiscarded = true;
    }
  } else {
    state.georeferencePrepared = true;
  }

  // 7: what to ask
  const bool showSheet = flags.specifyOptions && !automation;
  // Limiting to the existing map needs something to limit to: a document that already has objects
  // and a placed map frame.
  const bool limitAvailable = doc && !doc->HasNoObjects() && (doc->m_mapFrame.flags & MFF_PLACED) &&
                              state.fileTypeCode != VKI_FILE_GEOREFERENCED_IMAGE;
  const bool idPage = !names.empty() || state.fileHasZLevels || limitAvailable;
  const bool projectionPage = !accepted;
  LastImportProjection& last = GetLastImportProjection();
  bool applyDatum = last.applyDatum;
  int inputUnits = last.inputUnits;

  // Unit 14 is the neutral choice, as it leaves the projection's scale alone further down. The
  // remembered settings of the last sheet are put aside here, so an automated import depends on
  // its own option string.
  if (!accepted && automation) {
    applyDatum = false;
    inputUnits = 14;
    // the keywords start from the map's datum: the file is on it unless
    // they name another with the datum conversion on
    if (doc) {
      proj.system.datumType = doc->m_mapFrame.coordSystem.datumType;
      proj.system.datum = doc->m_mapFrame.coordSystem.datum;
    }
    GetImportProjectionOptions(state.options.c_str(), &proj, &applyDatum, &inputUnits);
  }
  if (showSheet && (idPage || (projectionPage && !automation))) {
    ImportOptionsRequest request;
    request.fileName = state.fileName;
    request.idPage = idPage;
    request.projectionPage = projectionPage;
    request.limitAvailable = limitAvailable;
    request.imageFile = state.fileTypeCode == VKI_FILE_IMAGE_108 || state.fileTypeCode == VKI_FILE_IMAGE_109 ||
                        state.fileTypeCode == VKI_FILE_IMAGE_114 || state.fileTypeCode == VKI_FILE_IMAGE_132 ||
                        state.fileTypeCode == VKI_FILE_IMAGE_144;
    request.zLevels = state.fileHasZLevels;
    request.attributeNames = &names;
    for (int f = 0; f < 5; ++f)
      request.fields[f] = state.fieldNames[f];
    request.fields[4].clear();  // the sheet's hyperlink box starts off
    request.generatePID = state.generatePID;
    request.importAttrToWks = state.importAttrToWks;
    request.importObjToItsOwnLayer = state.importObjToItsOwnLayer;
    request.limitToExistingMap = false;
    // When the file has no usable system, the page opens with the one last confirmed in the sheet,
    // otherwise the file's own system is passed along.
    request.projection = projectionPage ? last.projection.system : proj.system;
    request.applyDatum = applyDatum;
    request.inputUnits = inputUnits;
    if (g_sheet) {
      // Cancelling returns before any answer is copied back, so the remembered projection stays as
      // it was.
      if (!g_sheet(request))
        return false;
      // Answers are taken only from pages that were offered, so a hidden page cannot overwrite
      // what the file or the defaults supplied.
      if (idPage) {
        for (int f = 0; f < 5; ++f)
          state.fieldNames[f] = request.fields[f];
        state.generatePID = request.generatePID;
        state.importAttrToWks = request.importAttrToWks;
        state.importObjToItsOwnLayer = request.importObjToItsOwnLayer;
        state.limitToExistingMap = request.limitToExistingMap && limitAvailable;
      }
      if (projectionPage) {
        proj.system = request.projection;
        applyDatum = request.applyDatum;
        inputUnits = request.inputUnits;
        if (!applyDatum && doc) {
          // without the datum conversion the file is taken to be on the map's datum
          proj.system.datumType = doc->m_mapFrame.coordSystem.datumType;
          proj.system.datum = doc->m_mapFrame.coordSystem.datum;
        }
        // The choice is remembered before the input units are worked into the projection below.
        // The units are stored beside it and applied afresh for each file.
        last.projection = proj;
        last.applyDatum = applyDatum;
        last.inputUnits = inputUnits;
      }
    }
  }

  // 11: input units and how the coordinates relate to the document
  if (proj.system.IsProjected() && inputUnits == 15)
    proj.system.params.ellipsoid = 49;
  else if (proj.system.IsProjected() && inputUnits != 14)
    proj.system.params.scale = MetresToLinearUnit(inputUnits, 1);
  // ResolveImportProjection may change the append choice, so it works on a local copy that is
  // written back to the shared flags even when it fails.
  bool append = flags.append;
  bool convert = false;
  state.datumShift = std::make_unique<CDatumConverter>();
  bool ok = ResolveImportProjection(doc, proj, &convert, state.fileName, &append,
                                    (header->head.typeFlags & VKI_HDR_EXTENT) != 0,
                                    GRECT{header->extent.left, header->extent.top, header->extent.right,
                                          header->extent.bottom},
                                    state.datumShift.get());
  flags.append = append;
  state.convertCoordinates = convert;
  return ok;
}

// --- Map to page -----------------------------------------------------------------

namespace {

// One axis of the map rectangle: ordered, spans beyond DBL_MAX brought in,
// a zero span widened by 10 map units.
void NormaliseAxis(double& low, double& high)
{
  if (low > high)
    std::swap(low, high);
  long double span = static_cast<long double>(high) - static_cast<long double>(low);
  if (span > DBL_MAX) {
    double excess = static_cast<double>(span - DBL_MAX);
    if (std::fabs(low) > DBL_MAX / 2)
      low += excess;
    else
      high -= excess;
  }
  // Callers divide by the span, so it must not be zero. The axis grows toward zero: 5 to 5 becomes
  // -5 to 5, and 0 to 0 becomes 0 to 10.
  if (high == low) {
    if (low > 0)
      low -= 10;
    else
      high += 10;
  }
}

}  // namespace

// Sets the current document's page origin, map origin and scale. Given scales fix the size and
// only the position is chosen; without them the map is fitted into the page rectangle or the page
// area.
bool ComputeMapToPageTransform(const GRECT* mapRect, const GRECT* pageRect, const GPOINT* scales,
                               const GPOINT* pageOrigin, bool latLon, bool keepAspect)
{
  CPlotDoc& doc = RequireCurrentPlotDoc();
  double left = mapRect->left;
  double right = mapRect->right;
  double bottom = mapRect->bottom;
  double top = mapRect->top;
  NormaliseAxis(left, right);
  NormaliseAxis(bottom, top);
  const double mapWidth = right - left;
  const double mapHeight = bottom - top;  // negative: map y runs up
  double xs = 0;
  double ys = 0;
  double px = 0;
  double py = 0;
  if (scales) {
    xs = g_logPerInch / scales->x;
    ys = g_logPerInch / scales->y;
    if (mapWidth < 0)
      xs = -std::fabs(xs);
    if (mapHeight < 0)
      ys = -std::fabs(ys);
    // This check stands before any write to the document, so a map too large for the page space
    // leaves the old transform in place.
    if (std::fabs(mapWidth * xs) > g_logSpaceMax || std::fabs(mapHeight * ys) > g_logSpaceMax) {
      SET_ERRLOC();
      ReportError(5030);
      return false;
    }
    // The map's top left corner lands on the page rectangle's top left, else on the given origin,
    // else one inch in on both axes.
    if (pageRect) {
      px = pageRect->left;
      py = pageRect->top;
    } else if (pageOrigin) {
      px = pageOrigin->x;
      py = pageOrigin->y;
    } else {
      px = py = g_logPerInch;
    }
  } else {
    double pw = 0;
    double ph = 0;
    if (pageRect) {
      pw = pageRect->right - pageRect->left;
      ph = pageRect->bottom - pageRect->top;
    } else {
      const RECT& setup = doc.m_pageRect;
      pw = (setup.right - setup.left) - (pageOrigin ? pageOrigin->x : g_logPerInch);
      ph = (setup.bottom - setup.top) - (pageOrigin ? pageOrigin->y : g_logPerInch);
    }
    xs = pw / mapWidth;
    ys = ph / mapHeight;
    // The smaller scale wins on both axes and copysign keeps the y flip. With xs 8 and ys -12 the
    // result is 8 and -8.
    if (keepAspect) {
      double m = std::min(std::fabs(xs), std::fabs(ys));
      xs = std::copysign(m, xs);
      ys = std::copysign(m, ys);
    }
    // A degree of longitude shrinks with the cosine of the latitude, so x is reduced at the middle
    // latitude and both scales then grow until one side fills the space. For a 100 by 100 degree
    // map centred on 60 degrees in a 600 by 600 area, equal scales of 6 become 3 and 6 in size,
    // and the factor is 1 because the height already fills.
    if (latLon) {
      xs *= std::fabs(std::cos((top + bottom) / 2 * 0.017453292519943334));
      double f = std::min(std::fabs(ph / (mapHeight * ys)), std::fabs(pw / (xs * mapWidth)));
      xs *= f;
      ys *= f;
    }
    if (pageRect) {
      px = pageRect->left;
      py = pageRect->top;
    } else {
      // Without a page rectangle the map is centred on page point (0, 0): a fitted width of 800
      // starts at -400.
      px = -(mapWidth * xs / 2);
      py = -(mapHeight * ys / 2);
    }
  }
  doc.m_pageOrigin = GPOINT{px, py};
  doc.m_mapOrigin = GPOINT{left, top};
  doc.m_mapToPageScale = GPOINT{xs, ys};
  // A frame that is already placed keeps its rectangles, and only the transform changes.
  // ComputeMapToPageForDocument relies on this early return.
  if (doc.m_mapFrame.flags & MFF_PLACED)
    return true;
  doc.m_mapFrame.mapRect = GRECT{left, top, right, bottom};
  // The page image is computed with the transform just stored, so the three assignments to the
  // document must come first.
  doc.m_mapFrame.pageMapRect = MapRectPageImage(doc.m_mapFrame.mapRect);
  doc.m_mapFrame.flags |= MFF_PLACED;
  return true;
}

// The y scale is normally negative, so the corners are put back in order with min and max. An
// empty side is widened to one page unit.
GRECT MapRectPageImage(const GRECT& mapRect)
{
  GPOINT c[2] = {{mapRect.left, mapRect.top}, {mapRect.right, mapRect.bottom}};
  MapToPagePoints(c, c, 2);
  GRECT page{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
             std::max(c[0].y, c[1].y)};
  if (page.right == page.left)
    page.right = page.left + 1;
  if (page.bottom == page.top)
    page.bottom = page.top + 1;
  return page;
}

// Source and destination may be the same array, as each point is copied before its result is
// written. MapRectPageImage uses it that way.
void MapToPagePoints(const GPOINT* source, GPOINT* destination, int count)
{
  const CPlotDoc& doc = RequireCurrentPlotDoc();
  const GPOINT po = doc.m_pageOrigin;
  const GPOINT mo = doc.m_mapOrigin;
  const GPOINT s = doc.m_mapToPageScale;
  for (int i = 0; i < count; ++i) {
    const GPOINT p = source[i];
    destination[i] = GPOINT{po.x + s.x * (p.x - mo.x), po.y + s.y * (p.y - mo.y)};
  }
}

// A point with DBL_MAX in either coordinate marks a break in the line and is copied unchanged,
// since scaling would destroy the marker.
void MapToPagePointsKeepBreaks(const GPOINT* source, GPOINT* destination, int count)
{
  for (int i = 0; i < count; ++i) {
    if (source[i].x == DBL_MAX || source[i].y == DBL_MAX)
      destination[i] = source[i];
    else
      MapToPagePoints(source + i, destination + i, 1);
  }
}

void ComputeMapToPageForDocument(CPlotDoc* doc)
{
  if (!doc)
    return;
  // The transform code works on the current document rather than on an argument, so this one is
  // made current first.
  OptionalDocScope scope(doc);
  const MapFrameRecord& f = doc->m_mapFrame;
  GRECT map = f.mapRect;
  GRECT page = f.pageMapRect;
  // The old files keep their fitted rectangles: the transform maps the map
  // rectangle exactly onto the page-space one, as the objects were placed.
  WORD flags = doc->m_mapFrame.flags;
  // Setting the placed flag for the call makes ComputeMapToPageTransform return before it replaces
  // the frame's rectangles. The saved flags are put back afterwards.
  doc->m_mapFrame.flags |= MFF_PLACED;
  ComputeMapToPageTransform(&map, &page, nullptr, nullptr, false, false);
  doc->m_mapFrame.flags = flags;
}

// --- Georeferenced images ----------------------------------------------------------

int ImportGeoreferenceMethod(int count)
{
  if (count < 2)
    return -1;
  switch (count) {
    case 3: return 1;
    case 4: return 2;
    case 6: return 3;
    default: return count >= 10 ? 4 : 0;
  }
}

namespace {

// The projection library's fit for a method: least-squares affine for the
// general method 0 and for three points, projective for four, the second
// order polynomial for six and for ten and more.
int GeoRefFitOf(int method)
{
  switch (method) {
    case 2: return ZORide::GEOREF_PROJECTIVE;
    case 3:
    case 4: return ZORide::GEOREF_POLYNOMIAL2;
    default: return ZORide::GEOREF_AFFINE;
  }
}

}  // namespace

// Fits the points and reports whether the image stays upright on the map. After a false from the
// final corner check the fitted system remains in the state, so the caller can still keep it if
// the user agrees.
bool SetupImportGeoreference(ImportState& state, const VKI_CONTROL_POINT* points, int count)
{
  const int method = ImportGeoreferenceMethod(count);
  if (method < 0 || !points)
    return false;
  std::vector<ZORide::GEOREFCONTROLPOINT> cps(static_cast<size_t>(count));
  // The maxima start at 0 because the tested rectangle runs from the source origin to the largest
  // point coordinates.
  double maxX = 0, maxY = 0;
  for (int i = 0; i < count; ++i) {
    cps[i].source = {points[i].sourceX, points[i].sourceY};
    cps[i].map = {points[i].mapX, points[i].mapY};
    maxX = std::max(maxX, points[i].sourceX);
    maxY = std::max(maxY, points[i].sourceY);
  }
  ZORide::GEOREF g;
  g.method = GeoRefFitOf(method);
  g.count = count;
  g.points = cps.data();
  if (!state.georef.system.Create(g)) {
    SET_ERRLOC();
    ReportError(5150);
    return false;
  }
  // (0, 0), (0, max y), (max x, 0), (max x, max y)
  GPOINT c[4] = {{0, 0}, {0, maxY}, {maxX, 0}, {maxX, maxY}};
  if (!state.georef.system.Forward(c, 4))
    return false;
  auto near = [](double a, double b) { return std::fabs(a - b) <= 0.1; };
  // Each side's two ends must agree within 0.1 map units: equal y along both horizontal sides and
  // equal x along both vertical ones. A rotated or skewed fit fails this.
  return near(c[0].y, c[2].y) && near(c[1].y, c[3].y) && near(c[0].x, c[1].x) && near(c[2].x, c[3].x);
}
