/*
 * Turns drawing calls made in logical units into pixels on a painter, records in a metafile, or
 * outlines in an open path, whichever the device behind the CGDC calls for. Setters store their
 * value in the device's state and, while a recording is open, append a record too; primitives
 * append a record and return, or map their points with Full() and draw through the painter that
 * P() prepares. PlayMetafile reads such records back and issues the same calls on a target, with
 * the recorder's mapping folded into the target's transformation. Export devices record in the
 * same way and pass the finished recording to their writer on closing. The function table at the
 * end offers creation, closing and a few primitives to callers that hold a bare device handle.
 */
#include "vazudur2/Gdc.h"

#include "win/memory.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <strings.h>
#include <system_error>
#include <thread>
#include <vector>

#include "vazudur2/GdiRecords.h"
#include "vazudur2/RasterFill.h"
#include "vazudur2/MetafileRecords.h"
#include "vazudur2/TextAdvances.h"

// ---------------------------------------------------------------------------
// Metafiles: our own recording of the calls made on a recorder, played back
// to any context. The stored form and its records are described in
// MetafileRecords.h. Coordinates are the recorder's logical units; its
// mapping and transformations are records too, so playing reproduces the
// recorder's device picture scaled into the frame.

namespace rec {
using imamf::Op;
using enum imamf::Op;
}  // namespace rec

namespace rec {
// The recording's room: a large block is put on huge pages before anything
// is copied into it, so neither the growth's copy nor the first writes fault
// every 4 KB.
template <class T>
struct RoomAllocator {
  using value_type = T;
  RoomAllocator() = default;
  template <class U>
  RoomAllocator(const RoomAllocator<U>&) {}
  // Blocks under 4 MiB (twice kHuge) come from operator new; larger ones are aligned to 2 MiB and
  // rounded up to a multiple of it, which aligned_alloc asks for. A request of 5,000,000 bytes
  // becomes 6,291,456. The huge-page advice is given before the block is returned, so it is in
  // place when the vector first writes there.
  T* allocate(size_t n) {
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t bytes = n * sizeof(T);
    if (bytes < 2 * kHuge) return static_cast<T*>(::operator new(bytes));
    void* p = std::aligned_alloc(kHuge, (bytes + kHuge - 1) & ~(kHuge - 1));
    if (!p) throw std::bad_alloc();
    lxwin::AdviseHugePages(p, bytes);
    return static_cast<T*>(p);
  }
  // The threshold here must stay equal to the one in allocate (2 * kHuge is 4 << 20), since the
  // size is the one sign of which of the two allocators a block came from. Changing one number
  // alone would hand a block to the wrong release function.
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < (size_t(4) << 20)) ::operator delete(p);
    else std::free(p);
  }
  // The allocator holds no state, so a block taken through one copy can be released through
  // another; that lets a vector take over another's buffer on a move instead of copying the bytes.
  bool operator==(const RoomAllocator&) const { return true; }
};
using RecordBytes = std::vector<unsigned char, RoomAllocator<unsigned char>>;
}  // namespace rec

// One recording. The records lie end to end in the byte vector, each as a 32-bit operation code, a
// 32-bit data length and the data, and count is raised as each one is finished. A metafile handle
// is a pointer to this struct cast to the handle type, so whoever holds the handle owns the object
// until DeleteEnhMetaFile.
struct ImaMetafile {
  IMARECT frame{};            // the frame in the recorder's device units
  int dpiX = 96, dpiY = 96;   // the recorder's resolution
  std::string description;    // may hold two parts separated by a 0
  rec::RecordBytes records;
  UINT count = 0;
  // Normalised, so a frame given with its right or bottom edge before its left or top still has a
  // positive width and height; PlayMetafile divides by both.
  QRectF DeviceFrame() const {
    return QRectF(QPointF(frame.left, frame.top), QPointF(frame.right, frame.bottom)).normalized();
  }
};

namespace rec {

// Doubles a recording's room.
void Grow(RecordBytes& r, size_t need) { r.reserve(std::max(need, 2 * r.capacity())); }

// Appends one record; the length is written when it goes out of scope.
class Out {
 public:
  // Writes the operation code and a zero in the length's place; the destructor fills the length in
  // once the data is there. One record must be finished before the next is begun on the same
  // metafile, as the length is taken from the end of the whole vector.
  Out(ImaMetafile& m, Op op) : m_(&m), start_(m.records.size()) {
    U32(op);
    U32(0);
  }
  // Clearing the source leaves one owner of the open record, so its length is patched and the
  // count raised once, not again when the moved-from object dies.
  Out(Out&& o) noexcept : m_(o.m_), start_(o.start_) { o.m_ = nullptr; }
  Out(const Out&) = delete;
  // The length counts the data without the 8 bytes of code and length. A polyline of two points
  // holds a 4-byte count and 32 bytes of coordinates, so its length is 36 and the record takes 44
  // bytes. The start is kept as an offset and not as a pointer because the bytes may move when the
  // vector grows.
  ~Out() {
    if (!m_) return;
    uint32_t n = static_cast<uint32_t>(m_->records.size() - start_ - 8);
    std::memcpy(m_->records.data() + start_ + 4, &n, 4);
    ++m_->count;
  }
  // Makes room through Grow before inserting, so the capacity at least doubles whenever it runs
  // out and a long recording is copied few times. Bytes go in as they lie in memory, which fixes
  // the stored number format to the machine's own.
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    RecordBytes& r = m_->records;
    if (r.size() + n > r.capacity()) Grow(r, r.size() + n);
    r.insert(r.end(), b, b + n);
  }
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void D(double v) { Raw(&v, 8); }
  // Stored as length and characters without the closing 0. A null text is recorded as an empty
  // one, so a reader cannot tell the two apart.
  void Str(const char* t) {
    size_t n = t ? std::strlen(t) : 0;
    U32(static_cast<uint32_t>(n));
    Raw(t, n);
  }
  // x and y of each point as two doubles, the points' own layout: one copy
  void Pts(const IMAPOINT* p, int n) {
    static_assert(sizeof(IMAPOINT) == 2 * sizeof(double), "points are two doubles");
    U32(static_cast<uint32_t>(n));
    if (n > 0) Raw(p, static_cast<size_t>(n) * sizeof(IMAPOINT));
  }
  void Ints(const int* v, int n) {
    static_assert(sizeof(int) == sizeof(int32_t), "ints are 32 bits");
    U32(static_cast<uint32_t>(n));
    if (n > 0) Raw(v, static_cast<size_t>(n) * sizeof(int));
  }

 private:
  ImaMetafile* m_;
  size_t start_;
};

// Reads a record's data; every read is checked against its end (points
// come as this library's points).
class In : public imamf::DataReader {
 public:
  using imamf::DataReader::DataReader;
  // Converts the base reader's points into this library's type. If the read failed the caller has
  // to ask ok(), since an empty list alone may also be a record that holds no points.
  std::vector<IMAPOINT> Pts() {
    std::vector<imamf::Point> p = DataReader::Pts();
    std::vector<IMAPOINT> v(p.size());
    for (size_t i = 0; i < p.size(); ++i) v[i] = {p[i].x, p[i].y};
    return v;
  }
};

using imamf::kFixedHeader;
using imamf::kSignature;
using imamf::kVersion;

// Builds the stored form: the fixed header, the description, then the records unchanged. The
// header is written through Out into an empty metafile, which puts 8 bytes of code and length in
// front of it; the copy from head therefore begins at byte 8. The two sizes written are the offset
// where the records start and the size of the whole.
std::vector<unsigned char> Bits(const ImaMetafile& m) {
  ImaMetafile head;  // the header is written with the record writer's helpers
  {
    Out o(head, Op(0));
    o.Raw(kSignature, 4);
    o.U32(kVersion);
    o.U32(static_cast<uint32_t>(kFixedHeader + m.description.size()));
    o.U32(static_cast<uint32_t>(kFixedHeader + m.description.size() + m.records.size()));
    o.U32(m.count);
    o.D(m.frame.left);
    o.D(m.frame.top);
    o.D(m.frame.right);
    o.D(m.frame.bottom);
    o.I32(m.dpiX);
    o.I32(m.dpiY);
    o.U32(static_cast<uint32_t>(m.description.size()));
    o.Raw(m.description.data(), m.description.size());
  }
  std::vector<unsigned char> out(head.records.begin() + 8, head.records.end());
  out.insert(out.end(), m.records.begin(), m.records.end());
  return out;
}

// Null when the bytes are no metafile of ours or are damaged: the header
// must agree with the size, each record must fit and the count must match.
std::unique_ptr<ImaMetafile> FromBits(const unsigned char* data, size_t size) {
  // The header check comes first because everything after it relies on it: the offset of the
  // records is added to the data pointer without a further test. The bytes are copied, so the
  // caller's buffer may go once this returns.
  imamf::StoredHeader h;
  if (!imamf::ReadStoredHeader(data, size, &h)) return nullptr;
  auto m = std::make_unique<ImaMetafile>();
  m->frame = IMARECT{h.frame[0], h.frame[1], h.frame[2], h.frame[3]};
  m->dpiX = h.dpiX;
  m->dpiY = h.dpiY;
  m->description = std::move(h.description);
  m->records.assign(data + h.recordsAt, data + size);
  m->count = h.recordCount;
  return m;
}

}  // namespace rec

// Ends the life of the recording, so texts obtained from GetEnhMetaFileDescription go with it.
// Another metafile it was embedded in is not affected, because WinEnhMetafile stores a full copy
// of the bytes.
BOOL DeleteEnhMetaFile(HENHMETAFILE h) {
  if (!h) return FALSE;
  delete MetafileOf(h);
  return TRUE;
}
UINT GetEnhMetaFileRecordCount(HENHMETAFILE h) { return h ? MetafileOf(h)->count : 0; }
// Read as a C string, the result ends at the first 0, so of a two-part description it shows the
// first part. The pointer belongs to the metafile and lasts as long as it does.
const char* GetEnhMetaFileDescription(HENHMETAFILE h) {
  return h ? MetafileOf(h)->description.c_str() : nullptr;
}
// With a null buffer it returns the room needed, otherwise it copies or, when the buffer is too
// small, returns 0 and writes nothing. A description of 3 bytes (one letter, a 0, one letter)
// needs 5. An empty description gives 0, the same answer as a null handle.
UINT GetEnhMetaFileDescriptionA(HENHMETAFILE h, UINT size, char* buffer) {
  if (!h) return 0;
  const std::string& d = MetafileOf(h)->description;
  if (d.empty()) return 0;
  UINT n = static_cast<UINT>(d.size() + 2);  // the parts, each closed by a 0, and a final 0
  if (!buffer) return n;
  if (size < n) return 0;
  std::memcpy(buffer, d.data(), d.size());
  buffer[d.size()] = 0;
  buffer[d.size() + 1] = 0;
  return n;
}
BOOL GetEnhMetaFileFrame(HENHMETAFILE h, IMARECT* frame) {
  if (!h || !frame) return FALSE;
  *frame = MetafileOf(h)->frame;
  return TRUE;
}
// A null header asks for the size of the struct; a size below it is refused with 0 and nothing is
// written. The byte total is computed from the parts exactly as Bits computes it for the stored
// header, so the two must be changed together.
UINT GetEnhMetaFileHeader(HENHMETAFILE h, UINT size, ENHMETAHEADER* header) {
  if (!h) return 0;
  if (!header) return sizeof(ENHMETAHEADER);
  if (size < sizeof(ENHMETAHEADER)) return 0;
  const ImaMetafile* m = MetafileOf(h);
  *header = ENHMETAHEADER{};
  header->nSize = sizeof(ENHMETAHEADER);
  header->rclFrame = m->frame;
  header->nBytes = static_cast<DWORD>(rec::kFixedHeader + m->description.size() + m->records.size());
  header->nRecords = m->count;
  header->nDescription = static_cast<DWORD>(m->description.empty() ? 0 : m->description.size() + 2);
  header->dpiX = m->dpiX;
  header->dpiY = m->dpiY;
  return sizeof(ENHMETAHEADER);
}
// Each call builds the complete stored form, also the one that merely asks for the size, so the
// usual pair of calls copies a large recording twice. A buffer that is too small stays untouched.
UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT size, BYTE* data) {
  if (!h) return 0;
  std::vector<unsigned char> bits = rec::Bits(*MetafileOf(h));
  if (!data) return static_cast<UINT>(bits.size());
  if (size < bits.size()) return 0;
  std::memcpy(data, bits.data(), bits.size());
  return static_cast<UINT>(bits.size());
}
// Gives ownership of the new metafile to the caller, or null when the bytes are refused.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  return reinterpret_cast<HENHMETAFILE>(rec::FromBits(data, size).release());
}
// With a path the stored form is written to that file first, and the caller still gets a separate
// metafile in memory. If the file cannot be written completely the call yields null and makes no
// copy.
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE h, const char* path) {
  if (!h) return nullptr;
  if (path) {
    std::vector<unsigned char> bits = rec::Bits(*MetafileOf(h));
    FILE* f = std::fopen(path, "wb");
    if (!f) return nullptr;
    bool ok = std::fwrite(bits.data(), 1, bits.size(), f) == bits.size();
    // The file is closed whatever happened before, hence fclose stands first in the expression.
    // Its result counts as well, since buffered bytes may fail to reach the disk only at this
    // point. A partly written file is then removed rather than left behind.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      std::remove(path);
      return nullptr;
    }
  }
  return reinterpret_cast<HENHMETAFILE>(new ImaMetafile(*MetafileOf(h)));
}
// Reads the file in pieces of 64 KB and hands the bytes to SetEnhMetaFileBits, which decides
// whether they are a metafile. Reading stops past 1 GiB, and such a file is refused; this also
// keeps the size within the UINT it is passed as.
HENHMETAFILE GetEnhMetaFile(const char* path) {
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  std::vector<unsigned char> bits;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bits.insert(bits.end(), buf, buf + n);
    if (bits.size() > (1u << 30)) break;  // no picture of ours is that large
  }
  bool err = std::ferror(f) != 0;
  std::fclose(f);
  if (err || bits.size() > (1u << 30)) return nullptr;
  return SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
}

// ---------------------------------------------------------------------------
// The device

namespace {
// A COLORREF keeps red in its lowest byte, then green, then blue: 0x0000FF is pure red and
// 0xFF0000 pure blue. QColor's own integers have red and blue the other way round, so colours have
// to pass through here. The result is opaque.
QColor Qc(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace
namespace ima {
namespace {
// Whether the painter's fill of the polygon (device pixels) would set no
// pixel: only on the raster painter, unscaled and without antialiasing,
// whose pixels are those with their centres inside.
bool FillsNothingOn(QPainter* p, const QPointF* pts, int n) {
  // With another engine, antialiasing or a transformation on the painter the answer is false, and
  // the caller simply draws the polygon. The order matters: FillSetsNoPixel is asked last, when
  // its assumptions about the pixels hold.
  return p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster &&
         !(p->renderHints() & QPainter::Antialiasing) && p->worldTransform().type() == QTransform::TxNone &&
         FillSetsNoPixel(pts, n);
}
}  // namespace
}  // namespace ima
namespace {

// Dash lengths of the built-in styles in thousandths of an inch
const std::vector<double> kDash = {190, 63};
// Entries alternate between a dash and the gap after it. Pen() turns them into pixels with the
// device's resolution: 31 thousandths of an inch are 2.976 pixels at 96 dpi and 18.6 at 600 dpi.
const std::vector<double> kDot = {31, 31};
const std::vector<double> kDashDot = {190, 63, 31, 63};
const std::vector<double> kDashDotDot = {190, 63, 31, 63, 31, 63};
}  // namespace

// What drawing changes of a device, kept apart so that playing a metafile
// can put it back afterwards.
struct ImaState {
  // Applied to a point as x' = m11*x + m21*y + dx and y' = m12*x + m22*y + dy, before the
  // window-to-viewport mapping.
  IMAXFORM ctm{1, 0, 0, 1, 0, 0};
  std::vector<IMAXFORM> ctmStack;
  double curX = 0, curY = 0;

  // Clip in device pixels
  bool hasClip = false;
  // Held in pixels and mapped when it is set, so a later change of mapping or transformation
  // leaves the clipped area where it is.
  QPainterPath clip;

  // Line
  COLORREF lineColor = 0, lineBk = 0xFFFFFF;
  int lineStyle = IMA_LS_SOLID;
  std::vector<double> dashes;
  // Two ways to give the width: lineWidth in thousandths of an inch, or lineWidthLogical in
  // logical units. The logical one is in force while it is not negative; SetLineWidth puts it back
  // to -1.
  double lineWidth = 0, lineWidthLogical = -1, lineStyleScale = 1;
  int endStart = 0, endEnd = 0;
  double endScale = 1;
  // Fill
  COLORREF fillColor = 0, fillBk = 0xFFFFFF;
  int fillBkMode = IMA_OPAQUE;
  int fillStyle = IMA_FS_SOLID;
  // Eight rows of eight cells. PatternBrush tests bits 0x80 down to 0x01 from left to right, so
  // the upper byte of each word has no effect.
  WORD pattern[8] = {};
  QImage picture;
  double patternScale = 1;
  double patOx = 0, patOy = 0;
  // Text
  std::string face;
  int pitchFamily = 0;
  double textHeight = 0;
  int textAttrib = 4;
  COLORREF textColor = 0, textBk = 0xFFFFFF;
  int textBkMode = IMA_TRANSPARENT;
  int textAlign = 0;
  double textAngle = 0;
  // Marker
  int marker = -1;
  std::string markerFace;
  // In logical units, scaled by the vertical unit of the mapping. The marker code says what is
  // drawn: 32 and up is a character of markerFace, and a negative code m is the built-in shape -1
  // - m, so -1 is shape 0 and -3 is shape 2.
  double markerSize = 0;
  COLORREF markerFill = 0, markerLine = 0;
  // Mix mode of devices without a device context (the recorder)
  int rop2 = R2_COPYPEN;
};

// Text and markers taller than this many device pixels are not drawn.
constexpr double kMaxGlyphPixels = 32768;

// Pictures of single built-in markers, for drawing many of them into an
// image: each a list of rows of opaque pixels about the marker's centre.
// Each thread keeps its own.
namespace imasprite {
constexpr double kLargest = 64;  // device pixels; larger markers are drawn
constexpr size_t kMaxSprites = 1024;
// The size in a key is a multiple of 1/16 pixel, so markers whose sizes come from data share
// pictures: 7.03 pixels is stored and drawn as 7.0. A finer step would fill the cache with nearly
// equal pictures.
constexpr double kSteps = 16;  // marker sizes per pixel
// The column and row of a picture's centre for a marker of s pixels.
inline int Half(double s) { return int(std::ceil(s / 2)) + 3; }
// A run of neighbouring opaque pixels in one row. The offset is an index into the sprite's pixel
// vector, where the runs follow each other without the transparent pixels between them.
struct Span {
  int y, x, length, offset;  // row and first column in the picture, pixels
};
struct Sprite {
  int half = 0, width = 0;  // the centre's column and row; the picture's side
  std::vector<Span> spans;
  std::vector<uint32_t> pixels;
};
// Holds whatever changes the pixels of a picture. The flip belongs to it because a picture for a
// bottom-up image is drawn through a mirrored painter and need not have the same pixels as the
// upright one.
struct Key {
  int shape;
  double size;
  bool flipped;
  QRgb fill, line;
  bool operator==(const Key&) const = default;
};
// The shifts spread the small fields over a 64-bit size_t. Two keys with the same hash cost a
// comparison and nothing more, since equality of the whole key decides.
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<double>()(k.size) ^ (size_t(k.shape) << 40) ^ (size_t(k.flipped) << 50) ^ (size_t(k.fill) << 1) ^ (size_t(k.line) << 20);
  }
};
// Being per thread, the cache needs no lock. A pointer returned by Find or Store stays good until
// the next Store on that thread, which may empty the map.
thread_local std::unordered_map<Key, Sprite, KeyHash> t_sprites;
const Sprite* Find(int shape, double size, bool flipped, QRgb fill, QRgb line) {
  auto it = t_sprites.find(Key{shape, size, flipped, fill, line});
  return it == t_sprites.end() ? nullptr : &it->second;
}
// Empties the whole cache when 1024 pictures are reached instead of tracking which were used last;
// the ones still needed are drawn again. Pointers handed out earlier die with it, so callers fetch
// the picture anew for each marker.
const Sprite* Store(int shape, double size, bool flipped, QRgb fill, QRgb line, Sprite&& sprite) {
  if (t_sprites.size() >= kMaxSprites) t_sprites.clear();
  return &t_sprites.insert_or_assign(Key{shape, size, flipped, fill, line}, std::move(sprite)).first->second;
}
}  // namespace imasprite

