// Thematic parameter records: the base of the fourteen records that a
// thematic layer keeps for its map type, their type codes, creation,
// copying, destruction, and the table through which the document file reads
// and writes any of them by type code.
//
// The layer owns its record. What a record needs of the document (style
// tables for Clone, the file version while a file is read) comes in as
// parameters or through the stream contexts of loxmere/objects and
// loxmere/attributes; nothing here knows the document class.
#pragma once

#include "win/win.h"

class CArchive;
namespace vkc {
class CLineStyleTable;
class CFillPatternTable;
class CFontTable;
}  // namespace vkc

// Type codes of the records (stored as a WORD). The layer's map type id is
// the type code + 981 (1081 hatch ... 1094 vector).
enum MapTypeCode : int {
  MAPTYPE_HATCH = 100,
  MAPTYPE_DENSITY = 101,
  MAPTYPE_PIE = 102,
  MAPTYPE_BAR = 103,
  MAPTYPE_SYMBOL = 104,
  MAPTYPE_PRISM = 105,
  MAPTYPE_PIN = 106,
  MAPTYPE_LINEGRAPH = 107,
  MAPTYPE_FLOW = 108,
  MAPTYPE_GRADIENT = 109,
  MAPTYPE_TERRITORY = 110,
  MAPTYPE_CARTOGRAM = 111,
  MAPTYPE_CONTOUR = 112,
  MAPTYPE_VECTOR = 113,
  MAPTYPE_FIRST = MAPTYPE_HATCH,
  MAPTYPE_LAST = MAPTYPE_VECTOR,
};
constexpr int kLayerMapTypeOffset = 981;
inline bool IsMapTypeCode(int code) { return code >= MAPTYPE_FIRST && code <= MAPTYPE_LAST; }
inline int MapTypeCodeOfLayerType(int layerMapType) { return layerMapType - kLayerMapTypeOffset; }
inline int LayerTypeOfMapTypeCode(int code) { return code + kLayerMapTypeOffset; }

// The automation object of a record (the map-kind objects of the automation
// model). The record keeps one reference:
// DetachRecord tells the object that the record goes away, Release drops the
// reference; AttachRecord points a kept object at a new record and layer.
class IMapAutomationObject {
 public:
  virtual void DetachRecord() = 0;
  virtual void AttachRecord(class MapTypeData* record, void* layer) = 0;
  virtual void Release() = 0;
  // The layer's linked worksheet was attached or replaced: the object takes
  // it into its edit copy and recomputes; false when that failed.
  virtual bool ApplyEdit() { return false; }

 protected:
  ~IMapAutomationObject() = default;
};

// The style tables of one document, as Clone needs them (any may be null).
struct MapDocStyles {
  vkc::CLineStyleTable* lineStyles = nullptr;
  vkc::CFillPatternTable* fillPatterns = nullptr;
  vkc::CFontTable* fonts = nullptr;
};

class MapTypeData {
 public:
  explicit MapTypeData(int typeCode) : typeId(typeCode) {}
  MapTypeData(const MapTypeData&) = delete;
  MapTypeData& operator=(const MapTypeData&) = delete;

  // Detaches and releases the automation object.
  virtual ~MapTypeData();
  // A copy of the record for the target document, its styles merged from
  // the source document's tables into the target's; the base gives null.
  virtual MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const;
  // Worksheet variables the map shows: 1 but for bar, pie and territory.
  virtual int GetVariableCount() const { return 1; }
  // The automation object, made on first use through the factory installed
  // with SetMapAutomationFactory (null without a factory).
  virtual IMapAutomationObject* GetAutomationObject();
  // Grid-based records answer their grid source's all-layers flag.
  virtual bool UsesAllLayers() const { return false; }
  // Hands every rebuildable heap block to the undo journal and clears the
  // pointers (records without blocks have nothing to hand); always true.
  virtual bool ReleaseBlocksForUndo() { return true; }
  // Copies every setting of a record of the same type (the in-record class
  // table excepted); a record of another type is an internal error.
  virtual void CopyFromRecord(const MapTypeData& source) = 0;

  int typeId;
  IMapAutomationObject* automationObject = nullptr;

 protected:
  // The base part of CopyFrom: the type code (the automation object stays).
  void CopyBase(const MapTypeData& source) { typeId = source.typeId; }
};

