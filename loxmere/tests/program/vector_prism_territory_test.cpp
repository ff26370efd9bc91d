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
#include "app/SplashWindow.h"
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
#include "maps/VectorClassesDlg.h"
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
#include "objects/ObjectKindIcons.h"
#include "mapsheets/VectorMapSheet.h"
#include "mapview/PlotView.h"
#include "screenshot/Picture.h"
#include "shell/DefaultSettings.h"
#include "shell/FileNameEdit.h"
#include "testmain/TestInput.h"
#include "thematic/ColorMapButton.h"
#include "thematic/ColorSpectrumTable.h"
#include "thematic/CustomColorMapDlg.h"
#include "VoDivUze3/SpectrumCtrl.h"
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
  // A territory map made with the sheet, a second territory from Map >
  // Territories > Add and the Territory Manager shown: its list (null when
  // any step failed).
  CTerritoryListCtrl* ManagerOfTwoTerritories()
  {
    MapCommand(1091, [&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
    if (layer->GetMapType() != MAP_TERRITORY || !frame->MenuBar().ChooseMenuItem("Map", 1277))
      return nullptr;
    AfxPumpMessages();
    CTerritoryManagerBar* manager = GetTerritoryManager();
    if (!manager)
      return nullptr;
    if (!manager->GetListCtrl()->IsWindowVisible()) {
      if (!frame->MenuBar().ChooseMenuItem("View", 1202))
        return nullptr;
      AfxPumpMessages();
    }
    CTerritoryListCtrl* list = manager->GetListCtrl();
    return list->GetItemCount() == 2 ? list : nullptr;
  }
  // What an increment spin of a classes dialog shows: its range and step,
  // and the increment box after the box is set to 1, the spin stepped up
  // once and the focus moved on (the standard deviation method chosen in
  // the method combo first).
  struct IncrementSpinSeen {
    bool found = false;
    double min = 0, max = 0, step = 0;
    std::string shown;
  };
  // An increment spin of 0.1..100 by tenths that took the box from 1 to
  // 1.1, and the classes' increment with it.
  static void ExpectTenthsFromOne(const IncrementSpinSeen& seen, double increment)
  {
    ASSERT_TRUE(seen.found) << "a spin of the attribute library";
    EXPECT_DOUBLE_EQ(seen.min, 0.1);
    EXPECT_DOUBLE_EQ(seen.max, 100);
    EXPECT_DOUBLE_EQ(seen.step, 0.1);
    EXPECT_NEAR(std::atof(seen.shown.c_str()), 1.1, 1e-9) << seen.shown;
    EXPECT_NEAR(increment, 1.1, 1e-9);
  }
  static IncrementSpinSeen StepIncrementSpin(CWnd* dialog, int methodCombo, int spinId, int editId)
  {
    IncrementSpinSeen seen;
    static_cast<CComboBox*>(dialog->GetDlgItem(methodCombo))->SetCurSel(CLASS_STD_DEVIATION);
    Command(dialog, methodCombo, CBN_SELCHANGE);
    if (auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(dialog->GetDlgItem(spinId))) {
      seen.found = true;
      seen.min = spin->GetMinimum();
      seen.max = spin->GetMaximum();
      seen.step = spin->GetStep();
      dialog->SetDlgItemText(editId, "1");
      spin->Step(1);
      Command(dialog, editId, EN_KILLFOCUS);  // the focus moves on
      seen.shown = lxtest::Text(dialog, editId);
    }
    return seen;
  }
  // The "Area" column chosen as the class column of "Determine Territories
  // By Object Data".
  static void ChooseAreaClassColumn(CWnd* dlg)
  {
    auto* columns = static_cast<CComboBox*>(dlg->GetDlgItem(2224));
    for (int i = 0; i < columns->GetCount(); ++i) {
      CString text;
      columns->GetLBText(i, text);
      if (std::string(static_cast<const char*>(text)).find("Area") != std::string::npos)
        columns->SetCurSel(i);
    }
    Command(dlg, 2224, CBN_SELCHANGE);
  }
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

// In "Vector Color Classes" a click on a limit asks for it, makes the
// classes user defined, moves the neighbouring limit and counts the nodes
// again; the share and the count cannot be edited; a click on a colour
// with Ctrl puts the colour into the spectrum, which every class follows,
// and without it gives the class its colour alone; a click on a
// name renames the class; the colour button gives the colour for all
// other magnitudes. OK brings all of it to the map.
TEST_F(VectorPrismTerritory, TheVectorClassCellsAndTheOthersButtonEditTheClasses)
{
  const COLORREF picked = RGB(12, 140, 61), spread = RGB(200, 30, 90);
  double typed = 0, nextMin = 0;
  int method = -1, before0 = 0, before1 = 0, after0 = 0, after1 = 0, last = -1;
  COLORREF colour1 = 0, lastColour = 0, spectrumEnd = 0, others = 0, buttonColour = 1, startColour = 1;
  std::string shownCount, name, refusal;
  bool reached = false;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_BOTH_CLASS);
    AfxQueueModalAction([&](CWnd* c) {
      auto* classes = static_cast<CVectorClassesDlg*>(c);
      auto* table = dynamic_cast<vkc::CTableCtl*>(c->GetDlgItem(2350));
      VectorClassTable& t = classes->GetTable();
      if (!table || !t.classes || t.numClasses < 3) {
        Command(c, IDCANCEL, BN_CLICKED);
        return;
      }
      reached = true;
      before0 = t.classes[0].count;
      before1 = t.classes[1].count;
      // as the prompt shows it
      typed = std::atof(lxwin::CrtFormat("%.14lG", (t.classes[1].min + t.classes[1].max) / 2).c_str());
      AfxQueueModalAction([&](CWnd* prompt) {
        prompt->SetDlgItemText(100, lxwin::CrtFormat("%.14lG", typed).c_str());
        Command(prompt, IDOK, BN_CLICKED);
      });
      table->NotifyClick(0, 1, 0);  // "<Maximum"
      method = static_cast<CComboBox*>(c->GetDlgItem(2344))->GetCurSel();
      nextMin = t.classes[1].min;
      after0 = t.classes[0].count;
      after1 = t.classes[1].count;
      shownCount = table->GetCellText(0, 3);
      const size_t asked = ui.dialogs.size();
      table->NotifyClick(0, 3, 0);  // "Count"
      if (ui.dialogs.size() > asked)
        refusal = ui.dialogs.back().text;
      last = t.numClasses - 1;
      AfxQueueModalAction([spread](CWnd* colour) {
        static_cast<CColorDialog*>(colour)->SetCurrentColor(spread);
        static_cast<CColorDialog*>(colour)->EndDialog(IDOK);
      });
      table->NotifyClick(last, 4, MK_CONTROL);
      lastColour = static_cast<COLORREF>(t.classes[last].reserved) & 0xFFFFFF;
      spectrumEnd = t.classColors.GetColor(1.0) & 0xFFFFFF;
      AfxQueueModalAction([picked](CWnd* colour) {
        static_cast<CColorDialog*>(colour)->SetCurrentColor(picked);
        static_cast<CColorDialog*>(colour)->EndDialog(IDOK);
      });
      table->NotifyClick(1, 4, 0);
      colour1 = static_cast<COLORREF>(t.classes[1].reserved) & 0xFFFFFF;
      AfxQueueModalAction([](CWnd* edit) {
        edit->SetDlgItemText(100, "Gentle");
        Command(edit, IDOK, BN_CLICKED);
      });
      table->NotifyClick(0, 5, 0);
      name = t.classes[0].name;
      if (auto* button = dynamic_cast<vkc::CColorButton*>(c->GetDlgItem(2355))) {
        const COLORREF start = button->GetColor();
        startColour = start;
        AfxQueueModalAction([start](CWnd* popup) {
          auto* list = static_cast<vkc::CColorPopupDlg*>(popup)->GetTableCtl();
          list->ClickItem(start == 0 ? 5 : 0);
        });
        button->DropDown();
        AfxPumpMessages();
        buttonColour = button->GetColor();
        others = classes->GetOthersColour();
      }
      Command(c, IDOK, BN_CLICKED);
      if (CWnd::IsWindow(c->m_hWnd) && c->IsWindowVisible())
        Command(c, IDCANCEL, BN_CLICKED);
    });
    Command(options, 2356, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(reached);
  EXPECT_EQ(method, CLASS_USER_DEFINED);
  EXPECT_EQ(nextMin, typed);
  EXPECT_GT(after0, before0) << "the nodes below the new limit moved into the first class";
  EXPECT_EQ(after0 + after1, before0 + before1);
  EXPECT_EQ(shownCount, std::to_string(after0));
  EXPECT_EQ(refusal, "This field cannot be edited");
  EXPECT_EQ(colour1, picked);
  EXPECT_EQ(lastColour, spread);
  EXPECT_EQ(spectrumEnd, spread);
  EXPECT_EQ(name, "Gentle");
  EXPECT_EQ(others, buttonColour);
  EXPECT_NE(buttonColour, startColour) << "a swatch was chosen";
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_GE(rec->classes.numClasses, 3);
  EXPECT_EQ(rec->classes.classMethod, CLASS_USER_DEFINED);
  EXPECT_EQ(rec->classes.classes[0].max, typed);
  EXPECT_STREQ(rec->classes.classes[0].name, "Gentle");
  EXPECT_EQ(static_cast<COLORREF>(rec->classes.classes[1].reserved) & 0xFFFFFF, picked);
  EXPECT_EQ(rec->undefinedColor & 0xFFFFFF, buttonColour & 0xFFFFFF);
}

// In "Vector Color Classes" with the standard deviation method the
// increment spin steps by tenths within 0.1..100, and the increment it
// leaves is the classes' when the focus moves on.
TEST_F(VectorPrismTerritory, TheVectorClassIncrementSpinStepsByTenths)
{
  IncrementSpinSeen seen;
  double increment = 0;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_BOTH_CLASS);
    AfxQueueModalAction([&](CWnd* classes) {
      seen = StepIncrementSpin(classes, 2344, 2353, 2346);
      increment = static_cast<CVectorClassesDlg*>(classes)->GetTable().sdIncrement;
      Command(classes, IDCANCEL, BN_CLICKED);
    });
    Command(options, 2356, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ExpectTenthsFromOne(seen, increment);
}

// On the vector Options page the frequency spins step by one within
// 1..100 and the six length spins by hundredths, the shaft's up to 10 and
// the head's and width's up to 5, each stopping at its end.
TEST_F(VectorPrismTerritory, TheVectorOptionsSpinsStepWithinTheirRanges)
{
  struct Seen {
    bool found = false;
    double min = 0, max = 0, step = 0;
  };
  const int ids[] = {3664, 3665, 3655, 3659, 3648, 3660, 3658, 3661};
  Seen seen[8];
  std::string shaftAtTop, widthAtTop, frequencyAtFoot;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_UNIFORM);
    for (int i = 0; i < 8; ++i)
      if (auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(options->GetDlgItem(ids[i]))) {
        seen[i].found = true;
        seen[i].min = spin->GetMinimum();
        seen[i].max = spin->GetMaximum();
        seen[i].step = spin->GetStep();
      }
    if (auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(options->GetDlgItem(3659))) {
      options->SetDlgItemText(3656, "9.99");
      spin->Step(1);
      spin->Step(1);
      shaftAtTop = lxtest::Text(options, 3656);
    }
    if (auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(options->GetDlgItem(3661))) {
      options->SetDlgItemText(3651, "4.99");
      spin->Step(1);
      spin->Step(1);
      widthAtTop = lxtest::Text(options, 3651);
    }
    if (auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(options->GetDlgItem(3664))) {
      options->SetDlgItemText(3662, "2");
      spin->Step(-1);
      spin->Step(-1);
      frequencyAtFoot = lxtest::Text(options, 3662);
    }
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const double lows[] = {1, 1, 0, 0, 0, 0, 0, 0};
  const double highs[] = {100, 100, 10, 10, 5, 5, 5, 5};
  const double steps[] = {1, 1, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01};
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(seen[i].found) << ids[i] << " is a spin of the attribute library";
    EXPECT_DOUBLE_EQ(seen[i].min, lows[i]) << ids[i];
    EXPECT_DOUBLE_EQ(seen[i].max, highs[i]) << ids[i];
    EXPECT_DOUBLE_EQ(seen[i].step, steps[i]) << ids[i];
  }
  EXPECT_NEAR(std::atof(shaftAtTop.c_str()), 10, 1e-9) << shaftAtTop;
  EXPECT_NEAR(std::atof(widthAtTop.c_str()), 5, 1e-9) << widthAtTop;
  EXPECT_NEAR(std::atof(frequencyAtFoot.c_str()), 1, 1e-9) << frequencyAtFoot;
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

// In the prism "Color Classes" dialog with the standard deviation method
// the increment spin steps by tenths within 0.1..100, and the increment
// it leaves is the classes' when the focus moves on.
TEST_F(VectorPrismTerritory, ThePrismClassIncrementSpinStepsByTenths)
{
  IncrementSpinSeen seen;
  double increment = 0;
  std::string atFoot;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(0);  // colour classes
    Command(&light, 112, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* classes) {
      seen = StepIncrementSpin(classes, 106, 124, 121);
      increment = static_cast<CPrismClassesDlg*>(classes)->Work().colorClasses.sdIncrement;
      if (auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(classes->GetDlgItem(124))) {
        classes->SetDlgItemText(121, "0.1");
        spin->Step(-1);
        atFoot = lxtest::Text(classes, 121);
      }
      Command(classes, IDCANCEL, BN_CLICKED);
    });
    Command(&light, 114, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ExpectTenthsFromOne(seen, increment);
  EXPECT_NEAR(std::atof(atFoot.c_str()), 0.1, 1e-9) << atFoot;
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
    // the page as the user sees it: the disc with its yellow sun
    CPicture seen;
    ASSERT_TRUE(GrabWindowPicture(sun, seen));
    const POINT sunAt = static_cast<CLightDirCtl*>(sun)->SunCentre();
    EXPECT_GE(seen.width, 96);
    EXPECT_GE(seen.height, 96);
    EXPECT_EQ(seen.At(sunAt.x, sunAt.y) & 0xFFFFFFu, 0xFFFF00u) << "the yellow sun drawn";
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

// A texture applied with object colours is dropped at Apply when the
// colours are then interpolated from the heights.
TEST_F(VectorPrismTerritory, InterpolatedColoursChosenAfterATextureDropTheTextureAtApply)
{
  bool applied = false;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(1);  // object colours
    Command(&light, 112, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* texture) {
      static_cast<CComboBox*>(texture->GetDlgItem(104))->SetCurSel(0);  // fill pattern
      Command(texture, 104, CBN_SELCHANGE);
      texture->CheckDlgButton(101, 1);
      Command(texture, 101, BN_CLICKED);
      Command(texture, IDOK, BN_CLICKED);
      if (CWnd::IsWindow(texture->m_hWnd) && texture->IsWindowVisible())
        Command(texture, IDCANCEL, BN_CLICKED);
    });
    Command(&light, 113, BN_CLICKED);
    applied = (s->GetEditCopy()->texture.flags & PRISM_TEXTURE_APPLY) != 0;
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(2);  // interpolated height colours
    Command(&light, 112, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_TRUE(applied) << "the texture dialog applied the texture";
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->colorMethod, 2);
  EXPECT_FALSE(rec->texture.flags & PRISM_TEXTURE_APPLY);
}

// On the prism pages: keeping the prisms can be chosen only while both
// heights are equal; pyramids clear the white walls and the top-only
// edges; clearing the stacking on a vector map clears its bounding box;
// clearing the lighting clears the emission. OK gives the map the boxes.
TEST_F(VectorPrismTerritory, ThePrismPagesCheckBoxesFollowTheirRules)
{
  bool keepEven = false, keepUneven = true, boxAfterStack = true, emissionAfterLight = true;
  bool wallsAfter = true, wallsEnabled = true, topAfter = true;
  MapCommand(1086, [&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPrismOptionsPage& options = s->GetOptionsPage();
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&options);
    options.SetDlgItemText(101, "0.5");
    options.SetDlgItemText(102, "0.5");
    keepEven = options.GetDlgItem(125)->IsWindowEnabled();
    options.SetDlgItemText(102, "1");
    keepUneven = options.GetDlgItem(125)->IsWindowEnabled();
    options.CheckDlgButton(128, 1);
    Command(&options, 128, BN_CLICKED);
    options.CheckDlgButton(129, 1);
    Command(&options, 129, BN_CLICKED);
    options.CheckDlgButton(128, 0);
    Command(&options, 128, BN_CLICKED);
    boxAfterStack = options.IsDlgButtonChecked(129) != 0;
    s->SetActivePage(&light);
    light.CheckDlgButton(100, 1);
    Command(&light, 100, BN_CLICKED);
    light.CheckDlgButton(119, 1);
    Command(&light, 119, BN_CLICKED);
    light.CheckDlgButton(100, 0);
    Command(&light, 100, BN_CLICKED);
    emissionAfterLight = light.IsDlgButtonChecked(119) != 0;
    light.CheckDlgButton(125, 1);
    Command(&light, 125, BN_CLICKED);
    light.CheckDlgButton(123, 1);
    Command(&light, 123, BN_CLICKED);
    light.CheckDlgButton(126, 1);
    Command(&light, 126, BN_CLICKED);
    s->SetActivePage(&options);
    options.CheckDlgButton(127, 1);
    Command(&options, 127, BN_CLICKED);
    s->SetActivePage(&light);
    wallsAfter = light.IsDlgButtonChecked(125) != 0;
    wallsEnabled = light.GetDlgItem(125)->IsWindowEnabled();
    topAfter = light.IsDlgButtonChecked(126) != 0;
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_TRUE(keepEven);
  EXPECT_FALSE(keepUneven);
  EXPECT_FALSE(boxAfterStack);
  EXPECT_FALSE(emissionAfterLight);
  EXPECT_FALSE(wallsAfter);
  EXPECT_FALSE(wallsEnabled);
  EXPECT_FALSE(topAfter);
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->flags & PRISM_PYRAMIDS);
  EXPECT_FALSE(rec->flags & PRISM_BOUNDING_BOX);
  EXPECT_FALSE(rec->flags & PRISM_STACK_VECTOR);
  EXPECT_EQ(rec->materialFlags & 0x33, 0) << "lighting, emission, white walls and top-only edges all off";
  EXPECT_TRUE(rec->materialFlags & 0x4) << "the edges stay";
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

// A drag of the prism view tool holds the mouse for the view until the
// button is released; Esc during a drag leaves the view as it was and adds
// no undo step.
TEST_F(VectorPrismTerritory, ThePrismViewDragHoldsTheMouseAndEscLeavesTheView)
{
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  Shot();
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  POINT c{static_cast<LONG>((info.imageRect.left + info.imageRect.right) / 2),
          static_cast<LONG>((info.imageRect.top + info.imageRect.bottom) / 2)};
  view->LogicalToDevice(&c, 1);
  const auto rotation = [&] { return dynamic_cast<const PrismMapData*>(layer->GetMapTypeData())->rotation; };
  const int before = rotation();

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1031));
  AfxPumpMessages();
  lxtest::MousePress(view, c, lxtest::kLeft);
  EXPECT_EQ(CWnd::GetCapture(), view) << "the drag holds the mouse";
  lxtest::MouseMove(view, POINT{c.x + 60, c.y}, lxtest::kLeft);
  const int steps = doc->m_nUndoCount;
  view->SendMessage(WM_KEYDOWN, 27, 0);
  AfxPumpMessages();
  EXPECT_NE(CWnd::GetCapture(), view) << "Esc lets the mouse go";
  EXPECT_EQ(rotation(), before);
  EXPECT_EQ(doc->m_nUndoCount, steps);
  lxtest::MouseRelease(view, POINT{c.x + 60, c.y}, lxtest::kLeft);
  AfxPumpMessages();
  EXPECT_EQ(rotation(), before) << "the tool had ended";

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1031));
  AfxPumpMessages();
  lxtest::MousePress(view, c, lxtest::kLeft);
  lxtest::MouseMove(view, POINT{c.x + 60, c.y}, lxtest::kLeft);
  lxtest::MouseRelease(view, POINT{c.x + 60, c.y}, lxtest::kLeft);
  AfxPumpMessages();
  EXPECT_NE(CWnd::GetCapture(), view);
  EXPECT_NE(rotation(), before);
  EXPECT_EQ(doc->m_nUndoCount, steps + 1) << "the drag is one undo step";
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

