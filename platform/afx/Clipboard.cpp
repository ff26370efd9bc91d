// The clipboard over the window system's: the program's blocks by format,
// put on the system's clipboard as a MIME data object that lists the
// formats (promised ones too) and hands out their bytes when another
// program asks, and the formats of what others put there, read when asked.
#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStringList>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "afx/Input.h"
#include "afx/WndQt.h"

namespace {
// Who put the system clipboard's data there: the process and the number of
// its clipboard ("pid:serial"), so that another run is never taken for us.
const char kOwnMime[] = "application/x-lx-clipboard-serial";
const char kNamedMime[] = "application/x-lx-named;";
const char kFormatMime[] = "application/x-lx-format;";

// ---- Packed DIBs and the images of other programs ---------------------------------------

uint32_t U32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A packed DIB as a BMP file: the file header before it, its pixels found
// after the header, the colour table and (for bit fields) the three masks.
bool DibToBmp(const void* block, size_t size, std::string* out) {
  const auto* p = static_cast<const unsigned char*>(block);
  if (!p || size < 40 || size > 0x7FFFFFF0u) return false;
  const uint32_t headerSize = U32(p);
  if (headerSize < 40 || headerSize > size) return false;
  const unsigned bits = p[14] | (p[15] << 8);
  const uint32_t compression = U32(p + 16), used = U32(p + 32);
  if (bits == 0 || bits > 32) return false;
  const uint64_t colours = used ? used : (bits <= 8 ? (1u << bits) : 0);
  const uint64_t masks = headerSize == 40 && (compression == 3 || compression == 6) ? 12 : 0;
  const uint64_t pixels = headerSize + colours * 4 + masks;
  if (pixels > size) return false;
  out->assign(14, '\0');
  auto* h = reinterpret_cast<unsigned char*>(out->data());
  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, static_cast<uint32_t>(14 + size));
  PutU32(h + 10, static_cast<uint32_t>(14 + pixels));
  out->append(static_cast<const char*>(block), size);
  return true;
}

bool DibToPng(const void* block, size_t size, std::string* out) {
  std::string bmp;
  if (!DibToBmp(block, size, &bmp)) return false;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()), "BMP"))
    return false;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return false;
  out->assign(buffer.data().constData(), static_cast<size_t>(buffer.data().size()));
  return true;
}

// Another program's image as a 24-bit packed DIB (rows bottom-up, padded to
// 4 bytes), transparent pixels over white; null when it is no image.
HGLOBAL ImageToDib(const void* data, size_t size) {
  if (!data || size == 0 || size > INT_MAX) return nullptr;
  QImage image;
  if (!image.loadFromData(static_cast<const uchar*>(data), static_cast<int>(size)) || image.isNull()) return nullptr;
  if (image.hasAlphaChannel()) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    image = flat;
  }
  image = image.convertToFormat(QImage::Format_BGR888);
  const int w = image.width(), h = image.height();
  const size_t row = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
  const size_t total = 40 + row * static_cast<size_t>(h);
  if (total > 0x7FFFFFFFu) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, total);
  if (!block) return nullptr;
  auto* p = static_cast<unsigned char*>(GlobalLock(block));
  std::memset(p, 0, 40);
  PutU32(p, 40);
  PutU32(p + 4, static_cast<uint32_t>(w));
  PutU32(p + 8, static_cast<uint32_t>(h));  // positive: bottom-up
  p[12] = 1;
  p[14] = 24;
  PutU32(p + 20, static_cast<uint32_t>(row * static_cast<size_t>(h)));
  PutU32(p + 24, static_cast<uint32_t>(std::max(0, image.dotsPerMeterX())));
  PutU32(p + 28, static_cast<uint32_t>(std::max(0, image.dotsPerMeterY())));
  for (int y = 0; y < h; ++y) {
    unsigned char* dest = p + 40 + row * static_cast<size_t>(h - 1 - y);
    std::memcpy(dest, image.constScanLine(y), static_cast<size_t>(w) * 3);
    std::memset(dest + static_cast<size_t>(w) * 3, 0, row - static_cast<size_t>(w) * 3);
  }
  GlobalUnlock(block);
  return block;
}

