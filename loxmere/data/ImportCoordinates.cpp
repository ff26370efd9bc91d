/*
 * Brings a file's coordinates into a map document. The option text gives the file's projection,
 * which is then weighed against the document's: the document takes it over, or the file's points
 * are to be converted. Next the map-to-page transform is fitted to the extent, and existing
 * objects may be reprojected to make room. Only then can records be converted, in place, from file
 * coordinates to page units, because that last step uses the fitted transform. The record
 * converters read the projection, datum shift and limits from g_importState, while the document's
 * own system lives in its map frame.
 */
#include "data/ImportCoordinates.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "data/Import.h"
#include "data/ImportState.h"
#include "projection/DatumConverter.h"
#include "projection/ProjectionDefaults.h"
#include "base/Undo.h"
#include "document/LayerUndo.h"
#include "document/PageCoordinates.h"
#include "document/PlotLayer.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace {

// A file's own description of a projected system is read through PROJ.
ImportProjectionServices g_services{ProjectionFromDefinition};
LastImportProjection g_last;

// Every point converted (1), some failed (0: those are DBL_MAX), or a hard
// failure (-1): the file's inverse, the datum shift and the document's
// forward, each when it applies.
int ConvertSteps(const ImportProjection& file, CDatumConverter* datum, const CProjection& doc, GPOINT* points,
                 int count)
{
  // The cast below reads the same memory as another struct, so both must keep x and y in the same
  // layout; the assertion checks the size alone.
  static_assert(sizeof(GPOINT) == sizeof(PROJPOINT));
  auto* p = reinterpret_cast<PROJPOINT*>(points);
  int result = 1;
  if (file.system.IsProjected()) {
    int r = file.system.Inverse(p, count);
    if (r < 0)
      return -1;
    // The minimum keeps a partial failure: 1, then 0, then 1 ends as 0, so the caller knows to
    // look for DBL_MAX points even if later steps succeed.
    result = std::min(result, r);
  }
  if (datum && datum->HasDatumShift()) {
    int r = datum->Convert(p, count);
    if (r < 0)
      return -1;
    result = std::min(result, r);
  }
  if (doc.IsProjected()) {
    int r = doc.Forward(p, count);
    if (r < 0)
      return -1;
    result = std::min(result, r);
  }
  return result;
}

bool IsUnset(const GPOINT& p) { return p.x == DBL_MAX || p.y == DBL_MAX; }

// With LimitToExistingMap: the page bounds of the points meet the bounds
// the document's objects had before the file.
bool WithinExistingMap(const ImportState& s, const GPOINT* points, int n)
{
  // With no limit asked for, or no earlier objects to compare with, the points pass.
  if (!s.limitToExistingMap || !s.haveExistingBounds)
    return true;
  double l = DBL_MAX, t = DBL_MAX, r = -DBL_MAX, b = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    l = std::min(l, points[i].x);
    r = std::max(r, points[i].x);
    t = std::min(t, points[i].y);
    b = std::max(b, points[i].y);
  }
  const GRECT& e = s.existingBounds;
  // These are page units, where top is the smaller y. Comparisons are strict, so touching counts
  // as meeting: against an existing 0 to 100 in x, points from 100 to 150 pass and points from 101
  // to 150 do not.
  return !(r < e.left || l > e.right || b < e.top || t > e.bottom);
}

}  // namespace

ImportProjectionServices& GetImportProjectionServices() { return g_services; }

bool ImportProjectionsEqual(const CProjection& a, const CProjection& b)
{
  if (a.params.type != b.params.type)
    return false;
  // Two negative types both mean no known system, so there are no parameters to compare.
  if (a.params.type < 0)
    return true;
  // latitude/longitude on two datums still differ by the datum shift
  if (a.params.type == 0)
    return !DatumsDiffer(a, b);
  return ProjectionParamsEqual(a, b);
}

LastImportProjection& GetLastImportProjection() { return g_last; }

