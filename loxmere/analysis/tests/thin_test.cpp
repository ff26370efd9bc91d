// Thinning of boundaries: the vertex reduction rules (with the peer engine's
// simplification as a check), shared borders thinned once and written back
// into every object that uses them, and the dialog's previews and Cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "analysis/ThinDlg.h"
#include "analysis/tests/peers.h"
#include "analysis/tests/states_layer.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Curve.h"
#include "shell/DefaultSettings.h"

namespace {

// Runs GEOS's Douglas-Peucker simplification on an open line. The line takes over the coordinate
// sequence it is made from, so seq is not destroyed here.
std::vector<GPOINT> GeosSimplify(const std::vector<GPOINT>& in, double d)
{
  peers::Geos geos;
  GEOSContextHandle_t c = geos.ctx();
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(in.size()), 2);
  for (size_t i = 0; i < in.size(); ++i) GEOSCoordSeq_setXY_r(c, seq, static_cast<unsigned>(i), in[i].x, in[i].y);
  GEOSGeometry* line = GEOSGeom_createLineString_r(c, seq);
  GEOSGeometry* simple = GEOSSimplify_r(c, line, d);
  std::vector<GPOINT> out;
  // This sequence still belongs to simple, so the points are copied out before simple is
  // destroyed.
  const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(c, simple);
  unsigned n = 0;
  GEOSCoordSeq_getSize_r(c, s, &n);
  for (unsigned i = 0; i < n; ++i) {
    double x, y;
    GEOSCoordSeq_getXY_r(c, s, i, &x, &y);
    out.push_back({x, y});
  }
  GEOSGeom_destroy_r(c, simple);
  GEOSGeom_destroy_r(c, line);
  return out;
}

TEST(ThinArc, DeviationEqualsThePeerOnOpenArcs)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-2.0, 2.0);
  for (int trial = 0; trial < 5; ++trial) {
    std::vector<GPOINT> line;
    // A sine wave of height 60 with noise of up to 2. The distance 1 lies inside the noise and 8
    // well above it, so both dense and sparse results are compared.
    for (int i = 0; i < 400; ++i) line.push_back({i * 10.0, 60 * std::sin(i / 15.0) + noise(rng)});
    for (double d : {1.0, 3.0, 8.0}) {
      std::vector<GPOINT> ours;
      ThinArc(line.data(), static_cast<int>(line.size()), THIN_DEVIATION, d, ours);
      // Exact equality is possible because both methods only choose among the input vertices and
      // compute no new ones.
      EXPECT_EQ(ours, GeosSimplify(line, d)) << "trial " << trial << " d " << d;
      EXPECT_LT(ours.size(), line.size());
    }
  }
}

TEST(ThinArc, RatesKeepTheirVerticesAndRateOneChangesNothing)
{
  std::vector<GPOINT> line;
  for (int i = 0; i < 10; ++i) line.push_back({double(i), double(i * i)});
  std::vector<GPOINT> out;
  ThinArc(line.data(), 10, THIN_REMOVAL_RATE, 3, out);
  // Rate 3 steps through 0, 3, 6, 9 and lands on the end by itself. Rate 4 stops at 8, so the last
  // vertex is added to keep the end in place.
  EXPECT_EQ(out, (std::vector<GPOINT>{line[0], line[3], line[6], line[9]}));
  ThinArc(line.data(), 10, THIN_REMOVAL_RATE, 4, out);
  EXPECT_EQ(out, (std::vector<GPOINT>{line[0], line[4], line[8], line[9]}));
  // Rate 3: windows of 3 centred on 2, 4, 6, 8.
  ThinArc(line.data(), 10, THIN_AVERAGE_RATE, 3, out);
  // Four window averages and the two untouched ends. The first window covers vertices 1 to 3,
  // giving x = 2 and y = 14 / 3; the next covers 3 to 5, so neighbouring windows share a vertex.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], line[0]);
  EXPECT_DOUBLE_EQ(out[1].x, 2);
  EXPECT_DOUBLE_EQ(out[1].y, (1 + 4 + 9) / 3.0);
  EXPECT_DOUBLE_EQ(out[4].x, 8);
  EXPECT_EQ(out[5], line[9]);
  for (int method : {THIN_REMOVAL_RATE, THIN_AVERAGE_RATE}) {
    ThinArc(line.data(), 10, method, 1, out);
    EXPECT_EQ(out, line);
  }
}

