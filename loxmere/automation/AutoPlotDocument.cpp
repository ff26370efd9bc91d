// The object of a map document: its identity, saving and closing, its
// layers, page setup and the rest of its members.
#include <algorithm>
#include <cmath>
#include <strings.h>
#include <vector>

#include "afx/DocView.h"
#include "afx/Frame.h"
#include "app/MainFrame.h"
#include "automation/AutoBase.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/InsetList.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/ExportDriver.h"
#include "maps/BarMapSheet.h"
#include "maps/CartogramMapDlg.h"
#include "maps/DotDensityDlg.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/PieMapSheet.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "linkcommands/DataPage.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"

using namespace automation;

namespace {

// ---- Documents ----------------------------------------------------------------------------

// The object of a map document (IPlotDocument) or of a worksheet
// (IWksDocument): the members every document has, and a map document's own.
class CAutoPlotDocument final : public CAutoObject, public IAutomationOwner {
public:
  static void BindCommon(DispatchTable& t)
  {
    t.Bind<&CAutoPlotDocument::get_Application>("Application", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Application>("Parent", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Name>("Name", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_FullName>("FullName", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Path>("Path", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Saved>("Saved", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Type>("Type", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Windows>("Windows", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Index>("Index", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::Save>("Save", INVOKE_FUNC);
    t.Bind<&CAutoPlotDocument::SaveAs>("SaveAs", INVOKE_FUNC);
    t.Bind<&CAutoPlotDocument::Close>("Close", INVOKE_FUNC);
    t.Bind<&CAutoPlotDocument::Activate>("Activate", INVOKE_FUNC);
  }
  static const DispatchTable& WksTable()
  {
    struct WksDocumentTag {};
    return TableOf<WksDocumentTag>("IWksDocument", [](DispatchTable& t) { BindCommon(t); });
  }
  static const DispatchTable& Table()
  {
    return TableOf<CAutoPlotDocument>("IPlotDocument", [](DispatchTable& t) {
      t.Bind<&CAutoPlotDocument::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Application>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Name>("Name", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_FullName>("FullName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Path>("Path", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Saved>("Saved", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Type>("Type", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Windows>("Windows", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Index>("Index", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::Save>("Save", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::SaveAs>("SaveAs", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::Close>("Close", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::Activate>("Activate", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_Layers>("Layers", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_PageSetup>("PageSetup", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_ActiveLayer>("ActiveLayer", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_ActiveShapes>("ActiveShapes", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::Import>("Import", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::Export>("Export", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_PageUnits>("PageUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_PageUnits>("PageUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::get_DistanceUnits>("DistanceUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_DistanceUnits>("DistanceUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::get_AreaUnits>("AreaUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_AreaUnits>("AreaUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::get_CoordDisplayUnits>("CoordDisplayUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_CoordDisplayUnits>("CoordDisplayUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::CreateHatchMap>("CreateHatchMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateDensityMap>("CreateDensityMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePieMap>("CreatePieMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePieMap2>("CreatePieMap2", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateBarMap>("CreateBarMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateBarMap2>("CreateBarMap2", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateLineGraphMap>("CreateLineGraphMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateCartogramMap>("CreateCartogramMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_DefaultLine>("DefaultLine", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_DefaultFill>("DefaultFill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_DefaultFont>("DefaultFont", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_DefaultSymbol>("DefaultSymbol", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_DefaultNumericFormat>("DefaultNumericFormat", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::AddInset>("AddInset", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::RemoveInset>("RemoveInset", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_ActiveInset>("ActiveInset", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_ActiveInset>("ActiveInset", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::get_InsetName>("InsetName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_InsetName>("InsetName", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::AddLayerToInset>("AddLayerToInset", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::RemoveLayerFromInset>("RemoveLayerFromInset", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_InsetBoxLeft>("InsetBoxLeft", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_InsetBoxTop>("InsetBoxTop", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_InsetBoxWidth>("InsetBoxWidth", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_InsetBoxHeight>("InsetBoxHeight", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::ConvertCoordUnits>("ConvertCoordUnits", INVOKE_FUNC);
      BindPane<PaneLayer>(t, "ShowLayerManager");
      BindPane<PaneObject>(t, "ShowObjectPropertyManager");
      BindPane<PaneData>(t, "ShowObjectDataManager");
      BindPane<PaneCoord>(t, "ShowObjectCoordManager");
      BindPane<PaneTerritory>(t, "ShowTerritoryManager");
      BindPane<PaneInset>(t, "ShowInsetManager");
    });
  }
  explicit CAutoPlotDocument(CDocument* doc)
      : CAutoObject(dynamic_cast<CPlotDoc*>(doc) ? &Table() : &WksTable(), doc), m_doc(doc),
        m_plot(dynamic_cast<CPlotDoc*>(doc))
  {
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Name(BSTR* out)
  {
    *out = FileNamePart(GetDocumentFullName(m_doc));
    return S_OK;
  }
  HRESULT get_FullName(BSTR* out)
  {
    *out = GetDocumentFullName(m_doc);
    return S_OK;
  }
  HRESULT get_Path(BSTR* out)
  {
    std::string path = static_cast<const char*>(m_doc->GetPathName());
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
      folder.pop_back();
    *out = folder;
    return S_OK;
  }
  HRESULT get_Saved(VARIANT_BOOL* out)
  {
    *out = m_doc->IsModified() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_Type(LONG* out)
  {
    *out = m_plot ? 1 : 2;
    return S_OK;
  }
  HRESULT get_Windows(IDispatch** out)
  {
    *out = NewWindowsObject(m_doc);
    return S_OK;
  }
  HRESULT get_Index(LONG* out)
  {
    auto docs = AllDocuments();
    auto it = std::find(docs.begin(), docs.end(), static_cast<CDocument*>(m_doc));
    *out = it == docs.end() ? 0 : static_cast<LONG>(it - docs.begin()) + 1;
    return S_OK;
  }
  bool SaveUnder(const std::string& path)
  {
    auto& h = GetAutomationHost();
    return h.saveDocument && h.saveDocument(m_doc, path.c_str());
  }
  HRESULT Save(VARIANT_BOOL* out)
  {
    *out = SaveUnder(GetDocumentFullName(m_doc)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT SaveAs(const BSTR& name, const BSTR&, LONG, VARIANT_BOOL* out)
  {
    *out = SaveUnder(name.empty() ? GetDocumentFullName(m_doc) : name) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Close(LONG saveChanges, const BSTR& fileName, VARIANT_BOOL* out)
  {
    *out = VARIANT_FALSE;
    CheckNumericArgument(0, saveChanges, 4, 1, 3);
    std::string name = fileName.empty() ? GetDocumentFullName(m_doc) : fileName;
    // no user can be asked in a call: "prompt" saves as "yes" does when modified
    if ((saveChanges == 1 || (saveChanges == 3 && m_doc->IsModified())) && !SaveUnder(name))
      return S_OK;
    auto& h = GetAutomationHost();
    if (h.closeDocument)
      h.closeDocument(m_doc);
    *out = VARIANT_TRUE;
    return S_OK;
  }
  // The frame of the document's first window becomes the active one.
  HRESULT Activate()
  {
    auto& h = GetAutomationHost();
    for (CView* v : AllViews())
      if (v->GetDocument() == m_doc) {
        if (auto* frame = h.viewFrame ? dynamic_cast<CMDIChildWnd*>(h.viewFrame(v)) : nullptr) {
          frame->MDIActivate();
          return S_OK;
        }
      }
    return S_FALSE;
  }
  HRESULT get_Layers(IDispatch** out)
  {
    *out = LayersObject(&m_plot->GetLayerList());
    return S_OK;
  }
  HRESULT get_PageSetup(IDispatch** out)
  {
    *out = PageSetupObject(m_plot);
    return S_OK;
  }

  // ---- the active layer ----
  PlotLayer* Active()
  {
    PlotLayer* layer = m_plot->GetActiveLayer();
    if (!layer) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return layer;
  }
  HRESULT get_ActiveLayer(IDispatch** out)
  {
    CurrentDocScope scope(m_plot, nullptr);
    *out = LayerObject(Active());
    return S_OK;
  }
  HRESULT get_ActiveShapes(IDispatch** out)
  {
    CurrentDocScope scope(m_plot, nullptr);
    *out = ShapesObject(Active()->GetDisplayList());
    return S_OK;
  }

  // ---- files ----
  HRESULT Import(const BSTR& fileName, const BSTR& options, VARIANT_BOOL append, IDispatch** out)
  {
    CurrentDocScope scope(m_plot, nullptr);
    ImportInto(Active(), fileName, options, append == VARIANT_TRUE);
    MarkModified(m_plot);
    *out = LayerObject(Active());
    return S_OK;
  }
  HRESULT Export(const BSTR& fileName, VARIANT_BOOL selectionOnly, const BSTR& options, VARIANT_BOOL currentView,
                 VARIANT_BOOL* out)
  {
    CurrentDocScope scope(m_plot, nullptr);
    RECT extent;
    const RECT* area = nullptr;
    if (selectionOnly == VARIANT_TRUE && SelectionExtent(&extent))
      area = &extent;
    bool ok = ExportMapToFile(m_plot, fileName.c_str(), area, false, 0, options.empty() ? nullptr : options.c_str());
    *out = ok ? VARIANT_TRUE : 0;
    return S_OK;
  }
  // The bounds of the selected objects of every layer; false when none is selected.
  bool SelectionExtent(RECT* out)
  {
    bool any = false;
    CLayerList& list = m_plot->GetLayerList();
    for (PlotLayer* l = list.GetFirstLayer(); l; l = list.NextLayer(l)) {
      RECT r;
      if (l->GetDisplayList() && l->GetDisplayList()->GetBounds(&r, true, true, true, true) && !IsRectEmpty(&r)) {
        if (any)
          UnionRect(out, out, &r);
        else
          *out = r;
        any = true;
      }
    }
    return any;
  }

  // ---- units ----
  HRESULT get_PageUnits(LONG* out) { return *out = m_plot->GetPageUnits(), S_OK; }
  HRESULT put_PageUnits(LONG value)
  {
    CheckNumericArgument(0, value, 4, 1, 2);
    m_plot->SetPageUnits(static_cast<WORD>(value));
    MarkModified(m_plot);
    return S_OK;
  }
  // A unit field checked from low to high; page units (0) are stored as the unit they are now.
  HRESULT PutUnit(WORD* field, LONG value, double low, double high)
  {
    CheckNumericArgument(0, value, 4, low, high);
    *field = static_cast<WORD>(value == 0 ? (m_plot->GetPageUnits() == 1 ? 1 : 2) : value);
    MarkModified(m_plot);
    return S_OK;
  }
  HRESULT get_DistanceUnits(LONG* out) { return *out = m_plot->m_distUnits, S_OK; }
  HRESULT put_DistanceUnits(LONG value) { return PutUnit(&m_plot->m_distUnits, value, 1, 15); }
  HRESULT get_AreaUnits(LONG* out) { return *out = m_plot->m_areaUnits, S_OK; }
  HRESULT put_AreaUnits(LONG value) { return PutUnit(&m_plot->m_areaUnits, value, 1, 16); }
  HRESULT get_CoordDisplayUnits(LONG* out) { return *out = m_plot->m_coordDisplayUnits, S_OK; }
  HRESULT put_CoordDisplayUnits(LONG value) { return PutUnit(&m_plot->m_coordDisplayUnits, value, 0, 16); }

  // ---- map creation ----
  HRESULT CreateHatchMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                         const BSTR& boundaryOptions, LONG pidCol, LONG varCol, LONG numClasses, VARIANT_BOOL noData,
                         VARIANT_BOOL allOther, IDispatch** out)
  {
    *out = nullptr;
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = Active();
    if (layer->GetMapType() == kHatchMapType) {
      SET_ERRLOC();
      ThrowError(5196);
    }
    LoadMapBoundaryAndData(layer, 0, boundaryFile, dataFile, dataTable, boundaryOptions);
    CHatchMapDlg dialog(layer, &m_plot->GetFillPatternTable(), nullptr);
    const int pid = CheckColumnArgument(layer, 4, pidCol);
    const int var = CheckColumnArgument(layer, 5, varCol);
    if (dialog.InitFromLayer(false, pid, var, numClasses > 0 ? numClasses : 6, noData == VARIANT_TRUE,
                             allOther == VARIANT_TRUE) < 0 ||
        !dialog.GetEditCopy()) {
      SET_ERRLOC();
      ThrowError(5208);
    }
    // the classes are computed, not taken from user limits
    dialog.GetEditCopy()->flags &= static_cast<BYTE>(~HATCH_USER_LIMITS);
    if (!dialog.Apply()) {
      SET_ERRLOC();
      ThrowError(5209);
    }
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    *out = MapObjectOfLayer(layer);
    return S_OK;
  }

  // What every map kind's creation shares, around the kind's own load and
  // apply: a second map of the kind refused with its message, the files and
  // the layer's objects checked (need: 0 boundary objects, 1 areas, 2
  // curves), then the map object of the new record.
  template <class Body>
  HRESULT CreateMap(WORD type, int existsMessage, int need, const BSTR& boundaryFile, const BSTR& dataFile,
                    const BSTR& dataTable, const BSTR& boundaryOptions, IDispatch** out, Body&& body)
  {
    *out = nullptr;
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = Active();
    if (layer->GetMapType() == type) {
      SET_ERRLOC();
      ThrowError(existsMessage);
    }
    LoadMapBoundaryAndData(layer, need, boundaryFile, dataFile, dataTable, boundaryOptions);
    body(layer);
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    *out = MapObjectOfLayer(layer);
    return S_OK;
  }
  static void Unable(bool failed, int message)
  {
    if (failed) {
      SET_ERRLOC();
      ThrowError(message);
    }
  }
  // A column list: each element a used column of the layer's worksheet.
  static std::vector<int> ColumnList(PlotLayer* layer, SAFEARRAY* array)
  {
    std::vector<int32_t> given;
    SafeArrayToLongs(array, &given);
    std::vector<int> columns;
    for (int32_t c : given)
      columns.push_back(CheckColumnArgument(layer, 0, c));
    return columns;
  }
  HRESULT CreateDensityMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                           const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateMap(kDensityMapType, 5197, 1, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CDensityMapDlg dialog(layer, &m_plot->GetFontTable(), nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       Unable(!dialog.InitFromLayer(false, pid, var), 5208);
                       Unable(!dialog.Apply(), 5209);
                     });
  }
  template <class Sheet>
  HRESULT CreateChartMap(WORD type, int existsMessage, SAFEARRAY* varCols, const BSTR& boundaryFile,
                         const BSTR& dataFile, const BSTR& dataTable, const BSTR& boundaryOptions, LONG pidCol,
                         IDispatch** out)
  {
    return CreateMap(type, existsMessage, 0, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       Sheet sheet(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 5, pidCol);
                       const std::vector<int> columns = ColumnList(layer, varCols);
                       Unable(!sheet.InitFromLayer(pid, columns), 5208);
                       Unable(!sheet.Apply(), 5209);
                     });
  }
  HRESULT CreatePieMap(SAFEARRAY* cols, const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                       const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    return CreateChartMap<CPieMapSheet>(kPieMapType, 5198, cols, boundaryFile, dataFile, dataTable, boundaryOptions,
                                        pidCol, out);
  }
  HRESULT CreatePieMap2(SAFEARRAY** cols, const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                        const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    return CreatePieMap(cols ? *cols : nullptr, boundaryFile, dataFile, dataTable, boundaryOptions, pidCol, out);
  }
  HRESULT CreateBarMap(SAFEARRAY* cols, const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                       const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    return CreateChartMap<CBarMapSheet>(kBarMapType, 5199, cols, boundaryFile, dataFile, dataTable, boundaryOptions,
                                        pidCol, out);
  }
  HRESULT CreateBarMap2(SAFEARRAY** cols, const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                        const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    return CreateBarMap(cols ? *cols : nullptr, boundaryFile, dataFile, dataTable, boundaryOptions, pidCol, out);
  }
  HRESULT CreateLineGraphMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                             const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateMap(kLineGraphMapType, 5203, 0, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CLineGraphMapSheet sheet(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       Unable(!sheet.InitFromLayer(true), 5208);
                       sheet.DataPage().m_idColumn = pid;
                       sheet.DataPage().m_valueColumn = var;
                       // the range is computed, not taken from user limits
                       sheet.DataPage().m_flags &= static_cast<WORD>(~DPF_USER_LIMITS);
                       Unable(!sheet.ComputeDataRange(false), 5208);
                       Unable(!sheet.Apply(), 5209);
                     });
  }
  HRESULT CreateCartogramMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                             const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateMap(kCartogramMapType, 5255, 1, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CCartogramMapDlg dialog(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       Unable(!dialog.InitFromLayer(false, pid, var), 5208);
                       Unable(!dialog.Apply(), 5209);
                     });
  }

  // ---- the main frame's manager panes ----
  template <int Pane>
  static void BindPane(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoPlotDocument::get_Pane<Pane>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::put_Pane<Pane>>(name, INVOKE_PROPERTYPUT);
  }
  template <int Pane>
  HRESULT get_Pane(VARIANT_BOOL* out)
  {
    auto& h = GetAutomationHost();
    *out = h.paneShown && h.paneShown(Pane) ? VARIANT_TRUE : 0;
    return S_OK;
  }
  template <int Pane>
  HRESULT put_Pane(VARIANT_BOOL show)
  {
    CurrentDocScope scope(m_plot, nullptr);
    auto& h = GetAutomationHost();
    if (h.showPane)
      h.showPane(Pane, show == VARIANT_TRUE);
    return S_OK;
  }

  // ---- insets ----
  HRESULT AddInset(const BSTR& name)
  {
    CurrentDocScope scope(m_plot, nullptr);
    InsetList& list = m_plot->m_insets;
    list.SetActive(CreateInset(m_plot, name.empty() ? nullptr : name.c_str(), 1.0, POINT{0, 0}, 0));
    InsetsChanged();
    return S_OK;
  }
  HRESULT RemoveInset(const BSTR& name)
  {
    CurrentDocScope scope(m_plot, nullptr);
    InsetList& list = m_plot->m_insets;
    for (int i = 0; i < list.GetCount(); ++i)
      if (strcasecmp(static_cast<const char*>(list.insets[i].name), name.c_str()) == 0) {
        const int active = list.activeIndex;
        list.insets.erase(list.insets.begin() + i);
        list.activeIndex = active == i ? -1 : (active > i ? active - 1 : active);
        InsetsChanged();
        return S_OK;
      }
    SET_ERRLOC();
    ThrowError(5015, " the inset name to be removed");
  }
  HRESULT get_ActiveInset(BSTR* out)
  {
    const InsetRecord* active = m_plot->m_insets.GetActive();
    *out = active ? std::string(static_cast<const char*>(active->name)) : std::string();
    return S_OK;
  }
  // An empty or unknown name leaves no inset active.
  HRESULT put_ActiveInset(const BSTR& name)
  {
    m_plot->m_insets.SetActive(FindInsetByName(m_plot->m_insets, name.c_str()));
    InsetsChanged();
    return S_OK;
  }
  InsetRecord& ActiveInset()
  {
    InsetRecord* active = m_plot->m_insets.GetActive();
    if (!active) {
      SET_ERRLOC();
      ThrowError(5268);
    }
    return *active;
  }
  HRESULT get_InsetName(BSTR* out)
  {
    *out = std::string(static_cast<const char*>(ActiveInset().name));
    return S_OK;
  }
  HRESULT put_InsetName(const BSTR& name)
  {
    ActiveInset().SetName(name.c_str());
    InsetsChanged();
    return S_OK;
  }
  // In the document's layer order; a name no layer bears adds nothing.
  HRESULT AddLayerToInset(const BSTR& name)
  {
    CurrentDocScope scope(m_plot, nullptr);
    InsetRecord& inset = ActiveInset();
    for (PlotLayer* l : inset.layers)
      if (strcasecmp(static_cast<const char*>(l->GetName()), name.c_str()) == 0)
        return S_OK;
    CLayerList& list = m_plot->GetLayerList();
    PlotLayer* layer = list.FindByName(name.c_str());
    if (!layer)
      return S_FALSE;
    inset.layers.push_back(layer);
    std::vector<PlotLayer*> ordered;
    for (PlotLayer* l = list.GetFirstLayer(); l; l = list.NextLayer(l))
      if (std::find(inset.layers.begin(), inset.layers.end(), l) != inset.layers.end())
        ordered.push_back(l);
    inset.layers = ordered;
    InsetsChanged();
    return S_OK;
  }
  // An inset's last layer stays.
  HRESULT RemoveLayerFromInset(const BSTR& name)
  {
    CurrentDocScope scope(m_plot, nullptr);
    InsetRecord& inset = ActiveInset();
    if (inset.layers.size() < 2)
      return S_OK;
    for (auto it = inset.layers.begin(); it != inset.layers.end(); ++it)
      if (strcasecmp(static_cast<const char*>((*it)->GetName()), name.c_str()) == 0) {
        inset.layers.erase(it);
        InsetsChanged();
        break;
      }
    return S_OK;
  }
  // The active inset's box corners in a coordinate unit: its top left and
  // bottom right corners on the page.
  void InsetCorners(LONG unit, GPOINT* corners)
  {
    CurrentDocScope scope(m_plot, nullptr);
    const RECT& box = ActiveInset().FrameBounds();
    corners[0] = {static_cast<double>(box.left), static_cast<double>(box.top)};
    corners[1] = {static_cast<double>(box.right), static_cast<double>(box.bottom)};
    if (!PagePointsToCoordUnits(m_plot, unit, corners, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
  }
  HRESULT get_InsetBoxLeft(LONG unit, double* out)
  {
    GPOINT c[2];
    InsetCorners(unit, c);
    return *out = c[0].x, S_OK;
  }
  HRESULT get_InsetBoxTop(LONG unit, double* out)
  {
    GPOINT c[2];
    InsetCorners(unit, c);
    return *out = c[0].y, S_OK;
  }
  HRESULT get_InsetBoxWidth(LONG unit, double* out)
  {
    GPOINT c[2];
    InsetCorners(unit, c);
    return *out = std::fabs(c[1].x - c[0].x), S_OK;
  }
  HRESULT get_InsetBoxHeight(LONG unit, double* out)
  {
    GPOINT c[2];
    InsetCorners(unit, c);
    return *out = std::fabs(c[0].y - c[1].y), S_OK;
  }
  void InsetsChanged()
  {
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
  }

  // ---- coordinates ----
  // Pairs of doubles converted in place from one coordinate unit to another;
  // a conversion that fails leaves the caller's array as it was.
  HRESULT ConvertCoordUnits(SAFEARRAY** vertices, LONG from, LONG to)
  {
    CurrentDocScope scope(m_plot, nullptr);
    SAFEARRAY* array = vertices ? *vertices : nullptr;
    if (!array)
      return S_FALSE;
    if (SafeArrayGetElemsize(array) != sizeof(double)) {
      SET_ERRLOC();
      ThrowError(5170, "double");
    }
    const uint32_t doubles = SafeArrayTotalCount(array);
    const int n = static_cast<int>(doubles / 2);
    if (n < 1)
      return S_FALSE;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
      return E_FAIL;
    auto* values = static_cast<double*>(data);
    std::vector<GPOINT> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      points[i] = {values[2 * i], values[2 * i + 1]};
    const bool ok = CoordUnitsToPagePoints(m_plot, from, points.data(), n) &&
                    PagePointsToCoordUnits(m_plot, to, points.data(), n);
    if (ok)
      for (int i = 0; i < n; ++i) {
        values[2 * i] = points[i].x;
        values[2 * i + 1] = points[i].y;
      }
    SafeArrayUnaccessData(array);
    if (!ok) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    return S_OK;
  }

  // ---- default formats: an edit changes the document (it is saved with it) ----
  void OnChildChanged(const void*, DWORD, int, BYTE) override { MarkModified(m_plot); }
  IDispatch* GetDispatch() override { return static_cast<IDispatch*>(this); }
  HRESULT get_DefaultLine(IDispatch** out)
  {
    return GetLineFormatObject(&m_plot->m_defLine, &m_plot->m_lineStyleTable, this, out, m_plot);
  }
  HRESULT get_DefaultFill(IDispatch** out)
  {
    return GetFillFormatObject(&m_plot->m_defFill, &m_plot->m_fillPatternTable, this, 0, out, m_plot);
  }
  HRESULT get_DefaultFont(IDispatch** out)
  {
    return GetFontFormatObject(&m_plot->m_defFont, &m_plot->m_fontTable, this, out, m_plot);
  }
  HRESULT get_DefaultSymbol(IDispatch** out)
  {
    return GetMarkerFormatObject(&m_plot->m_defMarker, &m_plot->m_fontTable, this, out, m_plot);
  }
  HRESULT get_DefaultNumericFormat(IDispatch** out)
  {
    return GetLabelFormatObject(&m_plot->m_defNumberFormat, this, out, m_plot);
  }

private:
  static constexpr WORD kHatchMapType = 1081;
  static constexpr WORD kDensityMapType = 1082;
  static constexpr WORD kPieMapType = 1083;
  static constexpr WORD kBarMapType = 1084;
  static constexpr WORD kLineGraphMapType = 1088;
  static constexpr WORD kCartogramMapType = 1092;
  CDocument* m_doc;
  CPlotDoc* m_plot; // null for a worksheet
};
} // namespace

namespace automation {

CDispatchBase* NewDocumentObject(CDocument* doc) { return new CAutoPlotDocument(doc); }

} // namespace automation
