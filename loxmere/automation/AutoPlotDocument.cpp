// The object of a map document: its identity, saving and closing, its
// layers, page setup and the rest of its members.
#include <algorithm>
#include <filesystem>
#include <cmath>
#include <strings.h>
#include <sys/stat.h>
#include <cstdio>
#include <vector>

#include "afx/DocView.h"
#include "afx/Frame.h"
#include "app/MainFrame.h"
#include "automation/AutoBase.h"
#include "automation/AutoWorksheet.h"
#include "automation/AutoFurniture.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/InsetList.h"
#include "document/LayerUndo.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "analysis/DataReport.h"
#include "analysis/DisperseDlg.h"
#include "analysis/linked/LinkedData.h"
#include "analysis/linked/SoftEdge.h"
#include "inspector/ObjectInfo.h"
#include "tools/MoveSizeTool.h"
#include "analysis/linked/DistFromSelObjDlg.h"
#include "attributes/Attributes.h"
#include "document/LayerList.h"
#include "calibration/TextLookupTable.h"
#include "link/ExpressionQuery.h"
#include "link/MapVariables.h"
#include "linkcommands/QueryMapData.h"
#include "maps/MapTypeProtocol.h"
#include "link/WorksheetLinks.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "data/Import.h"
#include "data/ImportCoordinates.h"
#include "exchange/MapClipboard.h"
#include "export/ExportDriver.h"
#include "export/PrintDialog.h"
#include "furniture/ScaleDlg.h"
#include "furniture/MapScale.h"
#include "maps/BarMapSheet.h"
#include "maps/CartogramMapDlg.h"
#include "maps/DotDensityDlg.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/ContourMapSheet.h"
#include "maps/FlowMap.h"
#include "maps/FlowMapDlg.h"
#include "maps/GradientMapSheet.h"
#include "maps/PieMapSheet.h"
#include "maps/PinLocations.h"
#include "maps/PinMapSheet.h"
#include "maps/PrismMapSheet.h"
#include "maps/SymbolMapSheet.h"
#include "maps/TerritoryMapSheet.h"
#include "mapsheets/VectorMapSheet.h"
#include "furniture/PostData.h"
#include "thematic/GridMapRecords.h"
#include "thematic/PostSettings.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SharedRecords.h"
#include "thematic/SymbolRecords.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "linkcommands/DataPage.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "panes/DataManagers.h"
#include "thematic/ClassedAreaRecords.h"

using namespace automation;