struct ImaDevice : ImaState {
  // Decides with dc and meta what a call does: with an open recording it becomes a record, with a
  // device context it is drawn through the context's painter, and with neither P() gives null and
  // drawing calls report false.
  int kind = GDC_SCREEN;
  ima::DcRecord* dc = nullptr;
  bool ownsDc = false;
  // Metafile recorder (and export device): the recording, open until closed
  std::unique_ptr<ImaMetafile> meta;
  std::unique_ptr<ImaExportWriter> writer;  // export devices
  IMAEXPFILE exportFile{};
  bool metaClosed = false;
  bool Recording() const { return meta && !metaClosed; }
  // The idiom is `if (auto o = d->Record(op))`: the record is open during the body and gets its
  // length when o dies at the end of the if. Setters go on afterwards and update the state too;
  // primitives return inside the body. Without an open recording the result is empty and the body
  // is skipped.
  std::optional<rec::Out> Record(rec::Op op) {
    std::optional<rec::Out> o;
    if (Recording()) o.emplace(*meta, op);
    return o;
  }

  // Path bracket: while open, primitives add their outlines (device pixels)
  // instead of drawing.
  bool pathOpen = false;
  // Set by EndPath and cleared by BeginPath and AbortPath. GetPathPolygon insists on it, so an
  // outline still being collected cannot be read out.
  bool pathDone = false;
  QPainterPath path;

  // Mapping
  int mapMode = IMA_MM_TEXT;
  double winOx = 0, winOy = 0, winEx = 1, winEy = 1;
  double vpOx = 0, vpOy = 0, vpEx = 1, vpEy = 1;
  // The context generation for which this device last set up hints and clip on the painter.
  // Writing 0 makes P() set them again on its next call; ClipChanged uses that.
  unsigned appliedGeneration = 0;
  int appliedRop = -1;  // the mix mode set on the painter

  // Several devices may draw to one context, and the context remembers the last by its address.
  // The entry is cleared before the device goes, otherwise a new device at the same address would
  // pass for this one and P() would leave the old clip and mix mode in place. The context is
  // deleted last, and only when owned.
  ~ImaDevice() {
    if (dc && dc->lastUser == this) dc->lastUser = nullptr;
    if (ownsDc && dc) DeleteDC(dc);
  }

  int metaDpiX = 0, metaDpiY = 0;  // the recorder's reference resolution
  // The resolution comes from the context if there is one, then from the recorder's reference,
  // then from the screen. Widths, dashes, hatches and patterns are derived from it.
  int DpiX() const { return dc ? dc->dpiX : metaDpiX ? metaDpiX : ima::ScreenDpiX(); }
  int DpiY() const { return dc ? dc->dpiY : metaDpiY ? metaDpiY : ima::ScreenDpiY(); }

  // Window-to-viewport scale
  void Scale(double* sx, double* sy) const {
    // In text mode a logical unit is a pixel and the extents are ignored. Otherwise the scale is
    // viewport over window extent, with 1 in place of a division by zero.
    if (mapMode == IMA_MM_TEXT) {
      *sx = *sy = 1;
      return;
    }
    *sx = winEx != 0 ? vpEx / winEx : 1;
    *sy = winEy != 0 ? vpEy / winEy : 1;
    if (mapMode == IMA_MM_ISOTROPIC) {
      // Both axes take the smaller scale while each keeps its own direction. A window of 100 by
      // 100 on a viewport of 200 by -50 has scales 2 and -0.5, which become 0.5 and -0.5.
      double m = std::min(std::fabs(*sx), std::fabs(*sy));
      *sx = std::copysign(m, *sx);
      *sy = std::copysign(m, *sy);
    }
  }
  QTransform Mapping() const {
    double sx, sy;
    Scale(&sx, &sy);
    // Written out, X = (x - winOx) * sx + vpOx. With window origin 10, scale 2 and viewport origin
    // 5, x = 15 goes to 15. The origins apply in text mode too.
    return QTransform(sx, 0, 0, sy, vpOx - winOx * sx, vpOy - winOy * sy);
  }
  // Qt's matrices apply from left to right, so a point passes through the CTM first and the
  // mapping second. Swapping the factors would make the CTM act on pixels.
  QTransform Full() const {
    return QTransform(ctm.m11, ctm.m12, ctm.m21, ctm.m22, ctm.dx, ctm.dy) * Mapping();
  }
  // Device pixels per logical unit along x and y (magnitudes)
  void Units(double* ux, double* uy) const {
    // The lengths of the two mapped unit vectors. A rotation does not change them, so text height,
    // marker size and pen width keep their size when the picture is turned.
    QTransform t = Full();
    *ux = std::hypot(t.m11(), t.m12());
    *uy = std::hypot(t.m21(), t.m22());
  }

  // Gives the painter with this device's clip, hints and mix mode in force, or null when there is
  // nothing to draw on. Primitives must fetch it here for each call: another device, or the
  // context itself, may have changed the painter in between, and this is where it is noticed.
  QPainter* P() {
    QPainter* p = nullptr;
    unsigned gen = 0;
    if (kind == GDC_METAFILE) {
      return nullptr;  // the recorder records, it draws nothing
    } else if (dc) {
      p = dc->Painter();
      gen = dc->generation;
      // Another device used the context last, so its clip and hints are still on the painter.
      // Resetting the generation makes the block below put this device's own in place.
      if (p && dc->lastUser != this) {
        dc->lastUser = this;
        appliedGeneration = 0;
      }
    }
    if (!p) return nullptr;
    if (appliedGeneration != gen) {
      // Both kinds of smoothing are switched off, so pixels are either set or not; the marker
      // pictures and the test for fills that set no pixel build on that.
      p->setRenderHint(QPainter::Antialiasing, false);
      p->setRenderHint(QPainter::TextAntialiasing, false);
      // The device context's own clip (a window's update region), narrowed
      // by the context's clip
      bool dcClip = dc && dc->ApplyDcClip(p);
      // The context's own clip has been applied just before, so the device's clip must intersect
      // it; replacing it would let drawing escape the context's region. Without either, clipping
      // is switched off, as the previous user may have left one.
      if (hasClip)
        p->setClipPath(clip, dcClip ? Qt::IntersectClip : Qt::ReplaceClip);
      else if (!dcClip)
        p->setClipping(false);
      appliedGeneration = gen;
      appliedRop = -1;
    }
    // With a context the mix mode lives on the context, where a call outside this class can change
    // it too. It is therefore compared on every call and set on the painter when it differs.
    int rop = dc ? dc->rop2 : rop2;
    if (rop != appliedRop) {
      ima::ApplyRop2(p, rop);
      appliedRop = rop;
    }
    return p;
  }
  void ClipChanged() { appliedGeneration = 0; }

