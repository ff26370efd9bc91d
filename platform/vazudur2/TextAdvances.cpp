#include "vazudur2/TextAdvances.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace imatext {
namespace {

constexpr int kFirst = 0x20, kLast = 0x7E, kCount = kLast - kFirst + 1;
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
constexpr double kShaped = std::numeric_limits<double>::infinity();
// Fonts kept at most; past that the cache starts again.
constexpr size_t kMaxFonts = 256;

std::atomic<bool> g_on{true};
std::atomic<long> g_count{0};

struct Entry {
  FontKey key;
  QFont font;
  double ascent = 0, height = 0;
  std::array<double, kCount> single;
  // The kerning of each pair (its advance less its characters' own), by
  // first character; kShaped for a pair that becomes other glyphs.
  std::array<std::unique_ptr<std::array<double, kCount>>, kCount> pair;

  double Single(int c) {
    double& a = single[c];
    if (std::isnan(a)) a = QFontMetricsF(font).horizontalAdvance(QString(QChar(char16_t(c + kFirst))));
    return a;
  }
  double Pair(int a, int b) {
    auto& row = pair[a];
    if (!row) {
      row = std::make_unique<std::array<double, kCount>>();
      row->fill(kUnknown);
    }
    double& k = (*row)[b];
    if (std::isnan(k)) k = MeasurePair(a, b);
    return k;
  }
  double MeasurePair(int a, int b) {
    const char16_t chars[2] = {char16_t(a + kFirst), char16_t(b + kFirst)};
    const QString s(reinterpret_cast<const QChar*>(chars), 2);
    // The shaped glyphs must be the characters' own, in one run of this font.
    QTextLayout layout(s, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const QList<quint32> own = QRawFont::fromFont(font).glyphIndexesForString(s);
    if (runs.size() != 1 || own.size() != 2 || own[0] == 0 || own[1] == 0 || runs[0].glyphIndexes() != own)
      return kShaped;
    return QFontMetricsF(font).horizontalAdvance(s) - Single(a) - Single(b);
  }
};

std::mutex g_lock;
// Never destroyed: the window system may be gone at exit.
std::vector<std::unique_ptr<Entry>>* g_fonts = new std::vector<std::unique_ptr<Entry>>;

Entry* Find(const FontKey& key, QFont (*make)(const void*), const void* context) {
  auto& fonts = *g_fonts;
  for (size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i]->key == key) {
      // The most recent first: labels come in long runs of one font.
      if (i > 0) std::swap(fonts[i], fonts[0]);
      return fonts[0].get();
    }
  if (fonts.size() >= kMaxFonts) fonts.clear();
  auto e = std::make_unique<Entry>();
  e->key = key;
  e->font = make(context);
  QFontMetricsF fm(e->font);
  e->ascent = fm.ascent();
  e->height = fm.height();
  e->single.fill(kUnknown);
  fonts.insert(fonts.begin(), std::move(e));
  return fonts[0].get();
}

// Shaped lines of one thread: a font's glyphs belong to the thread that
// shaped them. Past kMaxRuns lines the cache starts again.
constexpr size_t kMaxRuns = 16384;
struct RunKey {
  FontKey font;
  QString line;
  bool operator==(const RunKey&) const = default;
};
struct RunKeyHash {
  size_t operator()(const RunKey& k) const {
    return qHash(k.line) ^ (std::hash<std::string>()(k.font.face) * 31) ^ (size_t(k.font.pixels) << 8) ^
           size_t(k.font.style);
  }
};
thread_local std::unordered_map<RunKey, std::optional<QGlyphRun>, RunKeyHash> t_runs;

struct FontKeyHash {
  size_t operator()(const FontKey& k) const {
    return (std::hash<std::string>()(k.face) * 31) ^ (size_t(k.pixels) << 8) ^ size_t(k.style);
  }
};

// The font's own glyph of each printable ASCII character, for this thread.
struct ThreadGlyphs {
  QRawFont raw;
  std::array<quint32, kCount> glyph{};
};
thread_local std::unordered_map<FontKey, std::unique_ptr<ThreadGlyphs>, FontKeyHash> t_glyphs;

ThreadGlyphs* GlyphsOf(const FontKey& key, const QFont& font) {
  auto it = t_glyphs.find(key);
  if (it != t_glyphs.end()) return it->second.get();
  if (t_glyphs.size() >= kMaxFonts) t_glyphs.clear();
  auto g = std::make_unique<ThreadGlyphs>();
  g->raw = QRawFont::fromFont(font);
  if (g->raw.isValid()) {
    char16_t chars[kCount];
    for (int i = 0; i < kCount; ++i) chars[i] = char16_t(i + kFirst);
    const QList<quint32> own =
        g->raw.glyphIndexesForString(QString(reinterpret_cast<const QChar*>(chars), kCount));
    if (own.size() == kCount)
      for (int i = 0; i < kCount; ++i) g->glyph[i] = own[i];
  }
  return t_glyphs.emplace(key, std::move(g)).first->second.get();
}

// The line's glyphs set from the characters' own glyphs, their advances and
// the kerning of each pair, as the shaping of a plain line places them (a
// plain line's pairs are the characters' own glyphs, moved by the pair's
// kerning only). Empty when a character has no glyph of the font's own or
// a pair is not known yet.
std::optional<QGlyphRun> ComposedRun(const FontKey& key, const QFont& font, const QString& line) {
  ThreadGlyphs* g = GlyphsOf(key, font);
  if (!g->raw.isValid()) return std::nullopt;
  const int n = int(line.size());
  QList<quint32> glyphs(n);
  QList<QPointF> positions(n);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Entry* e = nullptr;
    for (const auto& f : *g_fonts)
      if (f->key == key) {
        e = f.get();
        break;
      }
    if (!e) return std::nullopt;
    double x = 0;
    int previous = -1;
    for (int i = 0; i < n; ++i) {
      const int c = line[i].unicode() - kFirst;
      if (c < 0 || c >= kCount || g->glyph[c] == 0 || std::isnan(e->single[c])) return std::nullopt;
      if (previous >= 0) {
        const auto& row = e->pair[previous];
        const double k = row ? (*row)[c] : kUnknown;
        if (std::isnan(k) || k == kShaped) return std::nullopt;
        x += e->single[previous] + k;
      }
      glyphs[i] = g->glyph[c];
      positions[i] = QPointF(x, 0);
      previous = c;
    }
  }
  QGlyphRun run;
  run.setRawFont(g->raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  return run;
}

}  // namespace