TEST(ThinArc, ClosedRingsKeepFourVerticesAndLongChordsFallToTheEnds)
{
  std::vector<GPOINT> ring;
  for (int i = 0; i < 12; ++i) ring.push_back({10 * std::cos(i * 0.5), 10 * std::sin(i * 0.5)});
  ring.push_back(ring[0]);
  std::vector<GPOINT> out;
  ThinArc(ring.data(), 13, THIN_REMOVAL_RATE, 100, out);
  // A rate of 100 would step over the whole ring and leave only its two equal ends. The fallback
  // keeps the vertex next to each end as well, so the ring still has an area.
  EXPECT_EQ(out, (std::vector<GPOINT>{ring[0], ring[1], ring[11], ring[12]}));
  ThinArc(ring.data(), 13, THIN_DEVIATION, 1000, out);
  // The distance is far larger than the ring, 20 across. Which vertices survive is left open; only
  // the minimum of four and the closure are required.
  EXPECT_GE(out.size(), 4u);
  EXPECT_EQ(out.front(), out.back());
  // An open curve inside the distance: its two ends.
  std::vector<GPOINT> open{{0, 0}, {1, 1}, {2, -1}, {3, 0}};
  ThinArc(open.data(), 4, THIN_DEVIATION, 50, out);
  EXPECT_EQ(out, (std::vector<GPOINT>{open[0], open[3]}));
}

