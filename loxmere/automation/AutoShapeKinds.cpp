// The common frame of the kind objects and the factory that makes them by
// the kind of the display object.
#include "automation/AutoShapeKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/Units.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "panes/ObjectProperties.h"

namespace automation {

namespace {

// Makes, for a display object of a known kind, a COM object that answers both the common shape
// members and those of its kind. MakeKindObject asks one maker after another, and the object found
// goes back in a KindWrapper, through which the display object later detaches and releases it.
// Calls with low member numbers pass to an inner plain shape object, the rest go through the
// kind's own dispatch table. Setters write straight into the display object and end in
// OnChildChanged, which needs a document and redraws, while format objects handed out get their
// owner as the target of the same notification.
class KindWrapper final : public IShapeWrapper {
public:
  explicit KindWrapper(CAutoKindShape* object) : m_object(object) {}
  void DetachModel() override { m_object->Detach(); }
  void Release() override
  {
    static_cast<IDispatch*>(m_object)->Release();
    delete this;
  }
  HRESULT QueryInterface(const void* iid, void** out) override
  {
    return static_cast<IDispatch*>(m_object)->QueryInterface(*static_cast<const IID*>(iid), out);
  }

private:
  CAutoKindShape* m_object;
};

// The first maker that answers wins, and null from all of them is a normal result:
// MakeShapeWrapper in AutoShapes.cpp then falls back to the plain shape object.
IShapeWrapper* MakeKindObject(DisplayObject* object)
{
  if (IShapeWrapper* w = MakeScaleBarObject(object))
    return w;
  if (IShapeWrapper* w = MakeLegendObject(object))
    return w;
  if (IShapeWrapper* w = MakeBitmapObject(object))
    return w;
  if (IShapeWrapper* w = MakeDrawnKindObject(object))
    return w;
  return nullptr;
}

} // namespace

// The inner shape object is created together with this one and its single reference is held until
// the destructor releases it. Both point at the same display object and neither owns it, so Detach
// has to cut off both.
CAutoKindShape::CAutoKindShape(const DispatchTable* table, DisplayObject* object)
    : CAutoObject(table, nullptr), m_object(object), m_base(NewPlainShapeObject(object))
{
}

CAutoKindShape::~CAutoKindShape() { static_cast<IDispatch*>(m_base)->Release(); }

HRESULT CAutoKindShape::Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
  // Only 1 to 49 are passed on: zero and the negative numbers, which COM reserves for standard
  // members, stay with this object's own table. Once disconnected nothing is passed on, so the
  // base class alone decides the answer for a display object that is gone. A new kind member must
  // not get a number below 50, or it would never reach its own table.
  if (member > 0 && member < 50 && !IsDisconnected())
    return m_base->Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
  return CAutoObject::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
}

// Scripts may hold this object longer than the display object lives. Clearing m_object makes
// Document answer null, so a late notification from a format object ends early in OnChildChanged
// instead of following a dead pointer.
void CAutoKindShape::Detach()
{
  m_object = nullptr;
  m_base->Disconnect();
  Disconnect();
}

CPlotDoc* CAutoKindShape::Document() const
{
  if (!m_object)
    return nullptr;
  // An object directly in a layer's list gets its document from the layer. Objects in other lists,
  // such as the members of a composite, fall through to the inset lookup and then to the object's
  // own GetDocument; the dynamic_cast turns a document of another class into null.
  CDisplayList* list = m_object->m_pList;
  if (list && list->GetOwnerKind() == DLO_LAYER && list->GetOwner())
    return static_cast<PlotLayer*>(list->GetOwner())->GetDocument();
  if (CPlotDoc* doc = InsetFrameDocument(m_object))
    return doc;
  return dynamic_cast<CPlotDoc*>(m_object->GetDocument());
}

CPlotDoc* CAutoKindShape::NeedDocument() const
{
  CPlotDoc* doc = Document();
  if (!doc) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return doc;
}

void CAutoKindShape::Edited(CPlotDoc* doc) const
{
  // Invalidates the bounds as they are now. A caller that moves or resizes the object must have
  // invalidated the old bounds itself, as OnChildChanged does on a rebuild.
  doc->InvalidateViews(&m_object->m_bounds);
  MarkModified(doc);
  RefreshPanesAfterAttributes(doc);
}

