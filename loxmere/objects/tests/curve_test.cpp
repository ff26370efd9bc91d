// Curves: factory, record with its version rules, label point, bounds with
// line width and line-end marks, lengths, and the area record's version
// rules beside the curve's.
#include <cfloat>
#include <cmath>

#include "base/Units.h"
#include "base/Undo.h"
#include "objects/GeometryBuffers.h"
#include "objects/tests/geometry_test_support.h"
#include "shell/Globals.h"

using namespace lxtest;

namespace {

// A curve record after its header, by the record's description.
Bytes CurveRecord(WORD options, double value, int id, bool withId, bool withTension, double tension = 2.5)
{
  Bytes b;
  b.u16(options);
  b.u32(0x0000FF).u16(0).u16(0).f32(0.0f);  // line
  b.f64(0).f64(0).f64(10).f64(10);           // vertex bounds
  b.i32(3).f64(0).f64(0).f64(10).f64(0).f64(10).f64(10);
  b.u8(1).u8(2).f64(1.5);                    // line ends
  b.u32(0).u32(0);                           // no labels
  b.f64(value).f64(10).f64(0).f64(20);       // value, label point, length
  // The callers leave the identifier out for the version 499 record, and add the tension from
  // version 700 on. Writing either for an older version would shift what follows the record.
  if (withId)
    b.i32(id);
  if (withTension)
    b.f64(tension);
  return b;
}

Bytes AreaRecordV(WORD options, int storedInt, double storedDouble, bool withTension)
{
  // The integer comes before the double and the two stand next to each other. In the curve record
  // the double comes first and the integer follows after the label point and length. The version
  // cases of the two classes therefore list their stored pairs in opposite order.
  Bytes b;
  b.u16(options);
  b.u32(0).u16(0).u16(0).f32(0.0f);
  b.u32(0).u32(0xFFFFFF).u16(2).u16(static_cast<uint16_t>(-2)).f32(1.0f).u16(2);
  b.f64(0).f64(0).f64(10).f64(10);
  b.i32(5);
  // The first pair names the element type and the others are converted to it. The last vertex
  // repeats the first to close the ring, so five are stored for a square.
  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})
    b.f64(x).f64(y);
  b.u16(1);
  b.i32(storedInt).f64(storedDouble);
  b.u32(0).u32(0);
  b.f64(5).f64(5).f64(40).f64(100).u8(0);
  if (withTension)
    b.f64(3.0);
  return b;
}

// One object of the class in a list record.
std::vector<unsigned char> OneObjectList(const char* cls, int kind, const Bytes& record)
{
  // The record goes in byte for byte behind the object header, and the closing word follows at
  // once. A record with a field too many or too few for the version being read would move that
  // word.
  Bytes e;
  e.listStart(0, 0xFFFF, 1);
  e.u32(1).newClass(cls).header(kind, 0, 0, 0, 10, 10, 0);
  e.b.insert(e.b.end(), record.b.begin(), record.b.end());
  e.u16(0xABCE);
  return e.b;
}

// The loaders see the file version through the context that is in scope, so the scope must be open
// before ReadList runs. Returns null when nothing was loaded or the object is not a T. The object
// stays in the list, which must outlive the use of the pointer.
template <class T>
T* ReadOne(CDisplayList& list, const std::vector<unsigned char>& bytes, int version)
{
  CObjectStreamContext ctx;
  ctx.fileVersion = version;
  CObjectStreamScope scope(&ctx);
  // A full read answers -1; the damage tests expect any other value.
  EXPECT_EQ(ReadList(list, bytes, false), -1);
  if (list.IsEmpty())
    return nullptr;
  return dynamic_cast<T*>(list.GetObjectAt(list.GetHeadPosition()));
}

}  // namespace

class CurveTest : public GeometryFixture {
 protected:
  CDisplayList list;
};

