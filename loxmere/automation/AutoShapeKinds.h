// The kind objects of display objects: each carries the shape members of
// every object (answered by the plain shape object of its display object)
// and the members of its kind. The display object makes its kind object on
// the first request and keeps it; the object's end cuts it off.
#pragma once

#include "automation/AutoBase.h"
#include "objects/DisplayObject.h"

namespace automation {

class CAutoKindShape : public CAutoObject, public IAutomationOwner {
public:
  CAutoKindShape(const DispatchTable* table, DisplayObject* object);
  // Shape members (dispatch identifiers below 50) go to the plain shape object.
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;
  // The display object goes.
  void Detach();
  IDispatch* GetDispatch() override { return static_cast<IDispatch*>(this); }

protected:
  ~CAutoKindShape() override;
  // The map document of the object; null when it lies in none.
  CPlotDoc* Document() const;
  // The same, the internal error when there is none.
  CPlotDoc* NeedDocument() const;
  // After a change of the object (the document current): its bounds
  // redrawn, the document modified, the Object Manager and the property
  // inspector shown the change as the attribute commands show theirs.
  void Edited(CPlotDoc* doc) const;

  DisplayObject* m_object;
  CDispatchBase* m_base;
};

// The array a VARIANT argument holds, by value or by reference (null when
// it holds none); ArrayVariant is the by-reference form as such an argument.
SAFEARRAY* ArrayArgument(const VARIANT& given);
inline VARIANT ArrayVariant(SAFEARRAY** array)
{
  VARIANT v;
  v.vt = VT_BYREF | VT_ARRAY;
  v.pparray = array;
  return v;
}

// What the display object keeps of its kind object.
IShapeWrapper* KindWrapperOf(CAutoKindShape* object);

// The kind objects of the files that make them (null: not of that kind).
IShapeWrapper* MakeScaleBarObject(DisplayObject* object);
IShapeWrapper* MakeLegendObject(DisplayObject* object);
IShapeWrapper* MakeBitmapObject(DisplayObject* object);
// Rectangles, ellipses, points, texts, curves and areas.
IShapeWrapper* MakeDrawnKindObject(DisplayObject* object);

} // namespace automation
