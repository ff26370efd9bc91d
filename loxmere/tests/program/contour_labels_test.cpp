// Contour labels and hachures in the program's real windows, off screen: the
// sample terrain's points (Load Data, then a pin map on X and Y) contoured
// from the Contour Map sheet, its level dialogs asking for labels and
// hachures; then the window's picture, and the objects that "Keep contours
// after switching to base map" leaves behind on Map > Base Map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "afx/WinDefs.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ContourLevelDlgs.h"
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"
#include "mapview/DrawThread.h"
#include "mapview/PlotView.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"
#include "status_texts.h"
#include "view_picture.h"
#include "worksheet_entry.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "linkcommands/LinkCommands.h"
#include "thematic/GridMapRecords.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "VoDivUze3/LabelFormat.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

std::string SamplePath(const char* name) { return std::string(LX_SOURCE_DIR) + "/samples/" + name; }

std::string Caption(CWnd* w)
{
  CString text;
  w->GetWindowText(text);
  return static_cast<const char*>(text);
}

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

CComboBox* Combo(CWnd* page, int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }

void Choose(CWnd* page, int id, int index)
{
  Combo(page, id)->SetCurSel(index);
  Command(page, id, CBN_SELCHANGE);
}

void ChooseColumn(CWnd* page, int id, const char* heading)
{
  CComboBox* combo = Combo(page, id);
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    const std::string item = static_cast<const char*>(text);
    const size_t n = std::strlen(heading);
    if (item.size() >= n && item.compare(item.size() - n, std::string::npos, heading) == 0) {
      Choose(page, id, i);
      return;
    }
  }
  ADD_FAILURE() << "no column " << heading;
}

void PressOK(CWnd* sheet)
{
  Command(sheet, IDOK);
  if (sheet->GetSafeHwnd() && sheet->IsWindowVisible()) {
    ADD_FAILURE() << "the window stayed open after OK: " << Caption(sheet);
    Command(sheet, IDCANCEL);
  }
}

std::vector<std::string> g_messages;
int RecordMessage(const char* text, const char*, UINT)
{
  g_messages.emplace_back(text ? text : "");
  return IDOK;
}

constexpr COLORREF kInk = RGB(255, 0, 255);     // the labels' text
constexpr COLORREF kBox = RGB(255, 255, 0);     // their background box
constexpr COLORREF kHachure = RGB(0, 160, 0);   // the lines and hachures

// What a contour map is made with.
struct ContourChoices {
  int endArrow = 0;      // the hachures' end style (0 none)
  bool keep = false;     // "Keep contours after switching to base map"
};