class Thinning : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_nonInteractive = 1;
    g_logPerInch = 1000;
    list = doc->GetActiveLayer()->GetDisplayList();
  }

  // The border between the two squares, bottom to top: small wiggles and
  // one bump of 20 at half height.
  static std::vector<GPOINT> Border()
  {
    // 19 points from y = 5 to y = 95, with x alternating between 101 and 99, and 120 at y = 50.
    // The corners at y = 0 and y = 100 are not included; MakeStates adds them.
    std::vector<GPOINT> b;
    for (int i = 1; i < 20; ++i) b.push_back({100.0 + (i == 10 ? 20 : (i % 2 ? 1 : -1)), i * 5.0});
    return b;
  }
  DL_Area* Area(std::vector<GPOINT> pts, bool selected)
  {
    // This local a hides the fixture's member of the same name, which MakeStates sets from the
    // result.
    DL_Area* a = CreateAreaFromArrays(list, pts, {static_cast<int>(pts.size())}, nullptr, nullptr, 1);
    if (!selected) {
      a->m_flags &= ~DOF_SELECTED;
      // The flag is changed directly on the object, so the list has to be told that its selection
      // count no longer holds.
      a->MarkSelectionStale();
    }
    return a;
  }
  // Two squares side by side, of 24 and 43 vertices with the closing ones. The left ring runs up
  // the border and the right ring runs down it, so they hold the same points in opposite order.
  // The left square is always selected.
  void MakeStates(bool selectRight)
  {
    std::vector<GPOINT> left{{0, 0}, {100, 0}};
    for (const GPOINT& p : Border()) left.push_back(p);
    left.insert(left.end(), {{100, 100}, {0, 100}, {0, 0}});
    std::vector<GPOINT> right{{100, 0}, {200, 0}};
    for (int i = 1; i < 20; ++i) right.push_back({200.0 + (i % 2 ? 1 : -1), i * 5.0});  // far side
    right.push_back({200, 100});
    right.push_back({100, 100});
    std::vector<GPOINT> b = Border();
    right.insert(right.end(), b.rbegin(), b.rend());
    right.push_back({100, 0});
    a = Area(left, true);
    bArea = Area(right, selectRight);
    rightBefore.assign(bArea->m_pVertices, bArea->m_pVertices + bArea->m_nVertices);
  }
  // The ring's vertices from one vertex forward to another.
  static std::vector<GPOINT> Run(DL_Area* area, GPOINT from, GPOINT to)
  {
    // The closing vertex repeats the first, so it is left out of the cycle and the modulo can
    // carry a run across the ring's start. An unknown from gives an empty run; an unknown to gives
    // one full turn that ends where it began.
    const int m = area->m_nVertices - 1;
    int s = -1;
    for (int i = 0; i < m && s < 0; ++i)
      if (area->m_pVertices[i] == from) s = i;
    std::vector<GPOINT> out;
    if (s < 0) return out;
    for (int k = 0; k <= m; ++k) {
      const GPOINT& p = area->m_pVertices[(s + k) % m];
      out.push_back(p);
      if (p == to) break;
    }
    return out;
  }
  // The list as stored (the dialog's marks are not stored).
  std::vector<unsigned char> Bytes()
  {
    // Marks and selection live in the flags, so they are cleared for the writing and the saved
    // flags are then put back whole. Two calls can thus be compared even if the selection changed
    // in between.
    std::vector<std::pair<DisplayObject*, BYTE>> flags;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      flags.push_back({o, o->m_flags});
      o->m_flags &= static_cast<BYTE>(~(0x02 | DOF_SELECTED));
    }
    auto bytes = lxtest::WriteList(*list, false);
    for (auto& [o, f] : flags) o->m_flags = f;
    // A selection count made while the bits were cleared would be wrong from here on.
    list->MarkSelectionStale();
    return bytes;
  }

  CDisplayList* list = nullptr;
  DL_Area* a = nullptr;
  DL_Area* bArea = nullptr;
  std::vector<GPOINT> rightBefore;
};

TEST_F(Thinning, TwoSelectedNeighboursShareTheirThinnedBorderReversed)
{
  MakeStates(true);
  CBoundaryThinner thinner(list);
  // Between the wiggles of 1 and the bump of 20, so the first go and the second stays.
  thinner.params.deviation = 10;
  ASSERT_TRUE(thinner.ThinSelection());
  const auto left = Run(a, {100, 0}, {100, 100});
  auto right = Run(bArea, {100, 100}, {100, 0});
  std::reverse(right.begin(), right.end());
  EXPECT_EQ(left, right);
  // The ends stay and the bump survives; the wiggles go.
  ASSERT_GE(left.size(), 3u);
  EXPECT_EQ(left.front(), (GPOINT{100, 0}));
  EXPECT_EQ(left.back(), (GPOINT{100, 100}));
  EXPECT_NE(std::find(left.begin(), left.end(), GPOINT{120, 50}), left.end());
  // The thinned run includes both corners, and still has fewer vertices than the 19 between them.
  EXPECT_LT(left.size(), Border().size());
  EXPECT_EQ(a->m_pVertices[0], a->m_pVertices[a->m_nVertices - 1]);
  EXPECT_EQ(bArea->m_pVertices[0], bArea->m_pVertices[bArea->m_nVertices - 1]);
}

