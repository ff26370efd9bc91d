// Test support for the reporters: a recording message UI (the message
// dialogs, the report window and the focused controls), a temporary folder
// and recorders for the debugger output, beeps and automation errors. The
// fixture restores every global it changes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "testsupport/TempDir.h"
#include "win/files.h"

namespace lxtest {

struct DialogCall {
    std::string text;
    std::string caption;
    int buttonSet;
    unsigned helpContext;
};

class RecordingUi : public IMessageUi {
public:
    int ShowMessageDialog(MessageDialogParams& params) override
    {
        dialogs.push_back({params.text ? params.text : "", params.caption ? params.caption : "",
                           params.buttonSet, params.helpContext});
        if (echo)
            std::fprintf(stderr, "[%s]\n", params.text ? params.text : "");
        params.resultBits = resultBits;
        if (onDialog)
            onDialog();
        return answer;
    }
    void AppendToReportWindow(const char* text, int lineBreaks) override
    {
        std::string s = text;
        for (int i = 0; i < lineBreaks; ++i)
            s += "\r\n";
        report.push_back(s);
    }
    void FocusControl(HWND dialog, int controlId) override { focused.push_back(controlId); }

    std::vector<DialogCall> dialogs;
    std::vector<std::string> report;
    std::vector<int> focused;
    int answer = 1;
    unsigned resultBits = 0;
    void (*onDialog)() = nullptr;
    // Also writes each dialog's text, in brackets, to the error stream (what a
    // death test's child shows its parent).
    bool echo = false;
};

// Records the message dialogs' texts instead of showing them and answers
// with the first button; the rest of the message UI (the report window, the
// focus after a control's error) stays Base's, e.g. the program's own
// CMessageDialogUi.
template <class Base>
class RecordingDialogUi : public Base {
public:
    int ShowMessageDialog(MessageDialogParams& params) override
    {
        texts.push_back(params.text ? params.text : "");
        return 1;
    }
    std::vector<std::string> texts;
};

inline std::vector<std::string>& DebugOutput()
{
    static std::vector<std::string> v;
    return v;
}
inline int& BeepCount()
{
    static int n = 0;
    return n;
}
inline std::vector<AutomationErrorInfo>& AutomationErrors()
{
    static std::vector<AutomationErrorInfo> v;
    return v;
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& data)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

class MessageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tempDir.path();
        savedFlags = g_errFlags;
        savedEnabled = g_messagesEnabled;
        savedNonInteractive = g_nonInteractive;
        g_errFlags = 146;
        g_messagesEnabled = 1;
        g_nonInteractive = 0;
        logPath = dir / "loxmere.msg";
        SetMessageLogPath(logPath.c_str());
        oldUi = SetMessageUi(&ui);
        DebugOutput().clear();
        BeepCount() = 0;
        AutomationErrors().clear();
        oldDebug = lxwin::SetDebugOutputSink([](const char* t) { DebugOutput().push_back(t); });
        oldBeep = lxwin::SetBeepSink([](UINT) { ++BeepCount(); });
        oldHook = SetAutomationErrorHook([](const char* d, unsigned c, const char* f) {
            AutomationErrors().push_back({true, d, c, f ? f : ""});
        });
    }
    void TearDown() override
    {
        SetAutomationErrorHook(oldHook);
        lxwin::SetBeepSink(oldBeep);
        lxwin::SetDebugOutputSink(oldDebug);
        SetMessageUi(oldUi);
        SetMessageLogPath(nullptr);
        g_errFlags = savedFlags;
        g_messagesEnabled = savedEnabled;
        g_nonInteractive = savedNonInteractive;
    }

    std::string Log() const { return ReadFile(logPath); }

    TempDir tempDir{"lx_message_test"};
    std::filesystem::path dir;
    std::filesystem::path logPath;
    RecordingUi ui;
    IMessageUi* oldUi = nullptr;
    lxwin::DebugOutputSink oldDebug = nullptr;
    lxwin::BeepSink oldBeep = nullptr;
    AutomationErrorHook oldHook = nullptr;
    uint32_t savedFlags = 0;
    unsigned char savedEnabled = 1;
    unsigned char savedNonInteractive = 0;
};

} // namespace lxtest
