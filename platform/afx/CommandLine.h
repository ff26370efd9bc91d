// The class library's command line: the standard switches of a document
// program. A program derives from it and overrides ParseParam for its own
// switches, calling the base for the rest.
#pragma once

#include "afx/CString.h"

class CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };
  CCommandLineInfo() = default;
  virtual ~CCommandLineInfo() = default;

  // One parameter; bFlag when it began with '/' or '-' (given without it).
  // Standard switches, compared without case: pt (print to: file, printer,
  // driver, port follow), p (print), dde, Automation, Embedding,
  // Register / Regserver, Unregister / Unregserver, nologo (no splash).
  // A parameter that is no switch is the file to open (or print).
  virtual void ParseParam(const char* pszParam, bool bFlag, bool bLast);
  // argv[1..argc-1] in turn; '/' or '-' marks a switch.
  void ParseCommandLine(int argc, const char* const* argv);

  bool m_bShowSplash = true;
  bool m_bRunEmbedded = false;
  bool m_bRunAutomated = false;
  int m_nShellCommand = FileNew;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 protected:
  int m_nPrintToParams = 0;  // parameters still owed to a /pt switch
};
