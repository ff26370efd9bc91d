// What every automation object of the program is made of: the base class
// (module lock, registration under its model object, the call guard), the
// dispatch tables read from the type library, the objects kept in a model
// object's slot, the registry of live objects and the helpers members share.
// Objects live in files of their own (AutoObjects.cpp, AutoLayers.cpp,
// AutoPlotDocument.cpp, ...); a file adds `using namespace automation;`.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "com/com.h"
#include "geom/Rect.h"

class ColorMap;
class CDisplayList;
class DisplayObject;
class IShapeWrapper;
class CDocument;
class IMapAutomationObject;
class CLayerList;
class CPlotDoc;
class CView;
class PlotLayer;

namespace automation {

// ---- the registry of live objects ------------------------------------------------------
struct Registry {
  std::recursive_mutex mutex;
  std::multimap<const void*, CDispatchBase*> dependents; // no reference
  std::multimap<const void*, IUnknown*> held;             // one reference each
  std::map<const CDocument*, CDispatchBase*> documents;   // the document's own object (also held)
  int locks = 0;
  bool userInControl = false;
  CDispatchBase* application = nullptr;
};
Registry& Reg();
// Keeps one reference on object until owner goes (then it is cut off and let go).
void Hold(const void* owner, IUnknown* object);
// Takes object out of the objects cut off when owner goes.
void Unregister(const void* owner, CDispatchBase* object);

// The program's own code of a failed call, as automation clients read it:
// the message number (the low word of the help context) in wCode, and then
// scode 0. An exception without a help context keeps its scode.
void SetExceptionCode(HRESULT hr, EXCEPINFO* excepInfo);

// ---- the base of the program's objects ------------------------------------------------
// The module lock, the registration under the owner (cut off when the owner
// goes), and the guard around every call; E_NOTIMPL from a member gets
// error information naming the member.
class CAutoObject : public CDispatchBase {
public:
  CAutoObject(const DispatchTable* table, const void* owner);
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

protected:
  ~CAutoObject() override;
  const void* m_owner;
};

// The dispatch table of interface itf for the class T, bound once.
template <class T>
const DispatchTable& TableOf(const char* itf, void (*bind)(DispatchTable&))
{
  static DispatchTable* t = [&] {
    auto* table = new DispatchTable(LoxmereTypeLibrary().FindInterface(itf));
    bind(*table);
    return table;
  }();
  return *t;
}

// The object a model object keeps in its slot: made on the first request and
// held for the owner; a reference for the caller.
template <class T, class Owner>
IDispatch* SlotObject(void*& slot, Owner* owner)
{
  if (!slot) {
    auto* made = static_cast<IDispatch*>(new T(owner));
    slot = made;
    Hold(owner, made);
  }
  auto* d = static_cast<IDispatch*>(slot);
  d->AddRef();
  return d;
}

// ---- handing objects out ---------------------------------------------------------------
// A new reference on object for the caller (null stays null).
template <class I>
HRESULT HandOut(IDispatch* object, I** out)
{
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!object)
    return S_OK;
  object->AddRef();
  *out = static_cast<I*>(object);
  return S_OK;
}
// Passes the caller's reference on object to out.
HRESULT HandOutOwned(IDispatch* object, IDispatch** out);
// The Application object (a reference); reports when there is none.
IDispatch* AppObject();

// ---- documents and windows -------------------------------------------------------------
std::string FileNamePart(const std::string& path);
// The name of a document for automation: its path, else its title with the
// template's default extension (map documents) or ".dat" (worksheets).
std::string GetDocumentFullName(CDocument* doc);
std::vector<CDocument*> AllDocuments();
// The map document whose inset list holds this object as an inset's box
// (the boxes lie in no display list); null for any other object.
CPlotDoc* InsetFrameDocument(const DisplayObject* object);
std::vector<CView*> AllViews();
// The caption of a window: its frame's text and ":" with its place among its document's windows.
std::string GetViewCaption(CView* view);
void MarkModified(CDocument* doc);

// ---- the objects of the other files (references for the caller) ------------------------
// The Layers collection of a layer list, and a layer's own object (null for null).
IDispatch* LayersObject(CLayerList* list);
IDispatch* LayerObject(PlotLayer* layer);
// The page setup of a map document.
IDispatch* PageSetupObject(CPlotDoc* doc);
// A new Windows collection of a document's windows (every window for null).
IDispatch* NewWindowsObject(CDocument* doc);
// The shapes collection of a display list.
IDispatch* ShapesObject(CDisplayList* list);
// Makes the display objects answer for their shape objects.
void InstallShapeObjects();
// Kind objects (scale bars, legends ...): the factory is asked first for the
// shape object of each display object (null: the plain shape object); a
// kind object answers the shape members through the plain shape object of
// its display object, which the display object does not keep.
using ShapeKindFactory = IShapeWrapper* (*)(DisplayObject* object);
void SetShapeKindFactory(ShapeKindFactory factory);
void InstallShapeKindObjects();
CDispatchBase* NewPlainShapeObject(DisplayObject* object);
// Coordinates in a coordinate display unit (0 the document's page units, 1
// inches and 2 centimetres of the page, 3 longitude and latitude, 4 metres,
// 5..16 other map distance units) to internal page points and back; false
// when they do not convert.
bool CoordUnitsToPagePoints(CPlotDoc* doc, int unit, GPOINT* points, int n);
bool PagePointsToCoordUnits(CPlotDoc* doc, int unit, GPOINT* points, int n);
// A new object for a document (map document or worksheet), not yet registered.
CDispatchBase* NewDocumentObject(CDocument* doc);