bool GetImportProjectionOptions(const char* optionText, ImportProjection* projection, bool* applyDatum,
                                int* inputUnits)
{
  int value = 0;
  CProjection& system = projection->system;
  // Type -1 stands when the option is absent or negative. The function still answers true then,
  // and applyDatum and inputUnits keep the caller's values.
  system.params.type = -1;
  if (!FindImportOption(optionText, "UnknownProjectionTo", &value))
    return true;
  if (value < 0)
    return true;
  // the type's own defaults first
  if (value < kProjectionTypeCount)
    LoadProjectionDefaults(&system.params, value);
  // Set outside the range test, so a type at or above kProjectionTypeCount keeps its number
  // although no defaults are loaded for it.
  system.params.type = value;
  if (FindImportOption(optionText, "InputDataUnits", &value))
    *inputUnits = value;
  if (FindImportOption(optionText, "Ellipsoid", &value)) {
    // The ellipsoid is held in both the projection parameters and the datum, and the two must
    // agree.
    system.params.ellipsoid = value;
    system.datum.ellipsoid = value;
  }
  if (FindImportOption(optionText, "ApplyDatum", &value))
    *applyDatum = value != 0;
  // Without an ApplyDatum option the caller's own setting decides whether the datum options are
  // read.
  if (*applyDatum) {
    if (FindImportOption(optionText, "Datum", &value)) {
      projection->datumCode = value;
      SetProjectionDatum(&system, value);
    }
    // Read after the datum is set, so a method given in the text is the one that stands.
    if (FindImportOption(optionText, "DatumMethod", &value))
      system.datum.method = value;
  }
  const int type = system.params.type;
  if (type == kProjUTM || type == 9 || type == 10) {
    int zone = 0;
    // The zone stays 0 when the text has none, and 0 is then handed to the zone function.
    FindImportOption(optionText, "Zone", &zone);
    if (type == kProjUTM) {
      SetUTMZoneParams(&system, zone);
    } else {
      // Types 9 and 10 switch the datum on even where the text says ApplyDatum=0.
      SetStatePlaneZoneParams(&system, zone);
      *applyDatum = true;
    }
  }
  return true;
}

// Gives the union of the objects' page bounds over the layers, leaving out ID labels. With nothing
// to measure it answers false and leaves *bounds as it was.
bool GetDocumentObjectBounds(const CPlotDoc& doc, GRECT* bounds)
{
  GRECT b{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
  bool any = false;
  const CLayerList& layers = doc.GetLayerList();
  for (POSITION lp = layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = layers.GetNextLayer(lp);
    CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
    if (!list)
      continue;
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      if (!o || o->IsIDLabel())
        continue;
      b.left = std::min(b.left, static_cast<double>(o->m_bounds.left));
      b.top = std::min(b.top, static_cast<double>(o->m_bounds.top));
      b.right = std::max(b.right, static_cast<double>(o->m_bounds.right));
      b.bottom = std::max(b.bottom, static_cast<double>(o->m_bounds.bottom));
      any = true;
    }
  }
  if (any)
    *bounds = b;
  return any;
}

bool DatumsDiffer(const CProjection& a, const CProjection& b)
{
  if (a.datumType != b.datumType)
    return true;
  // Equal codes settle the matter for predefined datums. A user datum has one code for many
  // definitions, so its parameters are compared one by one, exactly and without tolerance.
  if (a.datumType != ZORide::DATUM_USER)
    return false;
  const DatumParams &x = a.datum, &y = b.datum;
  return x.method != y.method || x.ellipsoid != y.ellipsoid || x.majorRadius != y.majorRadius ||
         x.flattening != y.flattening || x.pmShift != y.pmShift || x.deltaX != y.deltaX || x.deltaY != y.deltaY ||
         x.deltaZ != y.deltaZ || x.xRotation != y.xRotation || x.yRotation != y.yRotation ||
         x.zRotation != y.zRotation || x.scaleFactor != y.scaleFactor;
}

// Decides whose coordinate system rules. False means the user declined a question, and *convert is
// then not written. Otherwise *convert is true only when the file is appended, both sides have a
// system and the two differ. The document's frame and *append may be changed here, so this must
// run before the transform is fitted.
bool ResolveImportProjection(CPlotDoc* doc, ImportProjection& projection, bool* convert, const char* fileName,
                             bool* append, bool extentPresent, const GRECT& extent, CDatumConverter* datum)
{
  CProjection& docSystem = doc->m_mapFrame.coordSystem;
  const bool noObjects = doc->HasNoObjects();
  const bool fixed = (doc->m_mapFrame.flags & MFF_PLACED) != 0;
  if (noObjects || (docSystem.IsNone() && !fixed)) {
    // The extent has y up, so top is the largest latitude; a top of 95 degrees cannot be
    // geographic, and the user is asked before the document is touched.
    if (projection.system.IsGeographic() && extentPresent && (extent.top > 90 || extent.bottom < -90)) {
      SET_ERRLOC();
      if (AskOkCancel(5126) != 1)
        return false;
    }
    docSystem = projection.system;
    if (docSystem.IsProjected())
      docSystem.CreateHandle();
    // docSystem now holds the file's system, so this asks whether the file has one. If neither
    // side has, a document with objects is marked MFF_PLACED and the file is appended; the mark
    // keeps the next import out of this branch.
    if (noObjects || !docSystem.IsNone()) {
      doc->m_mapFrame.flags &= static_cast<WORD>(~MFF_PLACED);
      *append = false;
    } else {
      doc->m_mapFrame.flags |= MFF_PLACED;
      *append = true;
    }
  } else if (*append) {
    // Just one side has a system, so no conversion is possible and the user must agree to mix
    // them.
    if (docSystem.IsNone() != projection.IsNone()) {
      SET_ERRLOC();
      std::string with = " with " + ImportFileNamePart(fileName);
      if (AskYesNo(5144, with.c_str()) != 1)
        return false;
    }
    // The shift is prepared from the file's datum to the document's, the direction in which points
    // are converted later.
    if (datum && !docSystem.IsNone() && !projection.IsNone() && DatumsDiffer(docSystem, projection.system)) {
      if (!ZORide::DatReversible(docSystem.datumType)) {
        SET_ERRLOC();
        if (AskYesNo(5145) != 1)
          return false;
      } else if (!PrepareDatumShift(datum, projection.system, docSystem)) {
        SET_ERRLOC();
        if (AskYesNo(5121) != 1)
          return false;
      }
    }
  }
  *convert = *append && !docSystem.IsNone() && !projection.IsNone() &&
             !ImportProjectionsEqual(docSystem, projection.system);
  return true;
}

