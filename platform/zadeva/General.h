// The general library's services for the maker's other libraries: the caller
// instance through which a library reports errors to its host (the two-call
// error protocol), and the search for the maker's shared files.
#pragma once

#include <string>

#include "win/types.h"

struct ErrorRecord;  // the host's error record (first call: a probe without text)

// The host's error callback: called once with the record's first words to
// ask whether the message will be shown (1) or not (2), and, after 1, again
// with the complete record; 3 means the user cancelled.
using VKErrorCallback = int (*)(const ErrorRecord* record);

struct VKCallerInstance {
  HINSTANCE instance = nullptr;
  const char* applicationName = nullptr;
  VKErrorCallback errorCallback = nullptr;
  const char* helpFile = nullptr;
};

// The host registers its caller instance at start-up (null forgets it); the
// libraries read it when they report.
void VKRegisterCallerInstance(const VKCallerInstance* caller);
const VKCallerInstance* VKGetCallerInstance();

// Finds a shared file of the maker by name: the program's folder first, then
// the folder above it when that folder and the file are trusted as the
// program's own (owned by the user or by root and writable by nobody else).
// The path goes into buffer (size bytes, zero-ended); FALSE when not found or
// when the path does not fit.
BOOL LocateSharedFile(HINSTANCE instance, const char* name, char* buffer, int size);
// The folder taken as the program's (null: the running program's own).
void VKSetProgramFolder(const char* folder);
// Owned by the user or root, not writable by group or others: the path and its folder.
bool VKIsTrustedLocation(const char* path);

// --- dates ----------------------------------------------------------------
// A date and time of the general library; years below 100 count from 1900.
struct VKDateTime {
  int year = 1899, month = 12, day = 30;
  int dayOfWeek = 0;  // 0 Sunday; set by VKDateFromDouble, not read
  int hour = 0, minute = 0, second = 0;
  double fraction = 0;  // of a second
};
// The worksheet engine's date number of a date (days from 1899-12-30); false
// for an impossible date.
bool VKDoubleFromDate(const VKDateTime& date, double* value);
bool VKDateFromDouble(double value, VKDateTime* date);

// --- windows --------------------------------------------------------------
class CWnd;
// Places child so that its centre lies at xNum/xDen of the parent's width
// and yNum/yDen of its height (1, 2, 1, 2: centred), kept on the screen.
void PositionChildWindow(CWnd* child, CWnd* parent, int xNum, int xDen, int yNum, int yDen);
// Collapses a dialog to the controls before its frame control (the frame
// and every control after it in the dialog's order are hidden), or shows
// them again; the dialog takes the size its shown controls need. False
// without that frame.
bool ExpandDialog(CWnd* dialog, int frameId, bool expand);

// --- progress -------------------------------------------------------------
// The progress record a reporter keeps and hands to its host.
struct VKProgressRecord {
  HWND owner = nullptr;
  int done = 0, total = 1;
  int cancel = 0;  // set when the user cancelled
  const char* title = "";
  const char* description = "";
};
struct VKProgressWindow;
// A progress reporter with a window of its own: title, description, a bar
// and a Cancel button. ShowProgress answers false once the user cancelled.
class VKProgressReporter {
 public:
  VKProgressReporter();
  virtual ~VKProgressReporter();  // ends the display
  VKProgressReporter(const VKProgressReporter&) = delete;
  VKProgressReporter& operator=(const VKProgressReporter&) = delete;
  void SetTitle(const char* title);
  void SetDescription(const char* description);
  void Start(int total, bool showWindow = true);
  void Restart(int total);
  bool ShowProgress(int done);
  void End();
  bool IsShown() const;
  // The Cancel button of the window (tests press it).
  void PressCancel();
  VKProgressRecord& Record() { return m_record; }
  // The hook a derived reporter reports through; default: go on.
  virtual bool OnReport(VKProgressRecord& record) { return true; }

 private:
  VKProgressRecord m_record;
  std::string m_title, m_description;
  VKProgressWindow* m_window = nullptr;
};