// A territory map's fills and class user limits are remembered: after Edit >
// Undo the next new territory map starts with them.
TEST_F(VectorPrismTerritory, ANewTerritoryMapStartsWithTheLastFillsAndClassLimits)
{
  const COLORREF picked = RGB(30, 140, 70);
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    TerritoryMapData& e = *s->GetEditCopy();
    ASSERT_GE(e.numTerritories, 1);
    e.territories[0].fill.fgColor = picked;
    e.territories[0].fill.bgColor = picked;
    s->m_userMin = 12;
    s->m_userMax = 345;
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  Undo();
  ASSERT_NE(layer->GetMapType(), MAP_TERRITORY);
  COLORREF fg = 0, bg = 0;
  double lo = 0, hi = 0;
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    const TerritoryMapData& e = *s->GetEditCopy();
    if (e.numTerritories >= 1) {
      fg = e.territories[0].fill.fgColor;
      bg = e.territories[0].fill.bgColor;
    }
    lo = s->m_userMin;
    hi = s->m_userMax;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(fg & 0xFFFFFF, picked);
  EXPECT_EQ(bg & 0xFFFFFF, picked);
  EXPECT_EQ(lo, 12);
  EXPECT_EQ(hi, 345);
}

// On the Territory Data page a double click in the available variables adds
// that variable alone (a double click in the available statistics that
// statistic), and releasing Delete in the chosen variables removes the
// selected one; OK gives the map the variables chosen.
TEST_F(VectorPrismTerritory, TheTerritoryDataListsTakeDoubleClicksAndTheDeleteKey)
{
  std::vector<std::string> afterAdd, afterDelete;
  int statsBefore = 0, statsAfter = 0;
  MapCommand(1091, [&](CWnd* d) {
    CWnd* data = Page(d, 0);
    auto* available = static_cast<CListBox*>(data->GetDlgItem(101));
    auto* chosen = static_cast<CListBox*>(data->GetDlgItem(100));
    const auto texts = [&] {
      std::vector<std::string> out;
      for (int i = 0; i < chosen->GetCount(); ++i) {
        CString t;
        chosen->GetText(i, t);
        out.emplace_back(static_cast<const char*>(t));
      }
      return out;
    };
    // the first column not chosen yet
    const std::vector<std::string> before = texts();
    int pick = -1;
    for (int i = 0; i < available->GetCount() && pick < 0; ++i) {
      CString t;
      available->GetText(i, t);
      if (std::find(before.begin(), before.end(), std::string(static_cast<const char*>(t))) == before.end())
        pick = i;
    }
    if (pick >= 0) {
      available->SetCurSel(pick);
      Command(data, 101, LBN_DBLCLK);
    }
    afterAdd = texts();
    chosen->SetCurSel(0);
    chosen->SendMessage(WM_KEYUP, VK_DELETE, 0);
    afterDelete = texts();
    auto* stats = static_cast<CListBox*>(data->GetDlgItem(110));
    auto* chosenStats = static_cast<CListBox*>(data->GetDlgItem(115));
    statsBefore = chosenStats->GetCount();
    for (int i = stats->GetCount() - 1; i >= 0; --i) {
      CString t;
      stats->GetText(i, t);
      bool taken = false;
      for (int j = 0; j < chosenStats->GetCount(); ++j) {
        CString c;
        chosenStats->GetText(j, c);
        taken = taken || c == t;
      }
      if (!taken) {
        stats->SetCurSel(i);
        Command(data, 110, LBN_DBLCLK);
        break;
      }
    }
    statsAfter = chosenStats->GetCount();
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_GE(afterAdd.size(), 2u);
  EXPECT_EQ(afterDelete.size(), afterAdd.size() - 1);
  EXPECT_EQ(afterDelete, std::vector<std::string>(afterAdd.begin() + 1, afterAdd.end()));
  EXPECT_EQ(statsAfter, statsBefore + 1);
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  const auto* rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->numVariables, static_cast<int>(afterDelete.size()));
  EXPECT_EQ(static_cast<int>(rec->statsOption), statsAfter);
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

// Once the prisms are drawn each state's ID label is placed again from the
// state's place as the picture shows it; undoing the map puts it back.
TEST_F(VectorPrismTerritory, TheIdLabelsFollowThePrismsAndUndoPutsThemBack)
{
  DisplayObject* tx = StateArea(layer, "TX");
  ASSERT_NE(tx, nullptr);
  DL_Text* label = tx->GetPIDLabel();
  ASSERT_NE(label, nullptr) << "the states carry ID labels";
  const GPOINT before = label->m_anchor;
  PrismOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  Shot();
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  const GPOINT* seen = tx->CentroidRef();
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(seen->x == before.x && seen->y == before.y) << "the view moved the state";
  // placed again from the state's place in the picture
  EXPECT_FALSE(label->m_anchor.x == before.x && label->m_anchor.y == before.y) << "the label stayed";
  Undo();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(label->m_anchor.x, before.x);
  EXPECT_EQ(label->m_anchor.y, before.y);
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
      ChooseAreaClassColumn(dlg);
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

// Map > Territories > Add to Territory (not on a locked layer): a click on
// a state puts it into the active territory and ends the tool; Edit > Undo
// takes it out again.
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
  // not on a locked layer
  EXPECT_TRUE(Enabled(1204));
  layer->SetLocked(true, false);
  EXPECT_FALSE(Enabled(1204)) << "locked";
  layer->SetLocked(false, false);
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
  EXPECT_EQ(frame->StatusBar().GetPaneText(0).str(), "3 Objects Selected") << "the status bar follows";
  Undo();
  EXPECT_EQ(GetObjectTerritory(tx, 2), before);
  EXPECT_EQ(GetObjectTerritory(ca, 2), before);
}

// The territory classes dialog's increment arrows step a standard-deviation
// class width by tenths, within 0.1..100, and the classes follow.
TEST_F(VectorPrismTerritory, TheTerritoryClassIncrementSpinStepsByTenths)
{
  IncrementSpinSeen seen;
  double increment = 0;
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    EXPECT_TRUE(s->SetActivePage(1));
    AfxQueueModalAction([&](CWnd* w) {
      auto* dlg = static_cast<CTerritoryClassesDlg*>(w);
      ChooseAreaClassColumn(dlg);
      seen = StepIncrementSpin(dlg, 2230, 2233, 2232);
      increment = dlg->GetData()->sdIncrement;
      Command(dlg, IDCANCEL, BN_CLICKED);
    });
    Command(&s->GetTerritoryPage(), 131, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ExpectTenthsFromOne(seen, increment);
}

// In "Determine Territories By Object Data" the number of classes goes
// from 1 to 1000: its spin spans that range, 150 classes are taken and
// make 150 territories, and 1001 is refused with the box reset to "1".
TEST_F(VectorPrismTerritory, TheTerritoryClassCountGoesUpToAThousand)
{
  int lo = 0, hi = 0, taken = 0, kept = 0;
  std::string refused;
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    s->SetActivePage(1);
    AfxQueueModalAction([&](CWnd* w) {
      auto* dlg = static_cast<CTerritoryClassesDlg*>(w);
      ChooseAreaClassColumn(dlg);
      static_cast<CComboBox*>(dlg->GetDlgItem(2230))->SetCurSel(CLASS_EQUAL_INTERVALS);
      Command(dlg, 2230, CBN_SELCHANGE);
      if (auto* spin = static_cast<CSpinButtonCtrl*>(dlg->GetDlgItem(2226)))
        spin->GetRange32(lo, hi);
      dlg->SetDlgItemText(2225, "150");
      Command(dlg, 2225, EN_KILLFOCUS);
      taken = dlg->GetData()->numClasses;
      dlg->SetDlgItemText(2225, "1001");
      Command(dlg, 2225, EN_KILLFOCUS);
      refused = lxtest::Text(dlg, 2225);
      kept = dlg->GetData()->numClasses;
      dlg->SetDlgItemText(2225, "150");
      Command(dlg, 2225, EN_KILLFOCUS);
      Command(dlg, IDOK, BN_CLICKED);
      if (CWnd::IsWindow(w->m_hWnd) && w->IsWindowVisible())
        Command(dlg, IDCANCEL, BN_CLICKED);
    });
    Command(&s->GetTerritoryPage(), 131, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1000);
  EXPECT_EQ(taken, 150);
  EXPECT_EQ(refused, "1");
  EXPECT_EQ(kept, 150);
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  const auto* rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->flags & TF_BY_CLASSES);
  EXPECT_EQ(rec->numClasses, 150);
  EXPECT_EQ(rec->numTerritories, 150);
}

// The Territories page's width spin steps the circles' and squares' width
// by 0.01 inch within 0.01..4 and stops there; OK gives the map the width.
TEST_F(VectorPrismTerritory, TheTerritoryWidthSpinStepsWithinItsRange)
{
  double min = 0, max = 0, step = 0;
  std::string stepped, atEnd;
  bool found = false;
  MapCommand(1091, [&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    s->SetActivePage(1);
    CWnd* page = &s->GetTerritoryPage();
    static_cast<CComboBox*>(page->GetDlgItem(115))->SetCurSel(1);  // "Hatched Circle"
    Command(page, 115, CBN_SELCHANGE);
    if (auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(page->GetDlgItem(2250))) {
      found = true;
      min = spin->GetMinimum();
      max = spin->GetMaximum();
      step = spin->GetStep();
      page->SetDlgItemText(2248, "4");
      spin->Step(1);
      atEnd = lxtest::Text(page, 2248);
      page->SetDlgItemText(2248, "1.5");
      spin->Step(1);
      stepped = lxtest::Text(page, 2248);
    }
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(found) << "2250 is a spin of the attribute library";
  EXPECT_DOUBLE_EQ(min, 0.01);
  EXPECT_DOUBLE_EQ(max, 4);
  EXPECT_DOUBLE_EQ(step, 0.01);
  EXPECT_NEAR(std::atof(atEnd.c_str()), 4, 1e-9) << atEnd;
  EXPECT_NEAR(std::atof(stepped.c_str()), 1.51, 1e-9) << stepped;
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  const auto* rec = dynamic_cast<const TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->drawType, 1);
  EXPECT_EQ(rec->symbolWidth, 1510);
}

// In the Territory Manager a Ctrl-click on a fill edits the spectra, but
// not on a locked layer: the lock is reported and no fill dialog opens.
TEST_F(VectorPrismTerritory, TheManagersFillInterpolationStopsAtALockedLayer)
{
  CTerritoryListCtrl* manager = ManagerOfTwoTerritories();
  ASSERT_NE(manager, nullptr) << "a territory map of two territories in the Territory Manager";
  CTerritoryListCtrl& list = *manager;
  RECT r{};
  ASSERT_TRUE(list.GetItemRect(1, &r, LVIR_BOUNDS));
  const POINT fillCell{r.left + list.GetColumnWidth(0) + list.GetColumnWidth(1) + list.GetColumnWidth(2) / 2,
                       (r.top + r.bottom) / 2};
  bool opened = false;
  AfxQueueModalAction([&](CWnd* fill) {
    opened = true;
    Command(fill, IDCANCEL, BN_CLICKED);
  });
  layer->SetLocked(true, false);
  const size_t asked = ui.dialogs.size();
  lxtest::Click(&list, fillCell, lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_FALSE(opened) << "locked";
  EXPECT_GT(ui.dialogs.size(), asked) << "the lock is reported";
  layer->SetLocked(false, false);
  lxtest::Click(&list, fillCell, lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_TRUE(opened) << "unlocked, the fill dialog opens";
}

// A click in the territory manager's Active column while Add to Territory
// is current marks that territory active and keeps the tool, so the next
// click on the map goes into it; a click there while another tool is
// current ends that tool.
TEST_F(VectorPrismTerritory, TheManagersActiveMarkKeepsTheAddToTerritoryToolAndEndsOthers)
{
  CTerritoryListCtrl* manager = ManagerOfTwoTerritories();
  ASSERT_NE(manager, nullptr) << "a territory map of two territories in the Territory Manager";
  CTerritoryListCtrl& list = *manager;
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

// The "Custom..." button of the spectrum drop-down opens "Custom Color
// Spectrum" over the sheet's spectrum; its colour bar takes a node at a
// Ctrl-click and gives it up to the Delete key, and the spectrum made there
// colours the map.
TEST_F(VectorPrismTerritory, ACustomSpectrumEditedWithTheMouseAndKeysColoursTheMap)
{
  CSplashWnd::HideSplash();        // a first input while it shows only hides it
  CMessageLoopInput loop(&g_app);  // keys and clicks reach the program as in its message loop
  int afterInsert = 0, afterDelete = 0, atOk = 0, beforeCtrl = 0;
  bool frameClick = true;
  MapCommand(1094, [&](CWnd* d) {
    CWnd* options = VectorOnArea(d, VECCOLOR_BOTH_SPECTRUM);
    CWnd* button = options->GetDlgItem(3640);
    ASSERT_NE(button, nullptr);
    AfxQueueModalAction([](CWnd* popup) { Command(popup, IDC_SP_CUSTOM, BN_CLICKED); });
    AfxQueueModalAction([&](CWnd* custom) {
      CWnd* bar = custom->GetDlgItem(IDC_CS_SPECTRUM);
      ASSERT_NE(bar, nullptr);
      RECT r{};
      bar->GetClientRect(&r);
      beforeCtrl = static_cast<int>(bar->SendMessage(vkc::SPM_GETNODES, 0, 0));
      // on the bar's frame line nothing is inserted
      lxtest::Click(bar, POINT{7, (17 + r.bottom - 1) / 2}, lxtest::kLeft, lxtest::kControl);
      AfxPumpMessages();
      frameClick = bar->SendMessage(vkc::SPM_GETNODES, 0, 0) != beforeCtrl;
      const POINT inside{r.right / 3, (17 + r.bottom - 1) / 2};
      lxtest::Click(bar, inside, lxtest::kLeft, lxtest::kControl);
      AfxPumpMessages();
      afterInsert = static_cast<int>(bar->SendMessage(vkc::SPM_GETNODES, 0, 0));
      lxtest::Key(bar, VK_DELETE);  // the new node is the selected one
      AfxPumpMessages();
      afterDelete = static_cast<int>(bar->SendMessage(vkc::SPM_GETNODES, 0, 0));
      lxtest::Click(bar, inside, lxtest::kLeft, lxtest::kControl);
      AfxPumpMessages();
      atOk = static_cast<int>(bar->SendMessage(vkc::SPM_GETNODES, 0, 0));
      Command(custom, IDOK, BN_CLICKED);
    });
    lxtest::Click(button, Centre(button));
    AfxPumpMessages();
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_GE(beforeCtrl, 2);
  EXPECT_FALSE(frameClick);
  EXPECT_EQ(afterInsert, beforeCtrl + 1);
  EXPECT_EQ(afterDelete, beforeCtrl);
  EXPECT_EQ(atOk, beforeCtrl + 1);
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->classes.classColors.GetCount(), atOk);
}

// A new prism map, whatever its colour method, opens with its colour
// classes laid out over the class column: they span its values and every
// state with a value is counted in one of them, so that choosing colour
// classes later finds them made.
TEST_F(VectorPrismTerritory, ANewPrismMapOpensWithItsColourClassesMade)
{
  int method = -1, classes = 0, counted = 0;
  double lo = 0, hi = 0;
  MapCommand(1086, [&](CWnd* d) {
    const PrismMapData* edit = static_cast<CPrismMapSheet*>(d)->GetEditCopy();
    method = edit->colorMethod;
    const ClassTable& t = edit->colorClasses;
    classes = t.classes ? t.numClasses : 0;
    for (int i = 0; i < classes; ++i)
      counted += t.classes[i].count;
    if (classes > 0) {
      lo = t.classes[0].min;
      hi = t.classes[classes - 1].max;
    }
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_NE(method, 0) << "the stored colour method of a first map is not colour classes";
  ASSERT_GT(classes, 1);
  EXPECT_LT(lo, hi);
  EXPECT_GT(counted, 40);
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

// The buttons that move the chosen variables and statistics show arrows, and
// the source objects' rows show the icons of their objects' kinds.
TEST_F(VectorPrismTerritory, TheTerritoryMoveButtonsShowArrowsAndTheObjectsTheirKindIcons)
{
  std::vector<int> withoutImage;
  const CImageList* icons = nullptr;
  int rows = 0;
  std::vector<int> wrongKind;
  MapCommand(1091, [&](CWnd* d) {
    CWnd* data = Page(d, 0);
    for (int id : {104, 105, 106, 107, 117, 119, 121, 123}) {
      auto* b = static_cast<CButton*>(data->GetDlgItem(id));
      if (!b || !b->HasImage())
        withoutImage.push_back(id);
    }
    CWnd* territories = Page(d, 1);
    auto* objects = static_cast<CListCtrl*>(territories->GetDlgItem(118));
    const TerritorySnapshot& s = static_cast<CTerritoryMapSheet*>(d)->GetSnapshot();
    if (objects) {
      icons = objects->GetImageList(LVSIL_SMALL);
      rows = objects->GetItemCount();
      for (int i = 0; i < rows && i < static_cast<int>(s.objects.size()); ++i)
        if (objects->GetItemImage(i) != static_cast<int>(s.objects[static_cast<size_t>(i)]->m_kind))
          wrongKind.push_back(i);
    }
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_TRUE(withoutImage.empty()) << withoutImage.size() << " move buttons show no arrow";
  EXPECT_EQ(icons, &ObjectKindIcons());
  EXPECT_GT(rows, 0);
  EXPECT_TRUE(wrongKind.empty()) << wrongKind.size() << " rows without their kind's icon";
}
