// The vector and prism maps in the program's real windows, off screen: the
// sample states imported and linked, the maps made from the Map menu; the
// spectrum chosen with the vector sheet's "Spectrum..." button colouring the
// arrows in the window and remembered for the next map; the vector grid left
// alone when an unrelated column of the worksheet is edited; a prism class
// colour remembered for the next map.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/ListBoxDraw.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/LinkCommands.h"
#include "maps/GridDriver.h"
#include "maps/PrismClassesDlg.h"
#include "maps/PrismMap.h"
#include "maps/PrismMapSheet.h"
#include "maps/SymbolMap.h"
#include "maps/SymbolMapSheet.h"
#include "maps/TerritoryList.h"
#include "maps/TerritoryClassesDlg.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryList.h"
#include "maps/TerritoryManager.h"
#include "maps/TerritoryMapSheet.h"
#include "maps/TerritoryTool.h"
#include "maps/VectorMap.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "mapsheets/VectorMapSheet.h"
#include "mapview/PlotView.h"
#include "screenshot/Picture.h"
#include "shell/DefaultSettings.h"
#include "shell/FileNameEdit.h"
#include "testmain/TestInput.h"
#include "thematic/ColorMapButton.h"
#include "thematic/ColorSpectrumTable.h"
#include "thematic/CustomColorMapDlg.h"
#include "thematic/GridMapRecords.h"
#include "thematic/LightDirCtl.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"
#include "thematic/SpectrumDialogs.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;
constexpr int kArea = 2;   // "Area (sq km)"
constexpr int kFarms = 6;  // "Farms"

CWnd* Page(CWnd* d, int i)
{
  static_cast<CPropertySheet*>(d)->SetActivePage(i);
  return static_cast<CPropertySheet*>(d)->GetPage(i);
}
POINT Centre(CWnd* w)
{
  RECT r{};
  w->GetClientRect(&r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
bool SameNodes(const ColorMap& a, const ColorMap& b)
{
  if (a.GetCount() != b.GetCount() || !a.GetNodes() || !b.GetNodes())
    return false;
  for (int i = 0; i < a.GetCount(); ++i)
    if (a.GetNodes()[i].position != b.GetNodes()[i].position ||
        (a.GetNodes()[i].color & 0xFFFFFF) != (b.GetNodes()[i].color & 0xFFFFFF))
      return false;
  return true;
}

long g_now = 0;
long AdvancingClock() { return g_now += 200; }
std::vector<std::string> g_shown;
std::string g_abortAt;  // the gauge text whose Esc aborts ("" none)
bool PollGauge()
{
  CMapStatusBar* bar = GetMapStatusBar();
  const std::string text = bar ? static_cast<const char*>(bar->GetPaneText(0)) : "";
  if (!text.empty() && (g_shown.empty() || g_shown.back() != text))
    g_shown.push_back(text);
  return !g_abortAt.empty() && text == g_abortAt;
}

int g_griddings = 0;
bool CountedGridding(PlotLayer* layer, VectorMapData* record)
{
  ++g_griddings;
  return GridVectorMapFromLayer(layer, record);
}

class VectorPrismTerritory : public lxtest::ProgramFixture {
 protected:
  // The worksheet engine and its readers from the program's folder; the
  // program's settings file, which names the settings remembered.
  void BeforeStart() override
  {
    VKSetProgramFolder(LX_PROGRAM_DIR);
    std::filesystem::copy_file(std::filesystem::path(LX_SOURCE_DIR) / "loxmere/resources/data/map.set",
                               programDir / "map.set", std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    ASSERT_TRUE(InitImportLibrary());
    lxtest::ImportSampleStates(doc, view, &layer);
    if (HasFatalFailure())
      return;
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
    // Vectors gridded quickly: inverse distance on a small grid.
    SetDefSetInt(DS_gdMethod, GRID_METHOD_INVERSE_DISTANCE);
    SetDefSetInt(DS_gdNcol, 40);
    SetDefSetInt(DS_gdNrow, 40);
    const RECT& page = doc->m_pageRect;
    view->ZoomToRect(page.left, page.top, page.right, page.bottom, false, false, nullptr, nullptr);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (oldClock) {
      SetGaugeClock(oldClock);
      SetInterruptPoll(oldPoll);
    }
    g_abortAt.clear();
    SetVectorGriddingHook(nullptr);
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    SetProgramFolderForLoader(nullptr);
    ProgramFixture::TearDown();
    VKSetProgramFolder(nullptr);
  }
  // A map command chosen from the Map menu with the dialog's steps.
  void MapCommand(UINT id, AfxModalAction dialog)
  {
    AfxQueueModalAction(std::move(dialog));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  }
  // The vector sheet's Data page on "Area (sq km)" and the options page's
  // frequencies and colour method.
  static CWnd* VectorOnArea(CWnd* d, int colourMethod)
  {
    CWnd* data = Page(d, 0);
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(kArea);
    Command(data, 100, CBN_SELCHANGE);
    CWnd* grid = Page(d, 1);
    auto* method = static_cast<CComboBox*>(grid->GetDlgItem(2147));
    method->SetCurSel(GRID_METHOD_INVERSE_DISTANCE);
    Command(grid, 2147, CBN_SELCHANGE);
    grid->SetDlgItemText(2139, "40");
    grid->SetDlgItemText(2144, "40");
    CWnd* options = Page(d, 2);
    options->SetDlgItemText(3662, "3");
    options->SetDlgItemText(3663, "3");
    static_cast<CComboBox*>(options->GetDlgItem(3637))->SetCurSel(colourMethod);
    Command(options, 3637, CBN_SELCHANGE);
    return options;
  }
  // The window's picture as the user sees it.
  CPicture Shot()
  {
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    view->UpdateWindow();
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(view, shot));
    return shot;
  }
  // A named spectrum whose middle differs from the default blue to red.
  int OtherSpectrum() const
  {
    ColorMap standard;
    standard.SetTwoColors(0xFF0000, 0x0000FF);
    for (int i = 0; i < g_colorSpectra.GetSize(); ++i) {
      const ColorMap& s = g_colorSpectra.GetSpectrum(i);
      if (s.GetCount() >= 3 && s.GetColor(0.5) != standard.GetColor(0.5) && s.GetColor(0.0) != standard.GetColor(0.0))
        return i;
    }
    return -1;
  }
  void EditCell(int row, int column, double value)
  {
    LXWksDoc* worksheet = layer->GetLinkedWorksheet();
    CMDIChildWnd* sheetFrame = windows.worksheets->GetDocumentFrame(worksheet);
    if (!sheetFrame) {
      ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1003));  // WorkSheet
      AfxPumpMessages();
      sheetFrame = windows.worksheets->GetDocumentFrame(worksheet);
    }
    ASSERT_NE(sheetFrame, nullptr);
    CView* sheetView = sheetFrame->GetActiveView();
    ASSERT_TRUE(sheetView && sheetView->IsKindOf(RUNTIME_CLASS(CLinkedWksView)));
    ASSERT_TRUE(g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), row, column));
    ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), row, column, &value, WKS_NUMBER));
    int32_t success = 1;
    static_cast<CLinkedWksView*>(sheetView)->OnEngineNotify(WKSN_END_ENTRY, &success);
    AfxPumpMessages();
  }
  // Edit > Undo.
  void Undo()
  {
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
    AfxPumpMessages();
  }
  int RowOf(const char* id)
  {
    char text[16];
    std::snprintf(text, sizeof text, "%s", id);
    return FindWorksheetRowByID(text, -1, 0, layer->GetLinkedWorksheet(), 0, -1);
  }

  // The gauges shown from now on, with Esc pressed in the one of that
  // text.
  void WatchGauges(const std::string& abortAt)
  {
    oldClock = SetGaugeClock(AdvancingClock);
    oldPoll = SetInterruptPoll(PollGauge);
    g_shown.clear();
    g_abortAt = abortAt;
  }
  bool Shown(const std::string& text) const
  {
    for (const std::string& s : g_shown)
      if (s == text)
        return true;
    return false;
  }
  // Prism Map... with its Data page's height variable and OK.
  void PrismOnArea()
  {
    MapCommand(1086, [&](CWnd* d) {
      static_cast<CPrismMapSheet*>(d)->GetEditCopy()->variable.column = kArea;
      Command(d, IDOK, BN_CLICKED);
    });
  }
  // The boundary objects of the layer with a prism (a value below DBL_MAX).
  int Prisms() const
  {
    int n = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsBoundaryObject() && o->ValueRef() && *o->ValueRef() < 1e300)
        ++n;
    }
    return n;
  }

  // The bitmaps of the layer.
  std::vector<DisplayObject*> Bitmaps() const
  {
    std::vector<DisplayObject*> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_BITMAP)
        out.push_back(o);
    }
    return out;
  }
  // Edit > Select All, Image > Blended Boundary Bitmap... from the selected
  // states (kept), a small true-colour bitmap.
  void BlendSelectedStates()
  {
    frame->SendMessage(WM_COMMAND, 1013);
    AfxPumpMessages();
    AfxQueueModalAction([](CWnd* d) {
      d->CheckDlgButton(104, 0);
      d->CheckDlgButton(108, 0);
      d->SetDlgItemText(105, "300");
      d->SetDlgItemText(106, "200");
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Image", 1140));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  }

  // Map > Legend..., OK in the legend dialog and a click below the states.
  void MakeLegend()
  {
    const RECT e = layer->GetExtent();
    const RECT& page = doc->m_pageRect;
    POINT at{page.left + (page.right - page.left) / 4, (e.bottom + page.bottom) / 2};
    view->LogicalToDevice(&at, 1);
    AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
    AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1197));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
  }
  // The objects of the layer's legend other than texts.
  std::vector<DisplayObject*> LegendShapes() const
  {
    std::vector<DisplayObject*> out;
    auto* legend = dynamic_cast<DL_Legend*>(layer->m_pLegend);
    if (!legend || !legend->m_pItems)
      return out;
    for (POSITION pos = legend->m_pItems->GetHeadPosition(); pos;) {
      DisplayObject* o = legend->m_pItems->GetNextObject(pos);
      if (o->m_kind != DOK_TEXT)
        out.push_back(o);
    }
    return out;
  }

  PlotLayer* layer = nullptr;
  GaugeClock oldClock = nullptr;
  InterruptPoll oldPoll = nullptr;
};

