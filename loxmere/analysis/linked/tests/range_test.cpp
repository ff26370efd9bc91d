// The range query: vertices only, the seven actions, one undo step for the
// actions that change the map and none for the report and the worksheet.
#include <gtest/gtest.h>

#include <cstdlib>

#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "base/Undo.h"
#include "link/WorksheetWindows.h"
#include "link/tests/link_support.h"
#include "linked/DistFromSelObjDlg.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "testsupport/InternalError.h"

namespace {

using linktest::CellText;

// Each test starts from one selected boundary centred on (1000, 1000) and a query distance worth
// 500 page units. Near lies 300 units from that centre and far 4000, so the range separates them.
// A test sets the action, and sometimes the mask or flags, before it runs the query.
class RangeQuery : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    g_nonInteractive = 1;
    list = layer->GetDisplayList();
    // The boundary: a square around (1000, 1000); near and far points.
    boundary = AddArea("Centre", 900, 900, 200);
    // The query works from the one selected object, so the boundary must be the whole selection
    // when a test calls it.
    Select(boundary);
    near = Point(1300, 1000, "Near");
    far = Point(5000, 1000, "Far");
    // A curve whose edge passes the centre while its vertices are far.
    auto* v = static_cast<GPOINT*>(std::malloc(2 * sizeof(GPOINT)));
    v[0] = {-3000, 1000};
    v[1] = {5000, 1000};
    crossing = CreateCurveObject(list, 0, 1.0, v, 2, nullptr, nullptr, 1);
    // 500 page units as a ground distance.
    const double perUnit = doc->GroundDistanceToPage(GPOINT{1000, 1000}, 1.0);
    // perUnit is how many page units one ground unit covers at the centre, so dividing turns 500
    // page units into ground units; at 2 page units per ground unit the distance would be 250.
    args.distance = 500 / perUnit;
    args.typeMask = 0xFF;
  }
  DL_Point* Point(double x, double y, const char* pid)
  {
    DL_Point* p = CreatePointObject(list, GPOINT{x, y}, nullptr, 0, 1, 0, -1);
    SetIDLabel(nullptr, p, pid, true, false, nullptr);
    return p;
  }
  // The list as stored, without its cache state word (bytes 2..5).
  std::vector<unsigned char> Bytes()
  {
    auto bytes = lxtest::WriteList(*list, false);
    for (size_t i = 2; i < 6 && i < bytes.size(); ++i) bytes[i] = 0;
    return bytes;
  }
  CDisplayList* list = nullptr;
  DL_Area* boundary = nullptr;
  DL_Point* near = nullptr;
  DL_Point* far = nullptr;
  DL_Curve* crossing = nullptr;
  QueryRangeArgs args;
};

// The edge of crossing runs straight through the centre, at distance 0, but its two vertices are
// 4000 units away. It must stay unselected, which a test against edges would get wrong.
TEST_F(RangeQuery, SelectTakesVerticesOnly)
{
  args.action = QWR_SELECT;
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  EXPECT_TRUE(near->IsSelected());
  EXPECT_FALSE(far->IsSelected());
  EXPECT_FALSE(crossing->IsSelected());
  EXPECT_TRUE(IsUndoTransactionClosed());
}

TEST_F(RangeQuery, TheTypeMaskAndThePartialFlag)
{
  args.action = QWR_SELECT;
  args.typeMask = 0x2;  // areas only
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  EXPECT_FALSE(near->IsSelected());
  // One vertex of the curve near the centre: partly within range.
  crossing->m_pVertices[0] = {1100, 1000};
  // The vertex was written straight into the array, so the bounds are recalculated before the
  // query looks at the curve.
  crossing->UpdateBounds(false, true, true, true, true, true);
  args.typeMask = 0x4;
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  EXPECT_FALSE(crossing->IsSelected());
  // One vertex is 100 units from the centre and the other 4000. With flags at 0 the curve is
  // refused for its far vertex; the value 1 accepts it for the near one.
  args.flags = 1;
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  EXPECT_TRUE(crossing->IsSelected());
}