// ---- The formats' MIME types ----------------------------------------------------------------

struct MimeConverter {
  UINT format;
  std::string mime;
  ClipboardToMime to;
  ClipboardFromMime from;
};
std::vector<MimeConverter>& Converters() {
  static std::vector<MimeConverter> list = {
      {CF_DIB, "image/png", DibToPng, ImageToDib},
      {CF_DIB, "image/bmp", DibToBmp, ImageToDib},
      {CF_DIB, "image/jpeg", nullptr, ImageToDib},
  };
  return list;
}

// A format of what another program put there: read from its MIME type when
// asked for (from null: the bytes as they are).
struct Foreign {
  QString mime;
  ClipboardFromMime from = nullptr;
};

struct Clip {
  bool open = false;
  HWND openBy = nullptr;
  HWND owner = nullptr;
  bool emptied = false;  // EmptyClipboard was called since OpenClipboard
  std::map<UINT, HGLOBAL> data;  // null: promised, or not yet read (foreign)
  std::map<UINT, Foreign> foreign;
  unsigned serial = 0;
  bool rendering = false;
  // What the clipboard holds at the end of the program is freed with it.
  ~Clip() {
    for (auto& d : data)
      if (d.second) GlobalFree(d.second);
  }
};
Clip& Board() {
  static Clip c;
  return c;
}
std::map<std::string, UINT>& FormatNames() {
  static std::map<std::string, UINT> m;
  return m;
}
std::string FormatName(UINT f) {
  for (const auto& n : FormatNames())
    if (n.second == f) return n.first;
  return std::string();
}
std::string MimeOf(UINT f) {
  if (f == CF_TEXT) return "text/plain";
  std::string n = FormatName(f);
  if (!n.empty()) return kNamedMime + n;
  return kFormatMime + std::to_string(f);
}
QByteArray Identity(unsigned serial) {
  return QByteArray::number(static_cast<qint64>(::getpid())) + ':' + QByteArray::number(serial);
}

void FreeAll() {
  for (auto& d : Board().data)
    if (d.second) GlobalFree(d.second);
  Board().data.clear();
  Board().foreign.clear();
}

HGLOBAL BlockOf(const QByteArray& bytes, bool terminate) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes.size()) + (terminate ? 1 : 0));
  if (!h) return nullptr;
  auto* p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
  if (terminate) p[bytes.size()] = 0;
  GlobalUnlock(h);
  return h;
}

QByteArray BytesOf(HGLOBAL h) {
  SIZE_T n = GlobalSize(h);
  auto* p = static_cast<const char*>(GlobalLock(h));
  QByteArray b(p, static_cast<qsizetype>(n));
  GlobalUnlock(h);
  return b;
}

QClipboard* SystemClipboard() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::clipboard();
}

// A foreign format read now from the system's clipboard; the entry goes
// when it cannot be read.
HGLOBAL ReadForeign(UINT fmt) {
  Clip& c = Board();
  auto f = c.foreign.find(fmt);
  if (f == c.foreign.end()) return nullptr;
  const Foreign foreign = f->second;
  c.foreign.erase(f);
  HGLOBAL h = nullptr;
  QClipboard* cb = SystemClipboard();
  const QMimeData* md = cb ? cb->mimeData() : nullptr;
  if (md && md->hasFormat(foreign.mime)) {
    const QByteArray bytes = md->data(foreign.mime);
    h = foreign.from ? foreign.from(bytes.constData(), static_cast<size_t>(bytes.size())) : BlockOf(bytes, false);
  }
  if (h)
    c.data[fmt] = h;
  else
    c.data.erase(fmt);
  return h;
}

// The block of a format: held, read from another program, or rendered now
// by the owner of the promise; null when none comes.
HGLOBAL Obtain(UINT fmt) {
  Clip& c = Board();
  auto it = c.data.find(fmt);
  if (it == c.data.end()) return nullptr;
  if (it->second) return it->second;
  if (c.foreign.count(fmt)) return ReadForeign(fmt);
  if (c.rendering) return nullptr;
  if (CWnd* owner = CWnd::FromHandle(c.owner)) {
    c.rendering = true;
    owner->SendMessage(WM_RENDERFORMAT, fmt);
    c.rendering = false;
  }
  it = c.data.find(fmt);
  return it == c.data.end() ? nullptr : it->second;
}

