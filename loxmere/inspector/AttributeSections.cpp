/*
 * Builds the property rows for line, fill, text and symbol attributes and carries edits from them
 * to drawn objects. Each section edits its own copy of a bundle: Update writes the copy into the
 * rows, and OnItemChanged takes a changed row into the copy and reports PI_ bits through
 * NoteChange. ApplyToObject takes such a mask, skips objects without that bundle, writes the
 * masked fields and returns whether the object's extent may have changed. Row ids link these
 * methods within a section, and the same numbers are used again in other sections.
 */
#include "inspector/AttributeSections.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VoDivUze3/Tables.h"
#include "inspector/InspectorItems.h"
#include "document/PlotDoc.h"
#include "base/UndoEntries.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"

using vkpi::COptionTreeItem;
using vkpi::COptionTreeItemComboBox;
using vkpi::COptionTreeItemSpinner;
using vkpi::COptionTreeItemVKColor;
using vkpi::COptionTreeItemVKFill;
using vkpi::COptionTreeItemVKLine;

namespace {
// Line styles from this value up are entries of the document's line style table, counted from it:
// style 1003 is entry 3.
constexpr int kTableStyleBase = 1000;
// The position in this list is the value stored as the start or end style, so reordering the names
// would change the meaning of stored values. The calls that use the list pass its length, 5, by
// hand.
const char* const kArrowStyles[] = {"None", "Simple head", "Filled head", "Triangle head", "2-Stick head"};

// Adds a combo row, fills it and selects an entry, or returns null when no row could be made. The
// cast relies on OT_KIND_COMBO creating a combo item, and count must not exceed the length of
// entries. Storing the old value last makes the initial selection the one to fall back to.
COptionTreeItemComboBox* AddCombo(CLXPISection* s, UINT id, const char* label, const char* info,
                                  const char* const* entries, int count, int selection)
{
  auto* combo = static_cast<COptionTreeItemComboBox*>(s->AddItem(vkpi::OT_KIND_COMBO, id, label, info, 0, nullptr, 0));
  if (!combo)
    return nullptr;
  for (int i = 0; i < count; ++i)
    combo->AddString(entries[i]);
  combo->SetCurSel(selection);
  combo->StoreOldValue();
  return combo;
}
}  // namespace

// --- Line ----------------------------------------------------------------------------
CPILineSection::CPILineSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const LINEBUNDLE& line)
    : CLXPISection("Line Properties", doc), m_line(line)
{
  CreateInTree(tree, id);
  // The row receives the address of the member, not of the constructor's argument, because the
  // argument may be gone once the constructor returns.
  AddItem(vkpi::OT_KIND_LINE, 100, "Style", "Select line style", reinterpret_cast<LPARAM>(&m_line), nullptr, 0);
  AddItem(vkpi::OT_KIND_COLOR, 101, "Color", "Select line color", static_cast<LPARAM>(m_line.color), nullptr, 0);
  // Widths are held in thousandths of an inch and converted to the tree's logical units. The upper
  // limit of 500 is half an inch, the same limit OnItemChanged checks as 0.5.
  const double perInch = vkpi::GetLogPerInch();
  AddPageSpinItem(102, "Width", "Line width in page units", perInch * m_line.width / 1000.0, 0, perInch * 500 / 1000.0,
                  0.01, true);
}

// True for a style that comes from the document's table and whose entry has type 3. Styles below
// the base, a missing document and a failed lookup all give false, and item is read only after Get
// has succeeded.
bool CPILineSection::IsType3TableStyle(int style) const
{
  if (style < kTableStyleBase || !m_doc)
    return false;
  vkc::LINEITEM item;
  return m_doc->GetLineStyleTable().Get(style - kTableStyleBase, &item) && item.type == 3;
}

// Can be called again with other ends: rows 103 to 105 that already exist get new values, and
// missing ones are added. The style row also gets the ends, because it draws them in its sample.
void CPILineSection::AddLineEndItems(const LINEENDSTYLE& ends)
{
  m_ends = ends;
  m_hasEnds = true;
  if (auto* style = dynamic_cast<COptionTreeItemVKLine*>(GetPropItem(100)))
    style->SetLineEnds(ends);
  if (auto* start = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(103)))
    start->SetCurSel(ends.start);
  else
    AddCombo(this, 103, "Start Style", "Select starting arrow style", kArrowStyles, 5, ends.start);
  if (auto* end = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(104)))
    end->SetCurSel(ends.end);
  else
    AddCombo(this, 104, "End Style", "Select ending arrow style", kArrowStyles, 5, ends.end);
  if (auto* scale = dynamic_cast<COptionTreeItemSpinner*>(GetPropItem(105)))
    scale->SetEditDouble(ends.scale);
  else
    AddSpinItem(105, "Arrow Scale", "Scale of line end styles", ends.scale, 0.1, 100, 0.1);
}

