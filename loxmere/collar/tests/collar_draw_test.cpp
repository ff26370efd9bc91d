// The collar's drawing: which ticks an edge gets, minor ticks, label
// frequency and turn, ticks without neatline or fill, the measuring pass,
// the walk's guards, captions, and the ticks' pixels in a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

#include "base/Undo.h"
#include "collar/MapCollarDraw.h"
#include "collar/MapCollarDialog.h"
#include "collar/tests/collar_fixture.h"
#include "document/LayerDraw.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {

class CollarDrawTest : public collartest::CollarFixture {
 protected:
  void SetUp() override
  {
    CollarFixture::SetUp();
    AfxEnsureWindowSystem();
    // the page at a tenth of a pixel a page unit
    dc = std::make_unique<CDibGDC>(1000, 800, 32);
    dc->FillDib(RGB(255, 255, 255));
    dc->SetMapMode(IMA_MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(10000, 8000);
    dc->SetViewportOrg(0, 0);
    dc->SetViewportExt(1000, 800);
  }
  std::vector<CollarPiece> Draw(bool extentOnly = false, const RECT* clip = nullptr)
  {
    std::vector<CollarPiece> pieces;
    EXPECT_TRUE(DrawMapCollar(doc.get(), dc.get(), clip, extentOnly, &pieces));
    return pieces;
  }
  static std::vector<const CollarPiece*> Of(const std::vector<CollarPiece>& pieces, CollarPiece::Kind kind)
  {
    std::vector<const CollarPiece*> out;
    for (const auto& p : pieces)
      if (p.kind == kind)
        out.push_back(&p);
    return out;
  }
  // The tick values along one edge.
  static std::vector<double> Values(const std::vector<CollarPiece>& pieces, bool inner, bool horizontal, int side,
                                    bool major)
  {
    std::vector<double> v;
    for (const auto& p : pieces)
      if (p.kind == CollarPiece::Tick && p.inner == inner && p.horizontal == horizontal && p.side == side &&
          p.major == major)
        v.push_back(p.value);
    return v;
  }
  bool DarkNear(int x, int y)
  {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dc->GetDibPixel(std::clamp(x + dx, 0, 999), std::clamp(y + dy, 0, 799)) & 0xFFFFFF) != RGB(255, 255, 255))
          return true;
    return false;
  }
  int DarkPixels()
  {
    int n = 0;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1000; ++x)
        n += (dc->GetDibPixel(x, y) & 0xFFFFFF) != RGB(255, 255, 255);
    return n;
  }
  std::unique_ptr<CDibGDC> dc;
};

TEST_F(CollarDrawTest, ATickOnTheRightOrTopEdgeIsNotDrawnOneOnTheLeftOrBottomIs)
{
  C().Outer.ShowTick = 1;
  const auto pieces = Draw();
  // x 10..90 by 10: 90 is the right edge
  const std::vector<double> across{10, 20, 30, 40, 50, 60, 70, 80};
  EXPECT_EQ(Values(pieces, false, true, 0, true), across);
  EXPECT_EQ(Values(pieces, false, true, 1, true), across);
  // y 10..70 by 10: 10 is the bottom edge (drawn), 70 the top (not)
  const std::vector<double> up{10, 20, 30, 40, 50, 60};
  EXPECT_EQ(Values(pieces, false, false, 0, true), up);
  EXPECT_EQ(Values(pieces, false, false, 1, true), up);
  // outer ticks stand outside the limits: above the top, right of the right edge
  for (const auto& p : pieces) {
    if (p.kind != CollarPiece::Tick)
      continue;
    if (p.horizontal && p.side == 0) {
      EXPECT_EQ(p.points[0].y, 1000);
      EXPECT_EQ(p.points[1].y, 800);
    }
    if (!p.horizontal && p.side == 0) {
      EXPECT_EQ(p.points[0].x, 9000);
      EXPECT_EQ(p.points[1].x, 9200);
    }
  }
  EXPECT_TRUE(Of(pieces, CollarPiece::Label).empty());
}

TEST_F(CollarDrawTest, InnerTicksPointIntoTheCollar)
{
  C().Inner.ShowTick = 1;
  const auto pieces = Draw();
  int seen = 0;
  for (const auto& p : pieces) {
    if (p.kind != CollarPiece::Tick)
      continue;
    ++seen;
    ASSERT_TRUE(p.inner);
    const GPOINT a = p.points[0], b = p.points[1];
    if (p.horizontal)
      EXPECT_EQ(b.y - a.y, p.side == 0 ? 200 : -200);  // down from the top, up from the bottom
    else
      EXPECT_EQ(b.x - a.x, p.side == 0 ? -200 : 200);  // left from the right, right from the left
  }
  EXPECT_EQ(seen, 2 * 8 + 2 * 6);
}