TEST_F(RangeQuery, ShowHidesTheRestInOneStep)
{
  args.action = QWR_SHOW;
  const auto before = Bytes();
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  EXPECT_FALSE(near->IsHidden());
  EXPECT_TRUE(far->IsHidden());
  EXPECT_TRUE(crossing->IsHidden());
  EXPECT_FALSE(boundary->IsHidden());
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(far->IsHidden());
}

TEST_F(RangeQuery, PropertiesLayerAndSymbolActions)
{
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(1, 2, 3), 0, 0);
  MARKERBUNDLE marker;
  args.line = &line;
  args.marker = &marker;
  args.action = QWR_APPLY_PROPERTIES;
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  LINEBUNDLE got;
  EXPECT_TRUE(boundary->GetLineBundle(&got));
  EXPECT_EQ(got.color, RGB(1, 2, 3));
  ASSERT_TRUE(UndoLastTransaction());
  // The query insists on exactly one selected object, so the boundary is selected again after the
  // undo.
  Select(boundary);
  const size_t layers = Names().size();
  args.action = QWR_LAYER;
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  ASSERT_EQ(Names().size(), layers + 1);
  PlotLayer* made = Layers().GetLayerAt(Layers().GetTailPosition());
  ASSERT_NE(made, nullptr);
  int copies = 0;
  for (POSITION pos = made->GetDisplayList()->GetHeadPosition(); pos;) {
    DisplayObject* o = made->GetDisplayList()->GetNextObject(pos);
    // ID labels are objects of the list too and would upset the count of copied map objects.
    if (o->IsIDLabel()) continue;
    ++copies;
    EXPECT_FALSE(o->IsSelected());
  }
  EXPECT_EQ(copies, 2);  // the boundary and the near point
  EXPECT_EQ(doc->GetActiveLayer(), layer);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names().size(), layers);
  Select(boundary);
  const int count = list->GetCount();
  args.action = QWR_SYMBOL;
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  EXPECT_EQ(list->GetCount(), count + 2);
}

TEST_F(RangeQuery, ReportAndWorksheetLeaveTheDocumentUnmodified)
{
  // Building the fixture's objects may have marked the document, so the flag is cleared to make
  // the check at the end speak for the two queries alone.
  doc->SetModifiedFlag(false);
  const auto before = Bytes();
  args.action = QWR_REPORT;
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  EXPECT_EQ(Bytes(), before);
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  const std::string text = CDataReport::LastWindow()->GetPlainText();
  EXPECT_NE(text.find("Query: Objects within "), std::string::npos);
  EXPECT_NE(text.find("from the selected boundary (Centre) center"), std::string::npos) << text;
  EXPECT_NE(text.find("Near"), std::string::npos);
  EXPECT_EQ(text.find("Far"), std::string::npos);
  args.action = QWR_WORKSHEET;
  const size_t sheets = GetWorksheetWindows().Documents().size();
  EXPECT_TRUE(QueryObjectsWithinDistance(args));
  const auto documents = GetWorksheetWindows().Documents();
  ASSERT_EQ(documents.size(), sheets + 1);
  LXWksDoc* sheet = documents.back();
  EXPECT_EQ(CellText(sheet, 0, 0), "");
  // The boundary heads the rows and near follows; the blank after them shows that far got no row.
  EXPECT_EQ(CellText(sheet, 1, 0), "Centre");
  EXPECT_EQ(CellText(sheet, 2, 0), "Near");
  EXPECT_EQ(CellText(sheet, 3, 0), "");
  // Closed before the last checks, so they also cover what taking the sheet away does to the
  // document.
  GetWorksheetWindows().Destroy(sheet);
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->m_pUndoList, nullptr);
}

// The boundary is still selected from SetUp, so adding near makes two selected objects and the
// query throws instead of choosing one.
TEST_F(RangeQuery, NotExactlyOneSelectedIsTheInternalError)
{
  Select(near);
  LX_EXPECT_THROW(QueryObjectsWithinDistance(args), CUserException);
}

}  // namespace
