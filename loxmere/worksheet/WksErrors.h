// Reporting of the worksheet library: every message goes as an error record
// to the error callback of the host's caller instance (the general
// library's two-call protocol). The caller names its source file and line
// first (WKS_PLACE).
#pragma once

#include <cstdarg>

#include "win/types.h"

class CWnd;

// The failing place read by the reporter.
void SetWksErrorPlace(const char* file, int line);
#define WKS_PLACE(file) SetWksErrorPlace(file, __LINE__)

// Flags of the library's reports
enum : WORD { WKS_REPORT_ERROR = 0x8001, WKS_REPORT_WARNING = 0x8002, WKS_REPORT_TEXT = 0x4000 };
constexpr WORD kWksModuleNumber = 57;

// Reports and answers whether the caller may go on (false for the
// library's own flags, which hold 0x8000).
bool ReportWksError(WORD flags, int id, ...);
bool ReportWksErrorV(WORD flags, int id, va_list args);
// The last message reported on this thread (id 0 and an empty text when
// none since the reset): what a script is told when a call fails.
void ResetLastWksReport();
int LastWksReportId();
const char* LastWksReportText();
// Gives the focus to the dialog's control, then reports as a warning.
bool ReportWksDialogError(CWnd* dialog, int controlId, int id, ...);
// The system's text of an error code as message 19049; nothing without a text.
bool ReportWksSystemError(WORD flags, int systemError);
// The engine's last error of the sheet as 19036; code 8 (cancelled) is silent.
bool ReportWksEngineError(HWND sheet);
// The text of a message into buffer (cut to size, always zero-ended). Ids 0
// and 19049: the first argument is the format.
void FormatWksMessage(char* buffer, int size, int id, ...);
void FormatWksMessageV(char* buffer, int size, int id, va_list args);
// Frees a block of the library's plain allocator; null.
void* WksFree(void* block);
