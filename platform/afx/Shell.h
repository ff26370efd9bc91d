// Opening things with the desktop: a web address or a mail link in the
// user's browser or mail program, a file with the program the desktop
// associates with it (the shell's "open" verb).
#pragma once

#include <functional>

#include "win/types.h"

// Results as the shell gives them: above 32 is success, 32 or less an error
// (2 file not found, 31 nothing to open it with).
#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31

// Opens a URL ("https://...", "mailto:...") as given: the text must already
// be percent-encoded where the URL needs it; it is not encoded again.
INT_PTR AfxShellOpenUrl(const char* url);
// Opens a local file; SE_ERR_FNF when it does not exist.
INT_PTR AfxShellOpenFile(const char* path);

// Takes the place of the desktop (tests): gets the URL, or "file://" and
// the path for files, and gives the shell's result. Null: the desktop.
using AfxShellOpenHook = std::function<INT_PTR(const char* target)>;
AfxShellOpenHook AfxSetShellOpenHook(AfxShellOpenHook hook);