  // --- pens and brushes -----------------------------------------------------
  double PenPixels() const {
    // A logical width is scaled by the mean of the two axis scales: width 2 with scales 3 and 1
    // gives 4 pixels. A width in thousandths of an inch depends on the resolution alone, so 10 is
    // 3 pixels at 300 dpi whatever the mapping.
    if (lineWidthLogical >= 0) {
      double ux, uy;
      Units(&ux, &uy);
      return lineWidthLogical * (ux + uy) / 2;
    }
    return lineWidth * DpiX() / 1000.0;
  }
  bool HasPen() const { return lineStyle != IMA_LS_NULL; }
  // Pens are whole device pixels wide, at least one.
  double PenWidthPixels() const { return std::max(1.0, std::round(PenPixels())); }
  // Strokes of odd widths run through pixel centres, even ones along pixel
  // edges: an integer device coordinate names a pixel, as on the window
  // system's devices, and a line covers the same rows whichever way the rows run.
  double StrokeShift() const { return std::fmod(PenWidthPixels(), 2.0) == 1.0 ? 0.5 : 0.0; }
  // The pen of the present line state, made again only when the state
  // changed (an outline after outline of one look takes one pen).
  struct PenKey {
    // Must list everything Pen() reads. A new property used there and missing here would leave the
    // old pen in use after a change. The dashes count for the custom style alone, so leftovers of
    // an earlier custom style do not force a new pen.
    int style = -1;
    COLORREF color = 0;
    double width = 0, scale = 0;
    int dpi = 0;
    std::vector<double> dashes;
    bool operator==(const PenKey&) const = default;
  };
  mutable PenKey penKey;
  mutable QPen penCache;
  // The reference points into the device and changes with the next call after a change of the line
  // state; it is meant to be handed to the painter at once.
  const QPen& CachedPen() const {
    PenKey k{lineStyle, lineColor, PenWidthPixels(), lineStyleScale, DpiX(),
             lineStyle == IMA_LS_CUSTOM ? dashes : std::vector<double>{}};
    if (!(k == penKey)) {
      penCache = Pen();
      penKey = std::move(k);
    }
    return penCache;
  }
  QPen Pen() const {
    if (!HasPen()) return QPen(Qt::NoPen);
    double w = PenWidthPixels();
    QPen pen(Qc(lineColor));
    bool thin = w < 1.5;
    // Width 0 is Qt's cosmetic pen: one pixel wide whatever transformation the painter has. Wider
    // pens get round caps and joins, one-pixel lines flat caps and mitre joins.
    pen.setWidthF(thin ? 0 : w);
    pen.setCapStyle(thin ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
    const std::vector<double>* d = nullptr;
    switch (lineStyle) {
      case IMA_LS_DASH: d = &kDash; break;
      case IMA_LS_DOT: d = &kDot; break;
      case IMA_LS_DASHDOT: d = &kDashDot; break;
      case IMA_LS_DASHDOTDOT: d = &kDashDotDot; break;
      case IMA_LS_CUSTOM: d = &dashes; break;
      default: break;
    }
    // Fewer than two entries make no pattern and the line stays solid.
    if (d && d->size() >= 2) {
      // Qt counts dash lengths in pen widths, hence the division. A dash of 190 at 96 dpi is 18.24
      // pixels, so with a pen of 2 pixels the entry is 9.12. Without the division dashes would
      // grow with the pen. Entries are kept at 0.01 or more, so a zero length stays positive.
      double unit = std::max(w, 1.0);
      QList<qreal> pattern;
      for (double len : *d)
        pattern << std::max(len * lineStyleScale * DpiX() / 1000.0 / unit, 0.01);
      // Qt wants dashes and gaps in pairs; custom dashes may be odd in number, and then the last
      // length is repeated as its own gap.
      if (pattern.size() % 2) pattern << pattern.back();
      // Round caps would reach half a pen width into each gap and close the short ones on wide
      // pens.
      pen.setCapStyle(Qt::FlatCap);
      pen.setDashPattern(pattern);
    }
    return pen;
  }
  // Pixels of one pattern cell bit and of the hatch spacing
  double PatternUnit() const { return std::max(1.0, std::round(DpiX() / 96.0 * patternScale)); }
  // About eight pixels at 96 dpi and fifty at 600 dpi with scale 1, and at least two, so that a
  // small pattern scale cannot bring the loops in FillPath near a zero step.
  double HatchSpacing() const { return std::max(2.0, DpiX() * patternScale / 12.0); }

  // A picture style without a picture falls through to the 8 by 8 pattern. The scale is a whole
  // number of pixels, so cells stay even squares: at 300 dpi 3.125 is rounded to 3 and the tile is
  // 24 pixels wide. With a transparent background mode the clear cells let the ground show.
  QBrush PatternBrush() const {
    if (fillStyle == IMA_FS_PICTURE && !picture.isNull()) {
      double u = PatternUnit();
      QImage img = picture;
      if (u != 1) img = picture.scaled(int(picture.width() * u), int(picture.height() * u));
      QBrush b(img);
      return b;
    }
    double u = PatternUnit();
    int side = int(8 * u);
    QImage img(side, side, QImage::Format_ARGB32);
    QColor bg = fillBkMode == IMA_OPAQUE ? Qc(fillBk) : QColor(0, 0, 0, 0);
    img.fill(bg);
    QColor fg = Qc(fillColor);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (pattern[r] & (0x80 >> c))
          for (int yy = int(r * u); yy < int((r + 1) * u); ++yy)
            for (int xx = int(c * u); xx < int((c + 1) * u); ++xx) img.setPixelColor(xx, yy, fg);
    return QBrush(img);
  }

  // Fills a device path with the current fill
  void FillPath(QPainter* p, const QPainterPath& path) {
    // The plain cases leave early; hatches follow below. Here the path is in device pixels
    // already.
    if (fillStyle == IMA_FS_NONE) return;
    if (fillStyle == IMA_FS_SOLID) {
      p->fillPath(path, Qc(fillColor));
      return;
    }
    if (fillStyle == IMA_FS_PATTERN || fillStyle == IMA_FS_PICTURE) {
      // The brush starts at the pattern origin in device pixels and not at the path, so
      // neighbouring areas with the same pattern join without a seam.
      p->setBrushOrigin(QPointF(patOx, patOy));
      p->fillPath(path, PatternBrush());
      return;
    }
    // Styles outside the hatch range draw nothing at all, not even the background. The comparison
    // relies on the hatch constants lying between IMA_FS_DIAGCROSS and IMA_FS_HORIZONTAL.
    if (fillStyle > IMA_FS_HORIZONTAL || fillStyle < IMA_FS_DIAGCROSS) return;
    // Hatches: lines of the fill colour across the path's bounds, clipped.
    if (fillBkMode == IMA_OPAQUE) p->fillPath(path, Qc(fillBk));
    // The clip set next must not outlive the hatch, so both ways out of this part call restore. It
    // narrows the clip in force rather than replacing it, which would let the hatch leave the
    // context's region.
    p->save();
    p->setClipPath(path, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    QPen pen(Qc(fillColor));
    pen.setWidthF(DpiX() > 150 ? DpiX() / 96.0 : 0);
    p->setPen(pen);
    // Only the part on the device is hatched (a far-off or huge path would
    // otherwise take lines without end).
    QRectF b = path.boundingRect().adjusted(-2, -2, 2, 2);
    if (QPaintDevice* dev = p->device())
      b = b.intersected(QRectF(-2, -2, dev->width() + 4.0, dev->height() + 4.0));
    // A bound that is not finite would give loops that do not end, so such a path gets its
    // background and no lines.
    if (b.isEmpty() || !std::isfinite(b.left()) || !std::isfinite(b.right()) ||
        !std::isfinite(b.top()) || !std::isfinite(b.bottom())) {
      p->restore();
      return;
    }
    // Lines start at or before the edge on the grid of the origin: with spacing 8, origin 0 and an
    // edge at -2 the first position is -8. As the grid does not depend on the path, hatches of
    // touching areas line up.
    double s = HatchSpacing();
    bool horiz = fillStyle == IMA_FS_HORIZONTAL || fillStyle == IMA_FS_CROSS;
    bool vert = fillStyle == IMA_FS_VERTICAL || fillStyle == IMA_FS_CROSS;
    bool fdiag = fillStyle == IMA_FS_FDIAGONAL || fillStyle == IMA_FS_DIAGCROSS;
    bool bdiag = fillStyle == IMA_FS_BDIAGONAL || fillStyle == IMA_FS_DIAGCROSS;
    // Lines sit on multiples of the spacing from the pattern origin.
    auto first = [&](double from, double origin) { return origin + std::floor((from - origin) / s) * s; };
    if (horiz)
      for (double y = first(b.top(), patOy) + 0.5; y <= b.bottom(); y += s)
        p->drawLine(QPointF(b.left(), y), QPointF(b.right(), y));
    if (vert)
      for (double x = first(b.left(), patOx) + 0.5; x <= b.right(); x += s)
        p->drawLine(QPointF(x, b.top()), QPointF(x, b.bottom()));
    // Slanted lines are counted by the value that is constant along them. For x - y = c the line
    // meets the top edge at c + top and the bottom edge at c + bottom, so counting begins at left
    // - bottom, where a line just touches the lower left corner.
    double h = b.height();
    if (fdiag)  // down to the right: x - y constant
      for (double c = first(b.left() - h - b.top(), patOx - patOy); c <= b.right() - b.top(); c += s)
        p->drawLine(QPointF(c + b.top(), b.top()), QPointF(c + b.bottom(), b.bottom()));
    if (bdiag)  // up to the right: x + y constant
      for (double c = first(b.left() + b.top(), patOx + patOy); c <= b.right() + b.bottom() + h; c += s)
        p->drawLine(QPointF(c - b.top(), b.top()), QPointF(c - b.bottom(), b.bottom()));
    p->restore();
  }

  static constexpr double kCentre = 0.5;  // one-pixel outlines of markers
  void StrokePath(QPainter* p, const QPainterPath& path) {
    // Outlines are moved by half a pixel for odd widths so that they run through pixel centres;
    // the fill of the same path is not moved.
    if (!HasPen()) return;
    double s = StrokeShift();
    p->strokePath(path.translated(s, s), Pen());
  }

  // An arrow-like mark at `tip`, pointing away from `from` (device pixels)
  void LineEnd(QPainter* p, int style, QPointF tip, QPointF from) {
    // Style 1 is an open arrow, 2 a filled triangle, 3 an empty one and 4 two open arrows behind
    // each other; other values draw nothing.
    if (style <= 0 || style > 4) return;
    QPointF d = tip - from;
    double len = std::hypot(d.x(), d.y());
    // Two equal points give no direction, and dividing by the length would spoil the coordinates.
    if (len <= 0) return;
    d /= len;
    QPointF n(-d.y(), d.x());
    double ux, uy;
    Units(&ux, &uy);
    // The mark is 100 logical units long and 35 to each side, times endScale, and both use the
    // horizontal scale. With 0.1 pixel per unit and endScale 1 that is 10 pixels long and 7 wide.
    // It does not depend on the pen's width.
    double L = 100 * endScale * ux, W = 35 * endScale * ux;
    QPointF base = tip - d * L;
    QPointF a = base + n * W, b = base - n * W;
    QPen pen = Pen();
    // Keeps colour and width of the line but drops its dashes, which would break up so small a
    // figure.
    pen.setStyle(Qt::SolidLine);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    if (style == 1) {
      p->drawLine(a, tip);
      p->drawLine(tip, b);
    } else if (style == 4) {
      QPointF back = d * (L * 0.4);
      p->drawLine(a, tip);
      p->drawLine(tip, b);
      p->drawLine(a - back, tip - back);
      p->drawLine(tip - back, b - back);
    } else {
      QPolygonF tri;
      tri << tip << a << b;
      if (style == 2) p->setBrush(Qc(lineColor));
      p->drawPolygon(tri);
    }
  }

  QPolygonF Map(const IMAPOINT* pts, int count) const {
    QPolygonF poly(count);
    MapInto(pts, count, poly.data());
    return poly;
  }
  // Writes count points to out, which must have that room. The matrix is taken apart once before
  // the loop, so a long outline costs four multiplications a point and no call.
  void MapInto(const IMAPOINT* pts, int count, QPointF* out) const {
    QTransform t = Full();
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(),
                 dy = t.dy();
    for (int i = 0; i < count; ++i)
      out[i] = QPointF(m11 * pts[i].x + m21 * pts[i].y + dx, m12 * pts[i].x + m22 * pts[i].y + dy);
  }
  // Leaves out the vertices of a drawn outline that move it by less than
  // the device's tolerance (printer and PDF pages), by Douglas and
  // Peucker's method; the ends stay. A ring (closed) the tolerance would
  // wipe out stays whole.
  void Thin(QPolygonF& poly, bool closed) const {
    // Only a context with a tolerance thins; on others, and for outlines of three points or fewer,
    // the polygon is left alone. Comparing with !(tol > 0) also turns away a value that is not a
    // number.
    const double tol = dc ? dc->outlineTolerance : 0;
    const int n = int(poly.size());
    if (!(tol > 0) || n <= 3) return;
    const double tol2 = tol * tol;
    std::vector<char> keep(size_t(n), 0);
    keep[0] = keep[size_t(n) - 1] = 1;
    // Spans still to be examined, kept on a list of their own instead of by recursion, so an
    // outline of many thousand vertices cannot exhaust the call stack.
    std::vector<std::pair<int, int>> spans{{0, n - 1}};
    const QPointF* p = poly.constData();
    int kept = 2;
    while (!spans.empty()) {
      const auto [a, b] = spans.back();
      spans.pop_back();
      if (b - a < 2) continue;
      const double dx = p[b].x() - p[a].x(), dy = p[b].y() - p[a].y(), len2 = dx * dx + dy * dy;
      double far = -1;
      int at = -1;
      for (int i = a + 1; i < b; ++i) {
        const double ex = p[i].x() - p[a].x(), ey = p[i].y() - p[a].y();
        double d2;
        // The distance of a vertex from the straight line through the span's ends, squared to
        // avoid the root. When both ends coincide, as in a ring that repeats its first point,
        // there is no line and the distance to that point is used.
        if (len2 > 0) {
          const double c = ex * dy - ey * dx;
          d2 = c * c / len2;
        } else {
          d2 = ex * ex + ey * ey;
        }
        if (d2 > far) {
          far = d2;
          at = i;
        }
      }
      // The farthest vertex is kept and splits the span when it lies beyond the tolerance;
      // otherwise everything between the ends goes. In a span from (0,0) to (10,0) the vertex
      // (5,0.2) has a squared distance of 0.04, so with a tolerance of 0.5 (0.25 squared) it is
      // dropped.
      if (far > tol2) {
        keep[size_t(at)] = 1;
        ++kept;
        spans.push_back({a, at});
        spans.push_back({at, b});
      }
    }
    if (kept == n || (closed && kept < 3)) return;
    // Moves the kept vertices forward in place; the write position cannot pass the read position,
    // so nothing is overwritten before it was read.
    int w = 0;
    for (int i = 0; i < n; ++i)
      if (keep[size_t(i)]) poly[w++] = poly[i];
    poly.resize(w);
  }
  QPainterPath RingsPath(const IMAPOINT* pts, const int* rings, int nRings, bool drawn = false) const {
    // Joins the rings into one path under the odd-even rule, by which a ring inside another
    // becomes a hole whichever way it runs. Thinning is asked for when the path is to be drawn;
    // clips and open paths keep their full outline.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    int at = 0;
    for (int r = 0; r < nRings; ++r) {
      // Rings without points are skipped and take none from the list. RingPoints counts in the
      // same way, and both have to agree, as the position in pts is the running sum.
      if (rings[r] <= 0) continue;
      QPolygonF ring = Map(pts + at, rings[r]);
      if (drawn) Thin(ring, true);
      path.addPolygon(ring);
      path.closeSubpath();
      at += rings[r];
    }
    return path;
  }

  // --- text ------------------------------------------------------------------
  QFont Font(double pixelHeight) const {
    // Sizes are whole pixels, at least one. Whatever of the state is read here must also be part
    // of TextFontKey, because fonts and measures are kept by that key.
    QFont f(face.empty() ? QString("DejaVu Sans") : QString::fromUtf8(face.c_str()));
    f.setPixelSize(std::max(1, int(std::lround(pixelHeight))));
    int weight = textAttrib & IMA_TA_WEIGHT;
    f.setBold(weight >= 6);
    f.setItalic(textAttrib & IMA_TA_ITALIC);
    f.setUnderline(textAttrib & IMA_TA_UNDERLINE);
    f.setStrikeOut(textAttrib & IMA_TA_STRIKEOUT);
    if ((pitchFamily & 3) == 1) f.setStyleHint(QFont::TypeWriter);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
  }
  // Device pixels of the text height, measured along the logical y axis; with a mapping of unequal
  // scales the width of the letters follows the height too.
  double TextPixels() const {
    double ux, uy;
    Units(&ux, &uy);
    return textHeight * uy;
  }
  // The font of the key TextFontKey gives, kept for the next text of the
  // same key (labels come in long runs of one font).
  QFont FontOf(const imatext::FontKey& key, double pixelHeight) const {
    // Remembers a single font. The key stands for the state, so a changed face, size or style is
    // noticed here without the setters having to reset anything.
    if (!fontKept || !(keptFontKey == key)) {
      keptFont = Font(pixelHeight);
      keptFontKey = key;
      fontKept = true;
    }
    return keptFont;
  }
  mutable imatext::FontKey keptFontKey;
  mutable QFont keptFont;
  mutable bool fontKept = false;
  static std::vector<QString> Lines(const char* text) {
    std::vector<QString> lines;
    // Text without a line break is the common case and needs no splitting. In the other branch the
    // pairs are replaced before the single returns; the other way round, each pair would count as
    // two breaks. Null or empty text gives one empty line, so callers find at least one.
    if (text && !std::strpbrk(text, "\r\n")) {
      lines.push_back(QString::fromUtf8(text));
      return lines;
    }
    QString s = QString::fromUtf8(text ? text : "");
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    for (const QString& l : s.split('\n')) lines.push_back(l);
    return lines;
  }
  // The box of a block of `lines` lines at most maxW wide relative to the
  // anchor, in unrotated device pixels.
  QRectF BlockBox(double maxW, size_t lines, double ascent, double lineH) const {
    // Offsets from the anchor in pixels with y growing downward. Two lines of 12 pixels have their
    // top at -24 when aligned to the bottom and at -12 when centred. With baseline alignment the
    // first line's baseline passes through the anchor, however many lines follow.
    double total = lineH * lines;
    double top;
    switch (textAlign & 0x0C) {
      case IMA_TA_BASELINE: top = -ascent; break;
      case IMA_TA_BOTTOM: top = -total; break;
      case IMA_TA_VCENTER: top = -total / 2; break;
      default: top = 0; break;
    }
    double left;
    switch (textAlign & 3) {
      case IMA_TA_CENTER: left = -maxW / 2; break;
      case IMA_TA_RIGHT: left = -maxW; break;
      default: left = 0; break;
    }
    return QRectF(left, top, maxW, total);
  }
  // The block's box relative to the anchor in unrotated device pixels, and
  // the baseline offsets of each line.
  QRectF Block(const std::vector<QString>& lines, const QFontMetricsF& fm,
               std::vector<QPointF>* origins) const {
    std::vector<double> widths;
    for (const QString& l : lines) widths.push_back(fm.horizontalAdvance(l));
    return Block(widths, fm.ascent(), fm.height(), origins);
  }
  // The same from the lines' widths and the font's vertical metrics.
  QRectF Block(const std::vector<double>& widths, double ascent, double lineH,
               std::vector<QPointF>* origins) const {
    double maxW = 0;
    for (double w : widths) maxW = std::max(maxW, w);
    const QRectF box = BlockBox(maxW, widths.size(), ascent, lineH);
    const double top = box.top();
    if (origins) {
      origins->clear();
      // Each line is aligned within the block on its own width. Its baseline lies one ascent below
      // the top of its row, since Qt places text by the baseline.
      for (size_t i = 0; i < widths.size(); ++i) {
        const double w = widths[i];
        double x = (textAlign & 3) == IMA_TA_CENTER ? -w / 2 : (textAlign & 3) == IMA_TA_RIGHT ? -w : 0;
        origins->push_back(QPointF(x, top + lineH * i + ascent));
      }
    }
    return box;
  }
  // Logical rectangle of a block at the device point a (rotation ignored)
  void BlockRect(const QRectF& box, QPointF a, IMARECT* rect) const {
    // The corners are sorted after the way back, because a mapping whose y axis points up turns
    // top and bottom over. The text's own angle is left out.
    QTransform inv = Full().inverted();
    QRectF dev = box.translated(a);
    QPointF p1 = inv.map(dev.topLeft()), p2 = inv.map(dev.bottomRight());
    rect->left = std::min(p1.x(), p2.x());
    rect->right = std::max(p1.x(), p2.x());
    rect->top = std::min(p1.y(), p2.y());
    rect->bottom = std::max(p1.y(), p2.y());
  }
  // Equal keys must mean equal fonts: the size is rounded as in Font, weights are reduced to bold
  // or not, and the pitch counts when it is 1. Five style bits are used: bold 1, italic 2,
  // underline 4, strike-out 8 and fixed pitch 16.
  imatext::FontKey TextFontKey(double pixelHeight) const {
    imatext::FontKey k;
    k.face = face;
    k.pixels = std::max(1, int(std::lround(pixelHeight)));
    k.style = ((textAttrib & IMA_TA_WEIGHT) >= 6 ? 1 : 0) | (textAttrib & IMA_TA_ITALIC ? 2 : 0) |
              (textAttrib & IMA_TA_UNDERLINE ? 4 : 0) | (textAttrib & IMA_TA_STRIKEOUT ? 8 : 0) |
              ((pitchFamily & 3) == 1 ? 16 : 0);
    return k;
  }
  // Measures a block of text and, if draw is set, draws it. The rectangle is filled in before the
  // drawing starts, so it holds its value also when no painter is found and the result is false.
  // Without a running application object there are no fonts, and the call fails at once.
  bool Text(double x, double y, const char* text, IMARECT* rect, bool draw) {
    if (!QGuiApplication::instance() || !text) return false;
    double px = TextPixels();
    if (!(px > 0) || px > kMaxGlyphPixels) return false;
    IMAPOINT anchor{x, y};
    // A plain text needs no shaping for its measure: its advances are cached.
    std::vector<double> widths;
    double ascent = 0, lineH = 0;
    // Captures nothing, so that it can be passed as a plain function with a context pointer; the
    // device and the size travel in the pair.
    auto make = [](const void* c) {
      const auto* self = static_cast<const std::pair<const ImaDevice*, double>*>(c);
      return self->first->Font(self->second);
    };
    const std::pair<const ImaDevice*, double> context{this, px};
    const imatext::FontKey key = TextFontKey(px);
    const bool plain = imatext::PlainTextLines(key, make, &context, text, &widths, &ascent, &lineH);
    // The cheap way out for callers that want a size and no drawing: neither a font nor a painter
    // is touched.
    if (plain && !draw) {
      if (rect) {
        double maxW = 0;
        for (double w : widths) maxW = std::max(maxW, w);
        BlockRect(BlockBox(maxW, widths.size(), ascent, lineH), Map(&anchor, 1)[0], rect);
      }
      return true;
    }
    QFont font = FontOf(key, px);
    std::vector<QString> lines = Lines(text);
    std::vector<QPointF> origins;
    // Cached widths are used when there is one for each line that will be drawn. If the two ways
    // of splitting disagree in number, the lines are measured with the font, so the origins cover
    // them all.
    QRectF box = plain && widths.size() == lines.size() ? Block(widths, ascent, lineH, &origins)
                                                        : Block(lines, QFontMetricsF(font), &origins);
    QPointF a = Map(&anchor, 1)[0];
    if (rect) BlockRect(box, a, rect);
    if (!draw) return true;
    // A turned transformation turns the text with it about its anchor, as
    // it does markers.
    const QTransform full = Full();
    const double turn = std::atan2(full.m12(), full.m11());
    const bool turned = std::fabs(turn) > 1e-12;
    if (pathOpen) {
      // In an open path the glyph outlines are collected in device pixels. Qt turns clockwise on a
      // page whose y grows downward, so the negated angle makes a positive textAngle turn
      // counter-clockwise.
      QTransform t;
      t.translate(a.x(), a.y());
      if (turned) t.rotateRadians(turn);
      t.rotate(-textAngle);
      for (size_t i = 0; i < lines.size(); ++i) {
        QPainterPath glyphs;
        glyphs.addText(origins[i], font, lines[i]);
        path.addPath(t.map(glyphs));
      }
      return true;
    }
    QPainter* p = P();
    if (!p) return false;
    p->save();
    // Starts from the painter's present transformation, which is not the identity for a picture
    // standing on its head, and adds the anchor and the turns to it. The background is filled
    // under the same transformation and turns with the text.
    QTransform t = p->worldTransform();
    t.translate(a.x(), a.y());
    if (turned) t.rotateRadians(turn);
    t.rotate(-textAngle);
    p->setWorldTransform(t);
    if (textBkMode == IMA_OPAQUE) p->fillRect(box, Qc(textBk));
    p->setFont(font);
    p->setPen(Qc(textColor));
    // Into an image, a line is drawn from its glyphs: a plain line's are
    // shaped once per font and kept, any other line's are shaped here. Both
    // reach the pixels the same way, so a kept line looks exactly as it does
    // shaped anew, whatever the font (the painter's own text road rounds
    // glyph positions its own way). Turned texts go the painter's own road
    // (it draws their glyphs otherwise), and so do texts for printers, PDF
    // and SVG, which keep the characters themselves.
    const bool glyphs = !font.underline() && !font.strikeOut() && t.type() <= QTransform::TxScale && p->device() &&
                        p->device()->devType() == QInternal::Image && p->paintEngine() &&
                        p->paintEngine()->type() == QPaintEngine::Raster;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Three ways to draw a line: the kept glyph run, glyphs shaped here, or drawText. A missing
      // kept run falls back to shaping, so a refusal by the cache does not lose the line.
      const QGlyphRun* run = glyphs && plain ? imatext::PlainGlyphRun(key, font, lines[i]) : nullptr;
      if (run) {
        p->drawGlyphRun(origins[i], *run);
      } else if (glyphs) {
        for (const QGlyphRun& shaped : imatext::ShapedGlyphRuns(font, lines[i])) p->drawGlyphRun(origins[i], shaped);
      } else {
        p->drawText(origins[i], lines[i]);
      }
    }
    p->restore();
    return true;
  }

  // --- markers ---------------------------------------------------------------
  bool Markers(const IMAPOINT* pts, int count) {
    // An open path needs no painter, so it is not asked for one then; this lets a device without a
    // painter collect marker outlines too.
    QPainter* p = pathOpen ? nullptr : P();
    if ((!p && !pathOpen) || count <= 0) return false;
    double ux, uy;
    Units(&ux, &uy);
    double s = markerSize * uy;
    // Zero, negative and undefined sizes draw nothing and still count as success, while a size
    // beyond the limit is reported as failure.
    if (!(s > 0)) return true;
    if (s > kMaxGlyphPixels) return false;
    QPolygonF at = Map(pts, count);
    // A turned transformation turns the markers with it about their points.
    const QTransform full = Full();
    const double turn = std::atan2(full.m12(), full.m11());
    const bool turned = std::fabs(turn) > 1e-12;
    auto turnAbout = [&](const QPainterPath& shape, const QPointF& c) {
      if (!turned) return shape;
      QTransform t;
      t.translate(c.x(), c.y());
      t.rotateRadians(turn);
      t.translate(-c.x(), -c.y());
      return t.map(shape);
    };
    if (marker >= 32) {
      if (!QGuiApplication::instance()) return false;
      QFont f(markerFace.empty() ? QString("DejaVu Sans") : QString::fromUtf8(markerFace.c_str()));
      f.setPixelSize(std::max(1, int(std::lround(s))));
      f.setStyleStrategy(QFont::NoAntialias);
      QString glyph = QString(QChar(char16_t(marker)));
      QFontMetricsF fm(f);
      // The character is centred by the box of its ink and not by its advance, so a small sign
      // such as a dot sits on the point itself. Subtracting the box's centre gives the baseline
      // position at which this happens.
      QRectF tight = fm.tightBoundingRect(glyph);
      if (pathOpen) {
        for (const QPointF& c : at) path.addText(c - tight.center(), f, glyph);
        return true;
      }
      p->setFont(f);
      p->setPen(Qc(markerFill));
      for (const QPointF& c : at) {
        if (!turned) {
          p->drawText(c - tight.center(), glyph);
          continue;
        }
        // For turned characters the painter is moved to the point first and then rotated, so the
        // offset to the ink's centre turns with the character.
        p->save();
        p->translate(c);
        p->rotate(turn * 180.0 / M_PI);
        p->drawText(-tight.center(), glyph);
        p->restore();
      }
      return true;
    }
    // Unturned built-in markers into an image come from their copied
    // pictures, as a run of DrawMarkers does.
    if (p && !turned) {
      // Offers the run to MarkerSprites, which reads one size per marker; a single marker needs no
      // vector for that. If it refuses, nothing has been drawn and the loop below does the work.
      if (count == 1) {
        const double size = markerSize;
        if (MarkerSprites(p, pts, &size, nullptr, 1)) return true;
      } else {
        const std::vector<double> sizes(size_t(count), markerSize);
        if (MarkerSprites(p, pts, sizes.data(), nullptr, count)) return true;
      }
    }
    // Codes below 32 are built-in shapes, counted downward from -1: code -1 gives n = 0, code -4
    // gives n = 3. A code MarkerShape has no case for comes out as a square.
    int n = -1 - marker;
    QPen pen(Qc(markerLine));
    pen.setWidthF(0);
    for (const QPointF& c : at) {
      QPainterPath path;  // this marker's outline (this->path: the open path)
      const bool strokeOnly = MarkerShape(n, c, s, &path);
      path = turnAbout(path, c);
      if (pathOpen) {
        this->path.addPath(path);
        continue;
      }
      // Marks made of lines alone have no area to fill. The outline is one pixel wide and goes
      // half a pixel down and right, so that it runs through pixel centres.
      if (!strokeOnly) p->fillPath(path, Qc(markerFill));
      p->strokePath(path.translated(kCentre, kCentre), pen);
    }
    return true;
  }
  // The outline of built-in marker n of s pixels at c; true for the marks
  // that are only stroked (plus and cross).
  static bool MarkerShape(int n, QPointF c, double s, QPainterPath* out) {
    // Adds the shape with a box of s by s pixels about c. The y axis points down here, so the
    // triangle's tip is at -h.
    QPainterPath& path = *out;
    const double h = s / 2;
    switch (n) {
      case IMA_MK_CIRCLE:
        path.addEllipse(c, h, h);
        return false;
      case IMA_MK_TRIANGLE: {
        QPolygonF t;
        t << c + QPointF(0, -h) << c + QPointF(h, h) << c + QPointF(-h, h);
        path.addPolygon(t);
        path.closeSubpath();
        return false;
      }
      case IMA_MK_DIAMOND: {
        QPolygonF t;
        t << c + QPointF(0, -h) << c + QPointF(h, 0) << c + QPointF(0, h) << c + QPointF(-h, 0);
        path.addPolygon(t);
        path.closeSubpath();
        return false;
      }
      case IMA_MK_PLUS:
        path.moveTo(c + QPointF(-h, 0)); path.lineTo(c + QPointF(h, 0));
        path.moveTo(c + QPointF(0, -h)); path.lineTo(c + QPointF(0, h));
        return true;
      case IMA_MK_CROSS:
        path.moveTo(c + QPointF(-h, -h)); path.lineTo(c + QPointF(h, h));
        path.moveTo(c + QPointF(-h, h)); path.lineTo(c + QPointF(h, -h));
        return true;
      case IMA_MK_STAR: {
        QPolygonF t;
        // Ten corners in steps of 36 degrees beginning straight up, alternately at the full radius
        // and at 0.4 of it. With s = 20 the tips are 10 pixels from the centre and the notches 4.
        for (int k = 0; k < 10; ++k) {
          double r = k % 2 ? h * 0.4 : h, ang = M_PI / 2 + k * M_PI / 5;
          t << c + QPointF(r * std::cos(ang), -r * std::sin(ang));
        }
        path.addPolygon(t);
        path.closeSubpath();
        return false;
      }
      default:
        path.addRect(QRectF(c.x() - h, c.y() - h, s, s));
        return false;
    }
  }

  // Built-in markers of the current shape and colours, each of its own size
  // and turned by its own angle, as many calls of Markers in turn would draw
  // them, each with the CTM turned about its point. Markers go to the
  // painter in runs that share one fill and one outline path: a run ends
  // where a marker would meet one already in it, so the picture is the one
  // of drawing them one by one.
  bool MarkerRuns(const IMAPOINT* pts, const double* sizes, const double* angles, int count) {
    // The copied pictures are tried first, and they either take the whole run or none of it. What
    // follows serves the runs they refuse, such as turned markers.
    QPainter* p = P();
    if (!p) return false;
    if (MarkerSprites(p, pts, sizes, angles, count)) return true;
    const int n = -1 - marker;
    QPen pen(Qc(markerLine));
    pen.setWidthF(0);
    const QColor fill = Qc(markerFill);
    // Each turned marker gets its own CTM for the length of its computation and this one is put
    // back right after, before the tests that may skip the marker, so the device leaves the loop
    // with its transformation unchanged.
    const IMAXFORM base = ctm;
    QPainterPath fills, strokes;
    // Outlines of markers under six pixels are stroked on their own: in a
    // path with others the stroker draws them otherwise.
    std::vector<QPainterPath> tiny;
    bool anyFill = false;
    // The run's marker rectangles (with a margin) by cells of 32 pixels.
    constexpr double kCell = 32;
    // The cells are an index of the rectangles: a new marker is compared with those that share a
    // cell with it and not with the whole run, which keeps a run of many thousand markers near
    // linear.
    std::vector<QRectF> rects;
    std::unordered_map<int64_t, std::vector<int>> cells;
    // Draws the run and starts an empty one. Putting the fills before the outlines is allowed
    // because no two markers of a run touch; with overlapping ones an outline would show above a
    // later marker's fill.
    auto flush = [&]() {
      if (rects.empty()) return;
      if (anyFill) p->fillPath(fills, fill);
      p->strokePath(strokes.translated(kCentre, kCentre), pen);
      for (const QPainterPath& alone : tiny) p->strokePath(alone.translated(kCentre, kCentre), pen);
      tiny.clear();
      fills.clear();
      strokes.clear();
      anyFill = false;
      rects.clear();
      cells.clear();
    };
    auto cellRange = [&](const QRectF& r, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) {
      *x0 = int64_t(std::floor(r.left() / kCell));
      *y0 = int64_t(std::floor(r.top() / kCell));
      *x1 = int64_t(std::floor(r.right() / kCell));
      *y1 = int64_t(std::floor(r.bottom() / kCell));
    };
    // Packs the column into the upper and the row into the lower 32 bits. The mask is needed for
    // negative rows, whose sign bits would otherwise flood the column.
    auto key = [](int64_t x, int64_t y) { return (x << 32) ^ (y & 0xFFFFFFFF); };
    for (int i = 0; i < count; ++i) {
      // Left on the device on purpose of equality with the one-by-one way, where SetMarkerSize is
      // called for each marker: after the run the last size is the current one.
      markerSize = sizes[i];
      if (angles && angles[i] != 0.0) {
        // As RotateCTM does on the pushed CTM
        double r = angles[i] * M_PI / 180, co = std::cos(r), si = std::sin(r);
        const double ax = pts[i].x, ay = pts[i].y;
        QTransform t = QTransform(co, -si, si, co, ax - co * ax - si * ay, ay + si * ax - co * ay) *
                       QTransform(base.m11, base.m12, base.m21, base.m22, base.dx, base.dy);
        ctm = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
      }
      double ux, uy;
      Units(&ux, &uy);
      const double s = markerSize * uy;
      const QTransform full = Full();
      ctm = base;
      // Skips sizes that are zero, negative, undefined or beyond the limit; the remaining markers
      // are still drawn.
      if (!(s > 0) || s > kMaxGlyphPixels) continue;
      const QPointF c(full.m11() * pts[i].x + full.m21() * pts[i].y + full.dx(),
                      full.m12() * pts[i].x + full.m22() * pts[i].y + full.dy());
      const double turn = std::atan2(full.m12(), full.m11());
      QPainterPath shape;
      const bool strokeOnly = MarkerShape(n, c, s, &shape);
      if (std::fabs(turn) > 1e-12) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotateRadians(turn);
        t.translate(-c.x(), -c.y());
        shape = t.map(shape);
      }
      // Two pixels of margin cover the outline and its half-pixel shift, so rectangles that do not
      // meet belong to markers with no common pixel.
      const QRectF box = shape.boundingRect().adjusted(-2, -2, 2, 2);
      if (!std::isfinite(box.left()) || !std::isfinite(box.right()) || !std::isfinite(box.top()) ||
          !std::isfinite(box.bottom()))
        continue;
      int64_t x0, y0, x1, y1;
      cellRange(box, &x0, &y0, &x1, &y1);
      // More than 64 cells is an area beyond roughly 256 pixels square; a box of 300 by 300 covers
      // at least 10 by 10. Entering so many cells costs more than it saves. The run is drawn
      // first, so the order of overlapping markers is kept.
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
        // A large marker draws alone.
        flush();
        if (!strokeOnly) p->fillPath(shape, fill);
        p->strokePath(shape.translated(kCentre, kCentre), pen);
        continue;
      }
      bool meets = false;
      for (int64_t y = y0; y <= y1 && !meets; ++y)
        for (int64_t x = x0; x <= x1 && !meets; ++x) {
          auto it = cells.find(key(x, y));
          if (it == cells.end()) continue;
          for (int k : it->second)
            if (rects[k].intersects(box)) {
              meets = true;
              break;
            }
        }
      // On contact with an earlier marker the run is drawn before this one joins, so the later
      // marker comes to lie on top. The cells are empty then and it starts the new run.
      if (meets) flush();
      const int index = int(rects.size());
      rects.push_back(box);
      for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) cells[key(x, y)].push_back(index);
      if (!strokeOnly) {
        fills.addPath(shape);
        anyFill = true;
      }
      if (s < 6)
        tiny.push_back(shape);
      else
        strokes.addPath(shape);
    }
    // The last run has no following marker to end it, so without this call it would be lost.
    flush();
    return true;
  }

  // Unturned built-in markers straight into an image: each drawn once per
  // shape, size and colours into a small picture of its own, whose pixels
  // are then copied at every marker's centre rounded to a whole pixel, its
  // size rounded to a sixteenth of a pixel (the picture DrawMarker gives at
  // that centre and size). False, with nothing drawn,
  // where that road does not apply: a marker turned or the mapping turned,
  // a clip path of the context's own, another mix mode, a painter that is
  // not on a plain 32-bit image, or antialiased drawing.
  bool MarkerSprites(QPainter* p, const IMAPOINT* pts, const double* sizes, const double* angles, int count) {
    // The tests from here to the clip's rectangle come before the first pixel is written. That
    // order is what lets callers take false as leave to draw the markers in another way without
    // doubling any of them.
    if (p->compositionMode() != QPainter::CompositionMode_SourceOver || p->opacity() != 1.0 ||
        (p->renderHints() & QPainter::Antialiasing))
      return false;
    // The painter may stand the picture on its head (a bottom-up bitmap),
    // shifted by whole pixels.
    const QTransform world = p->worldTransform();
    // Allows a shift by whole pixels and a mirrored y axis. A fraction would place the copied
    // pixels elsewhere than the painter does, and the limit of ten million keeps the sums with int
    // coordinates in range.
    if (world.m12() != 0.0 || world.m21() != 0.0 || world.m11() != 1.0 || std::fabs(world.m22()) != 1.0 ||
        world.dx() != std::round(world.dx()) || world.dy() != std::round(world.dy()) ||
        std::fabs(world.dx()) > 1e7 || std::fabs(world.dy()) > 1e7)
      return false;
    const bool flipped = world.m22() < 0;
    const int shiftX = int(world.dx()), shiftY = int(world.dy());
    if (angles)
      for (int i = 0; i < count; ++i)
        if (angles[i] != 0.0) return false;
    const QTransform full = Full();
    // A mirrored x axis (m11 below zero) counts as a turn of 180 degrees in the general way, so it
    // is refused here along with real rotations. A negative m22 turns nothing and is allowed.
    if (full.m12() != 0.0 || full.m21() != 0.0 || full.m11() <= 0.0) return false;
    QPaintDevice* device = p->device();
    if (!device || device->devType() != QInternal::Image) return false;
    QImage* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    // The three formats keep a pixel as 32 bits with the same colour layout, and an opaque pixel
    // has the same value in each. The pictures' pixels can therefore be copied as they are.
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
      return false;
    const QColor fill = Qc(markerFill), line = Qc(markerLine);
    if (fill.alpha() != 255 || line.alpha() != 255) return false;
    // Where the markers may write: the image, within the window's clip
    // region and the context's clip rectangle. Outlines that an edge of the
    // image or of a clip cuts are drawn otherwise by the painter, so
    // markers that reach past `inside` are not copied but drawn.
    QRect inside = image->rect();
    std::vector<QRect> allowed;
    if (hasClip) {
      // Only a rectangle, and only the pixels well within it.
      const QRectF bounds = clip.boundingRect();
      // A mapped rectangle has five elements: a start, three lines and the closing line. Six or
      // fewer is a quick first test; then each corner must lie on the bounds and each step must
      // run along an axis, which a turned or cut rectangle fails.
      if (clip.elementCount() > 6) return false;
      QPointF last;
      for (int e = 0; e < clip.elementCount(); ++e) {
        const QPainterPath::Element& at = clip.elementAt(e);
        if ((at.x != bounds.left() && at.x != bounds.right()) || (at.y != bounds.top() && at.y != bounds.bottom()))
          return false;
        if (e > 0 && at.x != last.x() && at.y != last.y()) return false;
        last = QPointF(at.x, at.y);
      }
      const QRectF onImage = world.mapRect(bounds);
      if (!(onImage.width() < 1e8 && onImage.height() < 1e8)) return false;
      // Drawn in by one more pixel on each side. For a clip from 10 to 50 this gives left = 11 and
      // right = 49, so columns 11 to 48 are open to copying, and markers that touch the clip's
      // edge go through the painter, which applies the exact clip.
      const int left = int(std::ceil(onImage.left())) + 1, top = int(std::ceil(onImage.top())) + 1;
      const int right = int(std::floor(onImage.right())) - 1, bottom = int(std::floor(onImage.bottom())) - 1;
      inside &= QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    // The window's region may consist of several rectangles. Each one is copied to separately, so
    // a marker lying across a gap between them leaves the gap untouched.
    if (dc && dc->dcClip) {
      const QRegion region = world.map(*dc->dcClip);
      for (const QRect& r : region) {
        const QRect in = r & inside;
        if (!in.isEmpty()) allowed.push_back(in);
      }
      inside &= region.boundingRect();
    } else if (!inside.isEmpty()) {
      allowed.push_back(inside);
    }
    const int n = -1 - marker;
    // The very pixels the painter writes (bits() could detach a copy).
    uchar* bits = const_cast<uchar*>(image->constBits());
    const qsizetype stride = image->bytesPerLine();
    double ux, uy;
    Units(&ux, &uy);
    for (int i = 0; i < count; ++i) {
      // Sizes go to sixteenths of a pixel, so that a few pictures serve
      // markers sized by data.
      const double s = std::round(sizes[i] * uy * imasprite::kSteps) / imasprite::kSteps;
      if (!(s > 0) || s > kMaxGlyphPixels) continue;
      // The mixed terms of the matrix were tested to be zero, so they are left out. Centres that
      // are not finite or lie beyond ten million pixels are skipped before the conversion to int.
      const double cx = full.m11() * pts[i].x + full.dx(), cy = full.m22() * pts[i].y + full.dy();
      if (!std::isfinite(cx) || !std::isfinite(cy) || std::fabs(cx) > 1e7 || std::fabs(cy) > 1e7) continue;
      const int ix = int(std::lround(cx)), iy = int(std::lround(cy));
      // The picture's place: its centre on the marker's rounded centre.
      const int half = imasprite::Half(s);
      // The upper left corner of the picture in image rows and columns. On a mirrored painter row
      // iy lies at shiftY - iy: with a shift of 100, iy = 10 becomes row 90, from which half is
      // then taken.
      const int ox = ix + shiftX - half, oy = (flipped ? shiftY - iy : shiftY + iy) - half;
      if (s > imasprite::kLargest || !inside.contains(QRect(ox, oy, 2 * half + 1, 2 * half + 1))) {
        // Large markers, and markers the edges cut, are drawn where they are.
        QPainterPath shape;
        const bool strokeOnly = MarkerShape(n, QPointF(ix, iy), s, &shape);
        QPen pen(line);
        pen.setWidthF(0);
        if (!strokeOnly) p->fillPath(shape, fill);
        p->strokePath(shape.translated(kCentre, kCentre), pen);
        continue;
      }
      // Looked up for each marker and not kept between them, since MakeSprite may empty the cache
      // and with it the earlier pictures.
      const imasprite::Sprite* sprite = imasprite::Find(n, s, flipped, fill.rgb(), line.rgb());
      if (!sprite) sprite = MakeSprite(n, s, flipped, fill, line);
      const QRect box(ox, oy, sprite->width, sprite->width);
      for (const QRect& clip : allowed) {
        if (!clip.intersects(box)) continue;
        for (const imasprite::Span& span : sprite->spans) {
          const int y = oy + span.y;
          if (y < clip.top() || y > clip.bottom()) continue;
          // Cuts the run to the open rectangle. QRect's right() is the last column inside, hence
          // the + 1 for an end that is exclusive.
          const int x0 = std::max(ox + span.x, clip.left()), x1 = std::min(ox + span.x + span.length, clip.right() + 1);
          if (x0 >= x1) continue;
          // The source skips the pixels cut off on the left: a run starting at column 10 against a
          // clip starting at 12 begins with its third pixel. Copying replaces blending here,
          // because runs hold opaque pixels alone.
          std::memcpy(reinterpret_cast<uint32_t*>(bits + y * stride) + x0,
                      sprite->pixels.data() + span.offset + (x0 - ox - span.x), size_t(x1 - x0) * 4);
        }
      }
    }
    // Leaves the device as separate calls would, with the last marker's size in force. It also
    // means count must be at least 1, which both callers see to.
    markerSize = sizes[count - 1];
    return true;
  }

  // Marker n of s pixels drawn alone into a transparent picture with its
  // centre on a whole pixel, as Markers draws it.
  static const imasprite::Sprite* MakeSprite(int n, double s, bool flipped, const QColor& fill, const QColor& line) {
    // Draws the shape at the exact centre of a picture with an odd side, then keeps just its
    // opaque runs. The temporary painter is closed before the pixels are read.
    imasprite::Sprite sprite;
    sprite.half = imasprite::Half(s);
    sprite.width = 2 * sprite.half + 1;
    QImage picture(sprite.width, sprite.width, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
      QPainter sp(&picture);
      sp.setRenderHint(QPainter::Antialiasing, false);
      // Mirrors about the centre's row: y goes to 2 * half - y, so the centre stays in place while
      // the rows come out as they do on the mirrored painter.
      if (flipped) sp.setWorldTransform(QTransform(1, 0, 0, -1, 0, 2 * sprite.half));
      QPainterPath shape;
      const bool strokeOnly = MarkerShape(n, QPointF(sprite.half, sprite.half), s, &shape);
      QPen pen(line);
      pen.setWidthF(0);
      if (!strokeOnly) sp.fillPath(shape, fill);
      sp.strokePath(shape.translated(kCentre, kCentre), pen);
    }
    for (int y = 0; y < sprite.width; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
      for (int x = 0; x < sprite.width;) {
        // Each run is collected up to the next transparent pixel. Its offset is the number of
        // pixels stored before it, and its length is known when the run ends.
        if (qAlpha(row[x]) == 0) {
          ++x;
          continue;
        }
        imasprite::Span span{y, x, 0, int(sprite.pixels.size())};
        while (x < sprite.width && qAlpha(row[x]) != 0) sprite.pixels.push_back(row[x++]);
        span.length = x - span.x;
        sprite.spans.push_back(span);
      }
    }
    return imasprite::Store(n, s, flipped, fill.rgb(), line.rgb(), std::move(sprite));
  }

  // --- images ------------------------------------------------------------------
  static QImage FromDib(const BITMAPINFO* info, const void* bits) {
    // Converts an uncompressed bitmap into a 32-bit image whose first row is the top one. An empty
    // image is the answer for a missing picture, a size that is not positive or a compressed one;
    // callers test isNull.
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int w = h.biWidth, hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (w <= 0 || hh <= 0 || !bits || h.biCompression != BI_RGB) return QImage();
    QImage img(w, hh, QImage::Format_RGB32);
    LONG stride = DibRowBytes(w, h.biBitCount);
    const auto* src = static_cast<const unsigned char*>(bits);
    const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(
        reinterpret_cast<const unsigned char*>(info) + h.biSize);
    // A table size of 0 stands for the full table of the depth, 16 entries for 4 bits. Deeper
    // bitmaps have no table and get 0.
    int ncolors = h.biClrUsed ? int(h.biClrUsed) : (h.biBitCount <= 8 ? 1 << h.biBitCount : 0);
    // rows of the picture from base on (bits() once: scanLine may detach)
    uchar* const base = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    auto convertRows = [&](int firstRow, int endRow) {
      for (int y = firstRow; y < endRow; ++y) {
        // A positive height means the rows are stored from the bottom up: of three rows, the top
        // row of the picture is stored row 2. A negative height is stored top first.
        const unsigned char* row = src + static_cast<size_t>(h.biHeight > 0 ? hh - 1 - y : y) * stride;
        auto* out = reinterpret_cast<QRgb*>(base + y * bpl);
        // the common depths row by row, without a choice at every pixel
        if (h.biBitCount == 24 || h.biBitCount == 32) {
          // Bytes lie in the order blue, green, red; the fourth byte of 32-bit pixels is ignored,
          // and the result is opaque.
          const int step = h.biBitCount / 8;
          for (int x = 0; x < w; ++x, row += step) out[x] = qRgb(row[2], row[1], row[0]);
          continue;
        }
        if (h.biBitCount == 1) {
          // An entry the table does not have counts as black, as in the general case below;
          // DrawDIB treats short mask tables alike.
          const QRgb c0 = ncolors > 0 ? qRgb(colors[0].rgbRed, colors[0].rgbGreen, colors[0].rgbBlue) : qRgb(0, 0, 0);
          const QRgb c1 = ncolors > 1 ? qRgb(colors[1].rgbRed, colors[1].rgbGreen, colors[1].rgbBlue) : qRgb(0, 0, 0);
          for (int x = 0; x < w; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? c1 : c0;
          continue;
        }
        for (int x = 0; x < w; ++x) {
          switch (h.biBitCount) {
            case 32:
            case 24: {
              const unsigned char* px = row + x * (h.biBitCount / 8);
              out[x] = qRgb(px[2], px[1], px[0]);
              break;
            }
            case 16: {
              // Five bits each of red, green and blue from the top, the highest bit unused.
              // Scaling by 255/31 takes 31 to the full 255 and 16 to 131.
              unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
              out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
              break;
            }
            default: {
              // Indices of 1, 4 or 8 bits, leftmost pixel in the high bits. With 4 bits, x = 1
              // starts at bit 4 of byte 0, so the shift is 0 and the low half of the byte is
              // taken.
              int bpp = h.biBitCount;
              int bit = x * bpp;
              int idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
              if (idx < ncolors)
                out[x] = qRgb(colors[idx].rgbRed, colors[idx].rgbGreen, colors[idx].rgbBlue);
              else
                out[x] = qRgb(0, 0, 0);
            }
          }
        }
      }
    };
    // Large pictures are converted in bands of rows at once.
    const size_t pixels = size_t(w) * size_t(hh);
    // From 2,097,152 pixels on, up to eight bands are used; below that the threads would cost more
    // than they bring. hardware_concurrency may answer 0, which is taken as 1.
    const int bands = pixels >= (size_t(1) << 21) ? int(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))) : 1;
    if (bands <= 1) {
      convertRows(0, hh);
      return img;
    }
    std::vector<std::thread> threads;
    // Rounded up, so the bands cover the picture: 1001 rows in 8 bands give 126 each, and the last
    // band runs from row 882 to 1001.
    const int per = (hh + bands - 1) / bands;
    try {
      for (int b = 1; b < bands && b * per < hh; ++b)
        threads.emplace_back(convertRows, b * per, std::min(hh, (b + 1) * per));
    } catch (const std::system_error&) {
      // the rows no thread took are converted here below
    }
    // This thread takes the first band while the others work. They use local variables of this
    // function by reference, so all must be joined before it returns.
    convertRows(0, per);
    for (size_t t = 0; t < threads.size(); ++t) threads[t].join();
    // Thread t took band t + 1, so the first band without one is the number of threads plus 1.
    // When every thread started, the loop has nothing to do.
    for (int b = int(threads.size()) + 1; b < bands && b * per < hh; ++b) convertRows(b * per, std::min(hh, (b + 1) * per));
    return img;
  }
};