// Keeps a layer's automation object while the layer's record is replaced:
// on entry the object is taken out of the record in *recordSlot (whose
// pointer is cleared, so destroying that record does not release it); on
// exit, when the slot holds a record of the same type and an object was
// kept, that record receives the object and the object is pointed at it and
// at the layer. A record of another type (the layer became another kind of
// map) does not take it: the object is detached and released.
class MapDataAutomationScope {
 public:
  MapDataAutomationScope(MapTypeData** recordSlot, void* layer);
  ~MapDataAutomationScope();
  MapDataAutomationScope(const MapDataAutomationScope&) = delete;
  MapDataAutomationScope& operator=(const MapDataAutomationScope&) = delete;

 private:
  MapTypeData** m_slot;
  void* m_layer;
  IMapAutomationObject* m_kept;
  int m_keptType = 0;
};

// Detaches and releases the record's automation object (the map was
// rebuilt by another road than the object's own, e.g. its dialog).
void DropAutomationObject(MapTypeData* record);

// Factory of automation objects (installed by the automation layer).
using MapAutomationFactory = IMapAutomationObject* (*)(MapTypeData* record);
void SetMapAutomationFactory(MapAutomationFactory factory);

// Creation: a new record with its type code and defaults. For hatch, pie and
// bar the argument is the class count (every class with an empty name and a
// fill without wrapper). Allocation failure throws the memory exception.
class HatchMapData;
class DensityMapData;
class PieMapData;
class BarMapData;
class SymbolMapData;
class PrismMapData;
class PinMapData;
class LineGraphMapData;
class FlowMapData;
class GradientMapData;
class TerritoryMapData;
class CartogramMapData;
class ContourMapData;
class VectorMapData;

HatchMapData* CreateHatchMapData(int numClasses);
DensityMapData* CreateDensityMapData();
PieMapData* CreatePieMapData(int numSlices);
BarMapData* CreateBarMapData(int numBars);
SymbolMapData* CreateSymbolMapData();
PrismMapData* CreatePrismMapData();
PinMapData* CreatePinMapData();
LineGraphMapData* CreateLineGraphMapData();
FlowMapData* CreateFlowMapData();
GradientMapData* CreateGradientMapData();
TerritoryMapData* CreateTerritoryMapData();
CartogramMapData* CreateCartogramMapData();
ContourMapData* CreateContourMapData();
VectorMapData* CreateVectorMapData();

// Null does nothing; otherwise the record is destroyed and freed.
void DestroyMapTypeData(MapTypeData* record);
void DestroyMapTypeDataWrap(void* record);
void DestroyMapTypeDataAlt(MapTypeData* record);
// The record's Clone, or null for a null record.
MapTypeData* CloneMapTypeData(const MapTypeData* record, const MapDocStyles* source,
                              MapDocStyles* target);

// ---- Stored form by type code --------------------------------------------
//
// Each record type registers how it is created and how its body is read or
// written (the archive's mode decides). A serializer stores the record in
// *slot, or loads one: it creates the record through its creation function
// once the fields that size it are read, puts it in *slot at once (so that a
// failure part way leaves it for the caller to destroy), and fills it.
using MapTypeCreateFn = MapTypeData* (*)(int count);
using MapTypeSerializeFn = void (*)(CArchive& ar, MapTypeData** slot);
struct MapTypeFormat {
  MapTypeCreateFn create = nullptr;
  MapTypeSerializeFn serialize = nullptr;
};
void RegisterMapTypeFormat(int typeCode, MapTypeCreateFn create, MapTypeSerializeFn serialize);
// The format of a type code (null when the code is not 100-113 or the type
// is not registered). The first call registers every record type.
const MapTypeFormat* FindMapTypeFormat(int typeCode);
// A new record of any type (count: classes, slices or bars where the type
// has them); null for an unknown type code.
MapTypeData* CreateMapTypeData(int typeCode, int count = 0);

// Registration of the record types, called once by FindMapTypeFormat: the
// classed-area and chart records, and the records of the symbol, prism, pin,
// territory and grid-based maps (each defined beside its records).
void RegisterClassedAreaAndChartFormats();
void RegisterSymbolPrismPinTerritoryFormats();
void RegisterGridMapFormats();

// The version of the document file being read or written: the object
// stream's, else the attribute stream's, else the current version 704.
int ThematicFileVersion();
