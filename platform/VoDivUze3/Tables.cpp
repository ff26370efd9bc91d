/*
 * Keeps indexed tables of line styles, fill patterns and fonts plus a fixed list of named colours,
 * and converts style numbers, pattern numbers and colours to text and back. An entry's index is
 * what the numbers refer to, so Add puts new items at the end, and only Serialize replaces the
 * contents, as a whole. The ...ToAscii functions choose a text that the matching AsciiTo...
 * function resolves by the same order of tests, built-in names first. Reading a name can change
 * the table passed in: an entry it lacks is copied from the shared global table (styles, patterns)
 * or built from the text (hex patterns, fonts).
 */
#include "VoDivUze3/Tables.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/Archive.h"

namespace vkc {

// ---------------------------------------------------------------------------
// Items

bool LINEITEM::SameAs(const LINEITEM& o) const {
  // Compares the whole values array whatever count holds, so two items that differ only in
  // elements past count are different entries.
  return strcasecmp(name, o.name) == 0 && type == o.type && count == o.count &&
         std::memcmp(values, o.values, sizeof values) == 0;
}

// This category is what the pattern functions hand back through their type argument for table
// entries; built-in patterns report 0 or 1 there instead.
int PATITEM::GetTypeCategory() const {
  switch (type) {
    case PAT_BITMAP:
      return 4;
    case PAT_PIXEL:
      return 3;
    default:
      return 1;
  }
}

bool PATITEM::SameAs(const PATITEM& o) const {
  return type == o.type && strcasecmp(name, o.name) == 0 &&
         std::memcmp(rows, o.rows, sizeof rows) == 0;
}

// A face given by name only (both descriptors 0) matches an entry of the
// same face whatever its descriptors.
bool FONTITEM::SameAs(const FONTITEM& o) const {
  // The test is not symmetric: the zero descriptors count only in o, the item being sought. Find
  // therefore calls it on the stored entry with the sought item as argument; swapping them would
  // let a stored face without descriptors match every request for that face.
  if (strcasecmp(face, o.face) != 0) return false;
  if (o.attrib == 0 && o.pitchFamily == 0) return true;
  return attrib == o.attrib && pitchFamily == o.pitchFamily;
}

// ---------------------------------------------------------------------------
// Tables

template <class ITEM>
int CStyleTable<ITEM>::Find(const ITEM& item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].SameAs(item)) return static_cast<int>(i);
  return -1;
}

// Returns the index of the item, or -1 when it is refused or the table is full. With alwaysAppend
// the search is skipped, so equal entries can stand at several indices.
template <class ITEM>
int CStyleTable<ITEM>::Add(const ITEM& item, bool alwaysAppend) {
  if (!Accepts(item)) return -1;
  // The search comes before the room check, so a full table still returns the index of an item it
  // already holds.
  if (!alwaysAppend) {
    int found = Find(item);
    if (found >= 0) return found;
  }
  if (GetCount() >= m_max) return -1;
  m_items.push_back(item);
  return GetCount() - 1;
}

// An index out of range resets *item to a default item, so the caller never keeps stale data; item
// itself must not be null.
template <class ITEM>
bool CStyleTable<ITEM>::Get(int index, ITEM* item) const {
  if (index < 0 || index >= GetCount()) {
    *item = ITEM();
    return false;
  }
  *item = m_items[static_cast<size_t>(index)];
  return true;
}

namespace {

void WriteName(CArchive& ar, const char* name) {
  // The zeroed buffer gives a fixed-size field with clean padding after a short name, and since
  // strncpy copies at most STYLE_NAME_MAX characters, the last byte stays 0 for a long one.
  char field[STYLE_NAME_MAX + 1] = {};
  std::strncpy(field, name, STYLE_NAME_MAX);
  ar.Write(field, sizeof field);
}
void ReadName(CArchive& ar, char* name) {
  if (ar.Read(name, STYLE_NAME_MAX + 1) != STYLE_NAME_MAX + 1)
    AfxThrowArchiveException(CArchiveException::endOfFile);
  // The bytes come from the archive and may fill the field without a terminator, which the string
  // functions used on names rely on.
  name[STYLE_NAME_MAX] = 0;
}

void WriteItem(CArchive& ar, const LINEITEM& it) {
  WriteName(ar, it.name);
  ar << it.type << it.count;
  for (LONG v : it.values) ar << v;
}
void ReadItem(CArchive& ar, LINEITEM& it) {
  ReadName(ar, it.name);
  ar >> it.type >> it.count;
  for (LONG& v : it.values) ar >> v;
}
void WriteItem(CArchive& ar, const PATITEM& it) {
  ar << it.type;
  WriteName(ar, it.name);
  for (WORD r : it.rows) ar << r;
}
// A pattern stores its type before its name, unlike the line style. Each ReadItem must take the
// fields in the order and widths its WriteItem put them.
void ReadItem(CArchive& ar, PATITEM& it) {
  ar >> it.type;
  ReadName(ar, it.name);
  for (WORD& r : it.rows) ar >> r;
}
void WriteItem(CArchive& ar, const FONTITEM& it) {
  WriteName(ar, it.face);
  ar << it.attrib << it.pitchFamily;
}
void ReadItem(CArchive& ar, FONTITEM& it) {
  ReadName(ar, it.face);
  ar >> it.attrib >> it.pitchFamily;
}

}  // namespace

