// Stored form of the thematic records and of the posted-data settings in
// the layer records of the map document file. The writer always writes the
// current layout (version 704); the readers branch on the version of the
// file being read (ThematicFileVersion) and convert what older files lack.
//
// Record frame: files of 500 and later BYTE present (1/0) and, with a
// record, WORD type code 100-113; older files a DWORD present and no type
// code (it is the layer's map type - 981). Then the body of that type.
#pragma once

#include "thematic/MapTypeData.h"

class CArchive;
class PostSettings;

// Storing writes the frame and the body of `record` (null: the frame that
// says there is none) and returns null; a record whose type has no stored
// form is an internal error before anything is written. Loading reads the
// frame and the body and returns the new record, or null when the file has
// none or a type code outside 100-113. A failure part way destroys what was
// read and passes the exception on.
MapTypeData* SerializeMapTypeData(CArchive& ar, MapTypeData* record, int layerMapType);

// Posted-data settings, right after the record: present (BYTE from 500,
// DWORD before), DWORD count (0-20), the variables. Storing writes *slot
// (null: present 0); loading puts new settings in *slot, or leaves it null
// when the file has none.
void SerializePostSettings(CArchive& ar, PostSettings** slot);

// Bodies of the classed-area and chart records. Storing writes *slot;
// loading creates the record, puts it in *slot at once and fills it.
void SerializeHatchMapData(CArchive& ar, HatchMapData** slot);
void SerializeDensityMapData(CArchive& ar, DensityMapData** slot);
void SerializePieMapData(CArchive& ar, PieMapData** slot);
void SerializeBarMapData(CArchive& ar, BarMapData** slot);
void SerializeLineGraphMapData(CArchive& ar, LineGraphMapData** slot);
void SerializeFlowMapData(CArchive& ar, FlowMapData** slot);
void SerializeCartogramMapData(CArchive& ar, CartogramMapData** slot);

// Adapts a typed body function to the format table:
//   RegisterMapTypeFormat(MAPTYPE_PIN, CreatePin, SerializeAs<PinMapData, SerializePinMapData>);
bool ArchiveIsStoring(const CArchive& ar);
[[noreturn]] void ThrowWrongRecordType();
template <class T, void (*Fn)(CArchive&, T**)>
void SerializeAs(CArchive& ar, MapTypeData** slot)
{
  if (ArchiveIsStoring(ar)) {
    T* typed = dynamic_cast<T*>(*slot);
    if (!typed)
      ThrowWrongRecordType();
    Fn(ar, &typed);
    return;
  }
  T* typed = nullptr;
  try {
    Fn(ar, &typed);
  } catch (...) {
    *slot = typed;
    throw;
  }
  *slot = typed;
}