// A spectrum chosen from the drop-down of the options page's "Spectrum..."
// button with a line/fill interpolated colour method: the arrows in the
// window take its colours, OK saves it as "Vector.clr", and the next vector
// map starts from it.
TEST_F(VectorPrismTerritory, ASpectrumChosenWithTheSpectrumButtonColoursTheVectorsAndIsRemembered)
{
  const int chosen = OtherSpectrum();
  ASSERT_GE(chosen, 0) << "no named spectrum to choose";
  const ColorMap& named = g_colorSpectra.GetSpectrum(chosen);
  bool enabled = false;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_BOTH_SPECTRUM);
    CWnd* button = options->GetDlgItem(3640);
    ASSERT_NE(button, nullptr);
    enabled = button->IsWindowEnabled() != FALSE;
    AfxQueueModalAction([chosen](CWnd* popup) {
      static_cast<CColorMapPopupDlg*>(popup)->GetTableCtl()->ClickItem(chosen);
    });
    lxtest::Click(button, Centre(button));
    AfxPumpMessages();
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_TRUE(enabled);
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(SameNodes(rec->classes.classColors, named));
  // The spectrum spans the magnitudes.
  EXPECT_EQ(rec->classes.classColors.dataMin, rec->scaleValue1);
  EXPECT_EQ(rec->classes.classColors.dataMax, rec->scaleValue2);

  // The colours of the arrows as the map gives them, found in the window.
  std::vector<VectorNode> nodes;
  ASSERT_TRUE(CollectVectorNodes(*rec, &nodes));
  ASSERT_GT(nodes.size(), 20u);
  std::set<uint32_t> expected;
  for (const VectorNode& n : nodes) {
    const COLORREF c = VectorColourOfMagnitude(*rec, n.magnitude);
    expected.insert((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  }
  const CPicture shot = Shot();
  int painted = 0;
  std::set<uint32_t> seen;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t v = shot.At(x, y) & 0xFFFFFF;
      if (expected.count(v)) {
        ++painted;
        seen.insert(v);
      }
    }
  EXPECT_GT(painted, 100);
  EXPECT_GE(seen.size(), 3u) << "the arrows show several colours of the chosen spectrum";
  // Not the colours of the default spectrum: its middle is not among them
  // unless the chosen one has it too.
  ColorMap standard;
  standard.InitTwoColor(0xFF0000, 0x0000FF, rec->scaleValue1, rec->scaleValue2);
  int standardPixels = 0;
  std::set<uint32_t> standardColours;
  for (const VectorNode& n : nodes) {
    const COLORREF c = standard.GetColorForValue(n.magnitude);
    standardColours.insert((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  }
  for (uint32_t c : standardColours)
    if (!expected.count(c))
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
          standardPixels += (shot.At(x, y) & 0xFFFFFF) == c;
  EXPECT_LT(standardPixels, painted / 10);

  // The next vector map starts from the remembered spectrum.
  CString remembered;
  EXPECT_TRUE(GetDefSetString(DS_vecClrFile, "", remembered));
  EXPECT_NE(std::string(static_cast<const char*>(remembered)).find("Vector.clr"), std::string::npos);
  Undo();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  bool startsFromIt = false, buttonShowsIt = false;
  MapCommand(1094, [&](CWnd* d) {
    auto* sheet = static_cast<CVectorMapSheet*>(d);
    startsFromIt = SameNodes(sheet->Edit()->classes.classColors, named);
    CWnd* options = Page(d, 2);
    auto* button = dynamic_cast<CColorMapButton*>(options->GetDlgItem(3640));
    buttonShowsIt = button && SameNodes(button->GetSpectrum(), named);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_TRUE(startsFromIt);
  EXPECT_TRUE(buttonShowsIt);
}

// A click on the Color heading of the "Vector Color Classes" table opens
// the spectrum dialog; its spectrum colours the classes and reaches the map.
TEST_F(VectorPrismTerritory, TheColorHeadingOfTheVectorClassesEditsTheirSpectrum)
{
  const int chosen = OtherSpectrum();
  ASSERT_GE(chosen, 0) << "no named spectrum to choose";
  const ColorMap& named = g_colorSpectra.GetSpectrum(chosen);
  bool opened = false;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_BOTH_CLASS);
    AfxQueueModalAction([&](CWnd* classes) {
      auto* table = reinterpret_cast<vkc::CTableCtl*>(classes->GetDlgItem(2350));
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->GetColumnHeading(4), "Color");
      AfxQueueModalAction([&](CWnd* spectrum) {
        opened = true;
        CWnd* button = spectrum->GetDlgItem(100);
        ASSERT_NE(button, nullptr);
        AfxQueueModalAction([chosen](CWnd* popup) {
          static_cast<CColorMapPopupDlg*>(popup)->GetTableCtl()->ClickItem(chosen);
        });
        lxtest::Click(button, Centre(button));
        AfxPumpMessages();
        Command(spectrum, IDOK, BN_CLICKED);
      });
      table->NotifyClick(-1, 4, 0);
      Command(classes, IDOK, BN_CLICKED);
    });
    Command(options, 2356, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_TRUE(opened);
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(SameNodes(rec->classes.classColors, named));
  // A new map has the remembered number of classes (five by default).
  ASSERT_EQ(rec->classes.numClasses, 5);
  // The first class takes the spectrum's first colour, the last its last.
  EXPECT_EQ(static_cast<COLORREF>(rec->classes.classes[0].reserved) & 0xFFFFFF, named.GetColor(0.0) & 0xFFFFFF);
  EXPECT_EQ(static_cast<COLORREF>(rec->classes.classes[rec->classes.numClasses - 1].reserved) & 0xFFFFFF,
            named.GetColor(1.0) & 0xFFFFFF);
}

// An edit in the worksheet window of a column the vector map does not use
// leaves its grids alone; an edit of its data column grids anew.
TEST_F(VectorPrismTerritory, AnEditOfAnUnrelatedColumnLeavesTheVectorGridAlone)
{
  SetVectorGriddingHook(CountedGridding);
  MapCommand(1094, [&](CWnd* d) {
    VectorOnArea(d, VECCOLOR_UNIFORM);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->grid2.HasNodes());
  const int row = RowOf("TX");
  ASSERT_GE(row, 0);
  g_griddings = 0;
  EditCell(row, kFarms, 900000);
  EXPECT_EQ(g_griddings, 0) << "Farms is not the map's column";
  EXPECT_EQ(layer->GetMapTypeData(), rec) << "the record stays";
  EditCell(row, kArea, 2000000);
  EXPECT_EQ(g_griddings, 1) << "Area is";
  EXPECT_NE(layer->GetMapTypeData(), rec);
}

// A class colour chosen in the prism map's "Color Classes" dialog is the
// first class's colour of the next prism map.
TEST_F(VectorPrismTerritory, APrismClassColourIsRemembered)
{
  const COLORREF picked = RGB(12, 140, 61);
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(0);  // colour classes
    Command(&light, 112, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* c) {
      auto* classes = static_cast<CPrismClassesDlg*>(c);
      vkc::CTableCtl* table = classes->GetClassTable();
      ASSERT_NE(table, nullptr);
      AfxQueueModalAction([picked](CWnd* colour) {
        static_cast<CColorDialog*>(colour)->SetCurrentColor(picked);
        static_cast<CColorDialog*>(colour)->EndDialog(IDOK);
      });
      table->NotifyClick(0, 4, 0);
      Command(c, IDOK, BN_CLICKED);
    });
    Command(&light, 114, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_GE(rec->colorClasses.numClasses, 1);
  ASSERT_EQ(static_cast<COLORREF>(rec->colorClasses.classes[0].reserved) & 0xFFFFFF, picked);
  Undo();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  COLORREF first = 0;
  MapCommand(1086, [&](CWnd* d) {
    const PrismMapData* edit = static_cast<CPrismMapSheet*>(d)->GetEditCopy();
    if (edit->colorClasses.classes && edit->colorClasses.numClasses > 0)
      first = static_cast<COLORREF>(edit->colorClasses.classes[0].reserved) & 0xFFFFFF;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(first, picked);
}

// A class limit typed in the "Color Classes" dialog makes the classes user
// defined; the next prism map starts from the same limits.
TEST_F(VectorPrismTerritory, APrismClassLimitTypedInTheClassesDialogIsRemembered)
{
  double typed = 0;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(0);  // colour classes
    Command(&light, 112, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* c) {
      vkc::CTableCtl* table = static_cast<CPrismClassesDlg*>(c)->GetClassTable();
      const double low = std::atof(table->GetCellText(0, 0).c_str());
      const double high = std::atof(table->GetCellText(1, 1).c_str());
      EXPECT_LT(low, high) << "the first two classes hold a range";
      typed = std::floor((low + high) / 2) + 0.25;
      AfxQueueModalAction([&](CWnd* value) {
        value->SetDlgItemText(100, lxwin::CrtFormat("%.14lG", typed).c_str());
        Command(value, IDOK, BN_CLICKED);
      });
      table->NotifyClick(0, 1, 0);  // "<Maximum"
      EXPECT_EQ(static_cast<CComboBox*>(c->GetDlgItem(106))->GetCurSel(), 2) << "User Defined";
      Command(c, IDOK, BN_CLICKED);
    });
    Command(&light, 114, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_GE(rec->colorClasses.numClasses, 2);
  ASSERT_EQ(rec->colorClasses.classMethod, 2);
  ASSERT_EQ(rec->colorClasses.classes[0].max, typed);
  Undo();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  double first = 0;
  int method = -1;
  MapCommand(1086, [&](CWnd* d) {
    const PrismMapData* edit = static_cast<CPrismMapSheet*>(d)->GetEditCopy();
    method = edit->colorClasses.classMethod;
    if (edit->colorClasses.classes && edit->colorClasses.numClasses > 0) first = edit->colorClasses.classes[0].max;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(method, 2);
  EXPECT_EQ(first, typed);
}

// The Light and Material page: the height colour button is open only for
// interpolated height colours, the edge colour button only for edges in a
// colour of their own; what they are given is the new map's.
TEST_F(VectorPrismTerritory, TheLightPagesButtonsGiveTheHeightColoursAndTheEdgeColour)
{
  const int chosen = OtherSpectrum();
  ASSERT_GE(chosen, 0) << "no named spectrum to choose";
  const ColorMap& named = g_colorSpectra.GetSpectrum(chosen);
  const COLORREF edge = RGB(200, 30, 90);
  std::vector<bool> spectrumOpen, edgeOpen;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    s->GetEditCopy()->variable.column = kArea;
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    CWnd* spectrum = light.GetDlgItem(116);
    CWnd* colour = light.GetDlgItem(121);
    ASSERT_NE(dynamic_cast<CColorMapButton*>(spectrum), nullptr);
    ASSERT_NE(dynamic_cast<vkc::CColorButton*>(colour), nullptr);
    for (int method : {0, 2}) {
      static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(method);
      Command(&light, 112, CBN_SELCHANGE);
      spectrumOpen.push_back(spectrum->IsWindowEnabled() != FALSE);
    }
    AfxQueueModalAction([chosen](CWnd* popup) {
      static_cast<CColorMapPopupDlg*>(popup)->GetTableCtl()->ClickItem(chosen);
    });
    lxtest::Click(spectrum, Centre(spectrum));
    AfxPumpMessages();
    for (int check : {0, 1}) {
      light.CheckDlgButton(123, check);
      Command(&light, 123, BN_CLICKED);
      edgeOpen.push_back(colour->IsWindowEnabled() != FALSE);
    }
    static_cast<vkc::CColorButton*>(colour)->SetColor(edge);
    NMHDR changed{colour->GetSafeHwnd(), 121, vkc::DBN_CHANGED};
    light.SendMessage(WM_NOTIFY, 121, reinterpret_cast<LPARAM>(&changed));
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(spectrumOpen, (std::vector<bool>{false, true}));
  EXPECT_EQ(edgeOpen, (std::vector<bool>{false, true}));
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->colorMethod, 2);
  EXPECT_TRUE(SameNodes(rec->heightColors, named));
  EXPECT_EQ(rec->edgeColor & 0xFFFFFF, edge);
}

// "Custom..." under the height colours' spectrum button: the custom
// spectrum dialog edits a node, adds the spectrum to the named spectra under
// the user's name and, answered Yes, keeps the table in ColorSpectrum.ini;
// the new map takes the edited spectrum.
TEST_F(VectorPrismTerritory, ACustomSpectrumAddedToTheListIsKeptAndGivesTheHeightColours)
{
  const int before = g_colorSpectra.GetSize();
  const COLORREF picked = RGB(100, 110, 120);
  std::vector<std::string> asked;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    s->GetEditCopy()->variable.column = kArea;
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(2);  // interpolated height colours
    Command(&light, 112, CBN_SELCHANGE);
    CWnd* spectrum = light.GetDlgItem(116);
    AfxQueueModalAction([](CWnd* popup) { Command(popup, IDC_SP_CUSTOM, BN_CLICKED); });
    AfxQueueModalAction([&](CWnd* custom) {
      auto* dlg = dynamic_cast<CCustomColorMapDlg*>(custom);
      ASSERT_NE(dlg, nullptr);
      dlg->OnColorChosen(picked);  // the first node
      custom->SetDlgItemText(IDC_CS_NAME, "Heights of mine");
      Command(custom, IDC_CS_ADD, BN_CLICKED);
      ui.answer = 1;  // Yes: the changes are permanent
      ui.onDialog = nullptr;
      Command(custom, IDOK, BN_CLICKED);
    });
    lxtest::Click(spectrum, Centre(spectrum));
    AfxPumpMessages();
    for (const auto& call : ui.dialogs) asked.push_back(call.text);
    Command(d, IDOK, BN_CLICKED);
  });
  // the new entry at the end (after "Unknown" when the opening spectrum was
  // not in the list)
  ASSERT_GT(g_colorSpectra.GetSize(), before);
  const int mine = g_colorSpectra.GetSize() - 1;
  EXPECT_STREQ(g_colorSpectra.GetNamePtr(mine), "Heights of mine");
  EXPECT_EQ(g_colorSpectra.GetSpectrum(mine).GetNodes()[0].color, picked);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "Make color spectrum table changes permanent?");
  // the user's own copy (in this test's folder)
  const std::filesystem::path iniPath(static_cast<const char*>(g_colorSpectrumIniPath));
  EXPECT_EQ(iniPath.string().rfind(dir.string(), 0), 0u) << iniPath;
  std::ifstream ini(iniPath);
  const std::string kept((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(kept.find("Heights of mine"), std::string::npos);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->colorMethod, 2);
  EXPECT_EQ(rec->heightColors.GetNodes()[0].color, picked);
}

// The sun of the Light and Material page: a drag on the disc sets the two
// angle edits as it goes; a press beyond the rim lays the sun on the disc's
// plane; the angles the page shows are the new map's.
TEST_F(VectorPrismTerritory, DraggingTheSunSetsTheLightAnglesOfTheMap)
{
  std::vector<std::pair<std::string, std::string>> shown;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    s->GetEditCopy()->variable.column = kArea;
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    CWnd* sun = light.GetDlgItem(108);
    ASSERT_NE(dynamic_cast<CLightDirCtl*>(sun), nullptr);
    sun->UpdateWindow();
    RECT r{};
    sun->GetClientRect(&r);
    const POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const int reach = std::min(r.right - r.left, r.bottom - r.top) / 2;
    auto edits = [&] {
      char h[32] = {0}, v[32] = {0};
      light.GetDlgItemText(104, h, 32);
      light.GetDlgItemText(106, v, 32);
      shown.emplace_back(h, v);
    };
    // the centre: straight above the disc
    lxtest::Click(sun, c);
    edits();
    // beyond the rim, straight above the centre on the screen: bearing 90,
    // height 0
    lxtest::Drag(sun, c, POINT{c.x, c.y - reach * 95 / 100});
    edits();
    // beyond the rim to the left
    lxtest::Click(sun, POINT{c.x - reach * 95 / 100, c.y});
    edits();
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"0", "90"}));
  EXPECT_EQ(shown[1], (std::pair<std::string, std::string>{"90", "0"}));
  EXPECT_EQ(shown[2], (std::pair<std::string, std::string>{"180", "0"}));
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_DOUBLE_EQ(rec->horzLight, 180);
  EXPECT_DOUBLE_EQ(rec->vertLight, 0);
}

// The spin arrows of the prism pages: heights and the vector offset in
// hundredths of an inch up to 10 inches, the XY scale by 5 within 50..100,
// the light angles by 5, wrapping at their ends.
TEST_F(VectorPrismTerritory, ThePrismPagesSpinsStepWithinTheirRanges)
{
  struct Seen {
    int page, spin;
    double min, max, step;
  };
  std::vector<Seen> seen;
  std::string scaleAfter, vertAfter;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPropertyPage* pages[2] = {&s->GetOptionsPage(), &s->GetLightPage()};
    for (CPropertyPage* p : pages) s->SetActivePage(p);
    const std::pair<int, int> spins[] = {{0, 104}, {0, 105}, {0, 130}, {0, 124}, {1, 105}, {1, 107}};
    for (const auto& [page, id] : spins) {
      auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(pages[page]->GetDlgItem(id));
      ASSERT_NE(spin, nullptr) << id;
      seen.push_back({page, id, spin->GetMinimum(), spin->GetMaximum(), spin->GetStep()});
    }
    pages[0]->SetDlgItemText(123, "100");
    dynamic_cast<vkc::CSpinDoubleCtrl*>(pages[0]->GetDlgItem(124))->Step(-1);
    char text[32] = {0};
    pages[0]->GetDlgItemText(123, text, 32);
    scaleAfter = text;
    pages[1]->SetDlgItemText(106, "90");
    dynamic_cast<vkc::CSpinDoubleCtrl*>(pages[1]->GetDlgItem(107))->Step(1);
    pages[1]->GetDlgItemText(106, text, 32);
    vertAfter = text;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[3].min, 50);
  EXPECT_EQ(seen[3].max, 100);
  EXPECT_EQ(seen[3].step, 5);
  EXPECT_EQ(seen[4].min, -360);
  EXPECT_EQ(seen[4].max, 360);
  EXPECT_EQ(seen[4].step, 5);
  EXPECT_EQ(seen[5].min, 0);
  EXPECT_EQ(seen[5].max, 90);
  EXPECT_EQ(seen[5].step, 5);
  for (int i : {0, 1, 2}) {
    SCOPED_TRACE(seen[static_cast<size_t>(i)].spin);
    EXPECT_GT(seen[static_cast<size_t>(i)].max, seen[static_cast<size_t>(i)].min);
    EXPECT_GT(seen[static_cast<size_t>(i)].step, 0);
    EXPECT_LT(seen[static_cast<size_t>(i)].step, 0.1);
  }
  EXPECT_LT(seen[0].min, seen[1].min) << "a maximum height of 0 is not offered";
  EXPECT_EQ(scaleAfter, "95");
  EXPECT_EQ(vertAfter, "0") << "the vertical angle wraps";
}

// OK on the prism map sheet keeps its height spectrum in "Height.clr" and
// its class spectrum in "Class.clr", each file its own setting, so neither
// overwrites the other for the next map.
TEST_F(VectorPrismTerritory, ThePrismSpectraAreKeptInFilesOfTheirOwn)
{
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  CString height, classes;
  EXPECT_TRUE(GetDefSetString(DS_prmHeightClrFile, "", height));
  EXPECT_TRUE(GetDefSetString(DS_prmClassClrFile, "", classes));
  const std::string heightPath = static_cast<const char*>(height), classPath = static_cast<const char*>(classes);
  EXPECT_EQ(std::filesystem::path(heightPath).filename().string(), "Height.clr") << heightPath;
  EXPECT_EQ(std::filesystem::path(classPath).filename().string(), "Class.clr") << classPath;
  EXPECT_TRUE(std::filesystem::exists(heightPath)) << heightPath;
  EXPECT_TRUE(std::filesystem::exists(classPath)) << classPath;
}

// An edit of a column the prism map does not use leaves its record; an
// edit of its height column builds the prisms anew.
TEST_F(VectorPrismTerritory, AnEditOfAnUnrelatedColumnLeavesThePrismsAlone)
{
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->variable.column, kArea);
  const int row = RowOf("TX");
  ASSERT_GE(row, 0);
  EditCell(row, kFarms, 900000);
  EXPECT_EQ(layer->GetMapTypeData(), rec) << "Farms is not the map's column";
  EditCell(row, kArea, 2000000);
  EXPECT_NE(layer->GetMapTypeData(), rec) << "Area is";
}

