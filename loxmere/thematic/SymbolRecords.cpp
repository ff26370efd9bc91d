/*
 * Builds, copies, stores and loads the parameter record of a symbol map. Storing writes one fixed
 * field order, while loading creates the record and then branches on the file version to turn
 * older layouts into the current fields. The constructor sets up the marker bundle and the
 * destructor releases it, so copies go through CopyMarkerBundle.
 */
#include "thematic/SymbolRecords.h"

#include "afx/Archive.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "thematic/RecordBlocks.h"

SymbolMapData::SymbolMapData() : MapTypeData(MAPTYPE_SYMBOL) { InitDefaultMarkerBundle(&symbol); }

SymbolMapData::~SymbolMapData() { ReleaseMarkerBundle(&symbol); }

SymbolMapData* CreateSymbolMapData() { return NewRecord<SymbolMapData>(); }

// Copies field by field, so a field added to the class must be added here too, or Clone and
// CopyFromRecord will drop it.
void SymbolMapData::CopyFrom(const SymbolMapData& s) {
  CopyBase(s);
  variable = s.variable;
  flags = s.flags;
  minSize = s.minSize;
  maxSize = s.maxSize;
  originX = s.originX;
  originY = s.originY;
  offsetType = s.offsetType;
  offsetX = s.offsetX;
  offsetY = s.offsetY;
  CopyMarkerBundle(&symbol, &s.symbol);
  angle = s.angle;
  angleColumn = s.angleColumn;
  minAngle = s.minAngle;
  maxAngle = s.maxAngle;
  angleDataMin = s.angleDataMin;
  angleDataMax = s.angleDataMax;
  negativeFillColor = s.negativeFillColor;
  negativeEdgeColor = s.negativeEdgeColor;
}

void SymbolMapData::CopyFromRecord(const MapTypeData& source) {
  CopyFrom(RecordOfType<SymbolMapData>(source, MAPTYPE_SYMBOL));
}

void SerializeSymbolMapData(CArchive& ar, MapTypeData** slot) {
  if (ar.IsStoring()) {
    const SymbolMapData& r = *static_cast<const SymbolMapData*>(*slot);
    // Serialize handles both directions and is not const; the cast lets a const record be stored.
    const_cast<VariableSpec&>(r.variable).Serialize(ar);
    ar << r.flags << r.minSize << r.maxSize << static_cast<DWORD>(r.negativeFillColor)
       << static_cast<DWORD>(r.negativeEdgeColor) << r.originX << r.originY << r.offsetType
       << r.offsetX << r.offsetY;
    WriteMarkerBundle(ar, &r.symbol);
    ar << r.angle << r.angleColumn << r.minAngle << r.maxAngle << r.angleDataMin
       << r.angleDataMax;
    return;
  }

  // The record goes into the slot before the first read, so a read that throws leaves it where the
  // caller can free it.
  SymbolMapData* r = CreateSymbolMapData();
  *slot = r;
  const int version = ThematicFileVersion();
  if (version >= 700) {
    r->variable.Serialize(ar);
    DWORD fill, edge;
    ar >> r->flags >> r->minSize >> r->maxSize >> fill >> edge;
    r->negativeFillColor = fill;
    r->negativeEdgeColor = edge;
  } else {
    ar >> r->flags >> r->variable.column >> r->minSize >> r->maxSize >> r->variable.userMin >>
        r->variable.userMax;
    // Older flags also held the variable's options. Flags 0x2E set all three options here, and the
    // mask below leaves 0x08.
    r->variable.options = 0;
    if (r->flags & 0x02) r->variable.options |= VAR_GLOBAL;
    if (r->flags & 0x04) r->variable.options |= VAR_USER_LIMITS;
    if (r->flags & 0x20) r->variable.options |= VAR_ABSOLUTE;
    r->flags &= static_cast<BYTE>(~(0x02 | 0x04 | 0x20));
  }
  ar >> r->originX >> r->originY;
  if (version >= 500)
    ar >> r->offsetType;
  else
    r->offsetType = 5;
  ar >> r->offsetX >> r->offsetY;
  ReadMarkerBundle(ar, &r->symbol);
  if (version >= 600) {
    ar >> r->angle >> r->angleColumn >> r->minAngle >> r->maxAngle >> r->angleDataMin >>
        r->angleDataMax;
  } else {
    r->angle = r->angleColumn = r->minAngle = r->maxAngle = 0;
    r->angleDataMin = r->angleDataMax = 0.0;
    r->flags &= static_cast<BYTE>(~0x08);
  }
}

MapTypeData* SymbolMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const {
  return CloneRecord<SymbolMapData>([] { return CreateSymbolMapData(); },
                                    [&](SymbolMapData* copy) {
                                      // CopyFrom must come first, since it would overwrite a
                                      // marker already merged into the target's tables.
                                      copy->CopyFrom(*this);
                                      MergeMarker(&copy->symbol, source, target);
                                    });
}
