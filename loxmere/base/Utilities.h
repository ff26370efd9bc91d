// Small helpers shared by the whole program: boolean settings and window
// placements kept in the registry profile, path and file-name helpers, text
// and number helpers, and handing files and links to the desktop.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "afx/CString.h"
#include "afx/DocView.h"
#include "win/win.h"

// ---------------------------------------------------------------------------
// Settings

// A boolean option bound to a value of the "Settings" section of the profile:
// read once on first use, written only when it changes.
class CSettingFlag {
 public:
  CSettingFlag(const char* name, bool defaultValue)
      : m_name(name), m_value(defaultValue), m_loaded(false) {}

  bool Get();
  void Set(bool value);

  const CString& GetName() const { return m_name; }
  bool IsLoaded() const { return m_loaded; }

 private:
  CString m_name;
  bool m_value;
  bool m_loaded;
};

// Window placement stored under "Settings" as the text
// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d" (flags, show command, minimised x and y,
// maximised x and y, normal rectangle left, top, right, bottom).
void InitWindowPlacement(WINDOWPLACEMENT& placement);
bool ReadWindowPlacement(WINDOWPLACEMENT& placement, const char* name);
bool WriteWindowPlacement(const WINDOWPLACEMENT& placement, const char* name);
// Text form used by the two functions above (exposed for the main frame).
bool ParseWindowPlacement(const char* text, WINDOWPLACEMENT& placement);
CString FormatWindowPlacement(const WINDOWPLACEMENT& placement);

// Reads a string value named by a full registry path
// ("HKEY_CURRENT_USER\Software\...\Value" or "HKEY_LOCAL_MACHINE\..."):
// the length of the text read into buffer, 0 when anything is missing.
int ReadRegistryPathValue(const char* path, char* buffer, DWORD size);

// ---------------------------------------------------------------------------
// Paths and files. Both '/' and '\' separate folders (stored paths written on
// other systems use '\'); a file name never contains either.

char* GetFileNamePart(char* path);
const char* GetFileNamePart(const char* path);
char* GetFileExtension(char* path);
const char* GetFileExtension(const char* path);
CString GetFileNameString(const char* path);
void CopyFileNamePart(const char* path, char* out);
CString GetFolderPart(const char* path);

void ReplaceExtension(char* path, const char* extension, bool replace);
void SetExtension(CString& path, const char* extension, bool replace);
CString MakeSheetPath(const char* path, const char* sheet);

// "text\0\0" lists for file dialogs: the text followed by two NULs.
void SetDoubleNulString(const char* text, CString& out);
// Number of file names in a multiple-selection list (a folder followed by
// names gives the number of names; a single full name gives 1).
int CountDoubleNulEntries(const char* list);

bool IsFileWritable(const char* path);
bool ConfirmFileOverwrite(const char* path, bool yesNo);
bool RenameToBackup(const char* path);
bool WriteExact(int file, const char* buffer, int bytes);
// The whole file becomes the window's text. Reported: a file that cannot be
// opened (5015), one whose size cannot be taken or that is too large for a
// window's text (5069), memory exhausted (5001), a short read (5013).
bool LoadFileIntoWindowText(HWND window, const char* path);
// A movable copy of a global memory block of the same size (clipboard
// data); null for null or when memory is exhausted.
HGLOBAL CopyGlobalMemory(HGLOBAL block);

// ---------------------------------------------------------------------------
// Text and numbers

void StrCopyTerminated(char* dst, const char* src, int size);
void ParseQuotedToken(char* text, char* out, int size, char** next);
void TrimSpaces(char* text);
void TrimCString(CString& text);
int TrimCompareNoCase(const char* a, char* b);
CString EscapeRtfText(const char* text);

// Formats string-table text id with the arguments into buffer, which must
// hold at least 256 characters (the output is cut to fit). The buffer is left
// untouched when the id has no text.
void FormatResourceString(char* buffer, int id, ...);
// The text of id in a shared 200-character buffer (empty when missing),
// valid until the next call.
const char* LoadResourceText(int id);

double RoundSignificant(double x, int digits);
double NiceInterval(double min, double max, int n, double* niceMin, double* niceMax);

enum { WILDCARD_WHOLE = 1, WILDCARD_CASE = 2 };
bool WildcardMatch(const char* pattern, const char* text, int flags);

// ---------------------------------------------------------------------------
// Desktop shell

bool IsUrl(const char* text);

// The desktop's "open" of a file or link. Returns a shell-style result: above
// 32 for success, 32 or less for failure. Tests replace it.
using ShellOpenHook = std::function<int(const char* target)>;
void SetShellOpenHook(ShellOpenHook hook);  // empty hook restores the default
int ShellOpen(const char* target);

void OpenWithShell(const char* file);

// What a link's target is. A map document comes from anywhere, so a link is
// judged before anything is opened. A "file:" address is judged as the path
// it names; a file counts as a program when it is executable or its
// extension is that of a program, script or launcher.
enum class LinkKind {
  Empty,    // nothing to open
  Web,      // http, https, ftp and the www. / ftp. forms
  Mail,     // mailto:
  File,     // a document file (or a folder)
  Program,  // an executable, a script or a launcher: never started
  Refused,  // another scheme (javascript:, data: ...)
};
LinkKind ClassifyLinkTarget(const char* target);

// An object's hyperlink: addresses open at once; a file only when it exists
// (else 5015) and after the question 5342; a program, script or other scheme
// never (5341). Returns the opener's result, -1 when nothing was opened; an
// opener's failure reports 5141.
int OpenLinkOrFile(HWND window, const char* path);

CString GetSupportInfoText();
// The operating-system description of GetSupportInfoText for the given uname
// fields (exposed so that its form can be checked).
CString DescribeSystem(const char* sysname, const char* release, const char* version,
                       const char* machine);
