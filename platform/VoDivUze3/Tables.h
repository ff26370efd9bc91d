// Style tables (line styles, fill patterns, fonts) of a document or stream,
// the library's global tables, and the global colour table of colour names.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"

class CArchive;

namespace vkc {

constexpr int STYLE_NAME_MAX = 31;  // characters of an item name or face
constexpr int COLOR_NAME_MAX = 30;  // characters of a colour name

// One line style: a name and the dash description (the values' meaning
// depends on the type; type 3 is a dash pattern of `count` lengths).
struct LINEITEM {
  char name[STYLE_NAME_MAX + 1] = {};
  SHORT type = 0;
  SHORT count = 0;
  LONG values[5] = {};
  bool SameAs(const LINEITEM& o) const;
};

// One fill pattern: an 8 x 8 pattern (one 16-bit row each, low 8 bits used)
// or a named picture pattern.
enum : SHORT { PAT_VECTOR = -2000, PAT_PIXEL = -3000, PAT_BITMAP = -4000 };
struct PATITEM {
  SHORT type = PAT_PIXEL;
  char name[STYLE_NAME_MAX + 1] = {};
  WORD rows[8] = {};
  int GetType() const { return type; }
  // 1 hatch-like (vector), 3 pixel pattern, 4 bitmap picture
  int GetTypeCategory() const;
  bool SameAs(const PATITEM& o) const;
};

// One font: face and its two descriptors (attribute bits, pitch and family).
struct FONTITEM {
  char face[STYLE_NAME_MAX + 1] = {};
  WORD attrib = 0;
  WORD pitchFamily = 0;
  bool SameAs(const FONTITEM& o) const;
};

// An ordered table of items. Add gives the index of an equal entry already
// present, else appends; -1 when the item is refused (empty name for fonts,
// table full). Indexes are stable: entries are never reordered.
template <class ITEM>
class CStyleTable {
 public:
  explicit CStyleTable(int maxCount = 32000) : m_max(maxCount) {}
  int Add(const ITEM& item, bool alwaysAppend = false);
  bool Get(int index, ITEM* item) const;
  int GetCount() const { return static_cast<int>(m_items.size()); }
  int Find(const ITEM& item) const;
  void RemoveAll() { m_items.clear(); }
  void Serialize(CArchive& ar);
  int GetMaxCount() const { return m_max; }

 protected:
  virtual bool Accepts(const ITEM&) const { return true; }
  std::vector<ITEM> m_items;
  int m_max;
};

class CLineStyleTable : public CStyleTable<LINEITEM> {
 public:
  using CStyleTable::CStyleTable;
  // The values of the import call (item, 0, 11, 0) are accepted for the
  // original's signature and do not change the item.
  int Add(const LINEITEM& item, int = 0, int = 11, int = 0) { return CStyleTable::Add(item); }
  int FindName(const char* name) const;
};

class CFillPatternTable : public CStyleTable<PATITEM> {
 public:
  using CStyleTable::CStyleTable;
  int FindName(const char* name) const;
};

class CFontTable : public CStyleTable<FONTITEM> {
 public:
  using CStyleTable::CStyleTable;
  int Add(const FONTITEM& item, bool alwaysAppend = false) {
    return CStyleTable::Add(item, alwaysAppend);
  }

 protected:
  bool Accepts(const FONTITEM& item) const override { return item.face[0] != 0; }
};

// The library's catalogues of named styles, from which text forms take
// styles by name that are not in the document's table yet.
CLineStyleTable& GetGlobalLineStyleTable();
CFillPatternTable& GetGlobalFillPatternTable();
// Fonts named while no document table is at hand (settings read before any
// document exists) are kept here.
CFontTable& GetGlobalFontTable();

// Colour names: the named colours, and "R%d G%d B%d" for every other colour.
class CColorTable {
 public:
  CColorTable();
  // The name of a colour into buf (size bytes, at most COLOR_NAME_MAX
  // characters); returns buf.
  const char* LookupRGB(COLORREF color, char* buf, int size) const;
  std::string LookupRGB(COLORREF color) const;
  // The colour of a name (compared without case), or (COLORREF)-1.
  COLORREF LookupName(const char* name) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }

 private:
  struct Entry {
    const char* name;
    COLORREF color;
  };
  std::vector<Entry> m_entries;
};
constexpr COLORREF BAD_COLOR = static_cast<COLORREF>(-1);
const CColorTable& GetGlobalColorTable();

// Names of styles. Built-in line styles are "Solid", "Dash", "Dot",
// "Dash Dot", "Dash Dot Dot" and "Invisible"; table styles go by their item
// name (or "Style %d" with the table index for an unnamed one).
// AsciiToLineStyle gives -1 for an unknown name; a name found only in the
// global catalogue is added to the table (-1 when refused).
bool LineStyleToAscii(int style, const CLineStyleTable* table, char* buf, int size);
int AsciiToLineStyle(const char* name, CLineStyleTable* table);
// Fill patterns: "None", "Solid", "Horizontal", "Vertical", "Forward
// Diagonal", "Backward Diagonal", "Cross", "Diagonal Cross"; table patterns
// by name, or "#" and the eight rows in hex for an unnamed pattern.
// AsciiToFillPattern gives -32767 for an unknown or refused pattern.
// FillPatternToAscii stores the pattern's type category (0 no fill or solid,
// 1 hatch, 3 pixel, 4 picture) when type is given.
bool FillPatternToAscii(int pattern, const CFillPatternTable* table, char* buf, int size,
                        int* type = nullptr);
int AsciiToFillPattern(const char* name, CFillPatternTable* table, int* type = nullptr);
constexpr int BAD_PATTERN = -32767;
// Marker fonts: "Default Symbols" for -1, else the table's face.
// AsciiToMarkerFont gives -2 when the face cannot be added.
extern const char* const DEFAULT_SYMBOLS_NAME;
bool MarkerFontToAscii(int font, const CFontTable* table, char* buf, int size);
int AsciiToMarkerFont(const char* name, CFontTable* table);

}  // namespace vkc
