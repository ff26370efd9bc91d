// The prism map end to end: the sample boundaries imported, the sample data
// linked through the real worksheet engine, command 1086's road driving the
// "Prism Map" sheet, the picture, save and reopen, and undo.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "link/MapVariables.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismClasses.h"
#include "maps/PrismMap.h"
#include "maps/PrismMapSheet.h"
#include "maps/tests/symbol_road_support.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// The rendered pictures and the DIB of the pixel check share this size, so a position scaled with
// it is a valid pixel in either.
constexpr int kWidth = 800, kHeight = 500;
constexpr COLORREF kOneRing = RGB(230, 120, 0), kMoreRings = RGB(0, 120, 230);

// SendMessage returns after the handler has run, so a test can read the result on its next line.
// The control id goes in the low word and the notification code in the high word.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// Runs the sheet through CreateOrEditMapLayer: a test queues ChooseOptions first and then opens
// the sheet, and the queued action fills in the pages and presses OK from within the modal call.
class PrismRoad : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterPrismMap();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
  }
  // Heights by "Area (sq km)" from 0.5 to 2 inches, rotation 30, tilt 45,
  // eye distance 20, lighting on, colour classes of "Rings"; then OK.
  static void ChooseOptions(CWnd* d)
  {
    // The action receives the open sheet as a plain CWnd. The cast holds only if the next modal
    // window is the prism sheet, so MAP_PRISM has to be opened straight after queueing.
    auto* s = static_cast<CPrismMapSheet*>(d);
    PrismMapData& r = *s->GetEditCopy();
    r.variable.column = 2;
    // The column has to be chosen first, because the range is computed for it. Columns count from
    // 0, so 2 is the third column and the colour column 5 below is column F.
    ASSERT_TRUE(s->ComputeDataRange(false));
    r.colorMethod = 0;
    r.colorClasses.colorColumn = 5;
    r.colorClasses.classMethod = 2;
    // Done before the limits and colours are written, as they go into the two classes that this
    // call sets up.
    InitPrismClasses(&r.colorClasses, 2, true);
    r.colorClasses.classes[0].min = 1;
    r.colorClasses.classes[0].max = 2;
    // The class colour is kept in the reserved field, as a COLORREF cast to int.
    r.colorClasses.classes[0].reserved = static_cast<int>(kOneRing);
    r.colorClasses.classes[1].min = 2;
    r.colorClasses.classes[1].max = 100;
    r.colorClasses.classes[1].reserved = static_cast<int>(kMoreRings);
    CPrismOptionsPage& page = s->GetOptionsPage();
    // Fills the controls from the edit copy. It has to come before the texts and slider positions
    // are set, since it would overwrite them; UpdateData(TRUE) further down then carries them back
    // into the record.
    page.UpdateData(FALSE);
    page.SetDlgItemText(101, "0.5");
    page.SetDlgItemText(102, "2");
    static_cast<CSliderCtrl*>(page.GetDlgItem(109))->SetPos(30);
    static_cast<CSliderCtrl*>(page.GetDlgItem(107))->SetPos(45);
    static_cast<CSliderCtrl*>(page.GetDlgItem(106))->SetPos(20);
    page.CheckDlgButton(114, 1);
    ASSERT_TRUE(page.UpdateData(TRUE));
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    // Setting a check box or a combo selection from code sends no notification, so the matching
    // WM_COMMAND is sent by hand after each one to make the page act on it.
    light.CheckDlgButton(100, 1);
    Command(&light, 100, BN_CLICKED);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(0);
    Command(&light, 112, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  }
  DisplayObject* State(CPlotDoc& in, const char* pid)
  {
    // Several areas can carry the same id, such as a mainland and its islands, so the largest one
    // stands for the state. Of equal areas the first in the list is kept, and no match gives null.
    DisplayObject* best = nullptr;
    CDisplayList* list = in.GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && Pid(o) == pid && (!best || o->GetArea() > best->GetArea())) best = o;
    }
    return best;
  }
};

