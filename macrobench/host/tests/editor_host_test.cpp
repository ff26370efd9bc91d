// The hosts of a thread: close questions over several hosts, callback 1335
// and the notification codes.
#include <gtest/gtest.h>

#include <vector>

#include "macrobench/EditorHost.h"

using namespace macrobench;

namespace {

// Hosts that write down which of their hooks ran, so a test can compare the calls and their order
// as one list of texts. Constructing a Host links it into the list that the close question and the
// frame lookup walk, and destroying it unlinks it. The tests share that list, so they count on no
// host being left over from an earlier one.
struct Host : EditorHost {
  int answer = 0;
  std::vector<std::string> events;
  int QueryClose() override { return answer; }
  void OnMsg1335Zero() override { events.push_back("zero"); }
  void OnMsg1335Negative(int m) override { events.push_back("negative " + std::to_string(m)); }
  int OnMsg1335(int a, int b) override { events.push_back("positive"); return a + b; }
  void OnCaptionNotice() override { events.push_back("caption"); }
  void DiscardCachedText() override { events.push_back("discard"); }
  void OnIdleUpdate(bool flag) override { events.push_back(flag ? "idle true" : "idle false"); }
  void OnCode1() override { events.push_back("code 1"); }
  void OnCode2() override { events.push_back("code 2"); }
  void OnCode3() override { events.push_back("code 3"); }
  void OnCode4() override { events.push_back("code 4"); }
  void OnCode5(int v) override { events.push_back("code 5 " + std::to_string(v)); }
  // The low 16 bits, 0xFFFE, read as a signed number give the -2 that code 5 is expected to pass
  // on.
  int NotificationValue() override { return 0x1FFFE; }
  void OnModalState(bool entering) override { events.push_back(entering ? "modal on" : "modal off"); }
  void OnErrorNotice() override { events.push_back("error"); }
};

TEST(EditorHost, QueryCloseHostsOverSeveralHosts)
{
  EXPECT_EQ(QueryCloseHosts(nullptr), 0);
  Host a, b;
  a.answer = -1;
  b.answer = 1;
  // The 1 of the later host outranks the -1 of the earlier, so the first nonzero answer does not
  // settle the question.
  EXPECT_EQ(QueryCloseHosts(nullptr), 1);
  b.answer = 0;
  EXPECT_EQ(QueryCloseHosts(nullptr), -1);
  a.answer = 0;
  EXPECT_EQ(QueryCloseHosts(nullptr), 0);
  a.answer = 0x1FFFF;  // only the low 16 bits count: -1
  EXPECT_EQ(QueryCloseHosts(nullptr), -1);
  // a frame asks only its own hosts; hosts without a window are skipped
  int frame = 0;
  b.owningFrame = &frame;
  b.answer = 1;
  EXPECT_EQ(QueryCloseHosts(&frame), 1);
  // b keeps its frame and its answer of 1, so the missing window alone takes it out.
  b.hasWindow = false;
  EXPECT_EQ(QueryCloseHosts(&frame), 0);
  EXPECT_EQ(FindHostForFrame(&frame), nullptr);
  EXPECT_EQ(FindHostForFrame(nullptr), &a);
}

TEST(EditorHost, Callback1335SplitsBySign)
{
  Host h;
  // 0x8005 is -32763 as a signed 16-bit number; the hook gets its magnitude, and the second
  // argument is dropped.
  EXPECT_EQ(h.Callback1335(0x8005, 9), 0);
  EXPECT_EQ(h.Callback1335(0, 9), 0);
  EXPECT_EQ(h.Callback1335(3, 4), 7);
  EXPECT_EQ(h.events, (std::vector<std::string>{"negative 32763", "zero", "positive"}));
}

TEST(EditorHost, CodeFifteenDropsTheCachedTextFirst)
{
  Host h;
  h.Callback1332(0x10000 + 15);
  h.Callback1332(15);
  h.Callback1332(16);
  EXPECT_EQ(h.events, (std::vector<std::string>{"discard", "caption", "discard", "caption"}));
}

TEST(EditorHost, HostsLeaveTheListWhenTheyGo)
{
  // On the heap, so that it can go before the final check for an empty list.
  auto* a = new Host;
  {
    Host b;
    EXPECT_EQ(FirstHost(), a);
    EXPECT_EQ(a->Next(), &b);
  }
  // Had b not unlinked itself, this would point at a destroyed object.
  EXPECT_EQ(a->Next(), nullptr);
  delete a;
  EXPECT_EQ(FirstHost(), nullptr);
}

}  // namespace

namespace {

// Each notification code and what it raises, in order; only the low 16
// bits of a code count.
TEST(EditorHost, NotificationCodesRaiseTheirEvents)
{
  struct Case {
    int32_t code;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {0, {"error"}},
      {1, {"idle false", "code 1"}},
      {2, {"idle false", "code 2"}},
      {3, {"idle false", "code 3"}},
      {0x10004, {"idle false", "code 4"}},
      {5, {"code 5 -2"}},
      {6, {"modal on"}},
      {7, {"modal off"}},
      {13, {}},
  };
  for (const Case& c : cases) {
    // A new host for each case keeps events from piling up.
    Host h;
    h.Callback1332(c.code);
    EXPECT_EQ(h.events, c.events) << c.code;
  }
}

}  // namespace
