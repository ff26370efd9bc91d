// Message reporting: every error, warning, question, technical-support note
// and diagnostic trace of the program goes through the reporters below. A
// message is a string-table id formatted with printf arguments; the routing
// word g_errFlags decides where it goes (dialog, beep, message log, debugger
// output, report window, automation error information).
//
// The caller stores its location first:
//
//     SET_ERRLOC(); ThrowError(-1);          // -1 is 5000 "Internal Error"
//     SET_ERRLOC(); ReportError(5015, "map.ini");
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "win/win.h"

class CException;

// ---------------------------------------------------------------------------
// Globals

// Routing flags (ERRF_ bits below); 146 until start-up reads map.ini.
extern uint32_t g_errFlags;
// Cleared by "Suppress further messages within this operation"; set again when
// the application's message loop handles its next message.
extern unsigned char g_messagesEnabled;
// Set while an automation client drives the program: questions are answered
// without asking and warnings are skipped.
extern unsigned char g_nonInteractive;
// Location of the caller, stored immediately before each report. One pair per
// thread, so that a report from a drawing thread carries its own location.
extern thread_local const char* g_errFile;
extern thread_local int g_errLine;
// The application title: module name of every message, first part of every
// caption.
extern const char* g_productTitle;

#define SET_ERRLOC() (g_errFile = __FILE__, g_errLine = __LINE__)

// g_errFlags bits
enum : uint32_t {
    ERRF_LEVEL_MASK = 0x0000F,    // highest level handled
    ERRF_DIALOG = 0x00010,        // show the message dialog
    ERRF_DEBUGGER = 0x00020,      // write to the debugger output
    ERRF_LOG = 0x00040,           // append to the message log
    ERRF_BEEP = 0x00080,          // beep before showing
    ERRF_LOCATION = 0x00100,      // append module, file and line
    ERRF_ASK_OKCANCEL = 0x00400,  // the next level-2 question offers OK / Cancel
    ERRF_AUTOMATION = 0x00800,    // an automation call is running
    ERRF_AUTO_ERROR_SET = 0x01000,// error information already set in this call
    ERRF_AUTO_NO_THROW = 0x02000, // after setting error information, do not throw
    ERRF_REPORT_WINDOW = 0x04000, // append to the report window
    ERRF_ASK_KEEPBREAK = 0x08000, // the next level-2 question offers Keep / Break
    ERRF_ASK_YESNO = 0x10000,     // the next level-2 question offers Yes / No
};

// Message levels
enum { MSGLEVEL_ERROR = 1, MSGLEVEL_WARNING = 2, MSGLEVEL_TECHSUPPORT = 3, MSGLEVEL_DIAGNOSTIC = 4 };

// ---------------------------------------------------------------------------
// The record the dispatcher receives (also from the maker's libraries, which
// get DispatchErrorRecord as their error callback). Fields in this order.
struct ErrorRecord {
    WORD flags;            // ERREC_ bits below
    short id;              // string-table id, also the help context
    WORD size;             // 0 from the program's reporters; not read
    WORD style;            // 1 from the program's reporters; other values make a
                           // level-2 message without button bits offer OK/Cancel
    HMODULE instance;      // reporting module; not read
    const char* module;    // for "Module "
    const char* file;      // for "File "
    int32_t line;          // for "Line "
    const char* text;      // the formatted message
    const char* helpFile;  // help file of the reporting module, null for ours
};

enum : WORD {
    ERREC_LEVEL_MASK = 0x000F,
    ERREC_LOCATION = 0x2000,  // add module, file and line
    ERREC_COMPLETE = 0x4000,  // without it the record is a probe
    ERREC_INFO_ONLY = 0x8000, // no question buttons
};

// Dispatcher results
enum { DISPATCH_WOULD_HANDLE = 1, DISPATCH_DONE = 2, DISPATCH_SECOND_BUTTON = 3 };

// Builds the record for (flags, id, arguments) and dispatches it: 1, 2 or 3.
// Id 0: the first argument is the format. Id -1 stands for 5000.
int FormatAndDispatchMessage(unsigned flags, int id, va_list args);
// Routes one record by g_errFlags: 1 (probe: the message would be handled),
// 2 (done; no dialog or its first button), 3 (the dialog's second button).
int DispatchErrorRecord(const ErrorRecord* record);

// ---------------------------------------------------------------------------
// Reporters