// ---- map data of layers ----------------------------------------------------------------
// Links a data file (and table) to the layer, keeping its path in the layer;
// an empty name keeps the current link. Reports 5015 (missing), 5016 (not
// linked) and 5057 (fewer than two used columns).
void LoadMapDataFile(PlotLayer* layer, const std::string& file, const std::string& table);
// Imports a boundary file into the layer with the import option text (none
// when empty); 5015 when it is missing, 5016 when it does not import.
void ImportInto(PlotLayer* layer, const std::string& file, const std::string& options, bool append);
// Before a map is made: the boundary file (when given) imported, the layer
// holding what the map needs (need 0 areas, curves or points, 1 areas, 2
// curves; else 5097), the data file (when given) replacing the link.
void LoadMapBoundaryAndData(PlotLayer* layer, int need, const std::string& boundaryFile, const std::string& dataFile,
                            const std::string& dataTable, const std::string& options);
// A 1-based column argument checked against the used columns of the layer's
// worksheet (5164 with position + 1); 0-based, -1 for 0 (none).
int CheckColumnArgument(PlotLayer* layer, int position, LONG column);
// The used columns of the layer's worksheet (0: none linked).
int UsedColumnCount(PlotLayer* layer);
// The map object of the layer's thematic record (a reference; null for a base
// layer or a map kind without an object).
IDispatch* MapObjectOfLayer(PlotLayer* layer);
// The map objects' apply operation (installed with the map objects): rebuilds
// the layer's map from its data; true when there is none.
using MapReapplyFn = bool (*)(IMapAutomationObject* map);
MapReapplyFn SetMapReapply(MapReapplyFn fn);
bool ReapplyMap(PlotLayer* layer);

// ---- geocoding of a layer's worksheet ----------------------------------------------------
// What a script's geocoding run takes (columns 0-based, -1 none); the
// geocoder installs the runner that reads and writes the layer's linked
// worksheet. False when the run did not happen (reported).
struct GeocodeRun {
  int sourceType = 0;
  std::string dataFolder;
  int addressColumn = -1;
  bool separateColumns = true;
  bool secondAddressUsed = true;
  int secondAddressColumn = -1;
  int cityColumn = -1, stateColumn = -1, zipColumn = -1;
  bool labelFirstRow = true;
  int longitudeColumn = 0, latitudeColumn = 0;
  bool writeResultText = true;
  int resultColumn = 0;
  bool closestMatch = true, zipCentroidFallback = true;
};
using GeocodeRunner = bool (*)(PlotLayer* layer, const GeocodeRun& run);
GeocodeRunner SetGeocodeRunner(GeocodeRunner runner);
GeocodeRunner GetGeocodeRunner();

// A street map from a county street file on the current document's active
// layer: the five identifier fields' choices (0 name ... 5 even ZIP code, 6
// none) and, with subset, only the streets of the ZIP codes (or with byTown
// the towns) named.
struct StreetMapRun {
  std::string file;
  bool append = false;
  int choices[5] = {0, 1, 2, 3, 4};
  bool subset = false;
  std::vector<std::string> names;
  bool byTown = false;
};
// Items added to or deleted from the address abbreviation lists.
struct AbbreviationEdit {
  bool pair = true;
  std::string original, substitution;
  bool removal = false;
  std::string removalText;
  bool truncation = false;
  std::string truncationText;
};
// What the geocoding layer above offers scripts: false when nothing was
// built or the lists were not written (after the failure's message).
struct GeocodingHooks {
  bool (*buildStreetMap)(const StreetMapRun& run) = nullptr;
  bool (*editAbbreviations)(bool add, const AbbreviationEdit& edit) = nullptr;
};
GeocodingHooks& GetGeocodingHooks();

// ---- format objects --------------------------------------------------------------------
// What a format object tells the object that handed it out: the record whose
// fields (mask) changed; rebuild 1 when the change may alter what the owner
// derives from it (an extent, a text layout). GetDispatch is the owner's
// object (no reference).
class IAutomationOwner {
public:
  virtual void OnChildChanged(const void* record, DWORD mask, int rebuild, BYTE tag) = 0;
  virtual IDispatch* GetDispatch() = 0;

protected:
  ~IAutomationOwner() = default;
};
// The record's format object, made on the first request with the table,
// owner (and tag) given then; the same object afterwards. A reference for the
// caller. model: a model object whose end cuts the format object off too
// (the owner's model object, so that no call reaches a gone owner).
HRESULT GetLineFormatObject(LINEBUNDLE* record, vkc::CLineStyleTable* table, IAutomationOwner* owner, IDispatch** out,
                            const void* model = nullptr);
HRESULT GetFillFormatObject(FILLBUNDLE* record, vkc::CFillPatternTable* table, IAutomationOwner* owner, BYTE tag,
                            IDispatch** out, const void* model = nullptr);
HRESULT GetFontFormatObject(FONTBUNDLE* record, vkc::CFontTable* table, IAutomationOwner* owner, IDispatch** out,
                            const void* model = nullptr);
// What the record of an object keeps when the record may move in memory
// (levels of a table): the object is told the record's new address.
class IMovableRecordLink {
public:
  virtual void MoveRecord(void* record) = 0;

protected:
  ~IMovableRecordLink() = default;
};
HRESULT GetMarkerFormatObject(MARKERBUNDLE* record, vkc::CFontTable* table, IAutomationOwner* owner, IDispatch** out,
                              const void* model = nullptr);
// The number format record's object (tag 0), and a colour spectrum's, which
// passes tag back with every change (mask 0: nodes, rebuild 1: data limits).
HRESULT GetLabelFormatObject(LABELFORMAT* record, IAutomationOwner* owner, IDispatch** out,
                             const void* model = nullptr);
HRESULT GetColorSpectrumObject(ColorMap* spectrum, IAutomationOwner* owner, BYTE tag, IDispatch** out,
                               const void* model = nullptr);

} // namespace automation
