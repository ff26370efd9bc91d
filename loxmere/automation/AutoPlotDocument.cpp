// The object of a map document: its identity, saving and closing, its
// layers, page setup and the rest of its members.
#include <algorithm>

#include "afx/DocView.h"
#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/ExportDriver.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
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
      t.Bind<&CAutoPlotDocument::get_DefaultLine>("DefaultLine", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_DefaultFill>("DefaultFill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_DefaultFont>("DefaultFont", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_DefaultSymbol>("DefaultSymbol", INVOKE_PROPERTYGET);
      // ---- map furniture (AutoFurniture.h) ----
      t.Bind<&CAutoPlotDocument::CreateGraticule>("CreateGraticule", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateMapCollar>("CreateMapCollar", INVOKE_FUNC);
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

  // ---- map furniture (AutoFurniture.h) ----
  HRESULT CreateGraticule(IDispatch** out) { return CreateGraticuleOf(m_plot, out); }
  HRESULT CreateMapCollar(VARIANT_BOOL inner, VARIANT_BOOL outer, IDispatch** out)
  {
    return CreateMapCollarOf(m_plot, inner, outer, out);
  }

private:
  static constexpr WORD kHatchMapType = 1081;
  CDocument* m_doc;
  CPlotDoc* m_plot; // null for a worksheet
};
} // namespace

namespace automation {

CDispatchBase* NewDocumentObject(CDocument* doc) { return new CAutoPlotDocument(doc); }

} // namespace automation
