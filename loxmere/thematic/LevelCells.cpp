/*
 * Draws and edits the cells of a grid of contour levels. Cells are numbered row by row, so an item
 * number divided by the column count gives the level and the remainder gives the column; drawing
 * and double-clicks both split it that way. The control keeps plain pointers to the level table,
 * the style tables and its owner, so these must outlive it, and Attach has to come before its
 * other calls do anything useful. Code that changes levels through the control ends in
 * RefreshItems, which brings the item count back in step with the table.
 */
#include "thematic/LevelCells.h"

#include <algorithm>
#include <cstdio>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/OwnerDraw.h"
#include "attributes/EditPrompts.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"

namespace {
// All three bytes are equal, so the blue-green-red order of a COLORREF makes no difference here.
constexpr COLORREF kGrey = 0xB3B3B3;

void Frame(HDC hdc, const RECT& r, COLORREF c) { vkc::FrameRectColor(hdc, r, c); }

void CentredText(CHdcGDC& dc, const RECT& r, const char* text, COLORREF color)
{
  dc.SetTextFace("");
  dc.SetTextHeight(12);
  dc.SetTextAttrib(4);
  BkModeScope transparent(dc, IMA_TRANSPARENT);
  dc.SetTextColor(color);
  dc.SetTextAlign(int(IMA_TA_CENTER) | int(IMA_TA_VCENTER));
  // Dividing by 2.0 keeps half pixels: a cell from 10 to 35 is centred on 22.5.
  dc.CGDC::TextOut((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, text);
}
}  // namespace

// The old mode is read in the initialiser list, before the body sets the new one. The context is
// held by pointer and must outlive the scope.
BkModeScope::BkModeScope(CGDC& dc, int mode) : m_dc(&dc), m_previous(dc.GetTextBkMode())
{
  dc.SetTextBkMode(mode);
}

void BkModeScope::RestoreBkMode()
{
  if (m_dc) {
    m_dc->SetTextBkMode(m_previous);
    // Clearing the pointer makes the restore happen once, so the destructor does nothing after an
    // explicit call.
    m_dc = nullptr;
  }
}

const char* LevelColumnHeader(int column)
{
  static const char* const headers[LEVEL_COLUMNS] = {"Level", "%", "Count", "Line", "Fill", "Label", "Hach"};
  return column >= 0 && column < LEVEL_COLUMNS ? headers[column] : "";
}

int LevelColumnWidth(int column)
{
  static const int widths[LEVEL_COLUMNS] = {50, 25, 35, 40, 40, 28, 28};
  return column >= 0 && column < LEVEL_COLUMNS ? widths[column] : 0;
}

std::string LevelCellText(const LevelRecord& level, int column)
{
  // Zero-filled so that a column without text, such as the line or fill column, yields an empty
  // string.
  char text[64] = {};
  switch (column) {
    // Ten significant digits: 1234.5 stays "1234.5", while 10000000000 becomes "1E+10".
    case LEVEL_COL_VALUE: std::snprintf(text, sizeof text, "%.10lG", level.value); break;
    case LEVEL_COL_PERCENT: std::snprintf(text, sizeof text, "%.2f", level.percentage); break;
    case LEVEL_COL_COUNT: std::snprintf(text, sizeof text, "%d", level.count); break;
    case LEVEL_COL_LABEL: return (level.flags & LEVEL_LABEL) ? "Yes" : "No";
    case LEVEL_COL_HACH: return (level.flags & LEVEL_HACHURE) ? "Yes" : "No";
    default: break;
  }
  return text;
}

void DrawLevelCell(HDC hdc, const RECT& cell, const LevelRecord& level, int column, bool selected, bool focused,
                   bool fillOn, const vkc::CLineStyleTable* lines, const vkc::CFillPatternTable* fills)
{
  if (!hdc || !lines)
    return;
  Frame(hdc, cell, selected ? RGB(0, 0, 0) : RGB(255, 255, 255));
  const RECT inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
  Frame(hdc, inner, RGB(255, 255, 255));
  // Two pixels inside the cell on each side, clear of both frames: a cell from 0 to 40 leaves 2 to
  // 38.
  const RECT r{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC())
    return;
  switch (column) {
    case LEVEL_COL_LINE: {
      LINEBUNDLE line(level.line);
      const int height = cell.bottom - cell.top;
      // Converts thousandths of an inch to pixels, rounded to nearest: width 50 at 96 dpi is 4.8
      // and gives 5. A negative width counts as 0, and an unset resolution falls back to 96.
      int pen = MulDiv(std::max<int>(0, line.width), g_screenDpiY > 0 ? g_screenDpiY : 96, 1000);
      pen = std::min(pen, height - 1);
      dc.SetLineBundle(&line, lines);
      // Set after the bundle, which carries its own width. The lower bound of 1 keeps a zero-width
      // line visible.
      dc.SetLineWidthLogical(std::max(pen, 1));
      if (g_logPerInch > 0)
        dc.SetLineStyleScale((g_screenDpiX > 0 ? g_screenDpiX : 96) / 2.0 / g_logPerInch);
      // the stroke inside the cell with its ends
      IMARECT clip{double(r.left), double(r.top), double(r.right), double(r.bottom)};
      dc.SetClipRect(&clip);
      const double y = (cell.top + cell.bottom) / 2;
      // Both ends are drawn in by half the pen so that thick strokes keep off the frame: with pen
      // 5 and a cell from 0 to 40 the stroke runs from 3 to 36.
      dc.MoveTo(cell.left + pen / 2 + 1, y);
      dc.LineTo(cell.right - pen / 2 - 2, y);
      break;
    }
    case LEVEL_COL_FILL: {
      if (level.fill.pattern == vkc::FP_NONE) {
        CentredText(dc, r, "NONE", fillOn ? RGB(0, 0, 0) : kGrey);
        break;
      }
      // A copy, so that the grey swatch used while filling is off never alters the level's own
      // fill.
      FILLBUNDLE fill(level.fill);
      LINEBUNDLE outline;
      vkc::InitLineBundle(&outline, fillOn ? RGB(0, 0, 0) : kGrey, 0, 0);
      if (!fillOn)
        vkc::InitFillBundle(&fill, kGrey, RGB(255, 255, 255), 2, -2, 1.0, 2);
      dc.SetFillPatternOrigin(cell.left % 8, cell.top % 8);
      dc.SetLineBundle(&outline, lines);
      dc.SetFillBundle(&fill, fills);
      dc.SetScreenFillVectorPatternParams(cell.left, cell.top,
                                          g_logPerInch > 0 ? double(g_screenDpiX > 0 ? g_screenDpiX : 96) / g_logPerInch
                                                           : 1.0);
      dc.Rectangle(cell.left, cell.top, cell.right - 1, cell.bottom - 1);
      break;
    }
    default:
      CentredText(dc, r, LevelCellText(level, column).c_str(), RGB(0, 0, 0));
      break;
  }
  if (selected && focused)
    Frame(hdc, r, RGB(128, 128, 128));
}

bool LevelCellDoubleClick(CLevelTable& table, int item, int columns, bool fillOn, CWnd* parent,
                          vkc::CLineStyleTable* lines, vkc::CFillPatternTable* fills, LevelLineEditor editLine,
                          LevelFillEditor editFill)
{
  // Rejects a zero column count before the division below, and a negative item such as "no
  // selection".
  if (columns <= 0 || item < 0)
    return false;
  // With 7 columns, item 17 is level 2, column 3, the line cell.
  const int index = item / columns, column = item % columns;
  if (index >= table.GetCount())
    return false;
  LevelRecord& level = table[index];
  switch (column) {
    case LEVEL_COL_VALUE: {
      // The prompt works on a local copy, so a cancelled prompt leaves the level as it was.
      double value = level.value;
      if (!PromptForValue("Z Level", nullptr, value, parent))
        return false;
      level.value = value;
      return true;
    }
    case LEVEL_COL_LINE:
      return editLine && editLine(&level.line, lines);
    case LEVEL_COL_FILL:
      return fillOn && editFill && editFill(&level.fill, fills);
    case LEVEL_COL_LABEL:
      level.flags ^= LEVEL_LABEL;
      return true;
    case LEVEL_COL_HACH:
      level.flags ^= LEVEL_HACHURE;
      return true;
    default:
      return false;  // the statistics
  }
}

// --- The level grid ---

bool CLevelTableCtl::DefaultLineEditor(LINEBUNDLE* line, vkc::CLineStyleTable* table)
{
  return vkc::GetLineAttributes(line, table, nullptr) != 0;
}

bool CLevelTableCtl::DefaultFillEditor(FILLBUNDLE* fill, vkc::CFillPatternTable* table)
{
  return vkc::GetFillAttributes(fill, table) != 0;
}

void CLevelTableCtl::Attach(CLevelTable* table, int columns, vkc::CLineStyleTable* lines,
                            vkc::CFillPatternTable* fills, CLevelTableOwner* owner, bool useLineTable)
{
  m_levels = table;
  // Keeps the count within the two local arrays, of which only the first m_columns entries are
  // filled.
  m_columns = std::clamp(columns, 1, int(LEVEL_COLUMNS));
  m_lines = lines;
  m_fills = fills;
  m_owner = owner;
  m_useLineTable = useLineTable;
  int widths[LEVEL_COLUMNS];
  const char* headers[LEVEL_COLUMNS];
  for (int c = 0; c < m_columns; ++c) {
    widths[c] = LevelColumnWidth(c);
    headers[c] = LevelColumnHeader(c);
  }
  const int rowHeight = DialogUnitsToPixelsY(8);
  Initialize(-rowHeight - 1, m_columns, m_levels ? m_columns * m_levels->GetCount() : 0, widths, headers,
             vkc::TBLS_GRID | vkc::TBLS_HEADERS | vkc::TBLS_SCROLL);
  SetCurSel(0);
}

void CLevelTableCtl::RefreshItems()
{
  SetItemCount(m_levels ? m_columns * m_levels->GetCount() : 0);
  RedrawRows();
}

void CLevelTableCtl::SetLevels(const LevelRecord* levels, int count)
{
  if (!m_levels)
    return;
  m_levels->SetLevels(levels, count);
  RefreshItems();
}

void CLevelTableCtl::DeleteSelectedLevel()
{
  if (!m_levels || m_levels->GetCount() <= 0) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  const int level = m_columns > 0 ? std::max(0, GetCurSel()) / m_columns : 0;
  // A missing selection counts as item 0, and a selection beyond the last row removes the last
  // level.
  m_levels->RemoveLevel(std::min(level, m_levels->GetCount() - 1));
  RefreshItems();
}

void CLevelTableCtl::InsertLevelAtSelection()
{
  if (!m_levels)
    return;
  const int level = m_columns > 0 ? std::max(0, GetCurSel()) / m_columns : 0;
  m_levels->InsertLevel(level);
  RefreshItems();
}

void CLevelTableCtl::DrawItem(HDC hdc, int item, const RECT& rect, UINT state)
{
  if (!m_levels || !m_lines || m_columns <= 0)
    return;
  const int index = item / m_columns;
  // The table can shrink before RefreshItems runs; items left over from the old count are then not
  // painted.
  if (index >= m_levels->GetCount())
    return;
  DrawLevelCell(hdc, rect, (*m_levels)[index], item % m_columns, (state & vkc::TBLIS_SELECTED) != 0,
                (state & vkc::TBLIS_FOCUS) != 0, FillOn(), m_lines, m_fills);
}

void CLevelTableCtl::OnDoubleClick(int item)
{
  if (!m_levels || m_columns <= 0)
    return;
  const bool changed = LevelCellDoubleClick(*m_levels, item, m_columns, FillOn(), GetParent(),
                                            m_useLineTable ? m_lines : nullptr, m_fills, m_editLine, m_editFill);
  // A new value can shift the statistics of other rows, so the owner is told of the edit, then
  // recounts, and only then is the whole grid redrawn. Other edits touch just their own cell,
  // which RedrawItem covers.
  if (changed && item % m_columns == LEVEL_COL_VALUE) {
    if (m_owner) {
      m_owner->OnLevelsEdited();
      m_owner->RecountBandStatistics();
    }
    RefreshItems();
  }
  RedrawItem(item);
  vkc::CTableCtl::OnDoubleClick(item);
}
