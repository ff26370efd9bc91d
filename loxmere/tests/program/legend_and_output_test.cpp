// The legend and the map's output in the program's real windows, off
// screen: the sample states imported and linked, a hatch map and its legend
// made from the Map menu, the legend following each later map dialog's OK
// and worksheet change; printing to a PDF file placed as the window shows
// the page; the exports holding the legend; the legend's placement with
// the mouse; the legend following the layers hidden, shown and deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "VoDivUze3/AttribDialogs.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "docking/Docking.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/PrintDialog.h"
#include "furniture/LegendBuild.h"
#include "furniture/LegendDlg.h"
#include "inspector/AttributeSections.h"
#include "inspector/InspectorItems.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/LinkCommands.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismMapSheet.h"
#include "mapview/LayersDlg.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "panes/LayerManagerBar.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "tools/PlacementTool.h"
#include "tools/RubberRectTool.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "inspector_rows.h"
#include "clipboard_scope.h"
#include "states_fixture.h"
#include "system_tools.h"

namespace {

namespace fs = std::filesystem;

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

using lxtest::ChooseDensityColumn;
using lxtest::ChooseHatchClasses;

class LegendAndOutput : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (!HasFatalFailure())
      ShowWholePage();
  }

  void ShowWholePage()
  {
    const RECT& page = doc->m_pageRect;
    view->ZoomToRect(page.left, page.top, page.right, page.bottom, false, false, nullptr, nullptr);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  // A map command chosen from the Map menu with the dialog's steps.
  void MapCommand(UINT id, AfxModalAction dialog)
  {
    AfxQueueModalAction(std::move(dialog));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  }
  // The device point of a page point in the view.
  POINT Device(POINT logical)
  {
    view->LogicalToDevice(&logical, 1);
    return logical;
  }
  // Where a new legend goes: below the states, a quarter of the page from
  // its left edge.
  POINT LegendPlace()
  {
    const RECT e = layer->GetExtent();
    const RECT& page = doc->m_pageRect;
    return POINT{page.left + (page.right - page.left) / 4, (e.bottom + page.bottom) / 2};
  }
  // Map > Legend..., OK in the legend dialog and a click where it goes.
  void MakeLegend()
  {
    const POINT at = Device(LegendPlace());
    AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
    AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1197));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_NE(Legend(), nullptr);
  }
  DL_Legend* Legend() const { return dynamic_cast<DL_Legend*>(layer->m_pLegend); }
  // A second hatch layer "Counties" on the states' worksheet, which the
  // legend covers too (its legend made again with both blocks).
  PlotLayer* CoveredSecondLayer()
  {
    PlotLayer* second = doc->m_layers.AddLayer("Counties", false);
    second->SetMapType(MAP_HATCH);
    second->SetMapTypeData(CloneMapTypeData(layer->GetMapTypeData(), nullptr, nullptr));
    // the same worksheet gives the block its caption
    AddWorksheetRef(layer->GetLinkedWorksheet());
    second->SetLinkedWorksheet(layer->GetLinkedWorksheet(), 0, 0, "", layer->m_dataPath, true);
    second->m_idColumn = layer->m_idColumn;
    layer->m_legendLayers = {layer, second};
    EXPECT_TRUE(RefreshDocumentLegends(doc));
    return second;
  }
  // A hatch map of 5 classes with its legend, the legend alone selected.
  DL_Legend* SelectedHatchLegend()
  {
    MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
    MakeLegend();
    DL_Legend* legend = Legend();
    if (!legend)
      return nullptr;
    CDisplayList* list = layer->GetDisplayList();
    list->DeselectAll(false, false);
    legend->Select(0, false, false);
    list->MarkSelectionStale();
    return legend;
  }
  // The texts of the legend's items after its title.
  std::vector<std::string> LegendTexts() const
  {
    std::vector<std::string> out;
    DL_Legend* legend = Legend();
    if (!legend)
      return out;
    DisplayObject* title = legend->GetTitleText();
    for (POSITION pos = legend->m_pItems->GetHeadPosition(); pos;) {
      DisplayObject* o = legend->m_pItems->GetNextObject(pos);
      if (o->m_kind == DOK_TEXT && o != title)
        out.emplace_back(static_cast<DL_Text*>(o)->m_text);
    }
    return out;
  }
  // The texts the layer's map type gives its legend now.
  std::vector<std::string> MapTypeTexts() const
  {
    std::vector<std::string> out;
    const MapTypeEntries* entries = FindMapTypeEntries(layer->GetMapType());
    if (!entries || !entries->legend)
      return out;
    LegendProps props;
    GetLayerLegendSettings(layer, props, false);
    LegendLayout layout;
    layout.options = props.options;
    layout.columns = props.columnCount;
    layout.samples = props.sampleCount;
    CopyLabelFormat(&layout.numberFormat, &props.numberFormat);
    layout.hideCaption = (props.options & LEG_COLOR_DESC_ONLY) != 0;
    EXPECT_TRUE(entries->legend(layer, &layout, &props.itemFont));
    for (const LegendItem& item : layout.items)
      if (item.kind == LegendItem::TEXT || item.kind == LegendItem::CAPTION)
        out.push_back(item.kind == LegendItem::CAPTION ? LegendCaptionText(item.text) : item.text);
    return out;
  }
  // The legend's frame in the window (device pixels), inside its edge.
  RECT LegendInWindow() const
  {
    DL_Legend* legend = Legend();
    POINT c[2] = {{legend->m_bounds.left, legend->m_bounds.top}, {legend->m_bounds.right, legend->m_bounds.bottom}};
    view->LogicalToDevice(c, 2);
    return RECT{std::min(c[0].x, c[1].x) + 2, std::min(c[0].y, c[1].y) + 2, std::max(c[0].x, c[1].x) - 2,
                std::max(c[0].y, c[1].y) - 2};
  }
  // The colours of the window's picture inside the legend's frame, with
  // their pixel counts.
  std::map<uint32_t, int> LegendColours()
  {
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    view->UpdateWindow();
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(view, shot));
    std::map<uint32_t, int> out;
    const RECT r = LegendInWindow();
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, shot.height); ++y)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, shot.width); ++x)
        ++out[shot.At(x, y) & 0xFFFFFF];
    return out;
  }
  static uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
  // The legend clicked in the window with the Property Inspector shown: the
  // inspector's legend section (null when it is not there).
  CLXPISection* PickLegendInTheInspector()
  {
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    layer->GetDisplayList()->DeselectAll(false, false);
    const RECT r = LegendInWindow();
    lxtest::Click(view, POINT{r.left + 3, r.top + 3});
    AfxPumpMessages();
    EXPECT_TRUE(Legend()->IsSelected());
    return lxtest::InspectorSection(PI_SECTION_LEGEND);
  }

};