TEST_F(CurveTest, LabelPointIsAtHalfTheLength)
{
  // Two segments of 10 make a length of 20, so the halfway point falls exactly on the middle
  // vertex.
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {10, 0}, {10, 10}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_centroid.x, 10.0);
  EXPECT_EQ(c->m_centroid.y, 0.0);
  EXPECT_EQ(c->m_length, 20.0);
  struct Case {
    std::vector<GPOINT> pts;
    GPOINT half;
  };
  // The second case starts with two equal vertices. That segment has length zero, and the search
  // for the halfway point must pass over it without dividing by its length. The third has segments
  // of 5 and 6, so the point lies 0.5 into the second one.
  const Case cases[] = {
      {{{0, 0}, {4, 0}}, {2, 0}},
      {{{0, 0}, {0, 0}, {6, 0}}, {3, 0}},
      {{{0, 0}, {3, 4}, {3, 10}}, {3, 4.5}},  // half of 11 is 5.5 from the start
  };
  for (const Case& k : cases) {
    GPOINT p = CurveHalfLengthPoint(k.pts.data(), static_cast<int>(k.pts.size()));
    EXPECT_NEAR(p.x, k.half.x, 1e-12);
    EXPECT_NEAR(p.y, k.half.y, 1e-12);
  }
}

TEST_F(CurveTest, GeographicLengthOfADegreeOnTheEquator)
{
  // With this document the x coordinates are degrees, so one unit along the equator must come out
  // in metres on the ellipsoid and not as 1.
  UseDocument(0);
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {1, 0}});
  ASSERT_NE(c, nullptr);
  // A degree of the WGS 84 equator (GeodSolve: 111319.490793 m).
  EXPECT_NEAR(c->m_length, 111319.490793, 1e-6);
  CString out;
  double miles = 0;
  EXPECT_EQ(c->GetInfoValue(9, out, &miles), 0);
  EXPECT_NEAR(miles, MetresToLinearUnit(1, 111319.490793), 1e-9);
  // The length is kept in metres and converted when it is asked for. Changing the unit after the
  // curve was made changes the answer at once: 111319.49 m is reported as 111.319 in unit 2.
  geo->distanceUnit = 2;
  c->GetInfoValue(9, out, &miles);
  EXPECT_NEAR(miles, 111.319490793, 1e-6);
}

TEST_F(CurveTest, ProjectedLengthGoesThroughTheInverseProjection)
{
  UseDocument(13);
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {10, 0}});  // map units are tenths of degrees here
  EXPECT_NEAR(c->m_length, 111319.490793, 1e-6);
  // The output starts at -1 to show that a failed inverse projection still writes it: the call
  // returns false and leaves 0.0, not the old value or a partial sum.
  geo->failInverse = true;
  double length = -1;
  EXPECT_FALSE(c->ComputeCurveLength(&length, c->m_pVertices, c->m_nVertices));
  EXPECT_EQ(length, 0.0);
}

TEST_F(CurveTest, UnreferencedLengthIsPlanarMapUnits)
{
  // The planar distance is 50 (a 3-4-5 triangle times ten), and the document's scale of 0.5 makes
  // it 25. The info value gives the same number back, with no conversion to a distance unit.
  UseDocument(-1);
  geo->scale = 0.5;
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {30, 40}});
  EXPECT_DOUBLE_EQ(c->m_length, 25.0);
  CString out;
  double v = 0;
  c->GetInfoValue(9, out, &v);
  EXPECT_DOUBLE_EQ(v, 25.0);
}

