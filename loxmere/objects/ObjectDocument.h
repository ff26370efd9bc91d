// What display objects need of the map document they are drawn, measured
// and edited in: its current drawing matrix, its style tables, its page/map
// coordinates and coordinate system, its units and number format, and the
// notifications of a change. The map document implements this interface
// (beside CDocument); the object code finds it for the current document and
// works with the defaults below while there is none (page coordinates are
// map coordinates, no coordinate system, identity drawing matrix).
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/vkc.h"
#include "afx/CString.h"
#include "base/Transform.h"
#include "win/win.h"

class CDisplayList;
class DisplayObject;

class CObjectDocument {
 public:
  virtual ~CObjectDocument() = default;

  // --- Drawing -------------------------------------------------------------
  // The document's current drawing matrix (the object matrix: the transform
  // of the inset being edited, identity otherwise).
  virtual CMatrix4x4 GetObjectMatrix() const;
  virtual const vkc::CLineStyleTable* GetLineStyleTable() const { return nullptr; }
  virtual const vkc::CFillPatternTable* GetFillPatternTable() const { return nullptr; }
  virtual vkc::CLineStyleTable* GetLineStyleTableForMerge() { return nullptr; }
  virtual vkc::CFillPatternTable* GetFillPatternTableForMerge() { return nullptr; }
  // The font table the font records index (null: the library's global one).
  virtual const vkc::CFontTable* GetFontTable() const { return nullptr; }

  // --- Coordinates ---------------------------------------------------------
  // -1 none (unreferenced), 0 geographic (longitude / latitude), otherwise
  // the projection type of a projected document.
  virtual int GetCoordSystemKind() const { return -1; }
  // The ellipsoid of the coordinate system (major radius in metres,
  // flattening) that geographic lengths and areas are measured on.
  virtual void GetEllipsoid(double* radius, double* flattening) const;
  // Page to map coordinates (dst may be src); false when the page frame is
  // degenerate.
  virtual bool PageToMap(const GPOINT* src, GPOINT* dst, int n) const;
  // Map coordinates of a projected document to longitude / latitude in
  // place (the inverse projection); false when a point cannot be converted.
  // Geographic documents: nothing to do, true. Unreferenced: false.
  virtual bool MapToLonLat(GPOINT* points, int n) const;
  // Map coordinates to metres in place (the document's coordinate system:
  // ProjectedToMetres with the flag clear); unreferenced: unchanged.
  virtual void MapToMetres(GPOINT* points, int n) const;
  // The page length a ground distance (document distance unit) covers at a
  // page position; -1 on failure.
  virtual double GroundDistanceToPage(const GPOINT& pagePoint, double distance) const;
  // Distance and area unit codes (units of measure tables), number format.
  virtual int GetDistanceUnit() const { return 1; }
  virtual int GetAreaUnit() const { return 1; }
  virtual const LABELFORMAT* GetNumberFormat() const { return nullptr; }

  // --- Measures taken later -------------------------------------------------
  // A copy of what the measures of areas read of the document (its page and
  // map frame, its coordinate system), measuring as the document does now,
  // for the measures of new areas taken when they are first read. Null: the
  // document offers none, and areas are measured at once.
  virtual std::unique_ptr<const CObjectDocument> CopyForMeasures() const { return nullptr; }
  // What such a copy holds, as numbers (appended): documents whose keys are
  // equal measure alike.
  virtual void AppendMeasuresKey(std::vector<double>* key) const {}

  // --- Changes -------------------------------------------------------------
  virtual void MarkModified() {}
  virtual void InvalidateViews(const RECT* rect) {}
  // The map type of the layer that owns the list (0 when none or a base
  // layer): 1086 prism, 1089 flow, 1092 cartogram ...
  virtual int GetLayerMapType(const CDisplayList* list) const { return 0; }
  // The page rectangle of what the map type of the layer that owns the
  // object's list draws for the object (its thematic symbol and the values
  // posted at it); false when it draws nothing for it.
  virtual bool GetMapTypeObjectExtent(DisplayObject* object, RECT* out) const { return false; }
  // The shown kinds of a list changed, inside its open step: the bounds are
  // recomputed and, when the kinds of areas, curves or points changed, the
  // active layer is refreshed by its map type (not a gradient, contour or
  // vector map).
  virtual void ShownKindsChanged(bool boundaryKindsChanged) {}
  // The display list of the active layer (null when none).
  virtual CDisplayList* GetActiveList() const { return nullptr; }
  // Default line and fill of new objects.
  virtual void GetDefaultLine(LINEBUNDLE* out) const;
  virtual void GetDefaultFill(FILLBUNDLE* out) const;
  // Default font of new texts and labels.
  virtual void GetDefaultFont(FONTBUNDLE* out) const;
  // Whether regions are added to the existing ones (command 1130).
  virtual bool AddsRegions() const { return false; }
  // Removes the region outlines of the active layer.
  virtual void RemoveRegionOutlines() {}
  // Records an image object's pixels (a CBitmapImage) in the open undo
  // transaction; false when nothing was recorded.
  virtual bool RecordImageForUndo(void* image) { return false; }
};

// The current map document's services, null when there is none or it
// offers none.
CObjectDocument* GetCurrentObjectDocument();

// The document a drawing thread draws: set for the length of a drawing
// pass with CObjectDrawScope, so that objects drawn there read the style
// tables without looking at the program's current document, which the
// user-interface thread changes. Without a scope (printing and export on
// the user-interface thread) the current document serves.
class CObjectDrawScope {
 public:
  explicit CObjectDrawScope(const CObjectDocument* doc);
  ~CObjectDrawScope();
  CObjectDrawScope(const CObjectDrawScope&) = delete;
  CObjectDrawScope& operator=(const CObjectDrawScope&) = delete;

 private:
  const CObjectDocument* m_previous;
};
// The drawing thread's document, else the current one, else the defaults.
const CObjectDocument& DrawingObjectDocument();

// The defaults used while there is no document.
const CObjectDocument& GetDefaultObjectDocument();
// The current document's services, else the defaults.
const CObjectDocument& CurrentObjectDocumentOrDefault();

// Length in metres of a polyline of longitude / latitude points along
// geodesics of the drawn document's ellipsoid (the sphere of radius 1 is
// measured as the sphere of 6370997 m). The one place geographic lengths
// are computed.
double GeoPolylineLengthMetres(const GPOINT* lonLat, int n);
// The ellipsoid those lengths are measured on (radius, flattening), and the
// same length on a given one: GeoPolylineLengthMetres is
// GeoPolylineLengthMetresOn with the measuring ellipsoid.
void GetMeasuringEllipsoid(double* a, double* f);
double GeoPolylineLengthMetresOn(double a, double f, const GPOINT* lonLat, int n);
// Area in square metres of a ring of longitude / latitude points, bounded by
// geodesics of the same ellipsoid.
double GeoPolygonAreaSquareMetres(const GPOINT* lonLat, int n);

// Marks the current document (any kind) modified.
void MarkCurrentDocumentModified();

// A measure through the document's number format (the general format of 14
// digits when it has none) into a buffer of 256 characters.
void FormatDocumentNumber(const CObjectDocument& doc, double v, char* buf);

// A measure as the panes show it: a length (code 9, metres with a
// coordinate system) or an area (code 10, square metres) converted to the
// document's unit when it has a coordinate system, else as it is; the
// number into *value and its text through the number format into out.
void FormatDocumentMeasure(int code, double v, CString& out, double* value);