// Takes the changed row into m_line or m_ends and notes which bits changed. The early returns
// leave without touching the sample or calling NoteChange, so a rejected value is never reported.
void CPILineSection::OnItemChanged(COptionTreeItem* item)
{
  DWORD bits = 0;
  auto* styleItem = dynamic_cast<COptionTreeItemVKLine*>(GetPropItem(100));
  switch (item->GetCtrlID()) {
    case 100: {
      auto* line = dynamic_cast<COptionTreeItemVKLine*>(item);
      if (!line)
        return;
      // The old style is kept because the width is raised only on the move from another style to a
      // type 3 one. A width of 10 then becomes 30, but changing between two type 3 styles leaves a
      // thinner width alone.
      const int previous = m_line.style;
      m_line.style = line->GetLine().style;
      bits = PI_LINE_STYLE;
      // A patterned table line needs room to show its pattern.
      if (IsType3TableStyle(m_line.style) && !IsType3TableStyle(previous) && m_line.width < 30) {
        m_line.width = 30;
        if (auto* width = dynamic_cast<COptionTreeItemSpinner*>(GetPropItem(102))) {
          width->SetEditDouble(m_doc ? m_doc->InternalToPage(30) : 0.03);
          width->StoreOldValue();
        }
        // Both bits are needed: without the width bit, objects would get the new style but keep
        // their old width.
        bits |= PI_LINE_WIDTH;
      }
      break;
    }
    case 101:
      if (auto* color = dynamic_cast<COptionTreeItemVKColor*>(item)) {
        m_line.color = color->GetColor();
        bits = PI_LINE_COLOR;
      }
      break;
    case 102: {
      auto* width = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      // Input that cannot be read as a number puts the previous value back, and the section's
      // width stays as it was.
      if (!width || !width->GetEditDouble(value)) {
        if (width)
          width->RestoreOldValue();
        return;
      }
      if (!ValidatePageLength(item, value, 0, 0.5, true))
        return;
      // Without a document the value is taken as inches, so 0.25 becomes 250.
      m_line.width = static_cast<SHORT>(m_doc ? m_doc->PageToInternal(value) : std::lround(value * 1000));
      bits = PI_LINE_WIDTH;
      break;
    }
    case 103:
    case 104:
      if (auto* combo = dynamic_cast<COptionTreeItemComboBox*>(item)) {
        // A combo with no selection reports a negative index, which is stored as 0, the entry
        // "None".
        const int sel = combo->GetCurSel() < 0 ? 0 : combo->GetCurSel();
        (item->GetCtrlID() == 103 ? m_ends.start : m_ends.end) = static_cast<BYTE>(sel);
        bits = PI_LINE_ENDS;
      }
      break;
    case 105: {
      auto* scale = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      if (!scale || !scale->GetEditDouble(value) || !ValidateMinMax(item, value, 0.1, 100, true))
        return;
      m_ends.scale = value;
      bits = PI_LINE_ENDS;
      break;
    }
    default:
      return;
  }
  // The style row shows the whole line, so a change of color, width or ends has to be passed on to
  // it too.
  if (styleItem) {
    styleItem->SetLine(m_line, &m_ends);
    styleItem->StoreOldValue();
  }
  NoteChange(bits);
}

// The bundle read here serves only to find out whether the object has a line; its contents are not
// used. Line ends are set by a call of their own because the bundle mask has no bit for them here.
bool CPILineSection::ApplyToObject(DisplayObject* object, DWORD mask)
{
  LINEBUNDLE current;
  if (!object->GetLineBundle(&current))
    return false;
  if (mask & PI_LINE_ENDS)
    object->SetLineEndStyle(&m_ends);
  // The section's bits in the record's masked-copy bits.
  WORD bundleMask = 0;
  if (mask & PI_LINE_COLOR)
    bundleMask |= vkc::LB_COLOR;
  if (mask & PI_LINE_STYLE)
    bundleMask |= vkc::LB_STYLE;
  if (mask & PI_LINE_WIDTH)
    bundleMask |= vkc::LB_WIDTH;
  if (bundleMask)
    object->SetLineBundle(&m_line, bundleMask, true);
  // Width and line ends change the space a line takes up, while color and style do not.
  return (mask & (PI_LINE_WIDTH | PI_LINE_ENDS)) != 0;
}

