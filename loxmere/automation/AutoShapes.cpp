// The shape object of every map object and the Shapes collection of a
// display list: counting, finding and making objects from coordinates in any
// coordinate unit, and the members every shape has.
#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "afx/DocView.h"
#include "analysis/BufferZoneCommand.h"
#include "base/Undo.h"
#include "exchange/MapClipboard.h"
#include "export/FindObject.h"
#include "export/Regions.h"
#include "maps/BoundaryBitmap.h"
#include "maps/OffscreenGL.h"
#include "maps/PinRegions.h"
#include "objects/DL_Bitmap.h"
#include "automation/AutoBase.h"
#include "base/Geometry.h"
#include "base/Transform.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/TensionSpline.h"
#include "objects/DisplayObject.h"

using namespace automation;

namespace automation {

// ---- coordinate units ----------------------------------------------------------------
// 0 the document's page units, 1 page inches, 2 page centimetres (page
// coordinates: origin at the page's lower left corner, y up); 3 longitude and
// latitude, 4 metres, 5..16 other distance units of the map.
namespace {

// A page unit (0 the document's, 1 inches, 2 centimetres) as 1 or 2, and the
// factor from it to the document's page units; 0 for the map's units.
int PageUnitOf(CPlotDoc* doc, int unit, double* toDocument)
{
  // Any page unit setting other than 2 counts as inches, so the result is always one of the two
  // units the factor below is made for.
  const int page = doc->GetPageUnits() == 2 ? 2 : 1;
  if (unit == 0)
    unit = page;
  // For a map unit the factor is not written, which is why both callers start it at 1. With a
  // document in inches, unit 2 gives 1 / 2.54, so 5.08 cm become 2 inches; with a document in
  // centimetres, unit 1 gives 2.54.
  if (unit != 1 && unit != 2)
    return 0;
  *toDocument = unit == page ? 1.0 : (unit == 1 ? 2.54 : 1 / 2.54);
  return unit;
}

void ScalePoints(GPOINT* points, int n, double f)
{
  for (int i = 0; i < n; ++i) {
    points[i].x *= f;
    points[i].y *= f;
  }
}

} // namespace

// Converts in place by one of two routes. Page units are scaled to the document's page units and
// then turned into the page points the objects store; map units go through the map's coordinates
// and the projection to the page. A unit outside 0 to 16 is refused with the points untouched.
bool CoordUnitsToPagePoints(CPlotDoc* doc, int unit, GPOINT* points, int n)
{
  if (unit < 0 || unit > 16)
    return false;
  double f = 1.0;
  if (PageUnitOf(doc, unit, &f)) {
    ScalePoints(points, n, f);
    doc->PageToLogicalPoints(points, points, n);
    return true;
  }
  // If the second step fails the first has already rewritten the points, so after false the array
  // must not be used any more.
  return CoordUnitsToMap(*doc, unit, points, n, false) && MapToPage(*doc, points, points, n);
}

bool PagePointsToCoordUnits(CPlotDoc* doc, int unit, GPOINT* points, int n)
{
  if (unit < 0 || unit > 16)
    return false;
  double f = 1.0;
  if (PageUnitOf(doc, unit, &f)) {
    // The steps of CoordUnitsToPagePoints in reverse: first from page points to the document's
    // page units, then divided by the same factor. With a document in inches, 2 inches asked for
    // in centimetres give 2 * 2.54 = 5.08.
    doc->LogicalToPagePoints(points, points, n);
    ScalePoints(points, n, 1 / f);
    return true;
  }
  return PageToMap(*doc, points, points, n) && MapToCoordUnits(*doc, unit, points, n, false);
}

} // namespace automation

