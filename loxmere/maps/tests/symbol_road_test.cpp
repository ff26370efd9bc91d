// The symbol map end to end: the sample boundaries imported, the sample data
// linked through the real worksheet engine with a hand-made angle column,
// the map command driving the "Symbol Map" sheet, the picture, save and
// reopen, and undo.
#include <gtest/gtest.h>

#include <cmath>

#include "VoDivUze3/AttribDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/SymbolMap.h"
#include "maps/SymbolMapSheet.h"
#include "maps/tests/symbol_road_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/SymbolRecords.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// MarkerRun compares pixels with this exact value, so the symbol's fill and its outline both take
// it; an outline of another colour would shorten the measured run.
constexpr COLORREF kMarker = RGB(255, 0, 0);
constexpr int kWidth = 800, kHeight = 500;

// Sends the notification a control would send to its parent, with the id in the low word and the
// code in the high word. SendMessage returns after the handler has run, so the next statement
// already sees its effect.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// Adds the symbol map and an angle column to the linked sample. A test queues an action for the
// modal sheet first and then calls CreateOrEditMapLayer, which runs the sheet and with it the
// action; queued afterwards, the action would come too late to drive it.
class SymbolRoad : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    // The base sets layer and sheet, and the writes to the worksheet below depend on both.
    StatesRoad::SetUp();
    RegisterSymbolMap();
    // The hook is global; StatesRoad::TearDown sets it back to null.
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    // The angle column G: 0 everywhere, -30.5 for California.
    linktest::SetText(sheet, 0, 6, "Angle");
    // Row 0 holds the headings and column index 6 is G, so the 49 records, 48 states and the
    // capital, lie in rows 1 to 49.
    for (int row = 1; row <= 49; ++row)
      linktest::SetNumber(sheet, row, 6, 0.0);
    char ca[] = "CA";
    const int row = FindWorksheetRowByID(ca, -1, 0, sheet, 0, -1);
    // Row 0 is the heading row, so a result below 1 is no state's row, and writing the angle there
    // would spoil the heading or miss the sheet.
    ASSERT_GE(row, 1);
    linktest::SetNumber(sheet, row, 6, -30.5);
  }
  // Size by "Area (sq km)" from 0.05 to 0.25 inch, a red square, the angle
  // from column G; then OK.
  static void ChooseOptions(CWnd* d)
  {
    // The cast holds because the action is queued just before a MAP_SYMBOL sheet opens. Settings
    // go into the sheet's edit copy or its controls, and the layer's record is read after OK.
    auto* s = static_cast<CSymbolMapSheet*>(d);
    SymbolMapData& r = *s->GetEditCopy();
    r.variable.column = 2;
    r.symbol.font = -1;
    r.symbol.symbol = 0;
    r.symbol.fillColor = kMarker;
    r.symbol.lineColor = kMarker;
    // The range is taken from the variable's column, so the column has to be set before this call.
    ASSERT_TRUE(s->ComputeDataRange(false));
    CSymbolOptionsPage& page = s->GetOptionsPage();
    // UpdateData(FALSE) copies the page's members into its controls. It must come before the texts
    // below, or it would overwrite them.
    page.UpdateData(FALSE);
    // Sizes are typed in inches and kept in thousandths: 0.05 becomes minSize 50 and 0.25 becomes
    // maxSize 250.
    page.SetDlgItemText(101, "0.05");
    page.SetDlgItemText(102, "0.25");
    static_cast<CComboBox*>(page.GetDlgItem(123))->SetCurSel(0);  // linear
    static_cast<CComboBox*>(page.GetDlgItem(127))->SetCurSel(1);
    // SetCurSel sends no CBN_SELCHANGE to the parent, so the notification is sent by hand; without
    // it the page would not learn of the new choice.
    Command(&page, 127, CBN_SELCHANGE);
    auto* column = static_cast<CComboBox*>(page.GetDlgItem(136));
    // The entry is found by its heading text, so the test does not depend on where the list puts
    // column G.
    for (int i = 0; i < column->GetCount(); ++i) {
      CString text;
      column->GetLBText(i, text);
      if (std::string(text).find("Angle") != std::string::npos)
        column->SetCurSel(i);
    }
    Command(&page, 136, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  }
  DisplayObject* State(CPlotDoc& in, const char* pid)
  {
    // One state can consist of several areas with the same ID, such as a mainland and its islands.
    // The largest is returned, the first of equals, or null when no area has the ID.
    DisplayObject* best = nullptr;
    CDisplayList* list = in.GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && Pid(o) == pid && (!best || o->GetArea() > best->GetArea()))
        best = o;
    }
    return best;
  }
  // Hides the base's Picture and fixes the size, so two pictures can be compared pixel by pixel
  // and MarkerRun can index them by kWidth.
  std::vector<COLORREF> Picture(CPlotDoc& in, const RECT& e) { return StatesRoad::Picture(in, e, kWidth, kHeight); }
  // The run of marker pixels through the symbol's centre row.
  int MarkerRun(const std::vector<COLORREF>& p, const RECT& e, const RECT& symbol)
  {
    // The centre is scaled from document units to pixels: with an extent 1600 units wide, a centre
    // 400 units from its left edge falls on pixel 400 * 800 / 1600 = 200. The pixels lie row by
    // row, hence y * kWidth + px.
    const double cx = (symbol.left + symbol.right) / 2.0, cy = (symbol.top + symbol.bottom) / 2.0;
    const int x = static_cast<int>((cx - e.left) * kWidth / (e.right - e.left));
    const int y = static_cast<int>((cy - e.top) * kHeight / (e.bottom - e.top));
    auto at = [&](int px) { return p[static_cast<size_t>(y * kWidth + px)] == kMarker; };
    if (!at(x))
      return 0;
    // Both ends walk outwards from the centre while the colour holds. The limits 0 and kWidth - 1
    // keep them from running on into the neighbouring row of the vector.
    int left = x, right = x;
    while (left > 0 && at(left - 1))
      --left;
    while (right < kWidth - 1 && at(right + 1))
      ++right;
    return right - left + 1;
  }

};

