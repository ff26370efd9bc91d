// The program's command line.
//
// Switches begin with '/' or '-' and compare without case:
//   /set<file> or /set <file>   settings file used instead of map.set (".set"
//                               is added when the name has no extension)
//   /Report                     all message levels with module, file and
//                               line, and the report window
//   /l...                       any switch beginning with l: all levels into
//                               the message log, no dialogs
//   /RegServer                  register the automation server and exit
// plus the standard switches of a document program (Embedding, Automation,
// Register/Unregister/Unregserver, dde, p <file>, pt <file> <printer> ...).
// A parameter that is not a switch is the document to open or print. As '/'
// also begins every absolute path, a parameter beginning with '/' is a switch
// only when it names nothing that exists and holds no further '/' (or when it
// begins with /set, whose file name may be a path).
#pragma once

#include <vector>

#include "afx/CString.h"

class CMapCommandLineInfo {
 public:
  enum ShellCommand {
    FileNew,
    FileOpen,
    FilePrint,
    FilePrintTo,
    FileDDE,
    AppRegister,
    AppUnregister,
    FileNothing = -1
  };

  CMapCommandLineInfo() = default;
  virtual ~CMapCommandLineInfo() = default;

  // One parameter (without its switch mark when isFlag).
  virtual void ParseParam(const char* param, bool isFlag, bool isLast);
  // Every parameter of argv[1..argc-1] in turn.
  void ParseCommandLine(int argc, const char* const* argv);
  // Whether a parameter is a switch (begins with a switch mark, see above).
  static bool IsSwitch(const char* param);

  // Makes a relative document name (the file to open or print) a full path
  // against folder, the folder the program was started in; an absolute name
  // stays, "." and ".." are taken out.
  void ResolveFileName(const char* folder);

  // The settings file as it is opened: the given name with ".set" added when
  // it has no extension; empty when no name was given.
  CString GetSettingsFilePath() const;

  // The program's own switches
  bool m_bLogAll = false;
  bool m_bReport = false;
  bool m_bSettingsFileGiven = false;
  bool m_bRegisterServer = false;
  CString m_strSettingsFile;

  // The standard switches
  bool m_bShowSplash = true;
  bool m_bRunEmbedded = false;
  bool m_bRunAutomated = false;
  ShellCommand m_nShellCommand = FileNew;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 protected:
  // The standard part of the parser.
  void ParseStandardParam(const char* param, bool isFlag, bool isLast);
  void ParseStandardFlag(const char* flag);
  void ParseStandardNotFlag(const char* param);
  void ParseStandardLast(bool isLast);
};