TEST_F(Thinning, AnUnselectedNeighboursBorderChangesAlikeAndNothingElse)
{
  MakeStates(false);
  // The thinner is called directly, without a dialog session, so the test opens the undo step that
  // UndoLastTransaction takes back below.
  CUndoScope undo(7342);
  CBoundaryThinner thinner(list);
  ASSERT_TRUE(thinner.ThinSelection());
  undo.End(true);
  const auto left = Run(a, {100, 0}, {100, 100});
  auto right = Run(bArea, {100, 100}, {100, 0});
  std::reverse(right.begin(), right.end());
  EXPECT_EQ(left, right);
  // The untouched run has 21 vertices: the 19 of the border and its two corners.
  EXPECT_LT(left.size(), Border().size() + 2);
  // The far side of the unselected area keeps every wiggle.
  const auto farSide = Run(bArea, {100, 0}, {200, 100});
  // The right ring begins with its bottom edge and far side: two corners, 19 wiggles and the
  // corner (200, 100), 22 vertices in all.
  EXPECT_EQ(farSide, std::vector<GPOINT>(rightBefore.begin(), rightBefore.begin() + 22));
  // One undo step restores both.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(std::vector<GPOINT>(bArea->m_pVertices, bArea->m_pVertices + bArea->m_nVertices), rightBefore);
}

TEST_F(Thinning, RateOneLeavesTheGeometryAsItWas)
{
  MakeStates(true);
  const auto before = Bytes();
  for (int method : {THIN_REMOVAL_RATE, THIN_AVERAGE_RATE}) {
    CBoundaryThinner thinner(list);
    thinner.params.method = method;
    thinner.params.removalRate = thinner.params.averageRate = 1;
    ASSERT_TRUE(thinner.ThinSelection());
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(Thinning, TransformsAreAppliedAndBecomeIdentity)
{
  // The wiggles of 0.1 vanish and only the two ends stay. Moved by (500, 7) they become (500, 7)
  // and (540, 7), and the transform has to be identity afterwards or the shift would count twice.
  std::vector<GPOINT> pts{{0, 0}, {10, 0.1}, {20, 0}, {30, 0.1}, {40, 0}};
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
  std::copy(pts.begin(), pts.end(), v);
  DL_Curve* c = CreateCurveObject(list, 0, 1.0, v, 5, nullptr, nullptr, 1);
  *c->EnsureTransform() = CAffine2D{1, 0, 0, 1, 500, 7};
  c->m_flags |= DOF_SELECTED;
  c->MarkSelectionStale();
  CBoundaryThinner thinner(list);
  ASSERT_TRUE(thinner.ThinSelection());
  ASSERT_EQ(c->m_nVertices, 2);
  EXPECT_EQ(c->m_pVertices[0], (GPOINT{500, 7}));
  EXPECT_EQ(c->m_pVertices[1], (GPOINT{540, 7}));
  EXPECT_TRUE(c->m_pTransform->IsIdentity());
}

TEST_F(Thinning, ManyArcsKeepTheirOwnVertices)
{
  // More arcs than a 15-bit index holds.
  const int n = 40000;
  std::vector<DL_Curve*> curves;
  for (int i = 0; i < n; ++i) {
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 3));
    // A grid of 200 curves to a row, 10 apart, each 6 wide and 3 high. No two touch, so each curve
    // is an arc of its own and the arc count must equal n.
    const double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
    v[0] = {x, y};
    v[1] = {x + 3, y + 3};
    v[2] = {x + 6, y};
    DL_Curve* c = CreateCurveObject(list, 0, 1.0, v, 3, nullptr, nullptr, 1);
    c->m_flags |= DOF_SELECTED;
    curves.push_back(c);
  }
  list->MarkSelectionStale();
  CBoundaryThinner thinner(list);
  thinner.params.method = THIN_REMOVAL_RATE;
  // Of three vertices, rate 2 keeps the first and the last.
  thinner.params.removalRate = 2;
  ASSERT_TRUE(thinner.ThinSelection());
  EXPECT_EQ(thinner.ArcCount(), n);
  for (int i = 0; i < n; ++i) {
    const double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
    ASSERT_EQ(curves[i]->m_nVertices, 2);
    // Each curve is compared with its own grid position, so an arc written back to the wrong curve
    // would show.
    ASSERT_EQ(curves[i]->m_pVertices[0], (GPOINT{x, y})) << i;
    ASSERT_EQ(curves[i]->m_pVertices[1], (GPOINT{x + 6, y})) << i;
  }
}

