// DL_Area: the polygon object (kind 0) as far as the display list, its
// record and the journal need it: the fields and the record, copies, undo
// and the ID-label links. Geometry, measures, drawing, hit tests and the
// area commands come with the area code, which extends this file.
//
// Record after the common header: W options, LINEBUNDLE, FILLBUNDLE,
// 4 D vertex bounds, I vertex count, vertices (D x, D y each), W ring count,
// ring counts (I each, only with more than one ring), I identifier number,
// D value, I PID label identifier, I SID label identifier, D D label point,
// D length, D area, B clockwise, D tension (read from version 700 on).
// Versions below 601 store the identifier number as the double and the value
// as the int; below 700 the options are cleared.
#pragma once

#include <cfloat>

#include "objects/DisplayObject.h"

class DL_Area : public DisplayObject {
  DECLARE_SERIAL(DL_Area)
 public:
  DL_Area();
  ~DL_Area() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC*) override {}
  CString GetTypeName() const override { return IsSpline() ? "Area (spline)" : "Area"; }
  int GetInfoValue(int code, CString& out, double* value) override;
  DL_Text* GetPIDLabel() const override { return m_labels.pid; }
  DL_Text* GetSIDLabel() const override { return m_labels.sid; }
  DL_Text** PIDLabelRef() override { return &m_labels.pid; }
  DL_Text** SIDLabelRef() override { return &m_labels.sid; }
  bool SupportsAttribute(int code) const override
  {
    return code == 1 || code == 2 || code == 3 || code == 4 || code == 13;
  }
  int HasLabel(int which) const override
  {
    return which == 1 && m_labels.pid ? 1 : which == 2 && m_labels.sid ? 2 : 0;
  }
  GPOINT* CentroidRef() override { return &m_centroid; }
  bool IsBoundaryObject() const override { return true; }
  bool IsSpline() const override { return (m_options & 1) != 0; }
  double GetTension() const override { return m_tension; }
  bool SupportsIDs() const override { return true; }
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) override
  {
    return m_labels.Prepare(this, table, identifier);
  }
  void ResolveLabelLinks(CIdPairArray& table, int* hint) override { m_labels.Resolve(this, table, hint); }
  void RemoveUndoable(RECT* dirty, void* position) override;
  int GetVertices(GPOINT** out) const override
  {
    *out = m_pVertices;
    return m_nVertices;
  }
  int GetVertexCount() const override { return m_nVertices; }
  double GetArea() const override { return m_area; }
  double GetLength() const override { return m_length; }
  double GetValue() const override { return m_value; }
  double* ValueRef() override { return &m_value; }
  int GetIDNumber() const override { return m_idNumber; }
  int* IDNumberRef() override { return &m_idNumber; }
  bool GetLineBundle(LINEBUNDLE* out) const override { *out = m_line; return true; }
  bool GetFillBundle(FILLBUNDLE* out) const override { *out = m_fill; return true; }
  LINEBUNDLE* LineBundlePtr() override { return &m_line; }
  FILLBUNDLE* FillBundlePtr() override { return &m_fill; }
  DWORD GetEditCapabilities() const override { return 5; }

  // Takes the blocks (malloc'd): the rings one after another; ring counts
  // only with more than one ring.
  void SetVertices(GPOINT* vertices, int n, int* ringCounts, WORD rings);

  WORD m_options = 0;
  LINEBUNDLE m_line;
  FILLBUNDLE m_fill;
  GRECT m_vertexBounds = kEmptyGRect;
  int m_nVertices = 0;
  GPOINT* m_pVertices = nullptr;
  WORD m_nRings = 1;
  int* m_pRingCounts = nullptr;
  int m_idNumber = -1;
  double m_value = DBL_MAX;
  IDLabelSlots m_labels;
  GPOINT m_centroid{0, 0};
  double m_length = 0;
  double m_area = 0;
  BYTE m_clockwise = 0;
  double m_tension = 1.0;
};