TEST_F(CurveTest, BoundsMakeRoomForTheLineAndTheMarks)
{
  // The expected numbers depend on this resolution. A width of 20 is 20 thousandths of an inch, or
  // 20000 units here, so the bounds grow by half of that, 10000, on every side.
  ASSERT_EQ(g_logPerInch, 1000000);
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {100000, 0}, {100000, 100000}});
  c->m_line.width = 20;
  // The line fields are written directly, which leaves the bounds as they were; each change in
  // this test is followed by its own recomputation.
  c->UpdateBounds(false, false, false, false, false, true);
  EXPECT_EQ(c->m_bounds.left, -10000);
  EXPECT_EQ(c->m_bounds.top, -10000);
  EXPECT_EQ(c->m_bounds.right, 110000);
  EXPECT_EQ(c->m_bounds.bottom, 110000);
  // An end mark at scale 1.0: a square of 50000 plus the half width around
  // the last vertex only.
  c->m_lineEnds = LINEENDSTYLE{0, 2, 1.0};
  // The square reaches 50000 + 10000 = 60000 from (100000, 100000), so right and bottom become
  // 160000. Left and top keep the plain half width, because the first vertex carries no mark.
  c->UpdateBounds(false, false, false, false, false, true);
  EXPECT_EQ(c->m_bounds.left, -10000);
  EXPECT_EQ(c->m_bounds.top, -10000);
  EXPECT_EQ(c->m_bounds.right, 100000 + 60000);
  EXPECT_EQ(c->m_bounds.bottom, 100000 + 60000);
  // An invisible line needs no room for its width, although the width is still 20. The marks are
  // cleared too, so the bounds shrink back to the vertices themselves.
  c->m_line.style = vkc::LS_INVISIBLE;
  c->m_lineEnds = LINEENDSTYLE{0, 0, 1.0};
  c->UpdateBounds(false, false, false, false, false, true);
  EXPECT_EQ(c->m_bounds.left, 0);
  EXPECT_EQ(c->m_bounds.right, 100000);
}

TEST_F(CurveTest, FactoryNeedsTwoVerticesAndRecordsTheInsertion)
{
  // A refused curve must leave the list untouched as well as return null.
  EXPECT_EQ(MakeCurve(&list, {{1, 1}}), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  {
    // The test records nothing itself. That the undo below empties the list shows that making the
    // curve records its own insertion in the open transaction.
    CUndoScope undo(7312);
    DL_Curve* c = MakeCurve(&list, {{0, 0}, {5, 5}});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_lineEnds.start, 0);
    EXPECT_EQ(c->m_lineEnds.scale, 1.0);
    undo.End(true);
  }
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(CurveTest, NamesValuesAndPasteWidths)
{
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {5, 5}}, 1);
  EXPECT_EQ(c->GetTypeName(), CString("Curve (spline)"));
  CString out;
  // The value pointer may be null when just the text is wanted.
  c->GetInfoValue(7, out, nullptr);
  EXPECT_EQ(out, CString("NA"));
  EXPECT_EQ(c->GetInfoValue(5, out, nullptr), 1);
  c->GetInfoValue(8, out, nullptr);
  EXPECT_EQ(out, CString("2"));
  DL_Text* label = MakeTextObject(DOK_PID, "Main St", RECT{0, 0, 1, 1});
  list.AddObject(label);
  // A label is tied to its owner in both directions, by the owner pointer in the label and by the
  // slot in the curve. The description reads the label's text through that tie.
  label->m_pOwner = c;
  *c->PIDLabelRef() = label;
  EXPECT_EQ(c->GetDescription(), CString("Curve (spline) (PID - \"Main St\")"));
  // A width of -1 goes with a size held in realWidth. The notification settles it into a whole
  // width and sets realWidth back to zero, so the size is not applied a second time.
  c->m_line.width = -1;
  c->m_line.realWidth = 0.6f;
  double scale = 1.0;
  EXPECT_FALSE(c->Notify(9, 0, &scale));
  EXPECT_EQ(c->m_line.width, 500);
  EXPECT_EQ(c->m_line.realWidth, 0.0f);
}