// Goes the opposite way to OnItemChanged, from m_line to the rows. Storing the old value after
// each one makes the new contents the state that a later rejected input falls back to.
void CPILineSection::Update()
{
  if (auto* style = dynamic_cast<COptionTreeItemVKLine*>(GetPropItem(100))) {
    style->SetLine(m_line, &m_ends);
    style->StoreOldValue();
  }
  if (auto* color = dynamic_cast<COptionTreeItemVKColor*>(GetPropItem(101))) {
    color->SetColor(m_line.color);
    color->StoreOldValue();
  }
  if (auto* width = dynamic_cast<COptionTreeItemSpinner*>(GetPropItem(102))) {
    width->SetEditDouble(m_doc ? m_doc->InternalToPage(m_line.width) : m_line.width / 1000.0);
    width->StoreOldValue();
  }
  CLXPISection::Update();
}

// --- Fill ----------------------------------------------------------------------------
CPIFillSection::CPIFillSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const FILLBUNDLE& fill)
    : CLXPISection("Fill Properties", doc), m_fill(fill)
{
  CreateInTree(tree, id);
  // Must run before the last two calls of the constructor, which both read m_category.
  ComputeCategory();
  auto* pattern = AddItem(vkpi::OT_KIND_FILL, 100, "Pattern", "Select fill pattern", reinterpret_cast<LPARAM>(&m_fill),
                          nullptr, 0);
  if (pattern)
    pattern->SetItemHeight(50);
  AddItem(vkpi::OT_KIND_COLOR, 101, "Foreground", "Select foreground fill color", static_cast<LPARAM>(m_fill.fgColor),
          nullptr, 0);
  AddItem(vkpi::OT_KIND_COLOR, 102, "Background", "Select background fill color", static_cast<LPARAM>(m_fill.bgColor),
          nullptr, 0);
  const char* const modes[] = {"Transparent", "Opaque"};
  // The bundle counts modes as 1 and 2 while the combo counts from 0. The cover row below is
  // converted in the same way.
  AddCombo(this, 103, "Mode", "Select background fill mode (transparent, opaque)", modes, 2, m_fill.bkMode == 2 ? 1 : 0);
  AddSpinItem(104, "Scale", "Select vector pattern scale factor", m_fill.scale, 0.1, 10, 0.1);
  const char* const covers[] = {"Tiling", "Stretching"};
  AddCombo(this, 105, "Cover Areas by", "Select area coverage mode (tiling, stretching)", covers, 2,
           m_fill.cover == 2 ? 1 : 0);
  // These come last because they look the rows up by id and would skip any that had not been added
  // yet.
  MirrorIntoPattern();
  UpdateStates();
}

// Sorts the pattern number into the category that decides which rows can be edited. Numbers from
// -8 to -3 give 1 and other negative ones give 0, so -5 is in category 1 and -2 in category 0.
// Numbers from 0 up are looked up in the document's pattern table, with 0 as the result when there
// is no document or no entry. It has to run again after each change of m_fill.pattern.
void CPIFillSection::ComputeCategory()
{
  if (m_fill.pattern <= -3 && m_fill.pattern >= -8) {
    m_category = 1;
  } else if (m_fill.pattern < 0) {
    m_category = 0;
  } else {
    vkc::PATITEM item;
    m_category = m_doc && m_doc->GetFillPatternTable().Get(m_fill.pattern, &item) ? item.GetTypeCategory() : 0;
  }
}

// ReadOnly takes the opposite of "can be edited", hence the negations. Mode is open for categories
// 1 and 3, and cover for category 4.
void CPIFillSection::UpdateStates()
{
  const bool stock = m_fill.pattern <= -3 && m_fill.pattern >= -8;
  if (COptionTreeItem* mode = GetPropItem(103))
    mode->ReadOnly(!(stock || m_category == 1 || m_category == 3));
  // Scale depends on the cover choice as well: in category 4 it is open when cover is 1 (tiling)
  // and locked when it is 2 (stretching).
  if (COptionTreeItem* scale = GetPropItem(104))
    scale->ReadOnly(!(m_category == 3 || (m_category == 4 && m_fill.cover == 1)));
  if (COptionTreeItem* cover = GetPropItem(105))
    cover->ReadOnly(m_category != 4);
}

// Shows the fill in the pattern row with the scale set to 1 and, outside category 4, with
// stretching. The changes are made on a copy, so m_fill keeps the user's own scale and cover.
void CPIFillSection::MirrorIntoPattern()
{
  if (auto* pattern = dynamic_cast<COptionTreeItemVKFill*>(GetPropItem(100))) {
    FILLBUNDLE shown = m_fill;
    shown.scale = 1.0f;
    if (m_category != 4)
      shown.cover = 2;
    pattern->SetFill(shown);
    pattern->StoreOldValue();
  }
}

