#include "automation/maps/MapObjectBase.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "automation/maps/MapObjects.h"
#include "automation/AutoObjects.h"
#include "automation/maps/MapKinds.h"
#include "afx/DocView.h"
#include "afx/PropSheet.h"
#include "afx/Exceptions.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/DataPage.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "thematic/PostSettings.h"

namespace mapautomation {

namespace {

std::atomic<bool> g_failApply{false};
// The layer a request of this thread names (the record does not know it).
thread_local PlotLayer* t_requestingLayer = nullptr;

[[noreturn]] void InternalError(const char* file, int line)
{
  g_errFile = file;
  g_errLine = line;
  ThrowError(-1);
}
#define MAP_INTERNAL_ERROR() InternalError(__FILE__, __LINE__)

PlotLayer* LayerInDocument(CDocument* d, const MapTypeData* record)
{
  auto* doc = dynamic_cast<CPlotDoc*>(d);
  if (!doc)
    return nullptr;
  CLayerList& list = doc->GetLayerList();
  for (PlotLayer* l = list.GetFirstLayer(); l; l = list.NextLayer(l))
    if (l->GetMapTypeData() == record)
      return l;
  return nullptr;
}

// The layer whose record this is: the one asked for, else found in the
// current document or among the open ones.
PlotLayer* LayerOfRecord(const MapTypeData* record)
{
  if (t_requestingLayer && t_requestingLayer->GetMapTypeData() == record)
    return t_requestingLayer;
  if (PlotLayer* l = LayerInDocument(ProgramContext().GetCurrentDocument(), record))
    return l;
  auto& host = GetAutomationHost();
  if (host.documents)
    for (CDocument* d : host.documents())
      if (PlotLayer* l = LayerInDocument(d, record))
        return l;
  return nullptr;
}

IMapAutomationObject* MakeMapObject(MapTypeData* record)
{
  PlotLayer* layer = LayerOfRecord(record);
  if (!layer)
    return nullptr;
  CAutoMapBase* object = nullptr;
  switch (record->typeId) {
  case MAPTYPE_HATCH:
    object = NewHatchMapObject();
    break;
  case MAPTYPE_DENSITY:
    object = NewDensityMapObject();
    break;
  case MAPTYPE_PIE:
    object = NewPieMapObject();
    break;
  case MAPTYPE_BAR:
    object = NewBarMapObject();
    break;
  case MAPTYPE_LINEGRAPH:
    object = NewLineGraphMapObject();
    break;
  case MAPTYPE_CONTOUR:
    object = NewContourMapObject();
    break;
  default:
    object = NewMapKindObject(record->typeId);
    if (!object)
      object = new CAutoMap;
    break;
  }
  // the object's first reference is the record's; a record never keeps a
  // half-made object
  object->AttachRecord(record, layer);
  bool built = false;
  try {
    AutomationCallGuard guard;
    built = object->BeginEdit();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  if (!built) {
    object->DetachRecord();
    static_cast<MapRecordSide*>(object)->Release();
    return nullptr;
  }
  return object;
}

bool Reapply(IMapAutomationObject* object) { return object->ApplyEdit(); }

} // namespace

void SetFailingApplyForTest(bool fail) { g_failApply = fail; }

void InstallMapAutomation()
{
  static std::once_flag once;
  std::call_once(once, [] {
    SetMapAutomationFactory(&MakeMapObject);
    SetPostDataAutomationFactory(&MakePostDataObject);
    automation::SetMapReapply(&Reapply);
  });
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
  PlotLayer* was = t_requestingLayer;
  t_requestingLayer = layer;
  IMapAutomationObject* made = record->GetAutomationObject();
  t_requestingLayer = was;
  auto* object = dynamic_cast<CAutoMapBase*>(made);
  if (!object)
    return E_FAIL; // the edit copy could not be built
  return object->QueryInterface(iid, out);
}

// ---- the record's side ---------------------------------------------------------------

namespace {

// The data pages of the edit copy let their worksheet go (a reference while
// any is counted) and take the given one with a reference of their own, so
// that no page keeps a worksheet that was closed or replaced.
void TakeWorksheetIntoDataPages(CPropertySheet* sheet, LXWksDoc* worksheet)
{
  for (int i = 0; sheet && i < sheet->GetPageCount(); ++i) {
    auto* page = dynamic_cast<CDataPage*>(sheet->GetPage(i));
    if (!page || page->m_worksheet == worksheet)
      continue;
    LXWksDoc* old = page->m_worksheet;
    page->m_worksheet = nullptr;
    if (old && GetWorksheetRefCount(old) >= 1)
      ReleaseWorksheet(old);
    if (worksheet) {
      AddWorksheetRef(worksheet);
      page->m_worksheet = worksheet;
    }
  }
}

} // namespace

void CAutoMapBase::DetachRecord()
{
  // the layer's worksheet may close with the record: nothing of this object
  // keeps it
  TakeWorksheetIntoDataPages(EditSheet(), nullptr);
  m_layer = nullptr;
  m_record = nullptr;
  Disconnect();
  // the format objects of the edit copy go with the object's layer
  automation::OwnerGone(this);
}

void CAutoMapBase::AttachRecord(MapTypeData* record, void* layer)
{
  m_record = record;
  m_layer = static_cast<PlotLayer*>(layer);
}

bool CAutoMapBase::ApplyEdit()
{
  if (IsDisconnected())
    return false;
  // the recompute may take the layer's record, and with it the record's
  // reference, away: this one keeps the object until the end
  AddRef();
  bool ok = false;
  {
    AutomationCallGuard guard;
    try {
      // the edit copy follows the layer onto its worksheet, or lets the
      // old one go when the layer has none
      if (m_layer)
        TakeWorksheetIntoDataPages(EditSheet(), m_layer->GetLinkedWorksheet());
      ok = ApplyDataEdit();
    } catch (CException* e) {
      g_errFlags |= 0x2000;
      e->Delete();
    } catch (...) {
    }
  }
  CDispatchBase::Release();
  return ok;
}

CAutoMapBase::CAutoMapBase(const DispatchTable* table) : CAutoObject(table, nullptr) {}

CAutoMapBase::~CAutoMapBase() { automation::OwnerGone(this); }

CAutoMap::CAutoMap()
    : CAutoMapBase(&automation::TableOf<CAutoMap>("IMap", [](DispatchTable& t) { BindMap<CAutoMap>(t); }))
{
}

void CAutoMapBase::OnChildChanged(const void* record, DWORD mask, int rebuild, BYTE tag)
{
  {
    CurrentDocScope scope(Document(), nullptr);
    CommitEdit(record, mask, rebuild != 0, tag == 1);
  }
}

HRESULT CAutoMapBase::LineFormat(LINEBUNDLE& record, IDispatch** out)
{
  return automation::GetLineFormatObject(&record, &Document()->GetLineStyleTable(), this, out, this);
}

HRESULT CAutoMapBase::FillFormat(FILLBUNDLE& record, IDispatch** out, BYTE tag)
{
  return automation::GetFillFormatObject(&record, &Document()->GetFillPatternTable(), this, tag, out, this);
}

HRESULT CAutoMapBase::FontFormat(FONTBUNDLE& record, IDispatch** out)
{
  return automation::GetFontFormatObject(&record, &Document()->GetFontTable(), this, out, this);
}

HRESULT CAutoMapBase::MarkerFormat(MARKERBUNDLE& record, IDispatch** out)
{
  return automation::GetMarkerFormatObject(&record, &Document()->GetFontTable(), this, out, this);
}

HRESULT CAutoMapBase::NumberFormat(LABELFORMAT& record, IDispatch** out)
{
  return automation::GetLabelFormatObject(&record, this, out, this);
}

HRESULT CAutoMapBase::SpectrumFormat(ColorMap& spectrum, IDispatch** out, BYTE tag)
{
  return automation::GetColorSpectrumObject(&spectrum, this, tag, out, this);
}

// ---- the protocol ----------------------------------------------------------------------

CPlotDoc* CAutoMapBase::CheckedLinks() const
{
  if (!m_layer || !m_record || !m_layer->GetOwnerList() || !m_layer->GetOwnerList()->GetDocument())
    MAP_INTERNAL_ERROR();
  return m_layer->GetOwnerList()->GetDocument();
}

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

int CAutoMapBase::CheckedColumn(LONG column, int position) const { return CheckedLayerColumn(m_layer, column, position); }

int CheckedLayerColumn(PlotLayer* layer, LONG column, int position)
{
  std::vector<LayerColumn> columns = GetLayerColumns(layer);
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
  CheckNumericArgument(position, column, 4, first + 1, last + 1);
  return column - 1;
}

int CAutoMapBase::CheckedVariable(LONG index, int count)
{
  CheckNumericArgument(0, index, 4, 1, count);
  return index - 1;
}

HRESULT CAutoMapBase::GetLength(int internal, double* out) const
{
  *out = Document()->InternalToPage(internal);
  return S_OK;
}

HRESULT CAutoMapBase::PutLength(int* field, double value, double low, double high, int position)
{
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CheckPagePositionArgument(position, value, 4, low, high, doc);
  *field = doc->PageToInternal(value);
  return Commit();
}

HRESULT CAutoMapBase::PutArrowStyle(BYTE* field, LONG style)
{
  CurrentDocScope scope(Document(), nullptr);
  // styles outside the enumeration never reach the drawing
  CheckNumericArgument(0, style, 4, 1, 5);
  *field = static_cast<BYTE>(style - 1);
  return Commit();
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
