#include "automation/maps/MapObjectBase.h"

#include <atomic>
#include <mutex>

#include "automation/maps/MapObjects.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"

namespace mapautomation {

namespace {

std::atomic<bool> g_failApply{false};

[[noreturn]] void InternalError(const char* file, int line)
{
  g_errFile = file;
  g_errLine = line;
  ThrowError(-1);
}
#define MAP_INTERNAL_ERROR() InternalError(__FILE__, __LINE__)

IMapAutomationObject* MakeMapObject(MapTypeData* record)
{
  CAutoMapBase* object = nullptr;
  switch (record->typeId) {
  case MAPTYPE_HATCH:
    object = NewHatchMapObject();
    break;
  default:
    object = new CAutoMap;
    break;
  }
  // the object's first reference is the record's
  return object->RecordLink();
}

} // namespace

void SetFailingApplyForTest(bool fail) { g_failApply = fail; }

void InstallMapAutomation()
{
  static std::once_flag once;
  std::call_once(once, [] { SetMapAutomationFactory(&MakeMapObject); });
}

// ---- the record's side ---------------------------------------------------------------

void CAutoMapBase::Link::DetachRecord()
{
  self->m_layer = nullptr;
  self->m_record = nullptr;
  self->Disconnect();
}

void CAutoMapBase::Link::AttachRecord(MapTypeData* record, void* layer)
{
  self->m_record = record;
  self->m_layer = static_cast<PlotLayer*>(layer);
}

void CAutoMapBase::Link::Release() { self->CDispatchBase::Release(); }

bool CAutoMapBase::Link::ApplyEdit()
{
  CAutoMapBase* object = self;
  return object->KeepAlive([object] {
    AutomationCallGuard guard;
    try {
      return object->ApplyEdit();
    } catch (CException* e) {
      g_errFlags |= 0x2000;
      e->Delete();
      return false;
    } catch (...) {
      return false;
    }
  });
}

CAutoMapBase::CAutoMapBase(const DispatchTable* table) : CAutoObject(table, nullptr) { m_link.self = this; }

CAutoMapBase::~CAutoMapBase() = default;

CAutoMap::CAutoMap()
    : CAutoMapBase(&automation::TableOf<CAutoMap>("IMap", [](DispatchTable& t) { BindMap<CAutoMap>(t); }))
{
}

HRESULT GetLayerMapObject(PlotLayer* layer, REFIID iid, void** out)
{
  if (!out)
    return E_POINTER;
  *out = nullptr;
  MapTypeData* record = layer ? layer->GetMapTypeData() : nullptr;
  if (!record)
    return S_FALSE;
  InstallMapAutomation();
  IMapAutomationObject* link = record->GetAutomationObject();
  CAutoMapBase* object = CAutoMapBase::FromLink(link);
  if (!object)
    return S_FALSE;
  if (!object->Layer()) {
    // first request: the object learns its layer and builds its edit copy;
    // a record never keeps a half-made object
    link->AttachRecord(record, layer);
    bool built = false;
    try {
      built = object->BeginEdit();
    } catch (...) {
      built = false;
    }
    if (!built) {
      record->automationObject = nullptr;
      link->DetachRecord();
      link->Release();
      MAP_INTERNAL_ERROR();
    }
  }
  return object->QueryInterface(iid, out);
}

CAutoMapBase* CAutoMapBase::FromLink(IMapAutomationObject* link)
{
  auto* l = dynamic_cast<Link*>(link);
  return l ? l->self : nullptr;
}

// ---- the protocol ----------------------------------------------------------------------

CPlotDoc* CAutoMapBase::Document() const
{
  CPlotDoc* doc = m_layer ? m_layer->GetDocument() : nullptr;
  if (!doc)
    MAP_INTERNAL_ERROR();
  return doc;
}

bool CAutoMapBase::CommitEdit(const void*, unsigned, bool, bool) { return true; }

bool CAutoMapBase::CommitApply(bool (*apply)(void*), void* context)
{
  if (!m_layer || !m_record || !m_layer->GetOwnerList())
    MAP_INTERNAL_ERROR();
  CLayerList* list = m_layer->GetOwnerList();
  CPlotDoc* doc = list->GetDocument();
  if (!doc)
    return true; // nothing to write into
  PlotLayer* layer = m_layer;
  bool applied = false;
  {
    CurrentDocScope docScope(doc, nullptr);
    ActiveLayerScope layerScope(list, layer);
    MapDataAutomationScope keep(layer->MapTypeDataSlot(), layer);
    applied = !g_failApply && apply(context);
  }
  if (!applied) {
    // an apply that did not apply never answers success
    SET_ERRLOC();
    ThrowError(-1);
  }
  doc->InvalidateViews(nullptr);
  return true;
}

int CAutoMapBase::CheckedColumn(LONG column) const
{
  std::vector<LayerColumn> columns = GetLayerColumns(m_layer);
  int first = 0, last = -1;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i == 0 || columns[i].column < first)
      first = columns[i].column;
    if (i == 0 || columns[i].column > last)
      last = columns[i].column;
  }
  if (columns.empty() || last - first + 1 < 2) {
    SET_ERRLOC();
    ThrowError(5057);
  }
  if (column == 0)
    return -1;
  CheckNumericArgument(0, column, 4, first + 1, last + 1);
  return column - 1;
}

int CheckedPageLength(CPlotDoc* doc, double value, double lowInches, double highInches)
{
  CheckPagePositionArgument(0, value, 4, lowInches, highInches, doc);
  return doc->PageToInternal(value);
}

// ---- IMap -------------------------------------------------------------------------------

HRESULT CAutoMapBase::get_Application(IDispatch** out) { return automation::HandOutOwned(automation::AppObject(), out); }

HRESULT CAutoMapBase::get_Parent(IDispatch** out)
{
  if (!out)
    return E_POINTER;
  // without a layer the caller gets null rather than what it passed in
  *out = nullptr;
  if (!m_layer)
    return S_FALSE;
  *out = automation::LayerObject(m_layer);
  return S_OK;
}

HRESULT CAutoMapBase::get_Type(LONG* out)
{
  *out = m_record ? m_record->typeId - 98 : 0;
  return S_OK;
}

} // namespace mapautomation
