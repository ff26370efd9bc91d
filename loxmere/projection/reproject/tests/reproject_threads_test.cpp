// The projection change of a map of many labelled areas gives the same
// document whatever number of processors it runs on, and every label
// follows the place it stood on.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/Undo.h"
#include "data/Import.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Text.h"
#include "reproject/DocumentReprojection.h"
#include "reproject/tests/reproject_test_support.h"
#include "zoride/zoride.h"

namespace {

constexpr int kAreas = 5000;  // enough for the conversion to share its work

CProjection Utm15()
{
  CProjection p;
  p.params.type = kProjUTM;
  SetUTMZoneParams(&p, 15);
  return p;
}

// The middle of a text's frame through its transform (page units).
GPOINT FrameMiddle(const DL_Text* t)
{
  GRECT f;
  t->GetFrameRect(&f);
  GPOINT m{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  if (t->m_pTransform)
    t->m_pTransform->TransformPoints(&m, &m, 1);
  return m;
}

class ReprojectThreads : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    list = doc->m_layers.AddLayer(nullptr, true)->GetDisplayList();
    doc->m_mapFrame.coordSystem = CProjection();
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
    GRECT map{-120, 48, -75, 26};
    ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true));
    // rows of small octagons, each with its identifier label; every third
    // with a second label, every fifth label turned
    for (int i = 0; i < kAreas; ++i) {
      const double lon = -118 + (i % 100) * 0.4, lat = 28 + (i / 100) * 0.35;
      std::vector<GPOINT> ring;
      for (int k = 0; k < 8; ++k)
        ring.push_back({lon + 0.15 * std::cos(M_PI * k / 4), lat + 0.12 * std::sin(M_PI * k / 4)});
      ring.push_back(ring.front());
      MapToPagePoints(ring.data(), ring.data(), static_cast<int>(ring.size()));
      DL_Area* area = CreateAreaFromArrays(list, ring, {static_cast<int>(ring.size())}, nullptr, nullptr, 1);
      ASSERT_TRUE(area);
      labels.push_back(Label(area, DOK_PID, {lon, lat}, i % 5 == 0 ? 30.0 * (i % 7) : 0.0));
      if (i % 3 == 0)
        labels.push_back(Label(area, DOK_SID, {lon, lat - 0.05}, 0));
    }
    // made areas are selected; Undo leaves the selection as it finds it
    list->DeselectAll(false, false);
  }

  // A label of the owner at the place, turned by the angle (degrees) about
  // its middle.
  DL_Text* Label(DL_Area* owner, BYTE kind, GPOINT lonLat, double degrees)
  {
    GPOINT p = lonLat;
    MapToPagePoints(&p, &p, 1);
    const RECT r{int(p.x) - 30, int(p.y) - 8, int(p.x) + 30, int(p.y) + 8};
    DL_Text* t = lxtest::AddLabel(*list, owner, kind, kind == DOK_PID ? "P" : "S", r);
    if (degrees != 0) {
      const GPOINT c{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
      CAffine2D* m = t->EnsureTransform();
      m->Translate(-c.x, -c.y);
      m->Rotate(degrees * M_PI / 180);
      m->Translate(c.x, c.y);
    }
    t->UpdateBounds(true, true, true, true, true, true);
    return t;
  }

  std::vector<BYTE> Saved()
  {
    std::vector<BYTE> bytes;
    EXPECT_TRUE(SaveDocumentToBytes(*doc, bytes, "labels.vkm"));
    return bytes;
  }

  // Albers, then UTM (the labels then carry the transforms of the first
  // change); false when either failed.
  bool ConvertTwice() { return ChangeMapProjection(reprojecttest::Albers(), true, false) && ChangeMapProjection(Utm15(), true, false); }

  CDisplayList* list = nullptr;
  std::vector<DL_Text*> labels;
};

TEST_F(ReprojectThreads, OneProcessorAndAllOfThemGiveTheSameDocument)
{
  const std::vector<BYTE> before = Saved();
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const bool converted = ConvertTwice();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  ASSERT_TRUE(converted);
  const std::vector<BYTE> onOne = Saved();
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(Saved(), before);

  ASSERT_TRUE(ConvertTwice());
  EXPECT_EQ(Saved(), onOne);
}

TEST_F(ReprojectThreads, EveryLabelStaysOnItsPlace)
{
  // each label's middle in longitude/latitude before the changes
  std::vector<GPOINT> before;
  for (DL_Text* t : labels) {
    GPOINT m = FrameMiddle(t);
    PageToMap(*doc, &m, &m, 1);
    before.push_back(m);
  }
  ASSERT_TRUE(ConvertTwice());
  CProjection utm = doc->m_mapFrame.coordSystem;
  for (size_t i = 0; i < labels.size(); ++i) {
    GPOINT m = FrameMiddle(labels[i]);
    PageToMap(*doc, &m, &m, 1);
    PROJPOINT p{m.x, m.y};
    ASSERT_EQ(ProjectPoints(utm, true, nullptr, &p, 1), 1);
    ASSERT_NEAR(p.x, before[i].x, 1e-6) << "label " << i;
    ASSERT_NEAR(p.y, before[i].y, 1e-6) << "label " << i;
  }
}

}  // namespace
