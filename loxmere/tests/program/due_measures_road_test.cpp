// The measures of areas imported from a longitude/latitude shapefile with
// its .prj (File > Import in the program's real window, off screen) are
// taken when something first reads them, and every reader gets what the
// areas measured at once give: File > Save As writes the same bytes, the
// file opened again holds the same measures, and the Query command selects
// the same areas by their area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "projection/Projection.h"
#include "projection/reproject/ProjectionDialogs.h"
#include "projection_dialog_actions.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

namespace fs = std::filesystem;
using lxtest::Command;

// Each test leaves the measures pending, lets one reader take them, then uses MeasureAtOnce to
// overwrite them with freshly computed values and compares the two. Areas, CountDue and Selected
// look at the list afresh on every call, so no pointers are held across a reopen.
class DueMeasuresRoad : public lxtest::ProgramFixture {
 protected:
  void TearDown() override
  {
    // Runs even when a test stopped early, so leftover dialog answers are dropped first, and doc
    // may be null. Clearing the modified flag matters because closing a modified MFC document
    // normally asks about saving, and no answer is queued here.
    AfxClearModalActions();
    if (doc)
      doc->SetModifiedFlag(false);
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
  // An ASSERT in here returns from this helper only, so callers must check HasFatalFailure()
  // before they go on.
  void ImportStates()
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    const std::string states = std::string(LX_SOURCE_DIR) + "/samples/us_states.shp";
    ASSERT_TRUE(fs::exists(std::string(LX_SOURCE_DIR) + "/samples/us_states.prj"));
    ChooseFromMenu("File", 1000, {lxtest::ChooseFile(states)});
  }
  // GetNextObject advances p, and the cast drops objects of other kinds. The result follows list
  // order, which lets the tests compare two calls index by index.
  std::vector<DL_Area*> Areas()
  {
    std::vector<DL_Area*> areas;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        areas.push_back(a);
    return areas;
  }
  // Asks for the pending flag only. Going through GetLength or GetArea would take the measures and
  // spoil the count.
  size_t CountDue()
  {
    size_t due = 0;
    for (DL_Area* a : Areas())
      due += a->MeasuresDue() ? 1 : 0;
    return due;
  }
  // Every area measured again at once, as the import's bounds update
  // measured before its measures could wait (no transform: the drawn
  // vertices; the list's own state left as it is).
  void MeasureAtOnce()
  {
    CurrentDocScope current(doc, view);
    for (DL_Area* a : Areas()) {
      // The drawn vertices stand for the area's own shape only when no transform is set, so the
      // comparison stops if one is.
      ASSERT_EQ(a->m_pTransform, nullptr);
      // Declared beside pts and counts because those may point into them; the buffers have to live
      // until MeasureTransformed has finished.
      CAutoBuffer pb, cb;
      GPOINT* pts = nullptr;
      int* counts = nullptr;
      const int n = a->DrawnVertices(&pts, &counts, &pb, &cb);
      // The pending state goes before the new values are stored, so that later getters return what
      // the next line writes instead of measuring lazily again.
      a->DropDueMeasures();
      a->MeasureTransformed(pts, n, counts, &a->m_length, &a->m_area, &a->m_clockwise);
    }
  }
  // A file that cannot be opened gives an empty string. Two missing files would therefore compare
  // equal, which is why callers assert that the first save is not empty.
  static std::string Bytes(const fs::path& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Map > Query: Select, every kind, the Where text.
  void SelectWhere(const std::string& where)
  {
    // Queued before the command is sent, because the dialog runs modally inside SendMessage and
    // takes its answer from this queue. The text is captured by value.
    AfxQueueModalAction([where](CWnd* d) {
      auto* actions = static_cast<CComboBox*>(d->GetDlgItem(101));
      actions->SetCurSel(0);
      // Setting a combo box's selection from code sends no notification, so the change message is
      // sent by hand.
      Command(d, 101, CBN_SELCHANGE);
      auto* kinds = static_cast<CListBox*>(d->GetDlgItem(120));
      for (int i = 0; i < kinds->GetCount(); ++i)
        kinds->SetSel(i, true);
      d->SetDlgItemText(112, where.c_str());
      Command(d, IDOK, BN_CLICKED);
      auto* dialog = static_cast<CDialog*>(d);
      // A result of -1 means OK did not close the dialog. It is cancelled here so that the modal
      // loop can end.
      if (dialog->m_nModalResult == -1)
        dialog->EndDialog(IDCANCEL);
    });
    // shown again only when the query did not run
    AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDCANCEL); });
    view->SendMessage(WM_COMMAND, 1120, 0);
    AfxPumpMessages();
    // Exactly one action left means the spare cancel was not used, so the dialog never came back.
    // It is then cleared, or the next dialog would take it.
    EXPECT_EQ(AfxPendingModalActions(), 1u) << "the query ran";
    AfxClearModalActions();
  }
  std::vector<bool> Selected()
  {
    std::vector<bool> out;
    for (DL_Area* a : Areas())
      out.push_back(a->IsSelected());
    return out;
  }
};