bool ReportError(int id, ...);              // level 1; false
[[noreturn]] void ThrowError(int id, ...);  // level 1; throws CUserException
int AskOkCancel(int id, ...);               // 1 OK, 2 Cancel
int ShowWarning(int id, ...);               // 1
int AskKeepBreak(int id, ...);              // 1 Keep, 2 Break
int AskYesNo(int id, ...);                  // 1 Yes, 2 No
bool ReportTechSupport(int id, ...);        // level 3; false
int LogDiagnostic(int id, ...);             // level 4; the dispatcher's result
// Level 1 on a dialog control: afterwards the control gets the focus (and an
// edit control has all its text selected), through the message UI.
bool ReportControlError(HWND dialog, int controlId, int id, ...);
// Reports a caught exception: nothing for CUserException, else its own text or
// "Unhandled Exception: <class name>". Deletes it when asked.
void ReportException(CException* e, bool deleteIt);

// ---------------------------------------------------------------------------
// The user-interface side of the reporters. The windows layer installs its
// implementation; without one no dialog is shown (a run without windows
// answers every question with its first button) and the report window does
// not exist.

struct MessageDialogParams {
    const char* text = nullptr;
    const char* caption = nullptr;
    int buttonSet = 0;          // 0 OK; 1 OK, Cancel; 2 "&Keep", "&Break"; 3 "&Yes", "&No"
    int icon = 32515;           // the system's exclamation icon
    unsigned helpContext = 0;   // id + 0x30000, or the id alone with helpFile
    const char* helpFile = nullptr;  // the record's own help file, or null
    // Out: bit 0 "Suppress further messages within this operation" (OK only),
    //      bit 1 "&Log diagnostic information".
    unsigned resultBits = 0;
};

class IMessageUi {
public:
    virtual ~IMessageUi() = default;
    // Shows the message dialog modally on the calling thread (owner search,
    // typed-ahead keys removed, help context set while it is up; a message
    // box when the dialog cannot be made). Returns the button pressed: 1 the
    // first (OK, Keep, Yes), 2 the second (Cancel, Break, No).
    virtual int ShowMessageDialog(MessageDialogParams& params) = 0;
    // Appends text and `lineBreaks` CR LF pairs to the report window when it
    // exists, has a view and that view belongs to the calling thread.
    virtual void AppendToReportWindow(const char* text, int lineBreaks) = 0;
    // After ReportControlError: focus the control, select all text of an edit.
    virtual void FocusControl(HWND dialog, int controlId) {}
};

// Installs the message UI (null: none). Returns the one it replaces.
IMessageUi* SetMessageUi(IMessageUi* ui);
IMessageUi* GetMessageUi();

// The automation path: sets the COM error information of the running call
// (source: the Application class {1A03CE55-B581-4979-A342-DC0F7B8AFBFF}, the
// null interface id, description, help context and help file). The COM layer
// installs it; null restores the default, which keeps the values for
// GetLastAutomationError.
using AutomationErrorHook = void (*)(const char* description, unsigned helpContext,
                                     const char* helpFile);
AutomationErrorHook SetAutomationErrorHook(AutomationErrorHook hook);
void RaiseAutomationError(const char* description, unsigned helpContext, const char* helpFile);

struct AutomationErrorInfo {
    bool set = false;
    std::string description;
    unsigned helpContext = 0;
    std::string helpFile;
};
// What the default hook recorded last (and clears it when `clear`).
AutomationErrorInfo GetLastAutomationError(bool clear = false);

// The program's help file handed to automation clients (default: map.chm in
// the program folder).
void SetProgramHelpFile(const char* path);
// Whether a reporting library's help file can be located (default: the file
// exists). The general library's shared-file search replaces it.
using LocateHelpFileHook = bool (*)(const char* helpFile);
LocateHelpFileHook SetLocateHelpFileHook(LocateHelpFileHook hook);

// ---------------------------------------------------------------------------
// The message log: "<program path with the extension replaced by .msg>",
// created anew at the first logged message of a run, then opened, appended
// and closed per message, with CR LF line breaks.

// The log's path (built from the program path when no override is set).
std::string GetMessageLogPath();
// Points the log elsewhere (tests); null or empty returns to the default.
// Also starts a new run: the next logged message creates the file anew.
void SetMessageLogPath(const char* path);
// Called once after the log was created (or its creation failed) at the first
// message: the general library writes its configuration report there.
using LogConfigurationHook = void (*)(const char* logPath);
LogConfigurationHook SetLogConfigurationHook(LogConfigurationHook hook);
// Appends text and `lineBreaks` CR LF pairs to the log (line breaks inside
// the text become CR LF). False when the log cannot be created or written.
bool AppendToMessageLog(const char* text, int lineBreaks);