// A self-crossing area is mended into its two rings when the prism map is
// made; the heights show the "Checking boundaries..." gauge.
TEST_F(VectorPrismTerritory, MakingAPrismMapRepairsSelfCrossingRingsUnderItsGauge)
{
  const RECT e = layer->GetExtent();
  const int x = (e.left + e.right) / 2, y = (e.top + e.bottom) / 2, d = (e.right - e.left) / 40;
  auto* points = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
  const GPOINT bowTie[5] = {{double(x), double(y)},
                            {double(x + d), double(y + d)},
                            {double(x + d), double(y)},
                            {double(x), double(y + d)},
                            {double(x), double(y)}};
  std::copy(bowTie, bowTie + 5, points);
  DL_Area* area = CreateAreaObject(layer->GetDisplayList(), 0, 0, 0.0, points, 5, nullptr, 1, nullptr, nullptr, 1);
  ASSERT_NE(area, nullptr);
  ASSERT_LE(area->m_nRings, 1);
  WatchGauges("");
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  EXPECT_EQ(area->m_nRings, 2) << "the two triangles of the bow tie";
  EXPECT_TRUE(Shown("Checking boundaries...")) << ::testing::PrintToString(g_shown);
  EXPECT_GT(Prisms(), 40);
}

// Esc in the "Checking boundaries..." gauge stops the heights: the states
// not yet reached get no prism.
TEST_F(VectorPrismTerritory, EscInTheCheckingBoundariesGaugeStopsTheHeights)
{
  WatchGauges("Checking boundaries...");
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  EXPECT_TRUE(Shown("Checking boundaries...")) << ::testing::PrintToString(g_shown);
  EXPECT_LT(Prisms(), 10);
}

