// DL_Curve: the polyline object (kind 1): roads, rivers, open boundaries,
// flow lines and every line the user draws. A vertex block with a line and
// a line-end style, an identifier number and a value, PID and SID labels,
// and the cached label point (at half the drawn length) and length.
//
// Record after the common header: W options, LINEBUNDLE, 4 D vertex
// bounds, I vertex count, vertices (D x, D y each), B start mark, B end
// mark, D mark scale, I PID label identifier, I SID label identifier,
// D value, D D label point, D length, I identifier number (read from
// version 500 on), D tension (read from version 700 on). Versions below 601
// store the identifier number as the value and the value as the identifier;
// below 700 the options are cleared.
#pragma once

#include <cfloat>

#include "objects/DisplayObject.h"

class DL_Curve : public DisplayObject {
  DECLARE_SERIAL(DL_Curve)
 public:
  DL_Curve();
  ~DL_Curve() override;

  void Serialize(CArchive& ar) override;
  // Bit 4 of the kinds: the buffer zone of the curve (ObjectBuffers.cpp).
  bool CreateBuffer(CDisplayList* target, int kinds, double width, double tolerance) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC* dc) override;
  // style: the COLORREF to draw the line in.
  void DrawWithStyle(CProgressGDC* dc, const void* style) override;
  CString GetDescription() const override;
  DL_Text* GetPIDLabel() const override { return m_labels.pid; }
  DL_Text* GetSIDLabel() const override { return m_labels.sid; }
  DL_Text** PIDLabelRef() override { return &m_labels.pid; }
  DL_Text** SIDLabelRef() override { return &m_labels.sid; }
  CString GetTypeName() const override { return IsSpline() ? "Curve (spline)" : "Curve"; }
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
  bool IsBoundaryObject() const override { return true; }
  bool IsSpline() const override { return (m_options & 1) != 0; }
  double GetTension() const override { return m_tension; }
  bool SupportsIDs() const override { return true; }
  void UpdateBounds(bool a, bool centroid, bool rect, bool length, bool withLayer, bool noUndo) override;
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) override
  {
    return m_labels.Prepare(this, table, identifier);
  }
  void ResolveLabelLinks(CIdPairArray& table, int* hint) override { m_labels.Resolve(this, table, hint); }
  void RemoveUndoable(RECT* dirty, void* position) override { RemoveWithLabelsUndoable(dirty, position); }
  int GetDrawVertices(GPOINT** points, int* ringCount, CAutoBuffer* pointBuffer, CAutoBuffer* countBuffer,
                      bool applyTransform) override;
  int GetVertices(GPOINT** out) const override
  {
    *out = m_pVertices;
    return m_nVertices;
  }
  int GetVertexCount() const override { return m_nVertices; }
  double GetLength() const override { return m_length; }
  double GetValue() const override { return m_value; }
  double* ValueRef() override { return &m_value; }
  int GetIDNumber() const override { return m_idNumber; }
  int* IDNumberRef() override { return &m_idNumber; }
  bool ConvertSplineToRegular() override;
  void SetTransform(const CAffine2D* m, int mode, double scale, bool bake, bool recordUndo) override;
  bool SetLineBundle(const LINEBUNDLE* line, WORD mask, bool) override;
  bool GetLineBundle(LINEBUNDLE* out) const override
  {
    *out = m_line;
    return true;
  }
  LINEBUNDLE* LineBundlePtr() override { return &m_line; }
  bool SetLineEndStyle(const LINEENDSTYLE* ends) override;
  LINEENDSTYLE* LineEndStylePtr() override { return &m_lineEnds; }
  DWORD GetEditCapabilities() const override { return 5; }
  bool Notify(int code, int argument, void* data) override;
  bool DropUnplottableVertices(GPOINT** points, int* count) override;
  // The object properties sheet (through the hook below).
  void EditProperties() override;

  // Takes the malloc block.
  void SetVertices(GPOINT* vertices, int n);
  // The drawn vertices: the stored ones or the open spline expansion (held
  // by the buffer).
  int DrawnVertices(GPOINT** points, CAutoBuffer* buffer) const;
  // Length of the drawn vertices in the document's measure (map units, or
  // metres along great circles with a coordinate system); false when the
  // projection cannot take the points back (length 0).
  bool ComputeCurveLength(double* length, const GPOINT* vertices, int count) const;
  // Draws with the given line (the curve's own when null).
  void Render(CProgressGDC* dc, const LINEBUNDLE* line);

  WORD m_options = 0;
  LINEBUNDLE m_line;
  GRECT m_vertexBounds = kEmptyGRect;
  int m_nVertices = 0;
  GPOINT* m_pVertices = nullptr;
  LINEENDSTYLE m_lineEnds;
  IDLabelSlots m_labels;
  double m_value = DBL_MAX;
  GPOINT m_centroid{0, 0};
  double m_length = 0;
  int m_idNumber = -1;
  double m_tension = 1.0;
};

// The point at half the length of a polyline (before any transform).
GPOINT CurveHalfLengthPoint(const GPOINT* points, int n);

// Makes a curve of at least 2 vertices (takes the block, also when it
// fails). flags: bit 0 bounds update without undo, bit 1 invalidates its
// rectangle. Null line ends: no marks, scale 1.0.
DL_Curve* CreateCurveObject(CDisplayList* list, WORD options, double tension, GPOINT* vertices, int count,
                            const LINEBUNDLE* line, const LINEENDSTYLE* lineEnds, int flags);

// What DL_Curve::EditProperties opens: the object properties sheet, which
// lives above this library (null: the base object's message).
using ObjectPropertiesHook = void (*)(DisplayObject* object);
ObjectPropertiesHook SetObjectPropertiesHook(ObjectPropertiesHook hook);
ObjectPropertiesHook GetObjectPropertiesHook();
