/*
 * Edits a line and a fill in one sheet whose pages hold working records. The style tables and
 * values are loaded before the sheet runs; after OK, each page's mask selects the fields merged
 * into the caller's record and is reported back.
 */
#include "attributes/LineFillDlg.h"

#include "attributes/AttributeEdits.h"
#include "shell/AttribSettings.h"

CLineFillDlg::CLineFillDlg(CWnd* parent) : CPropertySheet("Line And Fill Properties", parent)
{
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  AddPage(&m_linePage);
  AddPage(&m_fillPage);
}

bool EditLineAndFillAttributes(LINEBUNDLE* line, WORD* lineMask, FILLBUNDLE* fill, WORD* fillMask)
{
  // Cleared before the first return, so a missing record or Cancel reports no change.
  if (lineMask)
    *lineMask = 0;
  if (fillMask)
    *fillMask = 0;
  if (!line || !fill)
    return false;
  const CurrentStyleTables tables = GetCurrentStyleTables();
  CLineFillDlg dlg;
  dlg.m_linePage.m_table = tables.lineStyles;
  // Only colour, style and width are taken into the page's line.
  vkc::InitLineBundle(&dlg.m_linePage.m_line, line->color, line->style, line->width);
  dlg.m_fillPage.m_table = tables.fillPatterns;
  dlg.m_fillPage.m_fill = *fill;
  if (dlg.DoModal() != IDOK)
    return false;
  if (const WORD mask = dlg.m_linePage.m_mask) {
    vkc::ModifyLineBundle(line, WORD(mask & (vkc::LB_COLOR | vkc::LB_STYLE | vkc::LB_WIDTH)),
                          &dlg.m_linePage.m_line);
    if (lineMask)
      *lineMask = mask;
  }
  if (const WORD mask = dlg.m_fillPage.m_mask) {
    vkc::ModifyFillBundle(fill, mask, &dlg.m_fillPage.m_fill);
    if (fillMask)
      *fillMask = mask;
  }
  return true;
}
