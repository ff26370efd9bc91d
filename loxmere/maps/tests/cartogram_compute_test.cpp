// The cartogram computations on plain outlines: circle areas in proportion to
// the values, circles apart and inside the areas' rectangle, one area, values
// all 0 and centres in one place, shared borders of multi-ring areas and
// reversed edges, the scaled outlines of the non-contiguous type on the
// sample states apart from each other (checked independently with shapely).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/Geometry.h"
#include "maps/CartogramCompute.h"
#include "testsupport/TempDir.h"

namespace {

// Runs the circle and the scaled-outline computations on hand-made squares and on state outlines
// read from a sample file, and checks sizes, positions and gaps against plain geometry. Rings owns
// the coordinates and ShapeOf wraps them in a CartogramAreaShape that merely points at them, so
// Grid and States keep the two together for as long as a test needs them. A result's area member
// is the index of its input, which lets the tests find the value even when areas were left out.
// Two tests write their results to a temporary directory and have a Python script judge them, and
// are skipped if its library is missing.
constexpr double kPi = 3.14159265358979323846;

// The rings lie one after another in points, and counts holds the number of vertices in each, the
// repeated closing point included.
struct Rings {
  std::vector<GPOINT> points;
  std::vector<int> counts;
};

// The shape borrows the arrays of r, so r must outlive it; a temporary Rings may be passed only
// where the shape is used up within the same statement. The label point is the middle of the
// bounding rectangle.
CartogramAreaShape ShapeOf(const Rings& r, double value, bool hasValue = true)
{
  CartogramAreaShape s;
  s.vertices = r.points.data();
  s.vertexCount = static_cast<int>(r.points.size());
  s.ringCounts = r.counts.data();
  s.ringCount = static_cast<int>(r.counts.size());
  s.hasValue = hasValue;
  s.value = value;
  // Called after the vertices and ring counts are set, because the rectangle is worked out from
  // them.
  GRECT b = CartogramAreaRect(s);
  s.labelPoint = GPOINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  return s;
}

Rings Square(double x, double y, double side)
{
  return Rings{{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, {5}};
}

// A 3 x 3 grid of squares of side 100 with the values 1..9 (times 1000).
struct Grid {
  std::vector<Rings> rings;
  // These shapes point into rings of the same object. In a copied Grid they would still point at
  // the original's vertices.
  std::vector<CartogramAreaShape> areas;
  explicit Grid(const std::vector<double>& values)
  {
    // Filled row by row, so area i sits in column i % 3 and row i / 3; area 4 is the middle
    // square.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        rings.push_back(Square(c * 100.0, r * 100.0, 100.0));
    for (int i = 0; i < 9; ++i)
      areas.push_back(ShapeOf(rings[i], values[i]));
  }
};

TEST(CartogramDorling, GridCirclesAreProportionalApartAndInside)
{
  std::vector<double> values = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
  Grid grid(values);
  CartogramSettings settings;
  std::vector<CartogramShape> shapes;
  CartogramComputeStats stats;
  ASSERT_TRUE(ComputeDorlingCircles(grid.areas, settings, &shapes, nullptr, &stats));
  ASSERT_EQ(shapes.size(), 9u);
  // No progress object is passed that could cancel, so the full number of passes is expected.
  EXPECT_EQ(stats.passesRun, 500);
  // Area over value is one constant.
  double k0 = shapes[0].size * shapes[0].size * kPi / values[0];
  double mean = 0.0;
  for (const CartogramShape& s : shapes) {
    double k = s.size * s.size * kPi / values[s.area];
    EXPECT_NEAR(k / k0, 1.0, 1e-9) << s.area;
    // Adds a ninth of each radius, which gives the mean that the overlap tolerance below is
    // measured by.
    mean += s.size / 9.0;
  }
  for (size_t i = 0; i < shapes.size(); ++i) {
    const CartogramShape& a = shapes[i];
    EXPECT_GE(a.centre.x - a.size, -1e-9);
    EXPECT_LE(a.centre.x + a.size, 300.0 + 1e-9);
    EXPECT_GE(a.centre.y - a.size, -1e-9);
    EXPECT_LE(a.centre.y + a.size, 300.0 + 1e-9);
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      const CartogramShape& b = shapes[j];
      double d = std::hypot(a.centre.x - b.centre.x, a.centre.y - b.centre.y);
      // Centre distance less both radii is the gap. It may fall below zero by a millionth of the
      // mean radius, so circles that touch are not reported for rounding.
      EXPECT_GE(d - a.size - b.size, -1e-6 * mean) << i << " " << j;
    }
  }
  // The fit touches the rectangle on at least one pair of sides.
  double l = 1e300, r = -1e300, t = 1e300, b = -1e300;
  for (const CartogramShape& s : shapes) {
    l = std::min(l, s.centre.x - s.size);
    r = std::max(r, s.centre.x + s.size);
    t = std::min(t, s.centre.y - s.size);
    b = std::max(b, s.centre.y + s.size);
  }
  // One scale serves both directions, so the circles need to reach the full 300 in width or in
  // height, not in both.
  EXPECT_TRUE(std::fabs(r - l - 300.0) < 1e-6 || std::fabs(b - t - 300.0) < 1e-6);
}

// The same circles checked by numpy: areas over values one constant within
// 1e-9, no overlap beyond 1e-6 of the mean radius, all inside the grid.
TEST(CartogramDorling, GridCirclesCheckedByNumpy)
{
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-numpy is not installed";
  // Out of order and with equal values (1000 and 5000 occur twice), so the sizes cannot simply
  // follow the position in the grid.
  std::vector<double> values = {3000, 1000, 4000, 1000, 5000, 9000, 2000, 6000, 5000};
  Grid grid(values);
  std::vector<CartogramShape> shapes;
  ASSERT_TRUE(ComputeDorlingCircles(grid.areas, CartogramSettings{}, &shapes));
  lxtest::TempDir dir("lx_dorling");
  {
    std::ofstream out(dir.File("circles.txt"));
    // 17 significant digits bring a double back unchanged; the default of 6 would be too coarse
    // for the 1e-9 tolerances in the script.
    out.precision(17);
    for (const CartogramShape& c : shapes)
      out << c.centre.x << ' ' << c.centre.y << ' ' << c.size << ' ' << values[c.area] << '\n';
  }
  {
    std::ofstream py(dir.File("check.py"));
    // The script repeats the three checks on whole arrays. The diagonal of the gap matrix is set
    // to infinity because a circle compared with itself has distance 0 and would look like an
    // overlap of two radii.
    py << "import sys\n"
          "import numpy as np\n"
          "c = np.loadtxt(sys.argv[1])\n"
          "x, y, r, v = c[:, 0], c[:, 1], c[:, 2], c[:, 3]\n"
          "k = np.pi * r ** 2 / v\n"
          "assert np.all(np.abs(k / k[0] - 1) < 1e-9), k\n"
          "d = np.hypot(x[:, None] - x[None, :], y[:, None] - y[None, :])\n"
          "gap = d - r[:, None] - r[None, :]\n"
          "np.fill_diagonal(gap, np.inf)\n"
          "assert gap.min() >= -1e-6 * r.mean(), gap.min()\n"
          "assert (x - r).min() >= -1e-9 and (x + r).max() <= 300 + 1e-9\n"
          "assert (y - r).min() >= -1e-9 and (y + r).max() <= 300 + 1e-9\n"
          "print('ok')\n";
  }
  // Error output goes to the log too, so a failed assert in the script shows up in the test's
  // message.
  std::string command = "/usr/bin/python3 " + dir.File("check.py") + " " + dir.File("circles.txt") + " > " +
                        dir.File("log.txt") + " 2>&1";
  int rc = std::system(command.c_str());
  std::ifstream log(dir.File("log.txt"));
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(rc, 0) << text.str();
  EXPECT_NE(text.str().find("ok"), std::string::npos) << text.str();
}

TEST(CartogramDorling, OneAreaFillsHalfItsSmallerSide)
{
  Rings r{{{10, 20}, {210, 20}, {210, 80}, {10, 80}, {10, 20}}, {5}};
  std::vector<CartogramAreaShape> areas = {ShapeOf(r, 42.0)};
  std::vector<CartogramShape> shapes;
  CartogramComputeStats stats;
  ASSERT_TRUE(ComputeDorlingCircles(areas, CartogramSettings{}, &shapes, nullptr, &stats));
  ASSERT_EQ(shapes.size(), 1u);
  // With a single circle there is nothing to push apart, so no pass is run.
  EXPECT_EQ(stats.passesRun, 0);
  // Radius 30 of a 200 x 60 rectangle; the fit keeps the circle's height.
  EXPECT_NEAR(shapes[0].size, 30.0, 1e-9);
  EXPECT_NEAR(shapes[0].centre.x, 110.0, 1e-9);
  EXPECT_NEAR(shapes[0].centre.y, 50.0, 1e-9);
}

TEST(CartogramDorling, DegenerateInputsGiveFiniteShapes)
{
  struct Case {
    const char* name;
    std::vector<double> values;
    bool sameCentre;
  };
  const Case cases[] = {
      {"all values 0", {0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"all centres in one place", {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {"both", {0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    Grid grid(c.values);
    // Moves all label points onto the middle of the grid. Circles with a common centre are 0 apart
    // and have no direction to be pushed in, which could end in a division by zero.
    if (c.sameCentre)
      for (CartogramAreaShape& a : grid.areas)
        a.labelPoint = GPOINT{150, 150};
    std::vector<CartogramShape> shapes;
    ASSERT_TRUE(ComputeDorlingCircles(grid.areas, CartogramSettings{}, &shapes)) << c.name;
    ASSERT_EQ(shapes.size(), 9u) << c.name;
    for (const CartogramShape& s : shapes) {
      EXPECT_TRUE(std::isfinite(s.centre.x) && std::isfinite(s.centre.y)) << c.name;
      EXPECT_TRUE(std::isfinite(s.size)) << c.name;
      EXPECT_GE(s.size, 0.0) << c.name;
      // A circle inside the 300 x 300 grid cannot have a radius above 150.
      EXPECT_LE(s.size, 150.0 + 1e-9) << c.name;
    }
  }
}

TEST(CartogramDorling, NegativeAndMissingValuesFollowTheAbsoluteRule)
{
  std::vector<double> values = {5, -5, 5, 5, 5, 5, 5, 5, 5};
  Grid grid(values);
  grid.areas[4].hasValue = false;
  std::vector<CartogramShape> shapes;
  CartogramSettings settings;
  settings.useAbsoluteValues = false;
  ASSERT_TRUE(ComputeDorlingCircles(grid.areas, settings, &shapes));
  // Without absolute values two of the nine drop out: area 1 for its negative value and area 4 for
  // having none.
  EXPECT_EQ(shapes.size(), 7u);
  for (const CartogramShape& s : shapes) {
    EXPECT_NE(s.area, 1);
    EXPECT_NE(s.area, 4);
  }
  settings.useAbsoluteValues = true;
  ASSERT_TRUE(ComputeDorlingCircles(grid.areas, settings, &shapes));
  // Now area 4 alone is missing. It comes after areas 0 and 1, so the first two shapes still
  // belong to those and can be compared by position.
  ASSERT_EQ(shapes.size(), 8u);
  EXPECT_NEAR(shapes[1].size, shapes[0].size, 1e-9);  // |-5| = 5

  for (CartogramAreaShape& a : grid.areas)
    a.hasValue = false;
  EXPECT_FALSE(ComputeDorlingCircles(grid.areas, settings, &shapes));
  // The vector still held the 8 shapes of the call before, so this also shows that a failed run
  // clears its output.
  EXPECT_TRUE(shapes.empty());
}

// A progress sink that asks to stop at a chosen step of the convergence phase and records the
// phase texts it is given.
class CancelAfter : public CartogramProgress {
 public:
  explicit CancelAfter(int steps) : m_left(steps) {}
  void Begin(const char* text, int) override { texts.push_back(text); }
  // True means go on. In other phases the first test is already true, so the counter is left
  // alone. Starting from 10, nine steps return true and the tenth brings the counter to 0 and
  // returns false. Begin must have been called before, as back() needs an entry.
  bool Step() override { return texts.back() != std::string("Convergence Iterations...") || --m_left > 0; }
  void End() override {}
  std::vector<std::string> texts;

 private:
  int m_left;
};

TEST(CartogramDorling, CancelKeepsThePositionsReached)
{
  Grid grid({1, 2, 3, 4, 5, 6, 7, 8, 9});
  CancelAfter cancel(10);
  std::vector<CartogramShape> shapes;
  CartogramComputeStats stats;
  // A cancelled run still counts as a success and returns the circles where they stand.
  ASSERT_TRUE(ComputeDorlingCircles(grid.areas, CartogramSettings{}, &shapes, &cancel, &stats));
  // The pass whose step asked to stop is included in the count.
  EXPECT_EQ(stats.passesRun, 10);
  EXPECT_EQ(shapes.size(), 9u);
  EXPECT_EQ(cancel.texts, (std::vector<std::string>{"Preparing zones...", "Convergence Iterations..."}));
}

TEST(CartogramBorder, SharedLengthsOfRingsAndReversedEdges)
{
  // Two squares side by side share a vertical edge of 100; one above shares
  // a horizontal edge run the other way round.
  Rings left = Square(0, 0, 100);
  Rings right = Square(100, 0, 100);
  Rings below = Square(0, 100, 100);
  // The squares are all drawn in the same direction, so neighbours run along their common side in
  // opposite ways: the left one goes from (100, 0) to (100, 100) and the right one back. Matching
  // must not depend on the order of an edge's ends.
  EXPECT_NEAR(CartogramSharedBorder(ShapeOf(left, 1), ShapeOf(right, 1)), 100.0, 1e-12);
  EXPECT_NEAR(CartogramSharedBorder(ShapeOf(left, 1), ShapeOf(below, 1)), 100.0, 1e-12);
  // Corners touching only: nothing shared.
  Rings diagonal = Square(100, 100, 100);
  EXPECT_EQ(CartogramSharedBorder(ShapeOf(left, 1), ShapeOf(diagonal, 1)), 0.0);
  // A two-ring area whose first ring is far away: the second ring's edges
  // are found at their own offset.
  Rings islands{{{1000, 1000}, {1010, 1000}, {1010, 1010}, {1000, 1010}, {1000, 1000},
                 {200, 0}, {300, 0}, {300, 100}, {200, 100}, {200, 0}},
                {5, 5}};
  // The shared side at x = 200 belongs to the second ring, whose vertices start at index 5. The
  // next line swaps the arguments, since the length must not depend on which area comes first.
  EXPECT_NEAR(CartogramSharedBorder(ShapeOf(right, 1), ShapeOf(islands, 1)), 100.0, 1e-12);
  EXPECT_NEAR(CartogramSharedBorder(ShapeOf(islands, 1), ShapeOf(right, 1)), 100.0, 1e-12);
}

// ---- Non-contiguous on the sample states ------------------------------------

std::map<std::string, Rings> ReadStates()
{
  std::map<std::string, Rings> states;
  std::ifstream in(std::string(LX_SOURCE_DIR) + "/samples/us_states.bna");
  std::string line;
  while (std::getline(in, line)) {
    // A header line starts with a quote. Its coordinate lines are consumed by the inner loop
    // below, so other lines met here are passed over.
    if (line.empty() || line[0] != '"')
      continue;
    // The second quoted string is the key. In a header such as "Utah","UT",5 the three searches
    // find positions 5, 7 and 10, so the key is the 2 characters from 8, and the number after the
    // last comma is the count of points.
    size_t q1 = line.find('"', 1);
    size_t q2 = line.find('"', q1 + 1);
    size_t q3 = line.find('"', q2 + 1);
    std::string pid = line.substr(q2 + 1, q3 - q2 - 1);
    int n = std::atoi(line.c_str() + line.rfind(',') + 1);
    // Creates the entry at the first header with this key; further headers with the same key add
    // their rings to it.
    Rings& r = states[pid];
    for (int i = 0; i < n; ++i) {
      std::getline(in, line);
      double x, y;
      std::sscanf(line.c_str(), "%lf,%lf", &x, &y);
      // Turning y over mirrors the outline and so reverses the direction of its rings, which does
      // not matter to OutlineArea because it takes the absolute value.
      r.points.push_back(GPOINT{x * 1000.0, -y * 1000.0});
    }
    r.counts.push_back(n);
  }
  return states;
}

struct States {
  // Filled before the constructor body runs. The areas point into this map's entries, so it must
  // stay unchanged while they are in use.
  std::map<std::string, Rings> rings = ReadStates();
  std::vector<std::string> names;
  std::vector<CartogramAreaShape> areas;
  States()
  {
    int i = 0;
    for (auto& [pid, r] : rings) {
      names.push_back(pid);
      // Hand-chosen values: 1..7 thousands in turn, one state without.
      areas.push_back(ShapeOf(r, 1000.0 * (i % 7 + 1), pid != "UT"));
      ++i;
    }
  }
};

double OutlineArea(const CartogramAreaShape& a, const CartogramShape& s)
{
  std::vector<GPOINT> out;
  CartogramOutline(a, s.origin, s.centre, s.size, &out);
  // The scaled outline keeps the vertex order of the input, so the area's own ring counts still
  // divide it. The sign depends on the direction of the rings and is dropped.
  return std::fabs(PolyPolygonArea(out.data(), a.vertexCount, a.ringCounts, a.ringCount));
}

TEST(CartogramNonContiguous, ScaledOutlinesFollowValueAndDensity)
{
  States states;
  ASSERT_EQ(states.areas.size(), 49u);
  CartogramSettings settings;
  // Below what the computation accepts: the settings are passed by pointer and come back with
  // 0.01, as checked after the call.
  settings.leapingForce = 0.005;
  std::vector<CartogramShape> shapes;
  ASSERT_TRUE(ComputeNonContiguousShapes(states.areas, &settings, &shapes));
  EXPECT_EQ(settings.leapingForce, 0.01);
  // One less than the 49 states read, since the one without a value gets no shape.
  ASSERT_EQ(shapes.size(), 48u);
  // Area over value is one constant (the fit scales all alike).
  double k0 = OutlineArea(states.areas[shapes[0].area], shapes[0]) / states.areas[shapes[0].area].value;
  for (const CartogramShape& s : shapes) {
    EXPECT_NE(states.names[s.area], "UT");
    double k = OutlineArea(states.areas[s.area], s) / states.areas[s.area].value;
    EXPECT_NEAR(k / k0, 1.0, 1e-9) << states.names[s.area];
  }
}

TEST(CartogramNonContiguous, DispersedOutlinesDoNotIntersect)
{
  // The system's interpreter, where the Debian package puts shapely.
  if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-shapely is not installed";
  States states;
  CartogramSettings settings;
  std::vector<CartogramShape> shapes;
  ASSERT_TRUE(ComputeNonContiguousShapes(states.areas, &settings, &shapes));
  lxtest::TempDir dir("lx_cartogram");
  std::string file = dir.File("outlines.txt");
  {
    std::ofstream out(file);
    out.precision(17);
    for (const CartogramShape& s : shapes) {
      const CartogramAreaShape& a = states.areas[s.area];
      std::vector<GPOINT> pts;
      CartogramOutline(a, s.origin, s.centre, s.size, &pts);
      out << states.names[s.area] << ' ' << a.ringCount;
      // Runs on through all rings and is not reset, because pts holds them one after another.
      int at = 0;
      for (int r = 0; r < a.ringCount; ++r) {
        // A line holds the name, the number of rings, and then for each ring its vertex count and
        // its coordinates. The script's reading position follows the same layout, so the two must
        // be changed together.
        out << ' ' << a.ringCounts[r];
        for (int k = 0; k < a.ringCounts[r]; ++k, ++at)
          out << ' ' << pts[at].x << ' ' << pts[at].y;
      }
      out << '\n';
    }
  }
  std::string script = dir.File("check.py");
  {
    std::ofstream py(script);
    // Joins the rings of a state into one geometry and compares all pairs. An overlap counts when
    // its area exceeds a billionth of the smaller state, so outlines that touch or differ by
    // rounding pass. The exit code is 1 if a pair was found.
    py << "import sys\n"
          "from shapely.geometry import Polygon\n"
          "from shapely.ops import unary_union\n"
          "shapes = []\n"
          "for line in open(sys.argv[1]):\n"
          "    f = line.split(); name = f[0]; rings = int(f[1]); at = 2; polys = []\n"
          "    for r in range(rings):\n"
          "        n = int(f[at]); at += 1\n"
          "        pts = [(float(f[at + 2 * k]), float(f[at + 2 * k + 1])) for k in range(n)]\n"
          "        at += 2 * n\n"
          "        polys.append(Polygon(pts).buffer(0))\n"
          "    shapes.append((name, unary_union(polys)))\n"
          "bad = 0\n"
          "for i in range(len(shapes)):\n"
          "    for j in range(i + 1, len(shapes)):\n"
          "        a, b = shapes[i][1], shapes[j][1]\n"
          "        if a.intersects(b) and a.intersection(b).area > 1e-9 * min(a.area, b.area):\n"
          "            print(shapes[i][0], shapes[j][0]); bad += 1\n"
          "print('pairs', bad)\n"
          "sys.exit(1 if bad else 0)\n";
  }
  std::string command = "/usr/bin/python3 " + script + " " + file + " > " + dir.File("log.txt") + " 2>&1";
  int rc = std::system(command.c_str());
  std::ifstream log(dir.File("log.txt"));
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(rc, 0) << text.str();
  EXPECT_NE(text.str().find("pairs 0"), std::string::npos) << text.str();
}

TEST(CartogramNonContiguous, NoNonZeroValueGivesNoShapes)
{
  // Shapes are scaled by their values, so with nothing but zeros there is no scale to derive and
  // the call fails.
  Grid grid({0, 0, 0, 0, 0, 0, 0, 0, 0});
  CartogramSettings settings;
  std::vector<CartogramShape> shapes;
  EXPECT_FALSE(ComputeNonContiguousShapes(grid.areas, &settings, &shapes));
  EXPECT_TRUE(shapes.empty());
  // A zero among non-zero values: a shape of scale 0.
  Grid mixed({0, 1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(ComputeNonContiguousShapes(mixed.areas, &settings, &shapes));
  // A zero value keeps its place in the result, unlike a missing one, so there are nine shapes and
  // their positions match the area indices used below.
  ASSERT_EQ(shapes.size(), 9u);
  EXPECT_EQ(shapes[0].size, 0.0);
  for (size_t i = 1; i < shapes.size(); ++i)
    EXPECT_GT(shapes[i].size, 0.0);
}

}  // namespace
