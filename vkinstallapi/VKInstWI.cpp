/*
 * Gives the custom actions checked access to an installer session and turns their failures into
 * message boxes. A VKInstWI holds the package database open for its lifetime, and its calls for
 * properties, folders, rows and registry values throw a VKInstException with an error code when
 * they fail. The reporters lay that exception out as text and pass it through ShowWarningBox to
 * ShowBox, which hands it to the session. Property, folder and row texts are read into fixed
 * buffers, so a value that is too long raises an error instead of arriving cut.
 */
#include "vkinstallapi/VKInstWI.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win/files.h"

namespace {
constexpr char kModule[] = "VKInstallAPI";

std::string Trim(const std::string& s)
{
  const char* blanks = " \r\n\t";
  const size_t a = s.find_first_not_of(blanks);
  // Text of blanks alone ends here, so below a last non-blank must exist and the length is at
  // least 1.
  if (a == std::string::npos)
    return std::string();
  const size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

// Prints into a buffer that doubles from 256 until the text fits or the limit is reached. Limits
// should be 256 times a power of two, as doubling would overshoot others. With a limit of 512, 600
// characters fail at 256, stop at 512 and come back as 511.
std::string VFormat(size_t limit, const char* format, va_list args)
{
  std::vector<char> buffer(256);
  for (;;) {
    // vsnprintf uses up the list it is given, so each round prints from a fresh copy and args
    // stays usable for the next.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (n < 0)
      return std::string();
    // n leaves out the terminating null: a text of exactly 256 characters does not fit 256 and
    // takes another round. The min applies when the text was cut at the limit.
    if (static_cast<size_t>(n) < buffer.size() || buffer.size() >= limit)
      return std::string(buffer.data(), std::min(static_cast<size_t>(n), buffer.size() - 1));
    buffer.resize(buffer.size() * 2);
  }
}

const char kReportFormat[] = "%s\nFunction: %s\nError code: %d\nModule: %s\nFile: %s, Line %d";
const char kReportCaption[] = "VKInstallAPI Error";
}  // namespace

// --- Exception ----------------------------------------------------------------------

VKInstException::VKInstException(const char* f, int l, int c, bool takeLastError)
    : code(takeLastError ? static_cast<int>(GetLastError()) : c), line(l), module(kModule), file(f ? f : "")
{
  // Members are set in the order of their declaration, code first, so the last error is read
  // before building the strings could change it.
  description = SystemErrorText(code);
}

VKInstException::VKInstException(const char* f, int l, int c, const std::string& text)
    : code(c), line(l), module(kModule), file(f ? f : ""), description(text)
{
}

// --- Texts ----------------------------------------------------------------------------

std::string SystemErrorText(int code)
{
  char buffer[1024] = {};
  // Without IGNORE_INSERTS, a system text holding a placeholder such as %1 would look for
  // arguments that are not passed.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  const std::string text = n ? Trim(std::string(buffer, n)) : std::string();
  return text.empty() ? FormatText("error %d", code) : text;
}

std::string LastErrorText() { return SystemErrorText(static_cast<int>(GetLastError())); }

std::string FormatText(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string s = VFormat(8192, format, args);
  va_end(args);
  return s;
}

std::string LastPathComponent(const std::string& path)
{
  // The cut comes before the separator is dropped, and only one is dropped: "/opt/maps//" becomes
  // "/opt/maps/", whose last component is "".
  std::string p = path.substr(0, 255);
  if (!p.empty() && (p.back() == '/' || p.back() == '\\'))
    p.pop_back();
  const size_t at = p.find_last_of("/\\");
  return at == std::string::npos ? std::string() : p.substr(at + 1);
}

namespace {
// The session is looked up only to decide on the beep; a handle without one still beeps. If the
// message call does not succeed, the text goes to the error stream, so it is not lost.
void ShowBox(MSIHANDLE install, const char* caption, std::string text, bool beep)
{
  if (text.size() > 511)
    text.resize(511);
  lxinst::Session* session = lxinst::Session::FromHandle(install);
  if (beep && (!session || !session->IsQuiet()))
    MessageBeep(MB_OK);
  if (MsiSessionMessageA(install, caption, text.c_str()) != MSI_ERROR_SUCCESS)
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text.c_str());
}
}  // namespace

void ShowWarningBox(MSIHANDLE install, const char* caption, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = VFormat(512, format, args);
  va_end(args);
  ShowBox(install, caption, std::move(text), true);
}

void ShowSilentWarningBox(MSIHANDLE install, const char* caption, const std::string& text)
{
  ShowBox(install, caption, text, false);
}

std::string InstExceptionText(const VKInstException& e, const char* function)
{
  return FormatText(kReportFormat, e.description.c_str(), function, e.code, e.module.c_str(), e.file.c_str(),
                    e.line);
}

// A standard exception carries neither code nor place, so the report shows -1 and this function's
// own file and line, not where it was thrown.
std::string StdExceptionText(const std::exception& e, const char* function)
{
  return FormatText(kReportFormat, e.what(), function, -1, kModule, __FILE__, __LINE__);
}

std::string UnknownExceptionText(const char* function)
{
  return FormatText(kReportFormat, "Unknown error", function, -1, kModule, __FILE__, __LINE__);
}

void ReportInstException(MSIHANDLE install, const VKInstException& e, const char* function)
{
  // The finished text goes in as an argument, not as the format: a percent sign in a description
  // would otherwise be read as a conversion.
  ShowWarningBox(install, kReportCaption, "%s", InstExceptionText(e, function).c_str());
}

