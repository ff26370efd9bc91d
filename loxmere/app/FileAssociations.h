// The file types of the program in the registry store's HKEY_CLASSES_ROOT
// (".vkm", ".vkb" and ".vki" opened as "Loxmere.Map") and the prompt after
// start-up that offers to associate the extensions that are not.
//
// The Linux desktop does not read this store: the prompt keeps the
// program's own record of its file types, which its file opening and the
// shell-command handling share.
#pragma once

#include <vector>

#include "afx/Dialog.h"

constexpr const char kMapProgId[] = "Loxmere.Map";
constexpr const char* kAssociatedExtensions[] = {".vkm", ".vkb", ".vki"};

// The extension's key cannot be opened or read, or its default value is
// not "Loxmere.Map" (without case).
bool ExtensionNeedsAssociation(const char* ext);
std::vector<CString> GetUnassociatedExtensions();

// Dialog 586: the extensions that need association in list box 100 (all
// selected at first), "Do not show this message again" in check box 101.
class CFileAssocDlg : public CDialog {
 public:
  explicit CFileAssocDlg(const std::vector<CString>& extensions, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::vector<CString> m_extensions;
  std::vector<CString> m_selected;  // after OK
  bool m_dontShowAgain = false;     // after OK
};

// Once per run after start-up: unless every extension is associated or the
// "Settings" value DisableAssocDlg is set, hides the splash window and asks.
// Cancel changes nothing. OK: DisableAssocDlg = 1 when ticked; each chosen
// extension's key is deleted and written anew.
void CheckFileAssociations();
// Lets the prompt run again in this run (tests).
void ResetFileAssociationCheck();
