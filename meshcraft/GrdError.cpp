// Errors, host callback and progress.
#include "meshcraft/GrdError.h"

#include <cstdio>
#include <cstring>

#include "meshcraft/GrdFormat.h"
#include "meshcraft/GrdUtil.h"

namespace grd {
namespace {

// Library-wide state; the library is driven from one thread at a time.
GrdCallback g_callback = nullptr;
// FormatGrdError stores the id before it formats or sends anything, so a callback that calls
// GetLastError already sees it, and clears it by doing so.
unsigned int g_lastError = 0;
// Only a pointer is kept, never a copy, so the name must stay valid until the next report; a
// __FILE__ literal does.
const char* g_errFile = "";
int g_errLine = 0;

int StandardErrorBox(const char* text, const char* caption, unsigned int type) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
  return 1;  // OK
}

// Never null, because SetGrdMessageBox puts the default back for a null argument; FormatGrdError
// relies on that and calls it untested.
GrdMessageBox g_messageBox = StandardErrorBox;

constexpr int kMessageSize = 512;

}  // namespace

GrdCallback SetGrdCallback(GrdCallback callback) {
  GrdCallback previous = g_callback;
  g_callback = callback;
  return previous;
}

unsigned int GetLastError() {
  unsigned int id = g_lastError;
  g_lastError = 0;
  return id;
}

void SetGrdErrorSite(const char* file, int line) {
  g_errFile = file ? GetFileNamePart(file) : "";
  g_errLine = line;
}

GrdMessageBox SetGrdMessageBox(GrdMessageBox box) {
  GrdMessageBox previous = g_messageBox;
  g_messageBox = box ? box : StandardErrorBox;
  return previous;
}

// Builds the text in two steps, first the format and then the message from the caller's arguments,
// and hands it to the callback or, without one, to the message box. The result is whatever that
// receiver answered.
std::intptr_t FormatGrdError(int id, va_list arguments, bool asQuestion) {
  if (id == -1) id = 25001;
  g_lastError = static_cast<unsigned int>(id);

  char format[kMessageSize];
  if (id == 0) {
    // Taking the format off the list first leaves the remaining arguments lined up with its
    // conversions: (0, "Row %d", 7) gives "Row 7".
    const char* text = va_arg(arguments, const char*);
    CopyString(format, text ? text : "", kMessageSize);
  } else if (const char* text = LoadGrdString(id)) {
    CopyString(format, text, kMessageSize);
  } else {
    std::snprintf(format, sizeof format, "Unable to load error message %d", id);
  }

  char message[kMessageSize];
  detail::GrdVsnprintf(message, sizeof message, format, arguments);

  if (g_callback) {
    GrdErrorRecord record{id, g_errFile, g_errLine, message};
    return g_callback(asQuestion ? GRD_CB_QUESTION : GRD_CB_ERROR, 0, &record);
  }
  // Only the box needs the site in the text, since the callback gets it in the record. A message
  // of 511 characters leaves 512 - 511 = 1 byte, so nothing but the terminator is added.
  size_t len = std::strlen(message);
  detail::GrdSnprintf(message + len, sizeof message - len, "\r\nFile %s, Line %d", g_errFile, g_errLine);
  return g_messageBox(message, "Error", asQuestion ? 1u : 0u);
}

bool ReportGrdError(int id, ...) {
  va_list arguments;
  va_start(arguments, id);
  FormatGrdError(id, arguments, false);
  va_end(arguments);
  return false;
}

int QueryGrdError(int id, ...) {
  va_list arguments;
  va_start(arguments, id);
  std::intptr_t answer = FormatGrdError(id, arguments, true);
  va_end(arguments);
  return static_cast<int>(answer);
}

void ThrowGrdError(int id, ...) {
  va_list arguments;
  va_start(arguments, id);
  FormatGrdError(id, arguments, false);
  va_end(arguments);
  // FormatGrdError changed only its own copy of id, so -1 is mapped again here to throw the same
  // number that was recorded.
  throw static_cast<int>(id == -1 ? 25001 : id);
}

CGrdReport* RequestGrdReport(int left, int top, int right, int bottom) {
  if (!g_callback) return nullptr;
  GrdReportWindow record{left, top, right, bottom};
  return reinterpret_cast<CGrdReport*>(g_callback(GRD_CB_REPORT_WINDOW, 1, &record));
}

CGrdProgress::CGrdProgress(const char* text, int flags, int n) : m_handle(0) {
  if (g_callback) {
    GrdProgressStart record{text, flags, n};
    m_handle = g_callback(GRD_CB_PROGRESS_START, 0, &record);
  }
}

CGrdProgress::~CGrdProgress() {
  if (g_callback) g_callback(GRD_CB_PROGRESS_END, m_handle, nullptr);
}

void CGrdProgress::SetText(const char* text) {
  if (g_callback) g_callback(GRD_CB_PROGRESS_TEXT, m_handle, text);
}

void CGrdProgress::Restart() {
  if (g_callback) g_callback(GRD_CB_PROGRESS_RESTART, m_handle, nullptr);
}

// Without a callback nobody can cancel, so the operation is told to go on.
bool CGrdProgress::Continue() {
  if (!g_callback) return true;
  return g_callback(GRD_CB_CONTINUE, m_handle, nullptr) != 0;
}

bool CGrdProgress::SetFraction(double f) {
  if (!g_callback) return true;
  return g_callback(GRD_CB_PROGRESS_FRACTION, m_handle, &f) != 0;
}

bool CGrdProgress::SetProgress(int done, int total) {
  if (!g_callback) return true;
  // A total below 1 must not reach the division. The cast below keeps the quotient fractional: 1
  // of 4 gives 0.25, not 0.
  if (done < 0 || total < 1) return SetFraction(0.0);
  return SetFraction(static_cast<double>(done) / total);
}

}  // namespace grd