IShapeWrapper* KindWrapperOf(CAutoKindShape* object) { return new KindWrapper(object); }

void InstallShapeKindObjects() { SetShapeKindFactory(&MakeKindObject); }

} // namespace automation

// ---- rectangles, ellipses, points, texts, curves and areas -------------------------------

namespace automation {

SAFEARRAY* ArrayArgument(const VARIANT& given)
{
  // A script variable often arrives as a reference to another VARIANT, so one such level is
  // unwrapped before the array flag is tested. The array returned still belongs to the caller's
  // argument and must not be freed here.
  const VARIANT& v = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
  if (!(v.vt & VT_ARRAY))
    return nullptr;
  return (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
}

namespace {

// The array of a VARIANT argument (by value or by reference); null for none.
// What every drawn kind shares: the change notification and the members
// over the object's attribute records and measures.
class CAutoDrawnKind : public CAutoKindShape {
public:
  using CAutoKindShape::CAutoKindShape;

  // Rebuild: the old place redrawn, the extent (texts) and bounds computed
  // anew; then the object redrawn and its document modified.
  void OnChildChanged(const void*, DWORD, int rebuild, BYTE) override
  {
    CPlotDoc* doc = Document();
    // Format objects keep this object as their owner and can report a change after Detach, when
    // there is no display object left to update.
    if (!doc || !m_object)
      return;
    CurrentDocScope scope(doc, nullptr);
    if (rebuild) {
      // This has to come before UpdateBounds overwrites m_bounds, or the place the object leaves
      // would keep its old picture. A text's extent is computed first so that the new bounds are
      // taken from the new text or font.
      doc->InvalidateViews(&m_object->m_bounds);
      if (auto* text = dynamic_cast<DL_Text*>(m_object))
        text->RecalcExtent();
      m_object->UpdateBounds(false, false, false, false, false, true);
    }
    Edited(doc);
  }

  HRESULT get_Line(IDispatch** out)
  {
    CPlotDoc* doc = NeedDocument();
    // The format object gets the address of the display object's own line record, with this object
    // as the owner to notify, so a change made through it lands in the map object itself and comes
    // back through OnChildChanged.
    return GetLineFormatObject(m_object->LineBundlePtr(), &doc->m_lineStyleTable, this, out, m_object);
  }
  HRESULT get_Fill(IDispatch** out)
  {
    CPlotDoc* doc = NeedDocument();
    return GetFillFormatObject(m_object->FillBundlePtr(), &doc->m_fillPatternTable, this, 0, out, m_object);
  }
  // Stored metres (square metres) in the document's units; map units as
  // stored without a coordinate system.
  HRESULT get_Length(double* out)
  {
    CPlotDoc* doc = NeedDocument();
    const double v = m_object->GetLength();
    *out = doc->m_mapFrame.coordSystem.IsNone() ? v : MetresToLinearUnit(doc->m_distUnits, v);
    return S_OK;
  }
  HRESULT get_Area(double* out)
  {
    CPlotDoc* doc = NeedDocument();
    const double v = m_object->GetArea();
    *out = doc->m_mapFrame.coordSystem.IsNone() ? v : SquareMetresToAreaUnit(doc->m_areaUnits, v);
    return S_OK;
  }

protected:
  HRESULT Changed(int rebuild)
  {
    OnChildChanged(nullptr, 0, rebuild, 0);
    return S_OK;
  }
  // The vertices as x, y pairs in the unit.
  HRESULT VerticesOut(const GPOINT* points, int n, LONG unit, SAFEARRAY** out)
  {
    CPlotDoc* doc = NeedDocument();
    // Works on a copy, because the conversion runs in place and the object's own page points must
    // stay as they are. Without vertices the conversion is skipped and an empty array goes out;
    // three vertices give six numbers in the order x0, y0, x1, y1, x2, y2.
    std::vector<GPOINT> converted(points, points + n);
    if (n > 0 && !PagePointsToCoordUnits(doc, int(unit), converted.data(), n)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    std::vector<double> pairs;
    pairs.reserve(size_t(n) * 2);
    for (const GPOINT& p : converted) {
      pairs.push_back(p.x);
      pairs.push_back(p.y);
    }
    *out = ArrayToSafeArray(VT_R8, int(pairs.size()), pairs.data());
    return S_OK;
  }
  // x, y pairs of an argument in the unit, in page points (malloc'd, as the
  // objects keep them); count in n.
  GPOINT* VerticesIn(const VARIANT& array, LONG unit, int need, int message, int* n)
  {
    CPlotDoc* doc = NeedDocument();
    std::vector<std::pair<double, double>> pairs;
    SafeArrayToPoints(ArrayArgument(array), &pairs, false);
    // The least count is checked before anything is converted, 2 for curves and 4 for areas, each
    // with its own message. As both are above zero, the block allocated below is never of size
    // zero.
    if (int(pairs.size()) < need) {
      SET_ERRLOC();
      ThrowError(message);
    }
    std::vector<GPOINT> points;
    for (const auto& p : pairs)
      points.push_back(GPOINT{p.first, p.second});
    if (!CoordUnitsToPagePoints(doc, int(unit), points.data(), int(points.size()))) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    // Allocated last, after every check that can throw, so a refused argument leaves no block
    // behind. From here the caller owns it and must either hand it to SetVertices of the object or
    // free it.
    auto* stored = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * points.size()));
    if (!stored) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    std::copy(points.begin(), points.end(), stored);
    *n = int(points.size());
    return stored;
  }
};

class CAutoRectangle final : public CAutoDrawnKind {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoRectangle>("IRectangle", [](DispatchTable& t) {
      t.Bind<&CAutoRectangle::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRectangle::get_Fill>("Fill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRectangle::get_Radius>("Radius", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRectangle::put_Radius>("Radius", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoRectangle::get_Length>("Length", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRectangle::get_Area>("Area", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoRectangle(DL_Solid* solid) : CAutoDrawnKind(&Table(), solid) {}
  HRESULT get_Radius(double* out) { return *out = NeedDocument()->LogicalToPage(Solid()->m_corner), S_OK; }
  // A radius rounds the corners for good; none leaves the kind as it is.
  HRESULT put_Radius(double v)
  {
    CPlotDoc* doc = NeedDocument();
    // The sign is dropped, so -5 and 5 give the same radius. Squares become rounded rectangles as
    // well; this class serves all three kinds, so the automation object already handed out stays
    // right for the changed one. The corners lie inside the box, so no rebuild is asked for.
    Solid()->m_corner = doc->PageToLogical(std::fabs(v));
    if (Solid()->m_corner != 0)
      m_object->m_kind = DOK_ROUNDRECT;
    return Changed(0);
  }

private:
  DL_Solid* Solid() const { return static_cast<DL_Solid*>(m_object); }
};

class CAutoEllipse final : public CAutoDrawnKind {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoEllipse>("IEllipse", [](DispatchTable& t) {
      t.Bind<&CAutoEllipse::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&CAutoEllipse::get_Fill>("Fill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoEllipse::get_Length>("Length", INVOKE_PROPERTYGET);
      t.Bind<&CAutoEllipse::get_Area>("Area", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoEllipse(DL_Solid* solid) : CAutoDrawnKind(&Table(), solid) {}
};

class CAutoPoint final : public CAutoDrawnKind {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoPoint>("IPoint", [](DispatchTable& t) {
      t.Bind<&CAutoPoint::get_Marker>("Marker", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoPoint(DL_Point* point) : CAutoDrawnKind(&Table(), point) {}
  HRESULT get_Marker(IDispatch** out)
  {
    CPlotDoc* doc = NeedDocument();
    return GetMarkerFormatObject(m_object->MarkerBundlePtr(), &doc->m_fontTable, this, out, m_object);
  }
};

class CAutoText final : public CAutoDrawnKind {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoText>("IText", [](DispatchTable& t) {
      t.Bind<&CAutoText::get_Text>("Text", INVOKE_PROPERTYGET);
      t.Bind<&CAutoText::put_Text>("Text", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoText::get_Font>("Font", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoText(DL_Text* text) : CAutoDrawnKind(&Table(), text) {}
  HRESULT get_Text(BSTR* out) { return *out = std::string(Text()->m_text.c_str()), S_OK; }
  HRESULT put_Text(const BSTR& text)
  {
    // An empty text is refused before the object is touched, so the old text stays in place.
    if (text.empty()) {
      SET_ERRLOC();
      ThrowError(5174);
    }
    Text()->m_text = text.c_str();
    return Changed(1);
  }
  HRESULT get_Font(IDispatch** out)
  {
    CPlotDoc* doc = NeedDocument();
    return GetFontFormatObject(&Text()->m_font, &doc->m_fontTable, this, out, m_object);
  }

private:
  DL_Text* Text() const { return static_cast<DL_Text*>(m_object); }
};

class CAutoCurve final : public CAutoDrawnKind {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoCurve>("ICurve", [](DispatchTable& t) {
      t.Bind<&CAutoCurve::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCurve::get_StartArrow>("StartArrow", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCurve::put_StartArrow>("StartArrow", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoCurve::get_EndArrow>("EndArrow", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCurve::put_EndArrow>("EndArrow", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoCurve::get_ArrowScale>("ArrowScale", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCurve::put_ArrowScale>("ArrowScale", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoCurve::get_Vertices>("Vertices", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCurve::put_Vertices>("Vertices", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoCurve::get_Vertices>("Vertices2", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCurve::put_Vertices2>("Vertices2", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoCurve::get_Length>("Length", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoCurve(DL_Curve* curve) : CAutoDrawnKind(&Table(), curve) {}
  // the styles are stored 0-based, as they come
  HRESULT get_StartArrow(LONG* out) { return *out = Curve()->m_lineEnds.start + 1, S_OK; }
  HRESULT put_StartArrow(LONG v)
  {
    // Scripts count the arrow styles from 1: a value of 3 is stored as 2, and the getter adds the
    // 1 back.
    Curve()->m_lineEnds.start = BYTE(v - 1);
    return Changed(1);
  }
  HRESULT get_EndArrow(LONG* out) { return *out = Curve()->m_lineEnds.end + 1, S_OK; }
  HRESULT put_EndArrow(LONG v)
  {
    Curve()->m_lineEnds.end = BYTE(v - 1);
    return Changed(1);
  }
  HRESULT get_ArrowScale(double* out) { return *out = Curve()->m_lineEnds.scale, S_OK; }
  HRESULT put_ArrowScale(double v)
  {
    Curve()->m_lineEnds.scale = v;
    return Changed(1);
  }
  HRESULT get_Vertices(LONG unit, SAFEARRAY** out)
  {
    return VerticesOut(Curve()->m_pVertices, Curve()->m_nVertices, unit, out);
  }
  HRESULT put_Vertices(LONG unit, const VARIANT& array)
  {
    int n = 0;
    GPOINT* points = VerticesIn(array, unit, 2, 5191, &n);
    // The curve takes over the malloc'd block, so it is not freed here.
    Curve()->SetVertices(points, n);
    return Changed(1);
  }
  // the same with the array passed by reference
  HRESULT put_Vertices2(LONG unit, SAFEARRAY** array) { return put_Vertices(unit, ArrayVariant(array)); }

private:
  DL_Curve* Curve() const { return static_cast<DL_Curve*>(m_object); }
};

class CAutoArea final : public CAutoDrawnKind {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoArea>("IArea", [](DispatchTable& t) {
      t.Bind<&CAutoArea::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&CAutoArea::get_Fill>("Fill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoArea::get_Vertices>("Vertices", INVOKE_PROPERTYGET);
      t.Bind<&CAutoArea::get_PolyCounts>("PolyCounts", INVOKE_PROPERTYGET);
      t.Bind<&CAutoArea::SetVertices>("SetVertices", INVOKE_FUNC);
      t.Bind<&CAutoArea::SetVertices2>("SetVertices2", INVOKE_FUNC);
      t.Bind<&CAutoArea::get_Length>("Length", INVOKE_PROPERTYGET);
      t.Bind<&CAutoArea::get_Area>("Area", INVOKE_PROPERTYGET);
      t.Bind<&CAutoArea::get_NumPolys>("NumPolys", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoArea(DL_Area* area) : CAutoDrawnKind(&Table(), area) {}
  HRESULT get_Vertices(LONG unit, SAFEARRAY** out) { return VerticesOut(Area()->m_pVertices, Area()->m_nVertices, unit, out); }
  HRESULT get_PolyCounts(SAFEARRAY** out)
  {
    std::vector<int32_t> counts;
    // An area of one ring may carry no count block, as SetVertices stores none for it, so its
    // total vertex count is the answer. Rings of 5 and 4 vertices give the array 5, 4.
    if (Area()->m_nRings > 1 && Area()->m_pRingCounts)
      counts.assign(Area()->m_pRingCounts, Area()->m_pRingCounts + Area()->m_nRings);
    else
      counts.push_back(Area()->m_nVertices);
    *out = ArrayToSafeArray(VT_I4, int(counts.size()), counts.data());
    return S_OK;
  }
  HRESULT get_NumPolys(LONG* out) { return *out = Area()->m_nRings, S_OK; }
  // Rings of at least one vertex each, no more than a ring count holds, their
  // sum the number of points given.
  HRESULT SetVertices(const VARIANT& vertices, const VARIANT& polyCounts, LONG unit)
  {
    std::vector<int32_t> counts;
    // Zero values read has two meanings. A missing or empty count array raises 5192, while an
    // array that has elements but yields no numbers is answered with S_FALSE and leaves the area
    // unchanged.
    if (SafeArrayToLongs(ArrayArgument(polyCounts), &counts) == 0) {
      if (!ArrayArgument(polyCounts) || ArrayArgument(polyCounts)->rgsabound.empty() ||
          ArrayArgument(polyCounts)->rgsabound[0].cElements == 0) {
        SET_ERRLOC();
        ThrowError(5192);
      }
      return S_FALSE;
    }
    // Summed in 64 bits, so that large ring counts cannot wrap round to a total that happens to
    // match the number of points.
    long long sum = 0;
    for (int32_t c : counts) {
      if (c < 1) {
        SET_ERRLOC();
        ThrowError(5194);
      }
      sum += c;
    }
    if (counts.size() > 32767) {
      SET_ERRLOC();
      ThrowError(5194);
    }
    int n = 0;
    GPOINT* points = VerticesIn(vertices, unit, 4, 5193, &n);
    if (n != sum) {
      // The points still belong to this method here, as the area has not taken them, so they are
      // freed before the error leaves.
      std::free(points);
      SET_ERRLOC();
      ThrowError(5194);
    }
    // A single ring passes a null count block, the form get_PolyCounts expects. With counts 5 and
    // 4 the block holds both numbers and the nine points follow one another in a single array.
    int* rings = nullptr;
    if (counts.size() > 1) {
      rings = static_cast<int*>(std::malloc(sizeof(int) * counts.size()));
      std::copy(counts.begin(), counts.end(), rings);
    }
    Area()->SetVertices(points, n, rings, WORD(counts.size()));
    return Changed(1);
  }
  HRESULT SetVertices2(SAFEARRAY** vertices, SAFEARRAY** polyCounts, LONG unit)
  {
    return SetVertices(ArrayVariant(vertices), ArrayVariant(polyCounts), unit);
  }

private:
  DL_Area* Area() const { return static_cast<DL_Area*>(m_object); }
};

} // namespace

IShapeWrapper* MakeDrawnKindObject(DisplayObject* object)
{
  if (!object)
    return nullptr;
  // The kind picks the class and the dynamic_cast confirms it, since the accessors of the kind
  // objects later use an unchecked static_cast. An object whose class does not fit its kind gets
  // null here and so ends up with the plain shape object.
  switch (object->m_kind) {
    case DOK_RECT:
    case DOK_ROUNDRECT:
    case DOK_SQUARE:
      if (auto* s = dynamic_cast<DL_Solid*>(object))
        return KindWrapperOf(new CAutoRectangle(s));
      break;
    case DOK_ELLIPSE:
    case DOK_CIRCLE:
      if (auto* s = dynamic_cast<DL_Solid*>(object))
        return KindWrapperOf(new CAutoEllipse(s));
      break;
    case DOK_POINT:
      if (auto* p = dynamic_cast<DL_Point*>(object))
        return KindWrapperOf(new CAutoPoint(p));
      break;
    case DOK_TEXT:
    case DOK_PID:
    case DOK_SID:
      if (auto* t = dynamic_cast<DL_Text*>(object))
        return KindWrapperOf(new CAutoText(t));
      break;
    case DOK_CURVE:
      if (auto* c = dynamic_cast<DL_Curve*>(object))
        return KindWrapperOf(new CAutoCurve(c));
      break;
    case DOK_AREA:
      if (auto* a = dynamic_cast<DL_Area*>(object))
        return KindWrapperOf(new CAutoArea(a));
      break;
    default:
      break;
  }
  return nullptr;
}

} // namespace automation
