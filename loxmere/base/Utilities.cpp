/*
 * Provides shared helpers for stored settings, paths and files, text and number formatting,
 * wildcard matching, and opening links through the desktop. Most work on their arguments alone;
 * the state that outlasts a call is the cached value of each setting flag, the static text buffer
 * of LoadResourceText and the shell hook behind its mutex. Links are classified first, then
 * confirmed if they name a file, and handed to the shell last. File helpers that report an error
 * mark the location with SET_ERRLOC just before the report and then return false.
 */
#include "base/Utilities.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "afx/Wnd.h"
#include "core/ProgramContext.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "win/files.h"
#include "win/registry.h"

extern char** environ;

namespace {

const char kSettings[] = "Settings";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A folder counts as existing too. A stat that fails for whatever reason counts as absent.
bool FileExists(const char* path)
{
  struct stat st;
  return path && *path && ::stat(path, &st) == 0;
}

// realpath resolves links and relative parts but needs an existing path; if it fails, the text is
// used as given.
CString FullPathOf(const char* path)
{
  char buffer[PATH_MAX];
  if (::realpath(path, buffer))
    return CString(buffer);
  return CString(path);
}

}  // namespace

// ===========================================================================
// Settings

bool CSettingFlag::Get()
{
  if (!m_loaded) {
    // Until the first read m_value holds the default, which is passed along for a setting that is
    // not stored. Later calls answer from the cache and do not notice a change made elsewhere.
    m_value = ProgramContext().GetVersionedProfileInt(kSettings, m_name, m_value ? 1 : 0) != 0;
    m_loaded = true;
  }
  return m_value;
}

void CSettingFlag::Set(bool value)
{
  // An unloaded flag holds its default; reading first makes "unchanged" mean
  // unchanged against the stored value.
  Get();
  if (value != m_value) {
    m_value = value;
    ProgramContext().WriteVersionedProfileInt(kSettings, m_name, value ? 1 : 0);
  }
}

void InitWindowPlacement(WINDOWPLACEMENT& placement)
{
  std::memset(&placement, 0, sizeof placement);
  placement.length = 44;
}

bool ParseWindowPlacement(const char* text, WINDOWPLACEMENT& placement)
{
  if (!text || !*text)
    return false;
  unsigned flags = 0, show = 0;
  int v[8];
  char tail = 0;
  int n = std::sscanf(text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%c", &flags, &show, &v[0], &v[1], &v[2],
                      &v[3], &v[4], &v[5], &v[6], &v[7], &tail);
  // With fewer than ten numbers placement is left untouched, so defaults the caller put there
  // survive a damaged setting.
  if (n < 10)
    return false;
  placement.length = 44;
  placement.flags = flags;
  placement.showCmd = show;
  placement.ptMinPosition.x = v[0];
  placement.ptMinPosition.y = v[1];
  placement.ptMaxPosition.x = v[2];
  placement.ptMaxPosition.y = v[3];
  placement.rcNormalPosition.left = v[4];
  placement.rcNormalPosition.top = v[5];
  placement.rcNormalPosition.right = v[6];
  placement.rcNormalPosition.bottom = v[7];
  return true;
}

// The order of the fields must match ParseWindowPlacement, which reads this text back. The casts
// fit the variable arguments to %u and %d whatever the width of the fields.
CString FormatWindowPlacement(const WINDOWPLACEMENT& placement)
{
  CString text;
  text.Format("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<unsigned>(placement.flags),
              static_cast<unsigned>(placement.showCmd), static_cast<int>(placement.ptMinPosition.x),
              static_cast<int>(placement.ptMinPosition.y), static_cast<int>(placement.ptMaxPosition.x),
              static_cast<int>(placement.ptMaxPosition.y),
              static_cast<int>(placement.rcNormalPosition.left),
              static_cast<int>(placement.rcNormalPosition.top),
              static_cast<int>(placement.rcNormalPosition.right),
              static_cast<int>(placement.rcNormalPosition.bottom));
  return text;
}

