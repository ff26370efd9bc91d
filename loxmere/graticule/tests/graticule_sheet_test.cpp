// The "Graticule" sheet driven off screen: a document without a graticule
// opens with both directions and a computed range, Cancel changes nothing,
// OK is one undo step "Graticule" that writes the map.set defaults, the
// range checks keep the page, Clear and Undo, and another layer chosen.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_test_support.h"
#include "graticule/GraticuleDraw.h"
#include "graticule/GraticuleSheet.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "win/messages.h"

namespace {

// SendMessage returns only after the handler has run, so a test can check the sheet's state on the
// very next line.
void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

std::string Text(CWnd* d, int id)
{
  CString t;
  d->GetDlgItemText(id, t);
  return std::string(t);
}

class GraticuleSheetTest : public lxtest::DocFixture {
 protected:
  // The settings are loaded from a copy of map.set in the test's own directory, because OK writes
  // new defaults and the source tree's file must not be the one in use.
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    doc->SetPageSize(10000, 8000);
    const RECT& r = doc->GetPageRect();
    doc->m_mapFrame.pageMapRect = GRECT{double(r.left), double(r.top), double(r.right), double(r.bottom)};
    // The corners run left, top, right, bottom: longitudes -100 to -80, latitudes 25 to 45. The
    // computed ranges the tests expect follow from these numbers.
    doc->m_mapFrame.mapRect = GRECT{-100, 45, -80, 25};
    doc->m_mapFrame.coordSystem.params.type = 0;
    // Two layers with the first active: a graticule placed by default must land on `first`, so
    // finding it on `second` proves an explicit choice.
    first = doc->m_layers.AddLayer(nullptr, true);
    second = doc->m_layers.AddLayer(nullptr, true);
    doc->m_layers.SetActiveLayer(first);
  }
  // Queued actions capture a test's locals by reference, so one that no dialog used up must be
  // dropped before the next test opens a sheet.
  void TearDown() override
  {
    AfxClearModalActions();
    DocFixture::TearDown();
  }
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs)
      out.push_back(d.text);
    return out;
  }
  GraticuleRecord& G() { return doc->m_mapFrame.graticule; }
  PlotLayer* first = nullptr;
  PlotLayer* second = nullptr;
};

