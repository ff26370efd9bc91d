// Errors, host callback and progress of the gridding library.
//
// Everything the library has to tell the user goes through one callback that
// the host installs with SetGrdCallback: (code, handle, data) -> result.
//
// Widths on 64-bit builds: the progress handle and the callback result carry
// pointers (code 9 returns a CGrdReport*, a host may return a pointer as its
// progress handle), so both are intptr_t here instead of 32-bit integers. The
// meaning of every code, handle and result is unchanged.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace grd {

class CGrdReport;

// Callback codes.
enum GrdCallbackCode : unsigned int {
  GRD_CB_ERROR = 1,          // error report; data = const GrdErrorRecord*
  GRD_CB_QUESTION = 2,       // error question; data = const GrdErrorRecord*; result 1 = go on
  GRD_CB_PROGRESS_START = 3, // data = const GrdProgressStart*; result = new progress handle
  GRD_CB_PROGRESS_TEXT = 4,  // data = const char* new text
  GRD_CB_PROGRESS_RESTART = 5,
  GRD_CB_CONTINUE = 6,       // result non-zero = go on
  GRD_CB_PROGRESS_FRACTION = 7, // data = const double* (0..1); result non-zero = go on
  GRD_CB_PROGRESS_END = 8,
  GRD_CB_REPORT_WINDOW = 9,  // handle 1; data = const GrdReportWindow*; result = CGrdReport* or 0
};

typedef std::intptr_t (*GrdCallback)(unsigned int code, std::intptr_t handle, const void* data);

// Record sent with codes 1 and 2.
struct GrdErrorRecord {
  std::int32_t id;    // 25001-25070, 0 for a free text
  const char* file;   // source unit of the raise site
  std::int32_t line;  // line of the raise site
  const char* text;   // formatted message, at most 511 characters
};

// Record sent with code 3.
struct GrdProgressStart {
  const char* text;
  std::int32_t flags;
  std::int32_t n;
};

// Record sent with code 9.
struct GrdReportWindow {
  std::int32_t left, top, right, bottom;
};

// Installs the callback (null removes it); returns the one installed before.
GrdCallback SetGrdCallback(GrdCallback callback);
// The last error id (0 = none); reading it resets it to 0.
unsigned int GetLastError();

// The raise site: every place that raises an error stores its source file and
// line first (GRD_ERRLOC()).
void SetGrdErrorSite(const char* file, int line);
#define GRD_ERRLOC() ::grd::SetGrdErrorSite(__FILE__, __LINE__)

// The reporters. id -1 stands for 25001 "Internal Error"; id 0 takes the first
// argument as the format text itself.
bool ReportGrdError(int id, ...);                 // code 1; returns false
int QueryGrdError(int id, ...);                   // code 2; returns the answer (1 = go on)
[[noreturn]] void ThrowGrdError(int id, ...);     // code 1, then throws the int id
std::intptr_t FormatGrdError(int id, va_list arguments, bool asQuestion);

// Raise helpers that record the site and report in one step.
#define GRD_REPORT(...) (GRD_ERRLOC(), ::grd::ReportGrdError(__VA_ARGS__))
#define GRD_THROW(...) (GRD_ERRLOC(), ::grd::ThrowGrdError(__VA_ARGS__))

// The library's string table (25001-25070); null when the id has no text.
const char* LoadGrdString(int id);

// Asks the host for a report window (code 9); null without a callback.
CGrdReport* RequestGrdReport(int left, int top, int right, int bottom);

// Stand-in of the system message box used while no callback is installed:
// type 1 = OK and Cancel with the question icon, 0 = OK with the warning icon;
// returns 1 for OK, 2 for Cancel. The default writes to standard error and
// answers OK. Returns the previous box.
typedef int (*GrdMessageBox)(const char* text, const char* caption, unsigned int type);
GrdMessageBox SetGrdMessageBox(GrdMessageBox box);

// Progress scope of one long operation.
class CGrdProgress {
 public:
  CGrdProgress(const char* text, int flags, int n);
  ~CGrdProgress();
  CGrdProgress(const CGrdProgress&) = delete;
  CGrdProgress& operator=(const CGrdProgress&) = delete;

  void SetText(const char* text);
  void Restart();
  bool Continue();
  bool SetFraction(double f);
  bool SetProgress(int done, int total);

 private:
  std::intptr_t m_handle;
};

}  // namespace grd
