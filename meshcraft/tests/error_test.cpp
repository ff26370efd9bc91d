// Errors, host callback and progress.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "meshcraft/GrdError.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;

namespace {

// Serves only as a recognisable address for the callback exchange below.
std::intptr_t Dummy(unsigned, std::intptr_t, const void*) { return 0; }

struct BoxCall {
  std::string text, caption;
  // Neither 0 nor 1, the two types the test expects, so a box that was never shown cannot pass for
  // one that was.
  unsigned type = 99;
  int answer = 1;
};
// The message box hook is a plain function pointer and carries no context, so the recorded call
// has to live in a global. The test resets it before use.
BoxCall g_box;
int RecordingBox(const char* text, const char* caption, unsigned type) {
  g_box.text = text;
  g_box.caption = caption;
  g_box.type = type;
  return g_box.answer;
}

}  // namespace

TEST(GrdError, SetCallbackReturnsThePreviousOne) {
  GrdCallback before = SetGrdCallback(&Dummy);
  EXPECT_EQ(SetGrdCallback(nullptr), &Dummy);
  // Puts the earlier callback back, so the exchange leaves nothing behind for other tests.
  EXPECT_EQ(SetGrdCallback(before), nullptr);
}

TEST(GrdError, ReportSendsTheRecordAndSetsTheLastErrorOnce) {
  ScopedRecorder rec;
  // The macro notes the file and line that the next report carries. The line below computes that
  // number as its own minus one, so the two must stay adjacent.
  GRD_ERRLOC();
  int line = __LINE__ - 1;
  EXPECT_FALSE(ReportGrdError(25003, "a.grd"));
  auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, GRD_CB_ERROR);
  EXPECT_EQ(errors[0].handle, 0);
  EXPECT_EQ(errors[0].id, 25003);
  EXPECT_EQ(errors[0].text, "Unable to find a.grd");
  EXPECT_EQ(errors[0].file, "error_test.cpp");
  EXPECT_EQ(errors[0].line, line);
  EXPECT_EQ(GetLastError(), 25003u);
  // Reading the last error also clears it, so the second read gives 0.
  EXPECT_EQ(GetLastError(), 0u);
}

TEST(GrdError, ThrowReportsFirstThenThrowsTheId) {
  ScopedRecorder rec;
  try {
    // An id of -1 is turned into 25001, the general internal error, both in the record and in the
    // thrown int. The handler below finds the record already delivered, which proves the order.
    GRD_THROW(-1);
    FAIL();
  } catch (int id) {
    EXPECT_EQ(id, 25001);
    ASSERT_EQ(rec->Errors().size(), 1u);
    EXPECT_EQ(rec->Errors()[0].id, 25001);
    EXPECT_EQ(rec->Errors()[0].text, "Internal Error");
  }
  EXPECT_EQ(GetLastError(), 25001u);
}

TEST(GrdError, QuestionReturnsTheHostsAnswer) {
  ScopedRecorder rec;
  rec->questionAnswer = 1;
  EXPECT_EQ(QueryGrdError(25042, "big.dem"), 1);
  rec->questionAnswer = 2;
  EXPECT_EQ(QueryGrdError(25042, "big.dem"), 2);
  ASSERT_EQ(rec->Errors().size(), 2u);
  EXPECT_EQ(rec->Errors()[0].code, GRD_CB_QUESTION);
  EXPECT_NE(rec->Errors()[0].text.find("big.dem is larger than it should be."), std::string::npos);
}

TEST(GrdError, MessageTexts) {
  struct Case {
    int id;
    std::string expected;
  };
  ScopedRecorder rec;
  // With id 0 the first argument is itself the format; other ids take their format from the string
  // table. As in printf, argument types must match that format: a long for the line number, a
  // double for the megabytes.
  ReportGrdError(0, "free %s %d", "text", 7);
  ReportGrdError(25099);
  ReportGrdError(25055, 12L, "f.bln");
  ReportGrdError(25062, "x.grd", 2u);
  ReportGrdError(25008, 8191.5);
  ReportGrdError(25014, 10000);
  // The order must follow the calls above, since records and expectations are paired by index. An
  // id without a table entry still yields a message that names it.
  const Case cases[] = {
      {0, "free text 7"},
      {25099, "Unable to load error message 25099"},
      {25055, "Bad format in line 12 of file f.bln"},
      {25062, "Unable to read x.grd (00000002)"},
      {25008, "Insufficient memory for the requested grid (8191.50 MB).\r\n"
              "Please try a smaller grid, or extract a subset of the grid."},
      {25014, "Grid dimensions must be 2 to 10000"},
  };
  auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(errors[i].id, cases[i].id);
    EXPECT_EQ(errors[i].text, cases[i].expected);
  }
}

TEST(GrdError, StringTableHoldsOnlyTheAssignedIds) {
  const int unassigned[] = {25013, 25017, 25020, 25025, 25043, 25049, 25052, 25054, 25057, 25059, 25067, 25069, 25071, 25000};
  for (int id : unassigned) EXPECT_EQ(LoadGrdString(id), nullptr) << id;
  int assigned = 0;
  // Of the 70 ids in this range 46 have text, leaving 24 gaps. The list above names 12 of them,
  // plus 25000 and 25071 just outside, so the count guards the others.
  for (int id = 25001; id <= 25070; ++id) assigned += LoadGrdString(id) != nullptr;
  EXPECT_EQ(assigned, 46);
  EXPECT_STREQ(LoadGrdString(25015), "Entire grid is blanked.  Cannot plot");
  EXPECT_STREQ(LoadGrdString(25070), "Bad format in '%s', Field: '%s', Offset: %08lxh");
}

