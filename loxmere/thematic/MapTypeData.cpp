#include "thematic/MapTypeData.h"

#include <mutex>

#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "objects/DisplayObject.h"
#include "thematic/RecordBlocks.h"

namespace {

MapAutomationFactory g_automationFactory = nullptr;

MapTypeFormat g_formats[MAPTYPE_LAST - MAPTYPE_FIRST + 1];
std::once_flag g_formatsRegistered;

void RegisterAllFormats()
{
  RegisterClassedAreaAndChartFormats();
  RegisterSymbolPrismPinTerritoryFormats();
  RegisterGridMapFormats();
}

}  // namespace

MapTypeData::~MapTypeData()
{
  if (automationObject) {
    IMapAutomationObject* object = automationObject;
    automationObject = nullptr;
    object->DetachRecord();
    object->Release();
  }
}

MapTypeData* MapTypeData::Clone(const MapDocStyles*, MapDocStyles*) const { return nullptr; }

IMapAutomationObject* MapTypeData::GetAutomationObject()
{
  if (!automationObject && g_automationFactory)
    automationObject = g_automationFactory(this);
  return automationObject;
}

void SetMapAutomationFactory(MapAutomationFactory factory) { g_automationFactory = factory; }

MapDataAutomationScope::MapDataAutomationScope(MapTypeData** recordSlot, void* layer)
    : m_slot(recordSlot), m_layer(layer), m_kept(nullptr)
{
  if (m_slot && *m_slot) {
    m_kept = (*m_slot)->automationObject;
    m_keptType = (*m_slot)->typeId;
    (*m_slot)->automationObject = nullptr;
  }
}

MapDataAutomationScope::~MapDataAutomationScope()
{
  if (!m_kept)
    return;
  MapTypeData* record = m_slot ? *m_slot : nullptr;
  if (record && record->typeId == m_keptType) {
    // A record that made an object of its own meanwhile gives it up for the
    // kept one, which scripts still refer to.
    if (record->automationObject && record->automationObject != m_kept) {
      record->automationObject->DetachRecord();
      record->automationObject->Release();
    }
    record->automationObject = m_kept;
    m_kept->AttachRecord(record, m_layer);
  } else {
    // No record to take the object: it is detached and released.
    m_kept->DetachRecord();
    m_kept->Release();
  }
}

void DropAutomationObject(MapTypeData* record)
{
  if (!record || !record->automationObject)
    return;
  IMapAutomationObject* object = record->automationObject;
  record->automationObject = nullptr;
  object->DetachRecord();
  object->Release();
}

void DestroyMapTypeData(MapTypeData* record) { delete record; }
void DestroyMapTypeDataWrap(void* record) { delete static_cast<MapTypeData*>(record); }
void DestroyMapTypeDataAlt(MapTypeData* record) { delete record; }

MapTypeData* CloneMapTypeData(const MapTypeData* record, const MapDocStyles* source,
                              MapDocStyles* target)
{
  return record ? record->Clone(source, target) : nullptr;
}

void RegisterMapTypeFormat(int typeCode, MapTypeCreateFn create, MapTypeSerializeFn serialize)
{
  if (!IsMapTypeCode(typeCode))
    return;
  g_formats[typeCode - MAPTYPE_FIRST] = MapTypeFormat{create, serialize};
}

const MapTypeFormat* FindMapTypeFormat(int typeCode)
{
  std::call_once(g_formatsRegistered, RegisterAllFormats);
  if (!IsMapTypeCode(typeCode))
    return nullptr;
  const MapTypeFormat& f = g_formats[typeCode - MAPTYPE_FIRST];
  return f.create && f.serialize ? &f : nullptr;
}

MapTypeData* CreateMapTypeData(int typeCode, int count)
{
  const MapTypeFormat* f = FindMapTypeFormat(typeCode);
  return f ? f->create(count) : nullptr;
}

int ThematicFileVersion()
{
  if (const CObjectStreamContext* c = GetObjectStreamContext())
    return c->fileVersion;
  if (const CAttribStreamContext* c = GetAttribStreamContext())
    return c->fileVersion;
  return kCurrentFileVersion;
}

void MergeLineStyle(LINEBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target)
{
  if (source && target && source->lineStyles && target->lineStyles)
    RemapLineStyle(rec, source->lineStyles, target->lineStyles);
}

void MergeFillPattern(FILLBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target)
{
  if (source && target && source->fillPatterns && target->fillPatterns)
    RemapFillPattern(rec, source->fillPatterns, target->fillPatterns);
}

void MergeFont(FONTBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target)
{
  if (source && target && source->fonts && target->fonts)
    if (RemapFontIndex(rec, source->fonts, target->fonts) < 0)
      rec->font = 0;  // a face the target refuses: its first font
}

void MergeMarker(MARKERBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target)
{
  if (source && target && source->fonts && target->fonts)
    RemapMarkerFont(rec, source->fonts, target->fonts);
}
