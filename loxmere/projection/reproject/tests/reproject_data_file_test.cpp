// Command 1241's road through real files: a CSV read into a scratch
// worksheet, dialog 616 driven by control id, the converted file and its
// sidecar read back, the sample rows, identical settings refused, feet
// applied once per file, and rows the projection cannot take.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "document/tests/doc_test_support.h"
#include "link/tests/link_support.h"
#include "projection/DataFileReprojection.h"
#include "reproject/ProjectionDialogs.h"
#include "reproject/ReprojectDataFile.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "vkwks/WksEngine.h"
#include "win/messages.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "zoride/zoride.h"

namespace fs = std::filesystem;

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// The lParam is 0, and the call returns after the dialog has handled the command.
void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }

void Choose(CWnd* d, int id, int code)
{
  ASSERT_TRUE(SelectComboItemData(Combo(d, id), code)) << "no entry " << code << " in " << id;
  // Selecting by code raises no notification in Win32, so the dialog has to be told before it can
  // refresh what depends on the entry.
  Command(d, id, CBN_SELCHANGE);
}

// Splits at every comma and leaves quotes in place, so it suits files whose cells hold no comma. A
// blank line gives a row without cells.
std::vector<std::vector<std::string>> ReadCsv(const fs::path& path)
{
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ','))
      cells.push_back(cell);
    // getline yields nothing after a final comma, so the last empty cell is added here. The line
    // "," thus becomes two empty cells, not one.
    if (!line.empty() && line.back() == ',')
      cells.push_back("");
    rows.push_back(cells);
  }
  return rows;
}

std::string Unquoted(std::string s)
{
  // The length test keeps a lone quote mark from being taken for both the opening and the closing
  // one.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
    return s.substr(1, s.size() - 2);
  return s;
}

class ReprojectDataFileTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
    // These settings outlive a test, so they are reset here. Otherwise the dialog would open with
    // the projections chosen by the test before.
    RememberedDataFileReprojection() = DataFileReprojectionSettings{};
    wks = std::make_unique<CWksDoc>();
  }
  void TearDown() override
  {
    // Pending actions refer to locals of the finished test, so they go first. The worksheet is
    // then released before the base fixture is taken down.
    AfxClearModalActions();
    wks.reset();
    DocFixture::TearDown();
  }
  fs::path Write(const char* name, const std::string& text)
  {
    const fs::path p = fs::path(dir) / name;
    // Binary mode keeps the \r\n of the text as given. The temporary stream closes at the end of
    // the statement, so the file is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs)
      out.push_back(d.text);
    return out;
  }
  // The dialog's output projection made UTM zone 15 North (metres or feet).
  static void ToUtm15(CWnd* d, int units = 3)
  {
    // In this dialog 101 is the input type, 112 the output type, 117 the output zone and 106 the
    // output units. The type comes first because the zone belongs to it.
    Choose(d, 112, kProjUTM);
    Choose(d, 117, 15);
    Choose(d, 106, units);
  }
  std::unique_ptr<CWksDoc> wks;
};

// A header, two points as longitude and latitude, and a row of plain text that cannot be
// projected: four lines in all.
const char kPoints[] = "X,Y,Name\r\n-93.5,44.25,Minneapolis\r\n-95.125,29.75,Houston\r\nnone,here,Text\r\n";

