// Widths of plain texts from cached advances: for each font the advance of
// every printable ASCII character and the kerning of each pair met so far,
// so that measuring a label needs no text shaping. A text with any other
// character, or with a pair the font turns into other glyphs (a ligature,
// a contextual form), is not plain: the caller shapes it in full.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <string>
#include <vector>

namespace imatext {

// What makes a font of the context distinct for its metrics.
struct FontKey {
  std::string face;
  int pixels = 1;
  int style = 0;  // bold, italic, underline, strike-out and fixed pitch bits
  bool operator==(const FontKey&) const = default;
};

// The vertical metrics of the font and the width of each line of text
// (lines end at CR, LF or CR LF, as the drawing splits them). False when the
// text is not plain or the shortcut is switched off; `make` gives the font
// the first time a key is met.
bool PlainTextLines(const FontKey& key, QFont (*make)(const void* context), const void* context,
                    const char* text, std::vector<double>* widths, double* ascent, double* height);

// The glyphs of one plain line in `font` (whose metrics `key` names), as
// the painter shapes them for drawing the text, with their baseline at 0:
// shaped the first time this thread meets the line in that font. Null when
// the line is empty, the shortcut is off, or the line does not shape into
// one run of glyphs (the caller then draws the text itself).
const QGlyphRun* PlainGlyphRun(const FontKey& key, const QFont& font, const QString& line);

// The glyph runs of one line shaped now in `font`, with their baseline at 0
// (a line of characters from several fonts gives a run for each).
QList<QGlyphRun> ShapedGlyphRuns(const QFont& font, const QString& line);

// Switched on by default; off, every text is shaped (for comparing the two).
void SetPlainTextShortcut(bool on);
bool PlainTextShortcut();
// How many texts were measured through the shortcut so far.
long PlainTextCount();

}  // namespace imatext