// The foreground spectrum chosen for the territory fills (the Fill heading
// of the sheet's territory list) is saved by OK as "FgColor.clr" and is the
// next territory map's spectrum.
TEST_F(VectorPrismTerritory, TheTerritorySpectraAreRememberedForTheNextMap)
{
  const int chosen = OtherSpectrum();
  ASSERT_GE(chosen, 0) << "no named spectrum to choose";
  const ColorMap& named = g_colorSpectra.GetSpectrum(chosen);
  bool opened = false;
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    ASSERT_TRUE(s->SetActivePage(1));
    CTerritoryPage& page = s->GetTerritoryPage();
    CTerritoryListCtrl& list = page.GetTerritoryList();
    AfxQueueModalAction([&](CWnd* fills) {
      opened = true;
      CWnd* foreground = fills->GetDlgItem(IDC_FS_FOREGROUND);
      ASSERT_NE(foreground, nullptr);
      AfxQueueModalAction([chosen](CWnd* popup) {
        static_cast<CColorMapPopupDlg*>(popup)->GetTableCtl()->ClickItem(chosen);
      });
      lxtest::Click(foreground, Centre(foreground));
      AfxPumpMessages();
      Command(fills, IDOK, BN_CLICKED);
    });
    // a click on the list's "Fill" heading
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = list.GetSafeHwnd();
    nm.hdr.idFrom = static_cast<UINT_PTR>(list.GetDlgCtrlID());
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = 2;
    page.SendMessage(WM_NOTIFY, static_cast<WPARAM>(list.GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_TRUE(opened);
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  CString remembered;
  EXPECT_TRUE(GetDefSetString(DS_terFgClrFile, "", remembered));
  EXPECT_NE(std::string(static_cast<const char*>(remembered)).find("FgColor.clr"), std::string::npos);
  Undo();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  bool startsFromIt = false;
  MapCommand(1091, [&](CWnd* d) {
    startsFromIt = SameNodes(static_cast<CTerritoryMapSheet*>(d)->GetEditCopy()->fgSpectrum, named);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_TRUE(startsFromIt);
}

// The blended boundary bitmap shows its two gauges; Esc in the blending
// makes no bitmap.
TEST_F(VectorPrismTerritory, TheBlendedBoundaryBitmapShowsItsGaugesAndEscMakesNone)
{
  WatchGauges("Blending boundaries...");
  BlendSelectedStates();
  EXPECT_TRUE(Shown("Rendering edges...")) << ::testing::PrintToString(g_shown);
  EXPECT_TRUE(Shown("Blending boundaries...")) << ::testing::PrintToString(g_shown);
  EXPECT_TRUE(Bitmaps().empty());
  EXPECT_FALSE(Shown("Creating blended boundary bitmap...")) << "no picture, no bitmap made";
  g_abortAt.clear();
  g_shown.clear();
  BlendSelectedStates();
  ASSERT_EQ(Bitmaps().size(), 1u);
  EXPECT_TRUE(Shown("Creating blended boundary bitmap...")) << ::testing::PrintToString(g_shown);
}

// Cropping the blended bitmap to one state shows "Cropping bitmap..."; Esc
// there leaves the bitmap as it was.
TEST_F(VectorPrismTerritory, CroppingABitmapShowsItsGaugeAndEscLeavesIt)
{
  BlendSelectedStates();
  ASSERT_EQ(Bitmaps().size(), 1u);
  auto* bitmap = static_cast<DL_Bitmap*>(Bitmaps()[0]);
  const GRECT before = bitmap->m_frame;
  auto crop = [&](const std::string& abortAt) {
    WatchGauges(abortAt);
    layer->GetDisplayList()->DeselectAll(false, false);
    bitmap->Select(0, false, false);
    for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;) {
      DisplayObject* o = layer->GetDisplayList()->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && o->m_bounds.right - o->m_bounds.left > 0) {
        o->Select(0, false, false);
        break;
      }
    }
    AfxQueueModalAction([](CWnd* d) {
      d->CheckDlgButton(100, 0);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Image", 1141));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    EXPECT_TRUE(Shown("Cropping bitmap...")) << ::testing::PrintToString(g_shown);
  };
  crop("Cropping bitmap...");
  EXPECT_EQ(bitmap->m_frame.left, before.left);
  EXPECT_EQ(bitmap->m_frame.right, before.right);
  EXPECT_EQ(bitmap->m_frame.top, before.top);
  EXPECT_EQ(bitmap->m_frame.bottom, before.bottom);
  SetGaugeClock(oldClock);
  SetInterruptPoll(oldPoll);
  crop("");
  EXPECT_LT(bitmap->m_frame.right - bitmap->m_frame.left, before.right - before.left) << "cut to the state";
}

// Dragging with the Prism View tool shows the rotation and tilt, with the
// right button the eye distance, in the status bar; the bar goes back to
// the selection when the drag ends.
TEST_F(VectorPrismTerritory, ThePrismViewToolShowsTheViewInTheStatusBar)
{
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  Shot();  // the picture drawn once: its rectangle is known
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  POINT c{static_cast<LONG>((info.imageRect.left + info.imageRect.right) / 2),
          static_cast<LONG>((info.imageRect.top + info.imageRect.bottom) / 2)};
  view->LogicalToDevice(&c, 1);
  struct Case {
    int button;
    POINT to;
    const char* prefix;
  } cases[] = {{lxtest::kLeft, POINT{c.x + 40, c.y}, "Rot="}, {lxtest::kRight, POINT{c.x, c.y + 30}, "Eye Dist="}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.prefix);
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1031));
    AfxPumpMessages();
    lxtest::MousePress(view, c, k.button);
    lxtest::MouseMove(view, POINT{(c.x + k.to.x) / 2, (c.y + k.to.y) / 2}, k.button);
    lxtest::MouseMove(view, k.to, k.button);
    const std::string during = static_cast<const char*>(bar->GetPaneText(2));
    lxtest::MouseRelease(view, k.to, k.button);
    AfxPumpMessages();
    EXPECT_EQ(during.rfind(k.prefix, 0), 0u) << during;
    if (k.button == lxtest::kLeft)
      EXPECT_NE(during.find("\xC2\xB0, Tilt="), std::string::npos) << during;
    else
      EXPECT_EQ(during.back(), '%') << during;
    EXPECT_EQ(std::string(static_cast<const char*>(bar->GetPaneText(2))).rfind(k.prefix, 0), std::string::npos);
  }
}

// The prisms' picture is rendered under the "Rendering prisms..." gauge;
// Esc there leaves the window without a picture until it is drawn again.
TEST_F(VectorPrismTerritory, RenderingThePrismsShowsItsGaugeAndEscStopsIt)
{
  WatchGauges("Rendering prisms...");
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  Shot();
  EXPECT_TRUE(Shown("Rendering prisms...")) << ::testing::PrintToString(g_shown);
  PrismPictureInfo info;
  EXPECT_FALSE(GetPrismPictureInfo(layer, &info));
  g_abortAt.clear();
  Shot();
  EXPECT_TRUE(GetPrismPictureInfo(layer, &info));
}

// The options page's line/fill button is a swatch: with a line-coloured
// method it shows the symbols' fill.
TEST_F(VectorPrismTerritory, TheVectorLineFillButtonShowsTheSymbolFill)
{
  const COLORREF fill = RGB(20, 160, 90);
  int shown = -1;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_UNIFORM);
    InitFillBundle(&static_cast<CVectorMapSheet*>(d)->Edit()->symbolFill, fill, RGB(255, 255, 255), 2, -2, 1.0, 2);
    static_cast<CComboBox*>(options->GetDlgItem(3637))->SetCurSel(VECCOLOR_LINE_SPECTRUM);
    Command(options, 3637, CBN_SELCHANGE);
    AfxPumpMessages();
    CWnd* swatch = options->GetDlgItem(2359);
    ASSERT_NE(swatch, nullptr);
    swatch->UpdateWindow();
    CPicture shot;
    ASSERT_TRUE(GrabWindowPicture(swatch, shot));
    const uint32_t want = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
    shown = 0;
    for (uint32_t px : shot.pixels)
      shown += (px & 0xFFFFFF) == want;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_GT(shown, 20);
}