void ReportStdException(MSIHANDLE install, const std::exception& e, const char* function)
{
  ShowWarningBox(install, kReportCaption, "%s", StdExceptionText(e, function).c_str());
}

void ReportUnknownException(MSIHANDLE install, const char* function)
{
  ShowWarningBox(install, kReportCaption, "%s", UnknownExceptionText(function).c_str());
}

// --- Registry key holder -----------------------------------------------------------

RegKeyHolder::~RegKeyHolder()
{
  if (m_key)
    RegCloseKey(m_key);
}

// Hands the key to the caller, who must then close it; the destructor finds null and leaves it
// alone.
HKEY RegKeyHolder::Release()
{
  HKEY k = m_key;
  m_key = nullptr;
  return k;
}

// --- Session access ----------------------------------------------------------------

VKInstWI::VKInstWI(MSIHANDLE install)
{
  // A throw from here skips the destructor, which is harmless because no database handle has been
  // obtained by then.
  m_database = MsiGetActiveDatabase(install);
  if (!m_database)
    VKINST_THROW(ERROR_INVALID_HANDLE);
  m_install = install;
  // the driver may have written the store since this library last read it
  lxwin::RegistryReset();
}

// Closes only the database handle, which this object opened; the session handle belongs to the
// caller.
VKInstWI::~VKInstWI()
{
  if (m_database)
    MsiCloseHandle(m_database);
  m_database = 0;
  m_install = 0;
}

std::string VKInstWI::GetProperty(const char* name)
{
  // Room for 255 characters and the terminating null; the call's result is checked before the
  // buffer is used.
  char value[256];
  DWORD size = sizeof value;
  const UINT r = MsiGetPropertyA(m_install, name, value, &size);
  if (r != MSI_ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
  return value;
}

void VKInstWI::SetProperty(const char* name, const std::string& value)
{
  const UINT r = MsiSetPropertyA(m_install, name, value.c_str());
  if (r != MSI_ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
}

std::string VKInstWI::GetTargetPath(const char* directory)
{
  char value[256];
  DWORD size = sizeof value;
  const UINT r = MsiGetTargetPathA(m_install, directory, value, &size);
  if (r != MSI_ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
  return value;
}

std::string VKInstWI::GetFolderPath(int csidl)
{
  char path[MAX_PATH];
  // SHGFP_TYPE_CURRENT asks for the folder's present location, not its default one.
  if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
    throw VKInstException(__FILE__, __LINE__, static_cast<int>(GetLastError()), FormatText("Can't get CSIDL ID %d", csidl));
  return path;
}

std::string VKInstWI::QueryValue(const char* table, const char* keyColumn, const std::string& keyValue,
                                 const char* resultColumn)
{
  // names in grave accents, the value in single quotes with its quotes
  // doubled: the value is one value whatever it holds
  std::string value;
  for (char c : keyValue) {
    value += c;
    if (c == '\'')
      value += '\'';
  }
  // The key loxmere' -- ends up as 'loxmere'' --', a single literal. Table and column names are
  // inserted unchanged, so they must be plain identifiers.
  const std::string query = std::string("SELECT `") + resultColumn + "` FROM `" + table + "` WHERE `" + table +
                            "`.`" + keyColumn + "`='" + value + "'";
  MSIHANDLE view = 0;
  UINT r = MsiDatabaseOpenViewA(m_database, query.c_str(), &view);
  if (r != MSI_ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
  r = MsiViewExecute(view, 0);
  if (r != MSI_ERROR_SUCCESS) {
    MsiCloseHandle(view);
    VKINST_THROW(static_cast<int>(r));
  }
  MSIHANDLE record = 0;
  // Only the first row is fetched. An empty result is a failure here too, so callers must expect
  // the exception when a key may be missing.
  r = MsiViewFetch(view, &record);
  if (r != MSI_ERROR_SUCCESS) {
    MsiCloseHandle(view);
    VKINST_THROW(static_cast<int>(r));
  }
  char text[256];
  DWORD size = sizeof text;
  r = MsiRecordGetStringA(record, 1, text, &size);
  // Both handles are closed before the result is checked, so a throw leaks neither.
  MsiCloseHandle(record);
  MsiCloseHandle(view);
  if (r != MSI_ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
  return text;
}

DWORD VKInstWI::ReadRegistryDword(HKEY root, const std::string& subKey, const char* name)
{
  RegKeyHolder key;
  LONG r = RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, key.Out());
  if (r != ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
  DWORD type = 0, value = 0, size = sizeof value;
  r = RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (r != ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
  // A size check would not do: the string "1" takes 2 bytes with its null, fits the 4-byte buffer
  // and reads without error.
  if (type != REG_DWORD)
    VKINST_THROW(ERROR_INVALID_DATA);
  return value;
}

void VKInstWI::WriteRegistryDword(HKEY root, const std::string& subKey, const char* name, DWORD value)
{
  RegKeyHolder key;
  // Any failure to open leads to the create call, so the error finally thrown is that of creating
  // the key, not of opening it.
  LONG r = RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, key.Out());
  if (r != ERROR_SUCCESS) {
    DWORD disposition = 0;
    r = RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.Out(), &disposition);
    if (r != ERROR_SUCCESS)
      VKINST_THROW(static_cast<int>(r));
  }
  r = RegSetValueExA(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  if (r != ERROR_SUCCESS)
    VKINST_THROW(static_cast<int>(r));
}