// Stricter than ==: 0.0 and -0.0 differ here, while two NaNs with equal bits match. A measure one
// rounding step away fails.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct AreaMeasures {
  double length, area;
  BYTE clockwise;
};

// The getters are readers themselves, so calling this takes any measures still pending.
std::vector<AreaMeasures> MeasuresOf(const std::vector<DL_Area*>& areas)
{
  std::vector<AreaMeasures> out;
  for (DL_Area* a : areas)
    out.push_back({a->GetLength(), a->GetArea(), a->IsClockwise()});
  return out;
}

void ExpectSameMeasures(const std::vector<AreaMeasures>& got, const std::vector<AreaMeasures>& want)
{
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(SameBits(got[i].length, want[i].length)) << i << " " << got[i].length << " " << want[i].length;
    EXPECT_TRUE(SameBits(got[i].area, want[i].area)) << i << " " << got[i].area << " " << want[i].area;
    EXPECT_EQ(got[i].clockwise, want[i].clockwise) << i;
  }
}

TEST_F(DueMeasuresRoad, TheSavedImportIsTheImportMeasuredAtOnce)
{
  ASSERT_NE(doc, nullptr);
  ImportStates();
  if (HasFatalFailure())
    return;
  const size_t count = Areas().size();
  ASSERT_GT(count, 40u);
  // Asks for more than half rather than all, so a few areas already measured do not fail the test,
  // while an import that measured everything does.
  EXPECT_GT(CountDue(), count / 2) << "the import has not measured them";
  const fs::path path = programDir / "states.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(path.string())});
  EXPECT_EQ(CountDue(), 0u) << "the save took them";
  const std::string saved = Bytes(path);
  ASSERT_FALSE(saved.empty());

  struct Kept {
    double length, area;
    BYTE clockwise;
  };
  std::vector<Kept> taken;
  for (DL_Area* a : Areas())
    taken.push_back({a->GetLength(), a->GetArea(), a->IsClockwise()});
  // Has to follow the loop that filled taken, since it overwrites the same members those getters
  // read.
  MeasureAtOnce();
  std::vector<Kept> measured;
  for (DL_Area* a : Areas())
    measured.push_back({a->GetLength(), a->GetArea(), a->IsClockwise()});
  for (size_t i = 0; i < taken.size(); ++i) {
    EXPECT_TRUE(SameBits(taken[i].length, measured[i].length)) << i << " " << taken[i].length << " " << measured[i].length;
    EXPECT_TRUE(SameBits(taken[i].area, measured[i].area)) << i << " " << taken[i].area << " " << measured[i].area;
    EXPECT_EQ(taken[i].clockwise, measured[i].clockwise) << i;
  }
  // With the old file gone, the bytes compared below can only come from the second save.
  fs::remove(path);
  ChooseFromMenu("File", 57603);
  EXPECT_TRUE(Bytes(path) == saved) << "the same bytes as the areas measured at once";

  SaveCloseAndReopen(path);
  if (HasFatalFailure())
    return;
  // Fetched again because the earlier pointers belonged to the document that was closed.
  const std::vector<DL_Area*> reopened = Areas();
  ASSERT_EQ(reopened.size(), measured.size());
  for (size_t i = 0; i < reopened.size(); ++i) {
    // Checked before the getters, which would take a pending measure and hide that the file had
    // not supplied it.
    EXPECT_FALSE(reopened[i]->MeasuresDue());
    EXPECT_TRUE(SameBits(reopened[i]->GetLength(), measured[i].length)) << i;
    EXPECT_TRUE(SameBits(reopened[i]->GetArea(), measured[i].area)) << i;
    EXPECT_EQ(reopened[i]->IsClockwise(), measured[i].clockwise) << i;
  }
}

