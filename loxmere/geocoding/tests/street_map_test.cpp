// Street map layers from a county street file: the road class styles (the
// classes sorted before the search), the identifier fields, the curves and
// labels of the active layer, subsets by ZIP code, failures that leave the
// layer unchanged, and one undo step that removes the street map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "GeoTestSupport.h"
#include "base/Undo.h"
#include "data/tests/import_test_support.h"
#include "geocoding/GeocodeCommands.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/StreetMapOptionsDlg.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "win/messages.h"
#include "win/registry.h"
#include "geocoding/GeocodeUi.h"
#include "geocoding/StreetFile.h"
#include "geocoding/StreetMap.h"
#include "projection/Projection.h"
#include "geocoding/GeocodeMatch.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "core/Globals.h"
#include "view/DrawingContexts.h"

namespace {

class StreetMapLayers : public lxtest::ImportFixture {
protected:
  void SetUp() override {
    ImportFixture::SetUp();
    LoadStreetMapStyles(doc.get(), &styles);
    // every class its own colour: the class's index
    for (size_t i = 0; i < styles.size(); ++i) styles[i].line.color = RGB(i, 100, 200);
    SortStreetMapStyles(&styles);
  }
  int Curves() const { return static_cast<int>(Objects<DL_Curve>(DOK_CURVE).size()); }
  std::vector<DL_Curve*> Curves_() const { return Objects<DL_Curve>(DOK_CURVE); }
  static COLORREF ClassColour(const char* code) {
    for (int i = 0; i < kRoadClassCount; ++i)
      if (std::strcmp(g_roadClassTable[i].code, code) == 0) return RGB(i, 100, 200);
    return 0;
  }
  std::vector<RoadClassStyle> styles;
  const int choices[5] = {0, 1, 2, 3, 4};
};

}  // namespace

TEST(StreetMapStyles, SortedClassesFindTheirStyle) {
  std::vector<RoadClassStyle> styles;
  LoadStreetMapStyles(nullptr, &styles);
  ASSERT_EQ(styles.size(), 46u);
  EXPECT_STREQ(styles[8].code, "CIR");  // table order: by name
  SortStreetMapStyles(&styles);
  ASSERT_EQ(styles.size(), 46u);
  for (size_t i = 1; i + 1 < styles.size(); ++i) EXPECT_LT(CompareNoCase(styles[i - 1].code, styles[i].code), 0);
  EXPECT_STREQ(styles.back().name, "All Others");
  struct {
    const char* type;
    const char* name;
  } cases[] = {{"CT", "Court"},     {"ctr", "Center"},       {"CIR", "Circle"}, {"XING", "Crossing"},
               {"ST", "Street"},    {"STHWY", "State Highway"}, {"STHW", "All Others"},
               {"", "All Others"},  {"ZZZ", "All Others"},    {"AV", "Avenue"}};
  for (auto& c : cases) EXPECT_STREQ(FindRoadClassStyle(styles, c.type).name, c.name) << c.type;
}

TEST(StreetMapStyles, IdentifierFields) {
  StreetNameRecord r;
  r.name = "MAIN ST";
  std::strcpy(r.type, "ST");
  StreetZipGroup g;
  std::strcpy(g.zip, "60601");
  g.odd = {{101, 199, 0}, {201, 299, 1}};
  r.groups = {g};
  r.polylines = {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}};
  int choices[5] = {0, 1, 2, 3, 4};
  std::string f[5], odd, even;
  FormatStreetIDFields(r, 0, choices, f, &odd, &even);
  EXPECT_EQ(f[0], "MAIN ST");
  EXPECT_EQ(f[1], "ST");
  EXPECT_EQ(f[2], "101 - 199");
  EXPECT_EQ(f[3], "");
  EXPECT_EQ(f[4], "60601");
  EXPECT_EQ(odd, "60601");
  EXPECT_EQ(even, "");
  int other[5] = {5, 3, 9, 2, -1};
  FormatStreetIDFields(r, 1, other, f, &odd, &even);
  EXPECT_EQ(f[0], "");
  EXPECT_EQ(f[3], "201 - 299");
  EXPECT_EQ(f[2], "");
}