// ---------------------------------------------------------------------------
// CGDC

CGDC::~CGDC() { delete m_hgdc; }

// Exchanges the device without deleting the old one, which then belongs to the caller. The
// destructor deletes the device present at that time, so one that is merely borrowed has to be
// detached first.
HGDC CGDC::SetHGDC(HGDC device) {
  HGDC old = m_hgdc;
  m_hgdc = device;
  return old;
}
HGDC CGDC::DetachHGDC() { return SetHGDC(nullptr); }

// Declares d and leaves the method with the given value when no device is attached; with an empty
// argument it is a bare return for void methods. It expands to two statements, so it must stand on
// its own at the head of a body.
#define DEV(fallback) \
  ImaDevice* d = m_hgdc; \
  if (!d) return fallback

int CGDC::GetGDCType() const { DEV(0); return d->kind; }
HDC CGDC::GetAssociatedDC() const { DEV(nullptr); return d->dc; }
// An export device answers through its writer, which knows the format. The others report whether
// they have real pixels.
int CGDC::GetOutputCaps(int code) const {
  DEV(0);
  if (d->writer) return d->writer->GetOutputCaps(code);
  switch (code) {
    case IMA_CAP_DEVICE_PIXELS:
      return d->kind == GDC_SCREEN || d->kind == GDC_BITMAP || d->kind == GDC_MEMORY ? 1 : 0;
    default:
      return 0;
  }
}
void CGDC::Flush() {}

