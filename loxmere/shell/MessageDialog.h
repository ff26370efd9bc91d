// The message dialog of the reporters (template 517) over the class
// library's dialogs, installed as the reporters' user interface.
#pragma once

#include "shell/Messages.h"

class CMessageDialogUi : public IMessageUi {
 public:
  int ShowMessageDialog(MessageDialogParams& params) override;
  void AppendToReportWindow(const char* text, int lineBreaks) override;
  void FocusControl(HWND dialog, int controlId) override;
};

// Installs the dialog as the reporters' user interface (once the window
// system exists); returns the one it replaces.
IMessageUi* InstallMessageDialogUi();
