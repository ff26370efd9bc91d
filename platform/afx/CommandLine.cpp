/*
 * Turns the program's arguments into the fields of CCommandLineInfo. ParseCommandLine strips the
 * switch mark and passes each argument to the virtual ParseParam, which carries state from one
 * call to the next, so the arguments must arrive in order.
 */
#include "afx/CommandLine.h"

#include <strings.h>

void CCommandLineInfo::ParseParam(const char* p, bool bFlag, bool) {
  if (!p) return;
  if (bFlag) {
    if (strcasecmp(p, "pt") == 0) {
      m_nShellCommand = FilePrintTo;
      m_nPrintToParams = 4;
    } else if (strcasecmp(p, "p") == 0) {
      // A p that follows pt does not weaken it to a plain print.
      if (m_nShellCommand != FilePrintTo) m_nShellCommand = FilePrint;
    } else if (strcasecmp(p, "dde") == 0) {
      m_nShellCommand = FileDDE;
    } else if (strcasecmp(p, "Automation") == 0) {
      m_bRunAutomated = true;
      m_bShowSplash = false;
    } else if (strcasecmp(p, "Embedding") == 0) {
      m_bRunEmbedded = true;
      m_bShowSplash = false;
    } else if (strcasecmp(p, "Register") == 0 || strcasecmp(p, "Regserver") == 0) {
      m_nShellCommand = AppRegister;
    } else if (strcasecmp(p, "Unregister") == 0 || strcasecmp(p, "Unregserver") == 0) {
      m_nShellCommand = AppUnregister;
    } else if (strcasecmp(p, "nologo") == 0) {
      m_bShowSplash = false;
    }
    return;
  }
  if (m_nPrintToParams > 0) {
    // The counter runs from 4 down to 1, so the index 4 - m_nPrintToParams goes from 0, the file,
    // to 3, the port.
    CString* slots[4] = {&m_strFileName, &m_strPrinterName, &m_strDriverName, &m_strPortName};
    *slots[4 - m_nPrintToParams] = p;
    --m_nPrintToParams;
    return;
  }
  if (m_strFileName.IsEmpty()) m_strFileName = p;
  if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
}

void CCommandLineInfo::ParseCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    bool flag = a[0] == '-' || a[0] == '/';
    ParseParam(flag ? a + 1 : a, flag, i == argc - 1);
  }
}