TEST_F(CollarDrawTest, MinorTicksBeforeTheFirstMajorTickAreDrawnWhenInside)
{
  // limits from x 12.5: the first major tick is 20, minors at 12.5 and 15, 17.5
  C().Limits.left = 1250;
  C().Outer.ShowTick = 1;
  C().Outer.ShowMinorTick = 1;
  const auto pieces = Draw();
  const auto minors = Values(pieces, false, true, 1, false);
  ASSERT_GE(minors.size(), 3u);
  EXPECT_DOUBLE_EQ(minors[0], 12.5);
  EXPECT_DOUBLE_EQ(minors[1], 15);
  EXPECT_DOUBLE_EQ(minors[2], 17.5);
  EXPECT_EQ(Values(pieces, false, true, 1, true).front(), 20);
  // three minors in each of the seven intervals 20..90 and three before 20 (12.5 included)
  EXPECT_EQ(minors.size(), 3u + 7u * 3u);
  // minor ticks take the minor length
  for (const auto& p : pieces) {
    if (p.kind == CollarPiece::Tick && !p.major) {
      EXPECT_EQ(std::fabs(p.points[1].y - p.points[0].y) + std::fabs(p.points[1].x - p.points[0].x), 100);
    }
  }
}

TEST_F(CollarDrawTest, WithFrequencyTwoEveryOtherMajorTickIsLabelledCountedPerDirection)
{
  C().Outer.ShowTick = 1;
  C().Outer.Major.TickShowLab = 1;
  C().Outer.Major.LabFreq = 2;
  const auto pieces = Draw();
  std::multiset<double> horizontal, vertical;
  for (const CollarPiece* p : Of(pieces, CollarPiece::Label))
    (p->horizontal ? horizontal : vertical).insert(p->value);
  EXPECT_EQ(horizontal, (std::multiset<double>{10, 10, 30, 30, 50, 50, 70, 70}));
  EXPECT_EQ(vertical, (std::multiset<double>{10, 10, 30, 30, 50, 50}));
  for (const CollarPiece* p : Of(pieces, CollarPiece::Label))
    EXPECT_EQ(p->text, std::to_string(int(p->value))) << p->text;
}

TEST_F(CollarDrawTest, TopAndBottomLabelsStandAtRightAnglesToSideLabelsUnlessTheSameOrientationIsAsked)
{
  C().Outer.ShowTick = 1;
  C().Outer.Major.TickShowLab = 1;
  C().Outer.Major.LabAngle = 30;
  auto pieces = Draw();
  for (const CollarPiece* p : Of(pieces, CollarPiece::Label))
    EXPECT_EQ(p->angle, p->horizontal ? 120 : 30);
  C().Outer.Major.SameLabOrient = 1;
  pieces = Draw();
  for (const CollarPiece* p : Of(pieces, CollarPiece::Label))
    EXPECT_EQ(p->angle, 30);
}

TEST_F(CollarDrawTest, LabelsMoveOutwardAlongTheirTickByHalfTheirBoxAndTheOffset)
{
  C().Outer.ShowTick = 1;
  C().Outer.Major.TickShowLab = 1;
  C().Outer.Major.SameLabOrient = 1;
  C().Outer.Major.LabOffset = 100;
  const auto pieces = Draw();
  int checked = 0;
  for (const CollarPiece* p : Of(pieces, CollarPiece::Label)) {
    const double w = p->bounds.right - p->bounds.left, h = p->bounds.bottom - p->bounds.top;
    ASSERT_GT(w, 0);
    if (p->horizontal && p->side == 0) {  // above the top outer tick end (y 800)
      EXPECT_NEAR(p->anchor.y, 800 - 100 - h / 2, 1.5);
      EXPECT_LE(p->bounds.bottom, 701);
      ++checked;
    }
    if (!p->horizontal && p->side == 1) {  // left of the left outer tick end (x 800)
      EXPECT_NEAR(p->anchor.x, 800 - 100 - w / 2, 1.5);
      EXPECT_LE(p->bounds.right, 701);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 8 + 6);
}

TEST_F(CollarDrawTest, TicksAndCaptionsWithoutNeatlineOrFill)
{
  C().CollarLine.style = 5;
  C().CollarFill.pattern = -1;
  C().Outer.ShowTick = 1;
  C().Outer.Major.TickShowLab = 1;
  C().ShowUnitName = 1;
  const auto pieces = Draw();
  EXPECT_TRUE(Of(pieces, CollarPiece::Neatline).empty());
  EXPECT_TRUE(Of(pieces, CollarPiece::Fill).empty());
  EXPECT_EQ(Of(pieces, CollarPiece::Tick).size(), 2u * 8 + 2u * 6);
  const auto captions = Of(pieces, CollarPiece::Caption);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0]->text, "Outer ticks in Map Units");
  // above everything else the collar drew
  for (const CollarPiece* p : Of(pieces, CollarPiece::Label))
    EXPECT_LT(captions[0]->anchor.y, p->bounds.top);
  EXPECT_TRUE(captions[0]->sent);
  // the tick at x 50 on the bottom edge is in the picture, the limits' edge
  // between two ticks is not
  EXPECT_TRUE(DarkNear(500, 710));
  EXPECT_FALSE(DarkNear(550, 700));
}