TEST_F(CurveTest, SplineConvertsToItsExpansion)
{
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {50, 80}, {100, 0}}, 1);
  // The buffer is declared before the pointer's use and has to outlive it, since the expanded
  // points may be stored in it.
  CAutoBuffer buffer;
  GPOINT* pts = nullptr;
  int n = c->DrawnVertices(&pts, &buffer);
  EXPECT_GT(n, 3);
  EXPECT_LE(n, 30);
  // The expansion must begin and end on the outer control vertices exactly, with no rounding, so
  // that the curve still meets what it was drawn to.
  EXPECT_EQ(pts[0], (GPOINT{0, 0}));
  EXPECT_EQ(pts[n - 1], (GPOINT{100, 0}));
  {
    CUndoScope undo(7326);
    // The conversion stores the same points that were drawn, clears the spline option and resets
    // the tension to 1.0. It records the old state in the open transaction, so one undo brings
    // back the three control vertices.
    ASSERT_TRUE(c->ConvertSplineToRegular());
    undo.End(true);
  }
  EXPECT_EQ(c->m_nVertices, n);
  EXPECT_FALSE(c->IsSpline());
  EXPECT_EQ(c->m_tension, 1.0);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(c->IsSpline());
  EXPECT_EQ(c->m_nVertices, 3);
  EXPECT_EQ(c->m_pVertices[1], (GPOINT{50, 80}));
}

TEST_F(CurveTest, RecordRoundTripsAndIsAsDescribed)
{
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {10, 0}, {10, 10}});
  c->m_value = 4.25;
  c->m_idNumber = 9;
  c->m_lineEnds = LINEENDSTYLE{1, 3, 2.0};
  c->m_tension = 1.75;
  std::vector<unsigned char> bytes = WriteList(list, false);
  // header 20 + 1 + 1 + 12 + 3 strings; record 2 + 12 + 32 + 4 + 48 + 10 + 8 + 8 + 16 + 8 + 4 + 8
  Bytes probe;
  // The probe writes the same opening as the real list, so the length of the class name need not
  // be counted by hand. The 26 bytes added after it are the object header; the record's 160 and
  // the closing word's 2 make up the rest.
  probe.listStart(0, 0, 1).u32(1).newClass("DL_Curve");
  const size_t recordStart = probe.b.size() + 1 + 1 + 16 + 4 + 1 + 3;
  EXPECT_EQ(bytes.size(), recordStart + 160 + 2);
  CDisplayList back;
  auto* r = ReadOne<DL_Curve>(back, bytes, kCurrentFileVersion);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->m_nVertices, 3);
  EXPECT_EQ(r->m_value, 4.25);
  EXPECT_EQ(r->m_idNumber, 9);
  EXPECT_EQ(r->m_lineEnds.end, 3);
  EXPECT_EQ(r->m_lineEnds.scale, 2.0);
  EXPECT_EQ(r->m_tension, 1.75);
  EXPECT_EQ(r->m_centroid, c->m_centroid);
}

TEST_F(CurveTest, OldRecordsSwapValueAndIdentifier)
{
  struct Case {
    int version;
    WORD options;
    double value;
    int id;
    int wantId;
    double wantValue;
    WORD wantOptions;
    double wantTension;
  };
  // In version 600 the double is the identifier and the integer the value: 12.0 and 7 load as
  // identifier 12 and value 7. A negative double, or one equal to the largest int, gives
  // identifier -1. An integer of -1 means no value and becomes DBL_MAX. Versions 650 and 704 keep
  // the fields as stored, and without a stored tension it is 1.0.
  const Case cases[] = {
      {600, 0, 17.0, -1, 17, DBL_MAX, 0, 1.0},
      {600, 0, -3.0, 5, -1, 5.0, 0, 1.0},
      {600, 0, 2147483647.0, 5, -1, 5.0, 0, 1.0},
      {600, 0, 12.0, 7, 12, 7.0, 0, 1.0},
      {650, 1, 4.5, 8, 8, 4.5, 0, 1.0},  // splines load as plain curves
      {704, 1, 4.5, 8, 8, 4.5, 1, 2.5},
  };
  for (const Case& k : cases) {
    CDisplayList back;
    auto* c = ReadOne<DL_Curve>(
        back, OneObjectList("DL_Curve", 1, CurveRecord(k.options, k.value, k.id, true, k.version >= 700)), k.version);
    ASSERT_NE(c, nullptr) << k.version;
    EXPECT_EQ(c->m_idNumber, k.wantId) << k.version << " " << k.value;
    EXPECT_EQ(c->m_value, k.wantValue) << k.version << " " << k.value;
    EXPECT_EQ(c->m_options, k.wantOptions) << k.version;
    EXPECT_EQ(c->m_tension, k.wantTension) << k.version;
    EXPECT_EQ(c->m_pVertices[2], (GPOINT{10, 10}));
  }
  // Version 499: no identifier field; the stored value becomes the identifier.
  CDisplayList back;
  // This list is built by hand because the object header also differs here, through its last
  // argument, which OneObjectList does not pass on.
  Bytes e;
  e.listStart(0, 0xFFFF, 1);
  e.u32(1).newClass("DL_Curve").header(1, 0, 0, 0, 10, 10, 0, false);
  Bytes rec = CurveRecord(0, 21.0, 0, false, false);
  e.b.insert(e.b.end(), rec.b.begin(), rec.b.end());
  e.u16(0xABCE);
  auto* c = ReadOne<DL_Curve>(back, e.b, 499);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_idNumber, 21);
  EXPECT_EQ(c->m_value, DBL_MAX);
}