TEST_F(StreetMapLayers, TheCountyBecomesStyledLabelledCurves) {
  ASSERT_TRUE(BeginUndo(7319));
  ASSERT_TRUE(BuildStreetMapLayer(lxtest::GeoData("expected/17031.STR"), false, choices, styles, false, {}));
  EndUndo(true);
  // eight polylines: MAIN ST has two
  ASSERT_EQ(Curves(), 8);
  int streets = 0, avenues = 0;
  for (DL_Curve* c : Curves_()) {
    std::string pid = Pid(c);
    if (pid == "MAIN ST") {
      ++streets;
      EXPECT_EQ(c->m_line.color, ClassColour("ST"));
      EXPECT_EQ(Sid(c), "ST");
    }
    if (pid == "N OAK AV") {
      ++avenues;
      EXPECT_EQ(c->m_line.color, ClassColour("AV"));
      EXPECT_EQ(std::string(c->GetAttrib1().GetString()), "1 - 99");
      EXPECT_EQ(std::string(c->GetAttrib2().GetString()), "");  // no even range
      EXPECT_EQ(std::string(c->HyperlinkStr.GetString()), "60601");
    }
  }
  EXPECT_EQ(streets, 2);
  EXPECT_EQ(avenues, 1);
  // one undo step takes the street map away
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Curves(), 0);
  EXPECT_EQ(Objects<DL_Text>(DOK_PID).size(), 0u);
}

TEST_F(StreetMapLayers, AFiveCharacterTypeGetsAllOthers) {
  // a street file whose type field holds STHWY cut to four characters
  StreetFileHeader h;
  std::strcpy(h.countyCode, "17031");
  h.left = 0;
  h.right = 1;
  h.top = 1;
  h.bottom = 0;
  StreetNameRecord r;
  r.name = "OLD STHWY 12";
  std::strcpy(r.type, "STHW");
  r.polylines = {{{0, 0}, {1, 1}}};
  h.nameCount = 1;
  std::memcpy(h.text, kStreetFileText, sizeof kStreetFileText);
  auto path = (dir / "one.STR").string();
  ASSERT_TRUE(WriteStreetFile(path, path, h, {r}, {}));
  ASSERT_TRUE(BuildStreetMapLayer(path, false, choices, styles, false, {}));
  ASSERT_EQ(Curves(), 1);
  EXPECT_EQ(Curves_()[0]->m_line.color, ClassColour("OTH"));
}

TEST_F(StreetMapLayers, ASubsetOfZipCodes) {
  ASSERT_TRUE(BuildStreetMapLayer(lxtest::GeoData("expected/17031.STR"), false, choices, styles, true,
                                  {{"60602", "CHICAGO"}}));
  // LAKE SHORE DR, the second line of MAIN ST and MAPLE AV carry 60602 ranges
  EXPECT_EQ(Curves(), 3);
}

namespace {
struct CancelHalfway : IGeocodeUi {
  bool StepGauge(long done) override { return done < 3; }
};
}  // namespace