// Fits the map-to-page transform for the coming records. The extent is in the file's coordinates
// with y up, and becomes the united extent in the document's system when existing objects count
// too.
bool ProjectImportedCoordinates(CPlotDoc* doc, ImportProjection& projection, bool* append, GRECT extent,
                                CDatumConverter* datum)
{
  // These are the start values of an extent that no point has widened, so there is nothing to fit.
  if (extent.left == DBL_MAX && extent.top == -DBL_MAX && extent.right == -DBL_MAX && extent.bottom == DBL_MAX)
    return false;
  const CProjection& docSystem = doc->m_mapFrame.coordSystem;
  const bool latLon = docSystem.IsGeographic();
  bool refitExisting = false;
  if (*append) {
    GRECT pageBounds;
    if (GetDocumentObjectBounds(*doc, &pageBounds)) {
      // the document's bounds in map coordinates
      GPOINT corners[2] = {{pageBounds.left, pageBounds.top}, {pageBounds.right, pageBounds.bottom}};
      for (GPOINT& c : corners) {
        // Inverts the map-to-page transform: with map origin 10, page origin 0 and scale 100, page
        // x 250 gives 12.5.
        c.x = doc->m_mapOrigin.x + (c.x - doc->m_pageOrigin.x) / doc->m_mapToPageScale.x;
        c.y = doc->m_mapOrigin.y + (c.y - doc->m_pageOrigin.y) / doc->m_mapToPageScale.y;
      }
      if (!docSystem.IsNone() && !projection.IsNone() && !ImportProjectionsEqual(docSystem, projection.system)) {
        // All four corners are converted because a projection can turn or skew the rectangle, and
        // two opposite corners would then miss part of it.
        GPOINT e[4] = {{extent.left, extent.top}, {extent.right, extent.top},
                       {extent.right, extent.bottom}, {extent.left, extent.bottom}};
        // A corner the file's own system cannot invert, or the datum shift
        // cannot take, fails the file; one the map's projection cannot take
        // leaves the map's extent alone.
        auto* q = reinterpret_cast<PROJPOINT*>(e);
        if (projection.system.IsProjected()) {
          const int r = projection.system.Inverse(q, 4);
          if (r < 0 || std::any_of(e, e + 4, IsUnset))
            return false;
        }
        if (datum && datum->HasDatumShift()) {
          const int r = datum->Convert(q, 4);
          if (r < 0 || std::any_of(e, e + 4, IsUnset))
            return false;
        }
        const int r = docSystem.IsProjected() ? docSystem.Forward(q, 4) : 1;
        if (r < 0 || std::any_of(e, e + 4, IsUnset)) {
          // Falling back to the document's own corners makes the union below add nothing.
          extent = {std::min(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y),
                    std::max(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)};
        } else {
          extent = {e[0].x, e[0].y, e[0].x, e[0].y};
          for (const GPOINT& p : e) {
            extent.left = std::min(extent.left, p.x);
            extent.right = std::max(extent.right, p.x);
            extent.top = std::max(extent.top, p.y);
            extent.bottom = std::min(extent.bottom, p.y);
          }
        }
      }
      // Both corners enter each side, since page y runs down and map y up, so which corner is the
      // top depends on the sign of the scale.
      extent.left = std::min({extent.left, corners[0].x, corners[1].x});
      extent.right = std::max({extent.right, corners[0].x, corners[1].x});
      extent.top = std::max({extent.top, corners[0].y, corners[1].y});
      extent.bottom = std::min({extent.bottom, corners[0].y, corners[1].y});
      ImportProjectionServices& services = GetImportProjectionServices();
      // Without the projection library's reprojection the map keeps its
      // transform.
      if (!services.reprojectExisting || !MappingNeedsRefit(*doc, extent)) {
        refitExisting = true;
      } else {
        // The united map no longer fits the document's transform: its own
        // objects are placed again for the united extent, in the import's
        // undo step.
        bool removed = false;
        {
          // Esc is offered only where the journal can take the objects back.
          UndoTransaction* step = CanRecordUndo() ? GetOpenUndoTransaction() : nullptr;
          // Remembers how many entries the open step already has, so that a rollback takes back
          // what is recorded from here on and keeps the earlier part of the import.
          const int mark = step ? step->GetEntryCount() : 0;
          CStatusGauge gauge("Projecting existing coordinates...", step ? GAUGE_ESC_CANCELS : 0, 0);
          // Coordinates and document are recorded before any object moves; the rollback restores
          // from these entries.
          RecordUndoDocumentCoordinates(doc);
          RecordUndoWholeDocument();
          if (!services.reprojectExisting(doc, extent, &removed, &gauge)) {
            // Stopped (Esc) or failed part way: the objects placed so far go
            // back where they were, and the file is not imported.
            if (step && RollBackOpenUndo(mark)) {
              // Rebuilding after the rollback must not itself be recorded in the step.
              CUndoSuspendScope noUndo;
              doc->TransformLayers(true, true, true, false);
            }
            // A cancel by the user needs no message; any other failure does.
            if (!gauge.IsCancelled()) {
              SET_ERRLOC();
              ReportError(5000);
            }
            return false;
          }
          CUndoSuspendScope noUndo;
          doc->TransformLayers(true, true, true, false);
        }
        if (removed && !g_nonInteractive)
          ShowWarning(5143, "Some vertices are", "They have been removed.");
        // LimitToExistingMap compares with the objects where they now are.
        ImportState& s = g_importState;
        if (s.document == doc && s.haveExistingBounds)
          s.haveExistingBounds = GetDocumentObjectBounds(*doc, &s.existingBounds);
      }
    } else {
      // Nothing in the document has bounds to respect, for example when it holds ID labels alone,
      // so the file is treated as the first one and sets the transform.
      doc->m_mapFrame.flags &= static_cast<WORD>(~MFF_PLACED);
      *append = false;
    }
  }
  if (refitExisting) {
    // The transform is fitted again from the frame's stored rectangles, not from the extent, so
    // existing objects keep their place.
    GRECT map = doc->m_mapFrame.mapRect;
    GRECT page = doc->m_mapFrame.pageMapRect;
    return ComputeMapToPageTransform(&map, &page, nullptr, nullptr, latLon, true);
  }
  return ComputeMapToPageTransform(&extent, nullptr, nullptr, nullptr, latLon, true);
}