void CPIFillSection::OnItemChanged(COptionTreeItem* item)
{
  DWORD bits = 0;
  switch (item->GetCtrlID()) {
    case 100:
      if (auto* pattern = dynamic_cast<COptionTreeItemVKFill*>(item)) {
        // Only the pattern number is taken, because the row holds the altered copy from
        // MirrorIntoPattern; taking the whole fill would overwrite the scale and cover.
        m_fill.pattern = pattern->GetFill().pattern;
        ComputeCategory();
        bits = PI_FILL_PATTERN;
      }
      break;
    case 101:
      if (auto* color = dynamic_cast<COptionTreeItemVKColor*>(item)) {
        m_fill.fgColor = color->GetColor();
        bits = PI_FILL_FOREGROUND;
        // A colour on no pattern means a solid fill.
        if (m_fill.pattern == -1) {
          m_fill.pattern = -2;
          ComputeCategory();
          // The pattern changed along with the color, so both bits are reported; otherwise objects
          // without a pattern would get a color but still show no fill.
          bits |= PI_FILL_PATTERN;
        }
      }
      break;
    case 102:
      if (auto* color = dynamic_cast<COptionTreeItemVKColor*>(item)) {
        m_fill.bgColor = color->GetColor();
        bits = PI_FILL_BACKGROUND;
      }
      break;
    case 103:
      if (auto* combo = dynamic_cast<COptionTreeItemComboBox*>(item)) {
        // Entry 0 becomes mode 1, and anything else, including no selection, becomes 2.
        m_fill.bkMode = combo->GetCurSel() == 0 ? 1 : 2;
        bits = PI_FILL_MODE;
      }
      break;
    case 104: {
      auto* scale = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      if (!scale || !scale->GetEditDouble(value) || !ValidateMinMax(item, value, 0.1, 10, true))
        return;
      m_fill.scale = static_cast<float>(value);
      bits = PI_FILL_SCALE;
      break;
    }
    case 105:
      if (auto* combo = dynamic_cast<COptionTreeItemComboBox*>(item)) {
        m_fill.cover = combo->GetCurSel() == 1 ? 2 : 1;
        bits = PI_FILL_COVER;
      }
      break;
    default:
      return;
  }
  // A new pattern or cover can open or lock other rows, so the sample and the row states are
  // brought up to date before the section is redrawn and the change reported.
  MirrorIntoPattern();
  UpdateStates();
  if (GetTree())
    GetTree()->RefreshItems(this);
  NoteChange(bits);
}

// The PI_FILL_ bits go to SetFillBundle as they are, with no translation as in the line section.
// The result is always false because a fill does not alter an object's extent.
bool CPIFillSection::ApplyToObject(DisplayObject* object, DWORD mask)
{
  FILLBUNDLE current;
  if (object->GetFillBundle(&current))
    object->SetFillBundle(&m_fill, static_cast<WORD>(mask));
  return false;
}

void CPIFillSection::Update()
{
  // The pattern may differ from the one the category was last computed for, and both
  // MirrorIntoPattern and UpdateStates depend on the category.
  ComputeCategory();
  MirrorIntoPattern();
  if (auto* fg = dynamic_cast<COptionTreeItemVKColor*>(GetPropItem(101))) {
    fg->SetColor(m_fill.fgColor);
    fg->StoreOldValue();
  }
  if (auto* bg = dynamic_cast<COptionTreeItemVKColor*>(GetPropItem(102))) {
    bg->SetColor(m_fill.bgColor);
    bg->StoreOldValue();
  }
  if (auto* mode = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(103))) {
    mode->SetCurSel(m_fill.bkMode == 2 ? 1 : 0);
    mode->StoreOldValue();
  }
  if (auto* scale = dynamic_cast<COptionTreeItemSpinner*>(GetPropItem(104))) {
    scale->SetEditDouble(m_fill.scale);
    scale->StoreOldValue();
  }
  if (auto* cover = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(105))) {
    cover->SetCurSel(m_fill.cover == 2 ? 1 : 0);
    cover->StoreOldValue();
  }
  UpdateStates();
  CLXPISection::Update();
}

// --- Text ----------------------------------------------------------------------------
namespace {
enum : UINT {
  kTextRow = 111,
  kFaceRow = 100,
  kPointsRow = 101,
  kBoldRow = 102,
  kItalicRow = 103,
  kUnderlineRow = 104,
  kStrikeRow = 105,
  kTextColorRow = 106,
  kBackColorRow = 107,
  kModeRow = 108,
  kHAlignRow = 109,
  kVAlignRow = 110,
};
// Ties a yes/no row to the font flag it edits and the bit it reports, so that ReadRows and
// OnItemChanged can handle these rows in a loop. A new entry also needs its row added in the
// constructor.
struct YesNoRow {
  UINT id;
  WORD flag;
  DWORD bit;
};
const YesNoRow kYesNoRows[] = {{kBoldRow, vkc::FONT_BOLD, PI_TEXT_BOLD},
                               {kItalicRow, vkc::FONT_ITALIC, PI_TEXT_ITALIC},
                               {kUnderlineRow, vkc::FONT_UNDERLINE, PI_TEXT_UNDERLINE},
                               {kStrikeRow, vkc::FONT_STRIKEOUT, PI_TEXT_STRIKEOUT}};
// Vertical alignment entries: Top, Center, Baseline, Bottom.
const WORD kVAlignBits[4] = {0x0, 0xC, 0x4, 0x8};
}  // namespace