// What the window system's clipboard holds while it is ours: the formats
// of the board as it is (promised ones rendered when asked for).
class CBoardMime : public QMimeData {
 public:
  explicit CBoardMime(unsigned serial) : m_serial(serial) {}
  bool Current() const { return Board().serial == m_serial; }

  QStringList formats() const override {
    QStringList out;
    if (!Current()) return out;
    for (const auto& d : Board().data) {
      if (d.first == CF_TEXT) {
        out << QStringLiteral("text/plain;charset=utf-8") << QStringLiteral("text/plain");
        continue;
      }
      for (const std::string& m : AfxClipboardMimeTypes(d.first)) {
        const QString type = QString::fromStdString(m);
        if (!out.contains(type)) out << type;
      }
    }
    out << QString::fromLatin1(kOwnMime);
    return out;
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType) const override {
    if (!Current()) return QVariant();
    const std::string mime = mimeType.toStdString();
    if (mime == kOwnMime) return Identity(m_serial);
    if (mime.rfind("text/plain", 0) == 0) {
      HGLOBAL h = Obtain(CF_TEXT);
      if (!h) return QVariant();
      QByteArray b = BytesOf(h);
      const qsizetype nul = b.indexOf('\0');
      if (nul >= 0) b.truncate(nul);
      return b;
    }
    std::vector<UINT> held;
    for (const auto& d : Board().data) held.push_back(d.first);
    for (UINT fmt : held) {
      if (MimeOf(fmt) == mime) {
        HGLOBAL h = Obtain(fmt);
        return h ? QVariant(BytesOf(h)) : QVariant();
      }
      for (const MimeConverter& m : Converters()) {
        if (m.format != fmt || m.mime != mime || !m.to) continue;
        HGLOBAL h = Obtain(fmt);
        if (!h) return QVariant();
        std::string out;
        const void* p = GlobalLock(h);
        const bool made = m.to(p, GlobalSize(h), &out);
        GlobalUnlock(h);
        if (!made) return QVariant();
        return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
      }
    }
    return QVariant();
  }

 private:
  unsigned m_serial;
};

// The system clipboard holds what another program (or another run) put
// there: its text is taken now, the formats of this program and those
// another program's MIME types give are read when asked for.
void SyncFromSystem() {
  QClipboard* cb = SystemClipboard();
  if (!cb) return;
  const QMimeData* md = cb->mimeData();
  if (!md) return;
  if (auto* own = dynamic_cast<const CBoardMime*>(md); own && own->Current()) return;  // ours
  const QStringList formats = md->formats();
  const bool ownType = formats.contains(QString::fromLatin1(kOwnMime));
  if (ownType && md->data(QString::fromLatin1(kOwnMime)) == Identity(Board().serial)) return;  // ours
  if (!ownType && formats.isEmpty()) return;
  Clip& c = Board();
  FreeAll();
  c.owner = nullptr;
  for (const QString& f : formats) {
    const std::string s = f.toStdString();
    UINT id = 0;
    if (s.rfind(kNamedMime, 0) == 0)
      id = RegisterClipboardFormatA(s.c_str() + std::strlen(kNamedMime));
    else if (s.rfind(kFormatMime, 0) == 0)
      id = static_cast<UINT>(std::strtoul(s.c_str() + std::strlen(kFormatMime), nullptr, 10));
    if (id && id != CF_TEXT && !c.data.count(id)) {
      c.data[id] = nullptr;
      c.foreign[id] = Foreign{f, nullptr};
    }
  }
  for (const MimeConverter& m : Converters()) {
    const QString type = QString::fromStdString(m.mime);
    if (m.from && !c.data.count(m.format) && formats.contains(type)) {
      c.data[m.format] = nullptr;
      c.foreign[m.format] = Foreign{type, m.from};
    }
  }
  if (md->hasText()) c.data[CF_TEXT] = BlockOf(md->text().toUtf8(), true);
}

void PushToSystem() {
  QClipboard* cb = SystemClipboard();
  if (!cb) return;
  cb->setMimeData(new CBoardMime(++Board().serial));
}
}  // namespace