TEST_F(PrismRoad, TheSheetMakesPrismsColouredByClassAndUndoGivesTheBaseMap)
{
  // Taken once, before the map type changes, so that the pictures before, during and after the
  // prism map frame the same region and can be compared pixel by pixel.
  const RECT e = layer->GetExtent();
  const std::vector<COLORREF> before = Picture(*doc, e, kWidth, kHeight);
  // Queued ahead of the call below, which does not return until the sheet has been closed.
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PRISM, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_PRISM);
  auto* rec = dynamic_cast<PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // Heights are stored in thousandths of an inch: the 0.5 typed in the sheet becomes 500 and the 2
  // becomes 2000.
  EXPECT_EQ(rec->zMin, 500);
  EXPECT_EQ(rec->zMax, 2000);
  EXPECT_EQ(rec->rotation, 30);
  EXPECT_EQ(rec->tilt, 45);
  EXPECT_EQ(rec->distance, 20);
  EXPECT_TRUE(rec->flags & PRISM_PERSPECTIVE);
  EXPECT_TRUE(rec->materialFlags & 0x1);
  EXPECT_EQ(rec->colorMethod, 0);
  EXPECT_EQ(rec->variable.userMin, 157);  // DC
  DisplayObject* tx = State(*doc, "TX");
  ASSERT_NE(tx, nullptr);
  // The largest value gets the full height zMax. 2000 thousandths times the logical units per
  // inch, divided by 1000, is two inches in logical units; the tolerance of 1 allows for rounding.
  EXPECT_NEAR(tx->GetValue(), MulDiv(2000, g_logPerInch, 1000), 1);  // the largest area
  const std::vector<COLORREF> picture = Picture(*doc, e, kWidth, kHeight);
  EXPECT_NE(picture, before);
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  // TX's top (eleven rings), seen at its projected centroid, is lit in its
  // class colour: mostly blue, not the one-ring class's orange.
  const GPOINT* c = tx->CentroidRef();
  ASSERT_NE(c, nullptr);
  CDibGDC dc(kWidth, kHeight, 32);
  dc.FillDib(RGB(255, 255, 255));
  // Window extents take effect only in a scalable mapping mode, so this comes first. The picture's
  // logical rectangle is then stretched over the whole 800 by 500 DIB, with separate scales for x
  // and y.
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(info.imageRect.left, info.imageRect.top);
  dc.SetWindowExt(info.imageRect.right - info.imageRect.left, info.imageRect.bottom - info.imageRect.top);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(kWidth, kHeight);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  {
    CurrentDocScope scope(doc.get(), nullptr);
    ASSERT_TRUE(doc->Draw(&dc, &all, false));
  }
  // Read again after the drawing, so that the pixel is worked out from the centroid as this
  // drawing left it.
  c = tx->CentroidRef();
  // Repeats the DC's mapping by hand: a centroid a quarter of the way across imageRect gives 800 /
  // 4 = 200, and one halfway down gives 500 / 2 = 250.
  const int px = static_cast<int>((c->x - info.imageRect.left) * kWidth / (info.imageRect.right - info.imageRect.left));
  const int py = static_cast<int>((c->y - info.imageRect.top) * kHeight / (info.imageRect.bottom - info.imageRect.top));
  const COLORREF top = dc.GetDibPixel(px, py);
  // Only the order of the channels is checked, as lighting may change the exact RGB(0, 120, 230).
  // The orange class has no blue at all and would fail here.
  EXPECT_GT(GetBValue(top), GetRValue(top)) << std::hex << top;
  EXPECT_GT(GetBValue(top), GetGValue(top)) << std::hex << top;
  // Outside every prism the page shows through.
  EXPECT_EQ(dc.GetDibPixel(2, 2), RGB(255, 255, 255));
  // A single call has to take back everything that OK applied, the map type as well as the
  // drawing.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(Picture(*doc, e, kWidth, kHeight) == before);
}

TEST_F(PrismRoad, ReopeningGivesTheSameRecordAndPicture)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PRISM, false, ""));
  auto* rec = dynamic_cast<PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  const RECT e = layer->GetExtent();
  const std::vector<COLORREF> saved = Picture(*doc, e, kWidth, kHeight);
  const std::string path = (dir / "prisms.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  // A second document, so that the record of the first stays alive as the reference for the
  // comparisons below.
  CPlotDoc reopened;
  {
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
  }
  PlotLayer* again = reopened.GetActiveLayer();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetMapType(), MAP_PRISM);
  auto* loaded = dynamic_cast<PrismMapData*>(again->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->variable.column, rec->variable.column);
  EXPECT_EQ(loaded->variable.options, rec->variable.options);
  EXPECT_EQ(loaded->variable.userMin, rec->variable.userMin);
  EXPECT_EQ(loaded->variable.userMax, rec->variable.userMax);
  EXPECT_EQ(loaded->flags, rec->flags);
  EXPECT_EQ(loaded->zMin, rec->zMin);
  EXPECT_EQ(loaded->zMax, rec->zMax);
  EXPECT_EQ(loaded->rotation, rec->rotation);
  EXPECT_EQ(loaded->tilt, rec->tilt);
  EXPECT_EQ(loaded->distance, rec->distance);
  EXPECT_EQ(loaded->percent, rec->percent);
  EXPECT_EQ(loaded->horzLight, rec->horzLight);
  EXPECT_EQ(loaded->vertLight, rec->vertLight);
  EXPECT_EQ(loaded->materialFlags, rec->materialFlags);
  EXPECT_EQ(loaded->colorMethod, rec->colorMethod);
  EXPECT_EQ(loaded->colorClasses.colorColumn, rec->colorClasses.colorColumn);
  // Asserted rather than expected, because the loop takes its bound from the saved record and
  // indexes the loaded one with it.
  ASSERT_EQ(loaded->colorClasses.numClasses, rec->colorClasses.numClasses);
  for (int i = 0; i < rec->colorClasses.numClasses; ++i) {
    EXPECT_EQ(loaded->colorClasses.classes[i].min, rec->colorClasses.classes[i].min);
    EXPECT_EQ(loaded->colorClasses.classes[i].max, rec->colorClasses.classes[i].max);
    EXPECT_EQ(loaded->colorClasses.classes[i].reserved, rec->colorClasses.classes[i].reserved);
  }
  EXPECT_EQ(loaded->viewRect.left, rec->viewRect.left);
  EXPECT_EQ(loaded->viewRect.bottom, rec->viewRect.bottom);
  EXPECT_EQ(loaded->viewValue4, rec->viewValue4);
  // The same render of the same heights and view.
  EXPECT_TRUE(Picture(reopened, e, kWidth, kHeight) == saved);
}

}  // namespace

