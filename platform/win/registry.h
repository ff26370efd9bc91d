// The registry, kept in a file-backed store.
//
// The store file is named by the environment variable LX_REGISTRY_FILE when
// it is set, else $XDG_CONFIG_HOME/Veltmark/registry (~/.config when
// XDG_CONFIG_HOME is unset). The roots HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT all live in that one file.
//
// Store format (UTF-8 text, LF, CR LF or CR accepted, written with LF):
//
//   ; comment lines start with ';' or '#'
//   [HKEY_CURRENT_USER\Software\Veltmark\Loxmere\7\Settings]
//   @="text of the default value"
//   "MaxView"=dword:00000001
//   "Name"="C:\\data \"quoted\"\n"       escapes: \\ \" \n \r \t \xHH
//   "Block"=hex:00,1f,ff                  REG_BINARY
//   "Other"=hex(7):41,00,00               any other type by number
//
// A section line names a key by its full path from the root; every key
// written has a section, so empty keys survive. Key and value names compare
// without case and keep the case they were created with.
//
// The store is read at the first call and held in memory; every change
// writes the whole store to a temporary file beside it and renames that file
// over the store in one step, so the store on disk is always complete. A
// store with lines that cannot be read is not fatal: those lines are
// skipped, a copy of the damaged file is kept as "<store>.bad" before
// anything is written over it, and RegistryLoadProblem() gives a text the
// program can show. A store that cannot be read at all (for example without
// permission) is never written over. One process at a time uses a store;
// changes made by another process while the program runs are not seen.
// All functions are thread-safe.
#pragma once

#include <string>

#include "win/types.h"

using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000))))
#define HKEY_CURRENT_USER \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))))
#define HKEY_LOCAL_MACHINE \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002))))

// Access rights (accepted and ignored: the store has no permissions)
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu

// Value types
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0x0u
#define REG_OPTION_VOLATILE 0x1u
#define REG_CREATED_NEW_KEY 0x1u
#define REG_OPENED_EXISTING_KEY 0x2u

// Results are system error codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no
// such key or value), ERROR_MORE_DATA (buffer too small; the size is set to
// the size needed), ERROR_NO_MORE_ITEMS (end of an enumeration),
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ERROR_KEY_DELETED (the key
// of an open handle was deleted), ERROR_ACCESS_DENIED (deleting a key that
// has subkeys with RegDeleteKeyA, or a root), ERROR_CANTWRITE (the store
// could not be written; the change is kept in memory for this run).
//
// Subkey paths use '\\' between key names; the null or empty path names the
// key itself. The null or empty value name is the key's default value.
// Strings (REG_SZ, REG_EXPAND_SZ) are stored up to their first NUL and are
// always returned with a terminating NUL (counted in the size).
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Creates the key and every missing key above it.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, void* security, PHKEY result, LPDWORD disposition);
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);

// data null with size: the size needed is returned. data with *size too
// small: ERROR_MORE_DATA and *size = size needed.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Default (unnamed) string value of a subkey; RegSetValueA creates the subkey.
LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);
LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);

// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes a key with all its subkeys and values. With a null subKey the
// values and subkeys of the key itself are deleted and the key stays.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);
// The shell's form: the key and all its subkeys.
LONG SHDeleteKeyA(HKEY key, LPCSTR subKey);

// Subkeys are enumerated in alphabetical order without case, values in the
// order they were created. *nameSize: in the buffer size in characters with
// the NUL, out the length without it.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPSTR keyClass, LPDWORD classSize, PFILETIME lastWrite);
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Any output may be null. Lengths without the terminating NUL.
LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                      LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                      LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                      PFILETIME lastWrite);

namespace lxwin {

// Full path of the store file now in use (resolved at the first call).
std::string RegistryStorePath();

// Empty when the store was read completely (or did not exist yet); else a
// text for the user saying what was wrong, how much was kept and where the
// copy of the damaged file is.
std::string RegistryLoadProblem();

// Forgets the store held in memory and every open key handle, so that the
// next call reads the store file again (with the then current
// LX_REGISTRY_FILE). For tests and for a program that switches stores.
void RegistryReset();

// While a batch is open the changes of the store are kept in memory and
// written once, when the last open batch ends (Commit, or the end of its
// scope): many changes in a row (a registration) write the store once, not
// once each. A store that cannot be written still refuses each change.
class RegistryBatch {
 public:
  RegistryBatch();
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;
  // Ends the batch: ERROR_SUCCESS, or ERROR_CANTWRITE when the store could
  // not be written.
  LONG Commit();

 private:
  bool m_done = false;
  LONG m_result = 0;
};

}  // namespace lxwin