// A null text means there is no object text to edit: the row then shows sample text, is read-only,
// and ApplyToObject leaves texts alone. The alignment rows are optional, and the other methods
// skip them when they are absent. The combos start at entry 0 as a placeholder until ReadRows,
// called last, selects the real values.
CPIFontSection::CPIFontSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const FONTBUNDLE& font,
                               const char* text, bool horizontalRow, bool verticalRow)
    : CLXPISection("Text Properties ", doc), m_font(font), m_text(text ? text : "Sample Text"),
      m_hasObjectText(text != nullptr)
{
  CreateInTree(tree, id);
  auto* textRow = static_cast<CLXOptionTreeItemFontEdit*>(
      AddItem(PI_KIND_FONTEDIT, kTextRow, "Text (Ctrl-Enter to start a new line)", "Set text",
              reinterpret_cast<LPARAM>(m_text.GetString()), nullptr, 0));
  if (textRow) {
    // The text shows in the font being edited.
    textRow->SetFont(&m_font, doc ? &doc->GetFontTable() : nullptr);
    if (!m_hasObjectText) {
      textRow->SetItemHeight(20);
      textRow->ReadOnly(true);
    }
  }
  auto* face = static_cast<COptionTreeItemComboBox*>(
      AddItem(vkpi::OT_KIND_COMBO, kFaceRow, "Face", "Select face", 0, nullptr, 0));
  if (face) {
    // Sorting means that a position in the list is not an index into the font table, so ReadRows
    // stores the table index as item data.
    face->SetSorted(true);
    face->SetDropDownHeight(300);
  }
  AddSpinItem(kPointsRow, "Points", "Font size in points", m_font.height, 0, 720, 2);
  AddItem(vkpi::OT_KIND_COLOR, kTextColorRow, "Text Color", "Select text color", static_cast<LPARAM>(m_font.color),
          nullptr, 0);
  AddItem(vkpi::OT_KIND_COLOR, kBackColorRow, "Background Color", "Select background color",
          static_cast<LPARAM>(m_font.bkColor), nullptr, 0);
  const char* const modes[] = {"Transparent", "Opaque"};
  AddCombo(this, kModeRow, "Mode", "Select background mode (transparent, opaque)", modes, 2, 0);
  const char* const yesNo[] = {"Yes", "No"};
  AddCombo(this, kBoldRow, "Bold", "Bold text", yesNo, 2, 0);
  AddCombo(this, kItalicRow, "Italic", "Italic text", yesNo, 2, 0);
  AddCombo(this, kUnderlineRow, "Underline", "Underline text", yesNo, 2, 0);
  AddCombo(this, kStrikeRow, "Strikethrough", "Strikethrough text", yesNo, 2, 0);
  if (horizontalRow) {
    const char* const h[] = {"Left", "Center", "Right"};
    AddCombo(this, kHAlignRow, "Horizontal Alignment", "Set horizontal alignmen", h, 3, 0);
  }
  if (verticalRow) {
    const char* const v[] = {"Top", "Center", "Baseline", "Bottom"};
    AddCombo(this, kVAlignRow, "Vertical Alignment", "Set vertical alignmen", v, 4, 0);
  }
  ReadRows();
}