TEST_F(SymbolRoad, TexasGetsTheLargestSymbolAndTheCapitalTheSmallest)
{
  const RECT e = layer->GetExtent();
  // Taken before the map exists: it shows that Texas has no marker pixels of its own, and it is
  // what undo must bring back.
  const std::vector<COLORREF> before = Picture(*doc, e);
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_SYMBOL, false, ""));
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_SYMBOL);
  EXPECT_EQ(rec->minSize, 50);
  EXPECT_EQ(rec->maxSize, 250);
  EXPECT_EQ(rec->variable.column, 2);
  EXPECT_EQ(rec->angleColumn, 6);
  EXPECT_TRUE(rec->flags & SYM_ANGLE_FROM_COLUMN);
  // The range of the sample's areas (DC 157 to TX; AK and HI are not in the sample).
  EXPECT_EQ(rec->variable.userMin, 157);
  const std::vector<COLORREF> picture = Picture(*doc, e);
  RECT tx{0, 0, 0, 0}, dc{0, 0, 0, 0};
  ASSERT_TRUE(GetSymbolMapSymbolRect(layer, State(*doc, "TX"), &tx));
  ASSERT_TRUE(GetSymbolMapSymbolRect(layer, State(*doc, "DC"), &dc));
  // A size of 250 means 250 thousandths of an inch; at 100 000 units per inch that would be a
  // rectangle 25 000 units wide.
  EXPECT_EQ(tx.right - tx.left, ClampToCoordRange(250 * g_logPerInch / 1000.0));
  EXPECT_EQ(dc.right - dc.left, ClampToCoordRange(50 * g_logPerInch / 1000.0));
  // Markers are sized along the picture's y axis.
  const double pixelsPerUnitY = static_cast<double>(kHeight) / (e.bottom - e.top);
  EXPECT_NEAR(MarkerRun(picture, e, tx), 0.25 * g_logPerInch * pixelsPerUnitY, 1.5);
  // The capital's square lies under Maryland's larger one in the picture;
  // its size is the rectangle's above.
  EXPECT_EQ(MarkerRun(before, e, tx), 0);
  // California's angle -30.5 draws at 329.5 degrees; its rectangle is the
  // bounds of the turned square.
  DisplayObject* ca = State(*doc, "CA");
  // A negative angle is brought into the circle by a full turn: -30.5 + 360 = 329.5.
  EXPECT_DOUBLE_EQ(GetSymbolAngle(layer, *rec, ca), 329.5);
  RECT turned;
  ASSERT_TRUE(GetSymbolMapSymbolRect(layer, ca, &turned));
  double area = 0;
  // Reads California's area from column 2, the column that sizes the symbols, so that the expected
  // side comes from the same number.
  ASSERT_TRUE(MakeLayerValueSource(layer, 0, 2)->GetObjectValue(ca, &area));
  const int size = SymbolSizeOfValue(*rec, area);
  const double t = 329.5 * 3.14159265358979 / 180;
  // A square of side s turned by t has bounds s * (|cos t| + |sin t|) wide. At 329.5 degrees the
  // factor is about 0.862 + 0.508 = 1.37, so a side of 1000 gives 1370.
  EXPECT_NEAR(turned.right - turned.left, size * (std::fabs(std::cos(t)) + std::fabs(std::sin(t))), 2);
  // Undo gives the base map back.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(Picture(*doc, e) == before);
}

