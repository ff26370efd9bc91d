// DisplayObject: the abstract base of every drawable map object, its common
// file record header, and the context of the stream a list is read from or
// written to.
//
// Kinds (m_kind): 0 area, 1 curve, 2 point, 3 text, 4 rectangle, 5 rounded
// rectangle, 6 square, 7 ellipse, 8 circle, 9 legend, 10 PID label, 11 SID
// label, 12 bitmap, 13 metafile, 14 scale bar; 255 while being destroyed.
//
// Header record (after the class tag of the object):
//   BYTE kind, BYTE flags, 4 x int32 bounds (left, top, right, bottom),
//   DWORD list identifier, BYTE has-transform, [6 doubles m11 m12 m21 m22 dx dy],
//   from file version 500 on: Attrib1, Attrib2, HyperlinkStr as archive strings.
//
// Identifiers in streams (list, objects, label references) are 32-bit
// numbers handed out per stream by the stream context's identifier table;
// no pointer is ever truncated into a stream.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "afx/Archive.h"
#include "afx/CString.h"
#include "afx/Object.h"
#include "geom/Rect.h"
#include "objects/ObjectPool.h"
#include "base/Transform.h"
#include "VoDivUze3/vkc.h"
#include "win/win.h"

class CDisplayList;
class CDocument;
class CProgressGDC;
class CAutoBuffer;
class DL_Text;
class DisplayObject;

enum : BYTE {
  DOK_AREA = 0,
  DOK_CURVE = 1,
  DOK_POINT = 2,
  DOK_TEXT = 3,
  DOK_RECT = 4,
  DOK_ROUNDRECT = 5,
  DOK_SQUARE = 6,
  DOK_ELLIPSE = 7,
  DOK_CIRCLE = 8,
  DOK_LEGEND = 9,
  DOK_PID = 10,
  DOK_SID = 11,
  DOK_BITMAP = 12,
  DOK_METAFILE = 13,
  DOK_SCALE = 14,
  DOK_COUNT = 15,
  DOK_DESTROYED = 255,
};

enum : BYTE {
  DOF_SELECTED = 0x04,
  DOF_HIDDEN = 0x08,
  DOF_REGION = 0x10,
  DOF_BUFFER = 0x20,
  DOF_INSET_FRAME = 0x40,
};

// Display name and sort rank of a kind (0-14).
const char* GetKindDisplayName(int kind);
int GetKindSortRank(int kind);

// The file version written: documents are always stored in the current version.
constexpr int kCurrentFileVersion = 704;

// What the records need of the stream being read or written: the file
// version, the factor that rescales page coordinates (logical units per
// inch of the reader over those of the stream), whether it is the clipboard,
// and the stream's identifiers. The document (or the clipboard code) makes
// one current with CObjectStreamScope for the length of a load, save, copy or
// paste; a list record without one uses its own for its length.
struct CObjectStreamContext {
  int fileVersion = kCurrentFileVersion;
  double factor = 1.0;
  bool clipboard = false;
  CString name;
  // the layer whose objects are being read or written (its name shows in
  // the gauge)
  std::string layerName;
  // ID labels that no owner claimed, made free texts by the lists read
  int freedLabels = 0;
  CIdentifierTable ids;  // storing: 32-bit identifier of each object written

  DWORD Id(const void* p) { return ids.Id(p); }
  void ScaleIntRect(RECT* r) const;
  void ScalePoint(GPOINT* p) const;
  void ScalePoints(GPOINT* p, int n) const;
  void ScaleDoubleRect(GRECT* r) const;
};

CObjectStreamContext* GetObjectStreamContext();

class CObjectStreamScope {
 public:
  explicit CObjectStreamScope(CObjectStreamContext* context);
  ~CObjectStreamScope();
  CObjectStreamScope(const CObjectStreamScope&) = delete;
  CObjectStreamScope& operator=(const CObjectStreamScope&) = delete;

 private:
  CObjectStreamContext* m_previous;
};

// Archive strings: length prefix without the 16-bit marker, then the bytes;
// reading takes both forms.
CArchive& WriteArchiveString(CArchive& ar, const CString& s);
CArchive& ReadArchiveString(CArchive& ar, CString& s);

// The label link table of one list read: {stored identifier, object}.
class CIdPairArray {
 public:
  struct Pair {
    DWORD id;
    DisplayObject* object;
  };
  void Add(DWORD id, DisplayObject* object) { m_pairs.push_back({id, object}); }
  // The object stored under id, searching from *hint to the end and then from
  // the start; 0 is never searched (null). Found: *hint becomes its index and,
  // with consume, the pair's identifier is set to 0.
  DisplayObject* Lookup(DWORD id, int* hint, bool consume);
  int GetSize() const { return static_cast<int>(m_pairs.size()); }
  Pair& operator[](int i) { return m_pairs[static_cast<size_t>(i)]; }

