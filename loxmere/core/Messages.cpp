/*
 * Turns a message id and printf arguments into one text and sends it wherever g_errFlags directs.
 * The reporters call FormatAndDispatchMessage, which builds an ErrorRecord from the string table
 * and the location the thread stored last, so that location must be set just before a report.
 * DispatchErrorRecord then filters by level and serves report window, log, debugger, dialog and
 * automation in that order. Questions go through Ask, which first puts the wanted buttons into
 * g_errFlags. Under automation a report can end in a CUserException instead of a return.
 */
#include "core/Messages.h"

#include <cerrno>
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "afx/Exceptions.h"
#include "core/StringTable.h"
#include "win/files.h"

// 146 is 0x92: level limit 2, dialog and beep. Errors and warnings pass; levels 3 and 4 are
// dropped.
uint32_t g_errFlags = 146;
unsigned char g_messagesEnabled = 1;
unsigned char g_nonInteractive = 0;
thread_local const char* g_errFile = nullptr;
thread_local int g_errLine = 0;
const char* g_productTitle = "Loxmere";

namespace {

const int kMaxMessageLength = 350;

// Guards the side effects of the dispatcher that other threads share: the
// message log, the automation error state and the question bits of
// g_errFlags. Never held while a dialog is up.
std::recursive_mutex g_messageMutex;

// Set while the message dialog is up on this thread: a nested message then
// neither beeps nor opens a second dialog.
thread_local bool t_inDialog = false;

// Borrowed, not owned: the installer keeps the UI alive until messages already using it have
// ended.
IMessageUi* g_messageUi = nullptr;

// --- message log
bool g_logCreated = false;
std::string g_logPathOverride;
LogConfigurationHook g_logConfigurationHook = nullptr;

// --- automation
AutomationErrorInfo g_lastAutomationError;
AutomationErrorHook g_automationErrorHook = nullptr;
std::string g_programHelpFile;
LocateHelpFileHook g_locateHelpFileHook = nullptr;

// Empty on failure; ProgramHelpFile then yields the bare name map.chm and GetMessageLogPath an
// empty path.
std::string ProgramPath()
{
    char path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n > MAX_PATH)
        return std::string();
    return std::string(path, n);
}

