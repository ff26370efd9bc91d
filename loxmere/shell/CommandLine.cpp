/*
 * Sorts the command-line parameters into switches and names and leaves the result in the public
 * fields. ParseCommandLine passes each parameter to ParseParam, which handles the program's own
 * switches and then hands on to the standard parser. What earlier parameters left in the fields
 * decides how a later name is read, so the order on the command line matters. ResolveFileName and
 * GetSettingsFilePath work on the finished result.
 */
#include "shell/CommandLine.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "base/Utilities.h"

namespace {

bool Is(const char* a, const char* b) { return ::strcasecmp(a, b) == 0; }

}  // namespace

bool CMapCommandLineInfo::IsSwitch(const char* param)
{
  // A lone "/" or "-" is no switch, as nothing follows the mark.
  if (!param || (param[0] != '/' && param[0] != '-') || param[1] == 0)
    return false;
  // A document whose name begins with '-' therefore has to be given as "./-name".
  if (param[0] == '-')
    return true;
  // '/' also begins every absolute path: such a parameter is a switch only
  // when it is not a path, that is when it names nothing that exists and has
  // no further '/' (a settings file joined to /set may have some).
  if (::strncasecmp(param + 1, "set", 3) == 0)
    return true;
  struct stat st;
  if (::stat(param, &st) == 0)
    return false;
  // "/p" is a switch unless a file of that name exists in the root folder, while "/maps/a" counts
  // as a name even when it is missing.
  return std::strchr(param + 1, '/') == nullptr;
}

void CMapCommandLineInfo::ParseCommandLine(int argc, const char* const* argv)
{
  for (int i = 1; i < argc; ++i) {
    const char* param = argv[i] ? argv[i] : "";
    bool isFlag = IsSwitch(param);
    ParseParam(isFlag ? param + 1 : param, isFlag, i == argc - 1);
  }
  // The loop made no call with isLast set, so the closing step is run here.
  if (argc <= 1)
    ParseStandardLast(true);
}

void CMapCommandLineInfo::ParseParam(const char* param, bool isFlag, bool isLast)
{
  if (!param)
    param = "";
  if (isFlag) {
    if (::strncasecmp(param, "set", 3) == 0) {
      m_bSettingsFileGiven = true;
      param += 3;  // the rest (possibly empty) goes on to the standard parser
      if (*param)
        m_strSettingsFile = param;
    } else if (Is(param, "Report")) {
      m_bReport = true;
    } else if (param[0] == 'l' || param[0] == 'L') {
      m_bLogAll = true;
    } else if (Is(param, "RegServer")) {
      // The standard parser matches this switch as well, without case, and sets AppRegister in
      // addition.
      m_bRegisterServer = true;
    }
    ParseStandardParam(param, isFlag, isLast);
  } else if (m_bSettingsFileGiven && m_strSettingsFile.IsEmpty()) {
    // After a bare /set the next name is the settings file and not the document. The closing step
    // still has to run, because a document given before /set may have to turn FileNew into
    // FileOpen.
    m_strSettingsFile = param;
    ParseStandardLast(isLast);
  } else {
    ParseStandardParam(param, isFlag, isLast);
  }
  // This test has to follow the standard parser, which is what sets AppUnregister.
  if (isLast && (m_bRegisterServer || m_nShellCommand == AppUnregister))
    m_bShowSplash = false;
}

void CMapCommandLineInfo::ResolveFileName(const char* folder)
{
  if (m_strFileName.IsEmpty() || !folder || !*folder)
    return;
  const std::filesystem::path name(static_cast<const char*>(m_strFileName));
  if (name.is_absolute())
    return;
  // The name is normalised as text only, without looking at the disk: "maps/../a.map" in "/home"
  // becomes "/home/a.map".
  m_strFileName = (std::filesystem::path(folder) / name).lexically_normal().string().c_str();
}

CString CMapCommandLineInfo::GetSettingsFilePath() const
{
  CString path = m_strSettingsFile;
  SetExtension(path, ".set", false);
  return path;
}

// ---------------------------------------------------------------------------
// The standard switches

void CMapCommandLineInfo::ParseStandardParam(const char* param, bool isFlag, bool isLast)
{
  if (isFlag)
    ParseStandardFlag(param);
  else
    ParseStandardNotFlag(param);
  ParseStandardLast(isLast);
}

void CMapCommandLineInfo::ParseStandardFlag(const char* flag)
{
  if (Is(flag, "pt"))
    m_nShellCommand = FilePrintTo;
  else if (Is(flag, "p"))
    m_nShellCommand = FilePrint;
  else if (Is(flag, "Register") || Is(flag, "Regserver"))
    m_nShellCommand = AppRegister;
  else if (Is(flag, "Unregister") || Is(flag, "Unregserver"))
    m_nShellCommand = AppUnregister;
  else if (Is(flag, "dde"))
    m_nShellCommand = FileDDE;
  else if (Is(flag, "Embedding")) {
    m_bRunEmbedded = true;
    m_bShowSplash = false;
  } else if (Is(flag, "Automation")) {
    m_bRunAutomated = true;
    m_bShowSplash = false;
  }
}

void CMapCommandLineInfo::ParseStandardNotFlag(const char* param)
{
  // Names fill the fields in the order file, printer, driver, port, and the last three only if pt
  // came before them. A name that finds no free field is dropped.
  if (m_strFileName.IsEmpty())
    m_strFileName = param;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
    m_strPrinterName = param;
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
    m_strDriverName = param;
  else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
    m_strPortName = param;
}

void CMapCommandLineInfo::ParseStandardLast(bool isLast)
{
  // Only FileNew changes, so a print or register command given along with a file name stays as it
  // is.
  if (isLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
    m_nShellCommand = FileOpen;
}
