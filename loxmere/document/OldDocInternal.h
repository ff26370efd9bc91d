// Shared pieces of the reader of older map documents: checked byte blocks,
// the failure that ends a load, the state of one load, the old attribute
// records and the layer and object readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "VoDivUze3/vkc.h"
#include "core/ProgressGauge.h"
#include "geom/Rect.h"
#include "win/types.h"

class CDisplayList;
class CLegacyDocReader;
class CPlotDoc;
class DisplayObject;
class DL_Text;
class MapTypeData;
class PostSettings;
class PlotLayer;

namespace olddoc {

// Ends a load: the message id reported once by the entry (0: none).
struct LoadFailure {
  int id;
  int line;
};
[[noreturn]] void Fail(int id, int line);
#define OLD_FAIL(id) ::olddoc::Fail((id), __LINE__)

// Bounds larger than any file of these families holds.
constexpr size_t kMaxBlockBytes = 64u << 20;
constexpr int kMaxLayers = 65536;
constexpr int kMaxObjectsPerChain = 1 << 22;

// A block of a file with reads that never leave it: a read past the end is
// the corrupted file (5017). Fixed-layout records are first padded with
// zeros to their full layout (Pad).
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::vector<BYTE> d) : m_data(std::move(d)) {}
  size_t size() const { return m_data.size(); }
  const BYTE* data() const { return m_data.data(); }
  BYTE* data() { return m_data.data(); }
  std::vector<BYTE>& vec() { return m_data; }
  void Pad(size_t n)
  {
    if (m_data.size() < n)
      m_data.resize(n, 0);
  }
  bool Has(size_t off, size_t n) const { return off <= m_data.size() && n <= m_data.size() - off; }
  void Need(size_t off, size_t n) const
  {
    if (!Has(off, n))
      OLD_FAIL(5017);
  }
  BYTE U8(size_t off) const
  {
    Need(off, 1);
    return m_data[off];
  }
  WORD U16(size_t off) const
  {
    Need(off, 2);
    return static_cast<WORD>(m_data[off] | (m_data[off + 1] << 8));
  }
  int16_t S16(size_t off) const { return static_cast<int16_t>(U16(off)); }
  DWORD U32(size_t off) const
  {
    Need(off, 4);
    return static_cast<DWORD>(m_data[off]) | (static_cast<DWORD>(m_data[off + 1]) << 8) |
           (static_cast<DWORD>(m_data[off + 2]) << 16) | (static_cast<DWORD>(m_data[off + 3]) << 24);
  }
  int32_t I32(size_t off) const { return static_cast<int32_t>(U32(off)); }
  float F32(size_t off) const
  {
    DWORD v = U32(off);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  double F64(size_t off) const
  {
    Need(off, 8);
    double d;
    std::memcpy(&d, m_data.data() + off, 8);
    return d;
  }
  // The zero-terminated text in the n bytes at off (no terminator: n bytes).
  std::string Str(size_t off, size_t n) const
  {
    Need(off, n);
    const char* p = reinterpret_cast<const char*>(m_data.data() + off);
    return std::string(p, strnlen(p, n));
  }
  Bytes Slice(size_t off, size_t n) const
  {
    Need(off, n);
    return Bytes(std::vector<BYTE>(m_data.begin() + static_cast<long>(off),
                                   m_data.begin() + static_cast<long>(off + n)));
  }

 private:
  std::vector<BYTE> m_data;
};

// A family A directory entry.
struct DirEntry {
  WORD type = 0;
  WORD id = 0;
  DWORD offset = 0;
  DWORD size = 0;
};

// The status-bar gauge of one layer's objects, "Loading layer" and ": "
// with the layer's name when it has one: 10000 steps, shown again at every
// hundredth. Once the user cancelled (Esc), Step ends the load without a
// further message (LoadFailure 0).
class LayerGauge {
 public:
  explicit LayerGauge(const std::string& layerName);
  ~LayerGauge();
  LayerGauge(const LayerGauge&) = delete;
  LayerGauge& operator=(const LayerGauge&) = delete;
  // The part done, 0..1.
  void Step(double fraction);

 private:
  std::unique_ptr<CProgressGauge> m_gauge;
};

struct LoadState {
  CPlotDoc* doc = nullptr;
  CLegacyDocReader* reader = nullptr;
  WORD version = 0;
  bool familyA = false;
  double factor = 1.0;
  long long fileSize = 0;
  std::vector<DirEntry> directory;
  POINT origin{0, 0};            // family A: page origin of the old coordinates
  DWORD firstLayerId = 0;
  DWORD activeLayerId = 0;
  DWORD graticuleLayerId = 0;
  bool activeResolved = false;
  bool graticuleResolved = false;
  // Family A: the font faces met in the text records, by name.
  std::map<std::string, int> faceIndexes;
  // The stream's position after the last read (family B).
  long long position = 0;
  // The gauge of the layer whose objects are read, null when none.
  LayerGauge* gauge = nullptr;
};

