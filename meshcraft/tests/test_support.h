// Shared helpers of the library's tests: a recording host callback, a
// recording report sink and temporary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"
#include "testsupport/TempDir.h"

namespace grdtest {

// Flat copy of one callback. Only the fields that belong to its code are filled and the rest keep
// their defaults, so a fraction of -1 marks an event that carried none. The texts are owned copies
// and stay valid after the callback returns.
struct CallbackEvent {
  unsigned code = 0;
  std::intptr_t handle = 0;
  int id = 0;
  std::string text;
  std::string file;
  int line = 0;
  double fraction = -1;
  int flags = 0, n = 0;
  int rect[4] = {0, 0, 0, 0};
};

// Records every callback; answers set by the test.
struct Recorder {
  std::vector<CallbackEvent> events;
  std::intptr_t questionAnswer = 1;
  std::intptr_t continueAnswer = 1;
  std::intptr_t nextHandle = 100;
  std::intptr_t reportAnswer = 0;
  // Counted from 0: with 4, the first four fraction calls get 1 and the fifth gets 0. The default
  // -1 matches no index, so nothing is cancelled.
  int cancelAfterFractions = -1;  // answer 0 to the fraction call with this index
  int fractions = 0;

  // The callback is a static function without a context argument, so it finds its recorder through
  // this one pointer. Returning a reference lets ScopedRecorder assign it.
  static Recorder*& Current() {
    static Recorder* current = nullptr;
    return current;
  }

  static std::intptr_t Callback(unsigned code, std::intptr_t handle, const void* data) {
    Recorder* r = Current();
    CallbackEvent e;
    e.code = code;
    e.handle = handle;
    switch (code) {
      case grd::GRD_CB_ERROR:
      case grd::GRD_CB_QUESTION: {
        auto* rec = static_cast<const grd::GrdErrorRecord*>(data);
        e.id = rec->id;
        e.text = rec->text;
        // The file name may be null, and a std::string must not be built from a null pointer.
        e.file = rec->file ? rec->file : "";
        e.line = rec->line;
        r->events.push_back(e);
        return code == grd::GRD_CB_QUESTION ? r->questionAnswer : 0;
      }
      case grd::GRD_CB_PROGRESS_START: {
        auto* rec = static_cast<const grd::GrdProgressStart*>(data);
        e.text = rec->text;
        e.flags = rec->flags;
        e.n = rec->n;
        r->events.push_back(e);
        // Each start gets a new handle, 100, 101 and so on, so a test can match later events to
        // their start.
        return r->nextHandle++;
      }
      case grd::GRD_CB_PROGRESS_TEXT:
        e.text = static_cast<const char*>(data);
        r->events.push_back(e);
        return 0;
      case grd::GRD_CB_PROGRESS_FRACTION: {
        e.fraction = *static_cast<const double*>(data);
        r->events.push_back(e);
        // The count runs on over the recorder's whole life and is not reset by a new progress
        // start, so the cancel index spans several operations.
        int index = r->fractions++;
        return index == r->cancelAfterFractions ? 0 : 1;
      }
      case grd::GRD_CB_CONTINUE:
        r->events.push_back(e);
        return r->continueAnswer;
      case grd::GRD_CB_REPORT_WINDOW: {
        auto* rec = static_cast<const grd::GrdReportWindow*>(data);
        e.rect[0] = rec->left;
        e.rect[1] = rec->top;
        e.rect[2] = rec->right;
        e.rect[3] = rec->bottom;
        r->events.push_back(e);
        return r->reportAnswer;
      }
      default:
        r->events.push_back(e);
        return 0;
    }
  }

  // Questions count as errors here; the copies keep the order of arrival.
  std::vector<CallbackEvent> Errors() const {
    std::vector<CallbackEvent> out;
    for (const auto& e : events)
      if (e.code == grd::GRD_CB_ERROR || e.code == grd::GRD_CB_QUESTION) out.push_back(e);
    return out;
  }
  int Count(unsigned code) const {
    int n = 0;
    for (const auto& e : events) n += e.code == code;
    return n;
  }
};

// Installs a recorder for the life of the scope and clears the last error.
class ScopedRecorder {
 public:
  ScopedRecorder() {
    // The recorder must be in place before the callback is installed, because Callback uses
    // Current() without testing it. The destructor goes the other way round and removes the
    // callback first.
    Recorder::Current() = &recorder;
    m_previous = grd::SetGrdCallback(&Recorder::Callback);
    grd::GetLastError();
  }
  ~ScopedRecorder() {
    grd::SetGrdCallback(m_previous);
    // Current() goes to null and not to an earlier recorder, so use one ScopedRecorder at a time.
    Recorder::Current() = nullptr;
  }
  Recorder* operator->() { return &recorder; }
  Recorder recorder;

 private:
  grd::GrdCallback m_previous;
};

// A report sink that writes its calls as text: "[h400]", "[b1]", "[i0]",
// "[c255]", "[save]", "[restore]", "[tabs 115 230]", and appended text as it
// stands (the rule character shown as '=').
class RecordingReport : public grd::CGrdReport {
 public:
  std::string log;
  std::string text;  // appended text only
  void SaveState() override { log += "[save]"; }
  void RestoreState() override { log += "[restore]"; }
  void SetTextHeight(int h) override { Tag("[h", h); }
  void Bold(int on) override { Tag("[b", on); }
  void Italicize(int on) override { Tag("[i", on); }
  void Subscript() override { log += "[sub]"; }
  void Superscript() override { log += "[sup]"; }
  void SetTextColor(int c) override { Tag("[c", c); }
  void SetTabStops(const int* stops, int count) override {
    // Holds the stops of the latest call only, while log keeps those of every call.
    lastStops.assign(stops, stops + count);
    log += "[tabs";
    for (int i = 0; i < count; ++i) {
      log += ' ';
      log += std::to_string(stops[i]);
    }
    log += "]";
  }
  void AppendText(const char* t) override {
    std::string s(t);
    for (char& ch : s)
      if (ch == '\x97') ch = '=';
    log += s;
    text += s;
    // Counts calls and not characters, so appending an empty string counts too.
    ++appends;
  }
  void SetFont(const char*, int, int) override { log += "[font]"; }
  std::vector<int> lastStops;
  int appends = 0;

 private:
  void Tag(const char* tag, int value) {
    log += tag;
    log += std::to_string(value);
    log += ']';
  }
};

// A temporary directory removed at the end of the test (the test-support
// library's, with its path as text).
class TempDir : public lxtest::TempDir {
 public:
  // The base is constructed before path, so str() can already be called here.
  TempDir() : lxtest::TempDir("meshcraft_test"), path(str()) {}
  std::string path;
};

// Binary mode keeps the bytes as given; text mode on Windows would turn each \n into \r\n. An
// existing file is replaced.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// A file that cannot be opened yields an empty string, the same as an empty file, so test for
// existence separately where it matters.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace grdtest