// Map > Legend on a layer that has its legend: "Unlin&k from map" ticked
// disables "&Apply", and OK dissolves the legend into its items (the frame
// and texts), which end the layer's list as plain objects; Undo brings the
// legend back.
TEST_F(LegendAndOutput, UnlinkFromMapDisablesApplyAndOkDissolvesTheLegend)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  DL_Legend* const legend = Legend();
  ASSERT_NE(legend, nullptr);
  const int itemCount = legend->m_pItems->GetCount();
  CDisplayList* list = layer->GetDisplayList();
  const int before = list->GetCount();
  bool applyBefore = false, applyAfter = true;
  MapCommand(1197, [&](CWnd* d) {
    applyBefore = d->GetDlgItem(12321) && d->GetDlgItem(12321)->IsWindowEnabled();
    static_cast<CButton*>(d->GetDlgItem(106))->SetCheck(BST_CHECKED);
    Command(d, 106, BN_CLICKED);
    applyAfter = d->GetDlgItem(12321)->IsWindowEnabled();
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_TRUE(applyBefore);
  EXPECT_FALSE(applyAfter);
  EXPECT_EQ(layer->m_pLegend, nullptr);
  int legends = 0, texts = 0, frames = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    const DisplayObject* o = list->GetNextObject(pos);
    legends += o->m_kind == DOK_LEGEND;
    texts += o->m_kind == DOK_TEXT;
    frames += o->m_kind == DOK_ROUNDRECT;
  }
  EXPECT_EQ(legends, 0);
  EXPECT_EQ(frames, 1) << "the legend's frame";
  EXPECT_GT(texts, 0);
  EXPECT_EQ(list->GetCount(), before - 1 + itemCount) << "the items, its frame among them, in place of the legend";
  // the list ends with them
  int tailFrames = 0, index = 0;
  for (POSITION pos = list->GetHeadPosition(); pos; ++index) {
    const DisplayObject* o = list->GetNextObject(pos);
    if (index >= list->GetCount() - itemCount)
      tailFrames += o->m_kind == DOK_ROUNDRECT;
  }
  EXPECT_EQ(tailFrames, 1);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  ASSERT_NE(Legend(), nullptr);
  EXPECT_EQ(list->GetCount(), before);
}

// A hatch map with its legend; each later map command's OK gives the
// legend the items of the new map type (the same legend object, placed
// where it was), and the window shows them.
TEST_F(LegendAndOutput, EachMapDialogsOkGivesTheLegendTheItemsOfTheNewMapType)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  MakeLegend();
  DL_Legend* const legend = Legend();
  EXPECT_EQ(legend->m_mapType, MAP_HATCH);
  const std::vector<std::string> hatchTexts = LegendTexts();
  ASSERT_EQ(hatchTexts, MapTypeTexts());

  const struct {
    UINT command;
    int mapType;
    AfxModalAction dialog;
  } rows[] = {
      {1083, MAP_PIE, [](CWnd* d) {
         lxtest::ChooseChartColumns(d, 108);
         Command(d, IDOK, BN_CLICKED);
       }},
      {1084, MAP_BAR, [](CWnd* d) {
         lxtest::ChooseChartColumns(d, 107);
         Command(d, IDOK, BN_CLICKED);
       }},
      {1082, MAP_DENSITY, ChooseDensityColumn},
      {1085, MAP_SYMBOL, [](CWnd* d) { Command(d, IDOK, BN_CLICKED); }},
      {1086, MAP_PRISM, [](CWnd* d) { Command(d, IDOK, BN_CLICKED); }},
      {1088, MAP_LINEGRAPH, [](CWnd* d) { Command(d, IDOK, BN_CLICKED); }},
  };
  std::vector<std::vector<std::string>> shown;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    const std::vector<std::string> before = LegendTexts();
    shown.push_back(before);
    const RECT was = legend->m_bounds;
    MapCommand(row.command, row.dialog);
    ASSERT_EQ(layer->GetMapType(), row.mapType);
    ASSERT_EQ(Legend(), legend);  // rebuilt in place
    EXPECT_EQ(legend->m_mapType, row.mapType);
    const std::vector<std::string> texts = LegendTexts();
    EXPECT_EQ(texts, MapTypeTexts());
    EXPECT_NE(texts, before);
    // centred where it was
    EXPECT_NEAR((legend->m_bounds.left + legend->m_bounds.right) / 2.0, (was.left + was.right) / 2.0, 2);
    EXPECT_NEAR((legend->m_bounds.top + legend->m_bounds.bottom) / 2.0, (was.top + was.bottom) / 2.0, 2);
    if (row.mapType == MAP_PIE || row.mapType == MAP_BAR) {
      // the samples of the chart's three columns in their fills
      const auto* chart = layer->GetMapTypeData();
      ASSERT_NE(chart, nullptr);
      const std::map<uint32_t, int> colours = LegendColours();
      std::vector<COLORREF> fills;
      if (row.mapType == MAP_PIE) {
        const auto* pie = static_cast<const PieMapData*>(chart);
        for (int i = 0; i < pie->numSlices; ++i)
          fills.push_back(pie->Slices()[i].fill.fgColor);
      } else {
        const auto* bar = static_cast<const BarMapData*>(chart);
        for (int i = 0; i < bar->numBars; ++i)
          fills.push_back(bar->Bars()[i].fill.fgColor);
      }
      ASSERT_EQ(fills.size(), 3u);
      for (COLORREF fill : fills) {
        auto it = colours.find(Rgb(fill));
        EXPECT_TRUE(it != colours.end() && it->second > 20) << std::hex << fill;
      }
    }
  }
  // Edit > Undo takes each map back with the legend it had
  for (size_t i = std::size(rows); i-- > 0;) {
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
    AfxPumpMessages();
    EXPECT_EQ(layer->GetMapType(), i == 0 ? MAP_HATCH : rows[i - 1].mapType);
    ASSERT_EQ(Legend(), legend);
    EXPECT_EQ(LegendTexts(), shown[i]) << i;
  }
}

