// A new user's first road through the program, end to end in its real
// windows off screen: the program started with its data files beside it,
// the sample states imported with import options (Ctrl+I), their table
// linked (File > Load Data), a hatch map and its legend, a pie map (the
// legend follows), the table opened as a worksheet, sorted from the
// worksheet's own menu, saved as an .xlsx workbook and opened again, a
// contour map of the sample terrain made through its sheets with the
// defaults it opens with, the map exported to PNG with its legend, printed
// to a PDF file placed as the window shows the page, saved, closed and
// opened again: the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportOptionsSheet.h"
#include "docking/Docking.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/PrintDialog.h"
#include "furniture/LegendBuild.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/LinkCommands.h"
#include "attributes/Attributes.h"
#include "maps/MapTypeProtocol.h"
#include "furniture/LegendBuild.h"
#include "maps/Classification.h"
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"
#include "maps/GridDriver.h"
#include "mapview/DrawThread.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"
#include "states_fixture.h"
#include "system_tools.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"
#include "testsupport/Pictures.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/GridMapRecords.h"
#include "thematic/MapTypeData.h"
#include "vazudur2/Gdi.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

namespace fs = std::filesystem;

std::string Sample(const char* name) { return std::string(LX_SOURCE_DIR) + "/samples/" + name; }

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

std::string Caption(CWnd* w)
{
  CString text;
  w->GetWindowText(text);
  return static_cast<const char*>(text);
}

// The program's message boxes as they were shown (answered OK).
std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return IDOK;
}

// A column list's entry whose text ends in the heading given, chosen.
void ChooseColumn(CWnd* page, int id, const char* heading)
{
  auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    const std::string item = static_cast<const char*>(text);
    if (item.size() >= std::strlen(heading) &&
        item.compare(item.size() - std::strlen(heading), std::string::npos, heading) == 0) {
      combo->SetCurSel(i);
      Command(page, id, CBN_SELCHANGE);
      return;
    }
  }
  ADD_FAILURE() << "no column " << heading;
}

// OK on a sheet; one that stays open (it refused) is a failure, and is
// cancelled so that the road goes on.
void PressOK(CWnd* sheet)
{
  Command(sheet, IDOK);
  if (sheet->GetSafeHwnd() && sheet->IsWindowVisible()) {
    ADD_FAILURE() << "the sheet stayed open after OK";
    Command(sheet, IDCANCEL);
  }
}

using lxtest::ChooseFile;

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

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The lines of a CSV file below its header, by their first field.
std::map<std::string, std::vector<std::string>> CsvRows(const fs::path& csv)
{
  std::ifstream in(csv);
  std::map<std::string, std::vector<std::string>> out;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted) {
        fields.push_back(field);
        field.clear();
      } else
        field += c;
    }
    fields.push_back(field);
    out[fields[0]] = fields;
  }
  return out;
}

std::string CellText(HWND sheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(sheet, row, col, buffer, sizeof buffer);
  return buffer;
}

class NewUserRoad : public lxtest::ProgramFixture {
 protected:
  // The program as it is installed: its data files and its import and
  // worksheet filters beside it.
  void BeforeStart() override
  {
    lxtest::InstallAsShipped(programDir);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    g_boxes.clear();
    oldBox = AfxSetMessageBoxHook(&RecordBox);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    AfxSetMessageBoxHook(oldBox);
    for (const std::string& m : g_boxes)
      std::printf("message: %s\n", m.c_str());
    for (CDocument* d : windows.worksheets->Documents())
      d->SetModifiedFlag(false);
    ProgramFixture::TearDown();
    lxtest::UninstallAsShipped();
  }

  // What the user was told since the last look, as one text.
  std::string Told()
  {
    std::string s;
    for (const std::string& m : g_boxes)
      s += "[" + m + "] ";
    for (const lxtest::DialogCall& d : ui.dialogs)
      s += "[" + d.text + "] ";
    return s;
  }
  void ExpectNothingTold(const char* step)
  {
    EXPECT_TRUE(g_boxes.empty() && ui.dialogs.empty()) << step << ": " << Told();
    g_boxes.clear();
    ui.dialogs.clear();
  }