TEST_F(GraticuleSheetTest, ANewGraticuleOpensShownWithAComputedRangeAndCancelChangesNothing)
{
  CGraticuleSheet sheet(doc.get());
  bool lon = false, lat = false;
  std::string start, end, inc;
  // DoModal blocks until the sheet closes, so the action is queued beforehand and runs while it is
  // open. It copies the control values into locals for checking afterwards, and has to close the
  // sheet itself.
  AfxQueueModalAction([&](CWnd* d) {
    lon = sheet.graticules.IsDlgButtonChecked(105) != 0;
    lat = sheet.graticules.IsDlgButtonChecked(100) != 0;
    start = Text(&sheet.graticules, 106);
    end = Text(&sheet.graticules, 107);
    inc = Text(&sheet.graticules, 108);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  EXPECT_NE(sheet.DoModal(), IDOK);
  EXPECT_TRUE(lon);
  EXPECT_TRUE(lat);
  EXPECT_EQ(start, "-100");
  // The map ends at -80, but the computed End lies one increment of 1 beyond it, at -79.
  EXPECT_EQ(end, "-79");
  EXPECT_EQ(inc, "1");
  // The boxes were checked in the sheet while the document's flags stay 0: the proposed graticule
  // lives only in the working record until it is applied.
  EXPECT_EQ(G().Flags, 0);
  EXPECT_EQ(doc->m_nUndoCount, undo);
}

TEST_F(GraticuleSheetTest, OkIsOneUndoStepThatWritesTheDefaults)
{
  CGraticuleSheet sheet(doc.get());
  AfxQueueModalAction([&](CWnd* d) {
    sheet.graticules.CheckDlgButton(110, 0);  // over the map
    sheet.graticules.SetDlgItemText(108, "2.5");
    Command(d, IDOK, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  ASSERT_NE(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pUndoList->nameId, 7338);
  // The mask leaves out the other flag bits, so the check covers just the directions shown and the
  // switch from under the map to over it.
  EXPECT_EQ(G().Flags & (GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_UNDER_MAP | GRAT_OVER_MAP),
            GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_OVER_MAP);
  EXPECT_EQ(G().Lon.Increment, 2.5);
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), first);
  // Starting at -1 keeps a lookup that leaves the variable untouched from passing as the expected
  // 0.
  int16_t under = -1;
  GetDefSetShort(DS_gratUnderMap, 7, under, DSCHECK_ANY, 0, 0);
  EXPECT_EQ(under, 0);
  // The layer reference must come back along with the record, since both were changed in the one
  // step.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(G().Flags, 0);
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), nullptr);
}

TEST_F(GraticuleSheetTest, RangeChecksKeepThePage)
{
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // Each case breaks one rule against the computed range: End -120 lies west of Start -100, End 10
  // lies south of the map's lower edge at 25, and an increment of 0 is below 0.001.
  const Case cases[] = {
      {107, "-120", "Longitude (X): Start must be <= End"},
      {102, "10", "Latitude (Y): Start must be <= End"},
      {108, "0", "Value must be >= 0.001"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that Messages() holds this case's message alone.
    ui.dialogs.clear();
    CGraticuleSheet sheet(doc.get());
    bool open = false;
    AfxQueueModalAction([&](CWnd* d) {
      sheet.graticules.SetDlgItemText(c.id, c.text);
      Command(d, IDOK, BN_CLICKED);
      // Still visible after OK means the check refused to close the sheet; the Cancel that follows
      // is then needed to let DoModal return.
      open = d->IsWindowVisible() != 0;
      Command(d, IDCANCEL, BN_CLICKED);
    });
    EXPECT_NE(sheet.DoModal(), IDOK) << c.id;
    EXPECT_TRUE(open) << c.id;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.id;
    EXPECT_EQ(G().Flags, 0);
  }
}

TEST_F(GraticuleSheetTest, TypingARangeTurnsTheDynamicRangeOff)
{
  CGraticuleSheet sheet(doc.get());
  // Both start at the opposite of the expected value, so the test fails if the action never runs.
  bool before = false, after = true;
  AfxQueueModalAction([&](CWnd* d) {
    sheet.graticules.CheckDlgButton(113, 1);
    before = sheet.graticules.IsDlgButtonChecked(113) != 0;
    sheet.graticules.SetDlgItemText(106, "-99");
    Command(&sheet.graticules, 106, EN_CHANGE);
    after = sheet.graticules.IsDlgButtonChecked(113) != 0;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  sheet.DoModal();
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
}

TEST_F(GraticuleSheetTest, ClearRemovesTheGraticuleInOneStepAndUndoBringsItBack)
{
  G().Flags = GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_OVER_MAP;
  doc->m_layers.SetGraticuleLayerRef(second);
  CGraticuleSheet sheet(doc.get());
  // No Cancel or OK is sent here: Clear has to close the sheet by itself, or DoModal would not
  // return.
  AfxQueueModalAction([&](CWnd*) { Command(&sheet.graticules, 112, BN_CLICKED); });
  const int undo = doc->m_nUndoCount;
  EXPECT_NE(sheet.DoModal(), IDOK);
  EXPECT_FALSE(G().Shown());
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), nullptr);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(G().Flags, GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_OVER_MAP);
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), second);
  // on a document without a graticule Clear only closes the sheet
  G().Flags = 0;
  CGraticuleSheet again(doc.get());
  AfxQueueModalAction([&](CWnd*) { Command(&again.graticules, 112, BN_CLICKED); });
  const int count = doc->m_nUndoCount;
  EXPECT_NE(again.DoModal(), IDOK);
  EXPECT_EQ(doc->m_nUndoCount, count);
}