// A prism map with interpolated colours: the legend names the height column
// for both heights and colours, gives the tallest and shortest prism in the
// legend's order, the colour method, and one row a height step from the
// tallest down to the shortest; with lighting its angles are given.
TEST_F(LegendAndOutput, ThePrismLegendDescribesTheHeightsAndStepsThroughThem)
{
  MapCommand(1086, [](CWnd* d) {
    PrismMapData* edit = static_cast<CPrismMapSheet*>(d)->GetEditCopy();
    edit->colorMethod = 2;
    edit->materialFlags |= 0x1;
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  MakeLegend();
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->colorMethod, 2);
  const std::vector<std::string> texts = LegendTexts();
  ASSERT_GE(texts.size(), 5u) << ::testing::PrintToString(texts);
  const std::string column = texts[0].substr(0, texts[0].find('\n'));
  ASSERT_EQ(column.rfind("Height data column: ", 0), 0u) << texts[0];
  EXPECT_EQ(texts[0], column + "\nColor data column: " + column.substr(20));
  LegendProps props;
  GetLayerLegendSettings(layer, props, false);
  const bool ascending = (props.options & LEG_ASCEND) != 0;
  const std::string tallest = vkc::FormatNumberString(&props.numberFormat, rec->variable.userMax);
  const std::string shortest = vkc::FormatNumberString(&props.numberFormat, rec->variable.userMin);
  EXPECT_EQ(texts[1].substr(0, texts[1].find("\nPrism")),
            ascending ? "Shortest prism: " + shortest + "\nTallest prism: " + tallest
                      : "\nTallest prism: " + tallest + "\nShortest prism: " + shortest);
  EXPECT_EQ(texts[2].rfind("Horizontal lighting angle: ", 0), 0u) << texts[2];
  EXPECT_NE(texts[2].find("\nVertical lighting angle: "), std::string::npos) << texts[2];
  EXPECT_EQ(texts[3], "Color method: Interpolated colors");
  const std::vector<std::string> rows(texts.begin() + 4, texts.end());
  ASSERT_EQ(rows.size(), static_cast<size_t>(std::max(1, props.sampleCount)));
  EXPECT_EQ(ascending ? rows.back() : rows.front(), tallest);
}

// A prism map whose linked worksheet holds nothing any more has no legend
// entry to give.
TEST_F(LegendAndOutput, ThePrismLegendNeedsDataInTheLinkedWorksheet)
{
  MapCommand(1086, [](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const MapTypeEntries* entries = FindMapTypeEntries(layer->GetMapType());
  ASSERT_TRUE(entries && entries->legend);
  auto build = [&] {
    LegendProps props;
    GetLayerLegendSettings(layer, props, false);
    LegendLayout layout;
    layout.options = props.options;
    CopyLabelFormat(&layout.numberFormat, &props.numberFormat);
    const bool built = entries->legend(layer, &layout, &props.itemFont);
    return built && !layout.items.empty();
  };
  EXPECT_TRUE(build());
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  ASSERT_TRUE(g_wks.engine.wksClearSheet(worksheet->GetSheetWindow()));
  EXPECT_FALSE(build());
}

// A class count changed in the Hatch Map dialog gives a legend with the new
// classes, in the legend object and in the window's picture.
TEST_F(LegendAndOutput, ANewClassCountInTheHatchDialogGivesTheLegendTheNewClasses)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  const std::vector<std::string> five = LegendTexts();
  for (int classes : {3, 7}) {
    SCOPED_TRACE(classes);
    MapCommand(1081, [classes](CWnd* d) { ChooseHatchClasses(d, classes); });
    const auto* rec = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->numRanges, classes);
    const std::vector<std::string> texts = LegendTexts();
    EXPECT_EQ(texts, MapTypeTexts());
    EXPECT_NE(texts, five);
    // every class's fill shows in the legend
    const std::map<uint32_t, int> colours = LegendColours();
    std::set<uint32_t> fills;
    for (int i = 0; i < classes; ++i)
      fills.insert(Rgb(rec->Classes()[i].fill.fgColor));
    ASSERT_EQ(fills.size(), static_cast<size_t>(classes));
    for (uint32_t fill : fills) {
      auto it = colours.find(fill);
      EXPECT_TRUE(it != colours.end() && it->second > 20) << std::hex << fill;
    }
  }
}

// A cell edited in the layer's worksheet window gives the legend the classes
// the map has after the change.
TEST_F(LegendAndOutput, ACellEditedInTheWorksheetWindowRebuildsTheLegend)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  const std::vector<std::string> before = LegendTexts();
  ASSERT_EQ(before, MapTypeTexts());
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1003));  // WorkSheet
  AfxPumpMessages();
  CMDIChildWnd* sheetFrame = windows.worksheets->GetDocumentFrame(worksheet);
  ASSERT_NE(sheetFrame, nullptr);
  CView* sheetView = sheetFrame->GetActiveView();
  ASSERT_NE(sheetView, nullptr);
  char id[] = "TX";
  const int row = FindWorksheetRowByID(id, -1, 0, worksheet, 0, -1);
  ASSERT_GE(row, 0);
  // Texas' farms entered in its cell (the largest value by far), and the
  // window's notice of the finished entry
  ASSERT_TRUE(sheetView->IsKindOf(RUNTIME_CLASS(CLinkedWksView)));
  ASSERT_TRUE(g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), row, 6));
  const double farms = 900000;
  ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), row, 6, &farms, WKS_NUMBER));
  int32_t success = 1;
  static_cast<CLinkedWksView*>(sheetView)->OnEngineNotify(WKSN_END_ENTRY, &success);
  AfxPumpMessages();
  const auto* rec = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Classes()[rec->numRanges - 1].max, 900000.0);
  const std::vector<std::string> after = LegendTexts();
  EXPECT_EQ(after, MapTypeTexts());
  EXPECT_NE(after, before);
}