bool FileExists(const char* path)
{
    struct stat st;
    return path && *path && ::stat(lxwin::NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes the lock itself, because RaiseAutomationError calls hooks after releasing it.
void DefaultAutomationErrorHook(const char* description, unsigned helpContext, const char* helpFile)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    g_lastAutomationError.set = true;
    g_lastAutomationError.description = description ? description : "";
    g_lastAutomationError.helpContext = helpContext;
    g_lastAutomationError.helpFile = helpFile ? helpFile : "";
}

std::string ProgramHelpFile()
{
    if (!g_programHelpFile.empty())
        return g_programHelpFile;
    std::string program = ProgramPath();
    size_t slash = program.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
    return folder + "map.chm";
}

// Formats into at most kMaxMessageLength characters. The old far-pointer
// conversion "%Fs" of a few texts is read as "%s".
std::string FormatLimited(const char* format, va_list args)
{
    std::string fmt(format);
    for (size_t i = 0; (i = fmt.find("%Fs", i)) != std::string::npos;) {
        // Only when the '%' itself is not escaped by a preceding '%'.
        size_t percents = 0;
        // An odd count means this '%' is the second half of "%%": "%%Fs" stays literal text, while
        // "%%%Fs" prints a percent sign and then the argument.
        for (size_t j = i; j > 0 && fmt[j - 1] == '%'; --j)
            ++percents;
        if (percents % 2 == 0)
            fmt.erase(i + 1, 1);
        else
            i += 3;
    }
    char buffer[kMaxMessageLength + 1];
    va_list copy;
    // vsnprintf uses up the list it is given; the copy leaves the caller's list intact.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, fmt.c_str(), copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // vsnprintf returns the untruncated length: for a 400-character text the buffer holds 350, and
    // an unclipped n would read past its end.
    return std::string(buffer, std::min(n, kMaxMessageLength));
}

const char* LevelCaption(int level)
{
    switch (level) {
    case 1: return " Error";
    case 2: return " Warning";
    case 3: return " Tech Support";
    case 4: return " Diagnostic";
    default: return "";
    }
}

// Only level 2 without ERREC_INFO_ONLY offers a choice. Keep / Break wins over Yes / No, and both
// win over OK / Cancel.
int ButtonSet(const ErrorRecord& record, uint32_t flags)
{
    if ((record.flags & ERREC_LEVEL_MASK) != 2 || (record.flags & ERREC_INFO_ONLY))
        return 0;
    if (flags & ERRF_ASK_KEEPBREAK)
        return 2;
    if (flags & ERRF_ASK_YESNO)
        return 3;
    if (record.style != 1 || (flags & ERRF_ASK_OKCANCEL))
        return 1;
    return 0;
}

std::string WithLocation(const ErrorRecord& record)
{
    std::string text = record.text ? record.text : "";
    std::string location;
    auto add = [&location](const std::string& item) {
        if (!location.empty())
            location += ", ";
        location += item;
    };
    if (record.module)
        add(std::string("Module ") + record.module);
    if (record.file)
        add(std::string("File ") + record.file);
    if (record.line != 0)
        add("Line " + std::to_string(record.line));
    return text + "\n" + location;
}

// Reporter helper: sets the question bits (under the lock, as drawing threads
// may report at the same time) and dispatches.
int Ask(uint32_t setBit, int id, va_list args)
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
        // The bits stay set after a dispatch, so a leftover one would give this message the
        // buttons of an earlier question.
        g_errFlags &= ~(ERRF_ASK_OKCANCEL | ERRF_ASK_KEEPBREAK | ERRF_ASK_YESNO);
        g_errFlags |= setBit;
    }
    // Everything but the second button counts as 1, so a question that was filtered out,
    // suppressed or had no dialog is answered with its first button.
    return FormatAndDispatchMessage(2, id, args) == DISPATCH_SECOND_BUTTON ? 2 : 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Message log

std::string GetMessageLogPath()
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    if (!g_logPathOverride.empty())
        return g_logPathOverride;
    // The program path with the extension of its file name (the text from
    // the name's last ".") replaced by ".msg", or ".msg" added.
    std::string path = ProgramPath();
    if (path.empty())
        return path;
    const size_t name = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot in a folder name does not count: "C:\v1.2\map" becomes "C:\v1.2\map.msg", not
    // "C:\v1.msg".
    if (dot != std::string::npos && (name == std::string::npos || dot > name))
        path.resize(dot);
    return path + ".msg";
}

void SetMessageLogPath(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    g_logPathOverride = path ? path : "";
    g_logCreated = false;
}

LogConfigurationHook SetLogConfigurationHook(LogConfigurationHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    LogConfigurationHook old = g_logConfigurationHook;
    g_logConfigurationHook = hook;
    return old;
}

bool AppendToMessageLog(const char* text, int lineBreaks)
{
    // Held to the end so that messages of several threads do not mix. GetMessageLogPath locks
    // again inside, which is why the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    const std::string path = lxwin::NativePath(GetMessageLogPath().c_str());
    if (!g_logCreated) {
        // First message of the run: the log of an earlier run is replaced.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            // Set before the configuration hook runs, so that a hook which logs through this
            // function appends instead of emptying the file again.
            g_logCreated = true;
            std::fclose(f);
        }
        if (g_logConfigurationHook)
            g_logConfigurationHook(path.c_str());
        if (!g_logCreated)
            return false;  // tried again at the next message
    }
    // This mode needs an existing file: a log deleted during the run is not made anew and the
    // append fails. Binary keeps the CR LF pairs as written.
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // The LF that follows writes both characters, so "a\r\nb" and "a\nb" come out alike; a CR
        // on its own is kept.
        if (*p == '\r' && p[1] == '\n')
            continue;
        if (*p == '\n')
            out += "\r\n";
        else
            out += *p;
    }
    for (int i = 0; i < lineBreaks; ++i)
        out += "\r\n";
    bool ok = std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that it runs even after a failed write; it also flushes, so its
    // result can reveal a write error.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