namespace {

// ---- Documents ----------------------------------------------------------------------------

// The object of a map document (IPlotDocument) or of a worksheet
// (IWksDocument): the members every document has, and a map document's own.
class CAutoPlotDocument final : public CAutoObject, public IAutomationOwner {
public:
  // These entries serve both kinds of document, so the methods named here may use m_doc but must
  // not touch m_plot, which is null for a worksheet. get_Type tests m_plot only for null.
  // "Application" and "Parent" are answered by the same method, since a document's parent is the
  // Application object.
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
    t.Bind<&CAutoPlotDocument::NewWindow>("NewWindow", INVOKE_FUNC);
  }
  // The empty local struct only serves as a separate type argument for TableOf, so the worksheet
  // table is not mixed up with the one built for CAutoPlotDocument. It holds the common entries
  // and nothing else, which keeps the map members out of a worksheet's reach.
  static const DispatchTable& WksTable()
  {
    struct WksDocumentTag {};
    return TableOf<WksDocumentTag>("IWksDocument", [](DispatchTable& t) { BindCommon(t); });
  }
  // A member that dereferences m_plot has to be bound in this table and not in BindCommon, because
  // the constructor selects this table just for documents that really are a CPlotDoc. That choice
  // is why the map members below use m_plot without a null test.
  static const DispatchTable& Table()
  {
    return TableOf<CAutoPlotDocument>("IPlotDocument", [](DispatchTable& t) {
      BindCommon(t);
      t.Bind<&CAutoPlotDocument::get_Layers>("Layers", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_PageSetup>("PageSetup", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_ActiveLayer>("ActiveLayer", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_ActiveShapes>("ActiveShapes", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::Import>("Import", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::Export>("Export", INVOKE_FUNC);
      // A property that can be read and written needs two entries under one name, told apart by
      // the invoke kind. With only the first, a client could read the property but not assign it.
      t.Bind<&CAutoPlotDocument::get_PageUnits>("PageUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_PageUnits>("PageUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::get_DistanceUnits>("DistanceUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_DistanceUnits>("DistanceUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::get_AreaUnits>("AreaUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_AreaUnits>("AreaUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::get_CoordDisplayUnits>("CoordDisplayUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_CoordDisplayUnits>("CoordDisplayUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::CreateHatchMap>("CreateHatchMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateBaseMap>("CreateBaseMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::Query>("Query", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::QueryWithinRange>("QueryWithinRange", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::QueryMapData>("QueryMapData", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateTextLookupTable>("CreateTextLookupTable", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::GeocodeAddress>("GeocodeAddress", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateStreetMap>("CreateStreetMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateStreetMap2>("CreateStreetMap2", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::AddToAddressAbbreviationList>("AddToAddressAbbreviationList", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::DeleteFromAddressAbbreviationList>("DeleteFromAddressAbbreviationList", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_AllLayersLeft>("AllLayersLeft", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_AllLayersTop>("AllLayersTop", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_AllLayersWidth>("AllLayersWidth", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_AllLayersHeight>("AllLayersHeight", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::MapReport>("MapReport", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::DispersePoints>("DispersePoints", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::AutoRearrangeText>("AutoRearrangeText", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateDensityMap>("CreateDensityMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePieMap>("CreatePieMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePieMap2>("CreatePieMap2", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateBarMap>("CreateBarMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateBarMap2>("CreateBarMap2", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateLineGraphMap>("CreateLineGraphMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateCartogramMap>("CreateCartogramMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateSymbolMap>("CreateSymbolMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePrismMap>("CreatePrismMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePinMap>("CreatePinMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateFlowMap>("CreateFlowMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateGradientMap>("CreateGradientMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateTerritoryMap>("CreateTerritoryMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateTerritoryMap2>("CreateTerritoryMap2", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateContourMap>("CreateContourMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateVectorMap>("CreateVectorMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePostMap>("CreatePostMap", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreatePostMap2>("CreatePostMap2", INVOKE_FUNC);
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
      t.Bind<&CAutoPlotDocument::GetInsetBoxShape>("GetInsetBoxShape", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_InsetBoxLeft>("InsetBoxLeft", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_InsetBoxTop>("InsetBoxTop", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_InsetBoxWidth>("InsetBoxWidth", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_InsetBoxHeight>("InsetBoxHeight", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::put_InsetBoxLeft>("InsetBoxLeft", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::put_InsetBoxTop>("InsetBoxTop", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::put_InsetBoxWidth>("InsetBoxWidth", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::put_InsetBoxHeight>("InsetBoxHeight", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPlotDocument::ConvertCoordUnits>("ConvertCoordUnits", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::PasteDocument>("PasteDocument", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CopyAllLayers>("CopyAllLayers", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::PrintOut>("PrintOut", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::SetObjectDataManagerType>("SetObjectDataManagerType", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::TabulatedDistance>("TabulatedDistance", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::TabulatedDistance2>("TabulatedDistance2", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateBackdrop>("CreateBackdrop", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::MoveSizeAllLayers>("MoveSizeAllLayers", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::SetMapLimits>("SetMapLimits", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::SetScale>("SetScale", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::SetScale2>("SetScale2", INVOKE_FUNC);
      // BindPane adds the get and put entries of one pane in a single call. The pane number is a
      // template argument, so each name gets its own pair of instantiated methods.
      BindPane<PaneLayer>(t, "ShowLayerManager");
      BindPane<PaneObject>(t, "ShowObjectPropertyManager");
      BindPane<PaneData>(t, "ShowObjectDataManager");
      BindPane<PaneCoord>(t, "ShowObjectCoordManager");
      BindPane<PaneTerritory>(t, "ShowTerritoryManager");
      BindPane<PaneInset>(t, "ShowInsetManager");
      // ---- map furniture (AutoFurniture.h) ----
      t.Bind<&CAutoPlotDocument::CreateGraticule>("CreateGraticule", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CreateMapCollar>("CreateMapCollar", INVOKE_FUNC);
      // ---- projections (AutoFurniture.h) ----
      t.Bind<&CAutoPlotDocument::CreateProjectionObject>("CreateProjectionObject", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::CopyDocProjection>("CopyDocProjection", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::ConvertProjection>("ConvertProjection", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::Calibrate>("Calibrate", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::ProjectDataFile>("ProjectDataFile", INVOKE_FUNC);
    });
  }
  // The kind of document is settled once, here. The base class is initialised before the members,
  // so m_plot has no value yet when the table is chosen, and the cast has to be made a second
  // time. A CPlotDoc gets the map table and a non-null m_plot; another document gets the worksheet
  // table and null.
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
  // The folder comes from the document's stored path and not from get_FullName's text, so a
  // document without a path answers an empty string. Both slash styles count as separators.
  HRESULT get_Path(BSTR* out)
  {
    std::string path = static_cast<const char*>(m_doc->GetPathName());
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // Removes separators left at the end of the folder, while the size test keeps a folder that is
    // a single separator. For "/maps//town.map" the last slash is at 6, the cut gives "/maps/" and
    // the loop leaves "/maps".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
      folder.pop_back();
    *out = folder;
    return S_OK;
  }
  // The answer is the inverse of the document's modified flag, the flag the changing members of
  // this class set through MarkModified.
  HRESULT get_Saved(VARIANT_BOOL* out)
  {
    *out = m_doc->IsModified() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  // The numbers are the ones AutomationHost::newDocument takes: 1 for a map document, 2 for a
  // worksheet.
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
  // The position counts from 1 in the host's order of open documents, maps and worksheets
  // together. The third document answers 3; one that is not in the list answers 0. The number can
  // change whenever an earlier document is closed, so it is no lasting identity.
  HRESULT get_Index(LONG* out)
  {
    auto docs = AllDocuments();
    auto it = std::find(docs.begin(), docs.end(), static_cast<CDocument*>(m_doc));
    *out = it == docs.end() ? 0 : static_cast<LONG>(it - docs.begin()) + 1;
    return S_OK;
  }
  // Save, SaveAs and Close share this. A host that installed no saveDocument counts as a failed
  // save, so Close with saving then leaves the document open instead of dropping its changes.
  bool SaveUnder(const std::string& path)
  {
    auto& h = GetAutomationHost();
    return h.saveDocument && h.saveDocument(m_doc, path.c_str());
  }
  // A failed save is told through the Boolean result, with the call itself still answering S_OK; a
  // client has to look at the result and not at the HRESULT.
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
  // saveChanges is 1 to save first, 2 to close without saving and 3 to ask the user. The result
  // starts as false and turns true only at the end, so a failed save, a cancelled question or a
  // missing askToSave hook returns S_OK with false and the document still open.
  HRESULT Close(LONG saveChanges, const BSTR& fileName, VARIANT_BOOL* out)
  {
    *out = VARIANT_FALSE;
    CheckNumericArgument(0, saveChanges, 4, 1, 3);
    std::string name = fileName.empty() ? GetDocumentFullName(m_doc) : fileName;
    auto& h = GetAutomationHost();
    if (saveChanges == 1 && !SaveUnder(name))
      return S_OK;
    // the user is asked (a modified document), under the name given
    if (saveChanges == 3) {
      // The name has to be set before the question, because askToSave receives only the document
      // and saves it itself when the user says yes. Without this line a file name passed to Close
      // would have no effect in the asking case.
      m_doc->SetPathName(name.c_str(), false);
      if (!h.askToSave || !h.askToSave(m_doc))
        return S_OK;
    }
    // Closing takes the document away, and this object belongs to it. Nothing after this call may
    // use m_doc or m_plot; only the caller's result is still written.
    if (h.closeDocument)
      h.closeDocument(m_doc);
    *out = VARIANT_TRUE;
    return S_OK;
  }
  // The frame of the document's first window becomes the active one.
  HRESULT Activate()
  {
    auto& h = GetAutomationHost();
    // Views come in the order their windows were made, so the first match is the document's first
    // window. A view whose frame is missing or is no CMDIChildWnd is passed over and the search
    // goes on; S_FALSE means no window could be activated.
    for (CView* v : AllViews())
      if (v->GetDocument() == m_doc) {
        if (auto* frame = h.viewFrame ? dynamic_cast<CMDIChildWnd*>(h.viewFrame(v)) : nullptr) {
          frame->MDIActivate();
          return S_OK;
        }
      }
    return S_FALSE;
  }
  // A further window on the document, made after its first window's frame
  // was activated; S_FALSE without a result when none could be made.
  HRESULT NewWindow(IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // A document without a window is refused before anything is made, because the host's newWindow
    // needs a document that has one already.
    bool viewed = false;
    for (CView* v : AllViews())
      viewed = viewed || v->GetDocument() == m_doc;
    if (!viewed) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    // The result is ignored on purpose of the flow: the document is known to have a view, and a
    // frame that could not be activated does not stop the new window from being asked for.
    Activate();
    auto& h = GetAutomationHost();
    CView* view = h.newWindow ? h.newWindow(m_doc) : nullptr;
    if (!view)
      return S_FALSE;
    // The view is looked up in the host's list again before it is wrapped, so a client is not
    // handed a window object for a view the host does not list. Such a view raises an error,
    // whereas no view at all gives S_FALSE above.
    auto views = AllViews();
    if (std::find(views.begin(), views.end(), view) == views.end()) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    *out = WindowObject(view);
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
    // ThrowError does not come back, so callers may use the returned layer without a null test.
    // Members that need an active layer should go through here to give the same error when there
    // is none.
    PlotLayer* layer = m_plot->GetActiveLayer();
    if (!layer) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return layer;
  }
  HRESULT get_ActiveLayer(IDispatch** out)
  {
    // The scope names this document as the one being worked on for the length of the call. Several
    // routines used by this class get no document as an argument, so members that reach them must
    // open the scope first and keep it until the work is done.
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
    // Import works on the active layer and asks for that layer again afterwards, so the object
    // returned is that of the layer active once the import is over. A missing active layer raises
    // its error before the file is touched.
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
    // extent is filled only when selectionOnly is set and something is selected; area then points
    // at it. With nothing selected area stays null, the same value as for an export without the
    // flag. extent has to live until ExportMapToFile returns.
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
    // The flag tells the first rectangle from later ones: out may hold no value yet on entry, so
    // the first is copied and the others are united with it. Bounds (0,0,10,10) and (5,5,20,30)
    // give (0,0,20,30). When the result is false out has not been written.
    bool any = false;
    CLayerList& list = m_plot->GetLayerList();
    // Walks every layer in the document's order, not just the active one. A layer without a
    // display list, or whose selected objects have empty bounds, adds nothing and does not count
    // as a selection.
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
  // Page units have two values, 1 and 2, checked before the cast to WORD so that a larger LONG
  // cannot be cut down into a value that looks valid.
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
    // The range is checked before the store. A zero that passes is replaced at once: with page
    // units 1 the field gets 1, otherwise 2. A later change of the page units therefore does not
    // alter a unit stored this way.
    CheckNumericArgument(0, value, 4, low, high);
    *field = static_cast<WORD>(value == 0 ? (m_plot->GetPageUnits() == 1 ? 1 : 2) : value);
    MarkModified(m_plot);
    return S_OK;
  }
  // The comma expression stores the value through out first and then yields S_OK as the return
  // value. The other one-line getters of this class are written the same way.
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
    // From here the order is fixed: the layer and its present map type are checked first, then
    // files are loaded, and only then is the dialog object built on the layer. A refused second
    // hatch map therefore leaves the layer as it was, with no file loaded.
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = Active();
    if (layer->GetMapType() == kHatchMapType) {
      SET_ERRLOC();
      ThrowError(5196);
    }
    LoadMapBoundaryAndData(layer, 0, boundaryFile, dataFile, dataTable, boundaryOptions);
    // The dialog object is used without being shown. InitFromLayer fills an edit copy from the
    // arguments, the copy is adjusted, and Apply puts it on the layer.
    CHatchMapDlg dialog(layer, &m_plot->GetFillPatternTable(), nullptr);
    // The number passed with a column is the place of the parameter in the member's list, counted
    // from 0, for use in an error: pidCol stands at 4 and varCol at 5. Adding or moving a
    // parameter means changing these numbers as well.
    const int pid = CheckColumnArgument(layer, 4, pidCol);
    const int var = CheckColumnArgument(layer, 5, varCol);
    // InitFromLayer reports failure here by a negative number, unlike the Boolean of several other
    // map sheets. A class count of zero or less stands for the default of 6, so it is not an
    // error.
    if (dialog.InitFromLayer(false, pid, var, numClasses > 0 ? numClasses : 6, noData == VARIANT_TRUE,
                             allOther == VARIANT_TRUE) < 0 ||
        !dialog.GetEditCopy()) {
      SET_ERRLOC();
      ThrowError(5208);
    }
    // the classes are computed, not taken from user limits
    dialog.GetEditCopy()->flags &= static_cast<BYTE>(~HATCH_USER_LIMITS);
    // Apply reads the edit copy, so the flag for user limits has to be cleared before this call. A
    // failure to set up gives 5208 and a failure to apply 5209, the pair used by the other map
    // kinds too.
    if (!dialog.Apply()) {
      SET_ERRLOC();
      ThrowError(5209);
    }
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    *out = MapObjectOfLayer(layer);
    return S_OK;
  }

  // The map document report in a report window, with the objects' standing
  // by their data when asked for.
  HRESULT MapReport(VARIANT_BOOL includeStanding)
  {
    // The report object gets no document when it is built or shown, which makes this scope the
    // only thing in the call that ties it to this document.
    CurrentDocScope scope(m_plot, nullptr);
    CDataReport report;
    report.ShowMapReport(includeStanding != VARIANT_FALSE);
    return S_OK;
  }

  // ---- spreading points and texts ----
  // The lead lines of both: style, width and arrows checked at the
  // positions given (the style's own position is not needed: 5175).
  void LeadLine(LONG color, const BSTR& style, double width, LONG startArrow, LONG endArrow, double arrowScale,
                int widthAt, LINEBUNDLE* line, LINEENDSTYLE* ends)
  {
    const int index = vkc::AsciiToLineStyle(style.c_str(), &m_plot->GetLineStyleTable());
    if (index == -1) {
      SET_ERRLOC();
      ThrowError(5175);
    }
    // Every check is done before InitLineBundle fills the bundle. A refused argument therefore
    // leaves the function with nothing for the caller to release, which matters because the
    // callers release the line only after their work has run.
    CheckPagePositionArgument(widthAt, width, 4, 0, 0.5, m_plot);
    CheckNumericArgument(widthAt + 1, startArrow, 4, 1, 5);
    CheckNumericArgument(widthAt + 2, endArrow, 4, 1, 5);
    CheckNumericArgument(widthAt + 3, arrowScale, 4, 0.0001, 100);
    InitLineBundle(line, static_cast<COLORREF>(color), index, PageUnitsToInternal(width));
    // Arrow styles are numbered from 1 outside and from 0 inside: 1 to 5 become 0 to 4. The range
    // check above keeps the value within a BYTE.
    ends->start = static_cast<BYTE>(startArrow - 1);
    ends->end = static_cast<BYTE>(endArrow - 1);
    ends->scale = arrowScale;
  }
  HRESULT DispersePoints(LONG method, VARIANT_BOOL selectedOnly, VARIANT_BOOL overlapped, double checkDist,
                         double distLimit, double distInc, LONG angleInc, VARIANT_BOOL useLead, VARIANT_BOOL leadAtBottom,
                         VARIANT_BOOL leadUsesPointColor, LONG leadColor, const BSTR& leadStyle, double leadWidth,
                         LONG startArrow, LONG endArrow, double arrowScale)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // The three distances are given in page units and checked as such, then turned into internal
    // units when the options are filled. Both steps are needed: the limits in the checks are page
    // lengths, the engine's fields are internal ones.
    CheckNumericArgument(0, method, 4, 1, 2);
    CheckPagePositionArgument(3, checkDist, 4, 0, 5, m_plot);
    CheckPagePositionArgument(4, distLimit, 4, 0.1, 10, m_plot);
    // the lower bound itself is too small a step
    CheckPagePositionArgument(5, distInc, 6, 0.1, 5, m_plot);
    DisperseOptions options;
    // The lead line is checked and built even when useLead is false, so a bad line style is
    // refused either way. The call comes after the other checks, since from here on the options
    // hold a bundle that must be released.
    LeadLine(leadColor, leadStyle, leadWidth, startArrow, endArrow, arrowScale, 12, &options.leadLine, &options.leadEnds);
    options.method = method - 1;
    options.checkingDistance = PageUnitsToInternal(checkDist);
    options.onlyOverlapped = overlapped == VARIANT_TRUE;
    options.angleIncrement = angleInc;
    options.distanceIncrement = PageUnitsToInternal(distInc);
    options.maximumDistance = PageUnitsToInternal(distLimit);
    options.selectedOnly = selectedOnly == VARIANT_TRUE;
    options.createLead = useLead == VARIANT_TRUE;
    options.leadAtBottom = leadAtBottom == VARIANT_TRUE;
    options.useEdgeColour = leadUsesPointColor == VARIANT_TRUE;
    // The leading colons pick the global function; without them the name would mean this member
    // itself. The options carry neither document nor layer, so the function depends on the scope
    // opened at the start.
    const bool done = ::DispersePoints(options);
    // The bundle is released before the result is looked at, so both the S_OK and the S_FALSE way
    // give it back.
    ReleaseLineBundle(&options.leadLine);
    if (done)
      MarkModified(m_plot);
    return done ? S_OK : S_FALSE;
  }
  HRESULT AutoRearrangeText(LONG method, VARIANT_BOOL okToOverlapPoint, VARIANT_BOOL selectedOnly, double distLimit,
                            double distInc, LONG angleInc, VARIANT_BOOL useLead, VARIANT_BOOL leadAtBottom,
                            VARIANT_BOOL leadUsesTextColor, LONG leadColor, const BSTR& leadStyle, double leadWidth,
                            LONG startArrow, LONG endArrow, double arrowScale)
  {
    // Runs as DispersePoints does, with three methods instead of two and no checking distance. The
    // parameter places in the checks differ for that reason: distLimit is at 3 and distInc at 4
    // here.
    CurrentDocScope scope(m_plot, nullptr);
    CheckNumericArgument(0, method, 4, 1, 3);
    CheckPagePositionArgument(3, distLimit, 4, 0.1, 10, m_plot);
    // The smallest step may lie anywhere above zero here, while DispersePoints asks for more than
    // 0.1. The check mode 6 leaves out the lower bound itself.
    CheckPagePositionArgument(4, distInc, 6, 0, 5, m_plot);
    RearrangeTextOptions options;
    LeadLine(leadColor, leadStyle, leadWidth, startArrow, endArrow, arrowScale, 11, &options.leadLine, &options.leadEnds);
    options.method = method - 1;
    options.okToOverlapPoints = okToOverlapPoint == VARIANT_TRUE;
    options.selectedOnly = selectedOnly == VARIANT_TRUE;
    options.maximumDistance = PageUnitsToInternal(distLimit);
    options.distanceIncrement = PageUnitsToInternal(distInc);
    options.angleIncrement = angleInc;
    options.createLead = useLead == VARIANT_TRUE;
    options.leadAtBottom = leadAtBottom == VARIANT_TRUE;
    options.useTextColour = leadUsesTextColor == VARIANT_TRUE;
    // The document is marked as modified only when the function reports that it did its work;
    // otherwise the client gets S_FALSE and the document's saved state stays as it was.
    const bool done = RearrangeOverlappingText(options);
    ReleaseLineBundle(&options.leadLine);
    if (done)
      MarkModified(m_plot);
    return done ? S_OK : S_FALSE;
  }

  // ---- queries ----
  // The layer a query works on: visible and unlocked (checked first), then
  // holding objects that can carry identifiers, and no prism map.
  PlotLayer* QueryLayer()
  {
    // Query and QueryWithinRange both start here. Because a returned layer is known to hold at
    // least one suitable object, callers may take its display list to be non-null.
    PlotLayer* layer = Active();
    if (!layer->IsVisible() || layer->IsLocked()) {
      SET_ERRLOC();
      ThrowError(5206);
    }
    bool identifiable = false;
    CDisplayList* list = layer->GetDisplayList();
    // The loop stops at the first object that fits, since one is enough. Kinds 0 to 2 and 4 to 8
    // qualify; kind 3 and those above 8 do not. A layer without a display list starts with a null
    // position and ends up refused.
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos && !identifiable;) {
      const int kind = list->GetNextObject(pos)->m_kind;
      identifiable = kind <= 2 || (kind >= 4 && kind <= 8);
    }
    // The prism map is tested together with the objects, so both give the same error. It is
    // refused even when its layer is full of suitable objects.
    if (!identifiable || layer->GetMapType() == kPrismMapType) {
      SET_ERRLOC();
      ThrowError(5093);
    }
    return layer;
  }
  // The style records of the actions that restyle (3) or place a symbol (7);
  // positions are those of the member's parameters.
  struct QueryStyles {
    // The three bundles are released by the destructor, so an error thrown halfway through the
    // checks frees what was built up to then. Copying is deleted because two copies would release
    // the same bundles twice.
    FILLBUNDLE fill;
    LINEBUNDLE line;
    MARKERBUNDLE marker;
    QueryStyles() = default;
    QueryStyles(const QueryStyles&) = delete;
    ~QueryStyles()
    {
      ReleaseFillBundle(&fill);
      ReleaseLineBundle(&line);
      ReleaseMarkerBundle(&marker);
    }
  };
  // Sets up the styles for Query, QueryMapData and QueryWithinRange. firstPosition is the place of
  // the line width in the caller's parameter list, and the other places are counted from it;
  // scaleShift is 1 for QueryMapData, which has one more parameter before the pattern scale.
  void BuildQueryStyles(QueryStyles& st, LONG action, LONG fillFg, LONG fillBg, VARIANT_BOOL transparent,
                        const BSTR& pattern, LONG lineColor, const BSTR& lineStyle, double lineWidth,
                        const BSTR& symbolSet, LONG symbolIndex, double symbolSize, LONG symbolFill, LONG symbolLine,
                        double patternScale, LONG coverMode, int firstPosition, int scaleShift = 0)
  {
    // All three bundles get their defaults first, whatever the action is. The destructor releases
    // each of them without asking, so none may still be without a value when a check below throws.
    InitDefaultFillBundle(&st.fill);
    InitDefaultLineBundle(&st.line);
    InitDefaultMarkerBundle(&st.marker);
    // positions of LineWidth, SymbolIndex, SymbolSize, FillPatternScale and
    // FillPatternCoverMode follow from the first (LineWidth)
    const int widthAt = firstPosition, indexAt = firstPosition + 2, sizeAt = firstPosition + 3,
              scaleAt = firstPosition + 6 + scaleShift, coverAt = firstPosition + 7 + scaleShift;
    // Only restyling looks at the fill and line arguments. For the other actions a bad pattern or
    // line style is not noticed, and the defaults set above stay in place. For Query the places
    // worked out here are 19, 21, 22, 25 and 26, and for QueryMapData 15, 17, 18, 22 and 23.
    if (action == 3) {
      const int patternIndex = vkc::AsciiToFillPattern(pattern.c_str(), &m_plot->GetFillPatternTable());
      if (patternIndex == vkc::BAD_PATTERN) {
        SET_ERRLOC();
        ThrowError(5176);
      }
      if (patternScale == 0) {
        SET_ERRLOC();
        // Zero is refused with a message of its own, which gets the parameter's place counted from
        // 1, whereas the check functions take it counted from 0. For Query scaleAt is 25 and the
        // message receives 26.
        ThrowError(5226, scaleAt + 1, 0.0);
      }
      CheckNumericArgument(coverAt, coverMode, 4, 1, 2);
      const int style = vkc::AsciiToLineStyle(lineStyle.c_str(), &m_plot->GetLineStyleTable());
      if (style == -1) {
        SET_ERRLOC();
        ThrowError(5175);
      }
      CheckPagePositionArgument(widthAt, lineWidth, 4, 0, 0.5, m_plot);
      InitFillBundle(&st.fill, static_cast<COLORREF>(fillFg), static_cast<COLORREF>(fillBg),
                     transparent == VARIANT_TRUE ? vkc::FILL_TRANSPARENT : vkc::FILL_OPAQUE, patternIndex,
                     static_cast<float>(patternScale), coverMode);
      InitLineBundle(&st.line, static_cast<COLORREF>(lineColor), style, PageUnitsToInternal(lineWidth));
    }
    // Restyling needs the symbol too, because points may be among the objects found. An unknown
    // symbol set is told by -2, not by the -1 of the line styles, so the two tests must not be
    // made alike.
    if (action == 3 || action == 7) {
      const int font = vkc::AsciiToMarkerFont(symbolSet.c_str(), &m_plot->GetFontTable());
      if (font == -2) {
        SET_ERRLOC();
        ThrowError(5177);
      }
      CheckNumericArgument(indexAt, symbolIndex, 2, 0, 0);
      CheckPagePositionArgument(sizeAt, symbolSize, 6, 0, 4, m_plot);
      InitMarkerBundle(&st.marker, font, symbolIndex, PageUnitsToInternal(symbolSize),
                       static_cast<COLORREF>(symbolFill), static_cast<COLORREF>(symbolLine));
    }
  }
  // The expression query of the Query command, without its dialog: an
  // empty expression takes every object of the kinds chosen.
  HRESULT Query(LONG verb, LONG region, const BSTR& expression, VARIANT_BOOL area, VARIANT_BOOL curve,
                VARIANT_BOOL point, VARIANT_BOOL rectangle, VARIANT_BOOL roundedRect, VARIANT_BOOL square,
                VARIANT_BOOL ellipse, VARIANT_BOOL circle, VARIANT_BOOL partially, VARIANT_BOOL allLayers,
                LONG fillFg, LONG fillBg, VARIANT_BOOL transparent, const BSTR& pattern, LONG lineColor,
                const BSTR& lineStyle, double lineWidth, const BSTR& symbolSet, LONG symbolIndex, double symbolSize,
                LONG symbolFill, LONG symbolLine, double patternScale, LONG coverMode, VARIANT_BOOL matchCase)
  {
    // The layer is examined before the codes are checked, so an unsuitable layer is reported even
    // when the arguments are wrong as well. The code checks then come before any style is built.
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = QueryLayer();
    // the engine takes these as codes: values outside their lists are refused
    CheckNumericArgument(0, verb, 4, 1, 7);
    CheckNumericArgument(1, region, 4, 1, 4);
    // The request further down keeps pointers into this object, so it has to stay alive until
    // RunExpressionQuery has returned. Its destructor also covers an error thrown by
    // BuildQueryStyles.
    QueryStyles styles;
    BuildQueryStyles(styles, verb, fillFg, fillBg, transparent, pattern, lineColor, lineStyle, lineWidth, symbolSet,
                     symbolIndex, symbolSize, symbolFill, symbolLine, patternScale, coverMode, 19);
    // The order of this array gives the bits of the mask and is not the order of the parameters:
    // point is bit 0, area bit 1, curve bit 2, up to circle at bit 7. Area and circle together
    // give 2 + 128 = 130.
    const VARIANT_BOOL kinds[] = {point, area, curve, rectangle, roundedRect, square, ellipse, circle};
    WORD mask = 0;
    for (int k = 0; k < 8; ++k)
      if (kinds[k] == VARIANT_TRUE)
        mask |= static_cast<WORD>(1u << k);
    // Three independent bits: 1 for objects only partly inside, 2 for all layers, 4 for matching
    // case. Partly inside with matching case gives 5. Only the exact value VARIANT_TRUE sets a
    // bit.
    WORD options = 0;
    if (partially == VARIANT_TRUE)
      options |= 1;
    if (allLayers == VARIANT_TRUE)
      options |= 2;
    if (matchCase == VARIANT_TRUE)
      options |= 4;
    QueryRequest request;
    request.layer = layer;
    request.expression = expression;
    // The engine counts actions and zones from 0, the automation interface from 1, so verb 3 is
    // passed as action 2. BuildQueryStyles works with the number as the client gave it, before
    // this step.
    request.action = verb - 1;
    request.kindMask = mask;
    request.zone = region - 1;
    request.options = options;
    // The expression is tested for being blank here and the answer handed over beside the text, so
    // a query without a condition is told apart from one with an expression.
    request.blankWhere = IsBlankWhere(expression.c_str());
    request.fill = &styles.fill;
    request.line = &styles.line;
    request.marker = &styles.marker;
    const bool done = RunExpressionQuery(request);
    // The views are redrawn before the result is answered, on the S_FALSE way as well.
    m_plot->InvalidateViews(nullptr);
    return done ? S_OK : S_FALSE;
  }

  // The Query Map Data command's query without its dialog: the objects whose
  // linked values lie nearest a statistic, a value, an object's value or the
  // n-th value of the map's variable.
  HRESULT QueryMapData(LONG action, LONG method, LONG variable, VARIANT_BOOL area, VARIANT_BOOL curve,
                       VARIANT_BOOL point, LONG count, double value, const BSTR& pid, LONG fillFg, LONG fillBg,
                       VARIANT_BOOL transparent, const BSTR& pattern, LONG lineColor, const BSTR& lineStyle,
                       double lineWidth, const BSTR& symbolSet, LONG symbolIndex, double symbolSize, LONG symbolFill,
                       LONG symbolLine, LONG nth, double patternScale, LONG coverMode)
  {
    // Unlike Query this needs a thematic map with linked data, so the layer is examined here and
    // not by QueryLayer. Visible and unlocked is tested first, then the worksheet, the map record
    // and the map type.
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = Active();
    if (!layer->IsVisible() || layer->IsLocked()) {
      SET_ERRLOC();
      ThrowError(5206);
    }
    const int type = layer->GetMapType();
    if (!layer->GetLinkedWorksheet() || !layer->GetMapTypeData() || type == kBaseMapType || type == kPrismMapType) {
      SET_ERRLOC();
      ThrowError(5093);
    }
    CheckNumericArgument(0, action, 4, 1, 7);
    CheckNumericArgument(1, method, 4, 1, 9);
    QueryStyles styles;
    // The line width is parameter 15, counted from 0. The last argument, 1, allows for nth, which
    // stands between the symbol colours and the pattern scale and moves the places of the scale
    // and the cover mode up by one.
    BuildQueryStyles(styles, action, fillFg, fillBg, transparent, pattern, lineColor, lineStyle, lineWidth, symbolSet,
                     symbolIndex, symbolSize, symbolFill, symbolLine, patternScale, coverMode, 15, 1);
    // the kinds the map type takes
    WORD kinds = 0;
    // Some map types fix the kind of object and ignore the three flags: density maps and
    // cartograms take areas (2), pin maps points (1), flow maps curves (4). The others add up the
    // flags, so point and curve give 1 + 4 = 5.
    if (type == kDensityMapType || type == kCartogramMapType)
      kinds = 2;
    else if (type == kPinMapType)
      kinds = 1;
    else if (type == kFlowMapType)
      kinds = 4;
    else if (type >= kHatchMapType && type <= kVectorMapType)
      kinds = static_cast<WORD>((point == VARIANT_TRUE ? 1 : 0) | (area == VARIANT_TRUE ? 2 : 0) |
                                (curve == VARIANT_TRUE ? 4 : 0));
    QueryMapDataRequest request;
    request.layer = layer;
    request.action = action - 1;
    request.method = method - 1;
    request.count = count;
    request.reference = value;
    request.pid = pid;
    // nth counts from 1 and the rank from 0, so the first value has rank 0. reference starts as
    // the client's value and is replaced further down when the method compares with an object's
    // own value.
    request.rank = nth - 1;
    request.kindMask = kinds;
    request.fill = &styles.fill;
    request.line = &styles.line;
    request.marker = &styles.marker;
    // This combination runs with an empty set of values and returns before the worksheet is looked
    // at, so it works without a readable data range or a valid variable number.
    if (action == 2 && count == 0) {
      const bool done = QueryNearestObjects(request, MapDataValues());
      return done ? S_OK : S_FALSE;
    }
    // The last row starts at -1 so that an untouched result reads as an empty range. A sheet with
    // fewer than two used rows has nothing to compare and ends the call quietly with S_OK.
    int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
    if (!GetUsedExtent(layer->m_pWorksheet, &firstRow, &firstCol, &lastRow, &lastCol) || firstRow >= lastRow)
      return S_OK;
    // the variable: one of several for pie, bar and territory maps
    const std::vector<int> columns = MapVariableColumns(layer);
    // The variable number counts from 1 and is tested against the number of columns before it is
    // used as an index, so with three columns 1 to 3 are taken and 3 means columns[2]. Map types
    // with a single variable use the first column whatever number was given; the plain variable -
    // 1 stays only if the map names no column.
    int column = static_cast<int>(variable) - 1;
    if (type == kPieMapType || type == kBarMapType || type == kTerritoryMapType) {
      CheckNumericArgument(2, variable, 4, 1, static_cast<double>(columns.size()));
      column = columns[static_cast<size_t>(variable - 1)];
    } else if (type >= kHatchMapType && type <= kVectorMapType && !columns.empty()) {
      column = columns[0];
    }
    if (type == kFlowMapType && method == 8)
      if (auto* flow = dynamic_cast<const FlowMapData*>(layer->GetMapTypeData()); flow && flow->flowMethod == 1) {
        SET_ERRLOC();
        ThrowError(5187);
      }
    MapDataValues values;
    // The outcome is kept and not acted on yet, because for method 8 a missing object or value is
    // to be reported by its own error before a failed gathering is answered with S_FALSE.
    const bool gathered = GetMapDataValues(layer, column, &values);
    if (method == 8) {
      // the value linked to the object of that identifier
      const DisplayObject* object = layer->GetDisplayList()->FindByPID(pid.c_str(), -1);
      // The search is by the object itself, not by its identifier text. The lambda also tests the
      // pointer, so an unknown identifier finds no record and leads to the error below, which
      // names the column by its caption.
      const auto it = std::find_if(values.records.begin(), values.records.end(),
                                   [&](const ObjectValueRecord& r) { return object && r.object == object; });
      if (!object || it == values.records.end()) {
        const std::string caption = MakeLayerValueSource(layer, layer->m_idColumn, column)->GetColumnCaption();
        SET_ERRLOC();
        ThrowError(5021, caption.c_str());
      }
      request.reference = it->value;
    }
    if (!gathered)
      return S_FALSE;
    const bool done = QueryNearestObjects(request, values);
    m_plot->InvalidateViews(nullptr);
    return done ? S_OK : S_FALSE;
  }

  // ---- the text look-up table ----
  HRESULT CreateTextLookupTable(LONG unit, VARIANT_BOOL allLayers, VARIANT_BOOL visibleOnly, VARIANT_BOOL quote,
                                VARIANT_BOOL split)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // Zero stands for the page units and is replaced by the unit they have at this moment, 1 or 2,
    // before the report is written. The document's own unit fields are not changed.
    CheckNumericArgument(0, unit, 4, 0, 16);
    if (unit == 0)
      unit = m_plot->m_pageUnits == 1 ? 1 : 2;
    WriteTextLookupTableReport(static_cast<int>(unit), allLayers == VARIANT_TRUE, visibleOnly == VARIANT_TRUE,
                               quote == VARIANT_TRUE, split == VARIANT_TRUE);
    return S_OK;
  }

  // The objects within a ground distance (the document's distance unit) of
  // the one selected object of the active layer.
  HRESULT QueryWithinRange(LONG action, double radius, VARIANT_BOOL area, VARIANT_BOOL curve, VARIANT_BOOL point,
                           VARIANT_BOOL rectangle, VARIANT_BOOL roundedRect, VARIANT_BOOL square, VARIANT_BOOL ellipse,
                           VARIANT_BOOL circle, VARIANT_BOOL partially, VARIANT_BOOL allLayers, LONG fillFg,
                           LONG fillBg, VARIANT_BOOL transparent, const BSTR& pattern, LONG lineColor,
                           const BSTR& lineStyle, double lineWidth, const BSTR& symbolSet, LONG symbolIndex,
                           double symbolSize, LONG symbolFill, LONG symbolLine, double patternScale, LONG coverMode)
  {
    // QueryLayer has found a suitable object on this layer before it returns, so the display list
    // used below exists.
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = QueryLayer();
    // exactly one selected object, of a kind that carries identifiers
    int selected = 0;
    bool identifiable = false;
    CDisplayList* list = layer->GetDisplayList();
    // Goes through the whole list to count the selection and does not stop at the first hit.
    // identifiable describes the last selected object met, which is enough because the test after
    // the loop also demands that there is exactly one.
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected()) {
        ++selected;
        identifiable = o->m_kind <= 2 || (o->m_kind >= 4 && o->m_kind <= 8);
      }
    }
    if (selected != 1 || !identifiable) {
      SET_ERRLOC();
      ThrowError(5093);
    }
    CheckNumericArgument(0, action, 4, 1, 7);
    CheckNumericArgument(1, radius, 3, 0, 0);
    QueryStyles styles;
    BuildQueryStyles(styles, action, fillFg, fillBg, transparent, pattern, lineColor, lineStyle, lineWidth, symbolSet,
                     symbolIndex, symbolSize, symbolFill, symbolLine, patternScale, coverMode, 18);
    // The same bit order as in Query: point 1, area 2, curve 4, up to circle 128. The two arrays
    // have to stay alike as long as both engines read the mask in the same way.
    const VARIANT_BOOL kinds[] = {point, area, curve, rectangle, roundedRect, square, ellipse, circle};
    QueryRangeArgs args;
    args.action = action - 1;
    args.typeMask = 0;
    for (int k = 0; k < 8; ++k)
      if (kinds[k] == VARIANT_TRUE)
        args.typeMask |= static_cast<WORD>(1u << k);
    args.flags = static_cast<WORD>((partially == VARIANT_TRUE ? 1 : 0) | (allLayers == VARIANT_TRUE ? 2 : 0));
    args.distance = radius;
    args.fill = &styles.fill;
    args.line = &styles.line;
    args.marker = &styles.marker;
    // The arguments hold neither the document nor the selected object, so the engine relies on the
    // current document and on the selection that was counted above.
    const bool done = QueryObjectsWithinDistance(args);
    m_plot->InvalidateViews(nullptr);
    return done ? S_OK : S_FALSE;
  }

  // ---- geocoding ----
  // The addresses of the active layer's worksheet to longitudes, latitudes
  // and result texts; output columns 0 go after the last used column.
  // Negative columns are refused, outputs included.
  HRESULT GeocodeAddress(LONG format, const BSTR& root, VARIANT_BOOL closest, VARIANT_BOOL zipCentroid,
                         VARIANT_BOOL labelFirstRow, LONG addressCol, VARIANT_BOOL separate, VARIANT_BOOL address2,
                         LONG address2Col, LONG cityCol, LONG stateCol, LONG zipCol, LONG lonCol, LONG latCol,
                         VARIANT_BOOL resultText, LONG resultCol)
  {
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = Active();
    // The number of used columns is needed for the default output columns, so a layer without a
    // worksheet, or with an empty one, is refused at the start.
    const int used = layer->GetLinkedWorksheet() ? UsedColumnCount(layer) : 0;
    if (used < 1) {
      SET_ERRLOC();
      ThrowError(5057);
    }
    GeocodeRun run;
    // Which columns are checked depends on the flags: city, state and zip only when the address is
    // in separate columns, the second address only when it is used as well. Column numbers that
    // are not needed are ignored, even wrong ones.
    run.addressColumn = CheckColumnArgument(layer, 5, addressCol);
    run.separateColumns = separate == VARIANT_TRUE;
    run.secondAddressUsed = address2 == VARIANT_TRUE;
    if (run.separateColumns) {
      if (run.secondAddressUsed)
        run.secondAddressColumn = CheckColumnArgument(layer, 8, address2Col);
      run.cityColumn = CheckColumnArgument(layer, 9, cityCol);
      run.stateColumn = CheckColumnArgument(layer, 10, stateCol);
      run.zipColumn = CheckColumnArgument(layer, 11, zipCol);
    }
    CheckNumericArgument(12, lonCol, 2, 0, 0);
    CheckNumericArgument(13, latCol, 2, 0, 0);
    run.writeResultText = resultText == VARIANT_TRUE;
    if (run.writeResultText)
      CheckNumericArgument(15, resultCol, 2, 0, 0);
    // The defaults are counted from the last used column by a fixed step each. With 5 used columns
    // last is 4, and the outputs go to indexes 5, 6 and 7, the sheet's columns 6 to 8. Giving only
    // the longitude column does not move the latitude: it still goes to index 6.
    const int last = used - 1;
    run.longitudeColumn = lonCol > 0 ? lonCol - 1 : last + 1;
    run.latitudeColumn = latCol > 0 ? latCol - 1 : last + 2;
    run.resultColumn = resultCol > 0 ? resultCol - 1 : last + 3;
    // An unknown format is answered with S_FALSE and raises no error. The test stands after the
    // column checks, so wrong columns are reported first.
    if (format < 1 || format > 3)
      return S_FALSE;
    run.sourceType = format - 1;
    run.dataFolder = root;
    run.labelFirstRow = labelFirstRow == VARIANT_TRUE;
    run.closestMatch = closest == VARIANT_TRUE;
    run.zipCentroidFallback = zipCentroid == VARIANT_TRUE;
    // The runner is installed from outside through SetGeocodeRunner. Until that has happened the
    // call answers E_NOTIMPL and the worksheet is not changed.
    GeocodeRunner runner = GetGeocodeRunner();
    if (!runner)
      return E_NOTIMPL;
    const bool done = runner(layer, run);
    MarkModified(m_plot);
    return done ? S_OK : S_FALSE;
  }

  // A street map from a county street file; the identifier fields' choices
  // are the numbers given less one, anything outside the choices none. A
  // subset that names nothing, and a build that failed, answer S_FALSE.
  HRESULT CreateStreetMap(const BSTR& file, VARIANT_BOOL append, LONG pid, LONG sid, LONG attrib1, LONG attrib2,
                          LONG hyperlink, VARIANT_BOOL subset, SAFEARRAY* names, VARIANT_BOOL byTown)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // Called only for its check: it raises the error when the document has no active layer. The
    // run itself carries no layer, and the hook finds its target through the current document.
    Active();
    StreetMapRun run;
    run.file = file;
    run.append = append == VARIANT_TRUE;
    // Choices 1 to 7 are stored as 0 to 6, and anything else as 6. So 3 becomes 2, while 7, 0 and
    // 9 all become 6, the code for no field.
    const LONG given[5] = {pid, sid, attrib1, attrib2, hyperlink};
    for (int i = 0; i < 5; ++i)
      run.choices[i] = given[i] >= 1 && given[i] <= 7 ? static_cast<int>(given[i] - 1) : 6;
    run.subset = subset == VARIANT_TRUE;
    run.byTown = byTown == VARIANT_TRUE;
    // The names are read only when a subset is asked for. A missing or empty array then answers
    // S_FALSE before the hook runs, so a subset of nothing does not turn into a map of everything.
    if (run.subset) {
      if (!names || SafeArrayTotalCount(names) == 0)
        return S_FALSE;
      SafeArrayToStrings(names, &run.names);
    }
    const GeocodingHooks& hooks = GetGeocodingHooks();
    if (!hooks.buildStreetMap)
      return E_NOTIMPL;
    const bool built = hooks.buildStreetMap(run);
    m_plot->InvalidateViews(nullptr);
    if (built)
      MarkModified(m_plot);
    return built ? S_OK : S_FALSE;
  }
  HRESULT CreateStreetMap2(const BSTR& file, VARIANT_BOOL append, LONG pid, LONG sid, LONG attrib1, LONG attrib2,
                           LONG hyperlink, VARIANT_BOOL subset, SAFEARRAY** names, VARIANT_BOOL byTown)
  {
    // The forms ending in 2 take the array by reference, as some clients pass it, and differ in
    // nothing else. A null reference becomes a null array, which the first form then treats as no
    // names.
    return CreateStreetMap(file, append, pid, sid, attrib1, attrib2, hyperlink, subset, names ? *names : nullptr,
                           byTown);
  }
  // The address abbreviation lists of "STREET.ABB", edited and written back.
  HRESULT EditAbbreviations(bool add, VARIANT_BOOL pair, const BSTR& original, const BSTR& substitution,
                            VARIANT_BOOL removal, const BSTR& removalText, VARIANT_BOOL truncation,
                            const BSTR& truncationText)
  {
    // The three parts of the edit are passed on with their flags, and the hook gets the texts of
    // parts not asked for too. No document scope is opened because nothing here uses m_plot; add
    // tells the two public members apart.
    AbbreviationEdit edit;
    edit.pair = pair == VARIANT_TRUE;
    edit.original = original;
    edit.substitution = substitution;
    edit.removal = removal == VARIANT_TRUE;
    edit.removalText = removalText;
    edit.truncation = truncation == VARIANT_TRUE;
    edit.truncationText = truncationText;
    const GeocodingHooks& hooks = GetGeocodingHooks();
    if (!hooks.editAbbreviations)
      return E_NOTIMPL;
    return hooks.editAbbreviations(add, edit) ? S_OK : S_FALSE;
  }
  HRESULT AddToAddressAbbreviationList(VARIANT_BOOL pair, const BSTR& original, const BSTR& substitution,
                                       VARIANT_BOOL removal, const BSTR& removalText, VARIANT_BOOL truncation,
                                       const BSTR& truncationText)
  {
    return EditAbbreviations(true, pair, original, substitution, removal, removalText, truncation, truncationText);
  }
  HRESULT DeleteFromAddressAbbreviationList(VARIANT_BOOL pair, const BSTR& original, const BSTR& substitution,
                                            VARIANT_BOOL removal, const BSTR& removalText, VARIANT_BOOL truncation,
                                            const BSTR& truncationText)
  {
    return EditAbbreviations(false, pair, original, substitution, removal, removalText, truncation, truncationText);
  }

  // ---- all layers together ----
  // The bounds of everything the layers draw.
  double AllLayersMeasure(LONG unit, int which)
  {
    // The bounds are computed anew for every call, since m_mapFrame.bounds holds the result of the
    // last computation and objects may have changed since. Reading left, top, width and height
    // therefore computes them four times.
    CurrentDocScope scope(m_plot, nullptr);
    m_plot->ComputeBounds(false, false, false, true, true, true, false, true);
    return PageRectMeasure(m_plot->m_mapFrame.bounds, unit, which);
  }
  HRESULT get_AllLayersLeft(LONG unit, double* out) { return *out = AllLayersMeasure(unit, kLeft), S_OK; }
  HRESULT get_AllLayersTop(LONG unit, double* out) { return *out = AllLayersMeasure(unit, kTop), S_OK; }
  HRESULT get_AllLayersWidth(LONG unit, double* out) { return *out = AllLayersMeasure(unit, kWidth), S_OK; }
  HRESULT get_AllLayersHeight(LONG unit, double* out) { return *out = AllLayersMeasure(unit, kHeight), S_OK; }

  // The active layer becomes a base map (a thematic one loses its map), then
  // takes the file's boundaries when one is given; a base map given nothing
  // to load is refused.
  HRESULT CreateBaseMap(const BSTR& fileName, const BSTR& options, VARIANT_BOOL append, IDispatch** out)
  {
    *out = nullptr;
    CurrentDocScope scope(m_plot, nullptr);
    std::error_code ec;
    // The file is looked for before the layer is touched, so a wrong name does not cost a thematic
    // layer its map. The error_code form of exists reports trouble without throwing an exception
    // of its own.
    if (!fileName.empty() && !std::filesystem::exists(fileName, ec)) {
      SET_ERRLOC();
      ThrowError(5015, fileName.c_str());
    }
    PlotLayer* layer = Active();
    // The type is remembered from before the change. There are three useful cases: a thematic
    // layer without a file is only turned into a base map, a base map with a file only imports,
    // and a thematic layer with a file does both in this order.
    const bool wasBase = layer->GetMapType() == kBaseMapType;
    if (fileName.empty() && wasBase) {
      SET_ERRLOC();
      ThrowError(5016, "");
    }
    if (!wasBase && !CreateOrEditMapLayer(layer, kBaseMapType, false, nullptr)) {
      SET_ERRLOC();
      ThrowError(5016, fileName.c_str());
    }
    if (!fileName.empty())
      ImportInto(layer, fileName, options, append == VARIANT_TRUE);
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    *out = LayerObject(layer);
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
    // Loading comes before body because the sheets and the column checks in it work on the layer's
    // linked worksheet. Column numbers thus refer to the data file just given, when there is one.
    LoadMapBoundaryAndData(layer, need, boundaryFile, dataFile, dataTable, boundaryOptions);
    body(layer);
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    *out = MapObjectOfLayer(layer);
    return S_OK;
  }
  // Turns a failed step into the error with the given number and does not return then. Callers
  // pass the negated result of a step, so Unable(!sheet.Apply(), 5209) goes on only when Apply
  // succeeded.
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
    // Each element is checked against the layer's worksheet, so the data has to be loaded before
    // this is called. Errors name parameter 0, the place of the array in the members that take
    // one. Order and repeated columns are kept as given.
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
    // A density map asks for areas, need 1, and not just for any boundary objects. The parameter
    // places 4 and 5 are those of pidCol and varCol in the member's list.
    return CreateMap(kDensityMapType, 5197, 1, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CDensityMapDlg dialog(layer, &m_plot->GetFontTable(), nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       Unable(!dialog.InitFromLayer(false, pid, var), 5208);
                       Unable(!dialog.Apply(), 5209);
                     });
  }
  // Shared by pie and bar maps, which differ in their sheet class, type and message. The array is
  // the first parameter of these members, which moves pidCol to place 5, one further than in the
  // maps of a single variable.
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
    // Only the array's extra level of reference is taken off here; checks and errors are those of
    // the first form.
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
                       // The sheet is loaded with its defaults first and the columns are set on
                       // its data page afterwards, so the load cannot overwrite them. The range is
                       // computed last, from the new columns and with the user limits switched
                       // off.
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
    // Like the density map it needs areas and runs through a dialog object that is not shown, with
    // the columns handed straight to InitFromLayer.
    return CreateMap(kCartogramMapType, 5255, 1, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CCartogramMapDlg dialog(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       Unable(!dialog.InitFromLayer(false, pid, var), 5208);
                       Unable(!dialog.Apply(), 5209);
                     });
  }

  HRESULT CreateSymbolMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                          const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateMap(kSymbolMapType, 5200, 0, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CSymbolMapSheet sheet(layer, &m_plot->GetFontTable(), nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       // The second half of the test guards the next statement, which writes
                       // through the edit copy. Both failures give the same error.
                       Unable(!sheet.InitFromLayer(pid, var) || !sheet.GetEditCopy(), 5208);
                       // the size range is computed, not taken from user limits
                       sheet.GetEditCopy()->variable.options &= static_cast<WORD>(~VAR_USER_LIMITS);
                       Unable(!sheet.Apply(), 5209);
                     });
  }
  HRESULT CreatePrismMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                         const BSTR& boundaryOptions, LONG colorMethod, LONG pidCol, LONG varCol, LONG colorVarCol,
                         IDispatch** out)
  {
    // Checked ahead of CreateMap, so a wrong colour method is refused before files are loaded or
    // the layer is looked at. Inside, the sheet gets the method counted from 0.
    CheckNumericArgument(4, colorMethod, 4, 1, 3);
    return CreateMap(kPrismMapType, 5201, 1, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CPrismMapSheet sheet(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 5, pidCol);
                       const int var = CheckColumnArgument(layer, 6, varCol);
                       const int colorVar = CheckColumnArgument(layer, 7, colorVarCol);
                       // Three columns are passed: identifier, height variable and colour
                       // variable, from the parameter places 5, 6 and 7. The colour column is
                       // checked for every colour method.
                       Unable(!sheet.InitFromLayer(colorMethod - 1, pid, var, colorVar) || !sheet.GetEditCopy(), 5208);
                       sheet.GetEditCopy()->variable.options &= static_cast<WORD>(~VAR_USER_LIMITS);
                       Unable(!sheet.Apply(), 5209);
                     });
  }
  HRESULT CreateFlowMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                        const BSTR& boundaryOptions, LONG flowMethod, LONG pidCol, LONG endPidCol, LONG varCol,
                        IDispatch** out)
  {
    // The flow method decides which objects the layer must hold, so it is checked before CreateMap
    // is given that need: method 1 asks for curves (2), method 2 for boundary objects of any sort
    // (0).
    CheckNumericArgument(4, flowMethod, 4, 1, 2);
    // overlaying a curve needs curves; connecting the ends any boundary objects
    return CreateMap(kFlowMapType, 5204, flowMethod == 1 ? 2 : 0, boundaryFile, dataFile, dataTable, boundaryOptions,
                     out, [&](PlotLayer* layer) {
                       CFlowMapDlg dialog(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 5, pidCol);
                       // Only method 2 has a second end; for method 1 the column is passed as -1
                       // and the client's number is not even checked.
                       const int endPid = flowMethod == 2 ? CheckColumnArgument(layer, 6, endPidCol) : -1;
                       const int var = CheckColumnArgument(layer, 7, varCol);
                       Unable(dialog.InitFromLayer(false, flowMethod - 1, pid, endPid, var) < 0 || !dialog.GetEditCopy(),
                              5208);
                       dialog.GetEditCopy()->flags &= static_cast<BYTE>(~FLOW_USER_LIMITS);
                       Unable(!dialog.Apply(), 5209);
                     });
  }
  // The contour and gradient sheets: the columns of the new map given to the
  // sheet before it loads.
  template <class Sheet>
  HRESULT CreateGriddedMap(WORD type, int existsMessage, const BSTR& boundaryFile, const BSTR& dataFile,
                           const BSTR& dataTable, const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateMap(type, existsMessage, 0, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       Sheet sheet(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       // The columns have to be given before InitFromLayer, which takes no
                       // arguments here and works from what the sheet holds already. Set
                       // afterwards they would come too late for the data it loads.
                       sheet.SetNewMapColumns(pid, var);
                       Unable(!sheet.InitFromLayer() || !sheet.GetEditCopy(), 5208);
                       sheet.GetEditCopy()->variable.options &= static_cast<WORD>(~VAR_USER_LIMITS);
                       Unable(!sheet.Apply(), 5209);
                     });
  }
  HRESULT CreateGradientMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                            const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateGriddedMap<CGradientMapSheet>(kGradientMapType, 5231, boundaryFile, dataFile, dataTable,
                                               boundaryOptions, pidCol, varCol, out);
  }
  HRESULT CreateContourMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                           const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateGriddedMap<CContourMapSheet>(kContourMapType, 5271, boundaryFile, dataFile, dataTable,
                                              boundaryOptions, pidCol, varCol, out);
  }
  HRESULT CreateVectorMap(const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                          const BSTR& boundaryOptions, LONG pidCol, LONG varCol, IDispatch** out)
  {
    return CreateMap(kVectorMapType, 5272, 0, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CVectorMapSheet sheet(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 4, pidCol);
                       const int var = CheckColumnArgument(layer, 5, varCol);
                       // The steps build on each other: load the sheet, put the columns and flags
                       // on its data page, pass them on with OnDataPageChange, read the grid data
                       // with them, then apply. LoadGridData before the change was handed over
                       // would not see the new columns.
                       Unable(!sheet.InitFromLayer(true) || !sheet.Edit(), 5208);
                       // the Data page's choices, as the page hands them over
                       if (pid >= 0)
                         sheet.DataPage().m_idColumn = pid;
                       // A negative index means that no column was given. The page then keeps the
                       // column it got when the sheet was loaded.
                       if (var >= 0)
                         sheet.DataPage().m_valueColumn = var;
                       sheet.DataPage().m_flags &= static_cast<WORD>(~DPF_USER_LIMITS);
                       sheet.OnDataPageChange(1);
                       Unable(!sheet.LoadGridData(true), 5208);
                       Unable(!sheet.Apply(), 5209);
                     });
  }
  HRESULT CreateTerritoryMap(SAFEARRAY* cols, const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                             const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    return CreateMap(kTerritoryMapType, 5244, 0, boundaryFile, dataFile, dataTable, boundaryOptions, out,
                     [&](PlotLayer* layer) {
                       CTerritoryMapSheet sheet(layer, nullptr);
                       const int pid = CheckColumnArgument(layer, 5, pidCol);
                       const std::vector<int> columns = ColumnList(layer, cols);
                       // The territory sheet takes a pointer and a count instead of the vector
                       // itself, so columns has to stay alive and unchanged during the call.
                       Unable(!sheet.InitFromLayer(pid, columns.data(), static_cast<int>(columns.size())), 5208);
                       Unable(!sheet.Apply(), 5209);
                     });
  }
  HRESULT CreateTerritoryMap2(SAFEARRAY** cols, const BSTR& boundaryFile, const BSTR& dataFile,
                              const BSTR& dataTable, const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    return CreateTerritoryMap(cols ? *cols : nullptr, boundaryFile, dataFile, dataTable, boundaryOptions, pidCol, out);
  }
  // Posted data stands beside any map kind: a layer that posts already is
  // refused. PIDCol 0 keeps the layer's ID column.
  HRESULT CreatePostMap(SAFEARRAY* cols, const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                        const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    *out = nullptr;
    // Does not go through CreateMap, since the layer's map type plays no part: what is tested is
    // the slot of the post settings. The order of the steps is otherwise the same, first the
    // refusal, then the files, then the columns.
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = Active();
    if (*layer->PostSettingsSlot()) {
      SET_ERRLOC();
      ThrowError(5205);
    }
    LoadMapBoundaryAndData(layer, 0, boundaryFile, dataFile, dataTable, boundaryOptions);
    CPostDlg dialog(layer, nullptr);
    const int pid = CheckColumnArgument(layer, 5, pidCol);
    const std::vector<int> columns = ColumnList(layer, cols);
    // Columns that resolved to a negative index are dropped. If none is left, LoadDefaults is not
    // called, made stays null and the call ends with error 5208.
    std::vector<WORD> given;
    for (int c : columns)
      if (c >= 0)
        given.push_back(static_cast<WORD>(c));
    dialog.pidColumn = pid >= 0 ? pid : layer->m_idColumn;
    PostSettings* made =
        given.empty() ? nullptr : dialog.LoadDefaults(nullptr, given.data(), static_cast<int>(given.size()));
    Unable(!made, 5208);
    dialog.SetWorking(made);
    // The transaction is ended with the outcome before Unable may throw, so it does not stay open
    // when saving fails. Moving the check in front of EndTransaction would break that.
    dialog.BeginPostTransaction();
    const bool done = dialog.SaveDefaults();
    dialog.EndTransaction(done);
    Unable(!done, 5209);
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    // The settings are read from the slot again, because the saved ones and not the dialog's
    // working copy own the automation object. The added reference belongs to the caller; without
    // an object the result stays null and the call still succeeds.
    PostSettings* settings = *layer->PostSettingsSlot();
    IPostDataAutomationObject* object = settings ? settings->GetAutomationObject(layer) : nullptr;
    if (auto* d = object ? dynamic_cast<IDispatch*>(object) : nullptr) {
      d->AddRef();
      *out = d;
    }
    return S_OK;
  }
  HRESULT CreatePostMap2(SAFEARRAY** cols, const BSTR& boundaryFile, const BSTR& dataFile, const BSTR& dataTable,
                         const BSTR& boundaryOptions, LONG pidCol, IDispatch** out)
  {
    return CreatePostMap(cols ? *cols : nullptr, boundaryFile, dataFile, dataTable, boundaryOptions, pidCol, out);
  }
  // Pins need no boundaries: the data file, then the locating method's own
  // table, then the sheet loaded from the arguments.
  HRESULT CreatePinMap(const BSTR& dataFile, const BSTR& dataTable, LONG locating, LONG coordUnits,
                       VARIANT_BOOL append, LONG pidCol, LONG xCol, LONG yCol, LONG labCol, LONG varCol,
                       const BSTR& locationFile, const BSTR& locationTable, LONG locIdCol, LONG locXCol, LONG locYCol,
                       VARIANT_BOOL unknownToLatLon, const BSTR& options, VARIANT_BOOL applyCondition,
                       LONG conditionCol, LONG op, const BSTR& condition, IDispatch** out)
  {
    *out = nullptr;
    CurrentDocScope scope(m_plot, nullptr);
    PlotLayer* layer = Active();
    if (layer->GetMapType() == kPinMapType) {
      SET_ERRLOC();
      ThrowError(5202);
    }
    // Locating is checked before it is used as an index into the code table below; 1 to 4 are the
    // only values that fit it.
    CheckNumericArgument(2, locating, 4, 1, 4);
    if (dataFile.empty() && !layer->GetLinkedWorksheet()) {
      SET_ERRLOC();
      ThrowError(5057);
    }
    // A new data file replaces the worksheets the layer had, so they are released before the load.
    // Without a file the present worksheet stays and is used.
    if (!dataFile.empty() && layer->GetLinkedWorksheet())
      layer->ReleaseWorksheets(false);
    LoadMapDataFile(layer, dataFile, dataTable);
    // The interface and the sheet number the methods differently: 1, 2, 3 and 4 become 0, 2, 3 and
    // 1. Below this point the tests use the sheet's code, so code 3 is the client's method 3,
    // which looks places up in a location table.
    static const int kLocatingCodes[] = {0, 2, 3, 1};
    const int code = kLocatingCodes[locating - 1];
    if (code == 3) {
      if (locationFile.empty() && !layer->GetAuxWorksheet()) {
        SET_ERRLOC();
        ThrowError(5057);
      }
      if (!locationFile.empty()) {
        // stat follows the path and S_ISREG accepts regular files only, so a folder of that name
        // is refused like a missing file.
        struct stat st;
        if (stat(locationFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
          SET_ERRLOC();
          ThrowError(5015, locationFile.c_str());
        }
        // The link function is given a char buffer of fixed size. snprintf cuts a longer name off,
        // and the length test next to it refuses such a name, so a shortened path is not opened by
        // mistake. The path kept on the layer is the content of this buffer after the link.
        char path[kDataPathSize] = {};
        std::snprintf(path, sizeof path, "%s", locationFile.c_str());
        if (locationFile.size() >= sizeof path ||
            !LinkDataFileToLayer(layer, nullptr, path, locationTable.empty() ? nullptr : locationTable.c_str(), nullptr,
                                 true)) {
          SET_ERRLOC();
          ThrowError(5016, locationFile.c_str());
        }
        layer->m_auxDataPath = path;
      }
      // the location table's columns, checked against its own used range
      LXWksDoc* table = layer->GetAuxWorksheet();
      // The window and the engine's function pointer are both tested before the used range is
      // asked for. The range has to span two columns or more: c0 = 0 and c1 = 1 is enough, a
      // single column is refused.
      HWND window = table ? table->GetSheetWindow() : nullptr;
      int r0 = 0, c0 = 0, r1 = -1, c1 = -1;
      if (!window || !g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(window, &r0, &c0, &r1, &c1) ||
          c1 - c0 + 1 < 2) {
        SET_ERRLOC();
        ThrowError(5057);
      }
      const LONG given[3] = {locIdCol, locXCol, locYCol};
      const LocationColumn which[3] = {LOCATION_ID, LOCATION_X, LOCATION_Y};
      // A column number of 0 leaves the layer's present choice alone. Others must lie in the
      // table's used range, counted from 1, and are stored counted from 0. The places 12 to 14 are
      // those of the three parameters.
      for (int i = 0; i < 3; ++i) {
        if (given[i] == 0)
          continue;
        CheckNumericArgument(12 + i, given[i], 4, c0 + 1, c1 + 1);
        LayerLocationColumn(layer, which[i]) = static_cast<int32_t>(given[i] - 1);
      }
      // Sorting is by the identifier column, so it has to follow the loop that may have changed
      // that column.
      SortLocationWorksheet(table, LayerLocationColumn(layer, LOCATION_ID));
    }
    // The sheet is built once the data and location tables are in place. Its load can then find
    // the columns that were just checked, and the column checks use the data worksheet.
    CPinMapSheet sheet(layer, nullptr);
    const int pid = CheckColumnArgument(layer, 5, pidCol);
    const int x = CheckColumnArgument(layer, 6, xCol);
    const int y = CheckColumnArgument(layer, 7, yCol);
    const int label = CheckColumnArgument(layer, 8, labCol);
    const int var = CheckColumnArgument(layer, 9, varCol);
    const int conditionColumn = CheckColumnArgument(layer, 18, conditionCol);
    const bool initialised =
        sheet.InitFromLayer(code, coordUnits, append == VARIANT_TRUE ? 1 : 0, pid, x, y, label, var, -1);
    PinMapData* edit = sheet.Edit();
    Unable(!initialised || !edit, 5208);
    // Applies to a map without a coordinate system and to the codes 1 and 2, which are the
    // client's methods 4 and 2. The projection type is changed only if the document is still empty
    // and the client allowed it by unknownToLatLon.
    if (m_plot->m_mapFrame.coordSystem.IsNone() || code == 1 || code == 2) {
      edit->coordUnits = 14;
      if (m_plot->HasNoObjects() && unknownToLatLon == VARIANT_TRUE)
        edit->projection.params.type = 0;
    }
    // the import options' projection and whether the map is redrawn to scale
    int scaleMap = 0;
    // Comes after the defaults above, so a projection found in the options replaces the one set
    // there. Options without a projection leave it as it is and can still ask for scaling.
    if (!options.empty()) {
      ImportProjection projection;
      bool datum = false;
      int inputUnits = 0;
      if (GetImportProjectionOptions(options.c_str(), &projection, &datum, &inputUnits)) {
        edit->projection = projection.system;
        // "ApplyDatum" with a "Datum" gives the source that datum, which the
        // pins are shifted from onto the map's
        if (datum && projection.datumCode > 0 && edit->projection.LoadDatum(projection.datumCode)) {
          edit->projection.datumType = projection.datumCode;
          edit->flag2 = 1;
        }
      }
      GetImportScaleMapOption(options.c_str(), &scaleMap);
    }
    // The condition's text, operator and column are stored whether or not it is to be used; the
    // flag alone decides that. The operator changes from counting from 1 to counting from 0, and a
    // column that was not given becomes column 0.
    edit->conditionText = condition.c_str();
    edit->conditionOp = static_cast<int>(op) - 1;
    edit->conditionColumn = std::max(0, conditionColumn);
    if (applyCondition == VARIANT_TRUE)
      edit->flags |= PIN_CONDITION;
    else
      edit->flags &= static_cast<WORD>(~PIN_CONDITION);
    edit->flags &= static_cast<WORD>(~PIN_USER_LIMITS);
    Unable(!sheet.Apply(), 5209);
    if (scaleMap)
      m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    *out = MapObjectOfLayer(layer);
    return S_OK;
  }

  // ---- analysis ----
  // The objects of the identifiers (visible layers only; texts without an
  // object are left out), in the order given.
  std::vector<LocationEntry> ObjectsOfIds(SAFEARRAY* ids, bool allLayers)
  {
    std::vector<std::string> texts;
    SafeArrayToStrings(ids, &texts);
    std::vector<LocationEntry> entries;
    // Each text is looked up by itself, so a repeated identifier gives a repeated entry. The text
    // is kept beside the object as the client wrote it.
    for (const std::string& text : texts)
      if (DisplayObject* o = FindObjectById(m_plot, text.c_str(), allLayers, 0))
        entries.push_back(LocationEntry{o, text});
    return entries;
  }
  // The distances between the vertical and horizontal identifiers' objects
  // in a new worksheet; no identifiers on either side does nothing.
  HRESULT TabulatedDistance(SAFEARRAY* horizontal, SAFEARRAY* vertical, VARIANT_BOOL allLayers)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // Tested before the identifiers are turned into objects. Identifiers that are given but find
    // no object do not end the call here; their side simply has fewer entries.
    if (!horizontal || !vertical || SafeArrayTotalCount(horizontal) == 0 || SafeArrayTotalCount(vertical) == 0)
      return S_OK;
    // The horizontal identifiers become the row and the vertical ones the column of the new sheet,
    // in the order in which the client listed them.
    const std::vector<LocationEntry> row = ObjectsOfIds(horizontal, allLayers == VARIANT_TRUE);
    const std::vector<LocationEntry> column = ObjectsOfIds(vertical, allLayers == VARIANT_TRUE);
    return BuildTabulatedDistanceSheet(row, column) ? S_OK : S_FALSE;
  }
  HRESULT TabulatedDistance2(SAFEARRAY** horizontal, SAFEARRAY** vertical, VARIANT_BOOL allLayers)
  {
    return TabulatedDistance(horizontal ? *horizontal : nullptr, vertical ? *vertical : nullptr, allLayers);
  }
  // The boundary backdrop on the active layer, or on the layer of that name
  // (a new one when none bears it).
  HRESULT CreateBackdrop(VARIANT_BOOL allLayers, double softEdgeWidth, VARIANT_BOOL anotherLayer, const BSTR& layerName,
                         LONG depth, LONG width, LONG height, LONG inner, LONG outer, double tolerance)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // Active(), and with it the error for a missing active layer, is used only when no other layer
    // is asked for. A name that no layer bears gives a null target, which is handed on as the sign
    // for a new layer.
    PlotLayer* target = anotherLayer == VARIANT_TRUE ? m_plot->GetLayerList().FindByName(layerName.c_str()) : Active();
    const bool done = CreateBoundaryBackdrop(allLayers == VARIANT_TRUE, softEdgeWidth, tolerance, target,
                                             depth == 1 ? 8 : 24, width, height, static_cast<COLORREF>(inner),
                                             static_cast<COLORREF>(outer));
    if (done)
      MarkModified(m_plot);
    return done ? S_OK : S_FALSE;
  }

  // ---- moving and sizing the whole map ----
  // Everything the layers draw moved so that its top-left corner is (left,
  // top) and sized to width by height, all in the unit given; the same
  // place, or a zero width or height, changes nothing.
  HRESULT MoveSizeAllLayers(VARIANT_BOOL withLegends, VARIANT_BOOL withScales, LONG unit, double left, double top,
                            double width, double height)
  {
    // An empty map answers S_OK at once. Otherwise the active layer's selection is cleared first,
    // then the bounds are brought up to date, because the transformation starts from them.
    CurrentDocScope scope(m_plot, nullptr);
    if (m_plot->HasNoObjects())
      return S_OK;
    if (PlotLayer* layer = m_plot->GetActiveLayer())
      if (CDisplayList* list = layer->GetDisplayList())
        list->DeselectAll(true, true);
    m_plot->ComputeBounds(false, false, false, true, true, true, false, true);
    const RECT& b = m_plot->m_mapFrame.bounds;
    // The bounds are copied into from with their sides put in order. The copy is needed because b
    // refers to the document's live bounds, which are computed again after the map was moved.
    const GRECT from{static_cast<double>(std::min(b.left, b.right)), static_cast<double>(std::min(b.top, b.bottom)),
                     static_cast<double>(std::max(b.left, b.right)), static_cast<double>(std::max(b.top, b.bottom))};
    // the corners in the unit, moved and sized there, then back on the page
    GPOINT c[2] = {{from.left, from.top}, {from.right, from.bottom}};
    if (!PagePointsToCoordUnits(m_plot, unit, c, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    // Tells whether y grows down the page or up in the unit chosen. If the old corners are at y 10
    // (top) and 4 (bottom), down is -1, and a new top of 12 with height 3 puts the bottom at 9 and
    // not at 15.
    const double down = c[1].y >= c[0].y ? 1.0 : -1.0; // the unit's y grows down the page, or up
    c[0] = {left, top};
    c[1] = {left + width, top + down * height};
    if (!CoordUnitsToPagePoints(m_plot, unit, c, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    // The converted corners are put in order again, since a direction that is reversed in the unit
    // may swap them. Both rectangles then compare side by side.
    const GRECT to{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                   std::max(c[0].y, c[1].y)};
    // Rectangles without width or height are turned away because no scale can be formed from them.
    // An unchanged rectangle also returns here, so the document is not marked as modified for
    // nothing.
    const bool empty = from.right == from.left || from.bottom == from.top || to.right == to.left || to.bottom == to.top;
    const bool same = from.left == to.left && from.top == to.top && from.right == to.right && from.bottom == to.bottom;
    if (empty || same)
      return S_OK;
    TransformEntireMap(m_plot, from, to, withLegends == VARIANT_TRUE, withScales == VARIANT_TRUE);
    m_plot->InvalidateViews(nullptr);
    // Computed once more so that the document's stored bounds match the moved map for whoever
    // reads them next.
    m_plot->ComputeBounds(false, false, false, true, true, true, false, true);
    MarkModified(m_plot);
    return S_OK;
  }

  // ---- map limits ----
  // The map rescaled through the Scale dialog's own object: the limits'
  // width and height on the page (page units) with an x/y relation, or the
  // map fitted to the page.
  HRESULT SetScale(double width, double height, LONG relation, VARIANT_BOOL fitPage)
  {
    // The relation is parameter 2 of this member but 1 of SetScale2, so each checks it under its
    // own number before both go on to Rescale. The fraction of 1.0 only fills the parameter;
    // neither method used here is the one by fraction.
    CheckNumericArgument(2, relation, 4, 1, 3);
    return Rescale(fitPage == VARIANT_TRUE ? CScaleDlg::kFitToPage : CScaleDlg::kXYScale, relation, width, height, 1.0);
  }
  // As SetScale, by method: lengths (1), fitted to the page (2) or a
  // representative fraction (3, which keeps the current x/y relation).
  HRESULT SetScale2(LONG method, LONG relation, double width, double height, double fraction)
  {
    CheckNumericArgument(0, method, 4, 1, 3);
    CheckNumericArgument(1, relation, 4, 1, 3);
    // The relation is overruled after it was checked, so a value outside 1 to 3 is refused for
    // this method too. Rescale turns the 3 into 2, the dialog's count from 0.
    if (method == 3)
      relation = 3;
    // The client's methods 1 to 3 are passed on less one, which relies on the dialog's own codes
    // running in the same order.
    return Rescale(static_cast<int>(method) - 1, relation, width, height, fraction);
  }
  HRESULT Rescale(int method, LONG relation, double width, double height, double fraction)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // Prepare comes first and the fields are set after it, so the values of this call are the ones
    // ApplyScale finds. The dialog is not shown. Lengths arrive in page units and are converted to
    // logical ones here.
    CScaleDlg dlg(m_plot);
    if (!dlg.Prepare()) {
      SET_ERRLOC();
      ThrowError(5208);
    }
    dlg.m_method = method;
    dlg.m_relation = static_cast<int>(relation) - 1;
    dlg.m_xLength = m_plot->PageToLogical(width);
    dlg.m_yLength = m_plot->PageToLogical(height);
    dlg.m_fraction = fraction;
    if (!dlg.ApplyScale(method == CScaleDlg::kXYScale))
      return S_FALSE;
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    return S_OK;
  }

  // The clip of the map: a rectangle given in a unit (1), the data's own
  // limits (2), or the one selected area of one ring of the active layer (3).
  HRESULT SetMapLimits(LONG method, double left, double top, double right, double bottom, VARIANT_BOOL removeArea,
                       LONG unit)
  {
    CurrentDocScope scope(m_plot, nullptr);
    CheckNumericArgument(0, method, 4, 1, 3);
    // Both points start at zero and stay so for method 3, where the selected area gives the
    // limits; ApplyMapLimits is told so by its second argument.
    GPOINT map[2] = {{0, 0}, {0, 0}};
    if (method == 1) {
      // The rectangle makes two steps, from the client's unit to the page and from the page to the
      // map. Either one failing gives the same error, and the second is not tried after the first
      // failed.
      GPOINT page[2] = {{left, top}, {right, bottom}};
      if (!CoordUnitsToPagePoints(m_plot, unit, page, 2) || !m_plot->PageToMap(page, map, 2)) {
        SET_ERRLOC();
        ThrowError(5220);
      }
    } else if (method == 2) {
      // The bounds are brought up to date before they are read, so the limits match what the
      // layers draw now.
      m_plot->ComputeBounds(false, false, false, true, true, true, false, true);
      const RECT& b = m_plot->m_mapFrame.bounds;
      const GPOINT page[2] = {{static_cast<double>(b.left), static_cast<double>(b.top)},
                              {static_cast<double>(b.right), static_cast<double>(b.bottom)}};
      if (!m_plot->PageToMap(page, map, 2)) {
        SET_ERRLOC();
        ThrowError(5220);
      }
    } else {
      // exactly one selected area of one ring
      PlotLayer* layer = Active();
      CDisplayList* list = layer->GetDisplayList();
      DisplayObject* area = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
      GPOINT* v = nullptr;
      int rings = 0;
      CAutoBuffer points, counts;
      // The tests depend on their order: GetDrawVertices is called only for an object of kind 0,
      // and rings has its value only after that call. An area of two points or fewer, or with more
      // than one ring, is refused.
      if (!area || area->m_kind != 0 || area->GetDrawVertices(&v, &rings, &points, &counts, true) <= 2 || rings > 1) {
        SET_ERRLOC();
        ThrowError(5097);
      }
    }
    // map coordinates grow upward: top above bottom
    const GPOINT topLeft{std::min(map[0].x, map[1].x), std::max(map[0].y, map[1].y)};
    const GPOINT bottomRight{std::max(map[0].x, map[1].x), std::min(map[0].y, map[1].y)};
    if (!ApplyMapLimits(m_plot, method == 3, removeArea == VARIANT_TRUE, topLeft, bottomRight))
      return S_FALSE;
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    return S_OK;
  }

  // ---- another open map document's layers ----
  // The first other map document of that title (case counts) is merged into
  // this one; none, this one itself, or a merge refused: S_FALSE.
  HRESULT PasteDocument(const BSTR& name, VARIANT_BOOL append)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // The document's own title is tested first, so the call ends here even if another open map
    // bears the same title.
    if (name == static_cast<const char*>(m_plot->GetTitle()))
      return S_FALSE;
    CPlotDoc* source = nullptr;
    // Worksheets fall out through the cast. The search stops at the first match in the host's
    // order of documents, which decides between several maps of one title.
    for (CDocument* d : AllDocuments())
      if (auto* plot = dynamic_cast<CPlotDoc*>(d); plot && plot != m_plot && name == static_cast<const char*>(plot->GetTitle())) {
        source = plot;
        break;
      }
    if (!source || m_plot->MergeDocument(source, append == VARIANT_TRUE) != 1)
      return S_FALSE;
    m_plot->InvalidateViews(nullptr);
    MarkModified(m_plot);
    return S_OK;
  }

  // Every layer's objects on the clipboard, as the Copy All Layers command
  // puts them there.
  HRESULT CopyAllLayers()
  {
    CurrentDocScope scope(m_plot, nullptr);
    CopyAllLayersToClipboard(m_plot);
    return S_OK;
  }

  // ---- printing ----
  // The map through the print road, on the default printer with the
  // document's paper, without the dialog. A missing or unconvertible
  // argument keeps the printer's default. The PDF printer writes beside the
  // document (its name with ".pdf"), or for a document never saved into the
  // program's default folder under the document's title.
  HRESULT PrintOut(const VARIANT& method, const VARIANT& selectionOnly, const VARIANT& copies, const VARIANT& collate,
                   const VARIANT& xOverlap, const VARIANT& yOverlap, const VARIANT& scale, const VARIANT& tileMethod,
                   const VARIANT& tileBegin, const VARIANT& tileEnd, VARIANT_BOOL* out)
  {
    CurrentDocScope scope(m_plot, nullptr);
    *out = 0;
    // The print dialog's object carries the settings but is not shown. Its defaults have to be
    // fetched before the device mode is changed, and the result stays false until the job has run.
    CLoxmerePrintDialog dlg(m_plot, nullptr);
    dlg.m_pd.Flags |= PD_NOPAGENUMS;
    if (!dlg.GetDefaults()) {
      SET_ERRLOC();
      ThrowError(5032);
    }
    PageSetupInfo page;
    m_plot->GetPageSetup(&page);
    if (DEVMODEA* dm = dlg.GetDevMode()) {
      // tenths of a millimetre, upright; the orientation turns them
      const int w = page.landscape ? page.height : page.width, h = page.landscape ? page.width : page.height;
      dm->dmPaperSize = DMPAPER_USER;
      // The fields are of type short, so the rounded length is kept between 1 and 32767 before the
      // cast; a larger value would wrap round.
      dm->dmPaperWidth = static_cast<short>(std::clamp(std::lround(w * 0.254), 1L, 32767L));
      dm->dmPaperLength = static_cast<short>(std::clamp(std::lround(h * 0.254), 1L, 32767L));
      dm->dmOrientation = page.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      LONG n = dm->dmCopies;
      // Copies below 1 are refused and a number too large for the short field is cut to 32767. A
      // missing argument leaves the printer's own number.
      if (VariantToLongChecked(2, copies, &n, 2, 1, 0))
        dm->dmCopies = static_cast<short>(std::min<LONG>(n, 32767));
      // Gives back the lock taken when the device mode was fetched; dm must not be used after this
      // line.
      GlobalUnlock(dlg.m_pd.hDevMode);
    }
    LONG value = 0;
    // The method counts from 1 outside and from 0 in the dialog, so the client's 3, printing in
    // tiles, is the 2 tested further down.
    if (VariantToLongChecked(0, method, &value, 4, 1, 4))
      dlg.m_method = static_cast<int>(value) - 1;
    bool flag = false;
    if (VariantToBool(selectionOnly, &flag))
      dlg.m_selectionOnly = flag;
    if (VariantToBool(collate, &flag))
      dlg.m_pd.Flags = flag ? (dlg.m_pd.Flags | PD_COLLATE) : (dlg.m_pd.Flags & ~static_cast<DWORD>(PD_COLLATE));
    // The overlap is converted first and its range checked in internal units, 0 to 2000, so the
    // limits do not depend on the page units. The dialog's field is written only after the check
    // has passed.
    auto overlap = [this](int position, const VARIANT& v, int* into) {
      double length = 0;
      if (!VariantToDouble(v, &length))
        return;
      const int internal = m_plot->PageToInternal(length);
      CheckNumericArgument(position, internal, 4, 0, 2000);
      *into = internal;
    };
    overlap(4, xOverlap, &dlg.m_overlapX);
    overlap(5, yOverlap, &dlg.m_overlapY);
    if (VariantToLongChecked(6, scale, &value, 4, 0, 2000))
      dlg.m_scale = static_cast<int>(value);
    if (dlg.m_method == 2) {
      if (VariantToLongChecked(7, tileMethod, &value, 4, 1, 3))
        dlg.m_tileRangeMode = static_cast<int>(value) - 1;
      // Mode 0 needs no tile numbers. For the other two the tiles are laid out anew first, with
      // the method, overlap and scale already set, because a list can be checked only against the
      // number of tiles these settings give.
      if (dlg.m_tileRangeMode != 0) {
        m_plot->m_printTiles.clear();
        PrintMap(dlg, m_plot);  // lays the tiles out, prints nothing
      }
      if (dlg.m_tileRangeMode == 1) {
        if (VariantToLongChecked(8, tileBegin, &value, 2, 1, 0))
          dlg.m_from = static_cast<int>(value);
        if (VariantToLongChecked(9, tileEnd, &value, 2, 1, 0))
          dlg.m_to = static_cast<int>(value);
      } else if (dlg.m_tileRangeMode == 2) {
        // In this mode tileBegin is read as a text with a list of tiles and not as a number, and
        // tileEnd is not used. The text is cut to 255 characters. A list that cannot be parsed
        // ends the call with S_OK and a false result, and nothing is printed.
        std::string list;
        VariantToString(tileBegin, &list);
        if (list.size() > 255)
          list.resize(255);
        const int n = std::max(1, static_cast<int>(m_plot->m_printTiles.size()));
        if (!ParseTileList(dlg, n, list.c_str()))
          return S_OK;
      }
    }
    // The name stays empty for other printers; only the PDF printer needs a file to write to.
    std::string output;
    if (dlg.GetDeviceName() == "Print to PDF")
      output = PdfPrintFile();
    *out = RunPrintJob(dlg, m_plot, output.c_str()) ? VARIANT_TRUE : 0;
    return S_OK;
  }
  // With a stored path only the extension changes, so "/maps/town.map" prints to "/maps/town.pdf".
  // Otherwise the folder and the title are put together below.
  std::string PdfPrintFile() const
  {
    namespace fs = std::filesystem;
    const std::string path = static_cast<const char*>(m_plot->GetPathName());
    if (!path.empty())
      return fs::path(path).replace_extension(".pdf").string();
    auto& h = GetAutomationHost();
    std::string folder = h.defaultPath ? h.defaultPath() : std::string();
    // The error_code forms are used so that a folder that cannot be examined leads to the current
    // folder and not to an exception.
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
      folder = fs::current_path(error).string();
    std::string title = static_cast<const char*>(m_plot->GetTitle());
    // A slash in the title would be read as a folder, so "North/South" becomes "North_South.pdf".
    // A document with an empty title prints to "Map.pdf".
    std::replace(title.begin(), title.end(), '/', '_');
    return (fs::path(folder) / ((title.empty() ? std::string("Map") : title) + ".pdf")).string();
  }

  // ---- the main frame's manager panes ----
  // The Data Manager shown, in its statistics (2) or its data view (any
  // other value); nothing without a main frame.
  HRESULT SetObjectDataManagerType(LONG type)
  {
    CurrentDocScope scope(m_plot, nullptr);
    auto& h = GetAutomationHost();
    if (!h.mainWindow || !h.mainWindow())
      return S_OK;
    // The pane is shown before its instance is asked for, since it may not exist until then.
    // Without an instance nothing more is done.
    if (h.showPane)
      h.showPane(PaneData, true);
    if (CDataManagerBar* pane = CDataManagerBar::GetInstance()) {
      const bool statistics = type == 2;
      // Setting the check marks does not run the buttons' handlers, so the handler is called below
      // as well. Both parts are needed: the marks alone would leave the pane in its old view.
      pane->DataButton().SetCheck(statistics ? BST_UNCHECKED : BST_CHECKED);
      pane->StatsButton().SetCheck(statistics ? BST_CHECKED : BST_UNCHECKED);
      if (statistics)
        pane->OnStatisticsButton();
      else
        pane->OnDataButton();
    }
    return S_OK;
  }
  // The table binds pointers to members, which cannot carry a pane number along. Making the number
  // a template argument gives every pane its own get and put without writing them out.
  template <int Pane>
  static void BindPane(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoPlotDocument::get_Pane<Pane>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::put_Pane<Pane>>(name, INVOKE_PROPERTYPUT);
  }
  template <int Pane>
  HRESULT get_Pane(VARIANT_BOOL* out)
  {
    // A host without this hook counts as a pane that is not shown.
    auto& h = GetAutomationHost();
    *out = h.paneShown && h.paneShown(Pane) ? VARIANT_TRUE : 0;
    return S_OK;
  }
  template <int Pane>
  HRESULT put_Pane(VARIANT_BOOL show)
  {
    // Without the showPane hook the call does nothing and still answers S_OK.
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
    // The new inset becomes the active one, so the members that work on the active inset apply to
    // it right away. An empty name is passed as null, which leaves the naming to CreateInset.
    list.SetActive(CreateInset(m_plot, name.empty() ? nullptr : name.c_str(), 1.0, POINT{0, 0}, 0));
    InsetsChanged();
    return S_OK;
  }
  HRESULT RemoveInset(const BSTR& name)
  {
    CurrentDocScope scope(m_plot, nullptr);
    InsetList& list = m_plot->m_insets;
    // Names are compared without regard to case and the first match is removed. The method returns
    // directly after erasing, so the loop does not go on over a list whose elements have moved.
    for (int i = 0; i < list.GetCount(); ++i)
      if (strcasecmp(static_cast<const char*>(list.insets[i].name), name.c_str()) == 0) {
        const int active = list.activeIndex;
        list.insets.erase(list.insets.begin() + i);
        // Keeps the active index on the same inset after the gap closed. With 3 active, removing 1
        // makes it 2, removing 5 leaves it at 3, and removing 3 itself leaves none active (-1).
        list.activeIndex = active == i ? -1 : (active > i ? active - 1 : active);
        InsetsChanged();
        return S_OK;
      }
    SET_ERRLOC();
    ThrowError(5015, " the inset name to be removed");
  }
  HRESULT get_ActiveInset(BSTR* out)
  {
    // No active inset is an ordinary state here and reads as an empty name, whereas get_InsetName
    // goes through ActiveInset and raises an error for it.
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
  // Gives a reference into the document's inset list, so it must not be kept across a call that
  // adds or removes insets. Without an active inset the error is raised here and the callers need
  // no test.
  InsetRecord& ActiveInset()
  {
    InsetRecord* active = m_plot->m_insets.GetActive();
    if (!active) {
      SET_ERRLOC();
      ThrowError(5268);
    }
    return *active;
  }
  // The active inset's box as a shape: a rectangle's or an ellipse's object
  // by the box's kind, over its geometry, line and fill.
  HRESULT GetInsetBoxShape(IDispatch** out)
  {
    CurrentDocScope scope(m_plot, nullptr);
    // shape starts as null, so the client's result is null when the interface cannot be had; the
    // failure code is passed on unchanged.
    void* shape = nullptr;
    const HRESULT hr = ActiveInset().frame.QueryShapeInterface(&IID_IDispatch, &shape);
    *out = static_cast<IDispatch*>(shape);
    return hr;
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
    // A layer that is in the inset already is a success without any change, so the document is not
    // marked as modified and the layer is not listed twice.
    for (PlotLayer* l : inset.layers)
      if (strcasecmp(static_cast<const char*>(l->GetName()), name.c_str()) == 0)
        return S_OK;
    CLayerList& list = m_plot->GetLayerList();
    PlotLayer* layer = list.FindByName(name.c_str());
    if (!layer)
      return S_FALSE;
    inset.layers.push_back(layer);
    // The layer is added at the end and the list then rebuilt by walking the document's layers. An
    // inset with A and C in a document ordered A, B, C gets A, C, B first and A, B, C after this
    // step.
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
    // Leaves the loop right after erasing, because the iterator is no longer valid then. A name
    // the inset does not hold changes nothing and also answers S_OK.
    for (auto it = inset.layers.begin(); it != inset.layers.end(); ++it)
      if (strcasecmp(static_cast<const char*>((*it)->GetName()), name.c_str()) == 0) {
        inset.layers.erase(it);
        InsetsChanged();
        break;
      }
    return S_OK;
  }
  HRESULT get_InsetBoxLeft(LONG unit, double* out) { return *out = InsetMeasure(unit, kLeft), S_OK; }
  HRESULT get_InsetBoxTop(LONG unit, double* out) { return *out = InsetMeasure(unit, kTop), S_OK; }
  HRESULT get_InsetBoxWidth(LONG unit, double* out) { return *out = InsetMeasure(unit, kWidth), S_OK; }
  HRESULT get_InsetBoxHeight(LONG unit, double* out) { return *out = InsetMeasure(unit, kHeight), S_OK; }
  // A put moves the box so that its left or top edge lies at the value, or
  // sizes it from its left or top edge, in the unit; the box and the map it
  // frames go there together, in one step "Edit Inset".
  HRESULT put_InsetBoxLeft(LONG unit, double value) { return PutInsetBox(unit, kLeft, value); }
  HRESULT put_InsetBoxTop(LONG unit, double value) { return PutInsetBox(unit, kTop, value); }
  HRESULT put_InsetBoxWidth(LONG unit, double value) { return PutInsetBox(unit, kWidth, value); }
  HRESULT put_InsetBoxHeight(LONG unit, double value) { return PutInsetBox(unit, kHeight, value); }
  // The box is taken to the unit as two corners, one value is changed there, and the corners are
  // taken back to the page. Doing the change in the unit lets one set of rules serve page and map
  // units alike.
  HRESULT PutInsetBox(LONG unit, int which, double value)
  {
    CurrentDocScope scope(m_plot, nullptr);
    InsetRecord& inset = ActiveInset();
    const RECT& r = inset.FrameBounds();
    const GRECT from{static_cast<double>(std::min(r.left, r.right)), static_cast<double>(std::min(r.top, r.bottom)),
                     static_cast<double>(std::max(r.left, r.right)), static_cast<double>(std::max(r.top, r.bottom))};
    // the corners in the unit: the first at the top left as the unit sees it
    GPOINT c[2] = {{from.left, from.top}, {from.right, from.bottom}};
    if (!PagePointsToCoordUnits(m_plot, unit, c, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    switch (which) {
    // The far corner is moved before the near one, since the distance is worked out from the old
    // near edge. A box from 2 to 5 put at 4 gets 5 + 2 = 7 first and then 4, so its width of 3 is
    // kept. The top edge works the same way.
    case kLeft: c[1].x += value - c[0].x, c[0].x = value; break;
    case kTop: c[1].y += value - c[0].y, c[0].y = value; break;
    case kWidth: c[1].x = c[0].x + value; break;
    // The height is laid off in the direction in which y runs down the page in this unit. With the
    // top at 8 and the bottom at 3, a height of 4 puts the bottom at 4; where y grows downward the
    // value is added instead.
    default: c[1].y = c[0].y + (c[1].y >= c[0].y ? value : -value); break;
    }
    if (!CoordUnitsToPagePoints(m_plot, unit, c, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    // The corners are put in order again for the page rectangle, because conversion may swap them;
    // ApplyActiveInsetRect takes a rectangle whose sides are reversed for an empty one.
    const GRECT to{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                   std::max(c[0].y, c[1].y)};
    ApplyActiveInsetRect(inset, from, to);
    return S_OK;
  }
  // The box and the contents it frames moved and scaled from one page
  // rectangle to another; an empty rectangle changes nothing.
  void ApplyActiveInsetRect(InsetRecord& inset, const GRECT& from, const GRECT& to)
  {
    // Turns away rectangles without an area, from which no scale could be formed, and unchanged
    // ones, so that neither an undo step nor a modified mark arises from a put that changes
    // nothing.
    if (from.right <= from.left || from.bottom <= from.top || to.right <= to.left || to.bottom <= to.top)
      return;
    if (from.left == to.left && from.top == to.top && from.right == to.right && from.bottom == to.bottom)
      return;
    CAffine2D move;
    RectToRectTransform(from, to, &move);
    CUndoScope undo(7381);
    // The insets are recorded before anything is written, inside the open undo step. After the
    // change the record would hold the new state and undo would bring nothing back.
    RecordUndoInsets(&m_plot->m_insets);
    RECT area;
    RectSetEmpty(&area);
    // The area is gathered twice into the same rectangle, before and after the move, so the views
    // are redrawn both where the inset was and where it is now.
    inset.AddAffectedArea(&area);
    {
      CModelWriteScope write;
      // Frame and content get the same transformation, which keeps the map in place within its
      // box. Changing only one of them would shift the content against the frame.
      inset.frame.EnsureTransform()->MultiplyInPlace(move);
      inset.contentTransform.MultiplyInPlace(move);
      // the inset's zoom follows the content's scale
      inset.zoom *= std::sqrt(std::fabs(move.m11 * move.m22));
      inset.frame.UpdateBounds(true, true, true, true, true, true);
    }
    inset.AddAffectedArea(&area);
    // The step is closed after the write scope has ended and before the views are redrawn. The
    // map's bounds are then computed again, since the box may now reach further or less far.
    undo.End(true);
    m_plot->InvalidateViews(&area);
    m_plot->ComputeBounds(false, false, false, true, true, true, false, true);
    MarkModified(m_plot);
  }
  double InsetMeasure(LONG unit, int which)
  {
    CurrentDocScope scope(m_plot, nullptr);
    return PageRectMeasure(ActiveInset().FrameBounds(), unit, which);
  }
  // A page rectangle's left, top, width or height in a coordinate unit
  // (5220 when it does not convert).
  enum { kLeft, kTop, kWidth, kHeight };
  // Shared by the measures of all layers and of the inset box. The corners are put in order on the
  // page first, so the first one is the top left there whatever the rectangle's own order was.
  double PageRectMeasure(const RECT& r, LONG unit, int which)
  {
    GPOINT c[2] = {{static_cast<double>(std::min(r.left, r.right)), static_cast<double>(std::min(r.top, r.bottom))},
                   {static_cast<double>(std::max(r.left, r.right)), static_cast<double>(std::max(r.top, r.bottom))}};
    if (!PagePointsToCoordUnits(m_plot, unit, c, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    switch (which) {
    case kLeft: return c[0].x;
    case kTop: return c[0].y;
    case kWidth: return std::fabs(c[1].x - c[0].x);
    // Width and height are distances, so the sign is dropped: in a unit whose y grows upward the
    // top has the larger value. Left and top are positions and keep their sign.
    default: return std::fabs(c[0].y - c[1].y);
    }
  }
  // Ends the inset changes made by name, list or choice. ApplyActiveInsetRect does its own
  // redrawing, which is limited to the area it touched.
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
    // Two doubles make a point. With an odd number the last one is left alone, so 7 values give 3
    // points; fewer than two values give S_FALSE.
    const int n = static_cast<int>(doubles / 2);
    if (n < 1)
      return S_FALSE;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
      return E_FAIL;
    auto* values = static_cast<double*>(data);
    // The work is done on a copy and written back only when all of it succeeded, which is what
    // keeps the caller's values intact after a failure.
    std::vector<GPOINT> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      points[i] = {values[2 * i], values[2 * i + 1]};
    // The page is the middle step between the two units, so any two units can be paired through
    // the two functions. The second conversion is not tried when the first one failed.
    const bool ok = CoordUnitsToPagePoints(m_plot, from, points.data(), n) &&
                    PagePointsToCoordUnits(m_plot, to, points.data(), n);
    if (ok)
      for (int i = 0; i < n; ++i) {
        values[2 * i] = points[i].x;
        values[2 * i + 1] = points[i].y;
      }
    // The access is ended before the error may be thrown; the other way round the caller's array
    // would stay locked after a failed conversion.
    SafeArrayUnaccessData(array);
    if (!ok) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    return S_OK;
  }

  // ---- default formats: an edit changes the document (it is saved with it) ----
  void OnChildChanged(const void*, DWORD, int, BYTE) override { MarkModified(m_plot); }
  // Part of the owner interface handed to the format objects below: it lets them reach the
  // document's automation object without knowing this class.
  IDispatch* GetDispatch() override { return static_cast<IDispatch*>(this); }
  HRESULT get_DefaultLine(IDispatch** out)
  {
    // The format object is given the address of the field in the document, so an edit through it
    // works on the document itself. Passing this as the owner brings the notice of a change back
    // to OnChildChanged, and m_plot is the model object it depends on. The other default getters
    // do the same.
    return GetLineFormatObject(&m_plot->m_defLine, &m_plot->m_lineStyleTable, this, out, m_plot);
  }
  HRESULT get_DefaultFill(IDispatch** out)
  {
    return GetFillFormatObject(&m_plot->m_defFill, &m_plot->m_fillPatternTable, this, 0, out, m_plot);
  }
  HRESULT get_DefaultFont(IDispatch** out)
  {
    // Font and symbol formats both look their names up in the document's font table; the line and
    // fill formats have tables of their own.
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

  // ---- map furniture (AutoFurniture.h) ----
  HRESULT CreateGraticule(IDispatch** out) { return CreateGraticuleOf(m_plot, out); }
  HRESULT CreateMapCollar(VARIANT_BOOL inner, VARIANT_BOOL outer, IDispatch** out)
  {
    return CreateMapCollarOf(m_plot, inner, outer, out);
  }
  // ---- projections (AutoFurniture.h) ----
  HRESULT CreateProjectionObject(IDispatch** out) { return CreateProjectionObjectOf(m_plot, out); }
  HRESULT CopyDocProjection(IDispatch** out) { return CopyDocProjectionOf(m_plot, out); }
  HRESULT ConvertProjection(IDispatch* projection, VARIANT_BOOL applyDatum)
  {
    return ConvertProjectionOf(m_plot, projection, applyDatum);
  }
  HRESULT ProjectDataFile(const BSTR& input, LONG xColumn, LONG yColumn, const BSTR& output, IDispatch* from,
                          IDispatch* to, VARIANT_BOOL applyDatum)
  {
    return ProjectDataFileOf(m_plot, input, xColumn, yColumn, output, from, to, applyDatum);
  }
  HRESULT Calibrate(IDispatch* projection, VARIANT_BOOL defaultProjection, double ctrlLeft, double ctrlTop,
                    double ctrlRight, double ctrlBottom, double wLeft, double wTop, double wRight, double wBottom)
  {
    // The eight numbers are packed in the order left, top, right, bottom: first the control
    // rectangle, then the one of the w values. The order has to match the fields of GRECT.
    return CalibrateOf(m_plot, projection, defaultProjection, GRECT{ctrlLeft, ctrlTop, ctrlRight, ctrlBottom},
                       GRECT{wLeft, wTop, wRight, wBottom});
  }

private:
  // QueryMapData tests the range from kHatchMapType to kVectorMapType, so it relies on these
  // numbers being the lowest and the highest of the thematic types. The list is not sorted; a new
  // type above 1094 would need that range extended.
  static constexpr WORD kBaseMapType = 1080;
  static constexpr WORD kPrismMapType = 1086;
  static constexpr WORD kHatchMapType = 1081;
  static constexpr WORD kDensityMapType = 1082;
  static constexpr WORD kPieMapType = 1083;
  static constexpr WORD kBarMapType = 1084;
  static constexpr WORD kLineGraphMapType = 1088;
  static constexpr WORD kCartogramMapType = 1092;
  static constexpr WORD kSymbolMapType = 1085;
  static constexpr WORD kPinMapType = 1087;
  static constexpr WORD kFlowMapType = 1089;
  static constexpr WORD kGradientMapType = 1090;
  static constexpr WORD kTerritoryMapType = 1091;
  static constexpr WORD kContourMapType = 1093;
  static constexpr WORD kVectorMapType = 1094;
  // A plain pointer without ownership: the document owns this object, not the other way round, and
  // cuts it off when it goes. Members must not run once that has happened.
  CDocument* m_doc;
  CPlotDoc* m_plot; // null for a worksheet
};
} // namespace

namespace automation {

// The same class serves both kinds of document; the constructor picks the table from the
// document's actual type.
CDispatchBase* NewDocumentObject(CDocument* doc) { return new CAutoPlotDocument(doc); }

namespace {
// Null until a runner is installed, which GeocodeAddress answers with E_NOTIMPL.
GeocodeRunner g_geocodeRunner = nullptr;
} // namespace

// Returns the runner that was set before, so a caller that installs its own for a while can put
// the old one back. Null takes the runner away.
GeocodeRunner SetGeocodeRunner(GeocodeRunner runner)
{
  GeocodeRunner old = g_geocodeRunner;
  g_geocodeRunner = runner;
  return old;
}

GeocodeRunner GetGeocodeRunner() { return g_geocodeRunner; }

GeocodingHooks& GetGeocodingHooks()
{
  // Built on the first call and then shared by the whole process. Callers get a reference, so
  // hooks written through it are the ones CreateStreetMap and EditAbbreviations use from then on.
  static GeocodingHooks hooks;
  return hooks;
}

} // namespace automation
