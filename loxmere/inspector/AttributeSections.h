// The Line and Fill sections of the property inspector.
#pragma once

#include "inspector/PISection.h"
#include "objects/DisplayObject.h"

// Control ids of the sections.
enum : UINT {
  PI_SECTION_LINE = 189,
  PI_SECTION_FILL = 190,
  PI_SECTION_SYMBOL = 191,
  PI_SECTION_TEXT = 192,
  PI_SECTION_NUMERIC = 193,
  PI_SECTION_DESCRIPTION = 194,
  PI_SECTION_METAFILE = 195,
  PI_SECTION_BITMAP = 196,
  PI_SECTION_SCALEBAR = 197,
  PI_SECTION_LEGEND = 198,
  PI_SECTION_IDPOSITION = 199,
  PI_SECTION_DESCRIPTION_NOIDS = 202,
};

// Change bits of the Line section (the object's set-line mask).
enum : DWORD { PI_LINE_COLOR = 1, PI_LINE_STYLE = 8, PI_LINE_WIDTH = 16, PI_LINE_ENDS = 32 };

class CPILineSection : public CLXPISection {
 public:
  // Rows: Style (100), Color (101), Width (102).
  CPILineSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const LINEBUNDLE& line);
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  // the areas and curves give the prisms their look
  bool AffectsPrismObject(const DisplayObject* object) const override { return object && (object->m_kind == DOK_AREA || object->m_kind == DOK_CURVE); }
  void Update() override;
  // The rows Start Style (103), End Style (104) and Arrow Scale (105), each
  // added only when missing, else set.
  void AddLineEndItems(const LINEENDSTYLE& ends);
  const LINEBUNDLE& GetLine() const { return m_line; }
  const LINEENDSTYLE& GetLineEnds() const { return m_ends; }

 private:
  // Whether the style is a table style (1000 and above) of type 3.
  bool IsType3TableStyle(int style) const;
  LINEBUNDLE m_line;
  LINEENDSTYLE m_ends{};
  bool m_hasEnds = false;
};

// Change bits of the Fill section (the object's set-fill mask).
enum : DWORD {
  PI_FILL_FOREGROUND = 1,
  PI_FILL_BACKGROUND = 2,
  PI_FILL_MODE = 4,
  PI_FILL_PATTERN = 8,
  PI_FILL_SCALE = 16,
  PI_FILL_COVER = 32,
};

class CPIFillSection : public CLXPISection {
 public:
  // Rows: Pattern (100), Foreground (101), Background (102), Mode (103),
  // Scale (104), Cover Areas by (105).
  CPIFillSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const FILLBUNDLE& fill);
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  // the areas give the prisms their look
  bool AffectsPrismObject(const DisplayObject* object) const override { return object && object->m_kind == DOK_AREA; }
  void Update() override;
  const FILLBUNDLE& GetFill() const { return m_fill; }
  // 1 the stock hatches (-8 to -3), 0 other negative patterns, else the
  // category of the pattern's table entry.
  int GetCategory() const { return m_category; }

 private:
  void ComputeCategory();
  void UpdateStates();
  void MirrorIntoPattern();
  FILLBUNDLE m_fill;
  int m_category = 0;
};

// Change bits of the Text section (the text record's merge mask, and 0x200
// for the text itself).
enum : DWORD {
  PI_TEXT_HALIGN = 0x1,
  PI_TEXT_VALIGN = 0x2,
  PI_TEXT_BOLD = 0x4,
  PI_TEXT_ITALIC = 0x8,
  PI_TEXT_STRIKEOUT = 0x10,
  PI_TEXT_UNDERLINE = 0x20,
  PI_TEXT_FACE = 0x40,
  PI_TEXT_POINTS = 0x80,
  PI_TEXT_COLOR = 0x100,
  PI_TEXT_TEXT = 0x200,
  PI_TEXT_BKCOLOR = 0x4000,
  PI_TEXT_MODE = 0x8000,
};

class CPIFontSection : public CLXPISection {
 public:
  // text: the single text object's (or ID label's) text, null for several
  // objects (the row then shows "Sample Text", read-only); the alignment
  // rows only with their flags.
  CPIFontSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const FONTBUNDLE& font, const char* text,
                 bool horizontalRow, bool verticalRow);
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  void Update() override;
  const FONTBUNDLE& GetFont() const { return m_font; }
  const CString& GetText() const { return m_text; }

 private:
  void ReadRows();
  FONTBUNDLE m_font;
  CString m_text;
  bool m_hasObjectText;
};

// Change bits of the Symbol section (the marker record's merge mask).
enum : DWORD { PI_SYMBOL_SET = 1, PI_SYMBOL_NUMBER = 2, PI_SYMBOL_SIZE = 4, PI_SYMBOL_FILL = 8, PI_SYMBOL_LINE = 16 };

class CPISymbolSection : public CLXPISection {
 public:
  // Rows: Symbol (100, the symbol drawn and its number), Symbol Set (101: the
  // document's fonts and "Default Symbols"), Fill Color (102), Line Color
  // (103), Size (104, page units).
  CPISymbolSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const MARKERBUNDLE& marker);
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  // the points give the prisms their look
  bool AffectsPrismObject(const DisplayObject* object) const override { return object && object->m_kind == DOK_POINT; }
  void Update() override;
  const MARKERBUNDLE& GetMarker() const { return m_marker; }

 private:
  void ReadRows();
  // The symbol row shows the section's marker, face and line colour.
  void SymbolRowFollows();
  MARKERBUNDLE m_marker;
};