  // The map document whose window is active, with its view.
  void TakeActiveMap()
  {
    doc = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    POSITION first = doc->GetFirstViewPosition();
    view = first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
    ASSERT_NE(view, nullptr);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
  }
  void Activate(CDocument* d)
  {
    CMDIChildWnd* child = windows.files->GetDocumentFrame(d);
    ASSERT_NE(child, nullptr);
    child->MDIActivate();
    AfxPumpMessages();
    ASSERT_EQ(frame->GetActiveDocument(), d);
  }
  // The map window's picture once its drawing ended.
  CPicture ViewPicture()
  {
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    WaitForDrawThreads();
    AfxPumpMessages();
    view->UpdateWindow();
    CPicture picture;
    EXPECT_TRUE(GrabWindowPicture(view, picture));
    return picture;
  }
  std::vector<DL_Area*> Areas()
  {
    std::vector<DL_Area*> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        out.push_back(a);
    return out;
  }
  int CountPoints()
  {
    int n = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      n += list->GetNextObject(p)->IsBoundaryObject();
    return n;
  }

  DL_Legend* Legend() const { return dynamic_cast<DL_Legend*>(layer->m_pLegend); }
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
  // The colours of the window's picture inside the legend's frame, with
  // their pixel counts.
  std::map<uint32_t, int> LegendColoursInWindow()
  {
    const CPicture shot = ViewPicture();
    const RECT b = Legend()->m_bounds;
    POINT c[2] = {{b.left, b.top}, {b.right, b.bottom}};
    view->LogicalToDevice(c, 2);
    std::map<uint32_t, int> out;
    for (int y = std::max<LONG>(std::min(c[0].y, c[1].y) + 2, 0); y < std::min<LONG>(std::max(c[0].y, c[1].y) - 2, shot.height); ++y)
      for (int x = std::max<LONG>(std::min(c[0].x, c[1].x) + 2, 0); x < std::min<LONG>(std::max(c[0].x, c[1].x) - 2, shot.width); ++x)
        ++out[shot.At(x, y) & 0xFFFFFF];
    return out;
  }
  static bool Shows(const std::map<uint32_t, int>& colours, COLORREF fill, int atLeast)
  {
    auto it = colours.find(Rgb(fill));
    return it != colours.end() && it->second > atLeast;
  }
  std::vector<COLORREF> PieFills() const
  {
    std::vector<COLORREF> fills;
    const auto* pie = dynamic_cast<const PieMapData*>(layer->GetMapTypeData());
    for (int i = 0; pie && i < pie->numSlices; ++i)
      fills.push_back(pie->Slices()[i].fill.fgColor);
    return fills;
  }

  AfxMessageBoxHook oldBox = nullptr;
  PlotLayer* layer = nullptr;
};