TEST_F(Thinning, CancelAfterPreviewsRestoresGeometryAndRedoList)
{
  MakeStates(true);
  // A step the user undid: its redo must survive the dialog.
  {
    CUndoScope undo(7306);
    // Recorded before the assignment, since the old colour is what undo has to bring back.
    RecordUndoValue(&a->m_line.color);
    a->m_line.color = 123;
    undo.End(true);
  }
  ASSERT_TRUE(UndoLastTransaction());
  // Selected again after the undo, so that the session works on both squares.
  Select(a);
  Select(bArea);
  UndoTransaction* redo = doc->m_pRedoList;
  ASSERT_NE(redo, nullptr);
  const int undoCount = doc->m_nUndoCount;
  const auto before = Bytes();
  const int levels = GetMaxUndo();
  {
    CThinSession session(list);
    // The session raises the undo limit by one while it is open; the check after the block makes
    // sure the old limit returns.
    EXPECT_EQ(GetMaxUndo(), levels + 1);
    ASSERT_TRUE(session.Start());
    EXPECT_EQ(session.PointsInSelection(), a->m_nVertices + bArea->m_nVertices);
    ASSERT_TRUE(session.Preview());
    EXPECT_NE(Bytes(), before);
    // Down from 67, the 24 and 43 vertices of the two rings.
    EXPECT_LT(session.PointsInSelection(), 50);
    session.params.method = THIN_REMOVAL_RATE;
    session.params.removalRate = 2;
    // A second preview, with another method, directly on top of the first: Cancel has to undo the
    // effect of both.
    ASSERT_TRUE(session.Preview());
    session.Cancel();
  }
  EXPECT_EQ(GetMaxUndo(), levels);
  EXPECT_EQ(Bytes(), before);
  // The same redo step as before, not a copy, and it is still the only one.
  EXPECT_EQ(doc->m_pRedoList, redo);
  EXPECT_EQ(doc->m_pRedoList->next, nullptr);
  EXPECT_EQ(doc->m_nUndoCount, undoCount);
  EXPECT_EQ(a->m_flags & 0x02, 0);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(a->m_line.color, 123u);
}