TEST_F(ReprojectDataFileTest, GeographicToUtmAndBackThroughFilesAndTheSidecar)
{
  const fs::path in = Write("points.csv", kPoints);
  std::string proposed, inputName;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetDlgItemText(121, text);
    inputName = std::string(text);
    ToUtm15(d);
    d->GetDlgItemText(125, text);
    proposed = std::string(text);
    // Replaces the proposed name, so the test knows where to look for the result.
    d->SetDlgItemText(125, (fs::path(dir) / "utm.csv").c_str());
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(ReprojectDataFile(wks.get(), in.string(), false, 1));
  EXPECT_EQ(inputName, in.string());
  // Proposed from the output projection's name before it was changed.
  EXPECT_EQ(proposed, (fs::path(dir) / "points_Latitude Longitude.csv").string());
  const fs::path out = fs::path(dir) / "utm.csv";
  ASSERT_TRUE(fs::exists(out));
  CProjection stored;
  // The sidecar is found through the data file's own name, which is how the way back below learns
  // its input projection.
  ASSERT_TRUE(ReadProjectionSidecar(out.string(), &stored));
  EXPECT_EQ(stored.params.type, kProjUTM);
  EXPECT_DOUBLE_EQ(stored.params.centralLon, -93);

  const auto rows = ReadCsv(out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Unquoted(rows[0][0]), "X");
  EXPECT_EQ(Unquoted(rows[3][0]), "none");  // text rows are copied
  EXPECT_EQ(Unquoted(rows[1][2]), "Minneapolis");
  // The expected values are computed with the projection read from the sidecar, so the check also
  // proves that the sidecar describes the written numbers.
  PROJPOINT p[2] = {{-93.5, 44.25}, {-95.125, 29.75}};
  // Forward converts the points in place and returns 1 on success.
  ASSERT_EQ(stored.Forward(p, 2), 1);
  EXPECT_NEAR(std::stod(rows[1][0]), p[0].x, 1e-6);
  EXPECT_NEAR(std::stod(rows[1][1]), p[0].y, 1e-6);
  EXPECT_NEAR(std::stod(rows[2][0]), p[1].x, 1e-6);

  // Back: the sidecar gives the input projection.
  AfxQueueModalAction([&](CWnd* d) {
    // Nothing was chosen for the input in this run, so UTM here can only have been read from the
    // sidecar.
    EXPECT_EQ(static_cast<int>(Combo(d, 101)->GetItemData(Combo(d, 101)->GetCurSel())), kProjUTM);
    Choose(d, 112, kProjLatLon);
    d->SetDlgItemText(125, (fs::path(dir) / "back.csv").c_str());
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(ReprojectDataFile(wks.get(), out.string(), false, 1));
  const auto back = ReadCsv(fs::path(dir) / "back.csv");
  ASSERT_EQ(back.size(), 4u);
  // The tolerance is in degrees now, against the 1e-6 metres of the way out.
  EXPECT_NEAR(std::stod(back[1][0]), -93.5, 1e-7);
  EXPECT_NEAR(std::stod(back[1][1]), 44.25, 1e-7);
  EXPECT_NEAR(std::stod(back[2][0]), -95.125, 1e-7);
  EXPECT_NEAR(std::stod(back[2][1]), 29.75, 1e-7);
}

TEST_F(ReprojectDataFileTest, TheSampleListShowsFourCommonRowsAndAnEllipsis)
{
  HWND sheet = wks->GetSheetWindow();
  // Column 0 is filled in rows 5 to 100 and column 1 in rows 3 to 50, counted from 0, so rows 5 to
  // 50 have both. The list counts from 1: it shows 6 to 9 and puts the ellipsis at 10.
  for (int r = 5; r <= 100; ++r) {
    const double v = r;
    g_wks.engine.wksSetCell(sheet, r, 0, &v, WKS_NUMBER);
  }
  for (int r = 3; r <= 50; ++r) {
    const double v = -r;
    g_wks.engine.wksSetCell(sheet, r, 1, &v, WKS_NUMBER);
  }
  CReprojectDataFileDlg dlg(sheet);
  dlg.settings.inputProjection.params.type = kProjLatLon;
  dlg.settings.outputProjection.params.type = kProjLatLon;
  std::vector<std::string> rows;
  CPicture picture;
  AfxQueueModalAction([&](CWnd* d) {
    // The dialog as it shows, kept for a look.
    ASSERT_TRUE(GrabWindowPicture(d, picture));
    SavePicture((lxtest::TestOutputDir() + "/reproject_data_file_616.png").c_str(), picture);
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(120));
    for (int i = 0; i < list->GetItemCount(); ++i)
      rows.push_back(std::string(list->GetItemText(i, 0)) + " " + std::string(list->GetItemText(i, 1)) + " " +
                     std::string(list->GetItemText(i, 2)));
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(picture.IsEmpty());
  ASSERT_EQ(rows.size(), 5u);
  // The blank after the number belongs to the test, as it keeps 60 from passing for 6.
  EXPECT_EQ(rows[0].substr(0, 2), "6 ");
  EXPECT_EQ(rows[3].substr(0, 2), "9 ");
  EXPECT_EQ(rows[4], "10 ... ...");
}

TEST_F(ReprojectDataFileTest, IdenticalSettingsAreRefusedWith5225)
{
  const fs::path in = Write("same.csv", kPoints);
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* d) {
    // Nothing was changed, so input and output are both latitude and longitude, and OK has to be
    // refused.
    Command(d, IDOK, BN_CLICKED);
    stayed = d->IsWindowVisible();
    // The dialog is still open after the refusal and needs this Cancel to end, which makes
    // ReprojectDataFile return false.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(ReprojectDataFile(wks.get(), in.string(), false, 1));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please specify different input and output projection parameters"});
}

TEST_F(ReprojectDataFileTest, FeetApplyOncePerFileAndTheKeptSettingsStayInMetres)
{
  const fs::path a = Write("a.csv", kPoints), b = Write("b.csv", kPoints);
  // Both actions are queued ahead, and the dialog of each file takes one in turn. The index is
  // captured by value because the loop is over by the time they run.
  for (int i = 0; i < 2; ++i)
    AfxQueueModalAction([&, i](CWnd* d) {
      // The second dialog gets just a file name. Its projection and feet have to come from the
      // settings kept after the first file.
      if (i == 0)
        ToUtm15(d, 6);
      d->SetDlgItemText(125, (fs::path(dir) / (i == 0 ? "a_ft.csv" : "b_ft.csv")).c_str());
      Command(d, IDOK, BN_CLICKED);
    });
  ASSERT_TRUE(ReprojectDataFile(wks.get(), a.string(), true, 1));
  ASSERT_TRUE(ReprojectDataFile(wks.get(), b.string(), true, 2));
  // A scale of 1 shows that the factor for feet did not enter the kept settings. If it had, the
  // second file would be multiplied by 3.28084 twice.
  EXPECT_DOUBLE_EQ(RememberedDataFileReprojection().outputProjection.params.scale, 1);
  CProjection utm;
  utm.params.type = kProjUTM;
  SetUTMZoneParams(&utm, 15);
  PROJPOINT p{-93.5, 44.25};
  ASSERT_EQ(utm.Forward(&p, 1), 1);
  for (const char* name : {"a_ft.csv", "b_ft.csv"}) {
    const auto rows = ReadCsv(fs::path(dir) / name);
    ASSERT_GE(rows.size(), 2u) << name;
    // p is in metres, so one multiplication by 3.28084 gives the value expected in both files.
    EXPECT_NEAR(std::stod(rows[1][0]), p.x * 3.28084, 1e-3) << name;
    EXPECT_NEAR(std::stod(rows[1][1]), p.y * 3.28084, 1e-3) << name;
  }
}

TEST_F(ReprojectDataFileTest, UnconvertibleRowsGetEmptyCellsReportedOnce)
{
  // Around the equator: an orthographic view shows one half of them.
  const double lons[] = {0, 60, 120, 180, -120, -60};
  std::string text = "X,Y\r\n";
  for (double lon : lons)
    text += std::to_string(lon) + ",0\r\n";
  const fs::path in = Write("far.csv", text);
  AfxQueueModalAction([&](CWnd* d) {
    // Type 7 is the orthographic projection.
    Choose(d, 112, 7);
    d->SetDlgItemText(125, (fs::path(dir) / "ortho.csv").c_str());
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(ReprojectDataFile(wks.get(), in.string(), false, 1));
  // Several rows fail, yet the user is told once for the whole file.
  EXPECT_EQ(Messages().size(), 1u);
  const fs::path out = fs::path(dir) / "ortho.csv";
  std::ifstream file(out);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.find("1.79769"), std::string::npos) << written;  // never the largest double
  CProjection ortho;
  ASSERT_TRUE(ReadProjectionSidecar(out.string(), &ortho));
  const auto rows = ReadCsv(out);
  ASSERT_EQ(rows.size(), 7u) << written;
  int empty = 0, converted = 0;
  for (int i = 0; i < 6; ++i) {
    // Each row is judged by the stored projection itself, so the test needs no knowledge of where
    // the view is centred.
    PROJPOINT p{lons[i], 0};
    const bool ok = ortho.Forward(&p, 1) == 1;
    // Skips the header line.
    const auto& row = rows[i + 1];
    if (ok) {
      ++converted;
      ASSERT_EQ(row.size(), 2u) << written;
      EXPECT_NEAR(std::stod(row[0]), p.x, 1e-6);
    } else {
      ++empty;
      // An empty result may be written as a blank line, one empty cell or two, and ReadCsv returns
      // a different row for each of these forms.
      EXPECT_TRUE(row.empty() || (row[0].empty() && (row.size() < 2 || row[1].empty()))) << written;
    }
  }
  // Both kinds must occur, or the loop would have passed without testing one of its branches.
  EXPECT_GT(empty, 0);
  EXPECT_GT(converted, 0);
}

TEST(FileNames, OneOrSeveralQuotedNames)
{
  EXPECT_EQ(SplitFileNames("/d", "a.csv"), std::vector<std::string>{"/d/a.csv"});
  // Quotes keep the blank inside "b c.csv" from splitting the name. The parentheses around the
  // vector are needed because the macro would take the comma in the braces as the start of another
  // argument.
  EXPECT_EQ(SplitFileNames("/d", "\"a.csv\" \"b c.csv\""), (std::vector<std::string>{"/d/a.csv", "/d/b c.csv"}));
  // A name that is already absolute is not put under the folder.
  EXPECT_EQ(SplitFileNames("/d", "/x/y.csv"), std::vector<std::string>{"/x/y.csv"});
  EXPECT_TRUE(SplitFileNames("/d", "").empty());
}

}  // namespace