// Archive form: a 16-bit count, then the items in index order.
template <class ITEM>
void CStyleTable<ITEM>::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(m_items.size());
    for (const ITEM& it : m_items) WriteItem(ar, it);
  } else {
    WORD count = 0;
    ar >> count;
    // Refuses an oversized count before anything is allocated or read.
    if (count > m_max) AfxThrowArchiveException(CArchiveException::badIndex);
    // Items are read into a local list and moved in at the end, so an exception in the middle of
    // the archive leaves the table as it was.
    std::vector<ITEM> items(count);
    for (ITEM& it : items) ReadItem(ar, it);
    m_items = std::move(items);
  }
}

// The template's members are defined in this source file, so other sources can link only to the
// instances listed here. A new item type needs its own line, a SameAs and a WriteItem/ReadItem
// pair.
template class CStyleTable<LINEITEM>;
template class CStyleTable<PATITEM>;
template class CStyleTable<FONTITEM>;

int CLineStyleTable::FindName(const char* name) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].name[0] && strcasecmp(m_items[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

int CFillPatternTable::FindName(const char* name) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].name[0] && strcasecmp(m_items[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

// The table is built on the first call, so it can be used even while other static objects are
// being constructed. Callers share one modifiable object.
CLineStyleTable& GetGlobalLineStyleTable() {
  static CLineStyleTable table;
  return table;
}

CFillPatternTable& GetGlobalFillPatternTable() {
  static CFillPatternTable table;
  return table;
}

CFontTable& GetGlobalFontTable() {
  static CFontTable table;
  return table;
}

// ---------------------------------------------------------------------------
// Colour names

CColorTable::CColorTable() {
  m_entries = {
      {"Black", RGB(0, 0, 0)},          {"White", RGB(255, 255, 255)},
      {"Red", RGB(255, 0, 0)},          {"Green", RGB(0, 255, 0)},
      {"Blue", RGB(0, 0, 255)},         {"Yellow", RGB(255, 255, 0)},
      {"Cyan", RGB(0, 255, 255)},       {"Magenta", RGB(255, 0, 255)},
      {"Dark Red", RGB(128, 0, 0)},     {"Dark Green", RGB(0, 128, 0)},
      {"Dark Blue", RGB(0, 0, 128)},    {"Olive", RGB(128, 128, 0)},
      {"Teal", RGB(0, 128, 128)},       {"Purple", RGB(128, 0, 128)},
      {"Gray", RGB(128, 128, 128)},     {"Light Gray", RGB(192, 192, 192)},
      {"Orange", RGB(255, 128, 0)},     {"Brown", RGB(128, 64, 0)},
  };
}

const char* CColorTable::LookupRGB(COLORREF color, char* buf, int size) const {
  if (!buf || size <= 0) return buf;
  std::string name = LookupRGB(color);
  CopyField(buf, static_cast<size_t>(size), name.c_str());
  return buf;
}

std::string CColorTable::LookupRGB(COLORREF color) const {
  // Drops the high byte of the COLORREF, which is not part of the colour and would prevent a match
  // with the entries.
  color &= 0xFFFFFF;
  for (const Entry& e : m_entries)
    if (e.color == color) return e.name;
  char buf[32];
  std::snprintf(buf, sizeof buf, "R%d G%d B%d", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return buf;
}

// Accepts a table name or the text LookupRGB writes for unnamed colours: "R1 G2 B3" gives RGB(1,
// 2, 3). Spaces between components are optional, so "r1g2b3" works too; anything left after the
// third one gives BAD_COLOR.
COLORREF CColorTable::LookupName(const char* name) const {
  if (!name) return BAD_COLOR;
  while (*name == ' ' || *name == '\t') ++name;
  for (const Entry& e : m_entries)
    if (strcasecmp(e.name, name) == 0) return e.color;
  // "R%d G%d B%d", each component 0-255, letters without case
  int rgb[3];
  const char letters[3] = {'R', 'G', 'B'};
  const char* p = name;
  for (int i = 0; i < 3; ++i) {
    while (*p == ' ') ++p;
    if (std::toupper(static_cast<unsigned char>(*p)) != letters[i]) return BAD_COLOR;
    ++p;
    // strtol would itself skip blanks and take a sign, so a digit is required first: "R 5" and
    // "R+5" are refused.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return BAD_COLOR;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    // The length test also refuses padded numbers such as "0001", whose value alone would pass.
    if (v < 0 || v > 255 || end - p > 3) return BAD_COLOR;
    rgb[i] = static_cast<int>(v);
    p = end;
  }
  while (*p == ' ') ++p;
  if (*p) return BAD_COLOR;
  return RGB(rgb[0], rgb[1], rgb[2]);
}

const CColorTable& GetGlobalColorTable() {
  static const CColorTable table;
  return table;
}

// ---------------------------------------------------------------------------
// Style names

namespace {
// The position in the list is the style number: "Dash Dot" is style 3. Reordering would change the
// meaning of stored numbers.
const char* const kLineNames[] = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Invisible"};
// Name i stands for pattern -1 - i, so "Solid" (1) is -2 and "Horizontal" (2) is -3.
const char* const kPatternNames[] = {"None",  "Solid",          "Horizontal",
                                     "Vertical", "Forward Diagonal", "Backward Diagonal",
                                     "Cross", "Diagonal Cross"};

// "Style %d" / "Pattern %d": names of unnamed table entries
bool ParseIndexedName(const char* name, const char* word, int* index) {
  size_t n = std::strlen(word);
  if (strncasecmp(name, word, n) != 0 || name[n] != ' ') return false;
  const char* p = name + n + 1;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  // Trailing characters fail the match, and so does a number too large for long, because strtol
  // then returns the largest long.
  if (*end || v > 32767) return false;
  *index = static_cast<int>(v);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

const char* const DEFAULT_SYMBOLS_NAME = "Default Symbols";

bool LineStyleToAscii(int style, const CLineStyleTable* table, char* buf, int size) {
  if (!buf || size <= 0) return false;
  buf[0] = 0;
  if (style >= 0 && style <= LS_INVISIBLE) return CopyField(buf, static_cast<size_t>(size), kLineNames[style]);
  if (style > LS_INVISIBLE && style < LS_TABLE_BASE) {  // unnamed built-in styles
    char text[16];
    std::snprintf(text, sizeof text, "#%d", style);
    return CopyField(buf, static_cast<size_t>(size), text);
  }
  if (style < LS_TABLE_BASE || !table) return false;
  LINEITEM item;
  if (!table->Get(style - LS_TABLE_BASE, &item)) return false;
  // Unnamed entries, and names that a built-in name would shadow, go by index.
  bool byIndex = item.name[0] == 0;
  for (const char* n : kLineNames)
    if (strcasecmp(n, item.name) == 0) byIndex = true;
  int dummy;
  // An entry whose own name has the indexed form would be read back as another entry: entry 7
  // named "Style 3" must be written as "Style 7".
  if (ParseIndexedName(item.name, "Style", &dummy)) byIndex = true;
  // FindName returns the first entry of a name, so a later entry with the same name also goes by
  // its index.
  if (byIndex || table->FindName(item.name) != style - LS_TABLE_BASE) {
    char text[32];
    std::snprintf(text, sizeof text, "Style %d", style - LS_TABLE_BASE);
    return CopyField(buf, static_cast<size_t>(size), text);
  }
  return CopyField(buf, static_cast<size_t>(size), item.name);
}

int AsciiToLineStyle(const char* name, CLineStyleTable* table) {
  if (!name) return -1;
  for (int i = 0; i <= LS_INVISIBLE; ++i)
    if (strcasecmp(kLineNames[i], name) == 0) return i;
  if (name[0] == '#') {
    char* end = nullptr;
    long v = std::strtol(name + 1, &end, 10);
    // Takes only the numbers that LineStyleToAscii writes with "#"; a bare "#" fails because
    // strtol then consumes nothing.
    return (end != name + 1 && !*end && v > LS_INVISIBLE && v < LS_TABLE_BASE) ? static_cast<int>(v) : -1;
  }
  if (!table) return -1;
  int index;
  if (ParseIndexedName(name, "Style", &index))
    return index < table->GetCount() ? LS_TABLE_BASE + index : -1;
  int found = table->FindName(name);
  // A style known only to the global table is copied into the caller's table, and the result is
  // its index there, not the global one. Add may still refuse it, which leaves found at -1.
  if (found < 0) {
    const CLineStyleTable& global = GetGlobalLineStyleTable();
    int g = global.FindName(name);
    if (g < 0) return -1;
    LINEITEM item;
    global.Get(g, &item);
    found = table->Add(item);
  }
  // Keeps the returned style number within 32767, the largest signed 16-bit value.
  if (found < 0 || found > 32767 - LS_TABLE_BASE) return -1;
  return LS_TABLE_BASE + found;
}

bool FillPatternToAscii(int pattern, const CFillPatternTable* table, char* buf, int size,
                        int* type) {
  if (!buf || size <= 0) return false;
  buf[0] = 0;
  if (pattern < 0) {
    if (pattern < FP_DIAGCROSS) return false;
    if (type) *type = pattern <= FP_HORIZONTAL ? 1 : 0;
    return CopyField(buf, static_cast<size_t>(size), kPatternNames[-1 - pattern]);
  }
  if (!table) return false;
  PATITEM item;
  if (!table->Get(pattern, &item)) return false;
  if (type) *type = item.GetTypeCategory();
  // Names starting with "#" go by rows as well, because AsciiToFillPattern reads such text as the
  // hex form and never looks it up.
  bool byRows = item.name[0] == 0 || item.name[0] == '#';
  for (const char* n : kPatternNames)
    if (strcasecmp(n, item.name) == 0) byRows = true;
  if (!byRows && table->FindName(item.name) != pattern) byRows = true;
  if (!byRows) return CopyField(buf, static_cast<size_t>(size), item.name);
  // "#" then the type's letter (V vector, P pixel, B bitmap) and the rows
  char text[48];
  char letter = item.type == PAT_VECTOR ? 'V' : item.type == PAT_BITMAP ? 'B' : 'P';
  int n = std::snprintf(text, sizeof text, "#%c", letter);
  for (WORD r : item.rows) n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%04X", r);
  return CopyField(buf, static_cast<size_t>(size), text);
}

// Returns the pattern number or BAD_PATTERN; *type is written only on success.
int AsciiToFillPattern(const char* name, CFillPatternTable* table, int* type) {
  if (!name) return BAD_PATTERN;
  for (int i = 0; i < 8; ++i)
    if (strcasecmp(kPatternNames[i], name) == 0) {
      if (type) *type = i >= 2 ? 1 : 0;
      return -1 - i;
    }
  if (!table) return BAD_PATTERN;
  PATITEM item;
  if (name[0] == '#') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
    if (letter == 'V')
      item.type = PAT_VECTOR;
    else if (letter == 'B')
      item.type = PAT_BITMAP;
    else if (letter == 'P')
      item.type = PAT_PIXEL;
    else
      return BAD_PATTERN;
    const char* p = name + 2;
    // Exactly four digits per row are required, as "%04X" writes them.
    if (std::strlen(p) != 32) return BAD_PATTERN;
    for (WORD& r : item.rows) {
      int v = 0;
      for (int k = 0; k < 4; ++k) {
        int h = HexValue(*p++);
        if (h < 0) return BAD_PATTERN;
        // The first digit is the highest: "AA55" runs through 10, 170, 2725 and ends at 43605,
        // which is 0xAA55.
        v = v * 16 + h;
      }
      r = static_cast<WORD>(v);
    }
  } else {
    // A name already in the caller's table wins over the global one, even if the two have
    // different rows.
    int found = table->FindName(name);
    if (found >= 0) {
      table->Get(found, &item);
      if (type) *type = item.GetTypeCategory();
      return found;
    }
    const CFillPatternTable& global = GetGlobalFillPatternTable();
    int g = global.FindName(name);
    if (g < 0) return BAD_PATTERN;
    global.Get(g, &item);
  }
  int index = table->Add(item);
  if (index < 0) return BAD_PATTERN;
  if (type) *type = item.GetTypeCategory();
  return index;
}

bool MarkerFontToAscii(int font, const CFontTable* table, char* buf, int size) {
  if (!buf || size <= 0) return false;
  buf[0] = 0;
  // Any negative font number means the default symbols, while AsciiToMarkerFont returns just -1
  // for them.
  if (font < 0) return CopyField(buf, static_cast<size_t>(size), DEFAULT_SYMBOLS_NAME);
  FONTITEM item;
  if (!table || !table->Get(font, &item)) return false;
  return CopyField(buf, static_cast<size_t>(size), item.face);
}

// Here -1 is a valid result, the default symbols, so failure is -2; callers must not treat every
// negative value as an error.
int AsciiToMarkerFont(const char* name, CFontTable* table) {
  if (!name) return -2;
  if (strcasecmp(name, DEFAULT_SYMBOLS_NAME) == 0) return -1;
  // An overlong face name is refused rather than cut, since a shortened one could match a
  // different font.
  if (!table || std::strlen(name) > STYLE_NAME_MAX) return -2;
  FONTITEM item;
  CopyField(item.face, sizeof item.face, name);
  int index = table->Add(item);
  return index < 0 ? -2 : index;
}

}  // namespace vkc
