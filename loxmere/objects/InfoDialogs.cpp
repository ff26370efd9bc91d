/*
 * Shows an object's information text in a modal dialog; the text is fetched once, before the
 * dialog opens, and kept in the dialog until its controls exist.
 */
#include "objects/InfoDialogs.h"

#include "objects/DL_Bitmap.h"
#include "objects/DL_Metafile.h"
#include "shell/DialogHelpers.h"

CObjectInfoDlg::CObjectInfoDlg(UINT templateId, const CString& text, CWnd* parent)
    : CLXDialog(templateId, parent), m_text(text)
{
  EnsureProgramDialogs();
}

BOOL CObjectInfoDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // The controls exist only from this point on, so the constructor cannot fill the box itself.
  SetDlgItemText(100, m_text);
  return TRUE;
}

void DL_Bitmap::EditProperties()
{
  CObjectInfoDlg dlg(IDD_BITMAP_INFO, GetInfoText());
  dlg.DoModal();
}

void DL_Metafile::EditProperties()
{
  CObjectInfoDlg dlg(IDD_METAFILE_INFO, GetInfoText());
  dlg.DoModal();
}