// ---------------------------------------------------------------------------
// User interface and automation hooks

IMessageUi* SetMessageUi(IMessageUi* ui)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    IMessageUi* old = g_messageUi;
    g_messageUi = ui;
    return old;
}

IMessageUi* GetMessageUi()
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    return g_messageUi;
}

// Returns null when the default was in use; passing that null back restores the default.
AutomationErrorHook SetAutomationErrorHook(AutomationErrorHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    AutomationErrorHook old = g_automationErrorHook;
    g_automationErrorHook = hook;
    return old;
}

void RaiseAutomationError(const char* description, unsigned helpContext, const char* helpFile)
{
    AutomationErrorHook hook;
    {
        std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
        hook = g_automationErrorHook ? g_automationErrorHook : DefaultAutomationErrorHook;
    }
    // Called outside the lock, so a slow hook does not hold up the messages of other threads.
    hook(description, helpContext, helpFile);
}

AutomationErrorInfo GetLastAutomationError(bool clear)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    // Copying and clearing share one lock, so an error recorded by another thread in between
    // cannot be lost.
    AutomationErrorInfo info = g_lastAutomationError;
    if (clear)
        g_lastAutomationError = AutomationErrorInfo();
    return info;
}

void SetProgramHelpFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    g_programHelpFile = path ? path : "";
}

LocateHelpFileHook SetLocateHelpFileHook(LocateHelpFileHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
    LocateHelpFileHook old = g_locateHelpFileHook;
    g_locateHelpFileHook = hook;
    return old;
}

// ---------------------------------------------------------------------------
// Formatting and dispatching

int FormatAndDispatchMessage(unsigned flags, int id, va_list args)
{
    if (id == -1)
        id = 5000;

    ErrorRecord record = {};
    record.flags = static_cast<WORD>(flags | ERREC_COMPLETE);
    // Ids above 32767 turn negative here, 40000 into -25536; the dispatcher's 0xFFFF mask brings
    // 40000 back.
    record.id = static_cast<short>(id);
    record.size = 0;
    record.style = 1;
    record.instance = nullptr;
    record.module = g_productTitle;
    record.file = g_errFile;
    record.line = g_errLine;
    record.helpFile = nullptr;

    std::string text;
    if (id == 0) {
        va_list copy;
        va_copy(copy, args);
        // Taking the format off the copy leaves the copy at the format's first argument, as in
        // ReportError(0, "%s", text).
        const char* format = va_arg(copy, const char*);
        if (format && *format)
            text = FormatLimited(format, copy);
        va_end(copy);
    } else {
        const char* format = LoadStringText(id);
        if (!format) {
            // A missing string does not silence the message: it goes out at its own level with the
            // id as its text, and the arguments are ignored.
            text = "Unable to load error message " + std::to_string(id);
            record.text = text.c_str();
            return DispatchErrorRecord(&record);
        }
        if (*format)
            text = FormatLimited(format, args);
    }
    // The record only borrows these characters, so text must stay unchanged until the dispatch
    // returns.
    record.text = text.c_str();
    return DispatchErrorRecord(&record);
}