TEST_F(CollarDrawTest, ANeatlineAndAFillAreDrawnWhenAsked)
{
  C().CollarFill.pattern = -2;
  C().CollarFill.fgColor = RGB(0, 0, 255);
  const auto pieces = Draw();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].kind, CollarPiece::Fill);
  EXPECT_EQ(pieces[1].kind, CollarPiece::Neatline);
  EXPECT_EQ(dc->GetDibPixel(500, 400) & 0xFFFFFF, RGB(0, 0, 255));
  EXPECT_EQ(dc->GetDibPixel(50, 50) & 0xFFFFFF, RGB(255, 255, 255));
}

TEST_F(CollarDrawTest, MeasuringDrawsNothingButCoversEverything)
{
  C().Outer.ShowTick = 1;
  C().Outer.Major.TickShowLab = 1;
  C().ShowUnitName = 1;
  const auto measured = Draw(true);
  const RECT extent = GetCollarDrawnExtent(*doc);
  EXPECT_EQ(DarkPixels(), 0);
  for (const auto& p : measured)
    EXPECT_FALSE(p.sent);
  const auto drawn = Draw(false);
  const RECT again = GetCollarDrawnExtent(*doc);
  EXPECT_GT(DarkPixels(), 0);
  EXPECT_EQ(extent.left, again.left);
  EXPECT_EQ(extent.top, again.top);
  EXPECT_EQ(extent.right, again.right);
  EXPECT_EQ(extent.bottom, again.bottom);
  EXPECT_EQ(measured.size(), drawn.size());
  for (const auto& p : drawn) {
    EXPECT_GE(p.bounds.left, extent.left);
    EXPECT_GE(p.bounds.top, extent.top);
    EXPECT_LE(p.bounds.right, extent.right);
    EXPECT_LE(p.bounds.bottom, extent.bottom);
  }
  // the labels and the caption lie beyond the limits
  EXPECT_LT(extent.top, 800);
  EXPECT_LT(extent.left, 800);
}

TEST_F(CollarDrawTest, ACollarNotShownDrawsNothingAndHasNoExtent)
{
  C().ShowCollar = 0;
  C().Outer.ShowTick = 1;
  EXPECT_TRUE(Draw().empty());
  const RECT e = GetCollarDrawnExtent(*doc);
  EXPECT_GT(e.left, e.right);
}

TEST_F(CollarDrawTest, PiecesOutsideTheClipAreMeasuredButNotSent)
{
  C().Outer.ShowTick = 1;
  const RECT clip{0, 0, 5000, 8000};  // the left half of the page
  const auto pieces = Draw(false, &clip);
  for (const CollarPiece* p : Of(pieces, CollarPiece::Tick))
    EXPECT_EQ(p->sent, p->points[0].x <= 5000) << p->value;
  EXPECT_GT(GetCollarDrawnExtent(*doc).right, 9000);
}

TEST_F(CollarDrawTest, ASpacingOfNothingOrAFrequencyBelowOneEndsSafely)
{
  C().Outer.ShowTick = 1;
  C().Outer.TickSpacing = 0;
  EXPECT_TRUE(Of(Draw(), CollarPiece::Tick).empty());
  C().Outer.TickSpacing = 1e-300;
  EXPECT_TRUE(Of(Draw(), CollarPiece::Tick).empty());
  C().Outer.TickSpacing = 10;
  C().Outer.Major.TickShowLab = 1;
  C().Outer.Major.LabFreq = 0;
  EXPECT_EQ(Of(Draw(), CollarPiece::Label).size(), 2u * 8 + 2u * 6);
  C().Outer.Major.LabFreq = -3;
  EXPECT_EQ(Of(Draw(), CollarPiece::Label).size(), 2u * 8 + 2u * 6);
}