TEST_F(NewUserRoad, FromImportToAReopenedMapWithTheSamePicture)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(view, nullptr);
  CSplashWnd::HideSplash();
  TakeActiveMap();
  CPlotDoc* const states = doc;

  // ---- Ctrl+I: the shapefile with "Specify import options", the options
  // sheet's "IDs And Limits" page visited, OK
  {
    std::string active;
    AfxQueueModalAction([](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr) << Caption(w);
      d->SetCheckBox(103, true);  // "Specify import options"
      d->SetFileNameText(Sample("us_states.shp").c_str());
      d->Accept();
    });
    AfxQueueModalAction([&active](CWnd* w) {
      auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
      ASSERT_NE(sheet, nullptr) << Caption(w);
      CTabCtrl* tabs = sheet->GetTabControl();
      ASSERT_NE(tabs, nullptr);
      while (sheet->GetActivePage() != &sheet->IDPage() && tabs->GetCurSel() + 1 < tabs->GetItemCount()) {
        lxtest::Key(tabs, VK_RIGHT);
        AfxPumpMessages();
      }
      active = sheet->GetActivePage()->m_strCaption.str();
      sheet->PressButton(PSBTN_OK);
    });
    view->SetFocus();
    AfxPumpMessages();
    BCGPTypeKey(view, 'I', TRUE, FALSE);  // Ctrl+I
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    ExpectNothingTold("import");
    EXPECT_EQ(active, "IDs And Limits");
    EXPECT_TRUE(IsUndoTransactionClosed());
    const std::vector<DL_Area*> areas = Areas();
    ASSERT_EQ(areas.size(), 49u) << "one area per state";
    std::set<std::string> codes;
    for (DL_Area* a : areas) {
      ASSERT_NE(a->GetPIDLabel(), nullptr);
      codes.insert(a->GetPIDLabel()->m_text.str());
      EXPECT_EQ(std::string(a->Attrib1.str()), a->GetPIDLabel()->m_text.str());
    }
    EXPECT_EQ(codes.size(), 49u);
  }
  // View > Page: the whole page in the window, as a map opens
  ChooseFromMenu("View", 1022);
  ExpectNothingTold("view the page");

  // ---- File > Load Data: the table, its ID column
  {
    std::string idCaption;
    ChooseFromMenu("File", 1002,
           {ChooseFile(Sample("us_states.csv")), [&idCaption](CWnd* d) {
              idCaption = Caption(d);
              Command(d, IDOK);
            }});
    ExpectNothingTold("load data");
    EXPECT_EQ(idCaption, "Select ID Column from Data Source");
    LXWksDoc* data = layer->GetLinkedWorksheet();
    ASSERT_NE(data, nullptr);
    // every state finds its row
    for (DL_Area* a : Areas()) {
      std::string id = a->GetPIDLabel()->m_text.str();
      EXPECT_GE(FindWorksheetRowByID(id.data(), -1, 0, data, 0, -1), 0) << id;
    }
  }

  // ---- Map > Hatch Map: the states' areas in 5 classes of equal number
  // and a "No Data" class
  ChooseFromMenu("Map", 1081, {[](CWnd* d) {
           auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
           const int row = lxtest::RowNamed(variable, "Area (sq km)", true);
           ASSERT_GE(row, 0);
           variable->SetCurSel(row);
           Command(d, 100, CBN_SELCHANGE);
           d->SetDlgItemText(103, "5");
           Command(d, 103, EN_KILLFOCUS);
           static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);
           Command(d, 115, CBN_SELCHANGE);
           d->CheckDlgButton(105, 1);
           Command(d, 105);
           Command(d, IDOK);
         }});
  ExpectNothingTold("hatch map");
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  {
    const auto* rec = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->rangeType, CLASS_EQUAL_NUMBER);
    ASSERT_EQ(rec->numRanges, 5);
    std::vector<int> counts;
    for (int i = 0; i < rec->GetClassCount(); ++i)
      counts.push_back(rec->Classes()[i].count);
    EXPECT_EQ(counts, (std::vector<int>{10, 10, 10, 10, 9, 0})) << "49 states in 5 classes and none without data";
  }

  // ---- Map > Legend...: OK, then a click below the states
  {
    const RECT e = layer->GetExtent();
    const RECT& page = doc->m_pageRect;
    POINT at{page.left + (page.right - page.left) / 4, (e.bottom + page.bottom) / 2};
    view->LogicalToDevice(&at, 1);
    ChooseFromMenu("Map", 1197, {[](CWnd* d) { Command(d, IDOK); }, [at](CWnd* v) { lxtest::Click(v, at); }});
    ExpectNothingTold("legend");
  }
  ASSERT_NE(Legend(), nullptr);
  DL_Legend* const legend = Legend();
  EXPECT_EQ(legend->m_mapType, MAP_HATCH);
  const std::vector<std::string> hatchTexts = LegendTexts();
  EXPECT_EQ(hatchTexts, MapTypeTexts());
  {
    const auto* rec = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
    const std::map<uint32_t, int> colours = LegendColoursInWindow();
    for (int i = 0; i < rec->numRanges; ++i)
      EXPECT_TRUE(Shows(colours, rec->Classes()[i].fill.fgColor, 20)) << "class " << i;
  }

  // ---- Map > Pie Map: the area and the rings; the legend follows
  {
    const RECT was = legend->m_bounds;
    ChooseFromMenu("Map", 1083, {[](CWnd* d) {
             CWnd* page = static_cast<CPropertySheet*>(d)->GetPage(0);
             for (const char* name : {"Area (sq km)", "Rings"}) {
               if (lxtest::RowNamed(page->GetDlgItem(100), name, false) >= 0)
                 continue;
               auto* available = static_cast<CListBox*>(page->GetDlgItem(101));
               const int row = lxtest::RowNamed(available, name, false);
               ASSERT_GE(row, 0) << name;
               available->SetCurSel(row);
               Command(page, 108);
             }
             Command(d, IDOK);
           }});
    ExpectNothingTold("pie map");
    ASSERT_EQ(layer->GetMapType(), MAP_PIE);
    ASSERT_EQ(Legend(), legend) << "the same legend, rebuilt";
    EXPECT_EQ(legend->m_mapType, MAP_PIE);
    const std::vector<std::string> pieTexts = LegendTexts();
    EXPECT_EQ(pieTexts, MapTypeTexts());
    EXPECT_NE(pieTexts, hatchTexts);
    EXPECT_NEAR((legend->m_bounds.left + legend->m_bounds.right) / 2.0, (was.left + was.right) / 2.0, 2);
    EXPECT_NEAR((legend->m_bounds.top + legend->m_bounds.bottom) / 2.0, (was.top + was.bottom) / 2.0, 2);
    const std::vector<COLORREF> fills = PieFills();
    ASSERT_EQ(fills.size(), 2u);
    const std::map<uint32_t, int> colours = LegendColoursInWindow();
    for (COLORREF fill : fills)
      EXPECT_TRUE(Shows(colours, fill, 20)) << std::hex << fill;
  }

  // ---- File > Open of (a copy of) the table: a worksheet window
  const fs::path table = dir / "us_states.csv";
  fs::copy_file(Sample("us_states.csv"), table);
  const std::map<std::string, std::vector<std::string>> rows = CsvRows(table);
  ASSERT_EQ(rows.size(), 49u);
  std::vector<std::string> descending;
  for (const auto& r : rows)
    descending.push_back(r.first);
  std::reverse(descending.begin(), descending.end());
  // every row of the sheet against the file's row of its PID
  auto expectSortedRows = [&](HWND cells, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(CellText(cells, 0, 0), "PID") << "the header row stays";
    for (size_t i = 0; i < descending.size(); ++i) {
      ASSERT_EQ(CellText(cells, int(i) + 1, 0), descending[i]) << i;
      EXPECT_EQ(CellText(cells, int(i) + 1, 1), rows.at(descending[i])[1]) << i;
    }
    EXPECT_EQ(CellText(cells, int(descending.size()) + 1, 0), "");
  };
  CWksDoc* sheet = nullptr;
  // the layer's own data are a worksheet of the program's already
  const size_t sheetsBefore = windows.worksheets->Documents().size();
  {
    bool asked = false;
    ChooseFromMenu("File", 57601, {ChooseFile(table.string(), &asked)});
    ExpectNothingTold("open the table");
    EXPECT_TRUE(asked);
    ASSERT_EQ(windows.worksheets->Documents().size(), sheetsBefore + 1);
    sheet = dynamic_cast<CWksDoc*>(windows.worksheets->Documents().back());
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet, layer->GetLinkedWorksheet());
    EXPECT_EQ(frame->GetActiveDocument(), sheet);
    EXPECT_EQ(frame->GetShownMenuId(), 102u) << "the worksheet's menu";
  }

  // ---- Data > Sort... from the worksheet's own menu: every cell, the
  // first key descending
  {
    POSITION pos = sheet->GetFirstViewPosition();
    CView* sheetView = sheet->GetNextView(pos);
    ASSERT_NE(sheetView, nullptr);
    const WksRange all{-1, -1, -1, -1};
    g_wks.engine.wksClearSelection(sheetView->GetSafeHwnd());
    g_wks.engine.wksAddSelection(sheetView->GetSafeHwnd(), &all);
    bool shown = false;
    ChooseFromMenu("Data", 19108, {[&shown](CWnd* d) {
             auto* dlg = static_cast<CDialog*>(d);
             shown = dlg->GetDlgItem(107) != nullptr;
             dlg->CheckRadioButton(106, 107, 107);
             dlg->OnOK();
           }});
    ExpectNothingTold("sort");
    EXPECT_TRUE(shown);
    expectSortedRows(sheet->GetSheetWindow(), "sorted");
    EXPECT_TRUE(sheet->IsModified());
  }

  // ---- File > Save As: an .xlsx workbook; File > Close; File > Open of it
  {
    const fs::path book = dir / "states.xlsx";
    bool saveDialog = false;
    bool offersXlsx = false;
    AfxQueueModalAction([&](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(f, nullptr) << Caption(d);
      saveDialog = !f->m_bOpenFileDialog;
      for (const CString& t : f->GetNameFilters())
        offersXlsx |= t.Find("*.xlsx") != -1;
      f->SetFileNameText(book.c_str());
      f->Accept();
    });
    // the chosen type's options, when it has any: as they open
    AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDOK); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57604));
    AfxPumpMessages();
    AfxClearModalActions();
    ExpectNothingTold("save as xlsx");
    EXPECT_TRUE(saveDialog);
    EXPECT_TRUE(offersXlsx);
    ASSERT_TRUE(fs::exists(book));
    EXPECT_EQ(lxtest::ReadFile(book).substr(0, 2), "PK") << "a workbook";
    EXPECT_FALSE(sheet->IsModified());
    EXPECT_TRUE(states->GetPathName().IsEmpty()) << "the map is not saved by the worksheet's Save As";
    ChooseFromMenu("File", 57602);
    ExpectNothingTold("close the workbook");
    EXPECT_EQ(windows.worksheets->Documents().size(), sheetsBefore);
    ASSERT_EQ(windows.files->Documents().size(), 1u);
    ChooseFromMenu("File", 57601, {ChooseFile(book.string())});
    ExpectNothingTold("open the workbook");
    ASSERT_EQ(windows.worksheets->Documents().size(), sheetsBefore + 1);
    sheet = dynamic_cast<CWksDoc*>(windows.worksheets->Documents().back());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(frame->GetActiveDocument(), sheet);
    expectSortedRows(sheet->GetSheetWindow(), "reopened workbook");
    EXPECT_EQ(windows.files->Documents().size(), 1u) << "no map document was made";
    // numbers stay numbers
    EXPECT_EQ(CellText(sheet->GetSheetWindow(), 1, 2), rows.at(descending[0])[2]);
    // and closed again: File > Open in a worksheet window reads data files
    // into that worksheet, the maps are opened from a map window
    ChooseFromMenu("File", 57602);
    ExpectNothingTold("close the workbook again");
    EXPECT_EQ(windows.worksheets->Documents().size(), sheetsBefore);
  }

  // ---- File > New, the sample terrain through Load Data, a pin map on its
  // X and Y, Map > Contour Map through its sheets with their defaults
  ChooseFromMenu("File", 57600);
  ExpectNothingTold("new map");
  ASSERT_EQ(windows.files->Documents().size(), 2u);
  TakeActiveMap();
  CPlotDoc* const terrain = doc;
  ASSERT_NE(terrain, states);
  ChooseFromMenu("File", 1002, {ChooseFile(Sample("terrain.dat")), [](CWnd* d) { Command(d, IDOK); }});
  ExpectNothingTold("load the terrain");
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  ChooseFromMenu("Map", 1087, {[](CWnd* d) {
           auto* pin = dynamic_cast<CPropertySheet*>(d);
           ASSERT_NE(pin, nullptr) << Caption(d);
           ChooseColumn(pin->GetPage(0), 107, "X");
           ChooseColumn(pin->GetPage(0), 108, "Y");
           PressOK(d);
         }});
  ExpectNothingTold("pin map");
  ASSERT_EQ(CountPoints(), 2000);
  const CPicture pins = ViewPicture();
  {
    std::string firstTab, method;
    int activePage = -1;
    std::vector<double> offered;
    double dataMin = 0, dataMax = 0;
    ChooseFromMenu("Map", 1093, {[&](CWnd* d) {
             auto* contour = dynamic_cast<CContourMapSheet*>(d);
             ASSERT_NE(contour, nullptr) << Caption(d);
             if (CTabCtrl* tabs = contour->GetTabControl(); tabs && tabs->GetItemCount() > 0)
               firstTab = static_cast<const char*>(tabs->GetItemText(0));
             activePage = contour->GetActiveIndex();
             ChooseColumn(contour->GetActivePage(), 100, "Z");
             const ContourMapData& r = *contour->GetEditCopy();
             dataMin = r.source.dataLimits[4];
             dataMax = r.source.dataLimits[5];
             for (int i = 0; i < r.levels.GetCount(); ++i)
               offered.push_back(r.levels[i].value);
             contour->SetActivePage(&contour->GetGridPage());
             auto* methods = static_cast<CComboBox*>(contour->GetGridPage().GetDlgItem(2147));
             CString text;
             if (methods->GetCurSel() >= 0)
               methods->GetLBText(methods->GetCurSel(), text);
             method = static_cast<const char*>(text);
             // the bands filled and drawn over the pins, to be seen
             CContourLevelsPage& levelsPage = contour->GetLevelsPage();
             contour->SetActivePage(&levelsPage);
             levelsPage.CheckDlgButton(1009, 1);  // "&Fill Contours"
             Command(&levelsPage, 1009);
             CContourOptionsPage& options = contour->GetOptionsPage();
             contour->SetActivePage(&options);
             options.CheckDlgButton(1107, 1);  // "&Draw contours on top of the layer"
             Command(&options, 1107);
             PressOK(d);
           }});
    ExpectNothingTold("contour map");
    EXPECT_EQ(firstTab, "Data");
    EXPECT_EQ(activePage, 0);
    EXPECT_EQ(method, "Kriging") << "the method the settings hold";
    ASSERT_GE(offered.size(), 2u);
    ASSERT_LT(dataMin, dataMax);
    const double slack = (dataMax - dataMin) / 50;
    for (size_t i = 0; i < offered.size(); ++i) {
      EXPECT_GE(offered[i], dataMin - slack) << i;
      EXPECT_LE(offered[i], dataMax + slack) << i;
    }
    ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
    auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->source.method, GRID_METHOD_KRIGING);
    EXPECT_EQ(rec->source.dataCount, 2000);
    const grd::CGrid& grid = rec->source.grid;
    ASSERT_GE(rec->levels.GetCount(), 2);
    const double margin = (grid.GetZMax() - grid.GetZMin()) / 50;
    for (int i = 0; i < rec->levels.GetCount(); ++i) {
      EXPECT_GE(rec->levels[i].value, grid.GetZMin() - margin) << i;
      EXPECT_LE(rec->levels[i].value, grid.GetZMax() + margin) << i;
    }
    // the bands in the window: the spectrum's blue and red where the pins
    // alone showed none
    const CPicture bands = ViewPicture();
    auto hues = [](const CPicture& p) {
      std::pair<int, int> blueRed{0, 0};
      for (uint32_t c : p.pixels) {
        const int r = (c >> 16) & 0xFF, b = c & 0xFF;
        blueRed.first += b > r + 100;
        blueRed.second += r > b + 100;
      }
      return blueRed;
    };
    const auto was = hues(pins), now = hues(bands);
    EXPECT_GT(now.first, was.first + bands.width * bands.height / 50);
    EXPECT_GT(now.second, was.second + bands.width * bands.height / 50);
  }

  // ---- Back on the states' window: File > Export to a PNG file holds
  // the legend's pie samples
  Activate(states);
  TakeActiveMap();
  ASSERT_EQ(Legend(), legend);
  {
    const fs::path png = dir / "states.png";
    ChooseFromMenu("File", 1001, {ChooseFile(png.string())});
    ExpectNothingTold("export");
    ASSERT_TRUE(fs::exists(png));
    CPicture picture;
    ASSERT_TRUE(LoadPicture(png.c_str(), picture));
    const RECT area = doc->m_mapFrame.bounds;
    const RECT b = legend->m_bounds;
    auto px = [&](LONG x) { return static_cast<int>((x - area.left) * double(picture.width) / (area.right - area.left)); };
    auto py = [&](LONG y) { return static_cast<int>((y - area.top) * double(picture.height) / (area.bottom - area.top)); };
    std::map<uint32_t, int> inLegend;
    for (int y = std::max(0, std::min(py(b.top), py(b.bottom))); y < std::min(picture.height, std::max(py(b.top), py(b.bottom))); ++y)
      for (int x = std::max(0, px(b.left)); x < std::min(picture.width, px(b.right)); ++x)
        ++inLegend[picture.At(x, y) & 0xFFFFFF];
    for (COLORREF fill : PieFills())
      EXPECT_TRUE(Shows(inLegend, fill, 4)) << std::hex << fill;
  }

  // ---- File > Print to the PDF printer, Truncate at 100 %: the sheet
  // shows the map and its legend where the window shows them on the page
  if (const std::string pdftoppm = SystemTool("pdftoppm"); pdftoppm.empty()) {
    // Without pdftoppm (poppler-utils) the printed file cannot be looked
    // at; the README's set-up installs it.
    std::printf("pdftoppm is not installed: the printed page is not checked\n");
  } else {
    const fs::path pdf = dir / "printed.pdf";
    ChooseFromMenu("File", ID_FILE_PRINT,
           {[](CWnd* d) {
              auto* dlg = dynamic_cast<CLoxmerePrintDialog*>(d);
              ASSERT_NE(dlg, nullptr) << Caption(d);
              ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
              dlg->CheckRadioButton(3740, 3743, 3740);  // Truncate
              Command(d, 3740);
              d->SetDlgItemText(3736, "100");
              Command(d, IDOK);
            },
            ChooseFile(pdf.string())});
    ExpectNothingTold("print");
    ASSERT_TRUE(fs::exists(pdf));
    const std::string png = (dir / "printed").string();
    ASSERT_EQ(std::system((pdftoppm + " -r 100 -png -singlefile '" + pdf.string() + "' '" + png + "'").c_str()), 0);
    CPicture printed;
    ASSERT_TRUE(LoadPicture((png + ".png").c_str(), printed));
    const RECT& page = doc->m_pageRect;
    RECT content = layer->GetExtent();
    const RECT b = legend->m_bounds;
    content = RECT{std::min(content.left, b.left), std::min(content.top, b.top), std::max(content.right, b.right),
                   std::max(content.bottom, b.bottom)};
    const double pcx = (page.left + page.right) / 2.0, pcy = (page.top + page.bottom) / 2.0;
    const double inch = g_logPerInch;
    const RECT ink = InkBox(printed);
    ASSERT_LT(ink.left, ink.right);
    const double scx = printed.width / 2.0, scy = printed.height / 2.0;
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
    EXPECT_GT(ink.left, 10);
    EXPECT_GT(ink.top, 10);
  }

  // ---- File > Save As each map; File > Close; File > Open: the same
  // picture (the whole page, as a map opens)
  CPicture saved, reopened;
  auto saveCloseReopen = [&](const fs::path& map) {
    SCOPED_TRACE(map.filename().string());
    ChooseFromMenu("View", 1022);
    ExpectNothingTold("view the page again");
    saved = ViewPicture();
    CDocument* const was = doc;
    ChooseFromMenu("File", 57604, {ChooseFile(map.string())});
    ExpectNothingTold("save the map");
    ASSERT_TRUE(fs::exists(map));
    EXPECT_FALSE(was->IsModified());
    EXPECT_EQ(fs::path(static_cast<const char*>(was->GetPathName())), map);
    const size_t maps = windows.files->Documents().size();
    ChooseFromMenu("File", 57602);
    ExpectNothingTold("close the map");
    ASSERT_EQ(windows.files->Documents().size(), maps - 1);
    doc = nullptr;
    view = nullptr;
    layer = nullptr;
    // from the other map's window, which is active now
    ASSERT_NE(dynamic_cast<CPlotDoc*>(frame->GetActiveDocument()), nullptr);
    ChooseFromMenu("File", 57601, {ChooseFile(map.string())});
    ExpectNothingTold("open the map");
    ASSERT_EQ(windows.files->Documents().size(), maps);
    TakeActiveMap();
    EXPECT_EQ(fs::path(static_cast<const char*>(doc->GetPathName())), map);
    reopened = ViewPicture();
    SavePicture((lxtest::TestOutputDir() + "/new_user_road_" + map.stem().string() + ".png").c_str(), reopened);
    EXPECT_TRUE(lxtest::PicturesMatch(reopened, saved, 16, map.stem().string(), saved.width * saved.height / 500));
  };
  saveCloseReopen(dir / "states.vkm");
  if (HasFatalFailure())
    return;
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
  ASSERT_NE(Legend(), nullptr);
  EXPECT_EQ(Legend()->m_mapType, MAP_PIE);
  EXPECT_EQ(LegendTexts(), MapTypeTexts());
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(Areas().size(), 49u);
  EXPECT_EQ(PieFills().size(), 2u);

  // and the terrain's contour map
  Activate(terrain);
  TakeActiveMap();
  const auto* contour = dynamic_cast<const ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(contour, nullptr);
  std::vector<double> levels;
  for (int i = 0; i < contour->levels.GetCount(); ++i)
    levels.push_back(contour->levels[i].value);
  saveCloseReopen(dir / "terrain.vkm");
  if (HasFatalFailure())
    return;
  ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  contour = dynamic_cast<const ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(contour, nullptr);
  std::vector<double> again;
  for (int i = 0; i < contour->levels.GetCount(); ++i)
    again.push_back(contour->levels[i].value);
  EXPECT_EQ(again, levels);
  EXPECT_EQ(CountPoints(), 2000);
}

}  // namespace