int DispatchErrorRecord(const ErrorRecord* record)
{
    if (!record || !g_messagesEnabled)
        return DISPATCH_DONE;

    // A local copy, so that the location bit of one record does not stick in g_errFlags.
    uint32_t flags = g_errFlags;
    if (record->flags & ERREC_LOCATION)
        flags |= ERRF_LOCATION;
    const int level = record->flags & ERREC_LEVEL_MASK;
    // Under 146 the limit is 2, so a level 3 note ends here, before the automation step and its
    // exception.
    if (level > static_cast<int>(flags & ERRF_LEVEL_MASK))
        return DISPATCH_DONE;
    if (!(record->flags & ERREC_COMPLETE))
        return DISPATCH_WOULD_HANDLE;  // a probe: send the complete record

    IMessageUi* ui = GetMessageUi();

    if ((flags & ERRF_BEEP) && !t_inDialog)
        MessageBeep(0);

    const std::string text = (flags & ERRF_LOCATION) ? WithLocation(*record)
                                                     : std::string(record->text ? record->text : "");

    // Report window, log and debugger also get a message that arrives while a dialog is up; only
    // the beep and the second dialog are left out.
    if ((flags & ERRF_REPORT_WINDOW) && ui)
        ui->AppendToReportWindow(text.c_str(), 1);
    if (flags & ERRF_LOG)
        AppendToMessageLog(text.c_str(), 2);
    if (flags & ERRF_DEBUGGER)
        OutputDebugStringA((text + "\n").c_str());

    int result = DISPATCH_DONE;
    if ((flags & ERRF_DIALOG) && !t_inDialog && ui) {
        const std::string caption = std::string(g_productTitle ? g_productTitle : "") + LevelCaption(level);
        MessageDialogParams params;
        params.text = text.c_str();
        params.caption = caption.c_str();
        params.buttonSet = ButtonSet(*record, flags);
        params.helpFile = record->helpFile;
        // The mask undoes the sign of the short. Id 5000 without a help file becomes 5000 + 196608
        // = 201608; with one it stays 5000.
        params.helpContext = static_cast<unsigned>(record->id) & 0xFFFF;
        if (!record->helpFile)
            params.helpContext += 0x30000;
        t_inDialog = true;
        int pressed;
        try {
            pressed = ui->ShowMessageDialog(params);
        } catch (...) {
            // Without this reset, an exception from the dialog would keep this thread from opening
            // another one.
            t_inDialog = false;
            throw;
        }
        t_inDialog = false;
        if (pressed == 2)
            result = DISPATCH_SECOND_BUTTON;
        // Takes effect with the next message; this one still goes through the steps below.
        if (params.resultBits & 1)
            g_messagesEnabled = 0;
        // The user's choice logs the text even when ERRF_LOG is off.
        if (params.resultBits & 2)
            AppendToMessageLog(text.c_str(), 1);
    }

    if (flags & ERRF_AUTOMATION) {
        std::string helpFile;
        if (record->helpFile) {
            LocateHelpFileHook locate;
            {
                std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
                locate = g_locateHelpFileHook;
            }
            // A help file that cannot be located is not passed on; the program's own takes its
            // place.
            if (locate ? locate(record->helpFile) : FileExists(record->helpFile))
                helpFile = record->helpFile;
        }
        if (helpFile.empty())
            helpFile = ProgramHelpFile();
        unsigned helpContext = static_cast<unsigned>(record->id) & 0xFFFF;
        if (!record->helpFile)
            helpContext += 0x30000;

        bool throwIt;
        bool raise = false;
        {
            std::lock_guard<std::recursive_mutex> lock(g_messageMutex);
            // The bit stays set afterwards, so the first error of a call is the one clients see.
            // Test and set share one lock, so two threads cannot both raise.
            if (!(g_errFlags & ERRF_AUTO_ERROR_SET)) {
                raise = true;
                g_errFlags |= ERRF_AUTO_ERROR_SET;
            }
            // Decided apart from raise: a later error in the same call records nothing but still
            // throws.
            throwIt = !(g_errFlags & ERRF_AUTO_NO_THROW);
        }
        if (raise)
            RaiseAutomationError(text.c_str(), helpContext, helpFile.c_str());
        // Passes out through the reporter, so even ReportError does not return to its caller in
        // this case.
        if (throwIt)
            AfxThrowUserException();
    }
    return result;
}