// Fills the rows from m_font and m_text. It serves both the constructor and Update, so the face
// list is emptied first, or a second call would add the names again.
void CPIFontSection::ReadRows()
{
  if (auto* text = dynamic_cast<vkpi::COptionTreeItemEdit*>(GetPropItem(kTextRow))) {
    text->SetWindowText(m_text);
    text->StoreOldValue();
  }
  if (auto* face = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(kFaceRow))) {
    face->ResetContent();
    if (m_doc) {
      const vkc::CFontTable& fonts = m_doc->GetFontTable();
      for (int i = 0; i < fonts.GetCount(); ++i) {
        vkc::FONTITEM item;
        if (fonts.Get(i, &item) && item.face[0]) {
          const int at = face->AddString(item.face);
          face->SetItemData(at, static_cast<DWORD_PTR>(i));
        }
      }
    }
    // The selection is searched for after the list is complete, because a name sorted in later can
    // shift the earlier entries. If no entry carries the font's index, nothing is selected.
    int sel = -1;
    for (int i = 0; i < face->GetCount(); ++i)
      if (static_cast<int>(face->GetItemData(i)) == m_font.font)
        sel = i;
    face->SetCurSel(sel);
    face->StoreOldValue();
  }
  if (auto* points = dynamic_cast<COptionTreeItemSpinner*>(GetPropItem(kPointsRow))) {
    points->SetEditDouble(m_font.height);
    points->StoreOldValue();
  }
  if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(GetPropItem(kTextColorRow))) {
    c->SetColor(m_font.color);
    c->StoreOldValue();
  }
  if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(GetPropItem(kBackColorRow))) {
    c->SetColor(m_font.bkColor);
    c->StoreOldValue();
  }
  if (auto* mode = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(kModeRow))) {
    mode->SetCurSel((m_font.flags & vkc::FONT_BACKGROUND) ? 1 : 0);
    mode->StoreOldValue();
  }
  for (const YesNoRow& row : kYesNoRows)
    if (auto* c = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(row.id))) {
      // "Yes" is entry 0, so a flag that is set selects 0 and one that is clear selects 1.
      c->SetCurSel((m_font.flags & row.flag) ? 0 : 1);
      c->StoreOldValue();
    }
  if (auto* h = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(kHAlignRow))) {
    const int bits = m_font.flags & vkc::FONT_HALIGN_MASK;
    h->SetCurSel(bits == 1 ? 1 : bits == 2 ? 2 : 0);
    h->StoreOldValue();
  }
  if (auto* v = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(kVAlignRow))) {
    const WORD bits = static_cast<WORD>(m_font.flags & vkc::FONT_VALIGN_MASK);
    // The alignment bits do not follow the order of the entries, so the position is found by
    // search: 0x4 is entry 2, Baseline. Bits that match nothing fall back to Top.
    int sel = 0;
    for (int i = 0; i < 4; ++i)
      if (kVAlignBits[i] == bits)
        sel = i;
    v->SetCurSel(sel);
    v->StoreOldValue();
  }
}

void CPIFontSection::Update()
{
  ReadRows();
  CLXPISection::Update();
}

void CPIFontSection::OnItemChanged(COptionTreeItem* item)
{
  DWORD bits = 0;
  const UINT id = item->GetCtrlID();
  // Cast once for all the combo rows; it is null for the other kinds, which is why the combo cases
  // test it.
  auto* combo = dynamic_cast<COptionTreeItemComboBox*>(item);
  switch (id) {
    case kTextRow:
      if (auto* text = dynamic_cast<vkpi::COptionTreeItemEdit*>(item)) {
        m_text = text->GetWindowText();
        bits = PI_TEXT_TEXT;
      }
      break;
    case kFaceRow:
      if (combo && combo->GetCurSel() >= 0) {
        const DWORD_PTR index = combo->GetItemData(combo->GetCurSel());
        // The font field is a SHORT, so an index above 0x7FFF cannot be held and is replaced by
        // entry 0.
        m_font.font = static_cast<SHORT>(index > 0x7FFF ? 0 : index);
        bits = PI_TEXT_FACE;
      }
      break;
    case kPointsRow: {
      auto* points = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      if (!points || !points->GetEditDouble(value) || !ValidateMinMax(item, value, 0, 720, true))
        return;
      m_font.height = value;
      bits = PI_TEXT_POINTS;
      break;
    }
    case kTextColorRow:
      if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(item)) {
        m_font.color = c->GetColor();
        bits = PI_TEXT_COLOR;
      }
      break;
    case kBackColorRow:
      if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(item)) {
        m_font.bkColor = c->GetColor();
        bits = PI_TEXT_BKCOLOR;
      }
      break;
    case kModeRow:
      if (combo) {
        m_font.flags = static_cast<WORD>(combo->GetCurSel() == 1 ? (m_font.flags | vkc::FONT_BACKGROUND)
                                                                  : (m_font.flags & ~vkc::FONT_BACKGROUND));
        bits = PI_TEXT_MODE;
      }
      break;
    case kHAlignRow:
      if (combo) {
        const int sel = combo->GetCurSel();
        m_font.flags = static_cast<WORD>((m_font.flags & ~vkc::FONT_HALIGN_MASK) | (sel == 1 ? 1 : sel == 2 ? 2 : 0));
        bits = PI_TEXT_HALIGN;
      }
      break;
    case kVAlignRow:
      if (combo) {
        // No selection, -1, is clamped to 0 and gives Top, which also keeps the index within the
        // four alignment values.
        const int sel = std::clamp(combo->GetCurSel(), 0, 3);
        m_font.flags = static_cast<WORD>((m_font.flags & ~vkc::FONT_VALIGN_MASK) | kVAlignBits[sel]);
        bits = PI_TEXT_VALIGN;
      }
      break;
    default:
      // Handles bold, italic, underline and strikethrough. Entry 0, "Yes", sets the flag and any
      // other choice clears it. An id not in the table leaves bits at 0.
      for (const YesNoRow& row : kYesNoRows)
        if (row.id == id && combo) {
          m_font.flags = static_cast<WORD>(combo->GetCurSel() == 0 ? (m_font.flags | row.flag)
                                                                    : (m_font.flags & ~row.flag));
          bits = row.bit;
        }
      break;
  }
  NoteChange(bits);
}

