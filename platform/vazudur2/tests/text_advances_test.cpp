// Measuring texts from cached advances gives the very rectangles that full
// shaping gives, over a table of texts, faces, sizes, styles and
// alignments; texts the shortcut cannot take (ligatures, other scripts,
// tabs) are shaped.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QTextLayout>
#include <random>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/TextAdvances.h"

namespace {

// Sets a process-wide switch for the length of a block. The destructor turns the shortcut on
// whatever it was before, so these scopes must not nest: the end of an inner one would turn it on
// for the rest of an outer scope that wants it off.
struct ShortcutScope {
  explicit ShortcutScope(bool on) { imatext::SetPlainTextShortcut(on); }
  ~ShortcutScope() { imatext::SetPlainTextShortcut(true); }
};

// The tables below fill this by position, so the order of the fields matters.
struct Font {
  const char* face;
  double height;
  int attrib;
  int pitch;
};

// Sets every text property anew on each call, because callers reuse one bitmap for many cases and
// a style left from the case before would spoil the comparison. The check inside is an EXPECT,
// since ASSERT cannot be used in a function that returns a value.
IMARECT Measure(Bitmap& b, const Font& f, int align, const char* text, bool shortcut) {
  // Has to be a named object: a temporary would be destroyed at the end of this line, before
  // anything is measured.
  ShortcutScope scope(shortcut);
  b.gdc.SetTextFace(f.face);
  b.gdc.SetTextHeight(f.height);
  b.gdc.SetTextAttrib(f.attrib);
  b.gdc.SetTextPitchFamily(f.pitch);
  b.gdc.SetTextAlign(align);
  IMARECT r{-1, -1, -1, -1};
  EXPECT_TRUE(b.gdc.MTXGetTextBounds(text, &r)) << text;
  return r;
}

TEST(TextAdvances, CachedWidthsEqualShapedOnes) {
  const Font fonts[] = {
      {"DejaVu Sans", 200, 4, 0},   {"DejaVu Sans", 12, 7, 0},   {"DejaVu Sans", 7, 4 | IMA_TA_ITALIC, 0},
      {"DejaVu Serif", 33, 4, 0},   {"DejaVu Sans Mono", 20, 4, 1}, {"Nimbus Roman", 48, 4, 0},
      {"Nimbus Sans", 25, 7 | IMA_TA_UNDERLINE, 0}, {"URW Bookman", 60, 4 | IMA_TA_STRIKEOUT, 0},
      {"No Such Face", 18, 4, 0},
  };
  // Besides kerning pairs and ligatures, these cover leading and trailing spaces, a lone \r, a
  // lone \n, a break at the end and a text that is nothing but a break.
  const char* texts[] = {
      "P123456", "Row 17", "AVATAR", "To Wa Yo LT. Ty", "VA, TX & WY", "  spaced  ", "x",
      "office fluff affine", "fi", "Line one\r\nLine two", "a\rb\nc\r\n", "\r\n", "(1,234.50)",
      "~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./", "Caf\xC3\xA9", "tab\there", "Ω",
  };
  const int aligns[] = {IMA_TA_LEFT | IMA_TA_BASELINE, IMA_TA_CENTER | IMA_TA_TOP, IMA_TA_RIGHT | IMA_TA_BOTTOM,
                        IMA_TA_LEFT | IMA_TA_VCENTER};
  Bitmap b(50, 50);
  for (const Font& f : fonts)
    for (const char* t : texts)
      for (int a : aligns) {
        // The rectangle from full shaping is the reference; the edges must match it exactly, with
        // no tolerance.
        const IMARECT full = Measure(b, f, a, t, false);
        const IMARECT fast = Measure(b, f, a, t, true);
        EXPECT_EQ(fast.left, full.left) << f.face << " " << f.height << " '" << t << "' " << a;
        EXPECT_EQ(fast.top, full.top) << f.face << " " << f.height << " '" << t << "' " << a;
        EXPECT_EQ(fast.right, full.right) << f.face << " " << f.height << " '" << t << "' " << a;
        EXPECT_EQ(fast.bottom, full.bottom) << f.face << " " << f.height << " '" << t << "' " << a;
      }
}

TEST(TextAdvances, PlainTextsTakeTheShortcutAndOthersAreShaped) {
  Bitmap b(50, 50);
  const Font sans{"DejaVu Sans", 20, 4, 0};
  struct Case {
    const char* text;
    bool plain;
  } cases[] = {{"P123456", true}, {"Row 17\r\nRow 18", true}, {"Caf\xC3\xA9", false}, {"tab\there", false}};
  for (const Case& c : cases) {
    // The counter runs on across texts and tests, so only its change around one call means
    // anything. It counts texts, not lines: "Row 17\r\nRow 18" adds 1.
    const long before = imatext::PlainTextCount();
    Measure(b, sans, 0, c.text, true);
    EXPECT_EQ(imatext::PlainTextCount() - before, c.plain ? 1 : 0) << c.text;
  }
  // Off, nothing takes it.
  const long before = imatext::PlainTextCount();
  // This also shows that the switch works; if it did not, the comparisons of shaped and cached
  // results would set the shortcut against itself.
  Measure(b, sans, 0, "P123456", false);
  EXPECT_EQ(imatext::PlainTextCount(), before);
}

// A pair the font joins into one glyph sends the text to full shaping.
TEST(TextAdvances, LigaturesAreShaped) {
  Bitmap b(50, 50);
  int joining = 0;
  for (const char* face : {"DejaVu Sans", "DejaVu Serif", "Nimbus Roman", "Nimbus Sans", "URW Bookman", "P052",
                           "C059", "URW Gothic"}) {
    // Asks Qt directly, apart from the code under test, whether this face joins the pair.
    QFont font(face);
    font.setPixelSize(48);
    QTextLayout layout("fi", font);
    // The layout has no glyph runs until a line has been created between these two calls.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) glyphs += int(run.glyphIndexes().size());
    // Two characters giving one glyph in all means a ligature; with two glyphs the face has
    // nothing to show here.
    if (glyphs != 1) continue;
    ++joining;
    const Font f{face, 48, 4, 0};
    // The shortcut is on for the next call, yet the count must stay put, because "fine" and "fish"
    // both hold the pair.
    const long before = imatext::PlainTextCount();
    const IMARECT fast = Measure(b, f, 0, "a fine fish", true);
    EXPECT_EQ(imatext::PlainTextCount(), before) << face;
    const IMARECT full = Measure(b, f, 0, "a fine fish", false);
    EXPECT_EQ(fast.right, full.right) << face;
  }
  // Without this the test would pass having checked no face at all.
  if (joining == 0) GTEST_SKIP() << "no face here joins fi";
}

}  // namespace