TEST_F(CollarDrawTest, AnUnknownTickUnitIsTheInternalErrorAndDrawsNoTicks)
{
  C().Outer.ShowTick = 1;
  C().Outer.UnitType = 15;
  EXPECT_TRUE(Of(Draw(), CollarPiece::Tick).empty());
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs[0].text.find("Internal Error"), std::string::npos);
}

TEST_F(CollarDrawTest, TheDocumentDrawsItsCollarFirstThroughTheHook)
{
  InstallMapCollarDrawing();
  C().Outer.ShowTick = 1;
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc->Draw(dc.get(), &all, false));
  EXPECT_TRUE(DarkNear(500, 712));  // the bottom tick at x 50, below the edge
  EXPECT_TRUE(DarkNear(500, 100));  // the top edge of the limits
  RECT bounds{};
  RectSetEmpty(&bounds);
  doc->GetFrameElementsBounds(&bounds);
  EXPECT_EQ(bounds.top, 800);
  EXPECT_EQ(bounds.right, 9200);
}

// ---- threads (run under ThreadSanitizer: --gtest_filter=CollarThreads.*) --------------

using CollarThreads = CollarDrawTest;

// Two views draw the collar while the dialog's Apply changes the record:
// the drawings copy the record under the model's read lock and write the
// extent under the drawing's lock.
TEST_F(CollarThreads, TwoViewsDrawWhileTheDialogsApplyChangesTheRecord)
{
  C().Outer.ShowTick = 1;
  C().Outer.Major.TickShowLab = 1;
  std::atomic<bool> stop{false};
  const auto draw = [&] {
    CHdcGDC measure(nullptr);
    while (!stop) {
      DrawMapCollar(doc.get(), &measure, nullptr, true);
      std::this_thread::yield();
    }
  };
  std::thread a(draw), b(draw);
  for (int i = 0; i < 50; ++i) {
    MapCollarRecord work;
    work.CopyFrom(C());
    work.Outer.TickSpacing = i % 2 ? 5 : 10;
    work.Limits.right = 8000 + 10 * i;
    ApplyMapCollar(doc.get(), work);
  }
  stop = true;
  a.join();
  b.join();
  EXPECT_EQ(C().Limits.right, 8490);
  const RECT e = GetCollarDrawnExtent(*doc);
  EXPECT_LE(e.left, 1000);
}

// Undo and Redo write the recorded collar back under the model's write
// lock: a drawing thread that copies the record under the read lock sees
// one whole state or the other, never a mixture.
TEST_F(CollarThreads, ADrawingThreadNeverCopiesAHalfRestoredRecordWhileUndoRuns)
{
  C().Outer.ShowTick = 1;
  MapCollarRecord first, second;
  first.CopyFrom(C());
  first.Outer.TickSpacing = 5;
  first.Limits = GRECT{1000, 1000, 8100, 7000};
  second.CopyFrom(C());
  second.Outer.TickSpacing = 20;
  second.Limits = GRECT{2000, 1500, 8200, 6500};
  ASSERT_TRUE(ApplyMapCollar(doc.get(), first));
  ASSERT_TRUE(ApplyMapCollar(doc.get(), second));
  std::atomic<bool> stop{false};
  std::atomic<int> copies{0}, mixed{0};
  const auto watch = [&] {
    CHdcGDC measure(nullptr);
    while (!stop) {
      MapCollarRecord seen;
      {
        CModelReadScope read;
        seen.CopyFrom(C());
      }
      const bool isFirst = seen.Outer.TickSpacing == 5 && seen.Limits.left == 1000 && seen.Limits.right == 8100;
      const bool isSecond = seen.Outer.TickSpacing == 20 && seen.Limits.left == 2000 && seen.Limits.right == 8200;
      if (!isFirst && !isSecond)
        ++mixed;
      ++copies;
      DrawMapCollar(doc.get(), &measure, nullptr, true);
    }
  };
  std::thread a(watch), b(watch);
  while (copies.load() == 0)
    std::this_thread::yield();
  // Undo and Redo while the copies go on (at least 200 of them meanwhile)
  const int before = copies.load();
  for (int i = 0; i < 200 || (copies.load() - before < 200 && i < 100000); ++i) {
    ASSERT_TRUE(UndoLastTransaction());
    ASSERT_TRUE(RedoLastTransaction());
    std::this_thread::yield();
  }
  stop = true;
  a.join();
  b.join();
  EXPECT_GE(copies.load() - before, 200);
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_EQ(C().Outer.TickSpacing, 20);
  EXPECT_EQ(C().Limits.right, 8200);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(C().Outer.TickSpacing, 5);
  EXPECT_EQ(C().Limits.right, 8100);
}

}  // namespace