int CGDC::SetMapMode(int mode) {
  DEV(0);
  // The call is recorded before it is checked, also with an unknown mode. That does no harm at
  // playback, since the shadow device goes through this same method and applies the same test.
  if (auto o = d->Record(rec::kMapMode)) o->I32(mode);
  int old = d->mapMode;
  if (mode == IMA_MM_TEXT || mode == IMA_MM_ISOTROPIC || mode == IMA_MM_ANISOTROPIC) d->mapMode = mode;
  return old;
}
int CGDC::GetMapMode() const { DEV(0); return d->mapMode; }
void CGDC::SetWindowOrg(double x, double y) { DEV(); if (auto o = d->Record(rec::kWindowOrg)) { o->D(x); o->D(y); } d->winOx = x; d->winOy = y; }
// An extent of zero is recorded but not taken over, because Scale divides by the window extent;
// the earlier extent stays. SetViewportExt does the same, where a zero would flatten the picture.
void CGDC::SetWindowExt(double cx, double cy) { DEV(); if (auto o = d->Record(rec::kWindowExt)) { o->D(cx); o->D(cy); } if (cx != 0 && cy != 0) { d->winEx = cx; d->winEy = cy; } }
void CGDC::SetViewportOrg(double x, double y) { DEV(); if (auto o = d->Record(rec::kViewportOrg)) { o->D(x); o->D(y); } d->vpOx = x; d->vpOy = y; }
void CGDC::SetViewportExt(double cx, double cy) { DEV(); if (auto o = d->Record(rec::kViewportExt)) { o->D(cx); o->D(cy); } if (cx != 0 && cy != 0) { d->vpEx = cx; d->vpEy = cy; } }
void CGDC::GetWindowExt(double* cx, double* cy) const { DEV(); *cx = d->winEx; *cy = d->winEy; }
void CGDC::GetViewportExt(double* cx, double* cy) const { DEV(); *cx = d->vpEx; *cy = d->vpEy; }

void CGDC::LPtoDP(IMAPOINT* pts, int count) const {
  DEV();
  QTransform t = d->Full();
  for (int i = 0; i < count; ++i) {
    QPointF q = t.map(QPointF(pts[i].x, pts[i].y));
    pts[i] = {q.x(), q.y()};
  }
}
void CGDC::DPtoLP(IMAPOINT* pts, int count) const {
  DEV();
  // The way back through mapping and CTM. The transformation has to be invertible for the result
  // to mean anything; a CTM with a zero scale is not.
  QTransform t = d->Full().inverted();
  for (int i = 0; i < count; ++i) {
    QPointF q = t.map(QPointF(pts[i].x, pts[i].y));
    pts[i] = {q.x(), q.y()};
  }
}
void CGDC::LPtoDP(POINT* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    IMAPOINT p{double(pts[i].x), double(pts[i].y)};
    LPtoDP(&p, 1);
    // Rounded to the nearest whole number with halves away from zero: 2.5 becomes 3 and -2.5
    // becomes -3. A point converted there and back may thus be off by the rounding.
    pts[i] = {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
  }
}
void CGDC::DPtoLP(POINT* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    IMAPOINT p{double(pts[i].x), double(pts[i].y)};
    DPtoLP(&p, 1);
    pts[i] = {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
  }
}
int CGDC::GetDpiX() const { DEV(96); return d->DpiX(); }
int CGDC::GetDpiY() const { DEV(96); return d->DpiY(); }

bool CGDC::PushCTM() {
  DEV(false);
  // Opening a record and letting it end at once writes an operation without data, 8 bytes in the
  // recording. The empty body is the whole purpose; the other calls without arguments work alike.
  if (auto o = d->Record(rec::kPushCTM)) {}
  d->ctmStack.push_back(d->ctm);
  return true;
}
bool CGDC::SetCTM(const IMAXFORM* xf, int mode) {
  DEV(false);
  if (!xf) return false;
  if (auto o = d->Record(rec::kSetCTM)) {
    for (double v : {xf->m11, xf->m12, xf->m21, xf->m22, xf->dx, xf->dy}) o->D(v);
    o->I32(mode);
  }
  // Mode 1 puts the new matrix in front, so it acts on points before the transformation already
  // set; another mode replaces that one. The stack is not touched in either case.
  if (mode == 1) {
    QTransform t = QTransform(xf->m11, xf->m12, xf->m21, xf->m22, xf->dx, xf->dy) *
                   QTransform(d->ctm.m11, d->ctm.m12, d->ctm.m21, d->ctm.m22, d->ctm.dx, d->ctm.dy);
    d->ctm = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  } else {
    d->ctm = *xf;
  }
  return true;
}
bool CGDC::PopCTM() {
  DEV(false);
  // An unmatched pop is refused before it is recorded, so a recording does not contain pops that
  // its own pushes do not cover.
  if (d->ctmStack.empty()) return false;
  if (auto o = d->Record(rec::kPopCTM)) {}
  d->ctm = d->ctmStack.back();
  d->ctmStack.pop_back();
  return true;
}
void CGDC::GetCTM(IMAXFORM* xf) const { DEV(); *xf = d->ctm; }
bool CGDC::RotateCTM(double degrees, double ax, double ay) {
  // The shift is chosen so that (ax, ay) maps to itself. For 90 degrees about the origin the point
  // (1, 0) goes to (0, -1), which is upward on such a page. It reaches a recording as a
  // transformation of mode 1 and needs no operation of its own.
  double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  // Counter-clockwise on a page whose y grows downward
  IMAXFORM rot{c, -s, s, c, ax - c * ax - s * ay, ay + s * ax - c * ay};
  return SetCTM(&rot, 1);
}

void CGDC::SetClipRect(const IMARECT* rect) {
  DEV();
  if (!rect) return ClearClip();
  // Goes through the polygon form, so under a turned transformation the clip is the turned
  // rectangle and not its bounding box.
  IMAPOINT pts[4] = {{rect->left, rect->top}, {rect->right, rect->top},
                     {rect->right, rect->bottom}, {rect->left, rect->bottom}};
  int n = 4;
  SetClipPolygon(pts, &n, 1);
}
namespace {
// Points of a ring list, counting only positive rings
int RingPoints(const int* rings, int nRings) {
  // The number of points a ring list claims. Recording and playback both depend on it: the first
  // stores this many points, the second refuses a record whose point count differs.
  int n = 0;
  for (int r = 0; rings && r < nRings; ++r) n += rings[r] > 0 ? rings[r] : 0;
  return n;
}
}  // namespace

void CGDC::SetClipPolygon(const IMAPOINT* pts, const int* rings, int nRings) {
  DEV();
  if (!pts || !rings || nRings <= 0) return;
  if (auto o = d->Record(rec::kClipPolygon)) {
    o->Pts(pts, RingPoints(rings, nRings));
    o->Ints(rings, nRings);
  }
  // Takes the place of the earlier clip, mapped with the transformation of this moment. Telling
  // ClipChanged is necessary, as the painter would keep the old clip until something else reset
  // it.
  d->clip = d->RingsPath(pts, rings, nRings);
  d->hasClip = true;
  d->ClipChanged();
}
void CGDC::IntersectClipPolygon(const IMAPOINT* pts, const int* rings, int nRings) {
  DEV();
  if (!pts || !rings || nRings <= 0) return;
  if (auto o = d->Record(rec::kIntersectClip)) {
    o->Pts(pts, RingPoints(rings, nRings));
    o->Ints(rings, nRings);
  }
  QPainterPath path = d->RingsPath(pts, rings, nRings);
  // Without a clip there is nothing to narrow, and the path itself becomes the clip; intersecting
  // with the empty path would shut out everything.
  d->clip = d->hasClip ? d->clip.intersected(path) : path;
  d->hasClip = true;
  d->ClipChanged();
}
void CGDC::ClearClip() {
  DEV();
  if (auto o = d->Record(rec::kClearClip)) {}
  // Removes the device's own clip. The context's clip is applied separately in P() and stays in
  // force.
  d->hasClip = false;
  d->clip = QPainterPath();
  d->ClipChanged();
}
bool CGDC::GetClipBox(IMARECT* rect) const {
  DEV(false);
  if (!d->hasClip) return false;
  // The bounds in logical units. For a clip that is not an upright rectangle they are larger than
  // the clip itself.
  QRectF b = d->Full().inverted().mapRect(d->clip.boundingRect());
  *rect = {b.left(), b.top(), b.right(), b.bottom()};
  return true;
}

void CGDC::SetLineColor(COLORREF c) { DEV(); if (auto o = d->Record(rec::kLineColor)) o->U32(c); d->lineColor = c; }
void CGDC::SetLineBkColor(COLORREF c) { DEV(); if (auto o = d->Record(rec::kLineBk)) o->U32(c); d->lineBk = c; }
// An unknown style is recorded but not taken over, so the previous one stays; playback runs
// through the same test.
void CGDC::SetLineStyle(int style) { DEV(); if (auto o = d->Record(rec::kLineStyle)) o->I32(style); if (style >= 0 && style <= IMA_LS_CUSTOM) d->lineStyle = style; }
void CGDC::SetLineDashes(const double* lengths, int count) {
  DEV();
  // A null list counts as empty. The limit of 16 lengths is also the size of the array
  // PlayMetafile reads them into, and it skips a record with more.
  if (!lengths) count = 0;
  count = std::clamp(count, 0, 16);
  if (auto o = d->Record(rec::kLineDashes)) {
    o->U32(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) o->D(lengths[i]);
  }
  // Keeps its own copy and selects the custom style. With fewer than two lengths Pen() draws the
  // line solid.
  d->dashes.assign(lengths, lengths + count);
  d->lineStyle = IMA_LS_CUSTOM;
}
// Both ways of giving a width exclude each other; resetting the logical width to -1 is what brings
// this one into force.
void CGDC::SetLineWidth(double w) { DEV(); if (auto o = d->Record(rec::kLineWidth)) o->D(w); d->lineWidth = std::max(0.0, w); d->lineWidthLogical = -1; }
void CGDC::SetLineWidthLogical(double w) { DEV(); if (auto o = d->Record(rec::kLineWidthLogical)) o->D(w); d->lineWidthLogical = w; }
void CGDC::SetLineStyleScale(double s) { DEV(); if (auto o = d->Record(rec::kLineStyleScale)) o->D(s); if (s > 0) d->lineStyleScale = s; }
void CGDC::SetLineEnds(int s, int e) { DEV(); if (auto o = d->Record(rec::kLineEnds)) { o->I32(s); o->I32(e); } d->endStart = s; d->endEnd = e; }
void CGDC::GetLineEnds(int* s, int* e) const { DEV(); *s = d->endStart; *e = d->endEnd; }
void CGDC::SetLineEndScale(double s) { DEV(); if (auto o = d->Record(rec::kLineEndScale)) o->D(s); d->endScale = s; }
double CGDC::GetLineEndScale() const { DEV(0); return d->endScale; }