// ---- Printing and exports ---------------------------------------------------

// The bounding box of the pixels that are not white in a picture.
RECT InkBox(const CPicture& p)
{
  RECT box{p.width, p.height, -1, -1};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.At(x, y) & 0xFFFFFF;
      if (((v >> 16) & 255) > 245 && ((v >> 8) & 255) > 245 && (v & 255) > 245)
        continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  return box;
}

using lxtest::SystemTool;

// A file dialog's name typed and accepted.
AfxModalAction SaveAs(const std::string& path)
{
  return [path](CWnd* w) {
    auto* file = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(file, nullptr);
    file->SetFileNameText(path.c_str());
    file->Accept();
  };
}

// File > Print with Truncate at 100 % to the PDF printer: the printed sheet,
// rasterised, shows the map and its legend where the window shows them on
// the page (the page's centre on the sheet's centre), not in the sheet's
// corner.
TEST_F(LegendAndOutput, PrintingToAPdfFilePlacesThePageAsTheWindowShowsIt)
{
  const std::string pdftoppm = SystemTool("pdftoppm");
  if (pdftoppm.empty())
    GTEST_SKIP() << "pdftoppm is not installed";
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  const std::string pdf = (dir / "printed.pdf").string();
  AfxQueueModalAction([](CWnd* d) {
    auto* dlg = dynamic_cast<CLoxmerePrintDialog*>(d);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
    dlg->CheckRadioButton(3740, 3743, 3740);  // Truncate
    Command(d, 3740, BN_CLICKED);
    d->SetDlgItemText(3736, "100");
    Command(d, IDOK, BN_CLICKED);
  });
  AfxQueueModalAction(SaveAs(pdf));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", ID_FILE_PRINT));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_TRUE(fs::exists(pdf));
  const std::string png = (dir / "printed").string();
  ASSERT_EQ(std::system((pdftoppm + " -r 100 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
  CPicture sheet;
  ASSERT_TRUE(LoadPicture((png + ".png").c_str(), sheet));

  // What the page shows: the states and the legend, in inches from the
  // page's centre.
  const RECT& page = doc->m_pageRect;
  RECT content = layer->GetExtent();
  const RECT legend = Legend()->m_bounds;
  content = RECT{std::min(content.left, legend.left), std::min(content.top, legend.top),
                 std::max(content.right, legend.right), std::max(content.bottom, legend.bottom)};
  const double pcx = (page.left + page.right) / 2.0, pcy = (page.top + page.bottom) / 2.0;
  const double inch = g_logPerInch;
  const RECT ink = InkBox(sheet);
  ASSERT_LT(ink.left, ink.right);
  const double scx = sheet.width / 2.0, scy = sheet.height / 2.0;
  const struct {
    const char* edge;
    double page, printed;
  } edges[] = {
      {"left", (content.left - pcx) / inch, (ink.left - scx) / 100.0},
      {"right", (content.right - pcx) / inch, (ink.right - scx) / 100.0},
      {"top", (content.top - pcy) / inch, (ink.top - scy) / 100.0},
      {"bottom", (content.bottom - pcy) / inch, (ink.bottom - scy) / 100.0},
  };
  for (const auto& e : edges)
    EXPECT_NEAR(e.printed, e.page, 0.06) << e.edge;
  // a margin all round, as on the page
  EXPECT_GT(ink.left, 10);
  EXPECT_GT(ink.top, 10);
}

// File > Export to PNG, SVG and PDF files: each holds the legend that is on
// the page, with the rest of the map.
TEST_F(LegendAndOutput, ExportsHoldTheLegendOnThePage)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  const auto* rec = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  const std::string title = static_cast<const char*>(Legend()->GetTitleText()->m_text);
  ASSERT_FALSE(title.empty());
  auto exportTo = [&](const std::string& path) {
    AfxQueueModalAction(SaveAs(path));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1001));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_TRUE(fs::exists(path)) << path;
  };

  // PNG: the legend's class samples inside its rectangle of the picture
  const std::string png = (dir / "map.png").string();
  exportTo(png);
  CPicture picture;
  ASSERT_TRUE(LoadPicture(png.c_str(), picture));
  const RECT area = doc->m_mapFrame.bounds;
  const RECT legend = Legend()->m_bounds;
  auto px = [&](LONG x) { return static_cast<int>((x - area.left) * double(picture.width) / (area.right - area.left)); };
  auto py = [&](LONG y) { return static_cast<int>((y - area.top) * double(picture.height) / (area.bottom - area.top)); };
  std::map<uint32_t, int> inLegend;
  for (int y = std::max(0, py(legend.top)); y < std::min(picture.height, py(legend.bottom)); ++y)
    for (int x = std::max(0, px(legend.left)); x < std::min(picture.width, px(legend.right)); ++x)
      ++inLegend[picture.At(x, y) & 0xFFFFFF];
  for (int i = 0; i < rec->numRanges; ++i) {
    auto it = inLegend.find(Rgb(rec->Classes()[i].fill.fgColor));
    EXPECT_TRUE(it != inLegend.end() && it->second > 4) << "class " << i;
  }

  // SVG: the legend's title among the texts
  const std::string svg = (dir / "map.svg").string();
  exportTo(svg);
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(title), std::string::npos);

  // PDF: the legend's title among the page's texts
  if (const std::string pdftotext = SystemTool("pdftotext"); !pdftotext.empty()) {
    const std::string pdf = (dir / "map.pdf").string();
    exportTo(pdf);
    const std::string txt = (dir / "map.txt").string();
    ASSERT_EQ(std::system((pdftotext + " '" + pdf + "' '" + txt + "'").c_str()), 0);
    std::ifstream t(txt);
    const std::string words((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
    EXPECT_NE(words.find(title), std::string::npos) << words;
  }
}

// ---- Placing a new legend ---------------------------------------------------

COLORREF WindowPixel(CWnd* w, POINT p)
{
  HDC dc = GetDC(w->GetSafeHwnd());
  const COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(w->GetSafeHwnd(), dc);
  return c;
}
RECT DeviceRect(CPlotView* v, RECT r)
{
  v->LogicalToDevice(&r);
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// Map > Legend... on a layer without legend: the status bar asks for the
// click, an outline of the legend's size follows the pointer before any
// press (its size in the status bar), and the click puts the legend there;
// afterwards the prompt is gone.
TEST_F(LegendAndOutput, PlacingANewLegendPromptsAndAnOutlineFollowsThePointer)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  const POINT first = Device(LegendPlace());
  const POINT second{first.x + 40, first.y - 30};
  std::string prompt, size;
  bool drawnBeforePress = false, followed = false, restored = false;
  AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  AfxQueueModalAction([&](CWnd* w) {
    auto* v = static_cast<CPlotView*>(w);
    prompt = static_cast<const char*>(bar->GetPaneText(0));
    lxtest::MouseMove(v, first);
    auto* tool = dynamic_cast<CPlacementTool*>(doc->GetCurrentTool());
    if (!tool)
      return lxtest::Key(v, VK_ESCAPE);
    drawnBeforePress = tool->IsDrawn();
    size = static_cast<const char*>(bar->GetPaneText(2));
    const RECT r1 = DeviceRect(v, tool->GetRubberRect());
    // a quarter along the top edge: a point of the old outline that the
    // moved one does not cross, whatever the legend's width
    const POINT edge1{r1.left + (r1.right - r1.left) / 4, r1.top};
    const COLORREF on1 = WindowPixel(v, edge1);
    const POINT edge2{edge1.x + (second.x - first.x), edge1.y + (second.y - first.y)};
    const COLORREF before2 = WindowPixel(v, edge2);
    lxtest::MouseMove(v, second);
    const RECT r2 = DeviceRect(v, tool->GetRubberRect());
    followed = std::abs((r2.left + r2.right) / 2 - second.x) <= 3 && std::abs(r2.top - edge2.y) <= 3 &&
               WindowPixel(v, POINT{r2.left + (r2.right - r2.left) / 4, r2.top}) ==
                   (~(before2 ^ kRubberPenColor) & 0xFFFFFF);
    restored = WindowPixel(v, edge1) != on1;
    lxtest::Click(v, second);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1197));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(prompt, kPlacementPrompt);
  EXPECT_TRUE(drawnBeforePress);
  EXPECT_NE(size.find(" x "), std::string::npos) << size;
  EXPECT_TRUE(followed);
  EXPECT_TRUE(restored);
  ASSERT_NE(Legend(), nullptr);
  POINT at = second;
  view->DeviceToLogical(&at, 1);
  const RECT b = Legend()->m_bounds;
  const double perPixel = double(doc->m_pageRect.right - doc->m_pageRect.left) /
                          std::max<LONG>(1, DeviceRect(view, doc->m_pageRect).right - DeviceRect(view, doc->m_pageRect).left);
  EXPECT_NEAR((b.left + b.right) / 2.0, at.x, 3 * perPixel + g_logPerInch / 8.0);
  EXPECT_NEAR((b.top + b.bottom) / 2.0, at.y, 3 * perPixel + g_logPerInch / 8.0);
  EXPECT_NE(std::string(static_cast<const char*>(bar->GetPaneText(0))), kPlacementPrompt);
}

// The placed legend of a hatch map clicked in the window: the Property Inspector shows its
// section, whose "Full Legend Dialog" row opens the legend dialog of the map
// window; Cancel there leaves the legend as it was.
TEST_F(LegendAndOutput, TheInspectorsFullLegendDialogRowOpensTheLegendDialog)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  DL_Legend* const legend = Legend();
  CLXPISection* section = PickLegendInTheInspector();
  ASSERT_NE(section, nullptr);
  auto* row = dynamic_cast<CLXOptionTreeItemDlgBtn*>(section->GetPropItem(103));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetData(), reinterpret_cast<LPARAM>(doc));
  bool opened = false;
  AfxQueueModalAction([&](CWnd* d) {
    opened = dynamic_cast<CLegendDlg*>(d) != nullptr;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  row->OnPress();
  AfxPumpMessages();
  EXPECT_TRUE(opened) << "the legend dialog opened";
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(Legend(), legend);
}

// The legend's section in the inspector of the map window: with one layer
// the arrangement row is read-only; "Rectangle" as the frame style rebuilds
// the legend in one step named "Legend", which Undo takes back; a legend
// that covers a second layer offers the arrangement, and "Horizontally"
// puts the blocks side by side.
TEST_F(LegendAndOutput, TheInspectorsLegendRowsChangeTheFrameAndTheArrangement)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  CLXPISection* section = PickLegendInTheInspector();
  ASSERT_NE(section, nullptr);
  auto* arrange = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(101));
  ASSERT_NE(arrange, nullptr);
  EXPECT_TRUE(arrange->IsReadOnly()) << "one layer: nothing to arrange";
  ASSERT_FALSE(layer->m_legendProps.options & LEG_RECT);
  const RECT rounded = Legend()->m_bounds;
  auto* frameStyle = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(100));
  ASSERT_NE(frameStyle, nullptr);
  ASSERT_STREQ(frameStyle->GetValueText().GetString(), "Rounded rectangle");
  const int undo = doc->m_nUndoCount;
  lxtest::CommitAtOnce(frameStyle, [&] { frameStyle->SetCurSel(0); });
  EXPECT_TRUE(layer->m_legendProps.options & LEG_RECT);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  EXPECT_EQ(UndoMenuText().rfind("&Undo Legend", 0), 0u) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_FALSE(layer->m_legendProps.options & LEG_RECT);
  ASSERT_NE(Legend(), nullptr);
  EXPECT_EQ(Legend()->m_bounds.right - Legend()->m_bounds.left, rounded.right - rounded.left);

  ASSERT_NE(CoveredSecondLayer(), nullptr);
  ASSERT_NE(Legend(), nullptr);
  const RECT stacked = Legend()->m_bounds;
  doc->m_layers.SetActiveLayer(layer);
  section = PickLegendInTheInspector();
  ASSERT_NE(section, nullptr);
  arrange = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(101));
  ASSERT_NE(arrange, nullptr);
  EXPECT_FALSE(arrange->IsReadOnly()) << "two layers' blocks";
  ASSERT_STREQ(arrange->GetValueText().GetString(), "Vertically");
  lxtest::CommitAtOnce(arrange, [&] { arrange->SetCurSel(0); });
  EXPECT_FALSE(layer->m_legendProps.options & LEG_VERT_LEGENDS);
  ASSERT_NE(Legend(), nullptr);
  const RECT beside = Legend()->m_bounds;
  EXPECT_GT(beside.right - beside.left, stacked.right - stacked.left) << "side by side is wider";
}