 private:
  std::vector<Pair> m_pairs;
};

// Automation wrapper of an object (the automation layer supplies it).
class IShapeWrapper {
 public:
  virtual void DetachModel() = 0;
  virtual void Release() = 0;
  virtual HRESULT QueryInterface(const void* iid, void** out) = 0;

 protected:
  ~IShapeWrapper() = default;
};
// Makes the wrapper of an object (null: no automation layer; the query fails).
using ShapeWrapperFactory = IShapeWrapper* (*)(DisplayObject* object);
ShapeWrapperFactory SetShapeWrapperFactory(ShapeWrapperFactory factory);

class DisplayObject : public CObject {
 public:
  explicit DisplayObject(BYTE kind);
  ~DisplayObject() override;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;
  // Every kind comes from the display objects' pool (objects/ObjectPool.h).
  static void* operator new(std::size_t size) { return AllocateObjectRoom(size); }
  static void operator delete(void* p, std::size_t size) noexcept { FreeObjectRoom(p, size); }

  // --- The virtual interface, in the order of its slots ---------------------
  // (GetRuntimeClass and the destructor come from CObject.)
  void Serialize(CArchive& ar) override;  // the header; kinds add their record
  void AssertValid() const override {}
  virtual void Dump() const {}
  virtual HRESULT QueryShapeInterface(const void* iid, void** out);
  virtual DisplayObject* Clone(CDisplayList* target) = 0;
  virtual void RecordUndo() = 0;
  virtual void SetVisible(bool visible, bool notify);
  virtual bool IsKindShown() const = 0;
  virtual void ApplyKindShown() = 0;
  virtual void Draw(CProgressGDC* dc) = 0;
  virtual void DrawWithStyle(CProgressGDC* dc, const void* style) {}
  virtual CString GetAttrib1() const { return Attrib1; }
  virtual CString GetAttrib2() const { return Attrib2; }
  virtual CString GetHyperlink() const { return HyperlinkStr; }
  virtual CString GetDescription() const { return GetTypeName(); }
  virtual DL_Text* GetPIDLabel() const { return nullptr; }
  virtual DL_Text* GetSIDLabel() const { return nullptr; }
  virtual DL_Text** PIDLabelRef() { return nullptr; }
  virtual DL_Text** SIDLabelRef() { return nullptr; }
  virtual CString GetTypeName() const = 0;
  // 0 when the object has that piece of information (its text in out).
  virtual int GetInfoValue(int code, CString& out, double* value) = 0;
  virtual bool SupportsAttribute(int code) const { return false; }
  virtual int HasLabel(int which) const { return 0; }
  virtual bool SetAttributeText(int code, const char* text) { return false; }
  virtual GPOINT* CentroidRef() { return nullptr; }
  virtual void GetCenter(GPOINT* out) const;
  virtual bool IsBoundaryObject() const { return false; }
  virtual bool IsSpline() const { return false; }
  virtual double GetTension() const { return 1.0; }
  virtual bool SupportsIDs() const { return false; }
  // The switches (after an ignored first one) are the kind's: for areas
  // and curves label point, bounds, measures, map-type extent, no-undo.
  virtual void UpdateBounds(bool a, bool b, bool c, bool d, bool e, bool noUndo);
  virtual void Select(int paneArgument, bool notifyObjectManager, bool notifyPanes);
  virtual void Deselect(bool notifyObjectManager, bool notifyPanes);
  virtual void DeselectIfKindHidden() = 0;
  // boundsOnly: the bounds decide (rectangle selection); otherwise kinds
  // with a shape test it.
  virtual int HitTestRect(const RECT* r, bool touch, bool boundsOnly = false) const;
  virtual bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) = 0;
  virtual void ResolveLabelLinks(CIdPairArray& table, int* hint) = 0;
  virtual void RemoveUndoable(RECT* dirty, void* position) {}
  virtual int GetFrameCorners(GPOINT out[4]) const { return 0; }
  virtual bool GetFrameRect(GRECT* out) const { return false; }
  virtual int GetDrawVertices(GPOINT** points, int* ringCount, CAutoBuffer* pointBuffer,
                              CAutoBuffer* countBuffer, bool applyTransform);
  virtual int GetVertices(GPOINT** out) const { *out = nullptr; return 0; }
  virtual int GetVertexCount() const { return 0; }
  virtual double GetArea() const { return 0; }
  virtual double GetLength() const { return 0; }
  virtual double GetValue() const;
  virtual double* ValueRef() { return nullptr; }
  virtual int GetIDNumber() const { return -1; }
  virtual int* IDNumberRef() { return nullptr; }
  virtual bool CreateBuffer(CDisplayList* target, int options, double distance, double distance2)
  {
    return false;
  }
  virtual bool ConvertSplineToRegular() { return false; }
  virtual void SetTransform(const CAffine2D* m, int mode, double scale, bool bake, bool recordUndo);
  virtual void EditProperties();
  virtual bool SetLineBundle(const LINEBUNDLE*, WORD mask, bool) { return false; }
  virtual bool SetLineEndStyle(const LINEENDSTYLE*) { return false; }
  virtual bool GetLineBundle(LINEBUNDLE*) const { return false; }
  virtual bool SetFillBundle(const FILLBUNDLE*, WORD mask) { return false; }
  virtual bool GetFillBundle(FILLBUNDLE*) const { return false; }
  virtual bool SetMarkerBundle(const MARKERBUNDLE*, WORD mask, bool) { return false; }
  virtual bool GetMarkerBundle(MARKERBUNDLE*) const { return false; }
  virtual bool SetFontBundle(const FONTBUNDLE*, WORD mask, bool) { return false; }
  virtual bool GetFontBundle(FONTBUNDLE*) const { return false; }
  virtual bool SetLabelFormat(const LABELFORMAT*, WORD mask, bool update) { return false; }
  virtual bool GetLabelFormat(LABELFORMAT*) const { return false; }
  virtual LINEBUNDLE* LineBundlePtr() { return nullptr; }
  virtual LINEENDSTYLE* LineEndStylePtr() { return nullptr; }
  virtual FILLBUNDLE* FillBundlePtr() { return nullptr; }
  virtual FONTBUNDLE* FontBundlePtr() { return nullptr; }
  virtual MARKERBUNDLE* MarkerBundlePtr() { return nullptr; }
  virtual LABELFORMAT* LabelFormatPtr() { return nullptr; }
  virtual DWORD GetEditCapabilities() const { return 0; }
  virtual bool Notify(int code, int argument, void* data) { return false; }
  virtual CDisplayList* GetChildList() const { return nullptr; }
  // After a reprojection: the object keeps the page positions of *points
  // without the unplottable ones (x or y DBL_MAX); false when the object was
  // removed or left as it was (objects/Placement.cpp).
  virtual bool DropUnplottableVertices(GPOINT** points, int* count);

  // --- Placement and label geometry (objects/Placement.cpp) -----------------
  // One object of a selection moved by m (applied after its transform);
  // bounds before and after join the two areas, *counter counts the moved.
  void TransformBy(RECT* oldArea, RECT* newArea, int* counter, const CAffine2D* m, double scale,
                   bool recordUndo, bool labelsFollow);
  // The unselected PID and SID labels follow m.
  void MoveLabelsWith(RECT* oldArea, RECT* newArea, const CAffine2D* m, double scale, bool recordUndo);
  // m: the rotation by -degrees built by the caller; baked into the vertices.
  void RotateBy(double degrees, RECT* oldArea, RECT* newArea, int* counter, const CAffine2D* m,
                bool recordUndo);
  // Turns the unselected labels back by +degrees about their common centre.
  void KeepLabelsUpright(double degrees, RECT* newArea, bool recordUndo);
  // T = T x (p -> (p - from) (sx, sy) + to); nothing for (1, 1). True.
  bool ScaleAbout(const double scale[2], const GPOINT* from, const GPOINT* to);
  // Keeps rotation and scale about the centre, drops translation and
  // shear; false for no transform or a pure translation (then identity).
  bool RecentreTransform(const GPOINT* centre);
  void ScaleVerticesByPercent(const POINT* centre, int percent);
  // Fits the object from one page rectangle into another; the count moved.
  int TransformRectToRect(const RECT* from, const RECT* to, bool selectedOnly);
  // The points taken through the object's transform and the document's
  // drawing matrix: into a new block of the buffer when it owns none
  // (*points then points at it), else in place. Nothing without a
  // transform. False only when memory fails (message 5001).
  bool TransformVertices(GPOINT** points, int count, CAutoBuffer* buffer) const;
  // The drawn vertices of GetDrawVertices taken through the transform when
  // asked and there is one: in place when the buffer owns them, else into a
  // new block the buffer takes over.
  void TransformDrawnVertices(GPOINT** points, int count, CAutoBuffer* buffer, bool applyTransform) const;
  // The centre of the vertex bounds, through the transform.
  GPOINT TransformedCenter(const GRECT& vertexBounds) const;
  // The vertex (through the transform) farthest from p; false without vertices.
  bool FarthestVertexFrom(const GPOINT* p, GPOINT* out) const;
  // Places a PID or SID label against this object (bits: placement bits of
  // the label flags, mask 0x1F4); the changed area joins dirty. True.
  bool PlaceLabel(DL_Text* label, WORD bits, RECT* dirty);

  // --- Non-virtual operations ----------------------------------------------
  void SerializeHeader(CArchive& ar);
  void CopyBaseTo(DisplayObject* target) const;
  void RecordUndoBase();

  CDocument* GetDocument() const;
  DisplayObject* GetParentObject() const;
  DisplayObject* GetPrevInList() const;

  bool HasAttrib1() const { return !Attrib1.IsEmpty(); }
  bool HasAttrib2() const { return !Attrib2.IsEmpty(); }
  bool HasHyperlink() const { return !HyperlinkStr.IsEmpty(); }
  void AssignAttrib1(const char* text) { Attrib1 = text; }
  void AssignAttrib2(const char* text) { Attrib2 = text; }
  void AssignHyperlink(const char* text) { HyperlinkStr = text; }
  // Undoable ("Edit Properties"); false when the text is the same.
  bool SetAttrib1(const char* text) { return SetText(Attrib1, text); }
  bool SetAttrib2(const char* text) { return SetText(Attrib2, text); }
  bool SetHyperlink(const char* text) { return SetText(HyperlinkStr, text); }
  // The hyperlink split at the first '|': target and description.
  void SplitHyperlink(CString& target, CString& description) const;

  bool IsSelected() const { return (m_flags & DOF_SELECTED) != 0; }
  bool IsHidden() const { return (m_flags & DOF_HIDDEN) != 0; }
  bool IsIDLabel() const { return m_kind == DOK_PID || m_kind == DOK_SID; }
  // The transform, allocated as identity on first need.
  CAffine2D* EnsureTransform();

  // The owning list's selection / extent caches are stale.
  void MarkSelectionStale() const;
  void MarkExtentStale() const;
  // Adds to the bounds what the map type of the layer that holds the object
  // draws for it (thematic symbol, posted values).
  void AddMapTypeObjectExtent();

  // Fields (in the order of the record's in-memory layout).
  IShapeWrapper* m_pAutoShape = nullptr;
  BYTE m_kind;
  BYTE m_flags = 0;
  RECT m_bounds;
  CDisplayList* m_pList = nullptr;
  CAffine2D* m_pTransform = nullptr;
  CString Attrib1;
  CString Attrib2;
  CString HyperlinkStr;

 protected:
  // Shared by the show-by-kind operations of the kinds.
  bool KindShownInList() const;
  void ApplyKindShownBase();
  void DeselectIfKindHiddenBase();
  // Kinds 1 and 2: the PID or SID label's text through the label service,
  // which creates, changes or deletes the label (one undo step "Edit
  // Properties"); 3, 4 and 13: Attrib1, Attrib2, the hyperlink. False when
  // nothing changed.
  bool SetAttributeTextBase(int code, const char* text);
  // The transform composed with m (mode 0 replaces it, 1 puts m first, 2
  // after); another mode is the internal error of source and line.
  void ComposeTransform(const CAffine2D* m, int mode, bool recordUndo, const char* source, int line);
  // The vertices replaced (recorded) by their image under the transform and
  // the document's drawing matrix; the transform becomes identity.
  void BakeTransform(GPOINT** vertexSlot, int n);
  // Grows dirty by the object's and its labels' rectangles, then removes
  // the object through the journal.
  void RemoveWithLabelsUndoable(RECT* dirty, void* position);
  // The texts of the information codes every kind with labels answers
  // alike: 0 the type name, 1 and 2 the label texts (empty without label),
  // 3 Attrib1, 4 Attrib2, 13 the hyperlink. False for other codes.
  bool GetCommonInfoText(int code, CString& out) const;
  // Clones the PID and SID labels into the target list as the copy's labels.
  void CloneLabelsTo(DisplayObject* copy, CDisplayList* target) const;

 private:
  bool SetText(CString& field, const char* text);
};

// The ID-label slots of the kinds that carry labels (areas, curves, points,
// solids). After a record is read the slots are null and the stored label
// identifiers wait in m_pendingPID / m_pendingSID until the list resolves
// them; a list read that fails never leaves an identifier in a pointer slot.
struct IDLabelSlots {
  DL_Text* pid = nullptr;
  DL_Text* sid = nullptr;
  DWORD pendingPID = 0;
  DWORD pendingSID = 0;

  // Writes the two label identifiers (0 for none) as 32-bit numbers.
  void Write(CArchive& ar) const;
  void Read(CArchive& ar);
  bool Prepare(DisplayObject* owner, CIdPairArray& table, DWORD identifier) const;
  void Resolve(DisplayObject* owner, CIdPairArray& table, int* hint);
};

// Sets the label's owner link (labels are DL_Text).
void SetLabelOwner(DL_Text* label, DisplayObject* owner);