TEST(GrdError, LongMessagesAreCut) {
  ScopedRecorder rec;
  std::string longText(2000, 'a');
  ReportGrdError(25003, longText.c_str());
  ASSERT_EQ(rec->Errors().size(), 1u);
  // The prefix "Unable to find " takes 15 characters, so 496 of the 2000 letters survive the limit
  // of 511.
  EXPECT_EQ(rec->Errors()[0].text.size(), 511u);
  EXPECT_EQ(rec->Errors()[0].text.substr(0, 16), "Unable to find a");
}

TEST(GrdError, WithoutCallbackTheMessageBoxShowsFileAndLine) {
  // No ScopedRecorder here, because the box is used only when no callback is set. Both hooks are
  // saved and put back at the end.
  GrdCallback before = SetGrdCallback(nullptr);
  GrdMessageBox previous = SetGrdMessageBox(&RecordingBox);
  g_box = BoxCall();
  GRD_ERRLOC();
  int line = __LINE__ - 1;
  ReportGrdError(25004, "out.grd");
  EXPECT_EQ(g_box.caption, "Error");
  EXPECT_EQ(g_box.type, 0u);
  std::string expected = "Unable to open out.grd\r\nFile error_test.cpp, Line ";
  expected += std::to_string(line);
  EXPECT_EQ(g_box.text, expected);

  // A question opens the box with type 1 where a plain report used 0, and the box's answer is
  // returned unchanged.
  g_box.answer = 1;
  EXPECT_EQ(QueryGrdError(25042, "x"), 1);
  EXPECT_EQ(g_box.type, 1u);
  g_box.answer = 2;
  EXPECT_EQ(QueryGrdError(25042, "x"), 2);

  // Without a callback there is no report window and progress goes on.
  EXPECT_EQ(RequestGrdReport(0, 0, 10, 10), nullptr);
  {
    CGrdProgress progress("x", 3, 300);
    EXPECT_TRUE(progress.Continue());
    EXPECT_TRUE(progress.SetFraction(0.5));
    EXPECT_TRUE(progress.SetProgress(1, 2));
  }
  SetGrdMessageBox(previous);
  SetGrdCallback(before);
  // Reads and thereby clears the error left by the reports above, so it cannot leak into a later
  // test.
  GetLastError();
}

TEST(GrdProgress, ProtocolOfOneScope) {
  ScopedRecorder rec;
  // The host's answer to the start event becomes the handle of the scope. The start event itself
  // carries 0, which is why the handle loop at the end begins at index 1.
  rec->nextHandle = 4242;
  {
    CGrdProgress progress("Reading a.grd...", 3, 300);
    progress.SetText("next");
    progress.Restart();
    EXPECT_TRUE(progress.Continue());
    rec->continueAnswer = 0;
    EXPECT_FALSE(progress.Continue());
    // A total of 0 is sent as fraction 0 instead of being divided by, and a negative position is
    // raised to 0. A refusal from Continue does not stop these later calls from succeeding.
    EXPECT_TRUE(progress.SetProgress(5, 0));
    EXPECT_TRUE(progress.SetProgress(-1, 10));
    EXPECT_TRUE(progress.SetProgress(1, 4));
  }
  const auto& e = rec->events;
  // Start, text, restart, two continues, three fractions and the end make nine. The inner block
  // must close first, as the end event is sent by the destructor.
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0].code, GRD_CB_PROGRESS_START);
  EXPECT_EQ(e[0].handle, 0);
  EXPECT_EQ(e[0].text, "Reading a.grd...");
  EXPECT_EQ(e[0].flags, 3);
  EXPECT_EQ(e[0].n, 300);
  EXPECT_EQ(e[1].code, GRD_CB_PROGRESS_TEXT);
  EXPECT_EQ(e[1].text, "next");
  EXPECT_EQ(e[2].code, GRD_CB_PROGRESS_RESTART);
  EXPECT_EQ(e[3].code, GRD_CB_CONTINUE);
  EXPECT_EQ(e[5].fraction, 0.0);
  EXPECT_EQ(e[6].fraction, 0.0);
  EXPECT_EQ(e[7].fraction, 0.25);
  EXPECT_EQ(e[8].code, GRD_CB_PROGRESS_END);
  for (size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i].handle, 4242) << i;
}

TEST(GrdProgress, FalseFromTheHostMeansCancel) {
  ScopedRecorder rec;
  // The host accepts one fraction and refuses the next, and that refusal is what SetFraction
  // returns.
  rec->cancelAfterFractions = 1;
  CGrdProgress progress("x", 3, 300);
  EXPECT_TRUE(progress.SetFraction(0.1));
  EXPECT_FALSE(progress.SetFraction(0.2));
}

TEST(GrdProgress, EndIsSentWhenAnExceptionPasses) {
  ScopedRecorder rec;
  try {
    CGrdProgress progress("x", 3, 300);
    // Unwinding destroys the progress object before the handler runs, so the host can close its
    // display even after a failure.
    GRD_THROW(25005, "f");
  } catch (int) {
  }
  EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_START), 1);
  EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_END), 1);
}

TEST(GrdError, ReportWindowRequestPassesThePointerWhole) {
  ScopedRecorder rec;
  grdtest::RecordingReport sink;
  // The callback's answer is pointer-sized; cutting it to 32 bits on the way would break the
  // comparison below on a 64-bit build.
  rec->reportAnswer = reinterpret_cast<std::intptr_t>(&sink);
  EXPECT_EQ(RequestGrdReport(1, 2, 3, 4), &sink);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].code, GRD_CB_REPORT_WINDOW);
  // The first argument, 1, arrives both as the handle and as the left entry of the rectangle.
  EXPECT_EQ(rec->events[0].handle, 1);
  EXPECT_EQ(rec->events[0].rect[0], 1);
  EXPECT_EQ(rec->events[0].rect[3], 4);
}
