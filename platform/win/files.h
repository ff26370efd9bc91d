// Files, folders, error codes, ini files and a few system services.
//
// Paths are the platform's ('/' separated). Every function here also takes
// '\\' as a separator (it is turned into '/' before use), so paths built the
// system's way ("folder\\name") work; a '\\' can therefore not be part of a
// file name given to these functions. Names compare as the file system does
// (with case).
//
// Failures set the thread's last error (GetLastError) to a system error
// code mapped from errno: ERROR_FILE_NOT_FOUND (2) when the file is missing,
// ERROR_PATH_NOT_FOUND (3) when a folder of the path is missing,
// ERROR_ACCESS_DENIED (5), ERROR_FILE_EXISTS (80), ERROR_ALREADY_EXISTS
// (183), ERROR_DIR_NOT_EMPTY (145), ERROR_DISK_FULL (112) ...
#pragma once

#include <cstdarg>
#include <string>

#include "win/types.h"

// ---------------------------------------------------------------------------
// Last error (one per thread)
DWORD GetLastError();
void SetLastError(DWORD code);

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))

// The system's text of an error code (FORMAT_MESSAGE_FROM_SYSTEM; inserts
// are not expanded), ending with CR LF as the system's texts do. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is a char** that receives a block
// to be freed with LocalFree. Result: the length without NUL, 0 on failure.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments);

// ---------------------------------------------------------------------------
// Module
// The running program's full path (/proc/self/exe, or the test override).
// A buffer too small gets the truncated path with NUL, the result is size and
// the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// A non-null handle for the program (null name) ; null for any other name.
HMODULE GetModuleHandleA(LPCSTR name);

// ---------------------------------------------------------------------------
// File attributes
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u

// FILE_ATTRIBUTE_DIRECTORY for folders; ARCHIVE for other files;
// READONLY added when the program may not write it.
DWORD GetFileAttributesA(LPCSTR path);

// ---------------------------------------------------------------------------
// Searching
// With folder: looks in that folder only (a ';' separated list of folders
// is looked through in order). Without (null): the program folder, the
// current folder, then the folders of PATH. ext (".ext", may be null) is
// appended when the name has no extension. Result: the length of the full
// path copied to buffer (without NUL); the size needed (with NUL) when
// buffer is too small; 0 when not found (ERROR_FILE_NOT_FOUND). *filePart
// (may be null) points at the file name in buffer.
DWORD SearchPathA(LPCSTR folder, LPCSTR name, LPCSTR ext, DWORD size, LPSTR buffer,
                  LPSTR* filePart);
// Absolute, normalised path ("." and ".." removed); results as SearchPathA.
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);

// ---------------------------------------------------------------------------
// Folders and files
// security is ignored (may be null).
BOOL CreateDirectoryA(LPCSTR path, void* security);  // ERROR_ALREADY_EXISTS when it exists
BOOL RemoveDirectoryA(LPCSTR path);                  // empty folders only
// failIfExists and dst exists: ERROR_FILE_EXISTS. Keeps the modification
// time. A copy over an existing file replaces it in one step.
BOOL CopyFileA(LPCSTR src, LPCSTR dst, BOOL failIfExists);
// dst must not exist (ERROR_ALREADY_EXISTS); files move across file systems.
BOOL MoveFileA(LPCSTR src, LPCSTR dst);
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
BOOL MoveFileExA(LPCSTR src, LPCSTR dst, DWORD flags);
BOOL DeleteFileA(LPCSTR path);
BOOL SetCurrentDirectoryA(LPCSTR path);
// Result: length without NUL; size needed with NUL when buffer is too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// The folder for temporary files, with a trailing '/'.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// Name "<folder>/<up to 3 characters of prefix><hex number>.tmp" into buffer
// (MAX_PATH). unique 0: a free number is chosen and the file is created
// empty; otherwise the name is only formed. Result: the number, 0 on failure.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer);