namespace {

// Sets no prepare-layer hook: the tests here that go through CreateOrEditMapLayer set it
// themselves, while the range test works on a sheet object without opening it.
class PrismSheetRules : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterPrismMap();
  }
};

TEST_F(PrismSheetRules, TheHeightColourRangeReachesDownToHeightZeroAndStaysFiniteForEvenHeights)
{
  // A non-interactive sheet starts from fixed values instead of the stored defaults, so remembered
  // choices cannot affect the result.
  g_nonInteractive = 1;
  CPrismMapSheet sheet(layer, nullptr);
  ASSERT_TRUE(sheet.InitFromLayer(2, -1, 2, -1));
  PrismMapData& r = *sheet.GetEditCopy();
  r.variable.options = VAR_ABSOLUTE;
  r.flags |= PRISM_MIN_HEIGHT_IS_ZERO;
  r.variable.userMax = 100;
  r.zMin = 500;
  r.zMax = 2000;
  sheet.UpdateHeightColorRange();
  // Heights 500 to 2000 stand for data 0 to 100, so one unit of height is 100 / 1500 of data.
  // Height zero lies 500 units below the lowest prism, which gives 0 - 500 * 100 / 1500 = -33.33.
  EXPECT_NEAR(r.heightColors.refMin, -100.0 / 3, 1e-9);
  EXPECT_EQ(r.heightColors.refMax, 100);
  // KeepPrism needs equal heights: the range is the data range, not a
  // division by zero.
  r.flags &= static_cast<WORD>(~PRISM_MIN_HEIGHT_IS_ZERO);
  r.variable.userMin = 20;
  r.zMin = r.zMax = 1000;
  sheet.UpdateHeightColorRange();
  EXPECT_TRUE(std::isfinite(r.heightColors.refMin));
  EXPECT_EQ(r.heightColors.refMin, 20);
  EXPECT_EQ(r.heightColors.refMax, 100);
}

TEST_F(PrismSheetRules, HeightsGivenTheWrongWayRoundAreStoredInOrder)
{
  AfxQueueModalAction([](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    s->GetEditCopy()->variable.column = 2;
    ASSERT_TRUE(s->ComputeDataRange(false));
    CPrismOptionsPage& page = s->GetOptionsPage();
    page.UpdateData(FALSE);
    page.SetDlgItemText(101, "3");
    page.SetDlgItemText(102, "1");
    // The page's UpdateData(TRUE) is not called here, so OK itself has to read the two fields and
    // put them in order.
    Command(d, IDOK, BN_CLICKED);
  });
  SetPrepareLayerHook(PrepareLayerForThematicMap);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PRISM, false, ""));
  auto* rec = dynamic_cast<PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->zMin, 1000);
  EXPECT_EQ(rec->zMax, 3000);
}

TEST_F(PrismSheetRules, CancellingTheSheetLeavesNoUndoStep)
{
  AfxQueueModalAction([](CWnd* d) { Command(d, IDCANCEL, BN_CLICKED); });
  SetPrepareLayerHook(PrepareLayerForThematicMap);
  CreateOrEditMapLayer(layer, MAP_PRISM, false, "");  // the shared road answers true for a cancel
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  // False means that no step was found to undo, so opening and cancelling the sheet recorded none.
  EXPECT_FALSE(UndoLastTransaction());
}

}  // namespace