bool ReadWindowPlacement(WINDOWPLACEMENT& placement, const char* name)
{
  // A missing setting arrives as empty text, which the parser refuses, so the caller sees false.
  CString text = ProgramContext().GetVersionedProfileString(kSettings, name, "");
  return ParseWindowPlacement(text, placement);
}

bool WriteWindowPlacement(const WINDOWPLACEMENT& placement, const char* name)
{
  return ProgramContext().WriteVersionedProfileString(kSettings, name, FormatWindowPlacement(placement));
}

// Splits the path into root, key and value name: "HKEY_CURRENT_USER\A\B\Name" opens "A\B" and
// reads "Name". Returns the length of the text; 0 stands for failure as well as for an empty
// value.
int ReadRegistryPathValue(const char* path, char* buffer, DWORD size)
{
  if (!path || !buffer || size == 0)
    return 0;
  buffer[0] = 0;
  static const struct {
    const char* name;
    HKEY key;
  } roots[] = {{"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
               {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER}};
  HKEY root = nullptr;
  const char* rest = nullptr;
  for (const auto& r : roots) {
    size_t n = std::strlen(r.name);
    // The root name is compared with case and together with its backslash, so an abbreviated root
    // is not recognised.
    if (std::strncmp(path, r.name, n) == 0) {
      root = r.key;
      rest = path + n;
      break;
    }
  }
  if (!root)
    return 0;
  const char* last = std::strrchr(rest, '\\');
  if (!last)
    return 0;
  std::string subKey(rest, last - rest);
  const char* valueName = last + 1;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  DWORD type = 0;
  // Goes in as the capacity of the buffer and comes back as the number of bytes stored.
  DWORD bytes = size;
  LONG rc = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = 0;
    return 0;
  }
  // Registry text may be stored without a terminator, so one is set at the end of the buffer and,
  // if there is room, right after the stored bytes.
  buffer[size - 1] = 0;
  if (bytes < size)
    buffer[bytes] = 0;
  return static_cast<int>(std::strlen(buffer));
}

// ===========================================================================
// Paths and files

const char* GetFileNamePart(const char* path)
{
  if (!path)
    return nullptr;
  // The result points into path. After a trailing separator it points at the terminator, so
  // "maps/" has an empty name and not a null one.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p))
      name = p + 1;
  return name;
}

char* GetFileNamePart(char* path)
{
  return const_cast<char*>(GetFileNamePart(static_cast<const char*>(path)));
}

// Searching from the file name on keeps a dot in a folder from counting: "a.b/readme" has no
// extension. The dot is part of the result, and ".profile" counts as an extension in full.
const char* GetFileExtension(const char* path)
{
  const char* name = GetFileNamePart(path);
  return name ? std::strrchr(name, '.') : nullptr;
}

char* GetFileExtension(char* path)
{
  return const_cast<char*>(GetFileExtension(static_cast<const char*>(path)));
}

CString GetFileNameString(const char* path)
{
  const char* name = GetFileNamePart(path);
  return CString(name ? name : "");
}

// The size of out is not known here; it must hold the whole name and its terminator.
void CopyFileNamePart(const char* path, char* out)
{
  if (!out)
    return;
  const char* name = GetFileNamePart(path);
  std::strcpy(out, name ? name : "");
}

CString GetFolderPart(const char* path)
{
  if (!path)
    return CString();
  // The folder is what stands before the name: "/a/b.txt" gives "/a/" and then "/a", while "b.txt"
  // gives an empty string.
  std::string folder(path, GetFileNamePart(path) - path);
  // The root folder keeps its separator: it is a folder, not "no folder".
  while (folder.size() > 1 && IsSeparator(folder.back()))
    folder.pop_back();
  return CString(folder.c_str());
}