// The legend stretched to twice its width: a frame style chosen in its
// inspector section rebuilds it at the stretched size; "Default Legend
// Size" ticked as well rebuilds it at its own size.
TEST_F(LegendAndOutput, TheInspectorsDefaultLegendSizeGivesAStretchedLegendItsOwnSize)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  const RECT natural = Legend()->m_bounds;
  const LONG width = natural.right - natural.left;
  RECT wide = natural;
  wide.right = wide.left + 2 * width;
  {
    CurrentDocScope scope(doc, view);
    layer->GetDisplayList()->DeselectAll(false, false);
    Legend()->Select(0, false, false);
    ASSERT_GT(Legend()->TransformRectToRect(&natural, &wide, true), 0);
  }
  ASSERT_NEAR(Legend()->m_bounds.right - Legend()->m_bounds.left, 2 * width, width * 0.02) << "stretched";
  view->Invalidate();
  CLXPISection* section = PickLegendInTheInspector();
  ASSERT_NE(section, nullptr);
  auto* frameStyle = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(100));
  auto* size = dynamic_cast<vkpi::COptionTreeCheckButton*>(section->GetPropItem(102));
  ASSERT_TRUE(frameStyle && size);
  EXPECT_STREQ(size->GetLabelText().GetString(), "Default Legend Size");
  EXPECT_FALSE(size->GetCheck()) << "unchecked when the legend is picked";
  lxtest::CommitAtOnce(frameStyle, [&] { frameStyle->SetCurSel(0); });
  ASSERT_TRUE(layer->m_legendProps.options & LEG_RECT);
  ASSERT_NE(Legend(), nullptr);
  EXPECT_NEAR(Legend()->m_bounds.right - Legend()->m_bounds.left, 2 * width, width * 0.05) << "a resized legend keeps its size";
  section = PickLegendInTheInspector();
  ASSERT_NE(section, nullptr);
  size = dynamic_cast<vkpi::COptionTreeCheckButton*>(section->GetPropItem(102));
  ASSERT_NE(size, nullptr);
  lxtest::CommitAtOnce(size, [&] { size->SetCheck(true); });
  ASSERT_NE(Legend(), nullptr);
  EXPECT_NEAR(Legend()->m_bounds.right - Legend()->m_bounds.left, width, width * 0.05) << "its own size again";
  EXPECT_TRUE(layer->m_legendProps.options & LEG_RECT) << "the frame style kept";
}

