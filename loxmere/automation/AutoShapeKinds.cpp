// The common frame of the kind objects and the factory that makes them by
// the kind of the display object.
#include "automation/AutoShapeKinds.h"

#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"

namespace automation {

namespace {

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

IShapeWrapper* MakeKindObject(DisplayObject* object)
{
  if (IShapeWrapper* w = MakeScaleBarObject(object))
    return w;
  if (IShapeWrapper* w = MakeLegendObject(object))
    return w;
  return nullptr;
}

} // namespace

CAutoKindShape::CAutoKindShape(const DispatchTable* table, DisplayObject* object)
    : CAutoObject(table, nullptr), m_object(object), m_base(NewPlainShapeObject(object))
{
}

CAutoKindShape::~CAutoKindShape() { static_cast<IDispatch*>(m_base)->Release(); }

HRESULT CAutoKindShape::Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
  if (member > 0 && member < 50 && !IsDisconnected())
    return m_base->Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
  return CAutoObject::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
}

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
  CDisplayList* list = m_object->m_pList;
  if (list && list->GetOwnerKind() == DLO_LAYER && list->GetOwner())
    return static_cast<PlotLayer*>(list->GetOwner())->GetDocument();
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

IShapeWrapper* KindWrapperOf(CAutoKindShape* object) { return new KindWrapper(object); }

void InstallShapeKindObjects() { SetShapeKindFactory(&MakeKindObject); }

} // namespace automation
