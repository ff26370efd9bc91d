/*
 * Puts the library's line and fill editing on property pages. On first display a page saves the
 * record as it was and fills its controls; commands and notifications then go to the editing base
 * class, which says whether to mark the page modified. Leaving the page or pressing OK commits the
 * controls to the record, and OK also compares it with the saved one to get the change mask.
 */
#include "attributes/AttributePages.h"


namespace {

// The tab is named after what the page edits.
void TakeCaption(CPropertyPage* page, const char* caption)
{
  vkc::EnsureLibraryDialogs();
  page->m_strCaption = caption;
}

// The sheet has its own OK and Cancel.
void HideDialogButtons(CWnd* page)
{
  for (int id : {IDOK, IDCANCEL})
    if (CWnd* w = page->GetDlgItem(id)) {
      // Hiding alone is not enough, since a hidden button that is enabled can still be reached by
      // its keyboard shortcut.
      w->EnableWindow(FALSE);
      w->ShowWindow(SW_HIDE);
    }
}

}  // namespace

// --- The line page ---

CLXLinePropPage::CLXLinePropPage() : CPropertyPage(vkc::IDD_VKC_LINE) { TakeCaption(this, "Line"); }

BOOL CLXLinePropPage::OnInitDialog()
{
  // Taken before the controls are filled and not renewed by later commits, so the mask covers
  // every change since the page was first shown.
  m_before = m_line;
  // The ends are edited in a copy, and null m_ends means the objects have none.
  if (m_ends)
    m_endsEdit = *m_ends;
  m_mask = 0;
  CPropertyPage::OnInitDialog();
  InitLineControls(this);
  HideDialogButtons(this);
  SetModified(FALSE);  // filling the controls changed nothing
  return TRUE;
}

BOOL CLXLinePropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL)
    return TRUE;  // the template's own buttons are not the page's
  if (OnLineCommand(this, id, HIWORD(wParam)))
    SetModified();
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CLXLinePropPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  if (!OnLineNotify(this, reinterpret_cast<const NMHDR*>(lParam)))
    return CPropertyPage::OnNotify(wParam, lParam, result);
  SetModified();
  *result = 0;
  return TRUE;
}

BOOL CLXLinePropPage::OnKillActive()
{
  // a width or mark scale out of range keeps the page shown
  if (!CPropertyPage::OnKillActive())
    return FALSE;
  return CommitLine(this) ? TRUE : FALSE;
}

void CLXLinePropPage::OnOK()
{
  // A page that was never shown has no window and no controls to read; its mask and committed flag
  // stay as they are.
  if (!GetSafeHwnd())
    return;
  m_committed = CommitLine(this);
  if (m_committed)
    m_mask = ChangeMask(m_before, m_line, m_ends, &m_endsEdit);
}

// --- The fill page ---

CLXFillPropPage::CLXFillPropPage() : CPropertyPage(vkc::IDD_VKC_FILL) { TakeCaption(this, "Fill"); }

BOOL CLXFillPropPage::OnInitDialog()
{
  m_before = m_fill;
  m_mask = 0;
  CPropertyPage::OnInitDialog();
  InitFillControls(this);
  HideDialogButtons(this);
  SetModified(FALSE);
  return TRUE;
}

BOOL CLXFillPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL)
    return TRUE;
  if (OnFillCommand(this, id, HIWORD(wParam)))
    SetModified();
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CLXFillPropPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  if (!OnFillNotify(this, reinterpret_cast<const NMHDR*>(lParam)))
    return CPropertyPage::OnNotify(wParam, lParam, result);
  SetModified();
  *result = 0;
  return TRUE;
}

BOOL CLXFillPropPage::OnKillActive()
{
  if (!CPropertyPage::OnKillActive())
    return FALSE;
  return CommitFill(this) ? TRUE : FALSE;
}

void CLXFillPropPage::OnOK()
{
  if (!GetSafeHwnd())
    return;
  // If the commit fails, m_mask is not recomputed, so Committed() has to be checked along with it.
  m_committed = CommitFill(this);
  if (m_committed)
    m_mask = ChangeMask(m_before, m_fill);
}