// Works in place, so the buffer needs room for the longer result, and extension brings its own
// dot. Without replace, an existing extension stays and only a bare name gets the new one.
void ReplaceExtension(char* path, const char* extension, bool replace)
{
  if (!path || !*path || !extension)
    return;
  char* dot = GetFileExtension(path);
  if (dot) {
    if (replace)
      std::strcpy(dot, extension);
  } else {
    std::strcat(path, extension);
  }
}

void SetExtension(CString& path, const char* extension, bool replace)
{
  if (path.IsEmpty() || !extension)
    return;
  std::string text(static_cast<const char*>(path));
  const char* dot = GetFileExtension(text.c_str());
  if (dot) {
    if (!replace)
      return;
    // dot points into text itself, so its offset is taken before the append, which may move the
    // buffer.
    text.resize(dot - text.c_str());
  }
  text += extension;
  path = text.c_str();
}

CString MakeSheetPath(const char* path, const char* sheet)
{
  CString result(path ? path : "");
  if (sheet && *sheet) {
    result += "!";
    result += sheet;
  }
  return result;
}

void SetDoubleNulString(const char* text, CString& out)
{
  std::string list(text ? text : "");
  list.push_back('\0');
  list.push_back('\0');
  // The explicit length keeps both terminators inside the string: "abc" becomes 5 characters. A
  // plain conversion from a C string would stop at the first.
  out = CString(list.data(), static_cast<int>(list.size()));
}

int CountDoubleNulEntries(const char* list)
{
  if (!list || !*list)
    return 0;
  int entries = 0;
  // Each step passes one string and its terminator, and an empty string ends the list. "/maps",
  // "a", "b" count 3 and give 2 files; a single full path gives 1.
  for (const char* p = list; *p; p += std::strlen(p) + 1)
    ++entries;
  // A folder followed by names: the names are the entries.
  return entries == 1 ? 1 : entries - 1;
}

bool IsFileWritable(const char* path)
{
  if (!path || !*path)
    return false;
  if (FileExists(path)) {
    // Opened without truncation, so the test leaves the contents alone.
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
      return false;
    ::close(fd);
    return true;
  }
  // For a new name the test creates the file and removes it again. O_EXCL makes the open fail if
  // the file has appeared meanwhile, so the unlink removes just what was created here.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  ::close(fd);
  ::unlink(path);
  return true;
}

bool LoadFileIntoWindowText(HWND window, const char* path)
{
  const char* name = path ? path : "";
  FILE* f = *name ? std::fopen(lxwin::NativePath(name).c_str(), "rb") : nullptr;
  if (!f) {
    SET_ERRLOC();
    ReportError(5015, name);
    return false;
  }
  struct stat st;
  CWnd* wnd = CWnd::FromHandle(window);
  // a window's text is counted in an int; a folder or device has no size
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= INT_MAX || !wnd) {
    std::fclose(f);
    SET_ERRLOC();
    ReportError(5069, name);
    return false;
  }
  std::string text;
  try {
    text.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    SET_ERRLOC();
    ReportError(5001);
    return false;
  }
  // Fewer bytes than fstat announced count as a read error; a file that has grown since is read up
  // to the announced size.
  const size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  if (got != text.size()) {
    SET_ERRLOC();
    ReportError(5013, name);
    return false;
  }
  // Passed as a C string, so a zero byte in the file ends the visible text.
  wnd->SetWindowText(text.c_str());
  return true;
}

bool ConfirmFileOverwrite(const char* path, bool yesNo)
{
  if (!path)
    return true;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return true;
  ::close(fd);
  // The question shows the resolved path, so the user can tell which file a relative name means.
  CString full = FullPathOf(path);
  SET_ERRLOC();
  int answer = yesNo ? AskYesNo(7004, static_cast<const char*>(full))
                     : AskOkCancel(7004, static_cast<const char*>(full));
  return answer != 2;
}

