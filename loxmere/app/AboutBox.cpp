#include "app/AboutBox.h"

#include <cstdio>
#include <sys/stat.h>

#include "afx/Shell.h"
#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "core/StringTable.h"

IMPLEMENT_DYNAMIC(CAboutDlg, CLXDialog)

namespace {
// The build this program reports in its About box and its start-up trace.
const char kBuildDate[] = "Nov 16 2009";
const char kDescription[] = "Thematic mapping and spatial analysis of boundary files and data tables.";
const char kNotice[] = "Copyright Veltmark.  All rights reserved.";
}  // namespace

CString FormatAboutVersionLine(const char* title)
{
  const char* format = LoadStringText(7090);
  char line[80];
  std::snprintf(line, sizeof line, format && *format ? format : "%s  Version %u.%u.%u - %s", title ? title : "", 7u,
                4u, 2986u, kBuildDate);
  return CString(line);
}

BEGIN_MESSAGE_MAP(CAboutDlg, CLXDialog)
ON_BN_CLICKED(107, OnLicenseAgreement)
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

CString CAboutDlg::LicensePath() { return g_app.m_programFolder + "license.htm"; }

void CAboutDlg::OnLicenseAgreement()
{
  CString path = LicensePath();
  struct stat st;
  if (stat(path, &st) != 0 || AfxShellOpenFile(path) <= 32) {
    SET_ERRLOC();
    ReportError(5015, static_cast<const char*>(path));
  }
}