TEST_F(SymbolRoad, ReopeningGivesTheSameRecordAndPicture)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_SYMBOL, false, ""));
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  const std::string path = (dir / "symbols.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  const RECT e = layer->GetExtent();
  const std::vector<COLORREF> saved = Picture(*doc, e);
  bool opened = false;
  // Loading must open no dialog. If one did appear, this action would note it and cancel it, so
  // the test would fail instead of waiting for input.
  AfxQueueModalAction([&](CWnd* d) {
    opened = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  CPlotDoc reopened;
  {
    // The load runs with the new document as the current one; the braces end that before the
    // comparisons begin.
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
  }
  EXPECT_FALSE(opened);
  // The action was not used up, and it refers to the local variable opened, so it is dropped here.
  AfxClearModalActions();
  EXPECT_EQ(reopened.m_nUndoCount, 0);
  PlotLayer* again = reopened.GetActiveLayer();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetMapType(), MAP_SYMBOL);
  auto* loaded = dynamic_cast<SymbolMapData*>(again->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  // The first document stays open, so rec still holds the record that was saved.
  EXPECT_EQ(loaded->variable.options, rec->variable.options);
  EXPECT_EQ(loaded->variable.column, rec->variable.column);
  EXPECT_EQ(loaded->variable.userMin, rec->variable.userMin);
  EXPECT_EQ(loaded->variable.userMax, rec->variable.userMax);
  EXPECT_EQ(loaded->flags, rec->flags);
  EXPECT_EQ(loaded->minSize, rec->minSize);
  EXPECT_EQ(loaded->maxSize, rec->maxSize);
  EXPECT_EQ(loaded->originX, rec->originX);
  EXPECT_EQ(loaded->originY, rec->originY);
  EXPECT_EQ(loaded->offsetType, rec->offsetType);
  EXPECT_EQ(loaded->offsetX, rec->offsetX);
  EXPECT_EQ(loaded->offsetY, rec->offsetY);
  EXPECT_EQ(loaded->symbol.symbol, rec->symbol.symbol);
  EXPECT_EQ(loaded->symbol.fillColor, rec->symbol.fillColor);
  EXPECT_EQ(loaded->angle, rec->angle);
  EXPECT_EQ(loaded->angleColumn, rec->angleColumn);
  EXPECT_EQ(loaded->minAngle, rec->minAngle);
  EXPECT_EQ(loaded->maxAngle, rec->maxAngle);
  EXPECT_EQ(loaded->angleDataMin, rec->angleDataMin);
  EXPECT_EQ(loaded->angleDataMax, rec->angleDataMax);
  EXPECT_EQ(loaded->negativeFillColor, rec->negativeFillColor);
  // The layer lists the size column alone; the angle column 6 is kept in the record and is not
  // counted here.
  EXPECT_EQ(again->m_nDataColumns, 1);
  EXPECT_EQ(again->m_dataColumns[0], 2);
  // The extent of the first document is used for both pictures, so a difference can come from the
  // loaded document alone.
  EXPECT_TRUE(Picture(reopened, e) == saved);
}

TEST_F(SymbolRoad, AnEmptyAngleBoxIsRefusedAndTheSheetStaysOpen)
{
  std::vector<std::string> seen;
  // One action presses OK twice: the first press must be refused with the sheet still open, the
  // second accepted.
  AfxQueueModalAction([&](CWnd* d) {
    auto* s = static_cast<CSymbolMapSheet*>(d);
    s->GetEditCopy()->variable.column = 2;
    ASSERT_TRUE(s->ComputeDataRange(false));
    CSymbolOptionsPage& page = s->GetOptionsPage();
    page.SetDlgItemText(138, "");
    Command(d, IDOK, BN_CLICKED);
    // The messages are copied before the second OK, so they belong to the refused press.
    for (const auto& call : ui.dialogs)
      seen.push_back(call.text);
    EXPECT_TRUE(d->GetSafeHwnd() != nullptr);  // still open
    // Angles entered as 365 and -10 are stored as 5 and 350, and swapped.
    page.SetDlgItemText(138, "0");
    // 365 - 360 = 5 and -10 + 360 = 350. After the wrap the pair is ordered, so minAngle is the
    // smaller one.
    page.SetDlgItemText(124, "365");
    page.SetDlgItemText(129, "-10");
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_SYMBOL, false, ""));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "Invalid numeric value");
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->minAngle, 5);
  EXPECT_EQ(rec->maxAngle, 350);
  EXPECT_EQ(rec->angle, 0);
}

}  // namespace