void CGDC::SetFillColor(COLORREF c) { DEV(); if (auto o = d->Record(rec::kFillColor)) o->U32(c); d->fillColor = c; }
void CGDC::SetFillBkColor(COLORREF c) { DEV(); if (auto o = d->Record(rec::kFillBk)) o->U32(c); d->fillBk = c; }
void CGDC::SetFillBkMode(int m) { DEV(); if (auto o = d->Record(rec::kFillBkMode)) o->I32(m); d->fillBkMode = m; }
void CGDC::SetFillStyle(int s) { DEV(); if (auto o = d->Record(rec::kFillStyle)) o->I32(s); d->fillStyle = s; }
int CGDC::GetFillStyle() const { DEV(IMA_FS_NONE); return d->fillStyle; }
void CGDC::SetFillPattern8x8(const WORD rows[8]) {
  DEV();
  if (!rows) return;
  if (auto o = d->Record(rec::kFillPattern))
    for (int i = 0; i < 8; ++i) o->U32(rows[i]);
  // Copies the rows and selects the pattern style, so a fill style set earlier does not survive
  // this call. In a recording every row takes a full 32-bit number.
  std::memcpy(d->pattern, rows, sizeof d->pattern);
  d->fillStyle = IMA_FS_PATTERN;
}
void CGDC::SetFillPicture(const DWORD* pixels, int w, int h) {
  DEV();
  if (!pixels || w <= 0 || h <= 0) return;
  if (auto o = d->Record(rec::kFillPicture)) {
    o->I32(w);
    o->I32(h);
    // Pixels are stored as one block after width and height, and the reader works out the size
    // from the two.
    o->Raw(pixels, sizeof(DWORD) * static_cast<size_t>(w) * h);
  }
  QImage img(w, h, QImage::Format_RGB32);
  // Rows run from the top, w pixels each, with red in bits 16 to 23, unlike a COLORREF. The top
  // byte is forced to opaque whatever the caller had there. The image is a copy, so the pixels may
  // go after the call.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xFF000000u | pixels[y * w + x]);
  d->picture = img;
  d->fillStyle = IMA_FS_PICTURE;
}
void CGDC::SetFillPatternScale(double s) { DEV(); if (auto o = d->Record(rec::kFillPatternScale)) o->D(s); if (s > 0) d->patternScale = s; }
void CGDC::SetFillPatternOrigin(double x, double y) { DEV(); if (auto o = d->Record(rec::kFillPatternOrigin)) { o->D(x); o->D(y); } d->patOx = x; d->patOy = y; }

void CGDC::SetTextFace(const char* f) { DEV(); if (auto o = d->Record(rec::kTextFace)) o->Str(f); d->face = f ? f : ""; }
void CGDC::SetTextPitchFamily(int pf) { DEV(); if (auto o = d->Record(rec::kTextPitchFamily)) o->I32(pf); d->pitchFamily = pf; }
void CGDC::SetTextHeight(double h) { DEV(); if (auto o = d->Record(rec::kTextHeight)) o->D(h); d->textHeight = h; }
double CGDC::GetTextHeight() const { DEV(0); return d->textHeight; }
void CGDC::SetTextAttrib(int a) { DEV(); if (auto o = d->Record(rec::kTextAttrib)) o->I32(a); d->textAttrib = a; }
void CGDC::SetTextColor(COLORREF c) { DEV(); if (auto o = d->Record(rec::kTextColor)) o->U32(c); d->textColor = c; }
void CGDC::SetTextBkColor(COLORREF c) { DEV(); if (auto o = d->Record(rec::kTextBk)) o->U32(c); d->textBk = c; }
void CGDC::SetTextBkMode(int m) { DEV(); if (auto o = d->Record(rec::kTextBkMode)) o->I32(m); d->textBkMode = m; }
int CGDC::GetTextBkMode() const { DEV(IMA_TRANSPARENT); return d->textBkMode; }
void CGDC::SetTextAlign(int a) { DEV(); if (auto o = d->Record(rec::kTextAlign)) o->I32(a); d->textAlign = a; }
void CGDC::SetTextAngle(double deg) { DEV(); if (auto o = d->Record(rec::kTextAngle)) o->D(deg); d->textAngle = deg; }

void CGDC::SetMarker(int code) { DEV(); if (auto o = d->Record(rec::kMarker)) o->I32(code); d->marker = code; }
void CGDC::SetMarkerFace(const char* f) { DEV(); if (auto o = d->Record(rec::kMarkerFace)) o->Str(f); d->markerFace = f ? f : ""; }
void CGDC::SetMarkerSize(double s) { DEV(); if (auto o = d->Record(rec::kMarkerSize)) o->D(s); d->markerSize = s; }
void CGDC::SetMarkerColors(COLORREF f, COLORREF l) { DEV(); if (auto o = d->Record(rec::kMarkerColors)) { o->U32(f); o->U32(l); } d->markerFill = f; d->markerLine = l; }

// Not recorded, since LineTo records its line with both end points and a recording needs no
// current point.
bool CGDC::MoveTo(double x, double y) { DEV(false); d->curX = x; d->curY = y; return true; }
bool CGDC::LineTo(double x, double y) {
  DEV(false);
  IMAPOINT pts[2] = {{d->curX, d->curY}, {x, y}};
  d->curX = x;
  d->curY = y;
  return Polyline(pts, 2);
}

bool CGDC::Polyline(const IMAPOINT* pts, int count) {
  DEV(false);
  // No points at all is a failure, while zero or one point is a success that draws nothing.
  if (!pts || count < 2) return count >= 0 && pts;
  if (auto o = d->Record(rec::kPolyline)) {
    o->Pts(pts, count);
    return true;
  }
  QPolygonF poly = d->Map(pts, count);
  if (d->pathOpen) {
    d->path.addPolygon(poly);
    return true;
  }
  QPainter* p = d->P();
  if (!p) return false;
  if (!d->HasPen()) return true;
  // Moved before the end points are copied, so arrows meet the line exactly. Thinning follows
  // after that and may remove the second vertex, which the arrows need for their direction.
  poly.translate(d->StrokeShift(), d->StrokeShift());
  // the line's ends point along its first and last segments as given
  const QPointF first[2] = {poly[0], poly[1]}, last[2] = {poly[count - 1], poly[count - 2]};
  d->Thin(poly, false);
  p->setPen(d->Pen());
  p->setBrush(Qt::NoBrush);
  p->drawPolyline(poly);
  if (d->endStart) d->LineEnd(p, d->endStart, first[0], first[1]);
  if (d->endEnd) d->LineEnd(p, d->endEnd, last[0], last[1]);
  return true;
}

bool CGDC::Polygon(const IMAPOINT* pts, int count) {
  DEV(false);
  if (!pts || count < 2) return false;
  if (auto o = d->Record(rec::kPolygon)) {
    o->Pts(pts, count);
    return true;
  }
  // Taken for plain fills on contexts without a tolerance. An open path, another fill style or a
  // page that thins its outlines goes the longer way below.
  if (d->fillStyle == IMA_FS_SOLID && !d->pathOpen && !(d->dc && d->dc->outlineTolerance > 0)) {
    // The common case straight to the rasteriser, the points mapped into a
    // buffer of the call; a fill that sets no pixel is left out (pages that
    // thin their outlines go below)
    QPainter* p = d->P();
    if (!p) return false;
    // Up to 64 vertices fit into the call's own buffer without an allocation; longer outlines get
    // one.
    QVarLengthArray<QPointF, 64> device(count);
    d->MapInto(pts, count, device.data());
    // Skipping the fill saves work for tiny polygons, but the outline is still drawn below, since
    // a pen sets pixels even where the area holds none.
    if (!ima::FillsNothingOn(p, device.constData(), count)) {
      p->setPen(Qt::NoPen);
      p->setBrush(Qc(d->fillColor));
      p->drawPolygon(device.constData(), count, Qt::OddEvenFill);
    }
    if (d->HasPen()) {
      const double shift = d->StrokeShift();
      // Fill and outline share the buffer, so the shift may come only after the fill has been
      // drawn.
      if (shift != 0)
        for (QPointF& q : device) q += QPointF(shift, shift);
      p->setPen(d->CachedPen());
      p->setBrush(Qt::NoBrush);
      p->drawPolygon(device.constData(), count);
    }
    return true;
  }
  QPolygonF poly = d->Map(pts, count);
  if (d->pathOpen) {
    d->path.addPolygon(poly);
    d->path.closeSubpath();
    return true;
  }
  QPainter* p = d->P();
  if (!p) return false;
  // Thinned once, before fill and outline, so that both follow the same vertices.
  d->Thin(poly, true);
  if (d->fillStyle == IMA_FS_SOLID) {
    // The common case straight to the rasteriser
    p->setPen(Qt::NoPen);
    p->setBrush(Qc(d->fillColor));
    p->drawPolygon(poly, Qt::OddEvenFill);
    if (d->HasPen()) {
      poly.translate(d->StrokeShift(), d->StrokeShift());
      p->setPen(d->Pen());
      p->setBrush(Qt::NoBrush);
      p->drawPolygon(poly);
    }
    return true;
  }
  // Patterns, pictures and hatches need a path, since they are used as a clip or with a brush
  // origin.
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addPolygon(poly);
  path.closeSubpath();
  d->FillPath(p, path);
  d->StrokePath(p, path);
  return true;
}

// The primitives that go through a device path: recorded, added to an open
// path, or filled and outlined.
namespace {
// Expects a path already mapped to pixels. The fill comes first, so that the outline lies over its
// edge.
bool DrawDevicePath(ImaDevice* d, const QPainterPath& path) {
  if (d->pathOpen) {
    d->path.addPath(path);
    return true;
  }
  QPainter* p = d->P();
  if (!p) return false;
  d->FillPath(p, path);
  d->StrokePath(p, path);
  return true;
}
}  // namespace

bool CGDC::PolyPolygon(const IMAPOINT* pts, const int* rings, int nRings) {
  DEV(false);
  if (!pts || !rings || nRings <= 0) return false;
  if (auto o = d->Record(rec::kPolyPolygon)) {
    o->Pts(pts, RingPoints(rings, nRings));
    o->Ints(rings, nRings);
    return true;
  }
  // An open path receives the full rings: thinning is for output, and GetPathPolygon should return
  // the vertices as they were given.
  return DrawDevicePath(d, d->RingsPath(pts, rings, nRings, !d->pathOpen));
}

bool CGDC::Rectangle(double l, double t, double r, double b) {
  // Becomes a polygon of four corners, also in a recording, and so turns with the transformation.
  IMAPOINT pts[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
  return Polygon(pts, 4);
}

bool CGDC::RoundRect(double l, double t, double r, double b, double rx, double ry) {
  DEV(false);
  if (auto o = d->Record(rec::kRoundRect)) {
    for (double v : {l, t, r, b, rx, ry}) o->D(v);
    return true;
  }
  QPainterPath path;
  // Built in logical units and mapped as a whole afterwards, so the corner radii scale with the
  // picture and the rectangle may be turned. Corners given in the wrong order are put right first.
  path.addRoundedRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized(), rx, ry);
  return DrawDevicePath(d, d->Full().map(path));
}

bool CGDC::Ellipse(double l, double t, double r, double b) {
  DEV(false);
  if (auto o = d->Record(rec::kEllipse)) {
    for (double v : {l, t, r, b}) o->D(v);
    return true;
  }
  QPainterPath path;
  // The curve is made before the mapping for the same reason: a turned transformation gives a
  // turned ellipse, which could not be described by an upright box in pixels.
  path.addEllipse(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
  return DrawDevicePath(d, d->Full().map(path));
}

bool CGDC::Pie(double l, double t, double r, double b, double a0, double a1) {
  DEV(false);
  if (auto o = d->Record(rec::kPie)) {
    for (double v : {l, t, r, b, a0, a1}) o->D(v);
    return true;
  }
  // Checked after recording; a record with such angles fails here again at playback and draws
  // nothing.
  if (!std::isfinite(a0) || !std::isfinite(a1)) return false;
  QRectF rc = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
  // Runs counter-clockwise from a0 to a1, and the sweep is brought into the range above 0 up to
  // 360. From 350 to 10 the difference of -340 becomes 20 degrees; equal angles give the full
  // ellipse.
  double sweep = std::fmod(a1 - a0, 360.0);
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  path.moveTo(rc.center());
  path.arcTo(rc, a0, sweep);
  path.closeSubpath();
  return DrawDevicePath(d, d->Full().map(path));
}

bool CGDC::DrawMarker(const IMAPOINT* pts, int count) {
  DEV(false);
  if (!pts || count <= 0) return false;
  if (auto o = d->Record(rec::kDrawMarker)) {
    o->Pts(pts, count);
    return true;
  }
  return d->Markers(pts, count);
}
bool CGDC::DrawMarkers(const IMAPOINT* pts, const double* sizes, const double* angles, int count) {
  DEV(false);
  if (!pts || !sizes || count <= 0) return false;
  // Runs are for built-in markers on a painter. Recordings, open paths, character markers and
  // devices without a painter take the loop, which uses the public calls so that sizes and turns
  // appear as records.
  if (d->Recording() || d->pathOpen || d->marker >= 0 || d->kind == GDC_METAFILE || !d->P()) {
    // One by one, as the records and open paths take them.
    for (int i = 0; i < count; ++i) {
      SetMarkerSize(sizes[i]);
      const bool turned = angles && angles[i] != 0.0;
      if (turned) {
        // Push and pop around a turned marker restore the CTM exactly, without the rounding that
        // turning back by the opposite angle would bring.
        PushCTM();
        RotateCTM(angles[i], pts[i].x, pts[i].y);
      }
      DrawMarker(&pts[i], 1);
      if (turned) PopCTM();
    }
    return true;
  }
  return d->MarkerRuns(pts, sizes, angles, count);
}
bool CGDC::TextOut(double x, double y, const char* text) {
  DEV(false);
  if (!text) return false;
  if (auto o = d->Record(rec::kTextOut)) {
    o->D(x);
    o->D(y);
    o->Str(text);
    return true;
  }
  return d->Text(x, y, text, nullptr, true);
}
bool CGDC::MTXTextOut(double x, double y, const char* text, IMARECT* rect) {
  DEV(false);
  if (!text) return false;
  // Has an operation of its own, though playback passes no rectangle and the drawing is that of
  // TextOut.
  if (auto o = d->Record(rec::kMTXTextOut)) {
    o->D(x);
    o->D(y);
    o->Str(text);
    // The block's rectangle is measured all the same
    if (rect) d->Text(x, y, text, rect, false);
    return true;
  }
  return d->Text(x, y, text, rect, true);
}
bool CGDC::MTXGetTextBounds(const char* text, IMARECT* bounds) {
  DEV(false);
  // Measured at the logical origin, so the bounds are offsets to be added to the place where the
  // text will stand, including the shift from the alignment.
  IMARECT r;
  if (!d->Text(0, 0, text, &r, false)) return false;
  if (bounds) *bounds = r;
  return true;
}
bool CGDC::GetTextExtent(const char* text, double* cx, double* cy) {
  DEV(false);
  if (!QGuiApplication::instance() || !text) return false;
  // Takes the text as a single line; breaks are not split here as they are in the bounds above.
  // Pixel measures are divided by the axis scales to get logical units.
  double px = d->TextPixels();
  if (px <= 0) return false;
  QFontMetricsF fm(d->Font(px));
  double ux, uy;
  d->Units(&ux, &uy);
  if (cx) *cx = fm.horizontalAdvance(QString::fromUtf8(text)) / ux;
  if (cy) *cy = fm.height() / uy;
  return true;
}

namespace {
// Bytes of a DIB's header with its colour table and of its pixels; false
// for a header this library does not draw.
bool DibSizes(const BITMAPINFO* info, size_t* infoBytes, size_t* bitsBytes) {
  // Gatekeeper for recorded bitmaps: writing and reading both go through it, so a bitmap that was
  // accepted on recording is accepted at playback.
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biCompression != BI_RGB || !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
    return false;
  // With biClrUsed 0 a depth of 4 has 16 entries of 4 bytes; with a 40-byte header the first size
  // is then 104. More than 256 entries are refused.
  size_t colors = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  if (colors > 256) return false;
  // Worked out in 64 bits, as the most negative height has no positive counterpart in 32 bits and
  // width times height may exceed them. Pixels beyond 1 GiB are refused.
  long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  long long bits = static_cast<long long>(DibRowBytes(h.biWidth, bpp)) * rows;
  if (bits <= 0 || bits > (1LL << 30)) return false;
  *infoBytes = h.biSize + colors * sizeof(RGBQUAD);
  *bitsBytes = static_cast<size_t>(bits);
  return true;
}
void PutDib(rec::Out& o, const BITMAPINFO* info, const void* bits) {
  size_t ib = 0, bb = 0;
  // An absent or refused bitmap is a single 0, with no second size after it. GetDib reads it that
  // way, and the mask of an unmasked picture is stored so.
  if (!info || !bits || !DibSizes(info, &ib, &bb)) {
    o.U32(0);
    return;
  }
  o.U32(static_cast<uint32_t>(ib));
  o.Raw(info, ib);
  o.U32(static_cast<uint32_t>(bb));
  o.Raw(bits, bb);
}
// A DIB stored by PutDib: its header and pixels inside the record (null
// when absent or damaged).
bool GetDib(rec::In& in, const BITMAPINFO** info, const void** bits) {
  *info = nullptr;
  *bits = nullptr;
  // The pointers it returns lead into the record and are good as long as the recording is. A size
  // of 0 is a valid answer, an absent bitmap, with both pointers null.
  uint32_t ib = in.U32();
  if (!in.ok() || ib == 0) return in.ok();
  if (ib < sizeof(BITMAPINFOHEADER)) return false;
  const unsigned char* h = in.Here(ib);
  uint32_t bb = in.U32();
  const unsigned char* b = in.Here(bb);
  // One test covers the reads before it; h and b may not be looked at until it has passed.
  if (!in.ok()) return false;
  // A copy aligned for the header's fields is not needed: BITMAPINFO is
  // packed to 2 bytes and read through memcpy-safe accesses only below.
  BITMAPINFOHEADER hdr;
  // Copied out because a record may start at an address that does not suit the header's fields.
  std::memcpy(&hdr, h, sizeof hdr);
  size_t wantInfo = 0, wantBits = 0;
  BITMAPINFO probe{};
  probe.bmiHeader = hdr;
  // The stored sizes must be exactly those the header implies. The drawing code trusts the header
  // for rows and colours, so a difference would make it read past the record.
  if (!DibSizes(&probe, &wantInfo, &wantBits) || wantInfo != ib || wantBits != bb) return false;
  *info = reinterpret_cast<const BITMAPINFO*>(h);
  *bits = b;
  return true;
}
}  // namespace

bool CGDC::DrawDIB(const BITMAPINFO* info, const void* bits, const IMARECT* dest,
                   const BITMAPINFO* maskInfo, const void* maskBits) {
  DEV(false);
  if (!info || !bits || !dest) return false;
  if (d->Recording()) {
    size_t ib, bb;
    // Tested before the record is opened, since an Out cannot be taken back: once begun, the
    // record stays in the recording.
    if (!DibSizes(info, &ib, &bb)) return false;
    auto o = d->Record(rec::kDrawDIB);
    for (double v : {dest->left, dest->top, dest->right, dest->bottom}) o->D(v);
    PutDib(*o, info, bits);
    // A mask counts only with both its header and its bits; with one missing, both are passed as
    // null and a single 0 is stored.
    PutDib(*o, maskBits ? maskInfo : nullptr, maskInfo ? maskBits : nullptr);
    return true;
  }
  if (d->pathOpen) return false;
  QImage img = ImaDevice::FromDib(info, bits);
  if (img.isNull()) return false;
  const BITMAPINFOHEADER* mh = maskInfo && maskBits ? &maskInfo->bmiHeader : nullptr;
  // The shortcut for the usual mask: one bit a pixel, uncompressed and of the picture's size.
  // Other masks take the branch below, where they are first converted to an image.
  if (mh && mh->biBitCount == 1 && mh->biCompression == BI_RGB && mh->biWidth == img.width() &&
      (mh->biHeight < 0 ? -mh->biHeight : mh->biHeight) == img.height()) {
    // a mask of one bit a pixel straight from its bits: a pixel whose mask
    // colour is black becomes transparent
    const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(maskInfo) + mh->biSize);
    const int ncolors = mh->biClrUsed ? int(mh->biClrUsed) : 2;
    const auto black = [&](int i) {
      return i >= ncolors || (colors[i].rgbRed == 0 && colors[i].rgbGreen == 0 && colors[i].rgbBlue == 0);
    };
    // Whether a bit makes its pixel clear is settled once for each of the two colours, so the loop
    // over the pixels merely picks one of two answers.
    const bool clear0 = black(0), clear1 = black(1);
    const LONG stride = DibRowBytes(mh->biWidth, 1);
    const int hh = img.height(), ww = img.width();
    // every pixel is opaque or wholly clear, the same premultiplied or not:
    // premultiplied, the painter blends it without converting it first
    img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < hh; ++y) {
      const auto* row = static_cast<const unsigned char*>(maskBits) + static_cast<size_t>(mh->biHeight > 0 ? hh - 1 - y : y) * stride;
      auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < ww; ++x)
        if ((row[x >> 3] & (0x80 >> (x & 7))) ? clear1 : clear0) px[x] = 0;
    }
  } else if (maskInfo && maskBits) {
    QImage mask = ImaDevice::FromDib(maskInfo, maskBits);
    // A mask of another size, or one that could not be converted, fails the whole call before
    // anything is drawn.
    if (mask.size() != img.size()) return false;
    // in place: RGB32 and ARGB32 share their layout, the alpha of an
    // RGB32 pixel being 0xFF already (opaque or clear pixels only, so
    // premultiplied as they are)
    img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    const int hh = img.height(), ww = img.width();
    for (int y = 0; y < hh; ++y) {
      auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
      const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      for (int x = 0; x < ww; ++x)
        if ((m[x] & 0xFFFFFF) == 0) px[x] = 0;
    }
  }
  QPainter* p = d->P();
  if (!p) return false;
  QTransform full = d->Full();
  // Three mapped corners give the origin and the two edges. Divided by the image's size they are
  // the steps for one source pixel: an image 100 pixels wide on an edge of 200 steps by 2. A
  // destination with bottom above top gives a mirrored picture without special treatment.
  QPointF o = full.map(QPointF(dest->left, dest->top));
  QPointF ex = full.map(QPointF(dest->right, dest->top)) - o;
  QPointF ey = full.map(QPointF(dest->left, dest->bottom)) - o;
  QTransform t(ex.x() / img.width(), ex.y() / img.width(), ey.x() / img.height(),
               ey.y() / img.height(), o.x(), o.y());
  p->save();
  // The image's matrix comes first and the painter's own second, so a painter that mirrors its
  // picture stays in effect.
  p->setWorldTransform(t * p->worldTransform());
  p->drawImage(QPointF(0, 0), img);
  p->restore();
  return true;
}