// The legend picked with the inspector shown has its Line and Fill
// sections and no Numeric Format; a green frame colour in the Line section
// and then "Rectangle" as the frame style rebuild the legend with a green
// rectangular frame.
TEST_F(LegendAndOutput, TheInspectorsLineColourAndFrameStyleGiveTheLegendItsFrame)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  CLXPISection* section = PickLegendInTheInspector();
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(lxtest::InspectorSection(PI_SECTION_NUMERIC), nullptr) << "no number format for a legend";
  EXPECT_NE(lxtest::InspectorSection(PI_SECTION_FILL), nullptr);
  CLXPISection* line = lxtest::InspectorSection(PI_SECTION_LINE);
  ASSERT_NE(line, nullptr);
  auto* color = dynamic_cast<vkpi::COptionTreeItemVKColor*>(line->GetPropItem(101));
  ASSERT_NE(color, nullptr);
  lxtest::CommitAtOnce(color, [&] { color->SetColor(RGB(0, 128, 0)); });
  section = lxtest::InspectorSection(PI_SECTION_LEGEND);
  ASSERT_NE(section, nullptr);
  auto* frameStyle = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(100));
  ASSERT_NE(frameStyle, nullptr);
  lxtest::CommitAtOnce(frameStyle, [&] { frameStyle->SetCurSel(0); });
  EXPECT_TRUE(layer->m_legendProps.options & LEG_RECT);
  EXPECT_EQ(layer->m_legendProps.frameLine.color, RGB(0, 128, 0));
  ASSERT_NE(Legend(), nullptr);
  LINEBUNDLE drawn{};
  ASSERT_TRUE(Legend()->GetLineBundle(&drawn));
  EXPECT_EQ(drawn.color, RGB(0, 128, 0)) << "the legend's frame drawn green";
}

