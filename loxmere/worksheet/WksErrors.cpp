/*
 * Formats a message from an id and printf-style arguments, remembers it for the thread and offers
 * it to the host's callback. The other reporting functions lead to ReportWksErrorV, which gets its
 * text from FormatWksMessageV. The place set by SetWksErrorPlace is shared state that lasts until
 * the next call, so it has to be set before each report.
 */
#include "worksheet/WksErrors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "afx/Wnd.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {
const char* g_file = "";
int g_line = 0;
constexpr int kTextSize = 256;
thread_local int t_lastId = 0;
thread_local std::string t_lastText;
}  // namespace

void ResetLastWksReport()
{
  t_lastId = 0;
  t_lastText.clear();
}
int LastWksReportId() { return t_lastId; }
const char* LastWksReportText() { return t_lastText.c_str(); }

void SetWksErrorPlace(const char* file, int line)
{
  g_file = file ? file : "";
  g_line = line;
}

void FormatWksMessageV(char* buffer, int size, int id, va_list args)
{
  if (!buffer || size < 1)
    return;
  buffer[0] = '\0';
  std::string format;
  // va_arg takes the format off the list here, so vsnprintf below sees only the arguments that
  // follow it.
  if (id == 0 || id == 19049) {
    const char* first = va_arg(args, const char*);
    format = std::string(first ? first : "").substr(0, 255);
  } else {
    const char* entry = LoadStringText(id);
    if (!entry) {
      std::snprintf(buffer, static_cast<size_t>(size), "Unable to load error message %d", id);
      return;
    }
    format = std::string(entry).substr(0, 255);
  }
  std::vsnprintf(buffer, static_cast<size_t>(size), format.c_str(), args);  // cut, always zero-ended
}

void FormatWksMessage(char* buffer, int size, int id, ...)
{
  va_list args;
  va_start(args, id);
  FormatWksMessageV(buffer, size, id, args);
  va_end(args);
}

bool ReportWksErrorV(WORD flags, int id, va_list args)
{
  {
    char text[kTextSize];
    va_list copy;
    // The arguments may be formatted again below, and a va_list that has been read cannot be read
    // again, so each pass uses its own copy.
    va_copy(copy, args);
    FormatWksMessageV(text, sizeof text, id, copy);
    va_end(copy);
    t_lastId = id;
    t_lastText = text;
  }
  const VKCallerInstance* caller = VKGetCallerInstance();
  if (!caller)
    return false;
  int answer = 0;
  if (caller->errorCallback) {
    ErrorRecord rec{};
    rec.flags = flags;
    rec.id = static_cast<short>(id);
    rec.size = kWksModuleNumber;
    rec.style = 1;
    answer = caller->errorCallback(&rec);
    // Answer 1 asks for the full record, sent in a second call with flags such as 0x8001 turned
    // into 0xC001. The text is a local buffer, valid only during that call.
    if (answer == 1) {
      char text[kTextSize];
      va_list copy;
      va_copy(copy, args);
      FormatWksMessageV(text, sizeof text, id, copy);
      va_end(copy);
      rec.instance = g_wks.resourceInstance;
      rec.module = g_wks.applicationName.c_str();
      rec.file = g_file;
      rec.line = g_line;
      rec.text = text;
      rec.helpFile = g_wks.helpFile.empty() ? nullptr : g_wks.helpFile.c_str();
      rec.flags = static_cast<WORD>(flags | WKS_REPORT_TEXT);
      answer = caller->errorCallback(&rec);
    }
  }
  // Answer 3 stops the caller whatever the flags say; with other answers bit 0x8000 decides.
  if (answer == 3)
    return false;
  return (flags & 0x8000) == 0;
}

bool ReportWksError(WORD flags, int id, ...)
{
  va_list args;
  va_start(args, id);
  bool go = ReportWksErrorV(flags, id, args);
  va_end(args);
  return go;
}

bool ReportWksDialogError(CWnd* dialog, int controlId, int id, ...)
{
  if (dialog)
    if (CWnd* control = dialog->GetDlgItem(controlId))
      control->SetFocus();
  va_list args;
  va_start(args, id);
  bool go = ReportWksErrorV(WKS_REPORT_WARNING, id, args);
  va_end(args);
  return go;
}

bool ReportWksSystemError(WORD flags, int systemError)
{
  const char* text = systemError ? std::strerror(systemError) : nullptr;
  if (!text || !*text)
    return false;
  std::string t = text;
  // The system's text goes in as an argument, not as the format, so a percent sign in it is
  // printed as it stands.
  ReportWksError(flags, 19049, "%s", t.c_str());
  return false;
}

bool ReportWksEngineError(HWND sheet)
{
  int code = g_wks.engine.wksGetLastError ? g_wks.engine.wksGetLastError(sheet) : 0;
  if (code == WKSERR_CANCELLED)
    return false;
  ReportWksError(WKS_REPORT_ERROR, 19036, code);
  return false;
}

void* WksFree(void* block)
{
  if (block)
    std::free(block);
  return nullptr;
}
