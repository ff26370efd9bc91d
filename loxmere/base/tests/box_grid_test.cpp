// The grid of boxes against the walk over every box.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/Geometry.h"

namespace {

using Box = CBoxGrid::Box;

// Edges count as held, so a box without width or height still holds its own points.
bool Holds(const Box& b, double x, double y) { return b.x0 <= x && x <= b.x1 && b.y0 <= y && y <= b.y1; }
bool Inside(const Box& e, const Box& b) { return e.x0 >= b.x0 && e.x1 <= b.x1 && e.y0 >= b.y0 && e.y1 <= b.y1; }

struct BoxSet {
  const char* name;
  std::vector<Box> boxes;
};

// The generator has a fixed seed, so every run builds the same boxes and a failure can be
// repeated.
std::vector<BoxSet> BoxSets()
{
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<BoxSet> sets;
  BoxSet random{"small and large boxes", {}};
  for (int i = 0; i < 3000; ++i) {
    // Every 50th box is up to 900 wide and the others up to 20, which mixes boxes over many cells
    // with boxes in few.
    const double x = 1000 * u(rng), y = 1000 * u(rng), w = i % 50 == 0 ? 900 * u(rng) : 20 * u(rng);
    random.boxes.push_back({x, y, x + w, y + w * (0.2 + u(rng))});
  }
  random.boxes.push_back({-5, -5, 1005, 1005});
  sets.push_back(random);
  BoxSet nested{"nested boxes, every one over most cells", {}};
  // Box i spans -i to i both ways: box 0 is a single point and each box lies inside all later
  // ones.
  for (int i = 0; i < 500; ++i) nested.boxes.push_back({-1.0 * i, -1.0 * i, 1.0 * i, 1.0 * i});
  sets.push_back(nested);
  BoxSet flat{"points and lines on a line", {}};
  // The widths run 0, 10, 20 in turn and every y is 5, so the whole set has no height to divide
  // into cells.
  for (int i = 0; i < 400; ++i) flat.boxes.push_back({1.0 * i, 5, i + (i % 3) * 10.0, 5});
  sets.push_back(flat);
  BoxSet one{"one box", {{3, 4, 3, 4}}};
  sets.push_back(one);
  BoxSet far{"boxes far apart", {{-1e300, -1e300, -1e300, -1e300}, {1e300, 1e300, 1e300, 1e300}, {0, 0, 1, 1}}};
  sets.push_back(far);
  return sets;
}

}  // namespace

TEST(BoxGrid, NearHoldsEveryBoxThatHoldsThePointInAscendingOrder)
{
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-50, 1050);
  for (const BoxSet& set : BoxSets()) {
    const CBoxGrid grid(set.boxes);
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < 2000; ++k) points.push_back({u(rng), u(rng)});
    for (const Box& b : set.boxes) {  // the corners themselves
      points.push_back({b.x0, b.y0});
      points.push_back({b.x1, b.y1});
    }
    for (const auto& [x, y] : points) {
      const auto near = grid.Near(x, y);
      EXPECT_TRUE(std::is_sorted(near.first, near.second)) << set.name;
      // In a sorted list equal indexes are neighbours, so finding no equal pair proves that no box
      // is listed twice.
      EXPECT_EQ(std::adjacent_find(near.first, near.second), near.second) << set.name;
      for (int i = 0; i < static_cast<int>(set.boxes.size()); ++i)
        if (Holds(set.boxes[static_cast<size_t>(i)], x, y)) {
          // Only a missing box fails here; Near may also list boxes that do not hold the point.
          ASSERT_NE(std::find(near.first, near.second, i), near.second)
              << set.name << ": box " << i << " at " << x << ", " << y;
        }
    }
  }
}

TEST(BoxGrid, WithinGivesTheBoxesInsideABoxOnceEachInAscendingOrder)
{
  for (const BoxSet& set : BoxSets()) {
    const CBoxGrid grid(set.boxes);
    // Shared by all calls, so Within must replace the former contents; leftovers would break the
    // comparison.
    std::vector<int> got;
    // Each query walks over all boxes, so only every 7th box is asked about. Box k is inside
    // itself, so the expected list is never empty.
    for (size_t k = 0; k < set.boxes.size(); k += 7) {
      const Box& b = set.boxes[k];
      std::vector<int> want;
      for (int i = 0; i < static_cast<int>(set.boxes.size()); ++i)
        if (Inside(set.boxes[static_cast<size_t>(i)], b)) want.push_back(i);
      grid.Within(b, got);
      ASSERT_EQ(got, want) << set.name << ": within box " << k;
    }
  }
}