// On a prism map with a legend, two states given a dotted line through the
// map window's Properties (1062): the map is made again and its legend
// rebuilt with it (new items in the same legend).
class PrismLegend : public LegendAndOutput {
 protected:
  // A prism map in the objects' colours with its legend.
  void MakePrismMapAndLegend()
  {
    MapCommand(1086, [](CWnd* d) {
      static_cast<CPrismMapSheet*>(d)->GetEditCopy()->colorMethod = 1;  // the objects' colours
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
    MakeLegend();
  }
  // The first item of the legend (a rebuilt legend has new ones).
  const DisplayObject* FirstItem() const
  {
    POSITION head = Legend() ? Legend()->m_pItems->GetHeadPosition() : nullptr;
    return head ? Legend()->m_pItems->GetNextObject(head) : nullptr;
  }
};

TEST_F(PrismLegend, ANewLineFromThePropertiesRebuildsTheLegend)
{
  MakePrismMapAndLegend();
  DL_Legend* const legend = Legend();
  const DisplayObject* firstItem = FirstItem();
  ASSERT_NE(firstItem, nullptr);
  CDisplayList* list = layer->GetDisplayList();
  list->DeselectAll(false, false);
  std::vector<DisplayObject*> states;
  for (POSITION pos = list->GetHeadPosition(); pos && states.size() < 2;)
    if (DisplayObject* o = list->GetNextObject(pos); o->m_kind == DOK_AREA)
      states.push_back(o);
  ASSERT_EQ(states.size(), 2u);
  for (DisplayObject* o : states)
    o->Select(0, false, false);
  AfxQueueModalAction([](CWnd* sheet) {
    CWnd* page = static_cast<CPropertySheet*>(sheet)->GetActivePage();
    static_cast<CComboBox*>(page->GetDlgItem(vkc::IDC_LA_STYLE))->SetCurSel(2);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_STYLE, CBN_SELCHANGE), 0);
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  view->SendMessage(WM_COMMAND, MAKEWPARAM(1062, 0), 0);
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  LINEBUNDLE line;
  ASSERT_TRUE(states[0]->GetLineBundle(&line));
  EXPECT_EQ(line.style, vkc::LS_DOT);
  ASSERT_EQ(Legend(), legend);
  EXPECT_NE(FirstItem(), firstItem) << "the legend was rebuilt";
}

// The same map's states given a red fill in the Property Inspector after
// Edit > Select All: the legend is rebuilt with the map.
TEST_F(PrismLegend, ANewFillFromTheInspectorRebuildsTheLegend)
{
  MakePrismMapAndLegend();
  DL_Legend* const legend = Legend();
  const DisplayObject* firstItem = FirstItem();
  ASSERT_NE(firstItem, nullptr);
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 1013));  // Select All
  AfxPumpMessages();
  CLXPISection* fill = lxtest::InspectorSection(PI_SECTION_FILL);
  ASSERT_NE(fill, nullptr);
  auto* colour = dynamic_cast<vkpi::COptionTreeItemVKColor*>(fill->GetPropItem(101));
  ASSERT_NE(colour, nullptr);
  lxtest::CommitAtOnce(colour, [&] { colour->SetColor(RGB(255, 0, 0)); });
  ASSERT_EQ(Legend(), legend);
  EXPECT_NE(FirstItem(), firstItem) << "the legend was rebuilt";
}

