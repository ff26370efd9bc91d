/*
 * Runs two modal dialogs: a product box filled from fixed texts, and a module list opened from it
 * whose rows can be copied as text. Button clicks reach the handlers through the message maps, and
 * both constructors call EnsureProgramDialogs before their dialog can be shown. The module list
 * keeps its rows in its list control alone: Fill writes them there and RowsText reads them back
 * for the clipboard.
 */
#include "app/AboutBox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "afx/Shell.h"
#include "app/DocumentViewer.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"
#include "win/memory.h"
#include "zadeva/ModuleInfo.h"

IMPLEMENT_DYNAMIC(CAboutDlg, CLXDialog)
IMPLEMENT_DYNAMIC(CSysInfoDlg, CLXDialog)

namespace {
// The build this program reports in its About box and its start-up trace.
const char kBuildDate[] = "Nov 16 2009";
const char kDescription[] = "Thematic mapping and spatial analysis of boundary files and data tables.";
const char kNotice[] = "Copyright Veltmark.  All rights reserved.";
const char kCredits[] =
    "Loxmere\n\n"
    "Mapping, analysis and gridding\n"
    "by the Veltmark development team\n\n"
    "Thanks to everyone who sent us maps, data and reports.";
}  // namespace

const char* AboutCreditsText() { return kCredits; }

CString FormatAboutVersionLine(const char* title)
{
  // A missing or empty string 7090 falls back to the built-in format; a loaded one must take the
  // same five arguments in the same order. With the fallback, the title "Loxmere" gives "Loxmere
  // Version 7.4.2986 - Nov 16 2009".
  const char* format = LoadStringText(7090);
  char line[80];
  std::snprintf(line, sizeof line, format && *format ? format : "%s  Version %u.%u.%u - %s", title ? title : "", 7u,
                4u, 2986u, kBuildDate);
  return CString(line);
}

BEGIN_MESSAGE_MAP(CAboutDlg, CLXDialog)
ON_BN_CLICKED(107, OnLicenseAgreement)
ON_BN_CLICKED(105, OnSystemInfo)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDownMsg)
ON_MESSAGE(WM_RBUTTONUP, OnRButtonUpMsg)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent) : CLXDialog(500, pParent) { EnsureProgramDialogs(); }

BOOL CAboutDlg::OnInitDialog()
{
  if (!CLXDialog::OnInitDialog())
    return FALSE;
  SetDlgItemText(101, FormatAboutVersionLine(g_productTitle ? g_productTitle : "Loxmere"));
  SetDlgItemText(102, kDescription);
  SetDlgItemText(103, kNotice);
  return TRUE;
}

// The file name is appended as it stands, so m_programFolder must already end with a separator.
CString CAboutDlg::LicensePath() { return g_app.m_programFolder + "license.htm"; }

void CAboutDlg::OnLicenseAgreement()
{
  // the desktop's browser, else the program's own window
  OpenProgramDocument(LicensePath(), "License Agreement");
}

void CAboutDlg::OnSystemInfo()
{
  CSysInfoDlg dialog(this);
  dialog.DoModal();
}

LRESULT CAboutDlg::OnRButtonDownMsg(WPARAM, LPARAM) { return Default(); }

LRESULT CAboutDlg::OnRButtonUpMsg(WPARAM, LPARAM lParam)
{
  // Default handling runs first, and its result is returned whether or not the credits were shown.
  const LRESULT result = Default();
  CWnd* icon = GetDlgItem(100);
  if (!icon)
    return result;
  RECT r;
  icon->GetWindowRect(&r);
  // GetWindowRect gives screen coordinates but lParam holds client ones, so the rectangle is
  // converted before the test.
  ScreenToClient(&r);
  // The casts keep the sign: 0xFFFF becomes -1, a point just outside the client area, and not
  // 65535.
  const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
    ShowCredits(this, kCredits, 30);
  return result;
}

// --- System File Information ---------------------------------------------------

BEGIN_MESSAGE_MAP(CSysInfoDlg, CLXDialog)
ON_BN_CLICKED(101, OnAll)
ON_BN_CLICKED(102, OnInDirectory)
ON_BN_CLICKED(103, OnInMemory)
ON_BN_CLICKED(104, OnCopyToClipboard)
END_MESSAGE_MAP()

CSysInfoDlg::CSysInfoDlg(CWnd* pParent) : CLXDialog(568, pParent) { EnsureProgramDialogs(); }

CListCtrl* CSysInfoDlg::List() { return static_cast<CListCtrl*>(GetDlgItem(100)); }

BOOL CSysInfoDlg::OnInitDialog()
{
  if (!CLXDialog::OnInitDialog())
    return FALSE;
  MQInsertColumns(List(), LVCFMT_RIGHT);
  // Checking the button sends no click, so the matching Fill(3) has to be called separately.
  CheckRadioButton(101, 103, 101);
  Fill(3);
  return TRUE;
}

void CSysInfoDlg::Fill(int kind) { MQFillList(List(), kind, MQSizeText::kBytes, true); }

std::string CSysInfoDlg::RowsText()
{
  CListCtrl* list = List();
  std::string text;
  for (int i = 0; i < list->GetItemCount(); ++i) {
    for (int c = 0; c < 4; ++c) {
      if (c)
        text += '\t';
      text += static_cast<const char*>(list->GetItemText(i, c));
    }
    text += "\r\n";
  }
  return text;
}

void CSysInfoDlg::OnCopyToClipboard()
{
  const std::string text = RowsText();
  if (!OpenClipboard(GetSafeHwnd()))
    return;
  EmptyClipboard();
  // The clipboard wants movable memory, and CF_TEXT ends at a zero byte, hence the extra byte.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (block) {
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it must not be freed or written to here.
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}