// ---------------------------------------------------------------------------
// Reporters

bool ReportError(int id, ...)
{
    va_list args;
    va_start(args, id);
    // 0x8001 is level 1 without question buttons. Ids up to 5000 carry the location, including 0
    // and -1; 5015 does not, unless g_errFlags asks for it.
    FormatAndDispatchMessage(0x8001 | (id <= 5000 ? ERREC_LOCATION : 0), id, args);
    va_end(args);
    return false;
}

void ThrowError(int id, ...)
{
    va_list args;
    va_start(args, id);
    FormatAndDispatchMessage(0x8001 | (id <= 5000 ? ERREC_LOCATION : 0), id, args);
    va_end(args);
    // Thrown even when the message was filtered or suppressed. ReportException stays silent for
    // this type, so the user is not told twice.
    AfxThrowUserException();
}

int AskOkCancel(int id, ...)
{
    // Returns before anything is dispatched, so the skipped question does not reach the log
    // either.
    if (g_nonInteractive)
        return 1;
    va_list args;
    va_start(args, id);
    int r = Ask(ERRF_ASK_OKCANCEL, id, args);
    va_end(args);
    return r;
}

int ShowWarning(int id, ...)
{
    if (g_nonInteractive)
        return 1;
    va_list args;
    va_start(args, id);
    // Passing 0 clears the question bits, which leaves a plain OK button; the answer is ignored.
    Ask(0, id, args);
    va_end(args);
    return 1;
}

int AskKeepBreak(int id, ...)
{
    if (g_nonInteractive)
        return 1;
    va_list args;
    va_start(args, id);
    int r = Ask(ERRF_ASK_KEEPBREAK, id, args);
    va_end(args);
    return r;
}

int AskYesNo(int id, ...)
{
    if (g_nonInteractive)
        return 1;
    va_list args;
    va_start(args, id);
    int r = Ask(ERRF_ASK_YESNO, id, args);
    va_end(args);
    return r;
}

bool ReportTechSupport(int id, ...)
{
    va_list args;
    va_start(args, id);
    // 0x8003 is level 3 without question buttons; it needs a level limit of at least 3 to appear.
    FormatAndDispatchMessage(0x8003, id, args);
    va_end(args);
    return false;
}

int LogDiagnostic(int id, ...)
{
    va_list args;
    va_start(args, id);
    // Needs a level limit of at least 4; below that nothing is written and the result is 2.
    int r = FormatAndDispatchMessage(4, id, args);
    va_end(args);
    return r;
}

bool ReportControlError(HWND dialog, int controlId, int id, ...)
{
    va_list args;
    va_start(args, id);
    // Unlike ReportError, this adds no location bit for low ids.
    FormatAndDispatchMessage(0x8001, id, args);
    va_end(args);
    // The focus moves once the modal dialog has closed, and also when the message was filtered out
    // or suppressed.
    if (IMessageUi* ui = GetMessageUi())
        ui->FocusControl(dialog, controlId);
    return false;
}

void ReportException(CException* e, bool deleteIt)
{
    if (!e)
        return;
    // ThrowError reports before it throws this type, so there is nothing left to show.
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) {
        char text[512] = {};
        if (e->GetErrorMessage(text, sizeof text) && text[0]) {
            // Shown as it stands: the text is an argument, not a format.
            SET_ERRLOC();
            ReportError(0, "%s", text);
        } else {
            // Reached when the exception has no text or an empty one; its class name then
            // identifies it.
            CRuntimeClass* rc = e->GetRuntimeClass();
            SET_ERRLOC();
            ReportError(0, "Unhandled Exception: %s", rc && rc->m_lpszClassName ? rc->m_lpszClassName : "?");
        }
    }
    // Otherwise the exception remains the caller's to delete.
    if (deleteIt)
        e->Delete();
}