namespace {

// Texts drawn from their cached glyphs give the very pixels of texts shaped
// where they are drawn: faces, sizes, styles, alignments, fractional anchors,
// turned texts and lines of several kinds.
TEST(TextAdvances, CachedGlyphsDrawTheShapedPixels) {
  const Font fonts[] = {
      {"DejaVu Sans", 13, 4, 0}, {"DejaVu Sans", 31, 7, 0},   {"DejaVu Serif", 9, 4 | IMA_TA_ITALIC, 0},
      {"Nimbus Roman", 22, 4, 0}, {"DejaVu Sans Mono", 17, 4, 1}, {"Nimbus Sans", 19, 4 | IMA_TA_UNDERLINE, 0},
  };
  const char* texts[] = {"23%", "To Wa AVATAR", "Line one\r\nLine two", "office fluff", "Caf\xC3\xA9 12",
                         "(1,234.50) ~!@#"};
  const int aligns[] = {IMA_TA_LEFT | IMA_TA_BASELINE, IMA_TA_CENTER | IMA_TA_VCENTER, IMA_TA_RIGHT | IMA_TA_TOP};
  // One anchor on whole pixels and one between them, where a rounded glyph position would show.
  const double anchors[][2] = {{150, 60}, {150.37, 60.61}};
  const double turns[] = {0, 30};
  // Each call draws on a fresh bitmap, so two results differ only through the arguments.
  auto draw = [&](const Font& f, const char* t, int a, const double* at, double turn, bool shortcut) {
    ShortcutScope scope(shortcut);
    Bitmap b(300, 120);
    b.gdc.SetTextFace(f.face);
    b.gdc.SetTextHeight(f.height);
    b.gdc.SetTextAttrib(f.attrib);
    b.gdc.SetTextPitchFamily(f.pitch);
    b.gdc.SetTextAlign(a);
    b.gdc.SetTextAngle(turn);
    b.gdc.SetTextColor(RGB(0, 0, 0));
    b.gdc.SetTextBkMode(IMA_TRANSPARENT);
    EXPECT_TRUE(b.gdc.TextOut(at[0], at[1], t));
    return b.ToImage();
  };
  // Counts the cases whose shaped picture differs from that of an empty text. Two blank pictures
  // would compare equal, so the total must reach every combination: 6 fonts x 6 texts x 3
  // alignments x 2 anchors x 2 angles = 432.
  int inked = 0;
  for (const Font& f : fonts)
    for (const char* t : texts)
      for (int a : aligns)
        for (const auto& at : anchors)
          for (double turn : turns) {
            const QImage shaped = draw(f, t, a, at, turn, false);
            const QImage cached = draw(f, t, a, at, turn, true);
            EXPECT_TRUE(shaped == cached) << f.face << " " << f.height << " '" << t << "' " << a << " at "
                                          << at[0] << " turned " << turn;
            inked += shaped != draw(Font{f.face, f.height, f.attrib, f.pitch}, "", a, at, turn, false);
          }
  // Every case drew something to compare.
  EXPECT_EQ(inked, int(std::size(fonts) * std::size(texts) * std::size(aligns) * std::size(anchors) *
                       std::size(turns)));
}

// Lines of random printable characters (pairs that kern among them),
// drawn from glyphs set by their advances and pair kerning, give the pixels
// of the same lines shaped where they are drawn.
TEST(TextAdvances, RandomLinesFromTheirGlyphsDrawTheShapedPixels) {
  const Font fonts[] = {{"DejaVu Sans", 9, 4, 0}, {"DejaVu Serif", 15, 7, 0}, {"Nimbus Sans", 23, 4 | IMA_TA_ITALIC, 0},
                        {"Nimbus Roman", 12, 4, 0}};
  // There is no lower-case f here, so the fi pair of the ligature test cannot turn up.
  const std::string chars = "AVTWYLPFakoeyrw.,-'\"0123456789 ()/%&!?";
  // The fixed seed makes a failing line come back on the next run.
  std::mt19937 rng(7);
  // Both bounds are included, hence the size less one; lines have 1 to 18 characters.
  std::uniform_int_distribution<size_t> pick(0, chars.size() - 1), length(1, 18);
  auto draw = [&](const Font& f, const std::string& t, bool shortcut) {
    ShortcutScope scope(shortcut);
    Bitmap b(400, 60);
    b.gdc.SetTextFace(f.face);
    b.gdc.SetTextHeight(f.height);
    b.gdc.SetTextAttrib(f.attrib);
    b.gdc.SetTextAlign(IMA_TA_LEFT | IMA_TA_BASELINE);
    b.gdc.SetTextColor(RGB(0, 0, 0));
    b.gdc.SetTextBkMode(IMA_TRANSPARENT);
    EXPECT_TRUE(b.gdc.TextOut(4.3, 40.6, t.c_str()));
    return b.ToImage();
  };
  int differing = 0, cases = 0;
  for (const Font& f : fonts)
    for (int i = 0; i < 150; ++i) {
      std::string t;
      for (size_t n = length(rng); n-- > 0;) t += chars[pick(rng)];
      // Drawn twice through the shortcut: once composed, once from the
      // cache of lines.
      const QImage shaped = draw(f, t, false), composed = draw(f, t, true), again = draw(f, t, true);
      ++cases;
      // A line counts once, whichever drawing differs. The second shortcut drawing is checked only
      // here, so a fault in it alone shows in the final count and not in the message naming the
      // text.
      differing += shaped != composed || shaped != again;
      EXPECT_TRUE(shaped == composed) << f.face << " " << f.height << " '" << t << "'";
    }
  // 4 fonts with 150 lines each make 600 cases.
  EXPECT_EQ(differing, 0) << "of " << cases;
}

}  // namespace

