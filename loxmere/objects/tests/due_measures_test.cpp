// The measures of new areas taken when they are first read: every reader
// gets, to the last bit, what the area's own measuring gives when it is
// made, from any thread and for any number of threads, also when the
// document's frame has changed since, and an edit or its undo keeps them.
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "objects/PerimeterWork.h"
#include "objects/tests/geometry_test_support.h"

using namespace lxtest;

namespace {

// A test document that offers a copy of itself for the measures taken later.
class CCopyingGeoDoc : public CGeoTestDoc {
 public:
  std::unique_ptr<const CObjectDocument> CopyForMeasures() const override
  {
    auto copy = std::make_unique<CCopyingGeoDoc>();
    copy->kind = kind;
    copy->scale = scale;
    copy->failInverse = failInverse;
    return copy;
  }
  void AppendMeasuresKey(std::vector<double>* key) const override
  {
    key->insert(key->end(), {double(kind), scale, failInverse ? 1.0 : 0.0});
  }
};

std::vector<std::vector<Ring>> Shapes()
{
  std::mt19937 rng(187);
  std::uniform_real_distribution<double> lon(-170, 170), lat(-75, 75), radius(0.01, 4);
  std::vector<std::vector<Ring>> shapes;
  for (int i = 0; i < 240; ++i) {
    const double cx = lon(rng), cy = lat(rng), r = radius(rng);
    Ring outer;
    const int n = 6 + i % 70;
    // both directions
    const double turn = i % 3 == 0 ? 1 : -1;
    for (int k = 0; k < n; ++k) {
      const double a = turn * 2 * M_PI * k / n;
      outer.push_back({cx + r * std::cos(a), cy + 0.6 * r * std::sin(a)});
    }
    outer.push_back(outer.front());
    std::vector<Ring> rings{outer};
    if (i % 5 == 0)
      rings.push_back(SquareRing(cx - r / 5, cy - r / 5, r / 3));  // a lake
    if (i % 9 == 0)
      rings.push_back(SquareRing(cx + 2 * r, cy, r / 2));  // an island beside it
    shapes.push_back(rings);
  }
  return shapes;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Measures {
  double length, area;
  BYTE clockwise;
};

class DueMeasuresTest : public GeometryFixture {
 protected:
  // kind 0: geographic; 3: the test document's "projection"
  void UseCopyingDocument(int kind)
  {
    geoScope.reset();
    auto d = std::make_unique<CCopyingGeoDoc>();
    d->kind = kind;
    geo = std::move(d);
    geoScope = std::make_unique<CurrentDocScope>(geo.get(), nullptr);
  }
  // The shapes measured when they are made, as without an import.
  std::vector<Measures> Reference(const std::vector<std::vector<Ring>>& shapes)
  {
    std::vector<Measures> out;
    for (const auto& s : shapes) {
      DL_Area* a = MakeArea(&measured, s);
      out.push_back({a->m_length, a->m_area, a->m_clockwise});
    }
    return out;
  }
  // The shapes made as an import makes them.
  std::vector<DL_Area*> Imported(CDisplayList* list, const std::vector<std::vector<Ring>>& shapes)
  {
    std::vector<DL_Area*> areas;
    CPerimeterWork work(2);
    CNewAreaPerimeterScope beside(&work);
    for (const auto& s : shapes)
      areas.push_back(MakeArea(list, s));
    work.Finish();
    return areas;
  }
  void ExpectMeasures(const std::vector<DL_Area*>& areas, const std::vector<Measures>& reference)
  {
    ASSERT_EQ(areas.size(), reference.size());
    for (size_t i = 0; i < areas.size(); ++i) {
      EXPECT_TRUE(SameBits(areas[i]->GetLength(), reference[i].length))
          << i << ": " << areas[i]->GetLength() << " " << reference[i].length;
      EXPECT_TRUE(SameBits(areas[i]->GetArea(), reference[i].area)) << i;
      EXPECT_EQ(areas[i]->IsClockwise(), reference[i].clockwise) << i;
    }
  }
  CDisplayList measured, list;
};

}  // namespace

TEST_F(DueMeasuresTest, MeasuresTakenOnFirstReadAreTheAreasOwnFromEveryThread)
{
  for (int kind : {0, 3}) {
    UseCopyingDocument(kind);
    const auto shapes = Shapes();
    const std::vector<Measures> reference = Reference(shapes);
    CDisplayList imported;
    std::vector<DL_Area*> areas = Imported(&imported, shapes);
    for (DL_Area* a : areas) {
      ASSERT_NE(a, nullptr);
      EXPECT_TRUE(a->MeasuresDue()) << "not measured while the import runs";
    }
    // the document's frame changes before the first read: the measures are
    // still those of the frame the areas were made in
    geo->scale = 2;
    // four threads read every area at once, each in its own order
    std::vector<std::vector<Measures>> seen(4, std::vector<Measures>(areas.size()));
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
      readers.emplace_back([&, t] {
        for (size_t k = 0; k < areas.size(); ++k) {
          const size_t i = t % 2 ? areas.size() - 1 - k : (k * 7 + t) % areas.size();
          seen[t][i] = {areas[i]->GetLength(), areas[i]->GetArea(), areas[i]->IsClockwise()};
        }
      });
    for (std::thread& r : readers)
      r.join();
    for (int t = 0; t < 4; ++t)
      for (size_t i = 0; i < areas.size(); ++i) {
        EXPECT_TRUE(SameBits(seen[t][i].length, reference[i].length)) << kind << " " << t << " " << i;
        EXPECT_TRUE(SameBits(seen[t][i].area, reference[i].area)) << kind << " " << t << " " << i;
        EXPECT_EQ(seen[t][i].clockwise, reference[i].clockwise) << kind << " " << t << " " << i;
      }
    for (DL_Area* a : areas)
      EXPECT_FALSE(a->MeasuresDue());
    ExpectMeasures(areas, reference);
    measured.RemoveAll();
  }
}

TEST_F(DueMeasuresTest, SettledTogetherOnAnyNumberOfThreadsTheyAreTheSame)
{
  UseCopyingDocument(0);
  const auto shapes = Shapes();
  const std::vector<Measures> reference = Reference(shapes);
  for (int threads : {0, 1, 3}) {
    CDisplayList imported;
    std::vector<DL_Area*> areas = Imported(&imported, shapes);
    geo->kind = 3;  // another coordinate system meanwhile
    DL_Area::SettleMeasures(areas, threads);
    geo->kind = 0;
    for (DL_Area* a : areas)
      EXPECT_FALSE(a->MeasuresDue()) << threads;
    ExpectMeasures(areas, reference);
  }
}

TEST_F(DueMeasuresTest, RecordsClonesAndEditsKeepTheMeasuresOfTheAreaAsMade)
{
  UseCopyingDocument(0);
  const auto shapes = Shapes();
  const std::vector<Measures> reference = Reference(shapes);
  CDisplayList imported, others;
  std::vector<DL_Area*> areas = Imported(&imported, shapes);
  std::vector<DL_Area*> later = Imported(&others, shapes);
  geo->scale = 3;
  // the record of the due areas is the record of the areas measured when
  // they were made (the whole list: taken together before it is written)
  ASSERT_TRUE(later[0]->MeasuresDue());
  EXPECT_EQ(WriteList(others, false), WriteList(measured, false));
  EXPECT_FALSE(later[0]->MeasuresDue());
  ASSERT_TRUE(areas[1]->MeasuresDue());
  // a clone of a due area
  CDisplayList clones;
  auto* clone = static_cast<DL_Area*>(areas[1]->Clone(&clones));
  EXPECT_TRUE(SameBits(clone->GetLength(), reference[1].length));
  EXPECT_TRUE(SameBits(clone->GetArea(), reference[1].area));
  // a due area moved (its transform baked into the vertices), then undone:
  // the measures it had before the move
  ASSERT_TRUE(areas[2]->MeasuresDue());
  const double lengthBefore = reference[2].length;
  {
    CUndoScope undo(7306);
    const CAffine2D shift{1, 0, 0, 1, 0.5, 0.25};
    areas[2]->SetTransform(&shift, 0, 1.0, true, true);
    undo.End(true);
  }
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(SameBits(areas[2]->GetLength(), lengthBefore)) << areas[2]->GetLength() << " " << lengthBefore;
  EXPECT_TRUE(SameBits(areas[2]->GetArea(), reference[2].area));
  // a bounds update with measures, undone while the measures were still due:
  // they come back due and are taken from the vertices given back
  ASSERT_TRUE(areas[3]->MeasuresDue());
  {
    CUndoScope undo(7306);
    areas[3]->UpdateBounds(false, false, false, true, false, false);
    undo.End(true);
  }
  EXPECT_FALSE(areas[3]->MeasuresDue());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(areas[3]->MeasuresDue());
  EXPECT_TRUE(SameBits(areas[3]->GetLength(), reference[3].length));
  EXPECT_EQ(areas[3]->IsClockwise(), reference[3].clockwise);
}
