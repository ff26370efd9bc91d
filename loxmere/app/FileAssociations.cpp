/*
 * Finds which of the program's extensions do not lead to kMapProgId in HKEY_CLASSES_ROOT and
 * offers to register them. CheckFileAssociations passes the list to the dialog, whose OnOK leaves
 * the choices in members that are read once DoModal returns, and then rewrites the registry.
 */
#include "app/FileAssociations.h"

#include <strings.h>

#include "app/ProgramStartup.h"
#include "app/SplashWindow.h"
#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"
#include "win/registry.h"

namespace {
bool g_checked = false;

void SetDefaultValue(const char* subKey, const char* value)
{
  RegSetValueA(HKEY_CLASSES_ROOT, subKey, REG_SZ, value, DWORD(strlen(value)));
}
}  // namespace

bool ExtensionNeedsAssociation(const char* ext)
{
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ext, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return true;
  // Zeroed first because a registry string may come back without its terminating zero. A value
  // longer than 256 bytes makes the query fail, so the extension counts as not associated.
  char value[256] = {0};
  DWORD size = sizeof value;
  DWORD type = 0;
  LONG r = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return true;
  return strcasecmp(value, kMapProgId) != 0;
}

std::vector<CString> GetUnassociatedExtensions()
{
  std::vector<CString> list;
  for (const char* ext : kAssociatedExtensions)
    if (ExtensionNeedsAssociation(ext))
      list.emplace_back(ext);
  return list;
}

CFileAssocDlg::CFileAssocDlg(const std::vector<CString>& extensions, CWnd* pParent)
    : CDialog(586, pParent), m_extensions(extensions)
{
  EnsureProgramDialogs();
}

BOOL CFileAssocDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (auto* list = static_cast<CListBox*>(GetDlgItem(100))) {
    for (const CString& ext : m_extensions)
      list->AddString(ext);
    // Index -1 addresses every entry of a multiple-selection list box.
    list->SetSel(-1, TRUE);
  }
  CheckDlgButton(101, 0);
  return TRUE;
}

void CFileAssocDlg::OnOK()
{
  m_selected.clear();
  if (auto* list = static_cast<CListBox*>(GetDlgItem(100)))
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetSel(i) > 0) {
        CString text;
        list->GetText(i, text);
        m_selected.push_back(text);
      }
  m_dontShowAgain = IsDlgButtonChecked(101) != 0;
  CDialog::OnOK();
}

void ResetFileAssociationCheck() { g_checked = false; }

void CheckFileAssociations()
{
  if (g_checked)
    return;
  // Set before the question, so a cancelled prompt does not return in the same run.
  g_checked = true;
  std::vector<CString> needed = GetUnassociatedExtensions();
  if (needed.empty() || g_app.GetVersionedProfileInt("Settings", "DisableAssocDlg", 0) != 0)
    return;
  if (CSplashWnd::GetSplash())
    CSplashWnd::HideSplash();
  CFileAssocDlg dlg(needed, AfxGetMainWnd());
  if (dlg.DoModal() != IDOK)
    return;
  // The tick counts only with OK, since OnOK is what copies it from the check box.
  if (dlg.m_dontShowAgain)
    g_app.WriteVersionedProfileInt("Settings", "DisableAssocDlg", 1);
  for (const CString& ext : dlg.m_selected) {
    // The delete takes the extension's subkeys too. Afterwards .vkm goes through
    // RegisterShellFileTypes, while .vkb and .vki only get their default value set.
    SHDeleteKeyA(HKEY_CLASSES_ROOT, ext);
    if (strcasecmp(ext, ".vkm") == 0)
      RegisterShellFileTypes(true);
    else
      SetDefaultValue(ext, kMapProgId);
  }
}