namespace {

TEST_F(SymbolRoad, TheOriginBarsStopAtTheirEndsAndOkKeepsThePair)
{
  // Positions run from 0 to 100. A step or a thumb position past an end stops at that end: 130
  // becomes 100.
  EXPECT_EQ(CSymbolOriginDlg::Scroll(95, CSymbolOriginDlg::PAGE_MORE), 100);
  EXPECT_EQ(CSymbolOriginDlg::Scroll(0, CSymbolOriginDlg::LINE_LESS), 0);
  EXPECT_EQ(CSymbolOriginDlg::Scroll(50, CSymbolOriginDlg::THUMB, 130), 100);
  EXPECT_EQ(CSymbolOriginDlg::Scroll(50, CSymbolOriginDlg::LINE_MORE), 51);
  std::string x, y;
  AfxQueueModalAction([&](CWnd* d) {
    auto* s = static_cast<CSymbolMapSheet*>(d);
    s->GetEditCopy()->variable.column = 2;
    ASSERT_TRUE(s->ComputeDataRange(false));
    // The origin dialog opens from inside the sheet, so its action is queued here, before button
    // 106 is pressed below.
    AfxQueueModalAction([&](CWnd* o) {
      auto* origin = static_cast<CSymbolOriginDlg*>(o);
      for (int i = 0; i < 7; ++i)
        origin->ScrollBar(101, CSymbolOriginDlg::PAGE_MORE);
      // A line step is one position, as 50 to 51 above shows, so sixty steps reach 0 from a start
      // of up to 60, and the surplus steps stay there.
      for (int i = 0; i < 60; ++i)
        origin->ScrollBar(103, CSymbolOriginDlg::LINE_LESS);
      CString text;
      // The texts are read before OK, while the dialog's controls still exist; positions in
      // hundredths are shown as fractions, 100 as 1.00.
      o->GetDlgItemText(102, text);
      x = text;
      o->GetDlgItemText(104, text);
      y = text;
      Command(o, IDOK, BN_CLICKED);
    });
    Command(&s->GetOptionsPage(), 106, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_SYMBOL, false, ""));
  EXPECT_EQ(x, "X: 1.00");
  EXPECT_EQ(y, "Y: 0.00");
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->originX, 100);
  EXPECT_EQ(rec->originY, 0);
}

TEST_F(SymbolRoad, TheNegativeColourButtonsEditTheirColours)
{
  AfxQueueModalAction([](CWnd* d) {
    auto* s = static_cast<CSymbolMapSheet*>(d);
    CSymbolOptionsPage& page = s->GetOptionsPage();
    s->SetActivePage(&page);
    // CheckDlgButton changes the box without notifying the page, so the click is sent separately.
    page.CheckDlgButton(142, 1);
    Command(&page, 142, BN_CLICKED);
    // a press on each colour button
    for (int id : {144, 146}) {
      auto* button = dynamic_cast<vkc::CColorButton*>(page.GetDlgItem(id));
      ASSERT_NE(button, nullptr) << id;
      EXPECT_TRUE(button->DropDown());
    }
    // The colour buttons come first because ChooseOptions ends by pressing OK.
    ChooseOptions(d);
  });
  // Each colour button's drop-down, its "&Other..." and the colour editor:
  // of the fill, then of the line.
  auto other = [](CWnd* popup) { Command(popup, 102, BN_CLICKED); };
  auto colour = [](int red, int green, int blue) {
    // The inner action runs long after colour has returned, so it captures the three numbers by
    // value.
    return [=](CWnd* d) {
      d->SetDlgItemText(101, std::to_string(red).c_str());
      d->SetDlgItemText(103, std::to_string(green).c_str());
      d->SetDlgItemText(105, std::to_string(blue).c_str());
      Command(d, IDOK, BN_CLICKED);
    };
  };
  // The queue is used in order: the sheet's action is already in it, then popup and editor for
  // button 144, then popup and editor for button 146. Another order would hand an action the wrong
  // dialog.
  AfxQueueModalAction(other);
  AfxQueueModalAction(colour(0, 0, 200));
  AfxQueueModalAction(other);
  AfxQueueModalAction(colour(0, 120, 0));
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_SYMBOL, false, ""));
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->negativeFillColor, RGB(0, 0, 200));
  EXPECT_EQ(rec->negativeEdgeColor, RGB(0, 120, 0));
}

}  // namespace