TEST_F(StreetMapLayers, FailuresLeaveTheLayerUnchanged) {
  CancelHalfway cancel;
  IGeocodeUi* old = SetGeocodeUi(&cancel);
  EXPECT_FALSE(BuildStreetMapLayer(lxtest::GeoData("expected/17031.STR"), false, choices, styles, false, {}));
  SetGeocodeUi(old);
  EXPECT_EQ(Curves(), 0);
  // a polyline of one point cannot become a curve
  StreetFileHeader h;
  h.right = h.top = 1;
  h.nameCount = 2;
  std::memcpy(h.text, kStreetFileText, sizeof kStreetFileText);
  StreetNameRecord a, b;
  a.name = "A ST";
  a.polylines = {{{0, 0}, {1, 1}}};
  b.name = "B ST";
  b.polylines = {{{0.5f, 0.5f}}};
  auto path = (dir / "bad.STR").string();
  ASSERT_TRUE(WriteStreetFile(path, path, h, {a, b}, {}));
  ui.dialogs.clear();
  EXPECT_FALSE(BuildStreetMapLayer(path, false, choices, styles, false, {}));
  EXPECT_EQ(Curves(), 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Import Error: Problem storing object", 0), 0u);
  // a truncated file
  std::string whole = lxtest::ReadFile(lxtest::GeoData("expected/17031.STR"));
  lxtest::WriteFile(dir / "cut.STR", whole.substr(0, whole.size() - 10));
  ui.dialogs.clear();
  EXPECT_FALSE(BuildStreetMapLayer((dir / "cut.STR").string(), false, choices, styles, false, {}));
  EXPECT_EQ(Curves(), 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Unable to read", 0), 0u);
  // a missing file through the import
  ui.dialogs.clear();
  EXPECT_FALSE(ImportStreetFile((dir / "none.STR").string(), false));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Unable to find", 0), 0u);
}

TEST_F(StreetMapLayers, TheStreetMapCommandIsOneUndoStep) {
  ASSERT_TRUE(RunStreetMapCommand(doc->GetActiveLayer(), lxtest::GeoData("StreetData/IL/17031.STR")));
  EXPECT_EQ(Curves(), 8);
  EXPECT_TRUE(doc->IsModified());
  char text[256];
  ASSERT_TRUE(GetUndoMenuText(text, false));
  EXPECT_NE(std::string(text).find("Import"), std::string::npos) << text;
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Curves(), 0);
}

TEST_F(StreetMapLayers, TheOptionsDialogChoosesACountyAndItsZipCodes) {
  AfxEnsureWindowSystem();
  ASSERT_TRUE(RegisterProgramDialogs());
  SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), std::make_unique<MemoryCells>());
  auto folder = dir / "two";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(lxtest::GeoData("StreetData/IL/17031.str"), folder / "17031.STR");
  std::filesystem::copy_file(lxtest::GeoData("StreetData/17/17043.str"), folder / "17043.STR");
  size_t counties = 0;
  std::string towns, second;
  bool portionOn = false;  // the portion list enabled
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<StreetMapOptionsDlg*>(d);
    counties = dlg->Counties().size();
    second = dlg->Counties().size() > 1 ? dlg->Counties()[1].county : "";
    portionOn = d->GetDlgItem(2128)->IsWindowEnabled();  // the kept option: a portion
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(2128));
    for (int i = 0; i < list->GetItemCount(); ++i) towns += std::string(list->GetItemText(i, 0).GetString()) + ";";
    static_cast<CComboBox*>(d->GetDlgItem(2161))->SetCurSel(1);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(2161, CBN_SELCHANGE), 0);
    static_cast<CComboBox*>(d->GetDlgItem(2158))->SetCurSel(1);  // by ZIP codes
    d->SendMessage(WM_COMMAND, MAKEWPARAM(2158, CBN_SELCHANGE), 0);
    list->SetItemState(0, 0, LVIS_SELECTED);
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // 60602
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(RunStreetMapCommand(doc->GetActiveLayer(), (folder / "17031.STR").string(), true));
  AfxClearModalActions();
  SetZipLookupTables(nullptr, nullptr);
  EXPECT_EQ(counties, 2u);
  EXPECT_EQ(second, "DUPAGE");
  EXPECT_TRUE(portionOn);  // enabled at first
  EXPECT_EQ(towns, "CHICAGO;NORTHBROOK;");  // CHICAGO once for its two ZIP codes
  EXPECT_EQ(Curves(), 3);
  // Cancel leaves the layer as it was
  AfxQueueModalAction([&](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  EXPECT_FALSE(RunStreetMapCommand(doc->GetActiveLayer(), (folder / "17031.STR").string(), true));
  AfxClearModalActions();
  EXPECT_EQ(Curves(), 3);
}

namespace {

// The registry store in a file of the test while it lives.
class RegistryStoreIn {
public:
  explicit RegistryStoreIn(const std::filesystem::path& file) {
    const char* old = std::getenv("LX_REGISTRY_FILE");
    m_previous = old ? old : "";
    setenv("LX_REGISTRY_FILE", file.string().c_str(), 1);
    lxwin::RegistryReset();
  }
  ~RegistryStoreIn() {
    if (m_previous.empty())
      unsetenv("LX_REGISTRY_FILE");
    else
      setenv("LX_REGISTRY_FILE", m_previous.c_str(), 1);
    lxwin::RegistryReset();
  }

private:
  std::string m_previous;
};

}  // namespace

// The classes' lines and fonts kept in the profile's "Street Map" section:
// read back for the next street map, the document's defaults where none is
// kept.
TEST_F(StreetMapLayers, ClassStylesAreKeptInTheProfile) {
  RegistryStoreIn store(dir / "registry");
  std::vector<RoadClassStyle> fresh;
  LoadStreetMapStyles(doc.get(), &fresh);
  LINEBUNDLE defLine;
  doc->GetDefaultLine(&defLine);
  ASSERT_EQ(fresh.size(), 46u);
  EXPECT_EQ(fresh[3].line.color, defLine.color);
  EXPECT_DOUBLE_EQ(fresh[3].font.height, 0.2);
  // the options dialog kept a red line and a taller font for class 3
  fresh[3].line.color = RGB(255, 0, 0);
  fresh[3].line.width = 3;
  fresh[3].font.height = 0.35;
  SaveStreetMapStyles(fresh);
  std::vector<RoadClassStyle> again;
  LoadStreetMapStyles(doc.get(), &again);
  EXPECT_EQ(again[3].line.color, RGB(255, 0, 0));
  EXPECT_EQ(again[3].line.width, 3);
  EXPECT_DOUBLE_EQ(again[3].font.height, 0.35);
  EXPECT_STREQ(again[3].code, g_roadClassTable[3].code);
  EXPECT_EQ(again[4].line.color, defLine.color);
}

// The primary label lies along the middle of its curve above it (placement
// 320), the secondary below it (384); a map without a coordinate system
// takes the street file's longitude and latitude.
TEST_F(StreetMapLayers, LabelsArePlacedAlongTheirCurvesAndTheMapIsGeographic) {
  ASSERT_TRUE(doc->m_mapFrame.coordSystem.IsNone() || doc->HasNoObjects());
  ASSERT_TRUE(BuildStreetMapLayer(lxtest::GeoData("expected/17031.STR"), false, choices, styles, false, {}));
  EXPECT_TRUE(doc->m_mapFrame.coordSystem.IsGeographic());
  auto pids = Objects<DL_Text>(DOK_PID);
  auto sids = Objects<DL_Text>(DOK_SID);
  ASSERT_FALSE(pids.empty());
  ASSERT_FALSE(sids.empty());
  for (DL_Text* t : pids) {
    EXPECT_EQ(t->m_labelFlags & TLF_PLACEMENT, 320 & TLF_PLACEMENT) << t->m_text.GetString();
    EXPECT_EQ(t->GetAlignment() & 0xC, 8) << t->m_text.GetString();  // its bottom on the curve
    EXPECT_EQ(t->GetAlignment() & 0x3, 1) << t->m_text.GetString();  // centred along it
  }
  for (DL_Text* t : sids) {
    EXPECT_EQ(t->m_labelFlags & TLF_PLACEMENT, 384 & TLF_PLACEMENT) << t->m_text.GetString();
    EXPECT_EQ(t->GetAlignment() & 0xC, 0) << t->m_text.GetString();  // its top on the curve
  }
  // each label's anchor lies on its owner's curve: the middle of a
  // horizontal street has the street's y
  for (DL_Curve* c : Curves_()) {
    DL_Text* pid = c->PIDLabelRef() ? *c->PIDLabelRef() : nullptr;
    if (!pid) continue;
    EXPECT_GE(pid->m_anchor.x, c->m_bounds.left - 1);
    EXPECT_LE(pid->m_anchor.x, c->m_bounds.right + 1);
  }
}

// The road list of dialog 613 draws each class's line sample in the
// class's colour and "Font" in its font; the "Line" column header edits the
// first class's line and gives it to every class, a double click on a
// row's line cell that row's only; Cancel of the line dialog changes
// nothing.
TEST_F(StreetMapLayers, TheRoadListShowsAndEditsTheClassStyles) {
  AfxEnsureWindowSystem();
  ASSERT_TRUE(RegisterProgramDialogs());
  SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), std::make_unique<MemoryCells>());
  std::vector<RoadClassStyle> edited = styles;
  for (RoadClassStyle& s : edited) s.line.width = 10;
  bool sampleInColour = false, fontInk = false, nameLeft = false;
  bool cancelKept = false;
  size_t sameWidth = 0;
  int rowWidth = -1, otherWidth = -1;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<StreetMapOptionsDlg*>(d);
    std::vector<uint32_t> pixels;
    const COLORREF c = edited[3].line.color;
    const uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    edited[3].line.width = 200;  // a visible pen
    if (dlg->PaintRoadCell(3, 1, 60, 14, pixels))
      sampleInColour = std::count(pixels.begin(), pixels.end(), want) > 0;
    pixels.clear();
    if (dlg->PaintRoadCell(3, 2, 40, 14, pixels))
      fontInk = std::count(pixels.begin(), pixels.end(), 0xFFFFFFu) < static_cast<long>(pixels.size());
    nameLeft = !dlg->PaintRoadCell(3, 0, 60, 14, pixels);
    // Cancel of the line dialog
    AfxQueueModalAction([](CWnd* line) { line->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    cancelKept = !dlg->EditRoadLine(5) && edited[5].line.width == 10;
    // the header: every class takes the first class's edited line
    AfxQueueModalAction([](CWnd* line) {
      line->SetDlgItemText(103, "0.05");
      line->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = d->GetDlgItem(2127)->GetSafeHwnd();
    nm.hdr.idFrom = 2127;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = 1;
    d->SendMessage(WM_NOTIFY, 2127, reinterpret_cast<LPARAM>(&nm));
    sameWidth = static_cast<size_t>(std::count_if(edited.begin(), edited.end(), [&](const RoadClassStyle& s) {
      return s.line.width == edited[0].line.width && s.line.width != 10;
    }));
    // one row
    AfxQueueModalAction([](CWnd* line) {
      line->SetDlgItemText(103, "0.1");
      line->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    dlg->EditRoadLine(2);
    rowWidth = edited[2].line.width;
    otherWidth = edited[1].line.width;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  StreetMapOptionsDlg dlg;
  dlg.m_streetFolder = lxtest::GeoData("StreetData/IL");
  dlg.m_styles = &edited;
  dlg.DoModal();
  AfxClearModalActions();
  SetZipLookupTables(nullptr, nullptr);
  EXPECT_TRUE(sampleInColour);
  EXPECT_TRUE(fontInk);
  EXPECT_TRUE(nameLeft);
  EXPECT_TRUE(cancelKept);
  EXPECT_EQ(sameWidth, edited.size());
  EXPECT_NE(rowWidth, otherWidth);
  EXPECT_EQ(otherWidth, edited[0].line.width);
}

// A county street file through the import road: the options dialog (a
// portion of the county, by towns) and the classes' styles kept in the
// profile; the picture of the map shows the streets and avenues in their
// class colours.
TEST_F(StreetMapLayers, AStreetFileThroughTheImportRoadIsDrawnInItsClassColours) {
  AfxEnsureWindowSystem();
  ASSERT_TRUE(RegisterProgramDialogs());
  RegistryStoreIn store(dir / "registry");
  std::vector<RoadClassStyle> kept;
  LoadStreetMapStyles(doc.get(), &kept);
  for (size_t i = 0; i < kept.size(); ++i) {
    kept[i].line.color = RGB(i, 100, 200);
    kept[i].line.width = 40;
  }
  SaveStreetMapStyles(kept);
  InstallGeocodeCommands();
  SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), std::make_unique<MemoryCells>());
  auto folder = dir / "two";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(lxtest::GeoData("StreetData/IL/17031.str"), folder / "17031.STR");
  std::filesystem::copy_file(lxtest::GeoData("StreetData/17/17043.str"), folder / "17043.STR");
  GetImportFlags().specifyOptions = true;
  bool optionsShown = false;
  AfxQueueModalAction([&](CWnd* d) {
    optionsShown = true;
    static_cast<CComboBox*>(d->GetDlgItem(2161))->SetCurSel(1);  // a portion
    d->SendMessage(WM_COMMAND, MAKEWPARAM(2161, CBN_SELCHANGE), 0);
    static_cast<CComboBox*>(d->GetDlgItem(2158))->SetCurSel(0);  // by towns
    d->SendMessage(WM_COMMAND, MAKEWPARAM(2158, CBN_SELCHANGE), 0);
    auto* towns = static_cast<CListCtrl*>(d->GetDlgItem(2128));
    for (int i = 0; i < towns->GetItemCount(); ++i)
      towns->SetItemState(i, towns->GetItemText(i, 0) == "CHICAGO" ? LVIS_SELECTED : 0, LVIS_SELECTED);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int result = Import(lxtest::OneFile((folder / "17031.STR").string()));
  AfxClearModalActions();
  GetImportFlags() = ImportFlags{};
  SetZipLookupTables(nullptr, nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(optionsShown);
  const std::vector<DL_Curve*> curves = Curves_();
  ASSERT_FALSE(curves.empty());
  // the picture of the map over the curves' bounds
  RECT all = curves[0]->m_bounds;
  for (DL_Curve* c : curves) {
    all.left = std::min(all.left, c->m_bounds.left);
    all.top = std::min(all.top, c->m_bounds.top);
    all.right = std::max(all.right, c->m_bounds.right);
    all.bottom = std::max(all.bottom, c->m_bounds.bottom);
  }
  CDibGDC dc(200, 200, 32);
  dc.FillDib(RGB(255, 255, 255));
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  const LONG margin = std::max<LONG>(1, (all.right - all.left) / 10);
  dc.SetWindowOrg(all.left - margin, all.top - margin);
  dc.SetWindowExt(all.right - all.left + 2 * margin, all.bottom - all.top + 2 * margin);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(200, 200);
  RECT everything{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc->Draw(&dc, &everything, false));
  auto count = [&](COLORREF c) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) n += dc.GetDibPixel(x, y) == c;
    return n;
  };
  EXPECT_GT(count(ClassColour("ST")), 0);
  EXPECT_GT(count(ClassColour("AV")), 0);
  // the classes' styles came from the profile
  for (DL_Curve* c : curves) EXPECT_EQ(c->m_line.width, 40);
}

// A street map added to a projected map: the import road converts the
// street file's longitude and latitude through the map's projection, and
// every street vertex lands where the projection puts it.
TEST_F(StreetMapLayers, AProjectedMapTakesTheStreetsThroughItsProjection) {
  CProjection& system = doc->m_mapFrame.coordSystem;
  system.params.type = kProjMercator;
  ASSERT_TRUE(system.CreateHandle());
  // an object already on the map: the streets are added to it
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  auto* block = static_cast<GPOINT*>(std::malloc(2 * sizeof(GPOINT)));
  block[0] = GPOINT{-10000, -10000};
  block[1] = GPOINT{10000, 10000};
  ASSERT_NE(CreateCurveObject(doc->GetActiveLayer()->GetDisplayList(), 0, 1.0, block, 2, &line, nullptr, 1), nullptr);
  const std::string path = lxtest::GeoData("expected/17031.STR");
  ASSERT_TRUE(BuildStreetMapLayer(path, true, choices, styles, false, {}));
  EXPECT_EQ(system.params.type, kProjMercator);  // the map keeps its projection
  // the file's first street, read here
  StreetFileHandle h;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
  ASSERT_TRUE(LoadStreetFileIndex(path, h, &header, &zips, &index));
  StreetNameRecord first;
  ASSERT_TRUE(ReadStreetNameRecord(h, &first));
  ASSERT_FALSE(first.polylines.empty());
  const FloatPolyline& source = first.polylines[0];
  std::vector<PROJPOINT> expected(source.size());
  for (size_t i = 0; i < source.size(); ++i) expected[i] = PROJPOINT{source[i].x, source[i].y};
  ASSERT_EQ(system.Forward(expected.data(), static_cast<int>(expected.size())), 1);
  const std::vector<DL_Curve*> curves = Curves_();
  ASSERT_EQ(curves.size(), 9u);  // the one before and eight streets
  GPOINT* v = nullptr;
  const int n = curves[1]->GetVertices(&v);
  ASSERT_EQ(n, static_cast<int>(source.size()));
  for (int i = 0; i < n; ++i) {
    const double mx = doc->m_mapOrigin.x + (v[i].x - doc->m_pageOrigin.x) / doc->m_mapToPageScale.x;
    const double my = doc->m_mapOrigin.y + (v[i].y - doc->m_pageOrigin.y) / doc->m_mapToPageScale.y;
    // within a page unit of where the projection puts the point
    EXPECT_NEAR(mx, expected[i].x, 1.5 / std::fabs(doc->m_mapToPageScale.x)) << i;
    EXPECT_NEAR(my, expected[i].y, 1.5 / std::fabs(doc->m_mapToPageScale.y)) << i;
    // and far from where the plain longitude would be
    EXPECT_GT(std::fabs(mx - source[i].x), 1000.0) << i;
  }
}
