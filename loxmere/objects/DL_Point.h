// DL_Point: one map position drawn as a marker symbol (kind 2), with PID and
// SID labels, a value and an identifier number.
//
// Record after the common header (little-endian): W options, D D position,
// MARKERBUNDLE (24 bytes), D size scale, DWORD PID label identifier, DWORD
// SID label identifier, D value, D D centroid, I identifier number (read
// from version 500 on). Versions below 601 store the identifier number as
// the value and the value as the identifier. A stream with a rescaling
// factor scales the position, the centroid and the size scale.
#pragma once

#include <cfloat>

#include "objects/DisplayObject.h"

class DL_Point : public DisplayObject {
  DECLARE_SERIAL(DL_Point)
 public:
  DL_Point();
  ~DL_Point() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC* dc) override;
  // style: the COLORREF to draw the marker in (fill and outline).
  void DrawWithStyle(CProgressGDC* dc, const void* style) override;
  CString GetDescription() const override;
  DL_Text* GetPIDLabel() const override { return m_labels.pid; }
  DL_Text* GetSIDLabel() const override { return m_labels.sid; }
  DL_Text** PIDLabelRef() override { return &m_labels.pid; }
  DL_Text** SIDLabelRef() override { return &m_labels.sid; }
  CString GetTypeName() const override { return "Point"; }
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
  // Bit 1 of the kinds: the buffer zone of the point (ObjectBuffers.cpp).
  bool CreateBuffer(CDisplayList* target, int kinds, double width, double tolerance) override;
  bool IsBoundaryObject() const override { return true; }
  bool SupportsIDs() const override { return true; }
  // The switches: centroid again, (the others are the kinds' with vertices).
  void UpdateBounds(bool a, bool centroid, bool c, bool d, bool withLayer, bool noUndo) override;
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  int HitTestRect(const RECT* r, bool touch, bool boundsOnly = false) const override;
  bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) override
  {
    return m_labels.Prepare(this, table, identifier);
  }
  void ResolveLabelLinks(CIdPairArray& table, int* hint) override { m_labels.Resolve(this, table, hint); }
  void RemoveUndoable(RECT* dirty, void* position) override { RemoveWithLabelsUndoable(dirty, position); }
  int GetVertices(GPOINT** out) const override
  {
    *out = const_cast<GPOINT*>(&m_position);
    return 1;
  }
  int GetVertexCount() const override { return 1; }
  double GetValue() const override { return m_value; }
  double* ValueRef() override { return &m_value; }
  int GetIDNumber() const override { return m_idNumber; }
  int* IDNumberRef() override { return &m_idNumber; }
  void SetTransform(const CAffine2D* m, int mode, double scale, bool bake, bool recordUndo) override;
  bool SetMarkerBundle(const MARKERBUNDLE* marker, WORD mask, bool update) override;
  bool GetMarkerBundle(MARKERBUNDLE* out) const override;
  MARKERBUNDLE* MarkerBundlePtr() override { return &m_marker; }
  DWORD GetEditCapabilities() const override { return 5; }
  bool Notify(int, int, void*) override { return false; }
  // The properties sheet (description and marker pages), one "Edit
  // Properties" step; nothing within the double-click time after the point
  // tool placed a point (the second click of that double click).
  void EditProperties() override;

  // The drawn marker extent in page units (before the transform).
  double MarkerExtent() const { return m_marker.size / 1000.0 * m_sizeScale; }
  // Draws with the given marker.
  void Render(CProgressGDC* dc, const MARKERBUNDLE* marker) const;

  WORD m_options = 0;
  GPOINT m_position{0, 0};
  MARKERBUNDLE m_marker;
  double m_sizeScale;  // page units per inch the marker size is taken by
  IDLabelSlots m_labels;
  double m_value = DBL_MAX;
  GPOINT m_centroid{0, 0};
  int m_idNumber = -1;
};

// Creates a point in the list (flags bit 0: bounds and centroid now, bit 1:
// redraw them); angle in radians about the position. Recorded for undo in
// the caller's transaction.
// The point tool notes the tick count of each click that placed a point.
void NotePointPlacedByTool(DWORD tick);
// Whether less than the double-click time passed since then.
bool PointJustPlacedByTool();

DL_Point* CreatePointObject(CDisplayList* list, const GPOINT& position, const MARKERBUNDLE* marker, double angle,
                            int flags, WORD options, int idNumber);