class ContourLabels : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    std::filesystem::copy_file(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set", programDir / "map.set",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    g_messages.clear();
    oldHook = AfxSetMessageBoxHook(&RecordMessage);
    LoadAndPinTerrain();
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(oldHook);
    for (const std::string& m : g_messages) std::printf("message: %s\n", m.c_str());
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }

  void LoadAndPinTerrain()
  {
    AfxQueueModalAction([&](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr) << Caption(d);
      files->SetFileNameText(CopiedSample("terrain.dat").c_str());
      files->Accept();
    });
    AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1002));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      ChooseColumn(sheet->GetPage(0), 107, "X");
      ChooseColumn(sheet->GetPage(0), 108, "Y");
      PressOK(d);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
  }

  // Map > Contour Map on the elevations: the label font (bold, magenta on
  // a yellow box) on the sheet's record, every level labelled from the
  // labels dialog and hachured (open lines too, the end style as asked)
  // from the hachures dialog of the Levels page's columns; no fill.
  void MakeContourMap(const ContourChoices& choices)
  {
    AfxQueueModalAction([&, choices](CWnd* d) {
      auto* sheet = dynamic_cast<CContourMapSheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      if (sheet->GetActiveIndex() == 0 && layer->GetMapType() != MAP_CONTOUR)
        ChooseColumn(sheet->GetActivePage(), 100, "Z");
      ContourMapData& r = *sheet->GetEditCopy();
      r.font.height = 14;
      r.font.flags = static_cast<WORD>(vkc::FONT_BOLD | vkc::FONT_BACKGROUND | 0x0C);
      r.font.color = kInk;
      r.font.bkColor = kBox;
      CContourLevelsPage& levels = sheet->GetLevelsPage();
      sheet->SetActivePage(&levels);
      levels.CheckDlgButton(1009, 0);  // "&Fill Contours"
      Command(&levels, 1009);
      for (int i = 0; i < r.levels.GetCount(); ++i) r.levels[i].line.color = kHachure;
      auto everyLevel = [](CWnd* dialog) {
        dialog->SetDlgItemText(IDC_CL_FIRST, "1");
        dialog->SetDlgItemText(IDC_CL_SET, "1");
        dialog->SetDlgItemText(IDC_CL_SKIP, "0");
      };
      AfxQueueModalAction([&](CWnd* dialog) {
        EXPECT_NE(dynamic_cast<CContourLabelsDlg*>(dialog), nullptr) << Caption(dialog);
        everyLevel(dialog);
        PressOK(dialog);
      });
      EXPECT_TRUE(levels.OnLevelColumn(5));
      AfxQueueModalAction([&, choices](CWnd* dialog) {
        EXPECT_NE(dynamic_cast<CContourHachuresDlg*>(dialog), nullptr) << Caption(dialog);
        everyLevel(dialog);
        Choose(dialog, IDC_CH_END, choices.endArrow);
        dialog->SetDlgItemText(IDC_CH_SCALE, "4");
        dialog->CheckDlgButton(IDC_CH_CLOSED, 0);  // open lines too
        PressOK(dialog);
      });
      EXPECT_TRUE(levels.OnLevelColumn(6));
      CContourOptionsPage& options = sheet->GetOptionsPage();
      sheet->SetActivePage(&options);
      options.CheckDlgButton(1107, 1);  // "&Draw contours on top of the layer"
      Command(&options, 1107);
      options.CheckDlgButton(1108, choices.keep ? 1 : 0);  // "Keep contours after switching to base map"
      Command(&options, 1108);
      PressOK(d);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  }

  // A copy of a sample in a folder of this test's own (a file dialog
  // remembers the folder for the rest of the run: this one goes with the
  // test).
  std::string CopiedSample(const char* name)
  {
    const std::filesystem::path folder = programDir / "data";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(SamplePath(name), folder / name, std::filesystem::copy_options::overwrite_existing);
    return (folder / name).string();
  }

  const ContourMapData* Record() const { return dynamic_cast<const ContourMapData*>(layer->GetMapTypeData()); }

  CPicture ViewPicture()
  {
    return lxtest::SettledViewPicture(doc, view);
  }

  PlotLayer* layer = nullptr;
  AfxMessageBoxHook oldHook = nullptr;
};

int CountColour(const CPicture& p, COLORREF c)
{
  const uint32_t want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  int n = 0;
  for (uint32_t px : p.pixels) n += (px & 0xFFFFFF) == want;
  return n;
}

// The label font's own width of a text at the label height (logical
// units), measured here on a context of the window system.
double MeasuredWidth(const FONTBUNDLE& font, CPlotDoc* doc, const char* text)
{
  CHdcGDC dc(nullptr);
  FONTBUNDLE rec;
  rec.CopyFields(font);
  rec.flags = static_cast<WORD>(rec.flags & ~(vkc::FONT_BACKGROUND | 0x0F));
  dc.SetFontAttributes(&rec, &doc->GetFontTable(), 200, 7);
  double cx = 0, cy = 0;
  EXPECT_TRUE(dc.GetTextExtent(text, &cx, &cy));
  return cx * (font.height * g_logPerInch / 72.0) / 200;
}

// The labels stand on the lines in the chosen font: each chord is as long
// as the level's text measured in the bold label font plus the gap, and the
// window shows the texts in their colour on their yellow background box,
// the boxes lying on the chords.
TEST_F(ContourLabels, LabelsAreMeasuredAndDrawnInTheChosenFontWithTheirBox)
{
  MakeContourMap({});
  const ContourMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->contents);
  const ContourContents& c = *rec->contents;
  ASSERT_GT(c.labels.size(), 3u);
  const grd::CGrid& grid = rec->source.grid;
  const double W = grid.GetXMax() - grid.GetXMin(), H = grid.GetYMax() - grid.GetYMin();
  const double k = (g_logPerInch / 1000.0) / H;
  const double metric = MeasuredWidth(rec->font, doc, "0");
  EXPECT_GT(metric, 0);
  std::set<int> checked;
  for (const ContourLabel& l : c.labels) {
    const ContourLine& line = (*c.lines)[static_cast<size_t>(l.line)];
    if (!checked.insert(line.level).second) continue;
    const LevelRecord& level = rec->levels[line.level];
    char text[101];
    FormatNumber(&rec->labelFormat, level.value, text, static_cast<int>(sizeof text));
    const double expected = (MeasuredWidth(rec->font, doc, text) + metric) / H + level.line.width * k;
    const double chord = std::hypot((l.end.x - l.start.x) * W / H, l.end.y - l.start.y);
    EXPECT_NEAR(chord, expected, expected * 0.01) << text;
  }
  const CPicture picture = ViewPicture();
  SavePicture((lxtest::TestOutputDir() + "/contour_labels.png").c_str(), picture);
  const int box = CountColour(picture, kBox), ink = CountColour(picture, kInk);
  EXPECT_GT(box, 200);
  EXPECT_GT(ink, 50);
  // Every label's middle lies in its box, or on the text over it.
  int inBox = 0, shown = 0;
  for (const ContourLabel& l : c.labels) {
    POINT mid{static_cast<LONG>(grid.GetXMin() + (l.start.x + l.end.x) / 2 * W),
              static_cast<LONG>(grid.GetYMin() + (l.start.y + l.end.y) / 2 * H)};
    view->LogicalToDevice(&mid, 1);
    if (mid.x < 2 || mid.y < 2 || mid.x >= picture.width - 2 || mid.y >= picture.height - 2) continue;
    ++shown;
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
      for (int dx = -2; dx <= 2 && !found; ++dx) {
        const uint32_t px = picture.At(mid.x + dx, mid.y + dy) & 0xFFFFFF;
        found = px == 0xFFFF00 || px == 0xFF00FF;
      }
    inBox += found;
  }
  ASSERT_GT(shown, 0);
  EXPECT_GE(inBox, shown * 9 / 10) << inBox << " of " << shown;
}