bool CPIFontSection::ApplyToObject(DisplayObject* object, DWORD mask)
{
  FONTBUNDLE current;
  if (!object->GetFontBundle(&current))
    return false;
  // The kind check has to come before the cast to DL_Text. Sample text is never written to an
  // object, because m_hasObjectText is false for it.
  if ((mask & PI_TEXT_TEXT) && m_hasObjectText && (object->m_kind == DOK_TEXT || object->IsIDLabel())) {
    auto* text = static_cast<DL_Text*>(object);
    // Equal text is skipped so that no undo entry is made for nothing. Otherwise the old string is
    // recorded before it is overwritten, as undo needs the earlier value.
    if (std::strcmp(text->m_text.GetString(), m_text.GetString()) != 0) {
      RecordUndoString(&text->m_text);
      text->m_text = m_text;
    }
  }
  // The text bit was dealt with above and is no part of the font bundle, so it is taken out of the
  // mask.
  const WORD fontMask = static_cast<WORD>(mask & ~PI_TEXT_TEXT);
  object->SetFontBundle(&m_font, fontMask, true);
  // Colours alone leave the extent as it was.
  return (mask & ~(PI_TEXT_COLOR | PI_TEXT_BKCOLOR)) != 0;
}

// --- Symbol --------------------------------------------------------------------------
namespace {
enum : UINT { kSymbolRow = 100, kSymbolSetRow = 101, kSymbolFillRow = 102, kSymbolLineRow = 103, kSymbolSizeRow = 104 };
constexpr char kDefaultSymbols[] = "Default Symbols";
// Marks the "Default Symbols" entry. All bits set cannot be mistaken for a table index, whereas 0
// is the index of the first font.
constexpr DWORD_PTR kNoFont = ~DWORD_PTR(0);
}  // namespace

// The symbol row is added without data and gets its marker when ReadRows runs at the end. Sizes
// are in thousandths of an inch, so the limit of 4000 is the 4 inches that OnItemChanged checks.
CPISymbolSection::CPISymbolSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const MARKERBUNDLE& marker)
    : CLXPISection("Symbol Properties", doc), m_marker(marker)
{
  CreateInTree(tree, id);
  AddItem(PI_KIND_SYMBOL, kSymbolRow, "Symbol", "Select symbol", 0, nullptr, 0);
  auto* set = static_cast<COptionTreeItemComboBox*>(
      AddItem(vkpi::OT_KIND_COMBO, kSymbolSetRow, "Symbol Set", "Select symbol set", 0, nullptr, 0));
  if (set) {
    set->SetSorted(true);
    set->SetDropDownHeight(300);
  }
  AddItem(vkpi::OT_KIND_COLOR, kSymbolFillRow, "Fill Color", "Select fill color", static_cast<LPARAM>(m_marker.fillColor),
          nullptr, 0);
  AddItem(vkpi::OT_KIND_COLOR, kSymbolLineRow, "Line Color", "Select line color", static_cast<LPARAM>(m_marker.lineColor),
          nullptr, 0);
  const double perInch = vkpi::GetLogPerInch();
  AddPageSpinItem(kSymbolSizeRow, "Size", "Symbol size in page units", perInch * m_marker.size / 1000.0, 0,
                  perInch * 4000 / 1000.0, 0.01, false);
  ReadRows();
}