// A legend that covers a second thematic layer loses the layer's block when
// the Layer Manager or the Layers dialog hides the layer and gets it back
// when they show it; a delete from the Layer Manager takes the block away,
// Undo of the delete gives it back and Redo takes it again.
TEST_F(LegendAndOutput, TheLegendFollowsTheLayersTheLayerManagerHidesShowsAndDeletes)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  const std::vector<std::string> alone = LegendTexts();
  const int itemsAlone = Legend()->m_pItems->GetCount();
  PlotLayer* second = CoveredSecondLayer();
  const std::vector<std::string> both = LegendTexts();
  const int itemsBoth = Legend()->m_pItems->GetCount();
  ASSERT_GT(itemsBoth, itemsAlone) << "the second layer has its block";

  CLayerManagerBar* pane = CLayerManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->GetAttachedDocument(), doc);
  auto layerCommand = [&](UINT id) {
    for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
      PlotLayer* each = doc->m_layers.GetNextLayer(pos);
      each->SetManagerSelected(each == second);
    }
    pane->SendMessage(WM_COMMAND, id, 0);
    AfxPumpMessages();
  };
  layerCommand(ID_LAYER_HIDE);
  ASSERT_FALSE(second->IsVisible());
  EXPECT_EQ(Legend()->m_pItems->GetCount(), itemsAlone);
  EXPECT_EQ(LegendTexts(), alone);
  layerCommand(ID_LAYER_SHOW);
  ASSERT_TRUE(second->IsVisible());
  EXPECT_EQ(Legend()->m_pItems->GetCount(), itemsBoth);
  EXPECT_EQ(LegendTexts(), both);

  // the Layers dialog: the layer's Visible cell double-clicked, OK
  auto fromTheLayersDialog = [&] {
    AfxQueueModalAction([&](CWnd* d) {
      auto* dialog = dynamic_cast<CLayersDlg*>(d);
      ASSERT_NE(dialog, nullptr);
      for (size_t row = 0; row < dialog->Rows().size(); ++row)
        if (dialog->Rows()[row].layer == second)
          dialog->EditRowCell(static_cast<int>(row), CLayersDlg::COL_VISIBLE);
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, 1099, 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "the dialog did not open";
    AfxClearModalActions();
  };
  fromTheLayersDialog();
  ASSERT_FALSE(second->IsVisible());
  EXPECT_EQ(LegendTexts(), alone);
  fromTheLayersDialog();
  ASSERT_TRUE(second->IsVisible());
  EXPECT_EQ(LegendTexts(), both);

  layerCommand(ID_LAYER_DELETE);
  ASSERT_FALSE(doc->m_layers.Contains(second));
  EXPECT_EQ(LegendTexts(), alone);
  ChooseFromMenu("Edit", 57643);  // Undo
  ASSERT_TRUE(doc->m_layers.Contains(second));
  EXPECT_EQ(LegendTexts(), both);
  EXPECT_EQ(Legend()->m_pItems->GetCount(), itemsBoth);
  ChooseFromMenu("Edit", 57644);  // Redo
  ASSERT_FALSE(doc->m_layers.Contains(second));
  EXPECT_EQ(LegendTexts(), alone);
}

// A legend copied (Edit > Copy) and pasted (Edit > Paste, placed by a click)
// into the hatch map after its own legend was deleted becomes the layer's
// legend; Undo of the paste takes it back.
TEST_F(LegendAndOutput, APastedLegendBecomesTheLegendOfALayerWithoutOne)
{
  DL_Legend* const original = SelectedHatchLegend();
  ASSERT_NE(original, nullptr);
  CDisplayList* list = layer->GetDisplayList();
  const lxtest::EmptyClipboardAfter emptied;  // the copy is not left to the tests after this one
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));  // Copy
  AfxPumpMessages();
  frame->SendMessage(WM_COMMAND, 57632);  // Delete
  AfxPumpMessages();
  int legends = 0;
  for (POSITION p = list->GetHeadPosition(); p;)
    legends += list->GetNextObject(p)->m_kind == DOK_LEGEND;
  ASSERT_EQ(legends, 0) << "the legend deleted";
  ASSERT_EQ(layer->m_pLegend, nullptr) << "the layer's legend deleted";

  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57637));  // Paste
  AfxPumpMessages();
  DisplayObject* pasted = nullptr;
  for (POSITION p = list->GetHeadPosition(); p;)
    if (DisplayObject* o = list->GetNextObject(p); o->m_kind == DOK_LEGEND)
      pasted = o;
  ASSERT_NE(pasted, nullptr) << "the legend was pasted";
  EXPECT_EQ(layer->m_pLegend, pasted);
  ASSERT_NE(Legend(), nullptr);
  EXPECT_EQ(LegendTexts(), MapTypeTexts()) << "the legend lists the hatch map's classes";

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));  // Undo
  AfxPumpMessages();
  EXPECT_EQ(layer->m_pLegend, nullptr);
}

// Edit > Delete of the hatch map's legend leaves the layer without one;
// Undo gives the legend back as the layer's.
TEST_F(LegendAndOutput, ADeletedLegendIsNoLongerTheLayersAndUndoGivesItBack)
{
  DL_Legend* const original = SelectedHatchLegend();
  ASSERT_NE(original, nullptr);
  CDisplayList* list = layer->GetDisplayList();
  frame->SendMessage(WM_COMMAND, 57632);  // Delete
  AfxPumpMessages();
  EXPECT_EQ(layer->m_pLegend, nullptr);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));  // Undo
  AfxPumpMessages();
  EXPECT_EQ(layer->m_pLegend, original);
  bool listed = false;
  for (POSITION p = list->GetHeadPosition(); p;)
    listed |= list->GetNextObject(p) == original;
  EXPECT_TRUE(listed);
}

}  // namespace

namespace {

// A layer hidden from the Layer Manager takes its block out of the legend
// in the same step: Undo shows the layer again with its block, Redo hides
// it with the block gone, each time without a rebuild of its own.
TEST_F(LegendAndOutput, UndoOfALayerHiddenInTheLayerManagerGivesTheLegendItsBlockBack)
{
  MapCommand(1081, [](CWnd* d) { ChooseHatchClasses(d, 5); });
  MakeLegend();
  const std::vector<std::string> alone = LegendTexts();
  PlotLayer* second = CoveredSecondLayer();
  const std::vector<std::string> both = LegendTexts();
  ASSERT_NE(both, alone);

  CLayerManagerBar* pane = CLayerManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
    PlotLayer* each = doc->m_layers.GetNextLayer(pos);
    each->SetManagerSelected(each == second);
  }
  pane->SendMessage(WM_COMMAND, ID_LAYER_HIDE, 0);
  AfxPumpMessages();
  ASSERT_FALSE(second->IsVisible());
  ASSERT_EQ(LegendTexts(), alone);
  ChooseFromMenu("Edit", 57643);  // Undo
  ASSERT_TRUE(second->IsVisible());
  EXPECT_EQ(LegendTexts(), both);
  ChooseFromMenu("Edit", 57644);  // Redo
  ASSERT_FALSE(second->IsVisible());
  EXPECT_EQ(LegendTexts(), alone);

  // the eye of the layer's row in the tree (the top row: the layer added
  // last): shown with its block in one step, hidden again by Undo
  CLayerTreeCtrl& tree = pane->Tree();
  RECT client{};
  tree.GetClientRect(&client);
  const int y = tree.GetRowHeight() / 2;
  POINT eye{-1, -1};
  for (int x = 0; x < client.right && eye.x < 0; ++x) {
    LayerTreeItem item;
    int row = -1;
    if (tree.HitTest(POINT{x, y}, &item, &row) == 2 && item.layer == second)
      eye = POINT{x + 1, y};
  }
  ASSERT_GE(eye.x, 0) << "the eye of the layer's row";
  lxtest::Click(&tree, eye);
  AfxPumpMessages();
  ASSERT_TRUE(second->IsVisible());
  EXPECT_EQ(LegendTexts(), both);
  ChooseFromMenu("Edit", 57643);  // Undo
  ASSERT_FALSE(second->IsVisible());
  EXPECT_EQ(LegendTexts(), alone);
}

}  // namespace