// Converts one record's points in place to page units. False means the record is not to be used: a
// conversion failed, a point was lost, or the points lie outside the existing map under the limit.
// The array may have been changed by then.
bool ConvertImportedPoints(GPOINT* points, int count)
{
  ImportState& s = g_importState;
  int n = count;
  if (s.convertCoordinates && s.document) {
    int r = ConvertSteps(s.projection, s.datumShift.get(), s.document->m_mapFrame.coordSystem, points, n);
    if (r < 0)
      return false;
    if (r == 0) {
      n = static_cast<int>(std::remove_if(points, points + n, IsUnset) - points);
      if (n == 0 || n != count)
        return false;  // a point object or fixed shape cannot lose points
    }
  }
  MapToPagePoints(points, points, n);
  return WithinExistingMap(s, points, n);
}

// Unlike the fixed-count form above, this drops lost vertices and keeps the rest. Both vectors are
// rewritten together so that the ring counts still add up to the number of points.
bool ConvertImportedRings(std::vector<GPOINT>& points, std::vector<int>& ringCounts)
{
  ImportState& s = g_importState;
  if (s.convertCoordinates && s.document) {
    int r = ConvertSteps(s.projection, s.datumShift.get(), s.document->m_mapFrame.coordSystem, points.data(),
                         static_cast<int>(points.size()));
    if (r < 0)
      return false;
    if (r == 0) {
      std::vector<GPOINT> kept;
      std::vector<int> counts;
      size_t at = 0;
      for (int c : ringCounts) {
        int left = 0;
        for (int i = 0; i < c; ++i)
          if (!IsUnset(points[at + i])) {
            kept.push_back(points[at + i]);
            ++left;
          }
        // Advances by the ring's old count, as points is still unpacked. Rings of 4 and 3, with
        // one vertex lost from the first and all from the second, become a single ring of 3.
        at += c;
        if (left > 0)
          counts.push_back(left);
      }
      points.swap(kept);
      ringCounts.swap(counts);
      if (points.empty())
        return false;
    }
  }
  // Counted after the dropping, so only the kept vertices are mapped and tested.
  const int n = static_cast<int>(points.size());
  MapToPagePoints(points.data(), points.data(), n);
  return WithinExistingMap(s, points.data(), n);
}