TEST_F(GraticuleSheetTest, AnotherLayerChosenCarriesTheGraticule)
{
  CGraticuleSheet sheet(doc.get());
  AfxQueueModalAction([&](CWnd* d) {
    // CheckDlgButton only sets the button's state, so the click is sent separately for the page to
    // react to it.
    sheet.graticules.CheckDlgButton(121, 1);
    Command(&sheet.graticules, 121, BN_CLICKED);
    auto* layers = static_cast<CComboBox*>(sheet.graticules.GetDlgItem(123));
    // The layer is found by its item pointer, which keeps the test independent of the list's order
    // and names.
    for (int i = 0; i < layers->GetCount(); ++i)
      if (layers->GetItemDataPtr(i) == second)
        layers->SetCurSel(i);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), second);
  EXPECT_FALSE(G().Flags & GRAT_ON_ACTIVE_LAYER);
  EXPECT_TRUE(second->IsGraticuleLayer());
}

// The label font buttons edit each axis's font in the Text Properties
// dialog; OK of the sheet brings it into the document in the same step.
TEST_F(GraticuleSheetTest, TheFontButtonsEditEachAxissLabelFont)
{
  CGraticuleSheet sheet(doc.get());
  const double latHeight = sheet.work.Lat.LabelFont.height;
  bool enabled = false;
  AfxQueueModalAction([&](CWnd* d) {
    sheet.SetActivePage(1);
    enabled = sheet.labels.GetDlgItem(104)->IsWindowEnabled() && sheet.labels.GetDlgItem(110)->IsWindowEnabled();
    // The click on 104 opens a second modal dialog and returns only when that closes, so its
    // action must be queued before the click.
    AfxQueueModalAction([](CWnd* f) {
      f->SetDlgItemText(1071, "17");
      f->SendMessage(WM_COMMAND, MAKEWPARAM(1071, EN_CHANGE), 0);
      f->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Command(&sheet.labels, 104, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(sheet.fontChanged);
  EXPECT_EQ(G().Lon.LabelFont.height, 17);
  // Button 104 belongs to the longitudes; the latitudes' font must keep the height noted before
  // the sheet opened.
  EXPECT_EQ(G().Lat.LabelFont.height, latHeight);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
}

// Drawing threads read the graticule while a sheet applies a new one: each
// drawing sees either record whole, never a mix (run under the thread
// sanitizer too).
TEST_F(GraticuleSheetTest, ViewsDrawingWhileTheSheetAppliesSeeWholeRecords)
{
  G().Flags = GRAT_SHOW_LON | GRAT_SHOW_LAT;
  G().Lon.Start = -100, G().Lon.End = -80, G().Lon.Increment = 5;
  G().Lat.Start = 25, G().Lat.End = 45, G().Lat.Increment = 5;
  const auto lines = [&](const GraticuleRecord& g) {
    std::vector<GraticulePiece> pieces;
    BuildGraticulePieces(*doc, g, 3, &pieces);
    int n = 0;
    for (const auto& p : pieces)
      n += !p.label && !p.tick && !p.fill;
    return n;
  };
  GraticuleRecord fine;
  fine.CopyFrom(G());
  fine.Lon.Increment = fine.Lat.Increment = 1;
  // Over 20 degrees each way, an increment of 5 puts lines at 5 values per direction and an
  // increment of 1 at 21. A record with only one axis replaced would match neither total, which is
  // how a mix shows.
  const int coarseLines = lines(G()), fineLines = lines(fine);
  ASSERT_NE(coarseLines, fineLines);

  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0}, drawings{0};
  std::vector<std::thread> views;
  for (int v = 0; v < 2; ++v)
    views.emplace_back([&] {
      while (!stop) {
        // Held over the whole drawing, so no new record can come in between its axes, and released
        // at the end of each round so that Apply gets its turn.
        CModelReadScope read;
        const int n = lines(doc->m_mapFrame.graticule);
        if (n != coarseLines && n != fineLines)
          ++mixed;
        ++drawings;
      }
    });
  for (int i = 0; i < 20; ++i) {
    CGraticuleSheet sheet(doc.get());
    sheet.work.CopyFrom(i % 2 ? G() : fine);
    sheet.work.Flags &= static_cast<WORD>(~GRAT_AUTO_RANGE);
    // Apply is called without opening the sheet, so it works straight from the record set above.
    ASSERT_TRUE(sheet.Apply());
  }
  // The 20 applies may finish before the threads have drawn much; waiting for 10 drawings keeps
  // the zero count of mixes from being an empty result.
  while (drawings < 10)
    std::this_thread::yield();
  stop = true;
  for (auto& t : views)
    t.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