// Brings the rows in line with m_marker. The list of sets is rebuilt from the font table on each
// call, and the name of the marker's font is remembered on the way so that its entry can be found
// in the sorted list.
void CPISymbolSection::ReadRows()
{
  SymbolRowFollows();
  if (auto* set = dynamic_cast<COptionTreeItemComboBox*>(GetPropItem(kSymbolSetRow))) {
    set->ResetContent();
    set->SetItemData(set->AddString(kDefaultSymbols), kNoFont);
    CString face;
    if (m_doc) {
      const vkc::CFontTable& fonts = m_doc->GetFontTable();
      for (int i = 0; i < fonts.GetCount(); ++i) {
        vkc::FONTITEM item;
        if (fonts.Get(i, &item) && item.face[0]) {
          set->SetItemData(set->AddString(item.face), static_cast<DWORD_PTR>(i));
          if (i == m_marker.font)
            face = item.face;
        }
      }
    }
    // The entry of the face, else "Default Symbols", else the first.
    int sel = m_marker.font < 0 ? set->FindStringExact(kDefaultSymbols) : set->FindStringExact(face);
    set->SetCurSel(sel < 0 ? 0 : sel);
    set->StoreOldValue();
  }
  if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(GetPropItem(kSymbolFillRow))) {
    c->SetColor(m_marker.fillColor);
    c->StoreOldValue();
  }
  if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(GetPropItem(kSymbolLineRow))) {
    c->SetColor(m_marker.lineColor);
    c->StoreOldValue();
  }
  if (auto* size = dynamic_cast<COptionTreeItemSpinner*>(GetPropItem(kSymbolSizeRow))) {
    size->SetEditDouble(m_doc ? m_doc->InternalToPage(static_cast<int32_t>(m_marker.size)) : m_marker.size / 1000.0);
    size->StoreOldValue();
  }
}

// Passes the marker, its face and line color to the symbol row and redraws it. The face is null
// when the font is negative, when there is no document or when the table has no such entry.
void CPISymbolSection::SymbolRowFollows()
{
  auto* symbol = dynamic_cast<CLXOptionTreeItemSymbol*>(GetPropItem(kSymbolRow));
  if (!symbol)
    return;
  vkc::FONTITEM face{};
  const bool hasFace = m_doc && m_marker.font >= 0 && m_doc->GetFontTable().Get(m_marker.font, &face);
  symbol->SetSymbol(m_marker, hasFace ? &face : nullptr);
  symbol->SetLineColor(m_marker.lineColor);
  if (m_tree)
    m_tree->RefreshItems(symbol);
}

void CPISymbolSection::Update()
{
  ReadRows();
  CLXPISection::Update();
}

void CPISymbolSection::OnItemChanged(COptionTreeItem* item)
{
  DWORD bits = 0;
  switch (item->GetCtrlID()) {
    case kSymbolRow: {
      auto* symbol = dynamic_cast<CLXOptionTreeItemSymbol*>(item);
      if (!symbol)
        return;
      // The number is checked before it is stored, so m_marker still holds the last valid one when
      // a value outside 0 to 223 is refused.
      const double value = symbol->GetMarker().symbol;
      if (!ValidateMinMax(nullptr, value, 0, 223, true)) {
        SymbolRowFollows();  // the number the section holds comes back
        return;
      }
      m_marker.symbol = static_cast<SHORT>(value);
      bits = PI_SYMBOL_NUMBER;
      break;
    }
    case kSymbolSetRow:
      if (auto* set = dynamic_cast<COptionTreeItemComboBox*>(item)) {
        // No selection counts as the default set, which the marker stores as font -1.
        const DWORD_PTR data = set->GetCurSel() >= 0 ? set->GetItemData(set->GetCurSel()) : kNoFont;
        m_marker.font = data == kNoFont ? SHORT(-1) : static_cast<SHORT>(data);
        bits = PI_SYMBOL_SET;
      }
      break;
    case kSymbolFillRow:
      if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(item)) {
        m_marker.fillColor = c->GetColor();
        bits = PI_SYMBOL_FILL;
      }
      break;
    case kSymbolLineRow:
      if (auto* c = dynamic_cast<COptionTreeItemVKColor*>(item)) {
        m_marker.lineColor = c->GetColor();
        bits = PI_SYMBOL_LINE;
      }
      break;
    case kSymbolSizeRow: {
      auto* size = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      if (!size || !size->GetEditDouble(value) || !ValidatePageLength(item, value, 0, 4, true))
        return;
      // Without a document the size is taken as inches, so 0.5 becomes 500.
      m_marker.size = m_doc ? m_doc->PageToInternal(value) : std::round(value * 1000);
      bits = PI_SYMBOL_SIZE;
      break;
    }
    default:
      return;
  }
  // A new set or color changes how the symbol row must look. A new number came from that row
  // itself, so it need not be sent back.
  if (bits & (PI_SYMBOL_SET | PI_SYMBOL_FILL | PI_SYMBOL_LINE))
    SymbolRowFollows();
  NoteChange(bits);
}

// The PI_SYMBOL_ bits serve directly as the bundle's mask. Set, number and size can change the
// symbol's extent; the two colors cannot.
bool CPISymbolSection::ApplyToObject(DisplayObject* object, DWORD mask)
{
  MARKERBUNDLE current;
  if (!object->GetMarkerBundle(&current))
    return false;
  object->SetMarkerBundle(&m_marker, static_cast<WORD>(mask), true);
  return (mask & (PI_SYMBOL_SET | PI_SYMBOL_NUMBER | PI_SYMBOL_SIZE)) != 0;
}