// ---------------------------------------------------------------------------
// Playing a metafile: the recorder's mapping and transformations are kept
// on a shadow device; the target's transformation becomes the recorder's
// (logical to recorder device), then the frame's (recorder device to the
// target's logical frame), then the target's own, so every recorded call
// is made on the target with its recorded arguments. Line widths in
// thousandths of an inch were pixels of the recorder and scale with the
// picture. Clips narrow the target's clip. The target's state is put back
// afterwards.

namespace {

// The outermost picture has depth 0, so eight further levels inside it are played. A deeper one
// fails, and the level above goes on with its next record.
constexpr int kMaxNesting = 8;
// Bounds the stack that pushes in a recording can build up; reaching it ends the playback with
// failure.
constexpr size_t kMaxCtmDepth = 4096;

IMAXFORM XformOf(const QTransform& t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }

// A null frame plays the recorder's device units as the target's logical
// units.
thread_local UINT t_playingRecord = 0;

bool PlayMetafile(CGDC& g, ImaDevice* d, const ImaMetafile& m, const IMARECT* framePtr, int depth) {
  if (depth > kMaxNesting) return false;
  QTransform frameMap;
  // Without a frame the map stays the identity, and the recording's own frame is not looked at.
  if (framePtr) {
    const IMARECT& frame = *framePtr;
    QRectF src = m.DeviceFrame();
    if (src.width() <= 0 || src.height() <= 0) return false;
    double fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    if (!std::isfinite(fw) || !std::isfinite(fh)) return false;
    // Moves the source frame to the origin, scales it and moves it to the target frame. A source
    // from 0 to 200 played into 10 to 110 has scale 0.5, and x = 50 arrives at 35.
    frameMap = QTransform::fromTranslate(-src.left(), -src.top()) *
               QTransform::fromScale(fw / src.width(), fh / src.height()) *
               QTransform::fromTranslate(frame.left, frame.top);
  }
  const QTransform origCtm(d->ctm.m11, d->ctm.m12, d->ctm.m21, d->ctm.m22, d->ctm.dx, d->ctm.dy);
  // Copies the ImaState part of the device, which is why whatever a recorded call can change of
  // the look, the clip and the CTM belongs in that struct. The mix mode of a context is outside it
  // and is kept separately.
  const ImaState saved = *d;
  const int savedRop = d->dc ? d->dc->rop2 : d->rop2;
  const bool baseHasClip = d->hasClip;
  const QPainterPath baseClip = d->clip;

  // The shadow CGDC owns this device and deletes it on every way out. It has no recording, so the
  // setters called on it change its mapping and write nothing.
  auto* shadowDevice = new ImaDevice;
  shadowDevice->kind = GDC_METAFILE;
  shadowDevice->metaDpiX = m.dpiX;
  shadowDevice->metaDpiY = m.dpiY;
  CGDC shadow;
  shadow.SetHGDC(shadowDevice);
  // The target's CTM is derived anew from the three parts instead of being adjusted, so no error
  // builds up. It must run after each record that changes the shadow's mapping or CTM.
  auto compose = [&] { d->ctm = XformOf(shadowDevice->Full() * frameMap * origCtm); };
  compose();
  double recWidth = 0, recLogical = -1;
  auto prepareLine = [&] {
    // Turns the recorded width into the logical units valid now; the target then scales it with
    // the picture. A width of 20 on a 100 dpi recorder is 2 pixels, and with half a pixel per unit
    // that makes 4 units. It runs before each primitive with an outline, because the mapping may
    // have changed since the width was recorded.
    if (recLogical >= 0) {
      d->lineWidthLogical = recLogical;
      return;
    }
    double ux, uy;
    shadowDevice->Units(&ux, &uy);
    double u = (ux + uy) / 2;
    d->lineWidthLogical = u > 0 ? recWidth * m.dpiX / 1000.0 / u : 0;
  };
  auto clipPath = [&](rec::In& in, QPainterPath* out) {
    std::vector<IMAPOINT> pts = in.Pts();
    std::vector<int> rings = in.Ints();
    // The sum of the rings must match the points present, since RingsPath reads as many points as
    // the rings say.
    if (!in.ok() || rings.empty() ||
        RingPoints(rings.data(), static_cast<int>(rings.size())) != static_cast<int>(pts.size()))
      return false;
    *out = d->RingsPath(pts.data(), rings.data(), static_cast<int>(rings.size()));
    return true;
  };

  bool ok = true;
  size_t at = 0;
  UINT recordIndex = 0;
  const rec::RecordBytes& data = m.records;
  while (ok && at + 8 <= data.size()) {
    uint32_t op, len;
    std::memcpy(&op, data.data() + at, 4);
    std::memcpy(&len, data.data() + at + 4, 4);
    // Compared by subtraction, as adding a large stored length to the position could wrap round in
    // a narrower type. A record that does not fit ends the playback, while the state is still put
    // back below.
    if (len > data.size() - at - 8) {
      ok = false;
      break;
    }
    rec::In in(data.data() + at + 8, len);
    // The position moves on before the record is handled, so one that is skipped or half read does
    // not disturb the next.
    at += 8 + len;
    // Counts the records of the outermost picture alone; while an embedded one plays, the index
    // stays at the record that holds it.
    if (depth == 0) t_playingRecord = recordIndex++;
    switch (op) {
      case rec::kMapMode: shadow.SetMapMode(in.I32()); compose(); break;
      case rec::kWindowOrg: { double x = in.D(), y = in.D(); shadow.SetWindowOrg(x, y); compose(); break; }
      case rec::kWindowExt: { double x = in.D(), y = in.D(); shadow.SetWindowExt(x, y); compose(); break; }
      case rec::kViewportOrg: { double x = in.D(), y = in.D(); shadow.SetViewportOrg(x, y); compose(); break; }
      case rec::kViewportExt: { double x = in.D(), y = in.D(); shadow.SetViewportExt(x, y); compose(); break; }
      case rec::kPushCTM:
        // The push goes to the shadow's stack and not to the target's, so a recording with
        // unbalanced pushes leaves the target's stack alone.
        if (shadowDevice->ctmStack.size() >= kMaxCtmDepth) ok = false;
        else shadow.PushCTM();
        break;
      case rec::kSetCTM: {
        IMAXFORM xf;
        xf.m11 = in.D(); xf.m12 = in.D(); xf.m21 = in.D(); xf.m22 = in.D(); xf.dx = in.D(); xf.dy = in.D();
        int mode = in.I32();
        if (in.ok()) shadow.SetCTM(&xf, mode);
        compose();
        break;
      }
      case rec::kPopCTM: shadow.PopCTM(); compose(); break;
      case rec::kClipPolygon:
      case rec::kIntersectClip: {
        QPainterPath path;
        if (!clipPath(in, &path)) break;
        // Replacing a clip inside the picture means replacing it within the clip the target had at
        // the start; without baseClip a recording could draw outside the area its host allowed.
        if (op == rec::kClipPolygon)
          d->clip = baseHasClip ? baseClip.intersected(path) : path;
        else
          d->clip = d->hasClip ? d->clip.intersected(path) : path;
        d->hasClip = true;
        d->ClipChanged();
        break;
      }
      case rec::kClearClip:
        // Goes back to the clip from before the playback and not to none at all.
        d->hasClip = baseHasClip;
        d->clip = baseClip;
        d->ClipChanged();
        break;
      case rec::kLineColor: g.SetLineColor(in.U32()); break;
      case rec::kLineBk: g.SetLineBkColor(in.U32()); break;
      case rec::kLineStyle: g.SetLineStyle(in.I32()); break;
      case rec::kLineDashes: {
        uint32_t n = in.U32();
        if (n > 16) break;
        double v[16];
        for (uint32_t i = 0; i < n; ++i) v[i] = in.D();
        if (in.ok()) g.SetLineDashes(v, static_cast<int>(n));
        break;
      }
      // Kept in variables and not set on the target, where thousandths of an inch would be taken
      // at the target's resolution and ignore the scale of the frame.
      case rec::kLineWidth: recWidth = std::max(0.0, in.D()); recLogical = -1; break;
      case rec::kLineWidthLogical: recLogical = in.D(); break;
      case rec::kLineStyleScale: g.SetLineStyleScale(in.D()); break;
      case rec::kLineEnds: { int a = in.I32(), b = in.I32(); g.SetLineEnds(a, b); break; }
      case rec::kLineEndScale: g.SetLineEndScale(in.D()); break;
      case rec::kFillColor: g.SetFillColor(in.U32()); break;
      case rec::kFillBk: g.SetFillBkColor(in.U32()); break;
      case rec::kFillBkMode: g.SetFillBkMode(in.I32()); break;
      case rec::kFillStyle: g.SetFillStyle(in.I32()); break;
      case rec::kFillPattern: {
        WORD rows[8];
        for (WORD& r : rows) r = static_cast<WORD>(in.U32());
        if (in.ok()) g.SetFillPattern8x8(rows);
        break;
      }
      case rec::kFillPicture: {
        int w = in.I32(), h = in.I32();
        // Limits a picture to 67,108,864 pixels before room for it is taken, so a damaged size
        // cannot ask for a huge block. The product is formed in 64 bits.
        if (!in.ok() || w <= 0 || h <= 0 || static_cast<long long>(w) * h > (1LL << 26)) break;
        const unsigned char* px = in.Here(sizeof(DWORD) * static_cast<size_t>(w) * h);
        if (!px) break;
        // Copied into a vector because the bytes in the record need not be aligned for DWORDs.
        std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
        std::memcpy(pixels.data(), px, pixels.size() * sizeof(DWORD));
        g.SetFillPicture(pixels.data(), w, h);
        break;
      }
      case rec::kFillPatternScale: g.SetFillPatternScale(in.D()); break;
      case rec::kFillPatternOrigin: { double x = in.D(), y = in.D(); g.SetFillPatternOrigin(x, y); break; }
      case rec::kTextFace: { std::string t = in.Str(); if (in.ok()) g.SetTextFace(t.c_str()); break; }
      case rec::kTextPitchFamily: g.SetTextPitchFamily(in.I32()); break;
      case rec::kTextHeight: g.SetTextHeight(in.D()); break;
      case rec::kTextAttrib: g.SetTextAttrib(in.I32()); break;
      case rec::kTextColor: g.SetTextColor(in.U32()); break;
      case rec::kTextBk: g.SetTextBkColor(in.U32()); break;
      case rec::kTextBkMode: g.SetTextBkMode(in.I32()); break;
      case rec::kTextAlign: g.SetTextAlign(in.I32()); break;
      case rec::kTextAngle: g.SetTextAngle(in.D()); break;
      case rec::kMarker: g.SetMarker(in.I32()); break;
      case rec::kMarkerFace: { std::string t = in.Str(); if (in.ok()) g.SetMarkerFace(t.c_str()); break; }
      case rec::kMarkerSize: g.SetMarkerSize(in.D()); break;
      case rec::kMarkerColors: { COLORREF f = in.U32(), l = in.U32(); g.SetMarkerColors(f, l); break; }
      case rec::kPolyline:
      case rec::kPolygon:
      case rec::kDrawMarker: {
        std::vector<IMAPOINT> pts = in.Pts();
        // A record that cannot be read in full is passed over, and the playback goes on with the
        // next.
        if (!in.ok() || pts.empty()) break;
        prepareLine();
        int n = static_cast<int>(pts.size());
        if (op == rec::kPolyline) g.Polyline(pts.data(), n);
        else if (op == rec::kPolygon) g.Polygon(pts.data(), n);
        else g.DrawMarker(pts.data(), n);
        break;
      }
      case rec::kPolyPolygon: {
        std::vector<IMAPOINT> pts = in.Pts();
        std::vector<int> rings = in.Ints();
        if (!in.ok() || rings.empty() ||
            RingPoints(rings.data(), static_cast<int>(rings.size())) != static_cast<int>(pts.size()))
          break;
        prepareLine();
        g.PolyPolygon(pts.data(), rings.data(), static_cast<int>(rings.size()));
        break;
      }
      case rec::kRoundRect:
      case rec::kEllipse:
      case rec::kPie: {
        double v[6] = {};
        // The ellipse has four numbers, the other two have six; reading more than were written
        // would mark the record as damaged.
        int n = op == rec::kEllipse ? 4 : 6;
        for (int i = 0; i < n; ++i) v[i] = in.D();
        if (!in.ok()) break;
        prepareLine();
        if (op == rec::kEllipse) g.Ellipse(v[0], v[1], v[2], v[3]);
        else if (op == rec::kRoundRect) g.RoundRect(v[0], v[1], v[2], v[3], v[4], v[5]);
        else g.Pie(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      }
      case rec::kTextOut:
      case rec::kMTXTextOut: {
        double x = in.D(), y = in.D();
        std::string t = in.Str();
        if (!in.ok()) break;
        if (op == rec::kTextOut) g.TextOut(x, y, t.c_str());
        else g.MTXTextOut(x, y, t.c_str(), nullptr);
        break;
      }
      case rec::kDrawDIB: {
        IMARECT dest;
        dest.left = in.D(); dest.top = in.D(); dest.right = in.D(); dest.bottom = in.D();
        const BITMAPINFO *info, *maskInfo;
        const void *bits, *maskBits;
        // The bitmap and its mask must both be readable, and the bitmap must be present, while a
        // missing mask is fine. The reading order is that of DrawDIB's record.
        if (!in.ok() || !GetDib(in, &info, &bits) || !GetDib(in, &maskInfo, &maskBits) || !info) break;
        g.DrawDIB(info, bits, &dest, maskInfo, maskBits);
        break;
      }
      case rec::kMetafile: {
        IMARECT f;
        f.left = in.D(); f.top = in.D(); f.right = in.D(); f.bottom = in.D();
        uint32_t n = in.U32();
        const unsigned char* bytes = in.Here(n);
        if (!bytes) break;
        // The embedded bytes go through the full check of a stored metafile. The inner playback
        // starts from the CTM composed so far, so its frame is in the logical units of this
        // recording, and it puts the state back before the next record here. Its failure does not
        // stop the outer one.
        std::unique_ptr<ImaMetafile> inner = rec::FromBits(bytes, n);
        if (inner) PlayMetafile(g, d, *inner, &f, depth + 1);
        break;
      }
      case rec::kSetPixel: { double x = in.D(), y = in.D(); COLORREF c = in.U32(); if (in.ok()) g.SetPixel(x, y, c); break; }
      case rec::kDrawMode: g.SetDrawMode(in.I32()); break;
      case rec::kBeginPath: g.BeginPath(); break;
      case rec::kEndPath: g.EndPath(); break;
      case rec::kAbortPath: g.AbortPath(); break;
      default: break;  // an operation of a later version: skipped
    }
  }
  // Runs after a damaged record too. The path bracket is not part of ImaState, so a path that the
  // recording began and ended stays on the device and can be fetched with GetPathPolygon.
  static_cast<ImaState&>(*d) = saved;
  if (d->dc) d->dc->rop2 = savedRop;
  d->ClipChanged();
  return ok;
}

}  // namespace

bool CGDC::WinEnhMetafile(HENHMETAFILE mf, const IMARECT* frame, IMARECT* played) {
  DEV(false);
  if (!mf || !frame) return false;
  ImaMetafile* m = MetafileOf(mf);
  if (m->DeviceFrame().isEmpty()) return false;
  if (d->Recording()) {
    // A recording cannot be embedded in itself, as its bytes would be read while they are being
    // added to.
    if (m == d->meta.get()) return false;
    // On a recorder the other metafile is stored whole, so it may be deleted afterwards, and its
    // records are played when this recording is.
    std::vector<unsigned char> bits = rec::Bits(*m);
    auto o = d->Record(rec::kMetafile);
    for (double v : {frame->left, frame->top, frame->right, frame->bottom}) o->D(v);
    o->U32(static_cast<uint32_t>(bits.size()));
    o->Raw(bits.data(), bits.size());
  } else if (!PlayMetafile(*this, d, *m, frame, 0)) {
    return false;
  }
  if (played) *played = *frame;
  return true;
}

bool CGDC::PlayRecording(HENHMETAFILE mf) {
  DEV(false);
  // Plays without a frame and is refused while the device records; WinEnhMetafile is the call that
  // embeds.
  if (!mf || d->Recording()) return false;
  return PlayMetafile(*this, d, *MetafileOf(mf), nullptr, 0);
}

bool CGDC::SetPixel(double x, double y, COLORREF c) {
  DEV(false);
  if (auto o = d->Record(rec::kSetPixel)) {
    o->D(x);
    o->D(y);
    o->U32(c);
    return true;
  }
  QPainter* p = d->P();
  if (!p) return false;
  IMAPOINT pt{x, y};
  // The pixel is the one whose square holds the mapped point: rounding down takes 3.9 to 3 and
  // -0.5 to -1. It is one device pixel whatever the scale.
  QPointF q = d->Map(&pt, 1)[0];
  p->fillRect(QRectF(std::floor(q.x()), std::floor(q.y()), 1, 1), Qc(c));
  return true;
}

int CGDC::SetDrawMode(int rop2) {
  DEV(0);
  // Tested before recording, so a mode outside the range leaves no trace, and 0 tells the caller
  // so. Otherwise the previous mode is returned.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  if (auto o = d->Record(rec::kDrawMode)) o->I32(rop2);
  // A context keeps the mode itself, and the device's own rop2 is used where there is none.
  if (d->dc) return SetROP2(d->dc, rop2);
  int old = d->rop2;
  d->rop2 = rop2;
  return old;
}
int CGDC::GetDrawMode() const {
  DEV(0);
  return d->dc ? GetROP2(d->dc) : d->rop2;
}

bool CGDC::BeginPath() {
  DEV(false);
  // On a recorder the bracket exists as records: primitives return once they are recorded, so this
  // path stays empty there and is filled on the device that plays them.
  if (auto o = d->Record(rec::kBeginPath)) {}
  d->pathOpen = true;
  d->pathDone = false;
  d->path = QPainterPath();
  d->path.setFillRule(Qt::OddEvenFill);
  return true;
}
bool CGDC::EndPath() {
  DEV(false);
  if (auto o = d->Record(rec::kEndPath)) {}
  // Ending a path that is not open fails and leaves a path finished earlier available.
  if (!d->pathOpen) return false;
  d->pathOpen = false;
  d->pathDone = true;
  return true;
}
bool CGDC::AbortPath() {
  DEV(false);
  if (auto o = d->Record(rec::kAbortPath)) {}
  d->pathOpen = d->pathDone = false;
  d->path = QPainterPath();
  return true;
}
bool CGDC::GetPathPolygon(IMAPOINT** points, int* pointCount, int** ringCounts, int* ringCount) {
  DEV(false);
  // Outputs are cleared before the first test, so after a failure the caller finds null and 0
  // wherever a pointer was given.
  if (points) *points = nullptr;
  if (ringCounts) *ringCounts = nullptr;
  if (pointCount) *pointCount = 0;
  if (ringCount) *ringCount = 0;
  if (!points || !ringCounts || !pointCount || !ringCount || !d->pathDone) return false;
  bool invertible = false;
  QTransform inv = d->Full().inverted(&invertible);
  if (!invertible) return false;
  std::vector<QPolygonF> rings;
  size_t total = 0;
  for (QPolygonF poly : d->path.toSubpathPolygons()) {
    // Qt repeats the first point to close a ring; the result leaves that repetition out. Rings
    // with fewer than three points left have no area and are dropped.
    if (poly.size() > 1 && poly.first() == poly.last()) poly.removeLast();
    if (poly.size() < 3) continue;
    total += static_cast<size_t>(poly.size());
    rings.push_back(inv.map(poly));
  }
  // Keeps the byte size of the points below 2 GiB and their number within an int.
  if (rings.empty() || total > static_cast<size_t>(INT32_MAX / sizeof(IMAPOINT))) return false;
  // Two separate blocks from malloc, owned by the caller after success, to be released with free.
  // If one of them cannot be had, the other is released here; free accepts null.
  auto* pts = static_cast<IMAPOINT*>(std::malloc(total * sizeof(IMAPOINT)));
  auto* counts = static_cast<int*>(std::malloc(rings.size() * sizeof(int)));
  if (!pts || !counts) {
    std::free(pts);
    std::free(counts);
    return false;
  }
  size_t k = 0;
  for (size_t r = 0; r < rings.size(); ++r) {
    // The rings' points lie one after the other in a single array, and the counts tell where each
    // ends, the same form that PolyPolygon takes.
    counts[r] = static_cast<int>(rings[r].size());
    for (const QPointF& q : rings[r]) pts[k++] = {q.x(), q.y()};
  }
  *points = pts;
  *ringCounts = counts;
  *pointCount = static_cast<int>(total);
  *ringCount = static_cast<int>(rings.size());
  return true;
}

COLORREF CGDC::GetPixel(double x, double y) const {
  DEV(CLR_INVALID);
  // Windows answer through the context's own function. Memory contexts are read straight from the
  // selected bitmap, which must have 24 or 32 bits a pixel; the rest give CLR_INVALID.
  if (d->dc && d->dc->kind == ima::DcRecord::WINDOW) {
    IMAPOINT pt{x, y};
    QPointF q = d->Map(&pt, 1)[0];
    return ::GetPixel(d->dc, int(std::floor(q.x())), int(std::floor(q.y())));
  }
  if (!d->dc || d->dc->kind != ima::DcRecord::MEMORY) return CLR_INVALID;
  void* bits = nullptr;
  const BITMAPINFOHEADER* h = GetSelectedDibHeader(d->dc, &bits);
  if (!h || (h->biBitCount != 24 && h->biBitCount != 32)) return CLR_INVALID;
  IMAPOINT pt{x, y};
  QPointF q = d->Map(&pt, 1)[0];
  int px = int(std::floor(q.x())), py = int(std::floor(q.y()));
  int hh = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  if (px < 0 || py < 0 || px >= h->biWidth || py >= hh) return CLR_INVALID;
  // The same turn of rows as in FromDib: with a positive height the top row is the last one
  // stored.
  int row = h->biHeight > 0 ? hh - 1 - py : py;
  const auto* b = static_cast<const unsigned char*>(bits) +
                  static_cast<size_t>(row) * DibRowBytes(h->biWidth, h->biBitCount) +
                  px * (h->biBitCount / 8);
  return RGB(b[2], b[1], b[0]);
}

#undef DEV

// ---------------------------------------------------------------------------
// The function table

namespace {

HGDC NewDevice(int kind, ima::DcRecord* dc, bool owns) {
  auto* d = new ImaDevice;
  d->kind = kind;
  d->dc = dc;
  d->ownsDc = owns;
  // The caller owns the device. With owns set, the device deletes the context along with itself.
  return d;
}

HGDC CreateDCDevice(HDC hdc, int kind) {
  if (kind < 1 || kind > 6) return nullptr;
  // A null handle stands for the screen. The context remains the caller's and must outlive the
  // device.
  ima::DcRecord* dc = hdc ? ima::DcOf(hdc) : ima::DcOf(GetScreenDC());
  if (!dc) return nullptr;
  return NewDevice(kind, dc, false);
}
HGDC CreateWindowDevice(HDC hdc) {
  ima::DcRecord* dc = ima::DcOf(hdc);
  return dc ? NewDevice(GDC_SCREEN, dc, false) : nullptr;
}
HGDC CreateHdcDevice(HDC hdc) {
  ima::DcRecord* dc = hdc ? ima::DcOf(hdc) : ima::DcOf(GetScreenDC());
  if (!dc) return nullptr;
  // Derives the kind from the context, where CreateDCDevice takes the caller's word for it; a PDF
  // context counts as a printer.
  int kind = dc->kind == ima::DcRecord::PDF ? GDC_PRINTER : dc->kind == ima::DcRecord::MEMORY ? GDC_MEMORY : GDC_SCREEN;
  return NewDevice(kind, dc, false);
}
HGDC CreateCompatibleDevice(HGDC device) {
  if (!device) return nullptr;
  HDC mem = CreateCompatibleDC(device->dc);
  auto* dc = static_cast<ima::DcRecord*>(mem);
  // Takes over the resolution of the original, so that line widths, dashes, patterns and hatches
  // have the same number of pixels in the bitmap as on the device it is made for.
  dc->dpiX = device->DpiX();
  dc->dpiY = device->DpiY();
  return NewDevice(GDC_BITMAP, dc, true);
}
HGDC OpenMetafileDevice(HGDC ref, const IMARECT* frame, const char* description) {
  // A frame and finite numbers are required, because playback divides by the frame's size. The
  // size itself may be zero here; WinEnhMetafile refuses such a recording later.
  if (!frame) return nullptr;
  for (double v : {frame->left, frame->top, frame->right, frame->bottom})
    if (!std::isfinite(v)) return nullptr;
  auto* d = new ImaDevice;
  d->kind = GDC_METAFILE;
  // The resolution is stored twice: on the device, for measuring text and widths while recording,
  // and in the metafile, for scaling line widths at playback.
  d->metaDpiX = ref ? ref->DpiX() : ima::ScreenDpiX();
  d->metaDpiY = ref ? ref->DpiY() : ima::ScreenDpiY();
  d->meta = std::make_unique<ImaMetafile>();
  d->meta->frame = *frame;
  d->meta->dpiX = d->metaDpiX;
  d->meta->dpiY = d->metaDpiY;
  d->meta->description = description ? description : "";
  return d;
}
HENHMETAFILE CloseMetafileDevice(HGDC device) {
  if (!device || device->kind != GDC_METAFILE || !device->Recording()) return nullptr;
  // Hands the recording to the caller and leaves the device without one, so a second close gives
  // null. The device itself still has to be deleted.
  device->metaClosed = true;
  return reinterpret_cast<HENHMETAFILE>(device->meta.release());
}
void DeleteDevice(HGDC device) { delete device; }

std::vector<ImaExportFormat>& ExportFormats() {
  // A static inside the function exists from its first use on, so formats can be registered during
  // start-up in whatever order the program's parts are set up.
  static std::vector<ImaExportFormat> formats;
  return formats;
}

HGDC OpenExportDevice(const IMAEXPORTDATA* descriptor, const IMAEXPFILE* file, int formatIndex) {
  if (!file || formatIndex < 0 || formatIndex >= static_cast<int>(ExportFormats().size())) return nullptr;
  // The name must end within its array and not be empty; the first test keeps later string
  // functions from running past the field.
  if (!std::memchr(file->szFileName, 0, sizeof file->szFileName) || !file->szFileName[0]) return nullptr;
  const ImaExportFormat& f = ExportFormats()[static_cast<size_t>(formatIndex)];
  // The writer is made before the device, so a format that declines leaves nothing to clean up.
  // The recording gets no frame, and PlayRecording, which needs none, fits it.
  std::unique_ptr<ImaExportWriter> writer(f.create ? f.create(descriptor, file) : nullptr);
  if (!writer) return nullptr;
  auto* d = new ImaDevice;
  d->kind = GDC_EXPORT;
  d->metaDpiX = ima::ScreenDpiX();
  d->metaDpiY = ima::ScreenDpiY();
  d->meta = std::make_unique<ImaMetafile>();
  d->meta->dpiX = d->metaDpiX;
  d->meta->dpiY = d->metaDpiY;
  d->meta->description = f.description ? f.description : "";
  d->writer = std::move(writer);
  d->exportFile = *file;
  return d;
}
BOOL CloseExportDevice(HGDC device) {
  if (!device || device->kind != GDC_EXPORT || !device->Recording() || !device->writer) return FALSE;
  // Closed before the writer starts, so the recording it reads cannot change any more and a second
  // close is refused even after a failed one. The writer borrows the recording; the device keeps
  // it until it is deleted.
  device->metaClosed = true;
  bool ok = device->writer->Finish(reinterpret_cast<HENHMETAFILE>(device->meta.get()), device->exportFile);
  return ok ? TRUE : FALSE;
}
int ExportEscape(HGDC device, int code, const void* record) {
  if (!device || device->kind != GDC_EXPORT || !device->Recording() || !device->writer) return 0;
  // The number of records so far goes along and tells the writer where in the drawing the escape
  // belongs: with a count of 5 it precedes the record that GetPlayingRecordIndex later reports as
  // 5.
  return device->writer->Escape(code, record, device->meta->count);
}
const ImaExportFormat* GetExportFormat(int index) {
  if (index < 0 || index >= static_cast<int>(ExportFormats().size())) return nullptr;
  // The pointer leads into the list of formats, and registering another format may move the list,
  // so it should not be kept across a registration.
  return &ExportFormats()[static_cast<size_t>(index)];
}
int FindExportFormat(const char* fileName) {
  if (!fileName) return -3;
  const char* dot = std::strrchr(fileName, '.');
  const char* slash = std::strrchr(fileName, '/');
  // The dot has to stand in the last part of the path: a dot in a directory name with none in the
  // file name is no extension. -3 is the answer in each case where nothing matches.
  if (!dot || (slash && slash > dot)) return -3;
  for (size_t i = 0; i < ExportFormats().size(); ++i) {
    const char* ext = ExportFormats()[i].extension;
    // Upper and lower case are equal, and among formats with the same extension the one registered
    // first is found.
    if (ext && strcasecmp(ext, dot + 1) == 0) return static_cast<int>(i);
  }
  return -3;
}

BOOL TPolyline(HGDC dev, const IMAPOINT* pts, int n) {
  // The CGDC borrows the device for one call. Detaching is essential, since its destructor would
  // otherwise delete the caller's device; the other functions of this kind follow the same
  // pattern.
  CGDC g; g.SetHGDC(dev); BOOL r = g.Polyline(pts, n); g.DetachHGDC(); return r;
}
BOOL TPolygon(HGDC dev, const IMAPOINT* pts, int n) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.Polygon(pts, n); g.DetachHGDC(); return r;
}
BOOL TPolyPolygon(HGDC dev, const IMAPOINT* pts, const int* rings, int n) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.PolyPolygon(pts, rings, n); g.DetachHGDC(); return r;
}
BOOL TTextOut(HGDC dev, double x, double y, const char* text) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.TextOut(x, y, text); g.DetachHGDC(); return r;
}
BOOL TDrawMarker(HGDC dev, const IMAPOINT* pts, int n) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.DrawMarker(pts, n); g.DetachHGDC(); return r;
}
BOOL TEllipse(HGDC dev, const IMARECT* rc) {
  if (!rc) return FALSE;
  CGDC g; g.SetHGDC(dev); BOOL r = g.Ellipse(rc->left, rc->top, rc->right, rc->bottom); g.DetachHGDC(); return r;
}