namespace {

// The common error of ToPage and FromPage. Members that should answer S_FALSE for a place that
// does not convert, such as BlockSelect and the region makers, call CoordUnitsToPagePoints
// directly instead.
[[noreturn]] void UnableToConvert()
{
  SET_ERRLOC();
  ThrowError(5220);
}

void ToPage(CPlotDoc* doc, LONG unit, GPOINT* points, int n)
{
  if (!CoordUnitsToPagePoints(doc, unit, points, n))
    UnableToConvert();
}

void FromPage(CPlotDoc* doc, LONG unit, GPOINT* points, int n)
{
  if (!PagePointsToCoordUnits(doc, unit, points, n))
    UnableToConvert();
}

// Finds the document through the owner of the list: the layer, or for the members of a composite
// the composite object itself. It never returns null but raises the internal error, so callers use
// the result unchecked.
CPlotDoc* DocumentOfList(CDisplayList* list)
{
  CPlotDoc* doc = nullptr;
  if (list->GetOwnerKind() == DLO_LAYER && list->GetOwner())
    doc = static_cast<PlotLayer*>(list->GetOwner())->GetDocument();
  else if (list->GetOwnerKind() == DLO_COMPOSITE && list->GetOwner())
    doc = dynamic_cast<CPlotDoc*>(static_cast<DisplayObject*>(list->GetOwner())->GetDocument());
  if (!doc) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return doc;
}

// The shape object of an object (a reference for the caller; null for null).
IDispatch* ShapeOf(DisplayObject* object)
{
  if (!object)
    return nullptr;
  void* out = nullptr;
  if (object->QueryShapeInterface(&IID_IDispatch, &out) < 0)
    return nullptr;
  return static_cast<IDispatch*>(out);
}

// ---- the shape object ----------------------------------------------------------------

class CAutoShape;

// What the display object keeps: it tells the shape object that the object
// goes, and lets go of its reference.
class ShapeWrapper final : public IShapeWrapper {
public:
  explicit ShapeWrapper(CAutoShape* shape) : m_shape(shape) {}
  void DetachModel() override;
  void Release() override;
  HRESULT QueryInterface(const void* iid, void** out) override;

private:
  CAutoShape* m_shape;
};

// The plain shape object, used alone for objects without a kind object and as the inner object of
// a CAutoKindShape otherwise. It points at the display object without owning it, and most setters
// follow one pattern: refuse what the object cannot do, make its document current, change the
// object, then redraw or mark the document modified.
class CAutoShape final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoShape>("IShape", [](DispatchTable& t) {
      t.Bind<&CAutoShape::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::get_Type>("Type", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::get_PIDName>("PIDName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_PIDName>("PIDName", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_SIDName>("SIDName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_SIDName>("SIDName", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Attrib1>("Attrib1", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Attrib1>("Attrib1", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Attrib2>("Attrib2", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Attrib2>("Attrib2", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_HyperlinkStr>("HyperlinkStr", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_HyperlinkStr>("HyperlinkStr", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Visible>("Visible", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Visible>("Visible", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Selected>("Selected", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Selected>("Selected", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Left>("Left", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Left>("Left", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Top>("Top", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Top>("Top", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Height>("Height", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Height>("Height", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::get_Rotation>("Rotation", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::put_Rotation>("Rotation", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShape::Delete>("Delete", INVOKE_FUNC);
      t.Bind<&CAutoShape::SetZOrder>("SetZOrder", INVOKE_FUNC);
      t.Bind<&CAutoShape::Select>("Select", INVOKE_FUNC);
      t.Bind<&CAutoShape::Deselect>("Deselect", INVOKE_FUNC);
      t.Bind<&CAutoShape::get_CentroidX>("CentroidX", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShape::get_CentroidY>("CentroidY", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoShape(DisplayObject* object) : CAutoObject(&Table(), nullptr), m_object(object) {}

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  // A member of a composite answers with the shape object of the composite, not with the layer. An
  // object in no list has no parent, which gives a null object and S_FALSE.
  HRESULT get_Parent(IDispatch** out)
  {
    *out = nullptr;
    CDisplayList* list = m_object->m_pList;
    if (list && list->GetOwnerKind() == DLO_LAYER)
      *out = LayerObject(static_cast<PlotLayer*>(list->GetOwner()));
    else if (list && list->GetOwnerKind() == DLO_COMPOSITE)
      *out = ShapeOf(static_cast<DisplayObject*>(list->GetOwner()));
    return *out ? S_OK : S_FALSE;
  }
  // Kinds are stored from 0 and reported from 1, so the first kind, an area, reads as 1. KindMask
  // uses the stored numbering, where the same area is bit 0.
  HRESULT get_Type(LONG* out) { return *out = m_object->m_kind + 1, S_OK; }
  HRESULT get_PIDName(BSTR* out)
  {
    // The ID is the text of a separate label object. An object without a label reads as an empty
    // string rather than as an error.
    DL_Text* label = m_object->GetPIDLabel();
    *out = label ? std::string(label->m_text) : std::string();
    return S_OK;
  }
  HRESULT get_SIDName(BSTR* out)
  {
    DL_Text* label = m_object->GetSIDLabel();
    *out = label ? std::string(label->m_text) : std::string();
    return S_OK;
  }
  // An inset's box lies in no list: it has no ID labels, no selection and
  // no place among other objects, and it goes only with its inset.
  bool InNoList() const { return m_object->m_pList == nullptr; }
  HRESULT PutID(const BSTR& text, bool primary)
  {
    if (InNoList())
      return S_FALSE;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Raises the error for a kind that cannot carry IDs before any label is made or changed, so a
    // refused call leaves the map as it was.
    NeedIDs(primary ? "PID name" : "SID name");
    SetIDLabel(doc->GetActiveLayer(), m_object, text.c_str(), primary, true, nullptr);
    MarkModified(doc);
    return S_OK;
  }
  HRESULT put_PIDName(const BSTR& text) { return PutID(text, true); }
  HRESULT put_SIDName(const BSTR& text) { return PutID(text, false); }
  HRESULT get_Attrib1(BSTR* out) { return *out = m_object->Attrib1.IsEmpty() ? std::string() : std::string(m_object->GetAttrib1()), S_OK; }
  HRESULT get_Attrib2(BSTR* out) { return *out = std::string(m_object->Attrib2), S_OK; }
  HRESULT get_HyperlinkStr(BSTR* out) { return *out = std::string(m_object->HyperlinkStr), S_OK; }
  HRESULT put_Attrib1(const BSTR& text)
  {
    // Only the setters ask whether the object supports IDs; reading an attribute from any object
    // is allowed.
    NeedIDs("Attribute 1");
    m_object->AssignAttrib1(text.c_str());
    MarkModified(Doc());
    return S_OK;
  }
  HRESULT put_Attrib2(const BSTR& text)
  {
    NeedIDs("Attribute 2");
    m_object->AssignAttrib2(text.c_str());
    MarkModified(Doc());
    return S_OK;
  }
  HRESULT put_HyperlinkStr(const BSTR& text)
  {
    NeedIDs("hyperlink");
    m_object->AssignHyperlink(text.c_str());
    MarkModified(Doc());
    return S_OK;
  }
  HRESULT get_Visible(VARIANT_BOOL* out) { return *out = m_object->IsHidden() ? 0 : VARIANT_TRUE, S_OK; }
  HRESULT put_Visible(VARIANT_BOOL value)
  {
    if (InNoList())
      return S_FALSE;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Only the exact value VARIANT_TRUE, which is -1 in COM, shows the object; any other number, a
    // plain 1 included, hides it.
    m_object->SetVisible(value == VARIANT_TRUE, true);
    return S_OK;
  }
  HRESULT get_Selected(VARIANT_BOOL* out) { return *out = m_object->IsSelected() ? VARIANT_TRUE : 0, S_OK; }
  HRESULT put_Selected(VARIANT_BOOL value)
  {
    // Members of a composite are not selected on their own, and an object in no list has no
    // selection to join; both cases give S_FALSE and change nothing.
    if (m_object->GetParentObject() || InNoList())
      return S_FALSE;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    const bool on = value == VARIANT_TRUE;
    // The present state is compared first, so selecting a selected object or deselecting an
    // unselected one does nothing. Select and Deselect come through here and share this rule.
    if (on && !m_object->IsSelected()) {
      m_object->m_pList->GetSelectedCount();
      m_object->Select(0, true, true);
    } else if (!on && m_object->IsSelected()) {
      m_object->Deselect(true, true);
    }
    return S_OK;
  }
  HRESULT Select() { return put_Selected(VARIANT_TRUE); }
  HRESULT Deselect() { return put_Selected(0); }

  // ---- position and size ----
  GPOINT Corner(LONG unit, bool leftTop)
  {
    // Page points grow downwards, so the top is the smaller number in the bounds, while in the
    // script's page units y grows upwards. This is why get_Height takes top minus bottom: a top at
    // 8 and a bottom at 5 give a height of 3.
    const RECT& b = m_object->m_bounds;
    GPOINT p{static_cast<double>(leftTop ? b.left : b.right), static_cast<double>(leftTop ? b.top : b.bottom)};
    FromPage(Doc(), unit, &p, 1);
    return p;
  }
  HRESULT get_Left(LONG unit, double* out) { return *out = Corner(unit, true).x, S_OK; }
  HRESULT get_Top(LONG unit, double* out) { return *out = Corner(unit, true).y, S_OK; }
  HRESULT get_Width(LONG unit, double* out) { return *out = Corner(unit, false).x - Corner(unit, true).x, S_OK; }
  HRESULT get_Height(LONG unit, double* out) { return *out = Corner(unit, true).y - Corner(unit, false).y, S_OK; }
  // The bounds in the unit, changed by edit, then fitted back onto the page.
  template <class Edit>
  HRESULT Reshape(LONG unit, Edit edit)
  {
    // A member of a composite keeps its place within it: it cannot be moved or resized alone.
    if (m_object->GetParentObject())
      return S_FALSE;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    const RECT& b = m_object->m_bounds;
    // The edits of the setters rely on this order: c[0] is the left top corner and c[1] the right
    // bottom one, both in the caller's unit while edit runs.
    GPOINT c[2] = {{double(b.left), double(b.top)}, {double(b.right), double(b.bottom)}};
    FromPage(doc, unit, c, 2);
    edit(c);
    ToPage(doc, unit, c, 2);
    // Sorted again, because neither the edit nor the conversion back to the page promises to keep
    // the corners in order, and FitToRect takes its scale factors from right minus left and bottom
    // minus top.
    GRECT target{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                 std::max(c[0].y, c[1].y)};
    FitToRect(doc, target);
    return S_OK;
  }
  HRESULT put_Left(LONG unit, double value)
  {
    return Reshape(unit, [&](GPOINT* c) {
      // Both corners move by the same distance, so the width in the unit stays. With left 2 and
      // right 5, a new left of 3 gives d = 1 and the corners 3 and 6.
      double d = value - c[0].x;
      c[0].x += d;
      c[1].x += d;
    });
  }
  HRESULT put_Top(LONG unit, double value)
  {
    return Reshape(unit, [&](GPOINT* c) {
      double d = value - c[0].y;
      c[0].y += d;
      c[1].y += d;
    });
  }
  HRESULT put_Width(LONG unit, double value)
  {
    CheckNumericArgument(0, value, 3, 0, 0);
    // The left edge stays and the right one follows: left 2 and width 4 put the right edge at 6.
    return Reshape(unit, [&](GPOINT* c) { c[1].x = c[0].x + value; });
  }
  HRESULT put_Height(LONG unit, double value)
  {
    CheckNumericArgument(0, value, 3, 0, 0);
    // The top stays and the bottom moves. As y grows upwards in the unit, a height of 3 under a
    // top at 8 puts the bottom at 5.
    return Reshape(unit, [&](GPOINT* c) { c[1].y = c[0].y - value; });
  }
  // Maps the bounds onto the target rectangle (page coordinates).
  void FitToRect(CPlotDoc* doc, const GRECT& target)
  {
    const RECT& b = m_object->m_bounds;
    const double ow = b.right - b.left, oh = b.bottom - b.top;
    // A vertical or horizontal line has no width or no height; the factor 1 avoids a division by
    // zero and leaves that direction unscaled, so the object is only moved there.
    const double sx = ow == 0 ? 1.0 : (target.right - target.left) / ow;
    const double sy = oh == 0 ? 1.0 : (target.bottom - target.top) / oh;
    CAffine2D m;
    m.SetIdentity();
    // Moves the left top corner to the origin, scales there, then moves it to the target. For
    // bounds from 100 to 300 and a target from 50 to 450 the factor is 2: 100 becomes 0 and then
    // 50, and 300 becomes 200, 400 and then 450.
    m.Translate(-b.left, -b.top);
    m.Scale(sx, sy);
    m.Translate(target.left, target.top);
    // Copies are needed because b refers to the object's live bounds, which the transformation
    // changes.
    RECT before = b, after = b;
    int moved = 0;
    m_object->TransformBy(&before, &after, &moved, &m, sy, false, false);
    RECT area;
    // One rectangle covers the old and the new place, so the picture left behind is redrawn
    // together with the moved one.
    UnionRect(&area, &before, &after);
    doc->InvalidateViews(&area);
  }
  // The angle of the object's transformation in radians, with the sign opposite to the degrees
  // scripts see. An object that was never given a transformation has the angle 0.
  double CurrentAngle() const
  {
    if (!m_object->m_pTransform)
      return 0;
    GPOINT t, s;
    double a = 0, h = 0;
    m_object->m_pTransform->Decompose(&t, &s, &a, &h);
    return a;
  }
  // Turns the stored radians into degrees and changes the sign, so a stored angle of minus a
  // quarter turn reads as 90.
  HRESULT get_Rotation(double* out)
  {
    *out = CurrentAngle() * -180 / 3.1415926535898;
    return S_OK;
  }
  HRESULT put_Rotation(double degrees)
  {
    if (m_object->GetParentObject())
      return S_FALSE;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    const double current = CurrentAngle();
    // The value given is the final angle, not a turn to add, so only the difference is applied. An
    // object at 30 degrees that is set to 90 has -pi/6 stored; delta is -pi/2 + pi/6 = -pi/3,
    // which is the 60 degrees passed to RotateBy below.
    const double delta = degrees * -3.1415926535898 / 180 - current;
    const RECT& b = m_object->m_bounds;
    // The turn is made about the centre of the bounds, rounded to a whole page point: bounds from
    // 0 to 5 give floor(6 / 2) = 3, and from 0 to 4 floor(2.5) = 2.
    const double x = std::floor((double(b.left) + b.right + 1) / 2), y = std::floor((double(b.top) + b.bottom + 1) / 2);
    CAffine2D m;
    m.SetIdentity();
    m.Translate(-x, -y);
    m.Rotate(delta);
    m.Translate(x, y);
    RECT before = b, after = b;
    int moved = 0;
    // The same turn is passed twice, in degrees with the script's sign and as the matrix in
    // radians. The two must agree if either formula is changed.
    m_object->RotateBy(degrees - current * -180 / 3.1415926535898, &before, &after, &moved, &m, false);
    RECT area;
    UnionRect(&area, &before, &after);
    doc->InvalidateViews(&area);
    return S_OK;
  }
  HRESULT Delete()
  {
    if (m_object->GetParentObject() || InNoList())
      return S_FALSE;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Copied beforehand, since the display object and its bounds are gone after the deletion. From
    // there on only the local variables may be used, not m_object.
    RECT area = m_object->m_bounds;
    DeleteDisplayObject(m_object); // cuts this object off
    doc->InvalidateViews(&area);
    return S_OK;
  }
  // 1 to the front (the end of its list), 2 to the back, 3 past the next
  // shown unselected object, 4 before the previous one (none: it stays).
  HRESULT SetZOrder(LONG order)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The order is checked before the list is looked at, so a wrong number is reported even for an
    // object that lies in no list.
    CheckNumericArgument(0, order, 4, 1, 4);
    CDisplayList* list = m_object->m_pList;
    if (!list)
      return S_FALSE;
    // 1 and 2 move the object straight to an end of the list, 3 and 4 step it over one neighbour,
    // for which its present position has to be found first. The list is drawn from its head on, so
    // its end is the front.
    if (order <= 2)
      list->MoveObjectTo(m_object, nullptr, nullptr, order == 1 ? 1 : -1);
    else
      list->StepZOrder(m_object, list->FindObject(m_object), order == 3 ? 1 : -1);
    doc->InvalidateViews(&m_object->m_bounds);
    MarkModified(doc);
    return S_OK;
  }
  GPOINT Centroid(LONG unit)
  {
    GPOINT p;
    // Objects that keep a centroid of their own answer with it, the others with their centre. It
    // is copied into p first, because FromPage converts in place and would otherwise change the
    // stored point.
    if (GPOINT* c = m_object->CentroidRef())
      p = *c;
    else
      m_object->GetCenter(&p);
    FromPage(Doc(), unit, &p, 1);
    return p;
  }
  HRESULT get_CentroidX(LONG unit, double* out) { return *out = Centroid(unit).x, S_OK; }
  HRESULT get_CentroidY(LONG unit, double* out) { return *out = Centroid(unit).y, S_OK; }

  // m_object keeps its old value here, so the disconnected state alone marks it as dead and
  // nothing in this class may follow it afterwards.
  void Detach() { Disconnect(); }

private:
  CPlotDoc* Doc() const
  {
    // With a list, DocumentOfList finds the document or raises the error itself. Without one the
    // object can be the box of an inset, and its own GetDocument is the last resort before the
    // internal error.
    CPlotDoc* doc = m_object->m_pList ? DocumentOfList(m_object->m_pList) : InsetFrameDocument(m_object);
    if (!doc && !m_object->m_pList)
      doc = dynamic_cast<CPlotDoc*>(m_object->GetDocument());
    if (!doc) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return doc;
  }
  void NeedIDs(const char* what) const
  {
    if (!m_object->SupportsIDs()) {
      SET_ERRLOC();
      ThrowError(5152, what);
    }
  }
  DisplayObject* m_object;
};

void ShapeWrapper::DetachModel() { m_shape->Detach(); }
// Gives back the display object's reference only. A script that still holds the shape object keeps
// it alive, which is why DetachModel exists as a separate step. The wrapper deletes itself and
// must not be used after this call.
void ShapeWrapper::Release()
{
  static_cast<IDispatch*>(m_shape)->Release();
  delete this;
}
HRESULT ShapeWrapper::QueryInterface(const void* iid, void** out)
{
  return static_cast<IDispatch*>(m_shape)->QueryInterface(*static_cast<const IID*>(iid), out);
}

// Null until SetShapeKindFactory is called; up to then each object gets the plain shape object.
ShapeKindFactory g_kindFactory = nullptr;

// The kind factory is asked first and the plain shape object is the fallback. Kind objects make
// their inner shape through NewPlainShapeObject and not through here, as that would ask the
// factory again without end.
IShapeWrapper* MakeShapeWrapper(DisplayObject* object)
{
  if (g_kindFactory)
    if (IShapeWrapper* kind = g_kindFactory(object))
      return kind;
  return new ShapeWrapper(new CAutoShape(object));
}

// ---- the Shapes collection -----------------------------------------------------------

class CAutoShapes final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoShapes>("IShapes", [](DispatchTable& t) {
      t.Bind<&CAutoShapes::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShapes::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShapes::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShapes::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShapes::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddRectangle>("AddRectangle", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddEllipse>("AddEllipse", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddPoint>("AddPoint", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddText>("AddText", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddLine>("AddLine", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddPolyLine>("AddPolyLine", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddPolyLine2>("AddPolyLine2", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddPolygon>("AddPolygon", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddPolygon2>("AddPolygon2", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddComplexPolygon>("AddComplexPolygon", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AddComplexPolygon2>("AddComplexPolygon2", INVOKE_FUNC);
      t.Bind<&CAutoShapes::SelectAll>("SelectAll", INVOKE_FUNC);
      t.Bind<&CAutoShapes::InvertSelection>("InvertSelection", INVOKE_FUNC);
      t.Bind<&CAutoShapes::SelectByType>("SelectByType", INVOKE_FUNC);
      t.Bind<&CAutoShapes::ShowByType>("ShowByType", INVOKE_FUNC);
      t.Bind<&CAutoShapes::BlockSelect>("BlockSelect", INVOKE_FUNC);
      t.Bind<&CAutoShapes::SelectByPID>("SelectByPID", INVOKE_FUNC);
      t.Bind<&CAutoShapes::Paste>("Paste", INVOKE_FUNC);
      t.Bind<&CAutoShapes::DefineRegionRectangle>("DefineRegionRectangle", INVOKE_FUNC);
      t.Bind<&CAutoShapes::DefineRegionCircle>("DefineRegionCircle", INVOKE_FUNC);
      t.Bind<&CAutoShapes::DefineRegionArea>("DefineRegionArea", INVOKE_FUNC);
      t.Bind<&CAutoShapes::DefineRegionArea2>("DefineRegionArea2", INVOKE_FUNC);
      t.Bind<&CAutoShapes::DefineRegionByPID>("DefineRegionByPID", INVOKE_FUNC);
      t.Bind<&CAutoShapes::get_MultipleRegion>("MultipleRegion", INVOKE_PROPERTYGET);
      t.Bind<&CAutoShapes::put_MultipleRegion>("MultipleRegion", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoShapes::ClearRegions>("ClearRegions", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AutoBufferZone>("AutoBufferZone", INVOKE_FUNC);
      t.Bind<&CAutoShapes::CreateBlendedBoundaryBitmap>("CreateBlendedBoundaryBitmap", INVOKE_FUNC);
      t.Bind<&CAutoShapes::Find1stBitmapObj>("Find1stBitmapObj", INVOKE_FUNC);
      t.Bind<&CAutoShapes::AdvancedFindObj>("AdvancedFindObj", INVOKE_FUNC);
    });
  }
  // Cut off when the list goes.
  explicit CAutoShapes(CDisplayList* list) : CAutoObject(&Table(), list), m_list(list) {}
  // The collection is kept in a slot of the list, so repeated requests for the same list reach the
  // same object, and with it the position At remembers.
  static IDispatch* Of(CDisplayList* list) { return list ? SlotObject<CAutoShapes>(list->AutoShapesSlot(), list) : nullptr; }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    *out = nullptr;
    if (m_list->GetOwnerKind() == DLO_LAYER)
      *out = LayerObject(static_cast<PlotLayer*>(m_list->GetOwner()));
    else if (m_list->GetOwnerKind() == DLO_COMPOSITE)
      *out = ShapeOf(static_cast<DisplayObject*>(m_list->GetOwner()));
    return *out ? S_OK : S_FALSE;
  }
  HRESULT get_Count(LONG* out) { return *out = static_cast<LONG>(m_list->GetCount()), S_OK; }
  HRESULT get__NewEnum(IUnknown** out)
  {
    // Called only for its check: a list without a document raises the internal error before any
    // item is collected.
    DocumentOfList(m_list);
    std::vector<VARIANT> items;
    items.reserve(m_list->GetCount());
    // The enumerator works on a snapshot: the shape objects are gathered now, so a loop that
    // deletes or adds objects does not disturb the walk. Objects that give no shape object are
    // left out, so there can be fewer items than Count says.
    for (POSITION pos = m_list->GetHeadPosition(); pos;) {
      VARIANT v;
      v.vt = VT_DISPATCH;
      v.pdispVal = ShapeOf(m_list->GetNextObject(pos));
      if (v.pdispVal)
        items.push_back(std::move(v));
    }
    auto* e = new CEnumVariant(std::move(items));
    e->AddRef();
    Hold(m_list, e);
    *out = e;
    return S_OK;
  }
  // The object at a 1-based position; a walk goes on from the place the last
  // request reached while no list of the program was changed in between.
  DisplayObject* At(LONG n)
  {
    const LONG count = static_cast<LONG>(m_list->GetCount());
    if (n < 1 || n > count)
      return nullptr;
    // The remembered place is dropped when the model was written to, as its position may no longer
    // exist, and also when it lies beyond n; the walk then starts again at the head.
    if (!m_cachePos || m_cacheGeneration != ModelWriteGeneration() || m_cacheIndex > n) {
      m_cachePos = m_list->GetHeadPosition();
      m_cacheIndex = 1;
    }
    // Starts from the tail when that is nearer. With 100 objects, the place remembered at 10 and n
    // = 90, the tail is 10 steps away against 80, so the walk goes backwards from 100.
    if (count - n < n - m_cacheIndex) {
      m_cachePos = m_list->GetTailPosition();
      m_cacheIndex = count;
      while (m_cacheIndex > n) {
        m_list->GetPrev(m_cachePos);
        --m_cacheIndex;
      }
    }
    while (m_cacheIndex < n) {
      m_list->GetNext(m_cachePos);
      ++m_cacheIndex;
    }
    // Recorded after the walk, so that the next request can go on from here: a script that counts
    // from 1 to Count moves one step for each item.
    m_cacheGeneration = ModelWriteGeneration();
    return m_list->GetObjectAt(m_cachePos);
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // A string is taken as a PID name and never as a number, so "3" looks for an object of that
    // name. The two forms also fail differently: an unknown name raises 5015 with the name in the
    // message, a bad position returns DISP_E_BADINDEX.
    if (GetVariantType(index) == VT_BSTR) {
      std::string pid;
      VariantToString(index, &pid);
      DisplayObject* o = m_list->FindByPID(pid.c_str(), -1);
      if (!o) {
        std::string what = "the object with PID name '" + pid + "' on the active layer";
        SET_ERRLOC();
        ThrowError(5015, what.c_str());
      }
      *out = ShapeOf(o);
      return S_OK;
    }
    LONG n;
    if (!VariantToLong(index, &n))
      return DISP_E_BADINDEX;
    DisplayObject* o = At(n);
    if (!o)
      return DISP_E_BADINDEX;
    *out = ShapeOf(o);
    return S_OK;
  }

  // ---- making objects ----
  HRESULT HandOutNew(CPlotDoc* doc, DisplayObject* o, IDispatch** out)
  {
    *out = nullptr;
    // A factory that made nothing gives S_FALSE with a null object, and the document is not marked
    // as modified.
    if (!o)
      return S_FALSE;
    MarkModified(doc);
    *out = ShapeOf(o);
    return S_OK;
  }
  GRECT Box(CPlotDoc* doc, double l, double t, double r, double b, LONG unit)
  {
    // Any two opposite corners will do. The conversion may also swap top and bottom, so the sides
    // are sorted only after it, in page points.
    GPOINT c[2] = {{l, t}, {r, b}};
    ToPage(doc, unit, c, 2);
    return GRECT{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                 std::max(c[0].y, c[1].y)};
  }
  HRESULT AddSolid(double l, double t, double r, double b, LONG unit, bool ellipse, bool round, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    GRECT box = Box(doc, l, t, r, b, unit);
    // Compared after the conversion, so what counts is the shape on the page: equal sides in
    // longitude and latitude can still give a rectangle.
    const bool even = box.bottom - box.top == box.right - box.left;
    // The rounded form goes before the square test, so a rounded box with equal sides is stored as
    // a rounded rectangle; for an ellipse the rounding is not looked at.
    BYTE kind = ellipse ? (even ? DOK_CIRCLE : DOK_ELLIPSE) : round ? DOK_ROUNDRECT : even ? DOK_SQUARE : DOK_RECT;
    LINEBUNDLE line;
    FILLBUNDLE fill;
    doc->GetDefaultLine(&line);
    doc->GetDefaultFill(&fill);
    DL_Solid* s = CreateSolidObject(m_list, kind, 0, 0, box, &line, &fill, 0, 0, 3);
    return HandOutNew(doc, s, out);
  }
  HRESULT AddRectangle(double l, double t, double r, double b, VARIANT_BOOL round, LONG unit, IDispatch** out)
  {
    return AddSolid(l, t, r, b, unit, false, round == VARIANT_TRUE, out);
  }
  HRESULT AddEllipse(double l, double t, double r, double b, LONG unit, IDispatch** out)
  {
    return AddSolid(l, t, r, b, unit, true, false, out);
  }
  HRESULT AddPoint(double x, double y, LONG unit, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    GPOINT p{x, y};
    ToPage(doc, unit, &p, 1);
    DL_Point* o = CreatePointObject(m_list, p, &doc->m_defMarker, 0, 3, 0, 0);
    return HandOutNew(doc, o, out);
  }
  HRESULT AddText(double x, double y, const BSTR& text, LONG unit, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    GPOINT p{x, y};
    ToPage(doc, unit, &p, 1);
    // Tested after the conversion, so a place that cannot be converted raises 5220 even when the
    // text is empty. An empty text on a valid place makes nothing and gives S_FALSE.
    if (text.empty())
      return S_FALSE;
    FONTBUNDLE font;
    doc->GetDefaultFont(&font);
    DL_Text* o = CreateTextObject(m_list, DOK_TEXT, p, 0, &font, text.c_str(), 0, 3, 1.0);
    return HandOutNew(doc, o, out);
  }
  // A malloc block of the points (the factories take it over).
  static GPOINT* Block(const std::vector<GPOINT>& points)
  {
    // At least one element is asked for, because malloc of zero bytes may return null, which would
    // be taken for a lack of memory.
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * std::max<size_t>(points.size(), 1)));
    if (!block) {
      SET_ERRLOC();
      ThrowError(5001);
    }
    std::copy(points.begin(), points.end(), block);
    return block;
  }
  // Expects page points; callers convert, and smooth if asked to, before they come here.
  HRESULT MakeCurve(CPlotDoc* doc, std::vector<GPOINT> points, IDispatch** out)
  {
    LINEBUNDLE line;
    doc->GetDefaultLine(&line);
    const int n = static_cast<int>(points.size());
    DL_Curve* c = CreateCurveObject(m_list, 0, 1.0, Block(points), n, &line, nullptr, 3);
    return HandOutNew(doc, c, out);
  }
  HRESULT AddLine(double x0, double y0, double x1, double y1, LONG unit, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    std::vector<GPOINT> p{{x0, y0}, {x1, y1}};
    ToPage(doc, unit, p.data(), 2);
    return MakeCurve(doc, std::move(p), out);
  }
  static std::vector<GPOINT> Points(SAFEARRAY* array, bool close)
  {
    std::vector<std::pair<double, double>> pairs;
    SafeArrayToPoints(array, &pairs, close);
    std::vector<GPOINT> out;
    out.reserve(pairs.size());
    for (auto& p : pairs)
      out.push_back({p.first, p.second});
    return out;
  }
  // The closed ring of the pairs; 5193 for three points or fewer.
  static std::vector<GPOINT> RingPoints(SAFEARRAY* array)
  {
    std::vector<GPOINT> p = Points(array, true);
    // The closing point is counted, so a triangle has four points and passes, while two different
    // points closed to a ring have three and are refused.
    if (p.size() <= 3) {
      SET_ERRLOC();
      ThrowError(5193);
    }
    return p;
  }
  // A densified spline under tension through the points (ten points for
  // each one given): an ordinary curve or ring, not a spline object.
  static std::vector<GPOINT> SplineThrough(const std::vector<GPOINT>& points, bool closed)
  {
    // On the way in, count is the room in the output, and on return the number of points written.
    // Five points give room for 50; the cap of 1 << 24 keeps the product within an int, and the
    // buffer never gets smaller than the input.
    int count = static_cast<int>(std::min<size_t>(points.size() * 10, 1u << 24));
    std::vector<GPOINT> out(std::max<size_t>(static_cast<size_t>(count), points.size()));
    if (!TensionSplineCurve(points.data(), static_cast<int>(points.size()), closed, out.data(), &count, 0.01)) {
      SET_ERRLOC();
      ThrowError(5212);
    }
    out.resize(static_cast<size_t>(count));
    return out;
  }
  HRESULT AddPolyLine(VARIANT_BOOL spline, SAFEARRAY* vertices, LONG unit, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    std::vector<GPOINT> p = Points(vertices, false);
    if (p.size() < 2) {
      SET_ERRLOC();
      ThrowError(5191);
    }
    // Converted before the smoothing, so the spline is laid through the points as they lie on the
    // page and its extra points need no conversion of their own.
    ToPage(doc, unit, p.data(), static_cast<int>(p.size()));
    if (spline == VARIANT_TRUE)
      p = SplineThrough(p, false);
    return MakeCurve(doc, std::move(p), out);
  }
  HRESULT AddPolyLine2(VARIANT_BOOL spline, SAFEARRAY** vertices, LONG unit, IDispatch** out)
  {
    return AddPolyLine(spline, vertices ? *vertices : nullptr, unit, out);
  }
  HRESULT AddPolygon(VARIANT_BOOL spline, SAFEARRAY* vertices, LONG unit, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    std::vector<GPOINT> p = RingPoints(vertices);
    int n = static_cast<int>(p.size());
    ToPage(doc, unit, p.data(), n);
    if (spline == VARIANT_TRUE) {
      p = SplineThrough(p, true);
      n = static_cast<int>(p.size());
    }
    // Has to follow the conversion and the smoothing: y can change its direction on the way to the
    // page, which reverses the sense of a ring, and the spline replaces the points.
    OrientRing(p);
    return HandOutNew(doc, MakeRing(doc, p, 0), out);
  }
  // The ring counter-clockwise on the page; 5116 when it encloses nothing.
  static void OrientRing(std::vector<GPOINT>& p)
  {
    // The sign of the area tells the direction. Reversing a closed ring keeps it closed, since its
    // first and last points are the same.
    const double area = PolygonSignedArea(p.data(), static_cast<int>(p.size()));
    if (area == 0) {
      SET_ERRLOC();
      ThrowError(5116);
    }
    if (area < 0)
      std::reverse(p.begin(), p.end());
  }
  // A one-ring area in the default line and fill; command 1127 makes a
  // region outline.
  DL_Area* MakeRing(CPlotDoc* doc, std::vector<GPOINT>& p, int command)
  {
    const int n = static_cast<int>(p.size());
    LINEBUNDLE line;
    FILLBUNDLE fill;
    doc->GetDefaultLine(&line);
    doc->GetDefaultFill(&fill);
    // One ring is passed with a null count block. The factory gets a fresh copy from Block, so p
    // still belongs to the caller.
    return CreateAreaObject(m_list, command, 0, 1.0, Block(p), n, nullptr, 1, &line, &fill, 3);
  }
  HRESULT AddPolygon2(VARIANT_BOOL spline, SAFEARRAY** vertices, LONG unit, IDispatch** out)
  {
    return AddPolygon(spline, vertices ? *vertices : nullptr, unit, out);
  }
  HRESULT AddComplexPolygon(SAFEARRAY* vertices, SAFEARRAY* counts, LONG unit, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    std::vector<int32_t> rings;
    SafeArrayToLongs(counts, &rings);
    // every ring needs points of its own, and a ring count the areas can keep
    if (rings.size() > 32767) {
      SET_ERRLOC();
      ThrowError(5194);
    }
    long sum = 0;
    for (int32_t c : rings) {
      if (c < 1) {
        SET_ERRLOC();
        ThrowError(5194);
      }
      sum += c;
    }
    // The points are taken as given: unlike AddPolygon, nothing closes the rings or turns them
    // here, because one array holds several rings.
    std::vector<GPOINT> p = Points(vertices, false);
    if (p.size() <= 3) {
      SET_ERRLOC();
      ThrowError(5193);
    }
    // The rings must use up the points exactly: counts 5 and 4 need nine points. This also refuses
    // an empty count array, whose sum of 0 cannot match the four or more points required above.
    if (static_cast<long>(p.size()) != sum) {
      SET_ERRLOC();
      ThrowError(5194);
    }
    const int n = static_cast<int>(p.size());
    ToPage(doc, unit, p.data(), n);
    int* ringBlock = nullptr;
    // A single ring goes in with a null block, just as MakeRing passes it; from two rings on the
    // factory gets a malloc'd copy of the counts.
    if (rings.size() >= 2) {
      ringBlock = static_cast<int*>(std::malloc(sizeof(int) * rings.size()));
      if (!ringBlock) {
        SET_ERRLOC();
        ThrowError(5001);
      }
      std::copy(rings.begin(), rings.end(), ringBlock);
    }
    LINEBUNDLE line;
    FILLBUNDLE fill;
    doc->GetDefaultLine(&line);
    doc->GetDefaultFill(&fill);
    DL_Area* a = CreateAreaObject(m_list, 0, 0, 1.0, Block(p), n, ringBlock, static_cast<int>(rings.size()), &line,
                                  &fill, 3);
    return HandOutNew(doc, a, out);
  }
  HRESULT AddComplexPolygon2(SAFEARRAY** vertices, SAFEARRAY** counts, LONG unit, IDispatch** out)
  {
    return AddComplexPolygon(vertices ? *vertices : nullptr, counts ? *counts : nullptr, unit, out);
  }
  HRESULT SelectAll()
  {
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    m_list->SelectAll();
    return S_OK;
  }
  HRESULT InvertSelection()
  {
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    m_list->InvertSelection();
    return S_OK;
  }
  // Bit k of the mask for the kind of number k (area 0 ... scale bar 14).
  static DWORD KindMask(std::initializer_list<VARIANT_BOOL> kinds)
  {
    // The bit moves on for each argument, set or not, so the order of the list fixes the meaning:
    // area and point alone give 1 + 4 = 5. Only VARIANT_TRUE sets a bit. The callers for flags and
    // search fields depend on the order in the same way.
    DWORD mask = 0, bit = 1;
    for (VARIANT_BOOL k : kinds) {
      if (k == VARIANT_TRUE)
        mask |= bit;
      bit <<= 1;
    }
    return mask;
  }
  HRESULT SelectByType(VARIANT_BOOL area, VARIANT_BOOL curve, VARIANT_BOOL point, VARIANT_BOOL text,
                       VARIANT_BOOL rectangle, VARIANT_BOOL roundedRect, VARIANT_BOOL square, VARIANT_BOOL ellipse,
                       VARIANT_BOOL circle, VARIANT_BOOL legend, VARIANT_BOOL id1, VARIANT_BOOL id2,
                       VARIANT_BOOL bitmap, VARIANT_BOOL metafile, VARIANT_BOOL scaleBar)
  {
    const DWORD mask = KindMask({area, curve, point, text, rectangle, roundedRect, square, ellipse, circle, legend, id1,
                                 id2, bitmap, metafile, scaleBar});
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    m_list->SelectByKind(mask);
    return S_OK;
  }
  // The kinds drawn, by the same mask; the layer shows the theme of hidden
  // objects or not.
  HRESULT ShowByType(VARIANT_BOOL area, VARIANT_BOOL curve, VARIANT_BOOL point, VARIANT_BOOL text,
                     VARIANT_BOOL rectangle, VARIANT_BOOL roundedRect, VARIANT_BOOL square, VARIANT_BOOL ellipse,
                     VARIANT_BOOL circle, VARIANT_BOOL legend, VARIANT_BOOL id1, VARIANT_BOOL id2, VARIANT_BOOL bitmap,
                     VARIANT_BOOL metafile, VARIANT_BOOL scaleBar, VARIANT_BOOL themeOfHidden)
  {
    const DWORD mask = KindMask({area, curve, point, text, rectangle, roundedRect, square, ellipse, circle, legend, id1,
                                 id2, bitmap, metafile, scaleBar});
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    // Only a layer has this flag. For the list of a composite the argument is passed over and just
    // the shown kinds are set.
    if (m_list->GetOwnerKind() == DLO_LAYER && m_list->GetOwner()) {
      WORD& flags = static_cast<PlotLayer*>(m_list->GetOwner())->m_flags;
      flags = static_cast<WORD>(themeOfHidden == VARIANT_TRUE ? flags | PLF_THEME_OF_HIDDEN : flags & ~PLF_THEME_OF_HIDDEN);
    }
    m_list->SetShownKinds(mask);
    MarkModified(doc);
    return S_OK;
  }
  // The objects inside the rectangle are selected; corners that do not
  // convert select nothing.
  HRESULT BlockSelect(double left, double top, double right, double bottom, LONG unit)
  {
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    GPOINT c[2] = {{left, top}, {right, bottom}};
    if (!CoordUnitsToPagePoints(doc, unit, c, 2))
      return S_FALSE;
    // Rounded outwards, so that an object touching the edge is not lost to the whole page points
    // of a RECT: sides at 10.4 and 20.2 become 10 and 21.
    RECT r{static_cast<LONG>(std::floor(std::min(c[0].x, c[1].x))), static_cast<LONG>(std::floor(std::min(c[0].y, c[1].y))),
           static_cast<LONG>(std::ceil(std::max(c[0].x, c[1].x))), static_cast<LONG>(std::ceil(std::max(c[0].y, c[1].y)))};
    m_list->SelectInRect(&r, 2, false);
    return S_OK;
  }
  HRESULT SelectByPID(const BSTR& pid, VARIANT_BOOL deselect, VARIANT_BOOL accumulative)
  {
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    // Without accumulation the selection is first brought to the opposite state, so that the named
    // object stands out: selecting leaves it as the only one, deselecting leaves everything else
    // selected. If the name is not found, that first step still stands and the call returns S_OK.
    if (accumulative != VARIANT_TRUE) {
      if (deselect == VARIANT_TRUE)
        m_list->SelectAll();
      else
        m_list->DeselectAll(true, true);
    }
    DisplayObject* o = m_list->FindByPID(pid.c_str(), -1);
    if (o && deselect == VARIANT_TRUE && o->IsSelected())
      o->Deselect(true, true);
    else if (o && deselect != VARIANT_TRUE && !o->IsSelected())
      o->Select(0, true, true);
    return S_OK;
  }

  // ---- the clipboard ----
  // Format 1 the first the clipboard holds, else one format of the
  // clipboard table (5 and 7 break the metafile apart), in one step "Paste"
  // as the Paste command makes.
  HRESULT Paste(LONG format)
  {
    // Must stay ahead of the table read below, which uses format - 1 as its index. The order of
    // kCodes is therefore the numbering scripts use: format 3 reads entry 2, the text.
    CheckNumericArgument(0, format, 4, 1, 8);
    static const int kCodes[] = {PASTE_FIRST,    PASTE_OBJECTS,         PASTE_TEXT,    PASTE_METAFILE,
                                 PASTE_METAFILE_BROKEN, PASTE_PICTURE, PASTE_PICTURE_BROKEN, PASTE_BITMAP};
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* layer = doc->GetActiveLayer();
    if (!layer || layer->WarnIfLocked())
      return S_FALSE;
    CUndoScope undo(7314);
    const bool done = PasteFromClipboard(kCodes[format - 1], doc);
    // The undo step is closed with the outcome, so a paste that brought nothing is reported to it
    // as not done and the document is not marked modified.
    undo.End(done);
    if (done)
      MarkModified(doc);
    return done ? S_OK : S_FALSE;
  }

  // ---- regions ----
  // A region outline through the object factories, in one step "Creation"
  // that first removes the earlier outlines unless regions are added.
  HRESULT RegionSolid(double l, double t, double r, double b, LONG unit, bool circle, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    GPOINT c[2] = {{l, t}, {r, b}};
    // Comes before the undo step and the removal of earlier outlines, so corners that do not
    // convert leave the existing regions alone.
    if (!CoordUnitsToPagePoints(doc, unit, c, 2))
      return S_FALSE;
    const GRECT box{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                    std::max(c[0].y, c[1].y)};
    const bool even = box.right - box.left == box.bottom - box.top;
    const BYTE kind = circle ? DOK_CIRCLE : even ? DOK_SQUARE : DOK_RECT;
    // The command number is stored with the object and tells a region outline from an ordinary
    // solid, for which AddSolid passes 0.
    const int command = circle ? 1124 : even ? 1125 : 1126;
    // the size of a square or circle: half its width as a ground distance
    double measure = 0;
    // Stays 0 for a plain rectangle or a map without a coordinate system. Otherwise half the width
    // in page points is divided by the page points per ground unit at the centre: a width of 400
    // and 2 points per unit give 200 / 2 = 100.
    if (kind != DOK_RECT && doc->GetCoordSystemKind() != -1) {
      const GPOINT centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
      const double pagePerUnit = doc->GroundDistanceToPage(centre, 1.0);
      if (pagePerUnit > 0)
        measure = (box.right - box.left) / 2 / pagePerUnit;
    }
    LINEBUNDLE line;
    FILLBUNDLE fill;
    doc->GetDefaultLine(&line);
    doc->GetDefaultFill(&fill);
    CUndoScope undo(7312);
    if (!doc->m_addRegions)
      RemoveRegionObjects();
    DL_Solid* s = CreateSolidObject(m_list, kind, command, measure, box, &line, &fill, 0, 0, 3);
    undo.End(s != nullptr);
    return HandOutNew(doc, s, out);
  }
  HRESULT DefineRegionRectangle(double l, double t, double r, double b, LONG unit, IDispatch** out)
  {
    return RegionSolid(l, t, r, b, unit, false, out);
  }
  HRESULT DefineRegionCircle(double l, double t, double r, double b, LONG unit, IDispatch** out)
  {
    return RegionSolid(l, t, r, b, unit, true, out);
  }
  HRESULT DefineRegionArea(SAFEARRAY* vertices, LONG unit, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    std::vector<GPOINT> p = RingPoints(vertices);
    if (!CoordUnitsToPagePoints(doc, unit, p.data(), static_cast<int>(p.size())))
      return S_FALSE;
    // Done in page points, after the conversion, as in AddPolygon. A ring that encloses nothing
    // raises its error here, before the undo step opens and the earlier outlines are removed.
    OrientRing(p);
    CUndoScope undo(7312);
    if (!doc->m_addRegions)
      RemoveRegionObjects();
    DL_Area* a = MakeRing(doc, p, 1127);
    undo.End(a != nullptr);
    return HandOutNew(doc, a, out);
  }
  HRESULT DefineRegionArea2(SAFEARRAY** vertices, LONG unit, IDispatch** out)
  {
    return DefineRegionArea(vertices ? *vertices : nullptr, unit, out);
  }
  HRESULT DefineRegionByPID(const BSTR& pid, VARIANT_BOOL deleteUsed, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    CUndoScope undo(7312);
    // The result is kept because removing the earlier outlines is a change of its own: the undo
    // step counts as done when either outlines were removed or a region was made.
    const bool removed = !doc->m_addRegions && RemoveRegionObjects();
    // The leading colons are needed: without them the name would mean this member and not the
    // function of the program.
    DisplayObject* region = ::DefineRegionByPID(doc, pid.c_str(), deleteUsed == VARIANT_TRUE);
    undo.End(removed || region);
    return HandOutNew(doc, region, out);
  }
  HRESULT get_MultipleRegion(VARIANT_BOOL* out)
  {
    *out = DocumentOfList(m_list)->m_addRegions ? VARIANT_TRUE : 0;
    return S_OK;
  }
  HRESULT put_MultipleRegion(VARIANT_BOOL value)
  {
    CPlotDoc* doc = DocumentOfList(m_list);
    // Marks the document only on a real change, so a script that sets the present value again does
    // not make it modified.
    if (doc->m_addRegions != (value == VARIANT_TRUE)) {
      doc->m_addRegions = value == VARIANT_TRUE;
      MarkModified(doc);
    }
    return S_OK;
  }
  HRESULT ClearRegions()
  {
    CurrentDocScope scope(DocumentOfList(m_list), nullptr);
    ClearRegionsCommand();
    return S_OK;
  }

  // ---- analysis ----
  HRESULT AutoBufferZone(double width, VARIANT_BOOL aroundArea, VARIANT_BOOL aroundPoint, VARIANT_BOOL aroundCurve,
                         float tolerance)
  {
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    // Collects the requested kinds as bits. The buffer zones are made in the current document,
    // which is why the scope above has to be in place; when none are made the document stays
    // unmarked.
    std::uint16_t kinds = 0;
    if (aroundPoint == VARIANT_TRUE)
      kinds |= BZ_POINTS;
    if (aroundArea == VARIANT_TRUE)
      kinds |= BZ_AREAS;
    if (aroundCurve == VARIANT_TRUE)
      kinds |= BZ_CURVES;
    if (!CreateBufferZones(kinds, width, tolerance))
      return S_FALSE;
    MarkModified(doc);
    return S_OK;
  }
  // Source 1 a bitmap file, 2 the selected objects' picture, in one step
  // "Creation" as the command makes.
  HRESULT CreateBlendedBoundaryBitmap(LONG source, const BSTR& file, VARIANT_BOOL removeSelected, LONG depth,
                                      LONG width, LONG height, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* layer = doc->GetActiveLayer();
    if (!layer)
      return S_FALSE;
    VKBitmap* bitmap = nullptr;
    // Holds a reference to the pointer, not its present value, so it deletes the bitmap
    // LoadBitmapFile stores later, on each way out including an error. For source 2 the pointer
    // stays null and the delete does nothing.
    struct Free {
      VKBitmap*& b;
      ~Free() { delete b; }
    } free{bitmap};
    if (source - 1 == 0) {
      if (file.empty()) {
        SET_ERRLOC();
        ThrowError(5119, "a bitmap file as texture source");
      }
      struct stat st;
      // Keeps two failures apart: a path that is missing or not a regular file, a directory for
      // example, raises 5015, while a file that exists but cannot be read as a bitmap raises 5016.
      if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SET_ERRLOC();
        ThrowError(5015, file.c_str());
      }
      if (!LoadBitmapFile(file.c_str(), &bitmap)) {
        SET_ERRLOC();
        ThrowError(5016, file.c_str());
      }
    }
    const int size[2] = {static_cast<int>(width), static_cast<int>(height)};
    CUndoScope undo(7312);
    // Sources are numbered from 1 for scripts and from 0 for the maker. Removing the selected
    // objects is passed on only for source 2, as with a file they are not what the picture was
    // made from. A depth of 1 gives 8 bits, any other value 24.
    DL_Bitmap* made = MakeBlendedBoundaryBitmap(layer, static_cast<int>(source - 1), bitmap,
                                                source - 1 == 1 && removeSelected == VARIANT_TRUE, size,
                                                depth == 1 ? 8 : 24);
    undo.End(made != nullptr);
    return HandOutNew(doc, made, out);
  }

  // ---- finding ----
  HRESULT Find1stBitmapObj(VARIANT_BOOL selectedOnly, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    DisplayObject* o = m_list->FindBitmap(selectedOnly == VARIANT_TRUE);
    if (!o)
      return S_FALSE;
    *out = ShapeOf(o);
    return S_OK;
  }
  // The Find command's search on the active layer: the last match, or no
  // object when nothing matches.
  HRESULT AdvancedFindObj(const BSTR& text, VARIANT_BOOL wholeWord, VARIANT_BOOL matchCase, VARIANT_BOOL findAll,
                          VARIANT_BOOL pid, VARIANT_BOOL sid, VARIANT_BOOL attrib1, VARIANT_BOOL attrib2,
                          VARIANT_BOOL hyperlink, VARIANT_BOOL area, VARIANT_BOOL curve, VARIANT_BOOL point,
                          VARIANT_BOOL rectangle, VARIANT_BOOL roundedRect, VARIANT_BOOL square,
                          VARIANT_BOOL ellipse, VARIANT_BOOL circle, VARIANT_BOOL textKind, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // The order in each list sets the bits: a whole word search for all matches gives 1 + 4 = 5.
    // The text kind comes last among the arguments but must be fourth in the kinds, where it has
    // bit 3.
    const int flags = static_cast<int>(KindMask({wholeWord, matchCase, findAll}));
    const int fields = static_cast<int>(KindMask({pid, sid, attrib1, attrib2, hyperlink}));
    const int kinds = static_cast<int>(
        KindMask({area, curve, point, textKind, rectangle, roundedRect, square, ellipse, circle}));
    CPlotDoc* doc = DocumentOfList(m_list);
    CurrentDocScope scope(doc, nullptr);
    DisplayObject* found = FindObjects(doc, text.c_str(), flags, fields, kinds);
    // Finding nothing is still S_OK with a null object, unlike Find1stBitmapObj, which answers
    // S_FALSE.
    if (found)
      *out = ShapeOf(found);
    return S_OK;
  }

private:
  CDisplayList* m_list;
  // The place At reached last, its 1-based number and the write count of the model at that time.
  // The three belong together: the position may be followed only while the count is unchanged.
  POSITION m_cachePos = nullptr;
  LONG m_cacheIndex = 0;
  unsigned long m_cacheGeneration = 0;
};

} // namespace

namespace automation {

IDispatch* ShapesObject(CDisplayList* list) { return CAutoShapes::Of(list); }

// Has to run before the first shape object is asked for, since a display object keeps the one it
// was first given and would stay with a plain shape object.
void InstallShapeObjects()
{
  SetShapeWrapperFactory(&MakeShapeWrapper);
  InstallShapeKindObjects();
}

void SetShapeKindFactory(ShapeKindFactory factory) { g_kindFactory = factory; }
// Makes the shape object without a wrapper; the caller gets its reference and has to release it,
// as the destructor of CAutoKindShape does.
CDispatchBase* NewPlainShapeObject(DisplayObject* object) { return new CAutoShape(object); }

} // namespace automation