// The labels are placed under "Creating labels..." in the status bar, after
// the lines are traced; the text goes when they are placed.
TEST_F(ContourLabels, LabelsArePlacedUnderTheirStatusText)
{
  lxtest::StatusTexts shown;
  MakeContourMap({});
  const ContourMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->contents);
  EXPECT_FALSE(rec->contents->labels.empty());
  const auto tracing = shown.Place("Calculating levels...");
  const auto labelling = shown.Place("Creating labels...");
  ASSERT_NE(labelling, shown.Shown().end()) << ::testing::PrintToString(shown.Shown());
  ASSERT_NE(tracing, shown.Shown().end()) << ::testing::PrintToString(shown.Shown());
  EXPECT_LT(tracing, labelling);
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_STRNE(static_cast<const char*>(bar->GetPaneText(0)), "Creating labels...");
}

// The hachures' end style from the hachures dialog draws its arrow heads:
// the same map with filled heads shows more of the lines' colour than
// without them.
TEST_F(ContourLabels, HachureArrowsAreDrawn)
{
  MakeContourMap({0, false});
  const ContourMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->hachureEnds.end, 0);
  const int plain = CountColour(ViewPicture(), kHachure);
  MakeContourMap({2, false});
  rec = Record();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->hachureEnds.end, 2);
  EXPECT_DOUBLE_EQ(rec->hachureEnds.scale, 4);
  const CPicture arrows = ViewPicture();
  SavePicture((lxtest::TestOutputDir() + "/contour_hachure_arrows.png").c_str(), arrows);
  const int headed = CountColour(arrows, kHachure);
  EXPECT_GT(plain, 0);
  EXPECT_GT(headed, plain + plain / 5) << plain << " -> " << headed;
}

// Map > Base Map with "Keep contours after switching to base map": the
// lines stay as curves carrying their level as primary ID, the hachures as
// curves with the arrow heads and the attribute "Hatch", and the labels as
// texts of the level in the label font.
TEST_F(ContourLabels, KeptContoursHoldLabelsAndHachuresAsObjects)
{
  MakeContourMap({2, true});
  const ContourMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->contents);
  std::set<std::string> levelTexts;
  for (int i = 0; i < rec->levels.GetCount(); ++i) {
    char text[101];
    FormatNumber(&rec->labelFormat, rec->levels[i].value, text, static_cast<int>(sizeof text));
    levelTexts.insert(text);
  }
  const size_t placed = rec->contents->labels.size();
  ASSERT_GT(placed, 0u);
  const FONTBUNDLE font = rec->font;
  lxtest::StatusTexts shown;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1080));
  AfxPumpMessages();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(shown.Showed("Convert contours...")) << ::testing::PrintToString(shown.Shown());
  int lines = 0, hachures = 0, labelled = 0, texts = 0, headed = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_CURVE) {
      auto* curve = static_cast<DL_Curve*>(o);
      const bool hatch = std::string(static_cast<const char*>(curve->Attrib1)) == "Hatch";
      (hatch ? hachures : lines) += 1;
      headed += hatch && curve->m_lineEnds.end == 2;
      if (DL_Text* pid = curve->GetPIDLabel())
        labelled += levelTexts.count(static_cast<const char*>(pid->m_text)) != 0;
    } else if (o->m_kind == DOK_TEXT) {
      auto* t = static_cast<DL_Text*>(o);
      if (levelTexts.count(static_cast<const char*>(t->m_text)) && t->m_font.color == font.color &&
          t->m_font.bkColor == font.bkColor && (t->m_font.flags & vkc::FONT_BOLD))
        ++texts;
    }
  }
  EXPECT_GT(lines, 0);
  EXPECT_GT(hachures, lines);
  EXPECT_EQ(headed, hachures);
  EXPECT_EQ(labelled, lines + hachures);
  EXPECT_EQ(static_cast<size_t>(texts), placed);
}