bool RenameToBackup(const char* path)
{
  if (!path || !FileExists(path))
    return true;
  std::string backup(path);
  // ReplaceExtension works on a C string in place, so spare room for ".bak" is added first and cut
  // back to the terminator afterwards. "map.dat" becomes "map.bak", and "map" becomes "map.bak"
  // too.
  backup.resize(backup.size() + 8);
  ReplaceExtension(backup.data(), ".bak", true);
  backup.resize(std::strlen(backup.c_str()));
  // A file that already ends in ".bak" would be its own backup: removing the
  // "old backup" would delete the very file being saved over.
  if (backup == path)
    return true;
  // An old backup is removed in a step of its own, so that its failure has its own message and the
  // current file has not been moved yet.
  if (FileExists(backup.c_str()) && ::unlink(backup.c_str()) != 0) {
    SET_ERRLOC();
    ReportError(5023, backup.c_str());
    return false;
  }
  if (::rename(path, backup.c_str()) != 0) {
    SET_ERRLOC();
    ReportError(5024);
    return false;
  }
  return true;
}

// write may accept part of the data, so the loop advances by what was taken until nothing is left.
// An interrupted call is repeated, and a result of 0 counts as failure because the loop would
// otherwise not end. On false, part of the data may already be in the file.
bool WriteExact(int file, const char* buffer, int bytes)
{
  if (bytes < 0 || (bytes > 0 && !buffer))
    return false;
  while (bytes > 0) {
    ssize_t n = ::write(file, buffer, static_cast<size_t>(bytes));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0)
      return false;
    buffer += n;
    bytes -= static_cast<int>(n);
  }
  return true;
}

// The caller owns the returned block and frees it; the source stays with its owner. Both handles
// must be locked to get addresses, and each lock is released on the failure path as well.
HGLOBAL CopyGlobalMemory(HGLOBAL block)
{
  if (!block)
    return nullptr;
  SIZE_T bytes = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!copy)
    return nullptr;
  const void* from = GlobalLock(block);
  void* to = GlobalLock(copy);
  if (!from || !to) {
    if (from)
      GlobalUnlock(block);
    if (to)
      GlobalUnlock(copy);
    GlobalFree(copy);
    return nullptr;
  }
  if (bytes)
    std::memcpy(to, from, bytes);
  GlobalUnlock(copy);
  GlobalUnlock(block);
  return copy;
}

// ===========================================================================
// Text and numbers

void StrCopyTerminated(char* dst, const char* src, int size)
{
  if (!dst || size <= 0)
    return;
  std::strncpy(dst, src ? src : "", static_cast<size_t>(size));
  // strncpy leaves no terminator when src fills the whole size, so the last byte is overwritten:
  // size 4 and "abcdef" give "abc".
  dst[size - 1] = 0;
}