const QStringList& Families() {
  // Read once at the first call and kept, so indices stay the same between GetFontCount and
  // GetFontItem. The application object has to exist by then for the list to hold anything.
  static QStringList families = QGuiApplication::instance() ? QFontDatabase::families() : QStringList();
  return families;
}
int GetFontCount() { return static_cast<int>(Families().size()); }
BOOL GetFontItem(int index, void* item36) {
  const QStringList& f = Families();
  if (!item36 || index < 0 || index >= f.size()) return FALSE;
  auto* out = static_cast<unsigned char*>(item36);
  std::memset(out, 0, 36);
  // The record is 36 bytes: 32 for the name, then two words for attribute and pitch at 32 and 34.
  // Cutting the name to 31 bytes leaves at least one 0 from the memset as its end.
  QByteArray name = f[index].toUtf8().left(31);
  std::memcpy(out, name.constData(), static_cast<size_t>(name.size()));
  WORD attrib = 0;
  WORD pitch = QFontDatabase::isFixedPitch(f[index]) ? 1 : 2;  // fixed / variable pitch
  std::memcpy(out + 32, &attrib, 2);
  std::memcpy(out + 34, &pitch, 2);
  return TRUE;
}

}  // namespace

// Filled by position, so the order here must be that of the members of ImaFunctionTable; two
// entries of the same type swapped would go unnoticed by the compiler.
const ImaFunctionTable g_imaFnTab = {
    CreateDCDevice, CreateWindowDevice, CreateHdcDevice, CreateCompatibleDevice,
    OpenMetafileDevice, CloseMetafileDevice, DeleteDevice,
    TPolyline, TPolygon, TPolyPolygon, TTextOut, TDrawMarker, TEllipse,
    GetFontCount, GetFontItem,
    OpenExportDevice, CloseExportDevice, ExportEscape, GetExportFormat, FindExportFormat,
};

// Meant for use during a playback on the same thread. It begins at 0 with the first record and
// keeps its last value when the playback is over.
UINT GetPlayingRecordIndex() { return t_playingRecord; }

int RegisterExportFormat(const ImaExportFormat& format) {
  // Formats are added at the end and none is removed here, so the index returned stays valid for
  // OpenExportDevice and GetExportFormat.
  ExportFormats().push_back(format);
  return static_cast<int>(ExportFormats().size()) - 1;
}
