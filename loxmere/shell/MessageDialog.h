// The message dialog of the reporters (template 517) over the class
// library's dialogs, installed as the reporters' user interface.
#pragma once

#include "afx/Wnd.h"
#include "core/Messages.h"

class CMessageDialogUi : public IMessageUi {
 public:
  int ShowMessageDialog(MessageDialogParams& params) override;
  void AppendToReportWindow(const char* text, int lineBreaks) override;
  void FocusControl(HWND dialog, int controlId) override;
};

// Installs the dialog as the reporters' user interface and returns the one
// it replaces. The program's start calls it right after
// AfxEnsureWindowSystem() (afx/Wnd.h), before the first message can be
// reported; until then messages go to standard error and the log.
IMessageUi* InstallMessageDialogUi();

// The report window of the reporters (g_errFlags 0x4000, the Report
// switch): a tool window at the lower right of the work area with a
// read-only text view. Texts reach it only from the thread that made it;
// without it nothing is shown. Made once; later calls return the same one.
CWnd* CreateMessageReportWindow();
void DestroyMessageReportWindow();
// The report window when one was made, else null.
CWnd* GetMessageReportWindow();
// Its text (for tests).
CString GetMessageReportText();