const QGlyphRun* PlainGlyphRun(const FontKey& key, const QFont& font, const QString& line) {
  if (!g_on || line.isEmpty()) return nullptr;
  RunKey k{key, line};
  auto it = t_runs.find(k);
  if (it == t_runs.end()) {
    if (t_runs.size() >= kMaxRuns) t_runs.clear();
    std::optional<QGlyphRun> run = ComposedRun(key, font, line);
    if (run) {
      it = t_runs.emplace(std::move(k), std::move(run)).first;
      return &*it->second;
    }
    QList<QGlyphRun> runs = ShapedGlyphRuns(font, line);
    if (runs.size() == 1) run = runs[0];
    it = t_runs.emplace(std::move(k), std::move(run)).first;
  }
  return it->second ? &*it->second : nullptr;
}

QList<QGlyphRun> ShapedGlyphRuns(const QFont& font, const QString& line) {
  QTextLayout layout(line, font);
  layout.beginLayout();
  QTextLine l = layout.createLine();
  layout.endLayout();
  if (!l.isValid()) return {};
  QList<QGlyphRun> runs = layout.glyphRuns();
  // Positions from the line's start on its baseline.
  const double baseline = l.ascent();
  for (QGlyphRun& run : runs) {
    QList<QPointF> at = run.positions();
    for (QPointF& q : at) q.ry() -= baseline;
    run.setPositions(at);
  }
  return runs;
}

void SetPlainTextShortcut(bool on) { g_on = on; }
bool PlainTextShortcut() { return g_on; }
long PlainTextCount() { return g_count; }

bool PlainTextLines(const FontKey& key, QFont (*make)(const void*), const void* context, const char* text,
                    std::vector<double>* widths, double* ascent, double* height) {
  if (!g_on || !text) return false;
  // Plain: printable ASCII and line ends only.
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((c < kFirst || c > kLast) && c != '\r' && c != '\n') return false;
  }
  widths->clear();
  std::lock_guard<std::mutex> lock(g_lock);
  Entry* e = Find(key, make, context);
  double width = 0;
  int previous = -1;
  for (const char* p = text;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0 || c == '\r' || c == '\n') {
      widths->push_back(width);
      if (c == 0) break;
      if (c == '\r' && p[1] == '\n') ++p;
      width = 0;
      previous = -1;
      continue;
    }
    const int i = c - kFirst;
    width += e->Single(i);
    if (previous >= 0) {
      const double k = e->Pair(previous, i);
      if (k == kShaped) return false;
      width += k;
    }
    previous = i;
  }
  *ascent = e->ascent;
  *height = e->height;
  ++g_count;
  return true;
}

}  // namespace imatext