// --- Reading the file -----------------------------------------------------------
// n bytes from the reader; a short read is the corrupted file.
Bytes ReadStream(LoadState& st, size_t n);
WORD ReadStreamWord(LoadState& st);
DWORD ReadStreamDword(LoadState& st);
// A family A block by (type, identifier): 5000 when the directory does not
// list it, 5017 when it leaves the file.
Bytes ReadBlock(LoadState& st, WORD type, WORD id);

// --- Old attribute records (OldAttributes.cpp) ------------------------------------
void ReadLineB(const Bytes& b, size_t off, LINEBUNDLE* out);
void ReadFillB(const Bytes& b, size_t off, FILLBUNDLE* out);
// With the text metrics step.
void ReadFontB(LoadState& st, const Bytes& b, size_t off, FONTBUNDLE* out);
void ReadMarkerB(const Bytes& b, size_t off, MARKERBUNDLE* out);
void ReadLabelFormatB(const Bytes& b, size_t off, LABELFORMAT* out);
// Family A attribute record (14 bytes) as a line.
void ReadLineA(const Bytes& b, size_t off, LINEBUNDLE* out);
// Family A attribute record as a fill; patterns 8 to 18 are added to the
// document's fill-pattern table as "Old Custom %d".
void ConvertOldFill(CPlotDoc* doc, FILLBUNDLE* out, const Bytes& b, size_t off);
// The eight rows of old custom pattern n (0..10).
const WORD* OldCustomPattern(int n);
// The font defaults of family A records (face 0, flags 0, height 12, colour
// 0, background white).
void InitOldDefaultFont(FONTBUNDLE* f);
// The index in the document's font table of face number `face` of a
// layer's face-name list (the face added under its name); 0 for a number
// past the list or an empty name, the document's default face when the
// table refuses it.
int FaceOfOldName(LoadState& st, const std::vector<std::string>& faces, int face);
// The text metrics step: a height that the drawing context reports larger
// becomes height x height / reported height.
void CorrectFontHeight(CPlotDoc* doc, FONTBUNDLE* f);

// --- Layers (OldLayers.cpp) -------------------------------------------------------
// Reads the layer of chain identifier *id; *id becomes the next identifier.
void ReadOldLayer(LoadState& st, DWORD* id);
// Short form (577 bytes) to long form (1185 bytes) and long form to the
// family B layer record (939 bytes); exposed for the tests.
Bytes WidenShortLayerRecord(const Bytes& shortForm);
Bytes LongLayerRecordToB(const Bytes& longForm);
WORD MapTypeFromOldCode(WORD code);

// --- Thematic parameters (OldThematic.cpp) -------------------------------------------
// The current record of map type mapType from the layer's old thematic
// block (layerRecord: the stream family's layer record, whose pin settings
// make the pin record); null for a type the older files carry no record of.
MapTypeData* ConvertOldThematic(LoadState& st, WORD mapType, const Bytes& block, const Bytes& layerRecord);
// The layer's posted-data settings from its old block (faces: the layer's
// face-name list of the directory family).
PostSettings* ConvertOldPosting(LoadState& st, const Bytes& block, const std::vector<std::string>& faces);

// --- Objects (OldObjects.cpp) ------------------------------------------------------
// Label table of version 10641.
struct LabelLinks {
  std::map<DWORD, DL_Text*> labels;
  struct Owner {
    DisplayObject* object;
    DWORD pid;
    DWORD sid;
  };
  std::vector<Owner> owners;
};
// Reads the objects of one family B layer up to the type byte 255.
void ReadObjectsB(LoadState& st, PlotLayer* layer, CDisplayList* list, LabelLinks* links);
// Resolves the 10641 label references; unclaimed labels become texts. The
// number of those.
int ResolveLabels(LabelLinks& links);

// One family A layer's segments and face names.
struct SegmentTable {
  std::vector<Bytes> segments;
  std::vector<std::string> faces;
  // The record at a reference: the segment and offset, 5017 outside.
  const Bytes& Segment(DWORD ref, size_t* offset) const;
};
// Converts the family A object chain starting at reference first.
void ConvertObjectChainA(LoadState& st, PlotLayer* layer, CDisplayList* list, const SegmentTable& segs,
                         DWORD first);

}  // namespace olddoc