// From a bitmap file: the file box's Open File button loads the chosen
// image, whose size becomes the result's; OK blends it and the file is the
// next run's.
TEST_F(VectorPrismTerritory, TheBlendDialogsOpenFileButtonLoadsTheSourceAndIsRemembered)
{
  const std::string image = LX_SOURCE_DIR "/loxmere/resources/data/UserImages.bmp";
  unsigned width = 0, height = 0;
  std::string shownName;
  AfxQueueModalAction([&](CWnd* d) {
    lxtest::OpenThroughFileBox(d, 102, image);
    width = d->GetDlgItemInt(105);
    height = d->GetDlgItemInt(106);
    CString text;
    d->GetDlgItemText(102, text);
    shownName = static_cast<const char*>(text);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Image", 1140));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(shownName, image);
  EXPECT_EQ(width, 160u);
  EXPECT_EQ(height, 15u);
  EXPECT_EQ(Bitmaps().size(), 1u);
  std::string again;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetDlgItemText(102, text);
    again = static_cast<const char*>(text);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Image", 1140));
  AfxPumpMessages();
  EXPECT_EQ(again, image);
}

// An item of the style list as painted: how many pixels of column x are
// not the list's background.
struct DrawnItem {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  int Ink(int x, uint32_t background) const
  {
    int n = 0;
    for (int y = 0; y < height; ++y)
      n += At(x, y) != background;
    return n;
  }
  int Count(uint32_t colour) const { return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour)); }
};
uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The options page's style list: ten items without texts, each painted as a
// sample of its style (the triangle of the sixth style wide at the tail
// and pointed at the tip, the tapered arrow of the fifth pointed at the
// tail; only the filled styles show the fill colour), the selection field
// showing the chosen style; OK stores the choice.
TEST_F(VectorPrismTerritory, TheStyleListDrawsASampleOfEachStyle)
{
  std::vector<std::string> texts;
  DrawnItem items[10], field;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_UNIFORM);
    auto* styles = static_cast<CComboBox*>(options->GetDlgItem(3633));
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->GetCount(), 10);
    for (int i = 0; i < 10; ++i) {
      CString text;
      styles->GetLBText(i, text);
      texts.emplace_back(static_cast<const char*>(text));
      items[i].pixels = ComboBoxItemPixels(styles, i, &items[i].width, &items[i].height);
    }
    styles->SetCurSel(5);
    Command(options, 3633, CBN_SELCHANGE);
    AfxPumpMessages();
    field.pixels = ComboBoxItemPixels(styles, -1, &field.width, &field.height);
    Command(d, IDOK, BN_CLICKED);
  });
  for (const std::string& t : texts)
    EXPECT_EQ(t, "");
  const uint32_t back = Rgb(AfxGetSysColor(COLOR_WINDOW));
  const uint32_t face = Rgb(AfxGetSysColor(COLOR_BTNFACE));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(items[i].width, 20);
    ASSERT_GT(items[i].height, 8);
  }
  const DrawnItem& triangle = items[5];
  const int h = triangle.height, w = triangle.width;
  // The triangle's base stands at the tail across most of the height, its
  // apex at the tip.
  EXPECT_GE(triangle.Ink(3, back), (h - 4) / 2);
  EXPECT_LT(triangle.Ink(w - 6, back), triangle.Ink(3, back) / 2);
  // The tapered arrow starts from a point.
  EXPECT_LT(items[4].Ink(3, back), triangle.Ink(3, back) / 2);
  EXPECT_GT(items[4].Ink(w - 6 - w / 4, back), items[4].Ink(3, back));
  if (face != back) {
    for (int filled : {2, 3, 4, 5, 9})
      EXPECT_GT(items[filled].Count(face), 0) << filled;
    for (int open : {0, 1})
      EXPECT_EQ(items[open].Count(face), 0) << open;
  }
  // The selection field shows the sample of the chosen style (on the
  // highlight while the list has the focus).
  ASSERT_GT(field.width, 40) << "room for a sample";
  ASSERT_GT(field.height, 4);
  const uint32_t fieldBack = field.At(field.width - 2, 1);
  int fieldInk = 0;
  for (int x = 1; x < std::min(6, field.width); ++x)
    fieldInk = std::max(fieldInk, field.Ink(x, fieldBack));
  const int fieldTip = field.Ink(field.width - 6, fieldBack);
  EXPECT_GE(fieldInk, (field.height - 4) / 2);
  EXPECT_LT(fieldTip, fieldInk);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->symbol, 5);
}

