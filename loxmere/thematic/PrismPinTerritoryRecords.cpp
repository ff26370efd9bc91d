#include "thematic/PrismPinTerritoryRecords.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <new>

#include "afx/Archive.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "base/MemoryBlocks.h"
#include "base/UndoEntries.h"
#include "objects/DisplayObject.h"
#include "core/Messages.h"
#include "thematic/RecordBlocks.h"
#include "thematic/RecordBytes.h"
#include "thematic/SymbolRecords.h"

namespace {

// Little-endian values of a stored byte block.
double BlockDouble(const BYTE* p) {
  double v;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
int BlockInt(const BYTE* p) {
  return static_cast<int>(static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
                          static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24);
}

const CProjection* g_pinLegacyProjection = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Texture image

namespace {

DWORD HeaderDword(const BYTE* h, int at) { return static_cast<DWORD>(BlockInt(h + at)); }

}  // namespace

size_t CTextureImage::PackedDibSize(const void* header, size_t available) {
  if (!header || available < 40) return 0;
  const BYTE* h = static_cast<const BYTE*>(header);
  DWORD biSize = HeaderDword(h, 0);
  int width = BlockInt(h + 4);
  int height = BlockInt(h + 8);
  WORD bitCount = static_cast<WORD>(h[14] | h[15] << 8);
  DWORD sizeImage = HeaderDword(h, 20);
  DWORD clrUsed = HeaderDword(h, 32);
  if (biSize < 40 || biSize > available) return 0;
  if (width <= 0 || height == 0 || height == INT_MIN) return 0;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return 0;
  unsigned long long colors = clrUsed;
  if (colors == 0 && bitCount <= 8) colors = 1ull << bitCount;
  if (colors > 65536) return 0;
  unsigned long long rows = static_cast<unsigned long long>(height < 0 ? -static_cast<long long>(height) : height);
  unsigned long long bits = sizeImage;
  if (bits == 0) bits = ((static_cast<unsigned long long>(bitCount) * width + 31) / 32) * 4 * rows;
  unsigned long long total = biSize + colors * 4 + bits;
  if (total > available) return 0;
  return static_cast<size_t>(total);
}

bool CTextureImage::SetPackedDib(const void* data, size_t bytes) {
  size_t n = PackedDibSize(data, bytes);
  if (n == 0) return false;
  const BYTE* p = static_cast<const BYTE*>(data);
  m_dib.assign(p, p + n);
  return true;
}

int CTextureImage::GetWidth() const { return m_dib.size() >= 40 ? BlockInt(&m_dib[4]) : 0; }
int CTextureImage::GetHeight() const { return m_dib.size() >= 40 ? BlockInt(&m_dib[8]) : 0; }
int CTextureImage::GetBitCount() const { return m_dib.size() >= 40 ? (m_dib[14] | m_dib[15] << 8) : 0; }

// The compressed form of a texture: the DWORD size of the packed bitmap,
// then the bitmap as one zlib stream.
void SerializePrismTexture(CArchive& ar, CTextureImage** bitmap) {
  if (ar.IsStoring()) {
    const CTextureImage* image = *bitmap;
    if (!image || image->GetPackedDibSize() == 0) {
      ar << static_cast<DWORD>(0);
      return;
    }
    uLong sourceLen = static_cast<uLong>(image->GetPackedDibSize());
    uLongf bound = compressBound(sourceLen);
    std::vector<Bytef> out;
    try {
      out.resize(bound + 4);
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    uLongf outLen = bound;
    if (compress2(out.data() + 4, &outLen, image->GetPackedDib(), sourceLen, Z_BEST_COMPRESSION) !=
            Z_OK ||
        outLen < 1)
      AfxThrowMemoryException();
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<Bytef>(sourceLen >> (8 * i));
    DWORD total = static_cast<DWORD>(outLen + 4);
    ar << total;
    ar.Write(out.data(), total);
    return;
  }

  *bitmap = nullptr;
  DWORD count = 0;
  ar >> count;
  if (count == 0) return;
  void* data = ReadBlockBytes(ar, count);
  std::vector<Bytef> dib;
  bool ok = false;
  if (count >= 5) {
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD size = static_cast<DWORD>(BlockInt(p));
    // The packed bitmap of a texture is far below 1 GiB; a larger size is
    // a damaged stream, not a reason to reserve that much.
    if (size >= 1 && size <= (1u << 30)) {
      try {
        dib.resize(size);
      } catch (const std::bad_alloc&) {
        FreeIfSet(data);
        AfxThrowMemoryException();
      }
      uLongf outLen = size;
      ok = uncompress(dib.data(), &outLen, p + 4, count - 4) == Z_OK && outLen == size;
    }
  }
  FreeIfSet(data);
  if (!ok) ThrowDamagedRecord();
  CTextureImage* image = NewRecord<CTextureImage>();
  if (!image->SetPackedDib(dib.data(), dib.size())) {
    delete image;
    ThrowDamagedRecord();
  }
  *bitmap = image;
}

// ---------------------------------------------------------------------------
// Prism

PrismTexture::PrismTexture() { InitDefaultFillBundle(&pattern); }

void PrismTexture::Clear() {
  bitmap = nullptr;
  block = nullptr;
  blockSize = 0;
  bitmapFile[0] = 0;
}

void PrismTexture::Release() {
  delete bitmap;
  FreeIfSet(block);
  Clear();
}

void PrismTexture::CopyFrom(const PrismTexture& s) {
  if (this == &s) return;
  flags = s.flags;
  CopyFillBundle(&pattern, &s.pattern);
  std::memcpy(bitmapFile, s.bitmapFile, sizeof bitmapFile);
  delete bitmap;
  bitmap = s.bitmap ? NewRecord<CTextureImage>(*s.bitmap) : nullptr;
  value1 = s.value1;
  value2 = s.value2;
  FreeIfSet(block);
  block = CopyHeapBytes(s.block, s.blockSize);
  blockSize = block ? s.blockSize : 0;
}

PrismMapData::PrismMapData() : MapTypeData(MAPTYPE_PRISM) {}

PrismMapData::~PrismMapData() {
  FreeIfSet(viewBlock1);
  FreeIfSet(viewBlock2);
}

PrismMapData* CreatePrismMapData() { return NewRecord<PrismMapData>(); }

void PrismMapData::ClearMaterial() {
  materialColor1 = materialColor2 = 0;
  undefinedColor = 0;
  materialFlags = 0;
  materialValue1 = materialValue2 = materialValue3 = 0;
  materialValue4 = 0.0;
  edgeColor = 0;
  materialValue5 = 0.0;
}

void PrismMapData::CopyFrom(const PrismMapData& s) {
  if (this == &s) return;
  CopyBase(s);
  variable = s.variable;
  flags = s.flags;
  zMin = s.zMin;
  zMax = s.zMax;
  vectorOffset = s.vectorOffset;
  rotation = s.rotation;
  tilt = s.tilt;
  distance = s.distance;
  percent = s.percent;
  horzLight = s.horzLight;
  vertLight = s.vertLight;
  materialColor1 = s.materialColor1;
  materialColor2 = s.materialColor2;
  undefinedColor = s.undefinedColor;
  materialFlags = s.materialFlags;
  materialValue1 = s.materialValue1;
  materialValue2 = s.materialValue2;
  materialValue3 = s.materialValue3;
  materialValue4 = s.materialValue4;
  edgeColor = s.edgeColor;
  materialValue5 = s.materialValue5;
  colorMethod = s.colorMethod;
  heightColors.Copy(s.heightColors);
  texture.CopyFrom(s.texture);
  FreeIfSet(colorClasses.classes);
  colorClasses.classes = nullptr;
  colorClasses.CopyFrom(s.colorClasses);
  viewRect = s.viewRect;
  viewValue1 = s.viewValue1;
  viewValue2 = s.viewValue2;
  FreeIfSet(viewBlock1);
  viewBlock1 = CopyHeapBytes(s.viewBlock1, s.viewBlock1Size);
  viewBlock1Size = viewBlock1 ? s.viewBlock1Size : 0;
  FreeIfSet(viewBlock2);
  viewBlock2 = CopyHeapBytes(s.viewBlock2, s.viewBlock2Size);
  viewBlock2Size = viewBlock2 ? s.viewBlock2Size : 0;
  viewExtent = s.viewExtent;
  viewValue3 = s.viewValue3;
  viewValue4 = s.viewValue4;
  viewRect2 = s.viewRect2;
}

void PrismMapData::CopyFromRecord(const MapTypeData& source) {
  CopyFrom(RecordOfType<PrismMapData>(source, MAPTYPE_PRISM));
}

bool PrismMapData::ReleaseBlocksForUndo() {
  UndoableFree(&viewBlock1);
  viewBlock1 = nullptr;
  viewBlock1Size = 0;
  UndoableFree(&viewBlock2);
  viewBlock2 = nullptr;
  viewBlock2Size = 0;
  UndoableDeleteObject(&texture.bitmap);
  texture.bitmap = nullptr;
  UndoableFree(&texture.block);
  texture.block = nullptr;
  texture.blockSize = 0;
  UndoableFree(&colorClasses.classes);
  colorClasses.classes = nullptr;
  heightColors.ReleaseNodesForUndo();
  colorClasses.classColors.ReleaseNodesForUndo();
  return true;
}

void SerializePrismMapData(CArchive& ar, MapTypeData** slot) {
  if (ar.IsStoring()) {
    PrismMapData& r = *static_cast<PrismMapData*>(*slot);
    ar << r.flags;
    r.variable.Serialize(ar);
    ar << r.zMin << r.zMax << r.rotation << r.tilt << r.distance << r.percent << r.vectorOffset
       << r.horzLight << r.vertLight;
    WriteColor(ar, r.materialColor1);
    WriteColor(ar, r.materialColor2);
    WriteColor(ar, r.undefinedColor);
    ar << r.materialFlags << r.materialValue1 << r.materialValue2 << r.materialValue3
       << r.materialValue4;
    WriteColor(ar, r.edgeColor);
    ar << r.materialValue5 << r.colorMethod;
    r.heightColors.Serialize(ar);
    ar << static_cast<WORD>(r.texture.flags);
    WriteFillBundle(ar, &r.texture.pattern);
    ar << r.texture.value1 << r.texture.value2;
    WriteShortString(ar, r.texture.bitmapFile);
    SerializePrismTexture(ar, &r.texture.bitmap);
    WriteStoredBlock(ar, r.texture.block, r.texture.blockSize);
    const ClassTable& t = r.colorClasses;
    int n = t.classes ? t.numClasses : 0;
    ar << static_cast<WORD>(t.colorColumnFlags) << t.colorColumn << t.classMethod
       << static_cast<WORD>(n);
    for (int i = 0; i < n; ++i) WriteValueClass(ar, t.classes[i]);
    ar << t.sdIncrement;
    const_cast<ColorMap&>(t.classColors).Serialize(ar);
    WriteIntRect(ar, r.viewRect);
    ar << r.viewValue1;
    WriteBool(ar, r.viewValue2 != 0);
    WriteDoubleRect(ar, r.viewExtent);
    // The view blocks are run-time state: always written empty.
    WriteStoredBlock(ar, nullptr, 0);
    WriteStoredBlock(ar, nullptr, 0);
    return;
  }

  PrismMapData* r = CreatePrismMapData();
  *slot = r;
  const int version = ThematicFileVersion();
  ar >> r->flags;
  if (version >= 700) {
    r->variable.Serialize(ar);
  } else {
    ar >> r->variable.column;
  }
  ar >> r->zMin >> r->zMax >> r->rotation >> r->tilt >> r->distance;
  if (version < 700) {
    ar >> r->variable.userMin >> r->variable.userMax;
    r->variable.options = 0;
    if (r->flags & 0x0001) r->variable.options |= VAR_GLOBAL;
    if (r->flags & 0x0008) r->variable.options |= VAR_USER_LIMITS;
    if (r->flags & 0x0200) r->variable.options |= VAR_ABSOLUTE;
    r->flags &= static_cast<WORD>(~(0x0001 | 0x0008 | 0x0200));
  }
  if (version >= 500)
    ar >> r->percent;
  else
    r->percent = 75;
  if (version >= 602)
    ar >> r->vectorOffset;
  else
    r->vectorOffset = 0;
  ar >> r->horzLight >> r->vertLight;
  r->materialColor1 = ReadColor(ar);
  r->materialColor2 = ReadColor(ar);
  r->undefinedColor = ReadColor(ar);
  ar >> r->materialFlags >> r->materialValue1;
  COLORREF oldHeight2 = 0, oldHeight1 = 0, oldClass1 = 0, oldClass2 = 0;
  if (version < 500) oldHeight2 = ReadColor(ar);
  ar >> r->materialValue2 >> r->materialValue3 >> r->materialValue4;
  r->edgeColor = ReadColor(ar);
  if (version < 500) {
    oldHeight1 = ReadColor(ar);
    oldClass1 = ReadColor(ar);
    oldClass2 = ReadColor(ar);
  }
  ar >> r->materialValue5;
  if (version >= 258)
    ar >> r->colorMethod;
  else
    r->colorMethod = 2;

  PrismTexture& tx = r->texture;
  if (version >= 500) {
    r->heightColors.Serialize(ar);
    WORD textureFlags = 0;
    ar >> textureFlags;
    tx.flags = textureFlags;
    ReadFillBundle(ar, &tx.pattern);
    ar >> tx.value1 >> tx.value2;
    ReadShortString(ar, tx.bitmapFile);
    SerializePrismTexture(ar, &tx.bitmap);
    tx.block = ReadStoredBlock(ar, INT_MAX, &tx.blockSize);
    if (!tx.block) tx.blockSize = 0;
  } else {
    r->heightColors.SetTwoColors(oldHeight1, oldHeight2);
    tx.flags = 4;
    vkc::InitFillBundle(&tx.pattern, 0, 0xFFFFFF, 2, -2, 1.0, 2);
    tx.value1 = tx.value2 = 0;
    tx.bitmapFile[0] = 0;
  }

  ClassTable& t = r->colorClasses;
  int n = 0;
  if (version >= 258) {
    WORD columnFlags = 0, stored = 0;
    ar >> columnFlags >> t.colorColumn >> t.classMethod >> stored;
    t.colorColumnFlags = columnFlags;
    n = CheckCount(stored, 0, kMaxValueClasses);
  } else {
    t.colorColumnFlags = 0;
    t.colorColumn = 3;
    t.classMethod = 2;
  }
  t.numClasses = static_cast<WORD>(n);
  if (version >= 600) {
    if (n) {
      t.classes = NewEntries<ValueClass>(n);
      for (int i = 0; i < n; ++i) ReadValueClass(ar, t.classes[i]);
    }
  } else if (version >= 258) {
    int bytes = 0;
    void* block = ReadStoredBlock(ar, INT_MAX, &bytes);
    if (n) {
      if (!block || bytes < 32 * n) {
        FreeIfSet(block);
        ThrowDamagedRecord();
      }
      t.classes = NewEntries<ValueClass>(n);
      const BYTE* p = static_cast<const BYTE*>(block);
      for (int i = 0; i < n; ++i, p += 32) {
        ValueClass& c = t.classes[i];
        c.min = BlockDouble(p);
        c.max = BlockDouble(p + 8);
        c.percentage = BlockDouble(p + 16);
        c.count = BlockInt(p + 24);
        c.reserved = BlockInt(p + 28);
        c.name[0] = 0;
      }
    }
    FreeIfSet(block);
  }
  if (version >= 500) {
    ar >> t.sdIncrement;
    t.classColors.Serialize(ar);
  } else {
    t.sdIncrement = 1.0;
    t.classColors.SetTwoColors(oldClass1, oldClass2);
  }

  ReadIntRect(ar, r->viewRect);
  ar >> r->viewValue1;
  r->viewValue2 = ReadBool(ar) ? 1 : 0;
  if (version < 500) {
    DWORD dropped[2];
    ar >> dropped[0] >> dropped[1];
  }
  ReadDoubleRect(ar, r->viewExtent);
  FreeIfSet(ReadStoredBlock(ar, INT_MAX));
  FreeIfSet(ReadStoredBlock(ar, INT_MAX));
}

// ---------------------------------------------------------------------------
// Pin

PinLegacyProjectionScope::PinLegacyProjectionScope(const CProjection* documentProjection)
    : m_previous(g_pinLegacyProjection) {
  g_pinLegacyProjection = documentProjection;
}

PinLegacyProjectionScope::~PinLegacyProjectionScope() { g_pinLegacyProjection = m_previous; }

PinMapData::PinMapData() : MapTypeData(MAPTYPE_PIN) { InitDefaultFontBundle(&font); }

PinMapData::~PinMapData() {
  FreeClasses();
  ReleaseFontBundle(&font);
  ReleaseLabelFormat(&labelFormat);
}

PinMapData* CreatePinMapData() { return NewRecord<PinMapData>(); }

void PinMapData::FreeClasses() {
  if (classes) {
    for (int i = 0; i < numClasses; ++i) ReleaseMarkerBundle(&classes[i].marker);
    FreeIfSet(classes);
  }
  classes = nullptr;
  numClasses = 0;
}

void PinMapData::AllocClasses(int n) {
  FreeClasses();
  classes = NewEntries<MarkerClass>(n);
  numClasses = static_cast<WORD>(classes ? n : 0);
}

void PinMapData::CopyFrom(const PinMapData& s) {
  if (this == &s) return;
  CopyBase(s);
  flags = s.flags;
  varColumn = s.varColumn;
  labelColumn = s.labelColumn;
  xColumn = s.xColumn;
  yColumn = s.yColumn;
  symbolColumn = s.symbolColumn;
  frequency = s.frequency;
  symbolAngle = s.symbolAngle;
  labelAngle = s.labelAngle;
  offsetType = s.offsetType;
  offsetX = s.offsetX;
  offsetY = s.offsetY;
  CopyFontBundle(&font, &s.font);
  CopyLabelFormat(&labelFormat, &s.labelFormat);
  append = s.append;
  pinMethod = s.pinMethod;
  coordUnits = s.coordUnits;
  sdIncrement = s.sdIncrement;
  classMethod = s.classMethod;
  MarkerClass* copy = DuplicateEntries(s.classes, s.numClasses);
  for (int i = 0; copy && i < s.numClasses; ++i) copy[i].marker.wrapper = nullptr;
  FreeClasses();
  classes = copy;
  numClasses = copy ? s.numClasses : 0;
  attrib1Column = s.attrib1Column;
  attrib2Column = s.attrib2Column;
  hyperlinkColumn = s.hyperlinkColumn;
  symbolAngleColumn = s.symbolAngleColumn;
  conditionColumn = s.conditionColumn;
  conditionOp = s.conditionOp;
  conditionText = s.conditionText;
  projection = s.projection;
  flag1 = s.flag1;
  flag2 = s.flag2;
  flag3 = s.flag3;
  locMethod = s.locMethod;
  scaleMap = s.scaleMap;
}

void PinMapData::CopyFromRecord(const MapTypeData& source) {
  CopyFrom(RecordOfType<PinMapData>(source, MAPTYPE_PIN));
}

bool PinMapData::ReleaseBlocksForUndo() {
  UndoableFree(&classes);
  classes = nullptr;
  return true;
}

void SerializePinMapData(CArchive& ar, MapTypeData** slot) {
  if (ar.IsStoring()) {
    PinMapData& r = *static_cast<PinMapData*>(*slot);
    ar << r.flags << r.varColumn << r.labelColumn << r.xColumn << r.yColumn << r.frequency
       << r.symbolAngle << r.labelAngle << r.offsetType << r.offsetX << r.offsetY;
    WriteFontBundle(ar, &r.font);
    WriteLabelFormat(ar, &r.labelFormat);
    WriteBool(ar, r.append != 0);
    ar << r.symbolColumn << r.pinMethod << r.coordUnits << r.sdIncrement << r.attrib1Column
       << r.attrib2Column << r.hyperlinkColumn << r.symbolAngleColumn << r.classMethod;
    // A record whose class block went to the undo journal has no classes to
    // write: the count says so, so the entries and the count always agree.
    int n = r.classes ? r.numClasses : 0;
    ar << static_cast<WORD>(n) << static_cast<DWORD>(n * kStoredPinClassBytes);
    for (int i = 0; i < n; ++i) {
      const MarkerClass& c = r.classes[i];
      ar << c.lead << c.min << c.max << c.percentage << c.count;
      WriteMarkerBundle(ar, &c.marker);
      WriteShortString(ar, c.name);
    }
    ar << r.locMethod << r.flag1 << r.flag2 << r.flag3;
    ar << r.projection;
    ar << r.conditionColumn << r.conditionOp;
    WriteArchiveString(ar, r.conditionText);
    WriteBool(ar, r.scaleMap != 0);
    return;
  }

  PinMapData* r = CreatePinMapData();
  *slot = r;
  const int version = ThematicFileVersion();
  ar >> r->flags >> r->varColumn >> r->labelColumn >> r->xColumn >> r->yColumn >> r->frequency >>
      r->symbolAngle >> r->labelAngle >> r->offsetType >> r->offsetX >> r->offsetY;
  ReadFontBundle(ar, &r->font);
  ReadLabelFormat(ar, &r->labelFormat);
  r->append = ReadBool(ar) ? 1 : 0;
  if (version >= 500) {
    ar >> r->symbolColumn >> r->pinMethod >> r->coordUnits >> r->sdIncrement;
  } else {
    r->symbolColumn = -1;
    r->pinMethod = (r->flags & 0x0008) ? 1 : 0;
    r->coordUnits = 14;
    r->sdIncrement = 0.0;
  }
  if (version >= 600) {
    ar >> r->attrib1Column >> r->attrib2Column >> r->hyperlinkColumn >> r->symbolAngleColumn;
  } else {
    r->attrib1Column = r->attrib2Column = r->hyperlinkColumn = r->symbolAngleColumn = 0;
  }
  ar >> r->classMethod;
  WORD stored = 0;
  DWORD blockSize = 0;
  ar >> stored >> blockSize;
  int n = CheckCount(stored, 0, kMaxValueClasses);
  // A count without a block is what a record without its class block was
  // saved as: no entries follow.
  if (blockSize == 0) n = 0;
  r->AllocClasses(n);
  for (int i = 0; i < n; ++i) {
    MarkerClass& c = r->classes[i];
    ar >> c.lead >> c.min >> c.max >> c.percentage >> c.count;
    ReadMarkerBundle(ar, &c.marker);
    if (version >= 600)
      ReadShortString(ar, c.name);
    else
      c.name[0] = 0;
  }
  if (version >= 700) {
    ar >> r->locMethod >> r->flag1 >> r->flag2 >> r->flag3;
    ar >> r->projection;
    ar >> r->conditionColumn >> r->conditionOp;
    ReadArchiveString(ar, r->conditionText);
  } else {
    r->locMethod = 0;
    if (r->flags & 0x0002) {
      r->flags &= static_cast<WORD>(~0x0002);
      r->locMethod = 2;
    } else if (r->flags & 0x0004) {
      r->flags &= static_cast<WORD>(~0x0004);
      r->locMethod = 3;
    }
    r->flag1 = r->flag2 = r->flag3 = 0;
    if (g_pinLegacyProjection) {
      r->projection = *g_pinLegacyProjection;
    } else {
      r->projection = CProjection();
      r->projection.params.type = -1;
    }
    if (r->projection.params.type != -1 && r->coordUnits == 14) r->projection.params.type = 0;
    r->conditionColumn = r->conditionOp = 0;
    r->conditionText.Empty();
  }
  if (version >= 702)
    r->scaleMap = ReadBool(ar) ? 1 : 0;
  else
    r->scaleMap = 0;
}

// ---------------------------------------------------------------------------
// Territory

TerritoryMapData::TerritoryMapData() : MapTypeData(MAPTYPE_TERRITORY) {
  InitDefaultFillBundle(&patternFill);
  InitDefaultFillBundle(&undefinedFill);
}

TerritoryMapData::~TerritoryMapData() {
  FreeTerritories();
  FreeClasses();
  ReleaseFillBundle(&patternFill);
  ReleaseFillBundle(&undefinedFill);
}

TerritoryMapData* CreateTerritoryMapData() { return NewRecord<TerritoryMapData>(); }

void TerritoryMapData::FreeTerritories() {
  if (territories) {
    for (int i = 0; i < numTerritories; ++i) ReleaseFillBundle(&territories[i].fill);
    FreeIfSet(territories);
  }
  territories = nullptr;
  numTerritories = 0;
}

void TerritoryMapData::AllocTerritories(int n) {
  FreeTerritories();
  territories = NewEntries<TerritoryRecord>(n);
  for (int i = 0; territories && i < n; ++i) InitDefaultFillBundle(&territories[i].fill);
  numTerritories = territories ? n : 0;
}

void TerritoryMapData::FreeClasses() {
  FreeIfSet(classes);
  classes = nullptr;
  numClasses = 0;
}

void TerritoryMapData::AllocClasses(int n) {
  FreeClasses();
  classes = NewEntries<TerritoryClass>(n);
  numClasses = classes ? n : 0;
}

void TerritoryMapData::CopyFrom(const TerritoryMapData& s) {
  if (this == &s) return;
  CopyBase(s);
  flags = s.flags;
  numVariables = s.numVariables;
  std::memcpy(columns, s.columns, sizeof columns);
  statsOption = s.statsOption;
  std::memcpy(statsShown, s.statsShown, sizeof statsShown);
  CopyFillBundle(&patternFill, &s.patternFill);
  fgSpectrum.Copy(s.fgSpectrum);
  bgSpectrum.Copy(s.bgSpectrum);
  index = s.index;
  TerritoryRecord* copy = DuplicateEntries(s.territories, s.numTerritories);
  for (int i = 0; copy && i < s.numTerritories; ++i) copy[i].fill.wrapper = nullptr;
  FreeTerritories();
  territories = copy;
  numTerritories = copy ? s.numTerritories : 0;
  flag1 = s.flag1;
  flag2 = s.flag2;
  classVarColumn = s.classVarColumn;
  TerritoryClass* classCopy = DuplicateEntries(s.classes, s.numClasses);
  FreeClasses();
  classes = classCopy;
  numClasses = classCopy ? s.numClasses : 0;
  classMethod = s.classMethod;
  sdIncrement = s.sdIncrement;
  drawType = s.drawType;
  symbolWidth = s.symbolWidth;
  CopyFillBundle(&undefinedFill, &s.undefinedFill);
}

void TerritoryMapData::CopyFromRecord(const MapTypeData& source) {
  CopyFrom(RecordOfType<TerritoryMapData>(source, MAPTYPE_TERRITORY));
}

bool TerritoryMapData::ReleaseBlocksForUndo() {
  fgSpectrum.ReleaseNodesForUndo();
  bgSpectrum.ReleaseNodesForUndo();
  UndoableFree(&territories);
  territories = nullptr;
  UndoableFree(&classes);
  classes = nullptr;
  return true;
}

namespace {

void WriteTerritory(CArchive& ar, const TerritoryRecord& t) {
  WriteFillBundle(ar, &t.fill);
  for (const TerritoryStatistics& s : t.stats) ar << s;
  WriteShortString(ar, t.name);
  ar << static_cast<int>(t.extent.left) << static_cast<int>(t.extent.top)
     << static_cast<int>(t.extent.right) << static_cast<int>(t.extent.bottom);
  ar << t.value1 << t.value2;
}

void ReadTerritory(CArchive& ar, TerritoryRecord& t, int version) {
  ReadFillBundle(ar, &t.fill);
  for (TerritoryStatistics& s : t.stats) ar >> s;
  ReadShortString(ar, t.name);
  if (version >= 700) {
    // The extent is not rescaled: it is recomputed with the statistics.
    int v[4];
    ar >> v[0] >> v[1] >> v[2] >> v[3];
    t.extent = {v[0], v[1], v[2], v[3]};
    ar >> t.value1 >> t.value2;
  } else {
    t.extent = {0, 0, 0, 0};
    t.value1 = t.value2 = 0.0;
  }
}

}  // namespace

void SerializeTerritoryMapData(CArchive& ar, MapTypeData** slot) {
  if (ar.IsStoring()) {
    TerritoryMapData& r = *static_cast<TerritoryMapData*>(*slot);
    int shown = r.statsOption <= kTerritoryStats ? r.statsOption : kTerritoryStats;
    int nt = r.territories ? r.numTerritories : 0;
    ar << r.flags << r.numVariables << static_cast<WORD>(shown) << r.index << nt;
    WriteFillBundle(ar, &r.patternFill);
    for (int c : r.columns) ar << c;
    for (int i = 0; i < shown; ++i) ar << r.statsShown[i];
    r.fgSpectrum.Serialize(ar);
    r.bgSpectrum.Serialize(ar);
    ar << static_cast<DWORD>(nt * kStoredTerritoryBytes);
    for (int i = 0; i < nt; ++i) WriteTerritory(ar, r.territories[i]);
    int nc = r.classes ? r.numClasses : 0;
    ar << r.classVarColumn << nc << r.classMethod << r.sdIncrement << r.drawType << r.symbolWidth;
    WriteFillBundle(ar, &r.undefinedFill);
    for (int i = 0; i < nc; ++i) {
      const TerritoryClass& c = r.classes[i];
      const WORD stored = static_cast<WORD>(c.count < 0 ? 0 : c.count > 0xFFFF ? 0xFFFF : c.count);
      ar << c.min << c.max << c.percentage << stored;
      WriteShortString(ar, c.name);
    }
    return;
  }

  TerritoryMapData* r = CreateTerritoryMapData();
  *slot = r;
  const int version = ThematicFileVersion();
  int numVariables = 0, storedIndex = 0, numTerritories = 0;
  WORD statsOption = 0;
  ar >> r->flags >> numVariables >> statsOption >> storedIndex >> numTerritories;
  r->numVariables = CheckCount(numVariables, 0, kTerritoryVariables);
  r->statsOption = static_cast<WORD>(CheckCount(statsOption, 0, kTerritoryStats));
  r->index = -1;  // never taken from the file
  int nt = CheckCount(numTerritories, 0, kMaxTerritories);
  ReadFillBundle(ar, &r->patternFill);
  for (int& c : r->columns) ar >> c;
  for (int i = 0; i < r->statsOption; ++i) ar >> r->statsShown[i];
  r->fgSpectrum.Serialize(ar);
  r->bgSpectrum.Serialize(ar);
  DWORD blockSize = 0;
  ar >> blockSize;
  // A count without a block is what a record without its territory block
  // was saved as: no entries follow.
  if (blockSize == 0) nt = 0;
  r->AllocTerritories(nt);
  for (int i = 0; i < nt; ++i) ReadTerritory(ar, r->territories[i], version);
  if (version < 700) {
    vkc::InitFillBundle(&r->undefinedFill, 0xFFFFFF, 0xFFFFFF, 2, -2, 1.0, 2);
    return;
  }
  int numClasses = 0;
  ar >> r->classVarColumn >> numClasses >> r->classMethod >> r->sdIncrement >> r->drawType >>
      r->symbolWidth;
  int nc = CheckCount(numClasses, 0, kMaxValueClasses);
  ReadFillBundle(ar, &r->undefinedFill);
  r->AllocClasses(nc);
  for (int i = 0; i < nc; ++i) {
    TerritoryClass& c = r->classes[i];
    WORD stored = 0;
    ar >> c.min >> c.max >> c.percentage >> stored;
    c.count = stored;
    ReadShortString(ar, c.name);
  }
}

// ---------------------------------------------------------------------------
// Copies for another document

MapTypeData* PrismMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const {
  return CloneRecord<PrismMapData>([] { return CreatePrismMapData(); }, [&](PrismMapData* copy) {
    copy->CopyFrom(*this);
    copy->heightColors.AnnounceNewNodes();
    AnnounceNewBlock(&copy->texture.block);
    copy->colorClasses.classColors.AnnounceNewNodes();
    AnnounceNewBlock(&copy->colorClasses.classes);
    AnnounceNewBlock(&copy->viewBlock1);
    AnnounceNewBlock(&copy->viewBlock2);
    CTextureImage* image = copy->texture.bitmap;
    copy->texture.bitmap = nullptr;
    UndoableDeleteObject(&copy->texture.bitmap);
    copy->texture.bitmap = image;
    MergeFillPattern(&copy->texture.pattern, source, target);
  });
}

MapTypeData* PinMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const {
  return CloneRecord<PinMapData>([] { return CreatePinMapData(); }, [&](PinMapData* copy) {
    copy->CopyFrom(*this);
    AnnounceNewBlock(&copy->classes);
    MergeFont(&copy->font, source, target);
    for (int i = 0; copy->classes && i < copy->numClasses; ++i)
      MergeMarker(&copy->classes[i].marker, source, target);
  });
}

MapTypeData* TerritoryMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const {
  return CloneRecord<TerritoryMapData>([] { return CreateTerritoryMapData(); },
                                       [&](TerritoryMapData* copy) {
    copy->CopyFrom(*this);
    copy->fgSpectrum.AnnounceNewNodes();
    copy->bgSpectrum.AnnounceNewNodes();
    AnnounceNewBlock(&copy->territories);
    AnnounceNewBlock(&copy->classes);
    MergeFillPattern(&copy->patternFill, source, target);
    MergeFillPattern(&copy->undefinedFill, source, target);
    for (int i = 0; copy->territories && i < copy->numTerritories; ++i)
      MergeFillPattern(&copy->territories[i].fill, source, target);
  });
}

// ---------------------------------------------------------------------------

void RegisterSymbolPrismPinTerritoryFormats() {
  RegisterMapTypeFormat(
      MAPTYPE_SYMBOL, [](int) -> MapTypeData* { return CreateSymbolMapData(); },
      SerializeSymbolMapData);
  RegisterMapTypeFormat(
      MAPTYPE_PRISM, [](int) -> MapTypeData* { return CreatePrismMapData(); },
      SerializePrismMapData);
  RegisterMapTypeFormat(
      MAPTYPE_PIN, [](int) -> MapTypeData* { return CreatePinMapData(); }, SerializePinMapData);
  RegisterMapTypeFormat(
      MAPTYPE_TERRITORY, [](int) -> MapTypeData* { return CreateTerritoryMapData(); },
      SerializeTerritoryMapData);
}
