// Boundary > Change Boundary Type and Boundary > New Boundaries > Enclose in
// the started program: a converted object keeps its source's own vertices
// and transform, and an enclosure that finds no closed region makes nothing
// and says nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "afx/Dialog.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace {

class BoundaryRoads : public lxtest::ProgramFixture {
 protected:
  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  // The object alone selected, with a rotation and a shift.
  void Turn(DisplayObject* o)
  {
    CAffine2D* m = o->EnsureTransform();
    m->Rotate(0.5);
    m->Translate(300, -200);
    o->UpdateBounds(false, true, true, true, true, true);
    List()->DeselectAll(false, false);
    o->Select(0, false, false);
    List()->MarkSelectionStale();
  }
  // The selected objects after a command.
  std::vector<DisplayObject*> Selected()
  {
    std::vector<DisplayObject*> out;
    for (POSITION p = List()->GetHeadPosition(); p;) {
      DisplayObject* o = List()->GetNextObject(p);
      if (o->IsSelected())
        out.push_back(o);
    }
    return out;
  }
  static std::vector<GPOINT> Vertices(const DisplayObject* o)
  {
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    return std::vector<GPOINT>(v, v + n);
  }
  static void ExpectSame(const std::vector<GPOINT>& a, const std::vector<GPOINT>& b)
  {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i].x, b[i].x, 1e-9) << i;
      EXPECT_NEAR(a[i].y, b[i].y, 1e-9) << i;
    }
  }
};

TEST_F(BoundaryRoads, AreaToCurveAndBackKeepTheVerticesAndTheTransform)
{
  CurrentDocScope scope(doc, view);
  const std::vector<GPOINT> ring = {{0, 0}, {1000, 0}, {1000, 600}, {0, 600}, {0, 0}};
  DL_Area* area = CreateAreaFromArrays(List(), ring, {5}, nullptr, nullptr, 1);
  ASSERT_NE(area, nullptr);
  Turn(area);
  const CAffine2D turned = *area->m_pTransform;

  ChooseFromMenu("Boundary", 1113);  // Area to Curve
  std::vector<DisplayObject*> made = Selected();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0]->m_kind, DOK_CURVE);
  ExpectSame(Vertices(made[0]), ring);
  ASSERT_NE(made[0]->m_pTransform, nullptr);
  EXPECT_EQ(*made[0]->m_pTransform, turned);

  ChooseFromMenu("Boundary", 1112);  // Curve to Area
  made = Selected();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0]->m_kind, DOK_AREA);
  ExpectSame(Vertices(made[0]), ring);
  ASSERT_NE(made[0]->m_pTransform, nullptr);
  EXPECT_EQ(*made[0]->m_pTransform, turned);
}

TEST_F(BoundaryRoads, AShapeToAreaKeepsTheShapesOutlineAndTransform)
{
  CurrentDocScope scope(doc, view);
  DL_Solid* shape = CreateSolidObject(List(), DOK_RECT, 0, 0, GRECT{0, 0, 400, 200}, nullptr, nullptr, 0, 0, 1);
  ASSERT_NE(shape, nullptr);
  Turn(shape);
  const CAffine2D turned = *shape->m_pTransform;
  ChooseFromMenu("Boundary", 1117);  // Symmetric Shape to Area
  const std::vector<DisplayObject*> made = Selected();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0]->m_kind, DOK_AREA);
  ExpectSame(Vertices(made[0]), {{0, 0}, {400, 0}, {400, 200}, {0, 200}, {0, 0}});
  ASSERT_NE(made[0]->m_pTransform, nullptr);
  EXPECT_EQ(*made[0]->m_pTransform, turned);
}

// Two curves that cross once enclose nothing: the dialog's OK leaves the
// map as it was, with no message and no step to undo; a new layer chosen
// for the areas is made and stays.
TEST_F(BoundaryRoads, EnclosingNoRegionMakesNothingAndSaysNothing)
{
  CurrentDocScope scope(doc, view);
  auto curve = [this](GPOINT a, GPOINT b) {
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
    v[0] = a;
    v[1] = b;
    DL_Curve* c = CreateCurveObject(List(), 0, 1.0, v, 2, nullptr, nullptr, 1);
    c->Select(0, false, false);
    return c;
  };
  List()->DeselectAll(false, false);
  curve({0, 0}, {1000, 1000});
  curve({0, 1000}, {1000, 0});
  List()->MarkSelectionStale();
  const int before = List()->GetCount();
  const size_t layers = doc->GetLayerList().GetCount();
  const std::string undo = UndoMenuText();
  ui.dialogs.clear();
  ChooseFromMenu("Boundary", 1194, {[](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK, 0); }});
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(List()->GetCount(), before);
  EXPECT_EQ(UndoMenuText(), undo);
  EXPECT_EQ(doc->GetLayerList().GetCount(), layers);
  // Onto "[New Layer]": still nothing made and nothing to undo, but the
  // layer made for the areas stays, the active layer staying active.
  PlotLayer* active = doc->GetActiveLayer();
  ChooseFromMenu("Boundary", 1194, {[](CWnd* d) {
                   auto* dialog = static_cast<CDialog*>(d);
                   dialog->CheckDlgButton(119, BST_CHECKED);  // "Place objects on a&nother layer"
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(119, BN_CLICKED), 0);
                   auto* layersBox = static_cast<CComboBox*>(d->GetDlgItem(121));
                   ASSERT_NE(layersBox, nullptr);
                   ASSERT_GT(layersBox->GetCount(), 0);
                   CString first;
                   layersBox->GetLBText(0, first);
                   EXPECT_STREQ(first.c_str(), "[New Layer]");
                   layersBox->SetCurSel(0);
                   d->SendMessage(WM_COMMAND, IDOK, 0);
                 }});
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(List()->GetCount(), before);
  EXPECT_EQ(UndoMenuText(), undo);
  EXPECT_EQ(doc->GetLayerList().GetCount(), layers + 1);
  EXPECT_EQ(doc->GetActiveLayer(), active);
}

// Curve to Points: one point per distinct vertex of the selected curves
// (within 1e-6), each standing directly behind its curve, so a curve's last
// vertex is drawn first; a vertex two curves share is one point.
TEST_F(BoundaryRoads, CurveToPointsGivesEachSharedVertexOnePointBehindItsCurve)
{
  CurrentDocScope scope(doc, view);
  auto curve = [this](std::vector<GPOINT> points) {
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * points.size()));
    std::copy(points.begin(), points.end(), v);
    DL_Curve* c = CreateCurveObject(List(), 0, 1.0, v, static_cast<int>(points.size()), nullptr, nullptr, 1);
    c->Select(0, false, false);
    return c;
  };
  List()->DeselectAll(false, false);
  curve({{0, 0}, {1000, 0}, {1000, 1000}});
  curve({{1000, 1000.0000001}, {0, 1000}});
  List()->MarkSelectionStale();
  ChooseFromMenu("Boundary", 1169);  // Curve to Points
  std::vector<GPOINT> at;
  for (DisplayObject* o : Selected()) {
    ASSERT_EQ(o->m_kind, DOK_POINT);
    GPOINT c;
    o->GetCenter(&c);
    at.push_back(c);
  }
  // The curves are taken from the one drawn last: the second curve's two
  // vertices first, so the first curve keeps only its two others. In list
  // order each curve's points stand from its last vertex back.
  const std::vector<GPOINT> expected = {{1000, 0}, {0, 0}, {0, 1000}, {1000, 1000.0000001}};
  ExpectSame(at, expected);
}

}  // namespace