TEST_F(Thinning, OkKeepsOneStepAndWritesTheSettings)
{
  MakeStates(true);
  // Stored settings are where Start gets its parameters, as the average rate of 3 below shows.
  ParseSettingRecord("bndThinMethod* = 0", false);
  ParseSettingRecord("bndThinAverage* = 3", false);
  const auto before = Bytes();
  {
    CThinSession session(list);
    ASSERT_TRUE(session.Start());
    EXPECT_EQ(session.params.averageRate, 3);
    session.params.method = THIN_AVERAGE_RATE;
    session.params.averageRate = 5;
    ASSERT_TRUE(session.Preview());
    ASSERT_TRUE(session.Ok());
  }
  EXPECT_NE(Bytes(), before);
  // Neither expected value is -1, so a lookup that writes nothing cannot pass.
  int method = -1, rate = -1;
  GetDefSetInt(DS_bndThinMethod, 0, method, DSCHECK_ANY, 0, 0);
  GetDefSetInt(DS_bndThinAverage, 0, rate, DSCHECK_ANY, 0, 0);
  EXPECT_EQ(method, 2);
  EXPECT_EQ(rate, 5);
  // Dropped so that the settings made here do not carry over into later tests.
  FreeDefaultSettings();
  // A single undo reaches the state before the session, so the preview and Ok together made one
  // step.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(Thinning, AutomationRefusesRatesThatCannotAdvance)
{
  MakeStates(true);
  const auto before = Bytes();
  ui.dialogs.clear();
  // Interactive for the refused calls only, so that each leaves a dialog to count. A rate of 0 or
  // below would never move on to a later vertex.
  g_nonInteractive = 0;
  EXPECT_FALSE(ThinSelectedBoundaries(THIN_REMOVAL_RATE, 0));
  EXPECT_FALSE(ThinSelectedBoundaries(THIN_AVERAGE_RATE, -3));
  EXPECT_FALSE(ThinSelectedBoundaries(THIN_DEVIATION, 0));
  g_nonInteractive = 1;
  EXPECT_EQ(ui.dialogs.size(), 3u);
  EXPECT_EQ(Bytes(), before);
  // A refused call must not leave an undo step open.
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_TRUE(ThinSelectedBoundaries(THIN_DEVIATION, 0.01));
  EXPECT_NE(Bytes(), before);
  EXPECT_TRUE(IsUndoTransactionClosed());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(Thinning, NoSelectionIsTheInternalError)
{
  MakeStates(false);
  // MakeStates always selects the left square, so it is deselected by hand to leave the layer
  // without a selection.
  a->m_flags &= ~DOF_SELECTED;
  a->MarkSelectionStale();
  ui.dialogs.clear();
  g_nonInteractive = 0;
  CThinSession session(list);
  EXPECT_FALSE(session.Start());
  g_nonInteractive = 1;
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Internal Error", 0), 0u);
}

// Rings that cross another ring of the layer, counted by the peer.
int CrossingRings(CDisplayList* list, peers::Geos& geos)
{
  // Each ring becomes a line of its own, so holes are tested against outlines too. The list may
  // hold areas only, because the cast below is not checked.
  std::vector<GEOSGeometry*> lines;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* area = static_cast<DL_Area*>(list->GetNextObject(pos));
    const std::vector<int> counts = area->RingCountVector();
    int first = 0;
    for (int c : counts) {
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.ctx(), static_cast<unsigned>(c), 2);
      for (int k = 0; k < c; ++k)
        GEOSCoordSeq_setXY_r(geos.ctx(), seq, k, area->m_pVertices[first + k].x, area->m_pVertices[first + k].y);
      lines.push_back(GEOSGeom_createLineString_r(geos.ctx(), seq));
      // The rings of an area lie one after another in a single vertex array.
      first += c;
    }
  }
  int crossing = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A ring that crosses itself counts once, and each crossing pair once more. Borders that run
    // along each other do not cross in GEOS's sense, but rings that meet only at a point do, so
    // even a sound layer may not give zero.
    if (!GEOSisSimple_r(geos.ctx(), lines[i])) ++crossing;
    for (size_t j = i + 1; j < lines.size(); ++j)
      if (GEOSCrosses_r(geos.ctx(), lines[i], lines[j]) == 1) ++crossing;
  }
  for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(geos.ctx(), g);
  return crossing;
}

TEST_F(Thinning, TheStatesLayerGetsNoNewCrossings)
{
  std::vector<std::vector<GPOINT>> shapes;
  std::vector<std::vector<int>> rings;
  // One degree becomes 1000 units, so the deviation of 10 set below is a hundredth of a degree.
  ASSERT_TRUE(lxtest::ReadShapeRings(lxtest::SamplePath("us_states.shp"), 1000, shapes, rings));
  ASSERT_GT(lxtest::AddShapeAreas(*list, shapes, rings), 40);
  peers::Geos geos;
  const int before = CrossingRings(list, geos);
  CBoundaryThinner thinner(list);
  thinner.params.deviation = 10;
  // Nothing is selected explicitly here: the test relies on newly made areas being selected
  // already.
  const int points = thinner.PointsInSelection();
  ASSERT_TRUE(thinner.ThinSelection());
  EXPECT_LT(thinner.PointsInSelection(), points);
  // Compared with the count before thinning and not with zero, since rings may already meet at
  // points in the sample itself.
  EXPECT_LE(CrossingRings(list, geos), before);
}

}  // namespace
