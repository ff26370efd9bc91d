// The worksheet library's host object: what the library asks of the
// program that embeds it. The engine level knows sheet windows only; WksHost
// builds on it for the worksheet documents and views, and a host program
// derives from WksHost and overrides what it does differently. The
// automation slots answer nothing until the automation objects exist.
#pragma once

#include <string>

#include "win/types.h"

class WksEngineHost {
 public:
  virtual ~WksEngineHost() = default;
  // Entering and leaving the library from outside (automation calls).
  virtual void BeginCall() { m_inCall = true; }
  virtual void EndCall() { m_inCall = false; }
  virtual bool IsInCall() const { return m_inCall; }
  // Whether the user may be asked now: not during a call from outside.
  virtual bool IsInteractive() const { return !IsInCall(); }
  // The file-name part of the sheet's path; false without a path.
  virtual bool GetSheetTitle(HWND sheet, char* buffer, int size);
  virtual bool GetSheetPath(HWND sheet, char* buffer, int size);
  virtual bool IsSheetSaved(HWND sheet);
  // Writes the sheet: without a path under its own path, else under its
  // title (every character a file name cannot hold made "_", ".xls" added
  // without an extension) in the user's data folder. The format is the
  // given one when the engine writes it, else the name's extension's, else
  // the sheet's, else 5.
  virtual bool SaveSheetFile(HWND sheet, const char* path, int formatCode, const char* options);
  virtual bool GetDocumentDispatch(HWND sheet, void** dispatch);
  virtual bool GetWindowDispatch(HWND window, void** dispatch);
  virtual bool GetApplicationDispatch(void** dispatch);

 private:
  bool m_inCall = false;
};

class WksHost : public WksEngineHost {
 public:
  // The title of the sheet's document; the engine level without one.
  bool GetSheetTitle(HWND sheet, char* buffer, int size) override;
  bool GetSheetPath(HWND sheet, char* buffer, int size) override;
  bool IsSheetSaved(HWND sheet) override;
  // Needs the sheet's document; its path name follows the sheet's new path.
  bool SaveSheetFile(HWND sheet, const char* path, int formatCode, const char* options) override;
  // Clears the modified flag when it is the document's only view, so that no
  // save question appears, and closes the view's frame.
  virtual bool CloseSheetWindow(HWND window);
};

// The file name a sheet without a path is saved under: its title with every
// character a file name cannot hold (and "#", blank, "%", ";") made "_",
// ".xls" added when it has no extension; empty for an empty title.
std::string SheetFileNameFromTitle(const char* title);
// Automation file-format codes: 1..12 and 14 are the engine's, 15 is the
// engine's 17, -3 stays; false for 13 and all others.
bool MapAutomationFileFormat(int automationCode, int* engineCode);
// The engine format of an automation clipboard code (1 "Text" ... 11 "Wk1")
// and its clipboard format: -3 when the clipboard holds no such format, -1
// for an unknown code.
int ChooseAutomationClipboardFormat(HWND window, int automationCode, unsigned* clipboardFormat);