// The legend of a vector map builds each sample from the pieces of its
// symbol: the open head's barbs as slanted polylines, the filled head as a
// closed triangle, and no boxes.
TEST_F(VectorPrismTerritory, TheVectorLegendBuildsTheSymbolsPieces)
{
  auto style = [&](int chosen) {
    MapCommand(1094, [&](CWnd* d) {
      CWnd* options = VectorOnArea(d, VECCOLOR_UNIFORM);
      static_cast<CComboBox*>(options->GetDlgItem(3633))->SetCurSel(chosen);
      Command(options, 3633, CBN_SELCHANGE);
      Command(d, IDOK, BN_CLICKED);
    });
  };
  style(0);
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  MakeLegend();
  std::vector<DisplayObject*> shapes = LegendShapes();
  ASSERT_FALSE(shapes.empty());
  int slanted = 0, boxes = 0;
  for (DisplayObject* o : shapes) {
    boxes += o->m_kind == DOK_RECT;
    GPOINT* v = nullptr;
    const int n = o->m_kind == DOK_CURVE ? o->GetVertices(&v) : 0;
    for (int i = 1; i < n; ++i)
      slanted += std::abs(v[i].y - v[i - 1].y) > 0.5;
  }
  EXPECT_GT(slanted, 0) << "the barbs of the open head";
  EXPECT_EQ(boxes, 0);

  style(2);
  shapes = LegendShapes();
  int triangles = 0;
  boxes = 0;
  for (DisplayObject* o : shapes) {
    boxes += o->m_kind == DOK_RECT;
    GPOINT* v = nullptr;
    if (o->m_kind == DOK_AREA && o->GetVertices(&v) == 4)
      triangles += std::abs(v[1].y - v[2].y) > 0.5;
  }
  EXPECT_GT(triangles, 0) << "the filled head";
  EXPECT_EQ(boxes, 0);
}

