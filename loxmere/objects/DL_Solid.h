// DL_Solid: the shapes defined by one rectangle: rectangle (kind 4),
// rounded rectangle (5), square (6), ellipse (7) and circle (8). The shape
// is the axis-parallel rectangle (or the ellipse inscribed in it); turning
// and other placement come from the object's transform.
//
// Record after the common header (little-endian): W options (from version
// 259 on), LINEBUNDLE, FILLBUNDLE, 4 x D rect, D corner, D value, DWORD PID
// label identifier, DWORD SID label identifier, D D centroid, D length,
// D area, I identifier number (from version 601 on). Below 601 a stored
// value of -1.0 means no value. A stream with a rescaling factor scales the
// rectangle, the corner and the centroid; length and area are map measures.
#pragma once

#include <cfloat>

#include "objects/DisplayObject.h"

class DL_Solid : public DisplayObject {
  DECLARE_SERIAL(DL_Solid)
 public:
  DL_Solid();
  explicit DL_Solid(BYTE kind);
  ~DL_Solid() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC* dc) override;
  CString GetDescription() const override;
  DL_Text* GetPIDLabel() const override { return m_labels.pid; }
  DL_Text* GetSIDLabel() const override { return m_labels.sid; }
  DL_Text** PIDLabelRef() override { return &m_labels.pid; }
  DL_Text** SIDLabelRef() override { return &m_labels.sid; }
  CString GetTypeName() const override;
  int GetInfoValue(int code, CString& out, double* value) override;
  bool SupportsAttribute(int code) const override
  {
    return code == 1 || code == 2 || code == 3 || code == 4 || code == 13;
  }
  int HasLabel(int which) const override
  {
    return which == 1 && m_labels.pid ? 1 : which == 2 && m_labels.sid ? 2 : 0;
  }
  bool SetAttributeText(int code, const char* text) override { return SetAttributeTextBase(code, text); }
  GPOINT* CentroidRef() override { return &m_centroid; }
  void GetCenter(GPOINT* out) const override;
  bool SupportsIDs() const override { return true; }
  // The switches: centroid, measures, thematic extent; recording off.
  void UpdateBounds(bool a, bool centroid, bool measures, bool withLayer, bool e, bool noUndo) override;
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) override
  {
    return m_labels.Prepare(this, table, identifier);
  }
  void ResolveLabelLinks(CIdPairArray& table, int* hint) override { m_labels.Resolve(this, table, hint); }
  void RemoveUndoable(RECT* dirty, void* position) override { RemoveWithLabelsUndoable(dirty, position); }
  int GetFrameCorners(GPOINT out[4]) const override;
  bool GetFrameRect(GRECT* out) const override
  {
    *out = m_rect;
    return true;
  }
  // The four frame corners (a copy: changing them changes nothing), as many
  // as GetVertexCount says.
  int GetVertices(GPOINT** out) const override;
  int GetVertexCount() const override { return 4; }
  double GetArea() const override { return m_area; }
  double GetLength() const override { return m_length; }
  double GetValue() const override { return m_value; }
  double* ValueRef() override { return &m_value; }
  int GetIDNumber() const override { return m_idNumber; }
  int* IDNumberRef() override { return &m_idNumber; }
  bool SetLineBundle(const LINEBUNDLE* line, WORD mask, bool) override;
  bool GetLineBundle(LINEBUNDLE* out) const override
  {
    *out = m_line;
    return true;
  }
  bool SetFillBundle(const FILLBUNDLE* fill, WORD mask) override;
  bool GetFillBundle(FILLBUNDLE* out) const override
  {
    *out = m_fill;
    return true;
  }
  LINEBUNDLE* LineBundlePtr() override { return &m_line; }
  FILLBUNDLE* FillBundlePtr() override { return &m_fill; }
  DWORD GetEditCapabilities() const override { return 5; }
  bool Notify(int code, int argument, void* data) override;
  // The object properties sheet (description, line and fill pages).
  void EditProperties() override;

  // The outline of the untransformed shape as a malloc block the caller
  // frees: 4 points (kinds 4, 6) or 60 (5, 7, 8); 0 on failure.
  int GetOutline(GPOINT** out) const;
  // Perimeter and area in map units (metres with a coordinate system).
  void ComputeMeasures(double* length, double* area) const;
  // Whether any (any set) or all of the points lie inside the shape; the
  // points are first taken through m (with the document's matrix) when given.
  bool ContainsPoints(const CAffine2D* m, const GPOINT* points, int n, bool any) const;

  WORD m_options = 0;
  LINEBUNDLE m_line;
  FILLBUNDLE m_fill;
  GRECT m_rect{0, 0, 0, 0};
  double m_corner;
  double m_value = DBL_MAX;
  IDLabelSlots m_labels;
  GPOINT m_centroid{0, 0};
  double m_length = 0;
  double m_area = 0;
  int m_idNumber = -1;

 private:
  mutable GPOINT m_cornerCopy[4] = {};
};

// The points of an arc of the ellipse inscribed in box: n points from the
// angle of start to the angle of end (degrees on the page, counter-clockwise
// as seen, 0 at the right), both ends included; start = end: the whole
// ellipse without repeating its first point. 0 when the box or n is unusable.
int EllipseArcPoints(const GRECT& box, double startDegrees, double endDegrees, int n, GPOINT* out);

// Creates a solid (kind 4-8) in the list. command 1124-1126 makes a region
// shape (red dotted outline, no fill, region flag; the active layer's regions
// go first unless regions are added). rotation in radians about the
// rectangle's centre; flags bit 0: measure now, bit 1: redraw.
DL_Solid* CreateSolidObject(CDisplayList* list, BYTE kind, int command, double measure, const GRECT& rect,
                            const LINEBUNDLE* line, const FILLBUNDLE* fill, double rotation, WORD options,
                            int flags);