TEST_F(CurveTest, AreaRecordsOfOldVersions)
{
  struct Case {
    int version;
    WORD options;
    int storedInt;
    double storedDouble;
    int wantId;
    double wantValue;
    WORD wantOptions;
    double wantTension;
  };
  // The same rules as for curves, with the fields in the area's order: 7 and 12.0 load as
  // identifier 12 and value 7 in version 600, but as identifier 7 and value 12.0 from version 650
  // on.
  const Case cases[] = {
      {600, 0, 7, 12.0, 12, 7.0, 0, 1.0},
      {600, 0, -1, 12.0, 12, DBL_MAX, 0, 1.0},
      {600, 0, 3, -3.0, -1, 3.0, 0, 1.0},
      {600, 0, 3, 2147483647.0, -1, 3.0, 0, 1.0},
      {650, 1, 7, 12.0, 7, 12.0, 0, 1.0},
      {704, 1, 7, 12.0, 7, 12.0, 1, 3.0},
  };
  for (const Case& k : cases) {
    CDisplayList back;
    auto* a = ReadOne<DL_Area>(
        back, OneObjectList("DL_Area", 0, AreaRecordV(k.options, k.storedInt, k.storedDouble, k.version >= 700)),
        k.version);
    ASSERT_NE(a, nullptr) << k.version;
    EXPECT_EQ(a->m_idNumber, k.wantId) << k.version << " " << k.storedDouble;
    EXPECT_EQ(a->m_value, k.wantValue) << k.version << " " << k.storedInt;
    EXPECT_EQ(a->m_options, k.wantOptions);
    EXPECT_EQ(a->m_tension, k.wantTension);
    EXPECT_EQ(a->m_nVertices, 5);
    EXPECT_EQ(a->m_pVertices[2], (GPOINT{10, 10}));
  }
}

TEST_F(CurveTest, DamagedCurveRecordsAreRefused)
{
  // A negative count must be refused before it is used as a size, and the half-read object must
  // not stay in the list.
  Bytes bad = CurveRecord(0, 1, 1, true, true);
  bad.b[2 + 12 + 32] = 0xFF;  // vertex count -1 (low byte first)
  bad.b[2 + 12 + 32 + 1] = 0xFF;
  bad.b[2 + 12 + 32 + 2] = 0xFF;
  bad.b[2 + 12 + 32 + 3] = 0xFF;
  CDisplayList back;
  CObjectStreamContext ctx;
  CObjectStreamScope scope(&ctx);
  EXPECT_NE(ReadList(back, OneObjectList("DL_Curve", 1, bad), false), -1);
  EXPECT_TRUE(back.IsEmpty());
  Bytes huge = CurveRecord(0, 1, 1, true, true);
  // Only the high byte changes, so the count becomes 0x40000003. It is positive and passes a sign
  // check; the read must fail because the data ends.
  huge.b[2 + 12 + 32 + 3] = 0x40;  // a billion vertices, few bytes: end of file
  EXPECT_NE(ReadList(back, OneObjectList("DL_Curve", 1, huge), false), -1);
  EXPECT_TRUE(back.IsEmpty());
}
