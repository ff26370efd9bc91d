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
  // What the automation objects ask of the host: whether the application's
  // window shows (a hidden one's worksheets close when their last client
  // lets go), closing a sheet's document, the frame of a view (caption and
  // rectangle in its parent's client coordinates), activation, new windows
  // and documents, a copy of a sheet's print settings. The engine level has
  // none of them.
  virtual bool IsApplicationVisible() { return true; }
  virtual bool CloseSheetDocument(HWND) { return false; }
  virtual bool CloseSheetWindow(HWND) { return false; }
  virtual bool GetFrameCaption(HWND, char* buffer, int size);
  virtual bool GetFrameRect(HWND, RECT*) { return false; }
  virtual bool SetFrameRect(HWND, const RECT&) { return false; }
  virtual bool ActivateSheetDocument(HWND) { return false; }
  virtual bool ActivateSheetWindow(HWND) { return false; }
  virtual bool NewSheetWindow(HWND, HWND* view);
  virtual bool CreateSheetDocument(HWND* sheet);
  // A copy of the sheet's print settings (the caller frees its blocks).
  virtual bool GetPrintSettings(HWND, struct WksPrintSettings*) { return false; }
  // The sheet's print settings replaced by a copy of these.
  virtual bool SetPrintSettings(HWND, const struct WksPrintSettings&) { return false; }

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
  bool CloseSheetWindow(HWND window) override;
  bool GetFrameCaption(HWND view, char* buffer, int size) override;
  bool GetFrameRect(HWND view, RECT* rect) override;
  bool SetFrameRect(HWND view, const RECT& rect) override;
  bool GetPrintSettings(HWND sheet, struct WksPrintSettings* settings) override;
  bool SetPrintSettings(HWND sheet, const struct WksPrintSettings& settings) override;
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