// Takes one field from a comma or blank separated line and reports where the next begins. The text
// "a ""b""", 12 with its outer quotes gives a "b", and *next points at the blank before 12. A null
// out must come with a size of at most 1.
void ParseQuotedToken(char* text, char* out, int size, char** next)
{
  int stored = 0;
  auto store = [&](char c) {
    // A token that is too long is cut in out but still scanned to its end, so *next stays right.
    if (stored < size - 1)
      out[stored++] = c;
  };
  char* p = text ? text : const_cast<char*>("");
  while (*p && std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  if (*p == '"') {
    ++p;
    while (*p) {
      if (*p == '"') {
        // Two quotes inside a quoted token stand for one; a single quote closes it.
        if (p[1] == '"') {
          store('"');
          p += 2;
          continue;
        }
        ++p;
        break;
      }
      store(*p++);
    }
  } else {
    while (*p && *p != ',' && !std::isspace(static_cast<unsigned char>(*p)))
      store(*p++);
  }
  if (out && size > 0)
    out[stored] = 0;
  while (*p && std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  // At most one comma is passed, so "a,,b" gives an empty token between a and b.
  if (*p == ',')
    ++p;
  if (next)
    *next = p;
}

void TrimSpaces(char* text)
{
  if (!text)
    return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ')
    text[--n] = 0;
  size_t start = 0;
  while (text[start] == ' ' || text[start] == '\t')
    ++start;
  // The count of n - start + 1 bytes takes the terminator along; memmove is needed because the
  // ranges overlap.
  if (start)
    std::memmove(text, text + start, n - start + 1);
}

void TrimCString(CString& text)
{
  text.TrimLeft();
  text.TrimRight();
}

// Trims b in place before comparing, so the caller's text changes. The sign gives the order as in
// strcmp, and a null a counts as empty.
int TrimCompareNoCase(const char* a, char* b)
{
  if (!b)
    return 1;
  size_t n = std::strlen(b);
  while (n > 0 && (b[n - 1] == ' ' || b[n - 1] == '\t'))
    b[--n] = 0;
  size_t start = 0;
  while (b[start] == ' ' || b[start] == '\t')
    ++start;
  if (start)
    std::memmove(b, b + start, n - start + 1);
  // A blank b matches nothing, not even an empty a.
  if (!*b)
    return 1;
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    int cx = std::tolower(*x), cy = std::tolower(*y);
    if (cx != cy)
      return cx - cy;
    if (!cx)
      return 0;
  }
}

CString EscapeRtfText(const char* text)
{
  if (!text)
    return CString();
  if (!std::strpbrk(text, "{}\\"))
    return CString(text);
  std::string out;
  for (const char* p = text; *p; ++p) {
    // RTF reads these three characters as syntax, so each gets a backslash: {a\b} becomes
    // \{a\\b\}.
    if (*p == '\\' || *p == '{' || *p == '}')
      out.push_back('\\');
    out.push_back(*p);
  }
  return CString(out.c_str());
}

// buffer must hold 256 characters, and the arguments must fit the conversions in the string with
// that id. If the string cannot be loaded, buffer keeps its old contents.
void FormatResourceString(char* buffer, int id, ...)
{
  const char* format = LoadStringText(id);
  if (!format || !buffer)
    return;
  char text[257];
  StrCopyTerminated(text, format, sizeof text);
  va_list args;
  va_start(args, id);
  std::vsnprintf(buffer, 256, text, args);
  va_end(args);
}

const char* LoadResourceText(int id)
{
  // One buffer serves all calls: the next call overwrites the text, so keep a copy if it is needed
  // longer, and do not call this from two threads at once. Text beyond 199 characters is cut.
  static char buffer[200];
  const char* text = LoadStringText(id);
  StrCopyTerminated(buffer, text ? text : "", sizeof buffer);
  return buffer;
}

double RoundSignificant(double x, int digits)
{
  if (digits < 1 || digits > 15 || x == 0.0 || !std::isfinite(x))
    return x;
  // The power that brings the last wanted digit to the units place. For 1234.5 and 3 digits it is
  // 3 - 1 - 3 = -1, and rounding 123.45 to 123 gives 1230. For 0.012345 it is 4, which gives
  // 0.0123.
  int power = digits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(x))));
  // Scaling by an exact power of ten on the side that keeps it exact: 10^-4
  // is not representable, 10^4 is.
  if (power >= 0) {
    double scale = std::pow(10.0, power);
    return std::round(x * scale) / scale;
  }
  double scale = std::pow(10.0, -power);
  return std::round(x / scale) * scale;
}