// The blend dialog's preview shows the bitmap loaded with the Open File
// button, and nothing once the source is the selected objects.
TEST_F(VectorPrismTerritory, TheBlendDialogsPreviewShowsTheLoadedBitmap)
{
  // A small bitmap of one colour.
  const COLORREF colour = RGB(200, 30, 160);
  const std::string image = (programDir / "texture.bmp").string();
  {
    const int w = 40, h = 20, row = (w * 3 + 3) & ~3;
    std::vector<unsigned char> bits(static_cast<size_t>(row) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = &bits[static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3];
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
      }
    auto le = [](std::ofstream& f, uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i)
        f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::ofstream f(image, std::ios::binary);
    f.put('B'), f.put('M');
    le(f, 54 + static_cast<uint32_t>(bits.size()), 4), le(f, 0, 4), le(f, 54, 4);
    le(f, 40, 4), le(f, w, 4), le(f, h, 4), le(f, 1, 2), le(f, 24, 2), le(f, 0, 4);
    le(f, static_cast<uint32_t>(bits.size()), 4), le(f, 2835, 4), le(f, 2835, 4), le(f, 0, 4), le(f, 0, 4);
    f.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
  }
  frame->SendMessage(WM_COMMAND, 1013);  // Edit > Select All
  AfxPumpMessages();
  auto shown = [&](CWnd* preview) {
    preview->Invalidate();
    AfxPumpMessages();
    preview->UpdateWindow();
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(preview, shot));
    int n = 0;
    for (uint32_t px : shot.pixels)
      n += (px & 0xFFFFFF) == Rgb(colour);
    return n;
  };
  int before = -1, loaded = -1, objects = -1;
  bool enabledLoaded = false, enabledObjects = true;
  AfxQueueModalAction([&](CWnd* d) {
    CWnd* preview = d->GetDlgItem(103);
    ASSERT_NE(preview, nullptr);
    auto choose = [d](int radio) {
      d->CheckDlgButton(100, radio == 100);
      d->CheckDlgButton(101, radio == 101);
      Command(d, radio, BN_CLICKED);
      AfxPumpMessages();
    };
    choose(100);
    before = shown(preview);
    lxtest::OpenThroughFileBox(d, 102, image);
    enabledLoaded = preview->IsWindowEnabled() != FALSE;
    loaded = shown(preview);
    choose(101);
    enabledObjects = preview->IsWindowEnabled() != FALSE;
    objects = shown(preview);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Image", 1140));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(before, 0);
  EXPECT_TRUE(enabledLoaded);
  EXPECT_GT(loaded, 20);
  EXPECT_FALSE(enabledObjects);
  EXPECT_EQ(objects, 0);
}

// The Territory Data page's data source box: its Open File button links
// another data file, whose columns the available list shows; the chosen
// variables it also holds stay chosen, and OK makes the map on it.
TEST_F(VectorPrismTerritory, TheTerritoryDataSourceOpenFileTakesAnotherDataFile)
{
  // The states' IDs and names with two of the columns of the linked file.
  const std::string other = (programDir / "other_states.csv").string();
  {
    std::ifstream in(LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv");
    std::ofstream out(other, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      const std::vector<std::string> cells = lxtest::CsvCells(line);
      if (cells.size() > kFarms)
        out << cells[0] << ',' << cells[1] << ',' << cells[kArea] << ',' << cells[kFarms] << "\r\n";
    }
  }
  std::string shown;
  std::vector<std::string> available, chosen;
  MapCommand(1091, [&](CWnd* d) {
    CWnd* data = Page(d, 0);
    lxtest::OpenThroughFileBox(data, 400, other);
    CString text;
    data->GetDlgItemText(400, text);
    shown = static_cast<const char*>(text);
    for (int id : {101, 100}) {
      auto* list = static_cast<CListBox*>(data->GetDlgItem(id));
      for (int i = 0; list && i < list->GetCount(); ++i) {
        list->GetText(i, text);
        (id == 101 ? available : chosen).emplace_back(static_cast<const char*>(text));
      }
    }
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_NE(shown.find("other_states.csv"), std::string::npos) << shown;
  EXPECT_EQ(available.size(), 4u) << ::testing::PrintToString(available);
  ASSERT_FALSE(chosen.empty());
  for (const std::string& c : chosen)
    EXPECT_NE(std::find(available.begin(), available.end(), c), available.end()) << c;
  EXPECT_EQ(layer->GetMapType(), MAP_TERRITORY);
  EXPECT_NE(std::string(layer->m_dataPath).find("other_states.csv"), std::string::npos);
}

// The state's biggest area object.
DisplayObject* StateArea(PlotLayer* layer, const char* pid)
{
  DisplayObject* best = nullptr;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    DL_Text* label = o->GetPIDLabel();
    if (o->m_kind == DOK_AREA && label && std::string(label->m_text) == pid &&
        (!best || o->GetArea() > best->GetArea()))
      best = o;
  }
  return best;
}

// Map > Symbol Map... sized by "Area (sq km)" from the options page's size
// boxes: the window shows the markers, Texas's the largest; an edit of
// Texas's area in the worksheet window makes California's the largest, and
// Edit > Undo in the map's window gives the map its data range of before.
TEST_F(VectorPrismTerritory, ASymbolMapFollowsItsDataColumnInTheWorksheetWindow)
{
  const COLORREF marker = RGB(200, 20, 40);
  const CPicture before = Shot();
  MapCommand(1085, [&](CWnd* d) {
    auto* s = static_cast<CSymbolMapSheet*>(d);
    CWnd* data = Page(d, 0);
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(kArea);
    Command(data, 100, CBN_SELCHANGE);
    SymbolMapData& r = *s->GetEditCopy();
    r.symbol.font = -1;
    r.symbol.symbol = 0;
    r.symbol.fillColor = marker;
    r.symbol.lineColor = marker;
    CWnd* options = Page(d, 1);
    options->SetDlgItemText(101, "0.05");
    options->SetDlgItemText(102, "0.25");
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_SYMBOL);
  const CPicture shown = Shot();
  auto count = [&](const CPicture& p) {
    int n = 0;
    for (uint32_t px : p.pixels)
      n += (px & 0xFFFFFF) == Rgb(marker);
    return n;
  };
  EXPECT_EQ(count(before), 0);
  EXPECT_GT(count(shown), 100);
  DisplayObject* tx = StateArea(layer, "TX");
  DisplayObject* ca = StateArea(layer, "CA");
  ASSERT_NE(tx, nullptr);
  ASSERT_NE(ca, nullptr);
  auto width = [&](DisplayObject* o) {
    RECT r{0, 0, 0, 0};
    EXPECT_TRUE(GetSymbolMapSymbolRect(layer, o, &r));
    return r.right - r.left;
  };
  const LONG largest = width(tx), california = width(ca);
  EXPECT_GT(largest, california);
  EditCell(RowOf("TX"), kArea, 1000);
  EXPECT_EQ(width(ca), largest) << "California's area is the largest now";
  EXPECT_LT(width(tx), largest / 2);
  // Undo on the map's window.
  auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  ASSERT_NE(mapFrame, nullptr);
  frame->MDIActivate(mapFrame);
  AfxPumpMessages();
  Undo();
  EXPECT_EQ(width(ca), california) << "the data range of before";
}

// Territories by the classes of the area column, made from the Map menu: an
// edit of a state's area in the worksheet window moves it into the class
// of its new value; Edit > Undo in the map window takes it back.
TEST_F(VectorPrismTerritory, TerritoriesByClassesFollowAnEditOfTheClassColumn)
{
  const std::string cls = (programDir / "two.cls").string();
  {
    std::ofstream out(cls, std::ios::binary);
    out << "[Class Version]\r\nVer=1\r\nType=5\r\nClasses=2\r\n"
           "[Class 0]\r\nMinMax=0 100000\r\nName=Small\r\n"
           "[Class 1]\r\nMinMax=100000 1000000\r\nName=Large\r\n";
  }
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    ASSERT_TRUE(s->SetActivePage(1));
    AfxQueueModalAction([&](CWnd* w) {
      auto* dlg = static_cast<CTerritoryClassesDlg*>(w);
      auto* columns = static_cast<CComboBox*>(dlg->GetDlgItem(2224));
      for (int i = 0; i < columns->GetCount(); ++i) {
        CString text;
        columns->GetLBText(i, text);
        if (std::string(static_cast<const char*>(text)).find("Area") != std::string::npos)
          columns->SetCurSel(i);
      }
      Command(dlg, 2224, CBN_SELCHANGE);
      ASSERT_TRUE(dlg->LoadClasses(cls.c_str()));
      Command(dlg, IDOK, BN_CLICKED);
    });
    Command(&s->GetTerritoryPage(), 131, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  const auto* rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->flags & TF_BY_CLASSES);
  ASSERT_EQ(rec->numTerritories, 2);
  DisplayObject* ri = StateArea(layer, "RI");
  ASSERT_NE(ri, nullptr);
  ASSERT_EQ(GetObjectTerritory(ri, 2), 0);
  EditCell(RowOf("RI"), kArea, 500000);
  EXPECT_EQ(GetObjectTerritory(ri, 2), 1) << "large now";
  auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  ASSERT_NE(mapFrame, nullptr);
  frame->MDIActivate(mapFrame);
  AfxPumpMessages();
  Undo();
  EXPECT_EQ(GetObjectTerritory(ri, 2), 0);
}

// Map > Territories > Add to Territory: a click on a state puts it into the
// active territory and ends the tool; Edit > Undo takes it out again.
TEST_F(VectorPrismTerritory, AddToTerritoryFromTheMenuPutsTheClickedStateIntoTheActiveTerritory)
{
  MapCommand(1091, [&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  const auto* rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_GE(rec->numTerritories, 1);
  // A second territory from Map > Territories > Add, made the active one
  // (the manager's check mark, proved with the manager itself).
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1277));
  AfxPumpMessages();
  rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numTerritories, 2);
  const_cast<TerritoryMapData*>(rec)->index = 1;
  DisplayObject* tx = StateArea(layer, "TX");
  ASSERT_NE(tx, nullptr);
  const int before = GetObjectTerritory(tx, rec->numTerritories);
  ASSERT_NE(before, rec->index);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1204));
  AfxPumpMessages();
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_TERRITORY);
  // Texas's middle lies inside it.
  POINT at{(tx->m_bounds.left + tx->m_bounds.right) / 2, (tx->m_bounds.top + tx->m_bounds.bottom) / 2};
  view->LogicalToDevice(&at, 1);
  lxtest::Click(view, at);
  AfxPumpMessages();
  EXPECT_EQ(GetObjectTerritory(tx, rec->numTerritories), rec->index);
  EXPECT_TRUE(doc->GetCurrentTool() == nullptr || doc->GetCurrentTool()->GetToolId() != TOOL_TERRITORY) << "ended";
  Undo();
  EXPECT_EQ(GetObjectTerritory(tx, rec->numTerritories), before);
}

