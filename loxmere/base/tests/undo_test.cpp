// The undo journal: transactions, levels, undo and redo, discarding after
// automation calls, the plain recorders and partial replays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

#include "afx/Exceptions.h"

#include "afx/CString.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/tests/undo_test_support.h"
#include "testsupport/HeapLimit.h"

LX_DEFINE_TEST_PLOTDOC()

namespace {

using lxtest::UndoFixture;

class UndoTest : public UndoFixture {
 protected:
  // One command that changes `value` to v.
  void Command(int v, int name = 7302)
  {
    ASSERT_TRUE(BeginUndo(name));
    ASSERT_TRUE(RecordUndoValue(&value));
    value = v;
    ASSERT_TRUE(EndUndo(true));
  }
  int value = 0;
};

TEST_F(UndoTest, ElevenCommandsKeepTenLevels)
{
  for (int i = 1; i <= 11; ++i)
    Command(i);
  EXPECT_EQ(GetMaxUndo(), 10);
  EXPECT_EQ(doc->m_nUndoCount, 10);
  EXPECT_EQ(Length(doc->m_pUndoList), 10);
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(UndoLastTransaction());
  // The oldest step (0 -> 1) was dropped: undoing stops at 1.
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(UndoLastTransaction());
  EXPECT_EQ(Length(doc->m_pRedoList), 10);
}

TEST_F(UndoTest, NewCommandClearsRedoButRedoKeepsIt)
{
  Command(1);
  Command(2);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Length(doc->m_pRedoList), 1);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(Length(doc->m_pRedoList), 0);
  ASSERT_TRUE(UndoLastTransaction());
  Command(5);
  EXPECT_EQ(doc->m_pRedoList, nullptr);
  EXPECT_EQ(doc->m_nUndoCount, 2);
}