// A number entered in the linked worksheet: in a column the map does not
// use it leaves the contours as they are; in the elevations it contours
// anew, and Edit > Undo gives the map its contours of before.
TEST_F(ContourLabels, WorksheetEntryRebuildsOnlyForTheMapsColumnsAndUndoRestoresTheContours)
{
  MakeContourMap({});
  const ContourMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  const auto contents = rec->contents;
  ASSERT_TRUE(contents);
  lxtest::WorksheetEntry entry;
  ASSERT_TRUE(entry.Open(frame, windows, layer));
  LXWksDoc* worksheet = entry.worksheet;
  auto enter = [&](int row, int column, double value) { entry.Enter(row, column, value); };
  // Column E: no part of the map.
  enter(5, 4, 12345);
  EXPECT_EQ(Record(), rec);
  EXPECT_EQ(Record()->contents, contents);
  // An elevation far above the others: contoured anew.
  enter(5, rec->variable.column, 100000);
  ASSERT_NE(Record(), nullptr);
  ASSERT_TRUE(Record()->contents);
  EXPECT_NE(Record()->contents, contents);
  EXPECT_GT(Record()->source.grid.GetZMax(), rec->source.grid.GetZMax());
  // Undo on the map's window: the contours of before.
  auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  ASSERT_NE(mapFrame, nullptr);
  frame->MDIActivate(mapFrame);
  AfxPumpMessages();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->contents, contents);
  worksheet->SetModifiedFlag(false);  // nothing to save at the end
}

// An elevation entered in the worksheet: the map's data range becomes the
// data's new one. A column left without numbers makes the layer a base map
// (its message 5098 is held back while the linked layers are updated).
TEST_F(ContourLabels, AnEditOfTheElevationsTakesTheirRangeAndAColumnWithoutNumbersEndsTheMap)
{
  MakeContourMap({});
  const ContourMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  ASSERT_FALSE(rec->variable.options & 0x2);  // no limits of its own
  const int column = rec->variable.column;
  const double oldMax = rec->variable.userMax;
  ASSERT_LT(oldMax, 100000);
  lxtest::WorksheetEntry entry;
  ASSERT_TRUE(entry.Open(frame, windows, layer));
  entry.Enter(5, column, 100000);
  ASSERT_NE(Record(), nullptr);
  EXPECT_DOUBLE_EQ(Record()->variable.userMax, 100000);
  ASSERT_GT(entry.LastRow(), 100);
  entry.EnterTextInEveryRow(column, "n/a");
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  entry.worksheet->SetModifiedFlag(false);  // nothing to save at the end
}

// File > Export to the program's boundary file: the contour lines go with
// their level, as the file's Z level records.
TEST_F(ContourLabels, ExportedContoursCarryTheirLevels)
{
  MakeContourMap({});
  const ContourMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  const std::string path = (programDir / "contours.vkb").string();
  AfxQueueModalAction([path](CWnd* w) {
    auto* file = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(file, nullptr) << Caption(w);
    file->SetFileNameText(path.c_str());
    file->Accept();
  });
  AfxQueueModalAction([](CWnd* w) { Command(w, IDOK); });  // the format's options, when it asks
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1001));
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_TRUE(std::filesystem::exists(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  // Z level records: code 14 and the level as 8 bytes (the level as its
  // label shows it: to 14 digits).
  std::set<int> found;
  for (size_t i = 0; i + 9 <= bytes.size(); ++i) {
    if (bytes[i] != 14) continue;
    double v;
    std::memcpy(&v, &bytes[i + 1], sizeof v);
    for (int l = 0; l < rec->levels.GetCount(); ++l)
      if (std::fabs(v - rec->levels[l].value) <= 1e-9 * std::max(1.0, std::fabs(rec->levels[l].value)))
        found.insert(l);
  }
  EXPECT_GE(found.size(), 3u) << bytes.size() << " bytes";
}

}  // namespace
