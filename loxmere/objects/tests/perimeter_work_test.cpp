// New areas' geodesic perimeters measured on helper threads: the same
// numbers, to the last bit, as the areas' own measuring, for any number of
// threads, and written by the time the work is finished.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "objects/PerimeterWork.h"
#include "objects/tests/geometry_test_support.h"

using namespace lxtest;

namespace {

class PerimeterWorkTest : public GeometryFixture {
 protected:
  CDisplayList measured, handedOn;
};

// Rings of every kind of segment: long ones (the full inverse problem),
// short ones (below a hundredth of a degree), islands with lakes, a ring
// across the antimeridian.
std::vector<std::vector<Ring>> Shapes()
{
  std::mt19937 rng(88);
  std::uniform_real_distribution<double> lon(-179, 179), lat(-80, 80), radius(0.001, 3);
  std::vector<std::vector<Ring>> shapes;
  for (int i = 0; i < 300; ++i) {
    const double cx = lon(rng), cy = lat(rng), r = radius(rng);
    Ring outer;
    const int n = 5 + i % 90;
    for (int k = 0; k < n; ++k) {
      const double a = -2 * M_PI * k / n;
      outer.push_back({cx + r * std::cos(a), cy + 0.7 * r * std::sin(a)});
    }
    outer.push_back(outer.front());
    std::vector<Ring> rings{outer};
    if (i % 7 == 0)
      rings.push_back(SquareRing(cx - r / 4, cy - r / 4, r / 2));  // a lake
    if (i % 11 == 0)
      rings.push_back(SquareRing(cx + 2 * r, cy, r / 3));  // an island beside it
    shapes.push_back(rings);
  }
  shapes.push_back({{{179.5, 10}, {180.5, 10}, {180.5, 11}, {179.5, 11}, {179.5, 10}}});
  return shapes;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST_F(PerimeterWorkTest, HandedOnPerimetersAreTheAreasOwnForAnyNumberOfThreads)
{
  UseDocument(0);
  const auto shapes = Shapes();
  std::vector<DL_Area*> reference;
  for (const auto& s : shapes)
    reference.push_back(MakeArea(&measured, s));
  for (int threads : {0, 1, 3}) {
    CDisplayList list;
    std::vector<DL_Area*> areas;
    {
      CPerimeterWork work(threads);
      CNewAreaPerimeterScope beside(&work);
      for (const auto& s : shapes)
        areas.push_back(MakeArea(&list, s));
      work.Finish();
      EXPECT_EQ(work.Threads(), threads);
    }
    for (size_t i = 0; i < shapes.size(); ++i) {
      ASSERT_NE(areas[i], nullptr);
      EXPECT_GT(reference[i]->m_length, 0) << i;
      EXPECT_TRUE(SameBits(areas[i]->m_length, reference[i]->m_length))
          << threads << " threads, shape " << i << ": " << areas[i]->m_length << " " << reference[i]->m_length;
      EXPECT_TRUE(SameBits(areas[i]->m_area, reference[i]->m_area)) << i;
      EXPECT_EQ(areas[i]->m_clockwise, reference[i]->m_clockwise) << i;
    }
  }
}

TEST_F(PerimeterWorkTest, PlainMapUnitsAndMeasuresWithUndoAreMeasuredAtOnce)
{
  // no coordinate system: the plain perimeter is written at once
  UseDocument(-1);
  CPerimeterWork work(2);
  CNewAreaPerimeterScope beside(&work);
  DL_Area* plain = MakeArea(&handedOn, {SquareRing(0, 0, 10)});
  EXPECT_EQ(plain->m_length, 40);
  // an area already in a journal (its bounds updated with undo) is measured
  // at once too, whatever the scope
  geo->kind = 0;
  DL_Area* geo = MakeArea(&measured, {SquareRing(0, 0, 1)});
  work.Finish();
  const double before = geo->m_length;
  geo->m_length = 0;
  geo->UpdateBounds(false, true, true, true, true, false);
  EXPECT_TRUE(SameBits(geo->m_length, before));
  EXPECT_NEAR(geo->m_length, 443770.917248, 1e-5);  // Planimeter's perimeter of the square
}