TEST_F(UndoTest, UndoThenRedoRestoresStateAndLists)
{
  Command(1);
  Command(2);
  Command(3);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(value, 2);
  int undoLen = Length(doc->m_pUndoList), redoLen = Length(doc->m_pRedoList);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(value, 2);
  EXPECT_EQ(Length(doc->m_pUndoList), undoLen);
  EXPECT_EQ(Length(doc->m_pRedoList), redoLen);
  EXPECT_EQ(doc->m_nUndoCount, undoLen);
  EXPECT_GE(doc->refreshes, 3);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(UndoTest, LoweringLevelsTrimsEveryDocument)
{
  CPlotDoc other;
  for (CPlotDoc* d : {doc.get(), &other}) {
    CurrentDocScope s(d, nullptr);
    for (int i = 1; i <= 8; ++i)
      Command(i);
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(UndoLastTransaction());
    ASSERT_EQ(d->m_nUndoCount, 5);
    ASSERT_EQ(Length(d->m_pRedoList), 3);
  }
  SetMaxUndo(2);
  for (CPlotDoc* d : {doc.get(), &other}) {
    EXPECT_EQ(d->m_nUndoCount, 2);
    EXPECT_EQ(Length(d->m_pUndoList), 2);
    EXPECT_EQ(Length(d->m_pRedoList), 2);
  }
  // Stored in the profile, and raising trims nothing.
  ResetMaxUndoCache();
  EXPECT_EQ(GetMaxUndo(), 2);
  SetMaxUndo(20);
  EXPECT_EQ(doc->m_nUndoCount, 2);
  EXPECT_EQ(Length(doc->m_pRedoList), 2);
}

TEST_F(UndoTest, ZeroLevelsRecordNothing)
{
  Command(1);
  SetMaxUndo(0);
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  EXPECT_TRUE(BeginUndo(7302));
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_FALSE(RecordUndoValue(&value));
  EXPECT_TRUE(EndUndo(true));
  char text[256];
  EXPECT_FALSE(GetUndoMenuText(text, false));
  EXPECT_STREQ(text, "Can't &Undo\tCtrl+Z");
}

// A road that opens its step and is left by an exception before it closes
// it: the step guard drops the step (nothing recorded survives, the value
// keeps its change) and the next command records; a step that was open
// before the guard stays open.
TEST_F(UndoTest, TheStepGuardDropsAStepAnExceptionLeftOpen)
{
  try {
    CUndoStepGuard guard;
    ASSERT_TRUE(BeginUndo(7328));
    ASSERT_TRUE(RecordUndoValue(&value));
    value = 3;
    AfxThrowMemoryException();
  } catch (CException* e) {
    e->Delete();
  }
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  Command(4);
  EXPECT_EQ(doc->m_nUndoCount, 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(value, 3);
  // a road that ends its step itself, and one inside another command's step
  {
    CUndoStepGuard guard;
    Command(5);
  }
  EXPECT_EQ(doc->m_nUndoCount, 1);
  ASSERT_TRUE(BeginUndo(7302));
  {
    CUndoStepGuard guard;
    EXPECT_TRUE(RecordUndoValue(&value));
  }
  EXPECT_FALSE(IsUndoTransactionClosed());
  EXPECT_TRUE(EndUndo(true));
  EXPECT_EQ(doc->m_nUndoCount, 2);
}

TEST_F(UndoTest, OnlyOneTransactionIsOpen)
{
  ASSERT_TRUE(BeginUndo(7302));
  EXPECT_FALSE(IsUndoTransactionClosed());
  bool threw = false;
  try {
    BeginUndo(7306);
  } catch (CException* e) {
    threw = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
  }
  EXPECT_TRUE(threw);
  EXPECT_TRUE(EndUndo(false));
  EXPECT_TRUE(IsUndoTransactionClosed());
  // Undo with a transaction open is the internal error; Redo reports and refuses.
  Command(1);
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(BeginUndo(7302));
  EXPECT_FALSE(RedoLastTransaction());
  EndUndo(false);
  EXPECT_EQ(Length(doc->m_pRedoList), 1);
}

TEST_F(UndoTest, AutomationCallDiscardsEveryJournal)
{
  CPlotDoc other;
  Command(1);
  {
    CurrentDocScope s(&other, nullptr);
    Command(2);
  }
  // The automation call guard: suspended and discard requested.
  SuspendUndoRecording();
  RequestUndoHistoryDiscard();
  EXPECT_TRUE(BeginUndo(7302));
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_FALSE(RecordUndoValue(&value));
  value = 9;  // an unjournaled change
  EXPECT_TRUE(EndUndo(true));
  ResumeUndoRecording();
  char text[256];
  EXPECT_FALSE(GetUndoMenuText(text, false));
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  EXPECT_EQ(other.m_pUndoList, nullptr);
  EXPECT_EQ(other.m_nUndoCount, 0);
  EXPECT_EQ(value, 9);
}

TEST_F(UndoTest, EmptyOrDroppedCommandKeepsTheMenuName)
{
  Command(1, 7301);
  ASSERT_TRUE(BeginUndo(7306));
  EndUndo(true);  // nothing recorded
  {
    CUndoScope undo(7312);
    RecordUndoValue(&value);
  }  // abandoned: dropped
  char text[256];
  ASSERT_TRUE(GetUndoMenuText(text, false));
  EXPECT_STREQ(text, "&Undo Rotate\tCtrl+Z");
  EXPECT_EQ(doc->m_nUndoCount, 1);
  EXPECT_FALSE(GetUndoMenuText(text, true));
  EXPECT_STREQ(text, "Can't &Redo\tCtrl+Y");
}

struct Thing {
  virtual ~Thing() { ++deleted; }
  static inline int deleted = 0;
};

TEST_F(UndoTest, BlocksStringsAndObjects)
{
  char* block = static_cast<char*>(std::malloc(16));
  std::strcpy(block, "before");
  CString text("old text");
  Thing* thing = new Thing;
  Thing::deleted = 0;

  ASSERT_TRUE(BeginUndo(7326));
  ASSERT_TRUE(RecordUndoHeapBlock(&block));
  std::strcpy(block, "after");
  ASSERT_TRUE(RecordUndoString(&text));
  text = "new text";
  ASSERT_TRUE(UndoableDeleteObject(&thing));
  thing = nullptr;
  EndUndo(true);
  EXPECT_EQ(Thing::deleted, 0);

  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_STREQ(block, "before");
  EXPECT_STREQ(text.c_str(), "old text");
  ASSERT_NE(thing, nullptr);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_STREQ(block, "after");
  EXPECT_STREQ(text.c_str(), "new text");
  EXPECT_EQ(thing, nullptr);
  // Clearing the journal releases what it holds: the deleted object dies.
  ClearDocumentUndo(doc.get());
  EXPECT_EQ(Thing::deleted, 1);
  std::free(block);
}

// A step taken back to a mark while open: what was recorded after the mark
// goes back (values, blocks, strings, newest first) and leaves the step;
// what was recorded before stays, and Undo of the step still restores it.
TEST_F(UndoTest, AnOpenStepRollsBackToItsMark)
{
  char* block = static_cast<char*>(std::malloc(16));
  std::strcpy(block, "before");
  CString text("old text");
  value = 1;
  ASSERT_TRUE(BeginUndo(7326));
  ASSERT_TRUE(RecordUndoValue(&value));
  value = 2;
  const int mark = GetOpenUndoTransaction()->GetEntryCount();
  ASSERT_TRUE(RecordUndoValue(&value));
  value = 3;
  ASSERT_TRUE(RecordUndoHeapBlock(&block));
  std::strcpy(block, "after");
  ASSERT_TRUE(RecordUndoString(&text));
  text = "new text";
  ASSERT_TRUE(RecordUndoValue(&value));
  value = 4;

  ASSERT_TRUE(RollBackOpenUndo(mark));
  EXPECT_EQ(value, 2);
  EXPECT_STREQ(block, "before");
  EXPECT_STREQ(text.c_str(), "old text");
  EXPECT_EQ(GetOpenUndoTransaction()->GetEntryCount(), mark);
  EXPECT_TRUE(RollBackOpenUndo(mark)) << "nothing since the mark";
  EXPECT_FALSE(RollBackOpenUndo(mark + 1));
  EndUndo(true);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(value, 1);
  EXPECT_STREQ(block, "before");
  EXPECT_FALSE(RollBackOpenUndo(0)) << "no open step";
  std::free(block);
}

TEST_F(UndoTest, SuspendedUndoableFreeFreesAtOnce)
{
  void* block = std::malloc(32);
  ASSERT_TRUE(BeginUndo(7306));
  SuspendUndoRecording();
  EXPECT_TRUE(IsUndoRecordingSuspended());
  EXPECT_FALSE(UndoableFree(&block));
  EXPECT_EQ(block, nullptr);
  ResumeUndoRecording();
  EndUndo(false);
}

int g_releases = 0;
int g_failReplay = 0;
struct CallbackData {
  int* target;
  int value;
};

bool IntCallback(int code, void* target, void* data)
{
  if (code == 2) {
    ++g_releases;
    return true;
  }
  if (g_failReplay) {
    --g_failReplay;
    return false;
  }
  int* t = static_cast<int*>(target);
  CallbackData d;
  std::memcpy(&d, data, sizeof d);
  void* room = RecordUndoCallback(t, sizeof d, IntCallback);
  if (!room)
    return false;
  CallbackData now{t, *t};
  std::memcpy(room, &now, sizeof now);
  *t = d.value;
  return true;
}

bool RecordInt(int* t)
{
  void* room = RecordUndoCallback(t, sizeof(CallbackData), IntCallback);
  if (!room)
    return false;
  CallbackData d{t, *t};
  std::memcpy(room, &d, sizeof d);
  return true;
}

TEST_F(UndoTest, CallbackReleasedOnceWhenDropped)
{
  g_releases = 0;
  int v = 1;
  ASSERT_TRUE(BeginUndo(7302));
  ASSERT_TRUE(RecordInt(&v));
  EndUndo(false);
  EXPECT_EQ(g_releases, 1);
  // A replayed transaction is not released; its inverse is, when cleared.
  ASSERT_TRUE(BeginUndo(7302));
  RecordInt(&v);
  v = 2;
  EndUndo(true);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(v, 1);
  EXPECT_EQ(g_releases, 1);
  ClearDocumentUndo(doc.get());
  EXPECT_EQ(g_releases, 2);
}

TEST_F(UndoTest, ReplayThatStopsLeavesNothingHalfDone)
{
  int a = 1, b = 10, c = 100;
  ASSERT_TRUE(BeginUndo(7302));
  RecordUndoValue(&a);
  a = 2;
  RecordInt(&b);
  b = 20;
  RecordUndoValue(&c);
  c = 200;
  EndUndo(true);

  g_failReplay = 1;
  EXPECT_FALSE(UndoLastTransaction());
  // c was replayed; its inverse is on the redo list, and the rest waits.
  EXPECT_EQ(c, 100);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(a, 2);
  ASSERT_NE(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pUndoList->GetEntryCount(), 2);
  EXPECT_EQ(Length(doc->m_pRedoList), 1);
  EXPECT_EQ(doc->refreshes, 1);

  // Undo again finishes the step; Redo twice brings everything back.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(doc->m_nUndoCount, 0);
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  ASSERT_TRUE(RedoLastTransaction());
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(c, 200);
}

// A callback whose replay is abandoned by an exception (its release is
// counted as the others').
bool AbandoningCallback(int code, void*, void*)
{
  if (code == 2) {
    ++g_releases;
    return true;
  }
  throw std::runtime_error("replay abandoned");
}

// An exception in the middle of a replay: the entries replayed before it
// leave the step (their inverses are on the redo list), so that each of
// them is released once when the lists are cleared.
TEST_F(UndoTest, AReplayAbandonedByAnExceptionKeepsOnlyWhatIsStillToReplay)
{
  g_releases = 0;
  int a = 1, b = 10;
  ASSERT_TRUE(BeginUndo(7302));
  ASSERT_NE(RecordUndoCallback(&a, sizeof(CallbackData), AbandoningCallback), nullptr);
  a = 2;
  ASSERT_TRUE(RecordInt(&b));
  b = 20;
  EndUndo(true);

  EXPECT_THROW(UndoLastTransaction(), std::runtime_error);
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_EQ(b, 10);
  ASSERT_NE(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pUndoList->GetEntryCount(), 1) << "only the abandoned entry waits";
  EXPECT_EQ(Length(doc->m_pRedoList), 1);
  ClearDocumentUndo(doc.get());
  EXPECT_EQ(g_releases, 2);
}

TEST_F(UndoTest, MarkersSetRefreshFlagsAndRedrawIsRecordedOnce)
{
  ASSERT_TRUE(BeginUndo(7328));
  RecordUndoValue(&value);
  RecordUndoGradientMarker();
  RecordUndoRedrawMarker();
  RecordUndoRedrawMarker();
  RecordUndoRebuildFlagMarker();
  EndUndo(true);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(doc->lastFlags.gradient);
  EXPECT_TRUE(doc->lastFlags.redraw);
  EXPECT_TRUE(doc->lastFlags.rebuild);
  EXPECT_FALSE(doc->lastFlags.contour);
  ASSERT_NE(doc->m_pRedoList, nullptr);
  int redraws = 0;
  for (const UndoEntry& e : doc->m_pRedoList->entries)
    redraws += e.kind == UNDO_REDRAW_MARKER;
  EXPECT_EQ(redraws, 1);
}

TEST_F(UndoTest, PoolGrowsAndEntriesStayAddressedByOffset)
{
  std::vector<int> values(3000);
  ASSERT_TRUE(BeginUndo(7302));
  for (int i = 0; i < 3000; ++i) {
    values[i] = i;
    ASSERT_TRUE(RecordUndoValue(&values[i]));
    values[i] = -1;
  }
  static char big[20000];
  std::memset(big, 'x', sizeof big);
  ASSERT_TRUE(RecordUndoBytes(big, sizeof big));
  std::memset(big, 'y', sizeof big);
  EndUndo(true);
  ASSERT_TRUE(UndoLastTransaction());
  for (int i = 0; i < 3000; ++i)
    ASSERT_EQ(values[i], i);
  EXPECT_EQ(big[0], 'x');
  EXPECT_EQ(big[sizeof big - 1], 'x');
}

// A command that changes a second document records into the journal of the
// one current at its end; closing the second document takes that
// transaction (and the older ones) out of the first one's lists.
TEST_F(UndoTest, ClosingADocumentDropsTransactionsThatReachIntoIt)
{
  auto other = std::make_unique<CPlotDoc>();
  int inOther = 0;
  Command(1);  // touches doc only
  ASSERT_TRUE(BeginUndo(7359));
  ASSERT_TRUE(RecordUndoValue(&value));
  value = 2;
  {
    CurrentDocScope second(other.get(), nullptr);
    ASSERT_TRUE(RecordUndoValue(&inOther));
    inOther = 5;
  }
  ASSERT_TRUE(EndUndo(true));
  Command(3);  // newer, touches doc only
  ASSERT_EQ(doc->m_nUndoCount, 3);
  // Undo and redo of the two-document command carry the reach along.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(inOther, 0);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(inOther, 5);
  ASSERT_EQ(Length(doc->m_pRedoList), 1);
  other.reset();
  // The two-document step and the older one are gone; the redo list (the
  // step 2 -> 3, newer) stays.
  EXPECT_EQ(doc->m_nUndoCount, 0);
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  EXPECT_EQ(Length(doc->m_pRedoList), 1);
  EXPECT_FALSE(UndoLastTransaction());
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(value, 3);
}

TEST_F(UndoTest, AnOpenTransactionIntoAClosedDocumentIsDropped)
{
  auto other = std::make_unique<CPlotDoc>();
  int inOther = 0;
  ASSERT_TRUE(BeginUndo(7359));
  {
    CurrentDocScope second(other.get(), nullptr);
    ASSERT_TRUE(RecordUndoValue(&inOther));
  }
  other.reset();
  EXPECT_FALSE(RecordUndoValue(&value));  // failed: nothing more is taken
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(doc->m_pUndoList, nullptr);
}

using lxtest::HeapLimit;

TEST_F(UndoTest, DuplicateBlockThrowsTheMemoryExceptionWhenTheHeapIsExhausted)
{
  // 64 MB: the address-space limit below leaves room for 8 MB more.
  const size_t size = 64u << 20;
  void* block = std::malloc(size);
  ASSERT_NE(block, nullptr);
  static_cast<char*>(block)[0] = 1;
  bool threw = false;
  {
    HeapLimit limit(8u << 20);
    if (!limit.ok())
      GTEST_SKIP() << "address-space limit not available";
    try {
      void* copy = DuplicateBlock(block);
      std::free(copy);
    } catch (CMemoryException* e) {
      e->Delete();
      threw = true;
    }
  }
  EXPECT_TRUE(threw);
  // The recorder reports 5001, marks the transaction failed and records
  // nothing more; the transaction is dropped even when kept.
  ASSERT_TRUE(BeginUndo(7303));
  bool recorded = true;
  {
    HeapLimit limit(8u << 20);
    recorded = RecordUndoHeapBlock(&block);
  }
  EXPECT_FALSE(recorded);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Insufficient memory to perform operation"),
            std::string::npos);
  EXPECT_TRUE(GetOpenUndoTransaction()->flags & UNDOT_FAILED);
  EXPECT_FALSE(RecordUndoValue(&value));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  std::free(block);
}

}  // namespace