// ---------------------------------------------------------------------------
// Shell folders
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// csidl (with flags): CSIDL_APPDATA: $LX_APPDATA_DIR, else $XDG_DATA_HOME,
// else ~/.local/share; CSIDL_LOCAL_APPDATA: the same; CSIDL_COMMON_APPDATA:
// $LX_COMMON_APPDATA_DIR, else the first folder of $XDG_DATA_DIRS, else
// /usr/local/share. With CSIDL_FLAG_CREATE a missing folder is created;
// with CSIDL_FLAG_DONT_VERIFY the path is given even when it is missing.
// path (MAX_PATH) gets the folder without trailing '/'. S_OK; E_INVALIDARG
// for another folder id; E_FAIL when the folder does not exist (or cannot
// be created); path is then empty.
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);

// ---------------------------------------------------------------------------
// Ini files
// Sections and keys compare without case; names and values are trimmed of
// blanks and a value in matching quotes loses them; lines starting with ';'
// are comments. Readers accept LF, CR LF and CR. A missing file gives the
// defaults. A file name without folder is taken in the current folder.
//
// The number after the key (decimal, with sign; text that is no number
// gives 0; a missing key or empty value gives def).
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file);
// The value, else def (null def: empty; trailing blanks of def removed).
// Null key: the key names of the section, each ending with NUL, then a
// second NUL; null section: the section names the same way. Result: the
// length copied without the final NUL; size - 1 when the value was cut
// (size - 2 for the lists).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                               LPCSTR file);
// Null value: the key is removed; null key: the whole section is removed.
// The file (or section, or key) is created when missing; other lines of the
// file are kept as they are. The file is written with CR LF and replaced in
// one step.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// ---------------------------------------------------------------------------
// Debugger output, beeps and ticks
void OutputDebugStringA(LPCSTR text);
BOOL MessageBeep(UINT type);  // MB_OK, MB_ICONHAND, ... or 0xFFFFFFFF
// Milliseconds of a monotonic clock (wraps after 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();

namespace lxwin {

// The system error code for an errno value.
DWORD ErrorFromErrno(int err);
// The system's text of an error code without the trailing CR LF.
std::string ErrorText(DWORD code);

// The path GetModuleFileNameA reports; null or empty returns to the real one.
void SetModuleFileNameOverride(const char* path);

// Turns '\\' into '/'.
std::string NativePath(const char* path);

// Reads a whole file. False with errno-style err (ENOENT for a missing file,
// EISDIR for a folder, ...) and the last error set when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& data, int* err = nullptr);

// Reads a whole file that must be a regular one of at most `limit` bytes:
// a device, a FIFO or a socket is refused at once (err EINVAL, without
// waiting for a writer) and a larger file with EFBIG, after reading no more
// than the limit. Otherwise as ReadFileBytes.
bool ReadBoundedFile(const std::string& path, std::string& data, size_t limit, int* err = nullptr);
// The limit of the settings files and the registry store.
constexpr size_t kSettingsFileLimit = size_t(64) << 20;
// True for the bounded reader's own refusals of a file that is there: no
// regular file (a device, a FIFO, a socket, a folder) or one over the limit.
bool IsBoundedReadRefusal(int err);
// Why the bounded reader could not read a file, as a clause: "it is not a
// regular file", "it is larger than 64 MB", or the system's text of err.
std::string BoundedReadProblem(int err, size_t limit);

// Writes data to a temporary file beside path and renames it over path in
// one step (the old file stays untouched when anything fails). The file gets
// the mode of the file it replaces (else 0666 less the umask). False on
// failure with the last error set and, when message is given, a text.
bool WriteFileAtomic(const std::string& path, const std::string& data,
                     std::string* message = nullptr);

// Sinks of OutputDebugStringA and MessageBeep; each setter returns the sink
// it replaces. A null sink restores the default: debugger output goes to
// stderr when the environment variable LX_DEBUG_OUTPUT is set; beeps do
// nothing.
using DebugOutputSink = void (*)(const char* text);
using BeepSink = void (*)(UINT type);
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);
BeepSink SetBeepSink(BeepSink sink);

}  // namespace lxwin
