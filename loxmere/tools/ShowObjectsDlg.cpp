/*
 * Lets the user choose which kinds of objects the active layer draws. ShowObjectsCommand copies
 * the layer's kind mask and theme flag into the dialog's public members, OnInitDialog turns them
 * into check boxes, and OnOK reads the boxes back into the members. The command then writes both
 * to the layer, and only when DoModal returns IDOK.
 */
#include "tools/ShowObjectsDlg.h"

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"

IMPLEMENT_DYNAMIC(CShowObjectsDlg, CLXDialog)

namespace {
enum : int {
  IDD_SHOW_OBJECTS = 565,
  IDC_FIRST_KIND = 100,
  IDC_CLEAR_ALL = 120,
  IDC_CHECK_ALL = 121,
  IDC_THEME_OF_HIDDEN = 122,
};
}  // namespace

CShowObjectsDlg::CShowObjectsDlg(CWnd* parent) : CLXDialog(IDD_SHOW_OBJECTS, parent) {}

BOOL CShowObjectsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // Bit k of the mask drives box 100 + k: a mask of 5 (binary 101) checks boxes 100 and 102 and
  // clears the rest.
  for (int k = 0; k < kShowObjectKinds; ++k)
    CheckDlgButton(IDC_FIRST_KIND + k, (m_shownKinds >> k) & 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_THEME_OF_HIDDEN, m_themeOfHidden ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

BOOL CShowObjectsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  // The two buttons change only the boxes. The members stay as they were until OnOK, so Cancel
  // still drops the change.
  if (id == IDC_CLEAR_ALL || id == IDC_CHECK_ALL) {
    const UINT state = id == IDC_CHECK_ALL ? BST_CHECKED : BST_UNCHECKED;
    for (int k = 0; k < kShowObjectKinds; ++k) CheckDlgButton(IDC_FIRST_KIND + k, state);
    CheckDlgButton(IDC_THEME_OF_HIDDEN, state);
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CShowObjectsDlg::OnOK()
{
  for (int k = 0; k < kShowObjectKinds; ++k) {
    const bool on = IsDlgButtonChecked(IDC_FIRST_KIND + k) == BST_CHECKED;
    if (on)
      m_shownKinds |= 1u << k;
    else
      m_shownKinds &= ~(1u << k);
    // The setting is addressed as an offset from DS_swArea, so the settings must stay in the same
    // order as the kind bits.
    SetDefSetInt(DS_swArea + k, on ? 1 : 0);
  }
  m_themeOfHidden = IsDlgButtonChecked(IDC_THEME_OF_HIDDEN) == BST_CHECKED;
  CLXDialog::OnOK();
}

bool ShowObjectsCommand(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list) return false;
  CShowObjectsDlg dlg;
  dlg.m_shownKinds = list->m_showKinds;
  dlg.m_themeOfHidden = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  if (dlg.DoModal() != IDOK) return false;
  // The objects of the kinds hidden now are hidden (and deselected) too,
  // as one step the user can undo; the layer's map type is drawn again with
  // the theme of hidden objects as chosen.
  layer->m_flags = static_cast<WORD>(dlg.m_themeOfHidden ? layer->m_flags | PLF_THEME_OF_HIDDEN
                                                         : layer->m_flags & ~PLF_THEME_OF_HIDDEN);
  list->SetShownKinds(dlg.m_shownKinds);
  return true;
}