// The states imported, then Map > Convert Projection to Albers through its
// dialog before anything reads their measures.
class DueMeasuresConverted : public DueMeasuresRoad {
 protected:
  void ImportAndConvert()
  {
    ImportStates();
    if (HasFatalFailure())
      return;
    count = Areas().size();
    ASSERT_GT(count, 40u);
    ASSERT_GT(CountDue(), count / 2);
    ChooseFromMenu("Map", 1098, {lxtest::ConvertProjectionTo(kProjAlbers)});
    // Shows that the conversion really happened; otherwise the pending count below would only
    // repeat the import's.
    ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjAlbers);
    EXPECT_GT(CountDue(), count / 2) << "the conversion has measured them";
  }
  // The measures as read, which are what measuring each area at once gives.
  std::vector<AreaMeasures> ReadAsMeasuredAtOnce()
  {
    // The order is the point: the lazy values are copied first, then MeasureAtOnce replaces the
    // members, and the second read returns the replacements.
    const std::vector<AreaMeasures> read = MeasuresOf(Areas());
    MeasureAtOnce();
    ExpectSameMeasures(read, MeasuresOf(Areas()));
    return read;
  }
  // Edit > Undo or Redo, which leaves the map in the system given.
  void Step(int command, int type)
  {
    ChooseFromMenu("Edit", command);
    // Confirms that the command took effect, so that measures are not compared in the wrong
    // system.
    ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, type);
  }
  size_t count = 0;
};

TEST_F(DueMeasuresConverted, TheSavedConversionIsTheConversionMeasuredAtOnceAndUndoGivesBackTheImportsMeasures)
{
  ASSERT_NE(doc, nullptr);
  ImportAndConvert();
  if (HasFatalFailure())
    return;
  const fs::path path = programDir / "albers.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(path.string())});
  EXPECT_EQ(CountDue(), 0u) << "the save took them";
  const std::string saved = Bytes(path);
  ASSERT_FALSE(saved.empty());
  // Kept until after the redo, which must bring back these same bits.
  const std::vector<AreaMeasures> converted = ReadAsMeasuredAtOnce();
  fs::remove(path);
  ChooseFromMenu("File", 57603);
  EXPECT_TRUE(Bytes(path) == saved) << "the same bytes as the areas measured at once";

  Step(57643, kProjLatLon);
  ReadAsMeasuredAtOnce();
  Step(57644, kProjAlbers);
  ExpectSameMeasures(MeasuresOf(Areas()), converted);
}

// Differs from the test above in that undo meets measures still pending from the conversion. They
// must then be taken from the longitude/latitude shapes, and after redo from the Albers ones.
TEST_F(DueMeasuresConverted, UndoneAndRedoneUnreadTheMeasuresAreThoseOfEachSystem)
{
  ASSERT_NE(doc, nullptr);
  ImportAndConvert();
  if (HasFatalFailure())
    return;
  // nothing has read the measures in either system
  Step(57643, kProjLatLon);
  ReadAsMeasuredAtOnce();
  Step(57644, kProjAlbers);
  ReadAsMeasuredAtOnce();
}

TEST_F(DueMeasuresRoad, AQueryByAreaSelectsWhatTheAreasMeasuredAtOnceGive)
{
  ASSERT_NE(doc, nullptr);
  ImportStates();
  if (HasFatalFailure())
    return;
  const size_t count = Areas().size();
  ASSERT_GT(CountDue(), count / 2);
  // That is 150,000 square kilometres, a limit that some states exceed and others do not.
  const std::string where = "Area > 150000000000";  // square metres
  SelectWhere(where);
  const std::vector<bool> lazily = Selected();
  EXPECT_EQ(CountDue(), 0u) << "the query took them";
  const size_t selected = std::count(lazily.begin(), lazily.end(), true);
  // Together with the next check, this keeps the final comparison from passing on an empty or a
  // full selection.
  EXPECT_GT(selected, 0u);
  EXPECT_LT(selected, count);

  MeasureAtOnce();
  {
    CurrentDocScope current(doc, view);
    // Without this the first query's selection would still stand, and the second could match it
    // without selecting anything.
    doc->GetActiveLayer()->GetDisplayList()->DeselectAll(true, true);
  }
  const std::vector<bool> none = Selected();
  ASSERT_EQ(std::count(none.begin(), none.end(), true), 0);
  SelectWhere(where);
  EXPECT_EQ(Selected(), lazily);
}

}  // namespace
