// Spline smoothing of boundaries: point counts per ring, closed rings, the
// failures that leave the object alone, and previews, Cancel and OK.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "analysis/SmoothDlg.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Curve.h"

namespace {

// Text without a newline comes back whole, because substr then gets npos as its length.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class Smoothing : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // Messages have to reach ui.dialogs here, where the failure tests count them. TearDown sets
    // the flag back to 1 for the tests that follow.
    g_nonInteractive = 0;
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  void TearDown() override
  {
    g_nonInteractive = 1;
    DocFixture::TearDown();
  }
  // n includes the closing vertex: n = 100 gives 99 distinct points. The last is a copy of the
  // first, not computed, so the ring closes to the bit.
  static std::vector<GPOINT> Circle(double cx, double cy, double r, int n)
  {
    std::vector<GPOINT> v;
    for (int i = 0; i < n - 1; ++i) v.push_back({cx + r * std::cos(i * 2 * M_PI / (n - 1)), cy + r * std::sin(i * 2 * M_PI / (n - 1))});
    v.push_back(v.front());
    return v;
  }
  DL_Area* TwoRings()
  {
    std::vector<GPOINT> pts = Circle(0, 0, 1000, 100);
    std::vector<GPOINT> lake = Circle(0, 0, 200, 10);
    pts.insert(pts.end(), lake.begin(), lake.end());
    return CreateAreaFromArrays(list, pts, {100, 10}, nullptr, nullptr, 1);
  }
  std::vector<unsigned char> Bytes() { return lxtest::WriteList(*list, false); }
  CDisplayList* list = nullptr;
};

TEST_F(Smoothing, RingsGetTheirSharesAndCloseExactly)
{
  DL_Area* a = TwoRings();
  // 220 is twice the 110 vertices of the two rings, so in proportion the ring of 100 gets 200 and
  // the ring of 10 gets 20.
  ASSERT_TRUE(SmoothBoundaries(a, 220, 0.01));
  ASSERT_EQ(a->m_nVertices, 220);
  ASSERT_EQ(a->m_nRings, 2);
  EXPECT_EQ(a->m_pRingCounts[0], 200);
  EXPECT_EQ(a->m_pRingCounts[1], 20);
  EXPECT_EQ(a->m_pVertices[0], a->m_pVertices[199]);
  EXPECT_EQ(a->m_pVertices[200], a->m_pVertices[219]);
  // The outline stays near the old circle.
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(std::hypot(a->m_pVertices[i].x, a->m_pVertices[i].y), 1000, 15);
}

TEST_F(Smoothing, ACurveKeepsItsEnds)
{
  auto* v = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
  const GPOINT pts[5] = {{0, 0}, {100, 50}, {200, -30}, {300, 80}, {400, 0}};
  std::copy(pts, pts + 5, v);
  DL_Curve* c = CreateCurveObject(list, 0, 1.0, v, 5, nullptr, nullptr, 1);
  ASSERT_TRUE(SmoothBoundaries(c, 50, 0.5));
  ASSERT_EQ(c->m_nVertices, 50);
  EXPECT_EQ(c->m_pVertices[0], pts[0]);
  EXPECT_NEAR(c->m_pVertices[49].x, 400, 1e-9);
  EXPECT_NEAR(c->m_pVertices[49].y, 0, 1e-9);
}

TEST_F(Smoothing, FailuresReportAndChangeNothing)
{
  struct Case {
    int points;
    const char* message;
  };
  // All five vertices of the ring at one place.
  std::vector<GPOINT> same(5, GPOINT{7, 7});
  DL_Area* dot = CreateAreaFromArrays(list, same, {5}, nullptr, nullptr, 1);
  const auto before = Bytes();
  // 100 points pass the range check, so that case fails only in the spline itself, which cannot
  // run through coinciding vertices. The other two lie one beyond each limit.
  for (const Case& c : {Case{100, "Unable to generate spline"}, Case{100001, "Too many vertices (more than 100000)"},
                        Case{4, "5 or more vertices required"}}) {
    // Emptied for each case, so that the single dialog counted below is this case's own.
    ui.dialogs.clear();
    EXPECT_FALSE(SmoothBoundaries(dot, c.points, 0.01));
    ASSERT_EQ(ui.dialogs.size(), 1u) << c.message;
    EXPECT_EQ(FirstLine(ui.dialogs[0].text), c.message);
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(Smoothing, PreviewsThenCancelAreExactTransformIncluded)
{
  DL_Area* a = TwoRings();
  *a->EnsureTransform() = CAffine2D{2, 0, 0, 2, 30, 40};
  a->UpdateBounds(false, true, true, true, true, true);
  // Taken after the transform is set, so Cancel has to bring back the transform as well as the
  // vertices.
  const auto before = Bytes();
  CSmoothSession session(a);
  EXPECT_EQ(session.CurrentPoints(), 110);
  // The session proposes ten times the current 110 points.
  EXPECT_EQ(session.points, 1100);
  session.points = 220;
  ASSERT_TRUE(session.Preview());
  EXPECT_EQ(a->m_nVertices, 220);
  // The preview works the transform into the vertices and leaves identity behind; otherwise it
  // would be applied twice.
  EXPECT_TRUE(a->m_pTransform->IsIdentity());
  session.points = 500;
  session.tension = 0.8;
  ASSERT_TRUE(session.Preview());
  EXPECT_EQ(session.CurrentPoints(), 500);
  session.Cancel();
  EXPECT_EQ(Bytes(), before);
  EXPECT_TRUE(IsUndoTransactionClosed());
  // Cancelled previews leave no step for the user to undo.
  EXPECT_EQ(doc->m_pUndoList, nullptr);
}

TEST_F(Smoothing, OkIsOneUndoStep)
{
  DL_Area* a = TwoRings();
  const auto before = Bytes();
  CSmoothSession session(a);
  session.points = 300;
  ASSERT_TRUE(session.Preview());
  // Changed after the last preview, so Ok must smooth again with 220 and not keep the 300 on show.
  session.points = 220;
  ASSERT_TRUE(session.Ok());
  EXPECT_EQ(a->m_nVertices, 220);
  ASSERT_TRUE(UndoLastTransaction());
  a->m_flags &= ~DOF_SELECTED;
  // One undo goes straight back to 110, past the preview's 300.
  EXPECT_EQ(a->m_nVertices, 110);
  EXPECT_EQ(a->m_pRingCounts[1], 10);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(a->m_nVertices, 220);
}

TEST_F(Smoothing, TheFieldsAreRangeChecked)
{
  DL_Area* a = TwoRings();
  CSmoothSession session(a);
  // Each ring needs at least 5 points, so 9 is one too few.
  session.points = 9;  // two rings need 10
  ui.dialogs.clear();
  EXPECT_FALSE(session.Preview());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(FirstLine(ui.dialogs[0].text), "Value must be >= 10 and <= 100000");
  session.points = 20;
  // The 20 points are now in range, so only the tension can cause the refusal.
  session.tension = 1.5;
  EXPECT_FALSE(session.Preview());
  EXPECT_EQ(a->m_nVertices, 110);
}

}  // namespace