// Picks a step of 1, 2 or 5 times a power of ten near range / n and the first and last multiples
// of it within the range. For 3 to 97 with n = 5, the raw step 18.8 becomes 20, niceMin 20 and
// niceMax 80. Either output pointer may be null.
double NiceInterval(double min, double max, int n, double* niceMin, double* niceMax)
{
  if (n <= 0) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // An empty or reversed range still yields usable limits: 4 and 4 give 3 and 5 with step 1.
  if (min >= max) {
    if (niceMin)
      *niceMin = min - 1.0;
    if (niceMax)
      *niceMax = min + 1.0;
    return 1.0;
  }
  double range = max - min;
  double g = range / n;
  // The negated form also catches NaN limits, which pass the min >= max test. log10 below needs a
  // positive finite value.
  if (!(g > DBL_MIN && g < DBL_MAX)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  static const double multipliers[3] = {1.0, 2.0, 5.0};
  int exponent = static_cast<int>(std::floor(std::log10(g)));
  int index = 0;
  double s = std::pow(10.0, exponent);
  while (g > s) {
    // After 5 the sequence goes on with 1 of the next power: 1, 2, 5, 10, 20.
    if (++index == 3) {
      index = 0;
      ++exponent;
    }
    double candidate = multipliers[index] * std::pow(10.0, exponent);
    // A step as wide as the range is not taken. Range 6 with n = 1 climbs over 1 and 2 to 5 and
    // stops there, because 10 is too wide.
    if (candidate >= range)
      break;
    s = candidate;
  }
  // Division can miss a whole number by rounding: 0.3 / 0.1 falls just below 3, and floor would
  // give 0.2 as the maximum. When one more step lands within this tolerance of the limit, it is
  // added.
  double t = s * 0.00001;
  if (niceMin) {
    double v = std::ceil(min / s) * s;
    if (std::fabs(v - s - min) <= t)
      v -= s;
    *niceMin = v;
  }
  if (niceMax) {
    double v = std::floor(max / s) * s;
    if (std::fabs(v + s - max) <= t)
      v += s;
    *niceMax = v;
  }
  return s;
}

namespace {

// Length in bytes of the UTF-8 character that starts at p ('?' stands for
// one character, not one byte of it).
size_t CharLength(const unsigned char* p)
{
  // Bytes of the form 10xxxxxx continue a character in UTF-8. Starting at 1 assumes that p is not
  // at the terminator, which the '?' branch checks first.
  size_t n = 1;
  while (p[n] && (p[n] & 0xC0) == 0x80)
    ++n;
  return n;
}

bool SameChar(unsigned char a, unsigned char b, bool withCase)
{
  return withCase ? a == b : std::tolower(a) == std::tolower(b);
}

// The literal run of the pattern from p to the next wildcard or its end.
size_t SegmentLength(const unsigned char* p)
{
  size_t n = 0;
  while (p[n] && p[n] != '*' && p[n] != '?')
    ++n;
  return n;
}

bool SegmentAt(const unsigned char* t, const unsigned char* seg, size_t n, bool withCase)
{
  // The test for the end of the text comes before the comparison, so a segment longer than the
  // remaining text fails without reading past it.
  for (size_t i = 0; i < n; ++i)
    if (!t[i] || !SameChar(seg[i], t[i], withCase))
      return false;
  return true;
}

// The first place at or after t where the segment stands, or null.
const unsigned char* FindSegment(const unsigned char* t, const unsigned char* seg, size_t n, bool withCase)
{
  for (; *t; ++t)
    if (SegmentAt(t, seg, n, withCase))
      return t;
  // The loop does not try the terminator itself, yet an empty segment fits there too; this makes
  // "*" and "?" patterns start correctly on an empty text.
  return n == 0 ? t : nullptr;
}

}  // namespace

// The pattern is taken from the left in segments of literal characters
// between wildcards; a segment after '*' is searched at its first
// occurrence only (a later one is never tried).
bool WildcardMatch(const char* pattern, const char* text, int flags)
{
  const auto* p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
  const auto* t = reinterpret_cast<const unsigned char*>(text ? text : "");
  const bool whole = (flags & WILDCARD_WHOLE) != 0;
  const bool withCase = (flags & WILDCARD_CASE) != 0;
  // An empty pattern matches every text in a partial search, but just the empty text in a whole
  // one.
  if (!*p)
    return whole ? !*t : true;
  bool floating = false;
  if (!whole) {
    // the first segment (empty when the pattern begins with a wildcard) may
    // stand anywhere
    const size_t n = SegmentLength(p);
    const unsigned char* at = FindSegment(t, p, n, withCase);
    if (!at)
      return false;
    t = at + n;
    p += n;
  }
  while (*p) {
    if (*p == '*') {
      while (*p == '*')
        ++p;
      // Remembers that the next segment may start further on. The flag outlives a following '?',
      // so "a*?c" matches "abxc": '?' takes b and the search for c passes x.
      floating = true;
      continue;
    }
    if (*p == '?') {
      if (!*t)
        return false;
      t += CharLength(t);
      ++p;
      continue;
    }
    const size_t n = SegmentLength(p);
    if (floating) {
      const unsigned char* at = FindSegment(t, p, n, withCase);
      if (!at)
        return false;
      t = at;
    } else if (!SegmentAt(t, p, n, withCase)) {
      return false;
    }
    t += n;
    p += n;
    floating = false;
  }
  // A whole match needs the text used up or a trailing '*'. "*ab" against "abab" fails: the first
  // "ab" is taken and two characters remain.
  return !whole || !*t || floating;
}

// ===========================================================================
// Desktop shell

bool IsUrl(const char* text)
{
  if (!text)
    return false;
  static const char* const prefixes[] = {"http://", "www.",     "ftp://",    "ftp.",
                                         "news://", "mailto:", "gopher://", "gopher."};
  for (const char* prefix : prefixes)
    if (::strncasecmp(text, prefix, std::strlen(prefix)) == 0)
      return true;
  return false;
}

namespace {

// Guards g_shellHook, which one thread may replace while another opens something.
std::mutex g_shellHookMutex;
ShellOpenHook g_shellHook;

// Default: the desktop's opener, started with an argument vector (the text is
// never seen by a command interpreter). The child is reaped in the
// background so that a slow opener does not hold up the program.
int DesktopOpen(const char* target)
{
  // The opener needs a scheme to tell an address from a file, so one is added to the bare host
  // forms.
  std::string argument(target);
  if (::strncasecmp(target, "www.", 4) == 0)
    argument = "http://" + argument;
  else if (::strncasecmp(target, "ftp.", 4) == 0)
    argument = "ftp://" + argument;
  else if (::strncasecmp(target, "gopher.", 7) == 0)
    argument = "gopher://" + argument;
  else if (argument[0] == '-')
    argument = "./" + argument;  // never an option of the opener
  char program[] = "xdg-open";
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
    return 2;  // the opener is missing: "file not found"
  // pid is captured by value because the thread outlives this call. Without the wait, each
  // finished opener would remain as a zombie process.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  // Results follow the ShellExecute convention, in which values above 32 mean success. This one
  // says that the opener was started, not that it could show the target.
  return 42;
}

}  // namespace

void SetShellOpenHook(ShellOpenHook hook)
{
  std::lock_guard<std::mutex> lock(g_shellHookMutex);
  g_shellHook = std::move(hook);
}

int ShellOpen(const char* target)
{
  if (!target || !*target)
    return 2;
  ShellOpenHook hook;
  {
    // The hook is copied under the lock and called after its release, so it may take its time or
    // install another hook without a deadlock.
    std::lock_guard<std::mutex> lock(g_shellHookMutex);
    hook = g_shellHook;
  }
  return hook ? hook(target) : DesktopOpen(target);
}

void OpenWithShell(const char* file)
{
  if (ShellOpen(file) <= 32) {
    SET_ERRLOC();
    ReportError(5140);
  }
}

namespace {

bool LinkStartsWith(const char* text, const char* prefix)
{
  return ::strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Extensions of programs, scripts and launchers of the desktops and of
// other systems whose files travel with documents.
bool HasProgramExtension(const std::string& path)
{
  static const char* const kExtensions[] = {
      "sh",  "bash", "csh", "ksh", "zsh", "fish", "py",  "pyc", "pl",  "rb",  "php", "lua",  "tcl", "js",
      "jse", "mjs",  "vbs", "vbe", "wsf", "wsh",  "ps1", "psm1", "bat", "cmd", "com", "exe", "msi", "msp",
      "scr", "pif",  "cpl", "jar", "run", "bin",  "out", "appimage", "desktop", "deb", "rpm", "apk", "app",
      "command", "so", "dll", "elf", "ko", "reg", "lnk", "hta", "url", "action", "workflow"};
  // A dot counts only after the last slash: "a.sh/readme" has no program extension.
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return false;
  const std::string ext = path.substr(dot + 1);
  for (const char* e : kExtensions)
    if (::strcasecmp(ext.c_str(), e) == 0)
      return true;
  return false;
}

std::string LinkPathOf(const std::string& target)
{
  if (LinkStartsWith(target.c_str(), "file://"))
    return target.substr(7);
  if (LinkStartsWith(target.c_str(), "file:"))
    return target.substr(5);
  return target;
}

}  // namespace

// The order of the tests matters: known web and mail forms are taken out before the general scheme
// test would refuse them, and "file:" is exempt from that test so that its path can be examined.
LinkKind ClassifyLinkTarget(const char* target)
{
  if (!target || !*target)
    return LinkKind::Empty;
  if (LinkStartsWith(target, "mailto:"))
    return LinkKind::Mail;
  if (LinkStartsWith(target, "http://") || LinkStartsWith(target, "https://") || LinkStartsWith(target, "ftp://") ||
      LinkStartsWith(target, "www.") || LinkStartsWith(target, "ftp."))
    return LinkKind::Web;
  // Any other scheme ("name:" before a slash, not a drive letter) is refused.
  const char* colon = std::strchr(target, ':');
  const char* slash = std::strchr(target, '/');
  // A colon at the second position is a drive letter, as in "C:/a", and one after a slash belongs
  // to a file name, as in "./a:b".
  if (colon && (!slash || colon < slash) && colon - target > 1 && !LinkStartsWith(target, "file:"))
    return LinkKind::Refused;
  const std::string path = LinkPathOf(target);
  if (path.empty())
    return LinkKind::Empty;
  if (HasProgramExtension(path))
    return LinkKind::Program;
  struct stat st {};
  // Searchable folders carry execute bits as well, hence the test for a regular file. If stat
  // fails, the target counts as File and the caller finds out that it is missing.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
    return LinkKind::Program;
  return LinkKind::File;
}

// Returns -1 when it stops before the shell, otherwise the result of ShellOpen, where 32 and below
// is a failure that has been reported here.
int OpenLinkOrFile(HWND window, const char* path)
{
  if (!path || !*path)
    return -1;
  std::string target = path;
  const LinkKind kind = ClassifyLinkTarget(path);
  if (kind == LinkKind::Program || (kind == LinkKind::Refused && !IsUrl(path))) {
    SET_ERRLOC();
    ReportError(5341, path);
    return -1;
  }
  if (kind == LinkKind::File) {
    // The "file:" prefix goes first, so that the path checked, the path shown in the question and
    // the path opened are the same.
    target = LinkPathOf(target);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
      SET_ERRLOC();
      ReportError(5015, target.c_str());
      return -1;
    }
    if (AskYesNo(5342, target.c_str()) != 1)
      return -1;
  }
  int result = ShellOpen(target.c_str());
  if (result <= 32) {
    SET_ERRLOC();
    ReportError(5141);
  }
  return result;
}

CString DescribeSystem(const char* sysname, const char* release, const char* version,
                       const char* machine)
{
  CString text;
  if (!sysname || !*sysname)
    return text;
  // With a machine name the text reads like "Linux, V5.4, x86_64."; without one that part and its
  // comma are left out.
  if (machine && *machine)
    text.Format("%s, V%s, %s.", sysname, release ? release : "", machine);
  else
    text.Format("%s, V%s.", sysname, release ? release : "");
  return text;
}

CString GetSupportInfoText()
{
  CString text;
  text.Format("I am using Loxmere %u.%u, ", 7u, 4u);
  text += "under ";
  struct utsname name;
  if (::uname(&name) == 0)
    text += DescribeSystem(name.sysname, name.release, name.version, name.machine);
  return text;
}