void AfxRegisterClipboardMime(UINT format, const char* mime, ClipboardToMime toMime, ClipboardFromMime fromMime) {
  if (!format || !mime || !*mime) return;
  for (MimeConverter& m : Converters())
    if (m.format == format && m.mime == mime) {
      m.to = toMime;
      m.from = fromMime;
      return;
    }
  Converters().push_back(MimeConverter{format, mime, toMime, fromMime});
}

std::vector<std::string> AfxClipboardMimeTypes(UINT format) {
  std::vector<std::string> out{MimeOf(format)};
  for (const MimeConverter& m : Converters())
    if (m.format == format && m.to) out.push_back(m.mime);
  return out;
}

BOOL OpenClipboard(HWND hWnd) {
  Clip& c = Board();
  if (c.open && c.openBy != hWnd) return FALSE;
  SyncFromSystem();
  c.open = true;
  c.openBy = hWnd;
  c.emptied = false;
  return TRUE;
}

BOOL CloseClipboard() {
  Clip& c = Board();
  if (!c.open) return FALSE;
  c.open = false;
  if (c.emptied) PushToSystem();
  c.openBy = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clip& c = Board();
  if (!c.open) return FALSE;
  if (c.owner && c.owner != c.openBy)
    if (CWnd* old = CWnd::FromHandle(c.owner)) old->SendMessage(WM_DESTROYCLIPBOARD);
  FreeAll();
  c.owner = c.openBy;
  c.emptied = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT fmt, HANDLE h) {
  Clip& c = Board();
  if ((!c.open && !c.rendering) || fmt == 0) return nullptr;
  auto it = c.data.find(fmt);
  if (it != c.data.end() && it->second && it->second != h) GlobalFree(it->second);
  c.data[fmt] = h;
  c.foreign.erase(fmt);
  return h ? h : reinterpret_cast<HANDLE>(1);
}

HANDLE GetClipboardData(UINT fmt) {
  if (!Board().open) return nullptr;
  return Obtain(fmt);
}

BOOL IsClipboardFormatAvailable(UINT fmt) {
  if (!Board().open) SyncFromSystem();
  return Board().data.count(fmt) ? TRUE : FALSE;
}

int CountClipboardFormats() {
  if (!Board().open) SyncFromSystem();
  return static_cast<int>(Board().data.size());
}

UINT EnumClipboardFormats(UINT fmt) {
  const auto& d = Board().data;
  auto it = fmt == 0 ? d.begin() : d.upper_bound(fmt);
  return it == d.end() ? 0 : it->first;
}

UINT RegisterClipboardFormatA(const char* name) {
  if (!name || !*name) return 0;
  for (const auto& n : FormatNames())
    if (strcasecmp(n.first.c_str(), name) == 0) return n.second;
  UINT id = 0xC000u + static_cast<UINT>(FormatNames().size());
  FormatNames()[name] = id;
  return id;
}

int GetClipboardFormatNameA(UINT fmt, char* buf, int n) {
  std::string s = FormatName(fmt);
  if (s.empty() || !buf || n <= 0) return 0;
  std::snprintf(buf, static_cast<size_t>(n), "%s", s.c_str());
  return static_cast<int>(std::strlen(buf));
}

HWND GetClipboardOwner() { return CWnd::FromHandle(Board().owner) ? Board().owner : nullptr; }

namespace lxafx {
// A window that owns promised formats renders them all before it goes.
void ClipboardOwnerDestroying(CWnd* wnd) {
  Clip& c = Board();
  if (!wnd || c.owner != wnd->GetSafeHwnd()) return;
  bool promised = false;
  for (const auto& d : c.data) promised |= d.second == nullptr && !c.foreign.count(d.first);
  if (promised) {
    c.rendering = true;
    wnd->SendMessage(WM_RENDERALLFORMATS);
    c.rendering = false;
    // what was not rendered is gone
    for (auto it = c.data.begin(); it != c.data.end();)
      it = it->second || c.foreign.count(it->first) ? std::next(it) : c.data.erase(it);
    PushToSystem();
  }
  c.owner = nullptr;
}
}  // namespace lxafx