// Map > Territories > Add Selected Objects to Territory puts the selected
// states into the active territory in one undo step; Select Objects in
// Active Territory selects them again, keeping what was selected.
TEST_F(VectorPrismTerritory, SelectedStatesGoIntoTheActiveTerritoryAndAreSelectedAgain)
{
  MapCommand(1091, [&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1277));
  AfxPumpMessages();
  auto* rec = const_cast<TerritoryMapData*>(dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData()));
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numTerritories, 2);
  rec->index = 1;  // the manager's check mark
  CDisplayList* list = layer->GetDisplayList();
  DisplayObject* tx = StateArea(layer, "TX");
  DisplayObject* ca = StateArea(layer, "CA");
  DisplayObject* ri = StateArea(layer, "RI");
  ASSERT_TRUE(tx && ca && ri);
  const int before = GetObjectTerritory(tx, 2);
  ASSERT_NE(before, 1);
  list->DeselectAll(false, false);
  tx->Select(0, false, false);
  ca->Select(0, false, false);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1275));
  AfxPumpMessages();
  EXPECT_EQ(GetObjectTerritory(tx, 2), 1);
  EXPECT_EQ(GetObjectTerritory(ca, 2), 1);
  EXPECT_NE(GetObjectTerritory(ri, 2), 1);
  list->DeselectAll(false, false);
  ri->Select(0, false, false);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1279));
  AfxPumpMessages();
  EXPECT_TRUE(tx->IsSelected());
  EXPECT_TRUE(ca->IsSelected());
  EXPECT_TRUE(ri->IsSelected()) << "what was selected stays";
  EXPECT_EQ(list->GetSelectedCount(), 3);
  Undo();
  EXPECT_EQ(GetObjectTerritory(tx, 2), before);
  EXPECT_EQ(GetObjectTerritory(ca, 2), before);
}

// The territory classes dialog's increment arrows step a standard-deviation
// class width by tenths, within 0.1..100, and the classes follow.
TEST_F(VectorPrismTerritory, TheTerritoryClassIncrementSpinStepsByTenths)
{
  double min = 0, max = 0, step = 0, increment = 0;
  std::string shown;
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    ASSERT_TRUE(s->SetActivePage(1));
    AfxQueueModalAction([&](CWnd* w) {
      auto* dlg = static_cast<CTerritoryClassesDlg*>(w);
      auto* columns = static_cast<CComboBox*>(dlg->GetDlgItem(2224));
      for (int i = 0; i < columns->GetCount(); ++i) {
        CString text;
        columns->GetLBText(i, text);
        if (std::string(static_cast<const char*>(text)).find("Area") != std::string::npos)
          columns->SetCurSel(i);
      }
      Command(dlg, 2224, CBN_SELCHANGE);
      static_cast<CComboBox*>(dlg->GetDlgItem(2230))->SetCurSel(CLASS_STD_DEVIATION);
      Command(dlg, 2230, CBN_SELCHANGE);
      auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(dlg->GetDlgItem(2233));
      ASSERT_NE(spin, nullptr);
      min = spin->GetMinimum();
      max = spin->GetMaximum();
      step = spin->GetStep();
      dlg->SetDlgItemText(2232, "1");
      spin->Step(1);
      Command(dlg, 2232, EN_KILLFOCUS);  // the focus moves on
      char text[32] = {0};
      dlg->GetDlgItemText(2232, text, 32);
      shown = text;
      increment = dlg->GetData()->sdIncrement;
      Command(dlg, IDCANCEL, BN_CLICKED);
    });
    Command(&s->GetTerritoryPage(), 131, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_DOUBLE_EQ(min, 0.1);
  EXPECT_DOUBLE_EQ(max, 100);
  EXPECT_DOUBLE_EQ(step, 0.1);
  EXPECT_NEAR(std::atof(shown.c_str()), 1.1, 1e-9) << shown;
  EXPECT_NEAR(increment, 1.1, 1e-9);
}

// A click in the territory manager's Active column while Add to Territory
// is current marks that territory active and keeps the tool, so the next
// click on the map goes into it; a click there while another tool is
// current ends that tool.
TEST_F(VectorPrismTerritory, TheManagersActiveMarkKeepsTheAddToTerritoryToolAndEndsOthers)
{
  MapCommand(1091, [&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1277));
  AfxPumpMessages();
  CTerritoryManagerBar* manager = GetTerritoryManager();
  ASSERT_NE(manager, nullptr);
  if (!manager->GetListCtrl()->IsWindowVisible()) {
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1202));
    AfxPumpMessages();
  }
  CTerritoryListCtrl& list = *manager->GetListCtrl();
  ASSERT_EQ(list.GetItemCount(), 2);
  auto activeMark = [&](int row) {
    RECT r{};
    EXPECT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
  };
  const auto* rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->index, 1);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1204));
  AfxPumpMessages();
  lxtest::Click(&list, activeMark(1));
  AfxPumpMessages();
  rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->index, 1);
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_TERRITORY) << "the tool stays";
  DisplayObject* tx = StateArea(layer, "TX");
  ASSERT_NE(tx, nullptr);
  POINT at{(tx->m_bounds.left + tx->m_bounds.right) / 2, (tx->m_bounds.top + tx->m_bounds.bottom) / 2};
  view->LogicalToDevice(&at, 1);
  lxtest::Click(view, at);
  AfxPumpMessages();
  EXPECT_EQ(GetObjectTerritory(tx, 2), 1);
  // Another tool ends at a click in the list.
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Draw", 1055));
  AfxPumpMessages();
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_POINT);
  lxtest::Click(&list, activeMark(0));
  AfxPumpMessages();
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  EXPECT_NE(doc->GetCurrentTool()->GetToolId(), TOOL_POINT);
}

}  // namespace

// A standard deviation increment typed in "Vector Color Classes" stays with
// the map after OK, with the number of classes it gave in the dialog.
TEST_F(VectorPrismTerritory, AnIncrementTypedInTheVectorClassesStaysWithTheClassesItGave)
{
  std::string shown;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_BOTH_CLASS);
    AfxQueueModalAction([&](CWnd* classes) {
      static_cast<CComboBox*>(classes->GetDlgItem(2344))->SetCurSel(CLASS_STD_DEVIATION);
      Command(classes, 2344, CBN_SELCHANGE);
      classes->SetDlgItemText(2346, "0.25");
      Command(classes, 2346, EN_KILLFOCUS);
      CString count;
      classes->GetDlgItemText(2342, count);
      shown = static_cast<const char*>(count);
      Command(classes, IDOK, BN_CLICKED);
    });
    Command(options, 2356, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->classes.classMethod, CLASS_STD_DEVIATION);
  EXPECT_DOUBLE_EQ(rec->classes.sdIncrement, 0.25);
  // a quarter of a standard deviation gives more classes than the five of a new map
  EXPECT_GT(std::atoi(shown.c_str()), 5);
  EXPECT_EQ(std::to_string(rec->classes.numClasses), shown);
}

// The gridding method's remembered options reach a new vector map, and its
// Apply remembers them again for the next map.
TEST_F(VectorPrismTerritory, TheGriddingOptionsAreTheRememberedOnesAndApplyRemembersThem)
{
  SetDefSetDouble(DS_gdoPower, 3.5);
  MapCommand(1094, [&](CWnd* d) {
    VectorOnArea(d, VECCOLOR_UNIFORM);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.options.power, 3.5);

  // edited again, OK: the map's options are remembered over another value
  SetDefSetDouble(DS_gdoPower, 1.5);
  MapCommand(1094, [&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.options.power, 3.5);
  double remembered = 0;
  GetDefSetDouble(DS_gdoPower, 0.0, remembered, DSCHECK_ANY, 0, 0);
  EXPECT_EQ(remembered, 3.5);
}
