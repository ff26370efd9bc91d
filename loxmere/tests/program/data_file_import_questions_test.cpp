// The questions a user's read of one data file asks, in the program's real
// windows off screen: Load Data on a text file whose extension names no
// format opens "Data Import Options" on it and reads the file with the
// delimiter chosen there (kept for the next time); Cancel there, or in the
// "Import File Types" chooser of a file no format recognises, leaves the
// layer linked to its data as before and says nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/DataFileDialog.h"
#include "states_fixture.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFileDialogs.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksTextImport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSemicolonBox = 110;  // "Semicolon" among the delimiters
constexpr int kCommaBox = 109;
constexpr int kFileNameText = 101;  // the chooser's file name

std::string Cell(LXWksDoc* worksheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(worksheet->GetSheetWindow(), row, col, buffer, sizeof buffer);
  return buffer;
}

std::string TextOf(CWnd* w)
{
  CString text;
  if (w)
    w->GetWindowText(text);
  return text.str();
}

class DataFileImportQuestions : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    ResetRememberedWksFormat();
    ui.dialogs.clear();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    StatesFixture::TearDown();
  }
  // The data-file dialog answered with the file.
  void ChooseFile(const fs::path& file)
  {
    AfxQueueModalAction([file](CWnd* d) {
      auto* dialog = dynamic_cast<CDataFileDialog*>(d);
      ASSERT_NE(dialog, nullptr) << TextOf(d);
      dialog->SetFileNameText(file.string().c_str());
      dialog->Accept();
    });
  }
  // The next dialog, seen and answered.
  void Answer(std::function<void(CWnd*)> answer)
  {
    AfxQueueModalAction([this, answer](CWnd* d) {
      asked.push_back(TextOf(d));
      answer(d);
    });
  }
  // Load Data, the ID column dialog that follows the options answered OK.
  void LoadDataOkayingTheIdColumn()
  {
    Answer([](CWnd* d) { Press(d, IDOK); });
    frame->SendMessage(WM_COMMAND, 1002);  // Load Data
    AfxPumpMessages();
  }
  static void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void Write(const fs::path& p, const std::string& bytes)
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::vector<std::string> asked;  // the captions of the dialogs, in order
};

// A text file named ".xyz" is read as a data file only after the user
// settled its options: the semicolon chosen splits its columns, the ID
// column dialog follows, and the options are kept for that format.
TEST_F(DataFileImportQuestions, LoadDataOfATextFileAsksItsImportOptionsAndReadsWithThem)
{
  const fs::path file = root / "farms.xyz";
  Write(file, "PID;Farms\nAL;3\nAK;4\n");
  LXWksDoc* before = layer->GetLinkedWorksheet();
  ChooseFile(file);
  bool commaOffered = false, sawPreview = false;
  int columnsBefore = -1, columnsAfter = -1;
  std::string previewed;
  Answer([&](CWnd* d) {
    auto* options = dynamic_cast<CTextImportOptionsDlg*>(d);
    ASSERT_NE(options, nullptr);
    AfxPumpMessages();  // the preview takes its place
    commaOffered = d->IsDlgButtonChecked(kCommaBox) != 0;
    sawPreview = TextOf(d->GetDlgItem(119)) == "Preview of " + file.string() + ":";
    columnsBefore = options->Preview().GetColumns();
    d->CheckDlgButton(kSemicolonBox, 1);
    d->CheckDlgButton(kCommaBox, 0);
    Press(d, kSemicolonBox);
    columnsAfter = options->Preview().GetColumns();
    previewed = options->Preview().GetCell(0, 1);
    Press(d, IDOK);
  });
  LoadDataOkayingTheIdColumn();
  ASSERT_GE(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Data Import Options");
  EXPECT_TRUE(commaOffered) << "the comma is the first proposal";
  EXPECT_TRUE(sawPreview);
  EXPECT_EQ(columnsBefore, 1) << "no comma or tab in the file";
  EXPECT_EQ(columnsAfter, 2) << "the preview follows the semicolon box";
  EXPECT_EQ(previewed, "Farms");
  LXWksDoc* read = layer->GetLinkedWorksheet();
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read, before);
  EXPECT_EQ(Cell(read, 0, 0), "PID");
  EXPECT_EQ(Cell(read, 0, 1), "Farms") << "split at the semicolon chosen";
  EXPECT_EQ(Cell(read, 2, 1), "4");
  EXPECT_EQ(std::string(layer->m_dataPath), file.string());
  char kept[512] = "";
  ASSERT_TRUE(ReadImportOptions(WKS_FORMAT_DAT, kept, sizeof kept));
  EXPECT_NE(std::string(kept).find(";"), std::string::npos) << kept;
  EXPECT_NE(std::string(kept).find("semicolon"), std::string::npos) << kept;
  EXPECT_TRUE(ui.dialogs.empty());
}

// Kept options naming the tab and the equals sign, no qualifier and a
// start row of 0 show as the Tab box, "=" in the Other box, neither
// qualifier and row 1; the preview and the read split at both, and OK keeps
// them as "tab,equals" with the start row 1.
TEST_F(DataFileImportQuestions, KeptOptionsWithTabAndEqualsShowInTheBoxesAndAreKeptAgain)
{
  ASSERT_TRUE(WriteImportOptions(WKS_FORMAT_DAT, "Delimiter=Tab, Equals;TextQualifier=none;StartRow=0"));
  const fs::path file = root / "pairs.xyz";
  Write(file, "PID=Farms\tNote\nAL=3\t'x'\n");
  ChooseFile(file);
  std::vector<int> checked;
  std::string other, start;
  int columns = -1;
  Answer([&](CWnd* d) {
    auto* options = dynamic_cast<CTextImportOptionsDlg*>(d);
    ASSERT_NE(options, nullptr);
    AfxPumpMessages();
    for (int id : {108, 109, 110, 111, 115, 116})
      if (d->IsDlgButtonChecked(id))
        checked.push_back(id);
    other = TextOf(d->GetDlgItem(113));
    start = TextOf(d->GetDlgItem(103));
    columns = options->Preview().GetColumns();
    Press(d, IDOK);
  });
  LoadDataOkayingTheIdColumn();
  ASSERT_GE(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Data Import Options");
  EXPECT_EQ(checked, std::vector<int>{108}) << "the tab alone, no qualifier";
  EXPECT_EQ(other, "=");
  EXPECT_EQ(start, "1");
  EXPECT_EQ(columns, 3);
  LXWksDoc* read = layer->GetLinkedWorksheet();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Cell(read, 0, 1), "Farms");
  EXPECT_EQ(Cell(read, 1, 2), "'x'") << "no qualifier: the quotes stay";
  char kept[512] = "";
  ASSERT_TRUE(ReadImportOptions(WKS_FORMAT_DAT, kept, sizeof kept));
  const std::string k = kept;
  EXPECT_NE(k.find("Delimiter=tab,equals;"), std::string::npos) << k;
  EXPECT_NE(k.find("TextQualifier=none;"), std::string::npos) << k;
  EXPECT_NE(k.find("StartRow=1"), std::string::npos) << k;
  EXPECT_TRUE(ui.dialogs.empty());
}

// Cancel in either question reads nothing: the layer keeps its worksheet
// and its data path, and no message follows.
TEST_F(DataFileImportQuestions, CancelInTheOptionsOrTheTypeChooserKeepsTheLayersData)
{
  const fs::path text = root / "farms.xyz", unknown = root / "farms.qqq";
  Write(text, "PID;Farms\nAL;3\n");
  Write(unknown, std::string("\x01\x02\x00\x00\xff\xfe\x00\x07 binary", 16));
  const std::string dataPath = layer->m_dataPath;
  LXWksDoc* before = layer->GetLinkedWorksheet();
  const struct {
    const char* name;
    fs::path file;
    const char* caption;
  } cases[] = {
      {"options cancelled", text, "Data Import Options"},
      {"type chooser cancelled", unknown, "Import File Types"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    std::string shownName;
    size_t listed = 0;
    ChooseFile(c.file);
    Answer([&](CWnd* d) {
      if (auto* chooser = dynamic_cast<CWksFileTypeDialog*>(d)) {
        shownName = TextOf(d->GetDlgItem(kFileNameText));
        listed = chooser->GetListLines().size();
      }
      Press(d, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, 1002);
    AfxPumpMessages();
    AfxClearModalActions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], c.caption);
    if (c.file == unknown) {
      EXPECT_NE(shownName.find("farms.qqq"), std::string::npos) << shownName;
      EXPECT_GE(listed, 3u) << "every readable format is offered";
    }
    EXPECT_EQ(layer->GetLinkedWorksheet(), before);
    EXPECT_EQ(std::string(layer->m_dataPath), dataPath);
    EXPECT_TRUE(ui.dialogs.empty());
  }
}

}  // namespace

namespace {

// The preview of "Data Import Options" reads the file as its boxes say:
// with the comma alone "c,,,d" is four fields (the empty ones take their
// columns) and a quoted "x, y" followed by z is one field holding the
// comma; the space added with "eat whitespace" makes "a , b" the two fields
// a and b; "skip extra delimiters" makes "c,,,d" two fields.
TEST_F(DataFileImportQuestions, ThePreviewSplitsTheLinesAsTheDelimiterBoxesSay)
{
  const fs::path file = root / "fields.xyz";
  Write(file, "a , b\nc,,,d\n\"x, y\"z,12\n");
  ChooseFile(file);
  std::vector<std::vector<std::string>> seen;  // per setting: the cells looked at
  Answer([&](CWnd* d) {
    auto* options = dynamic_cast<CTextImportOptionsDlg*>(d);
    ASSERT_NE(options, nullptr);
    AfxPumpMessages();
    const auto look = [&] {
      const CDatPreviewCtrl& p = options->Preview();
      seen.push_back({p.GetCell(0, 0), p.GetCell(0, 1), p.GetCell(1, 1), p.GetCell(1, 3), p.GetCell(2, 0),
                      p.GetCell(2, 1)});
    };
    look();  // the comma proposed
    d->CheckDlgButton(111, 1);  // Space
    d->CheckDlgButton(117, 1);  // eat whitespace
    Press(d, 117);
    look();
    d->CheckDlgButton(118, 1);  // skip extra delimiters
    Press(d, 118);
    look();
    Press(d, IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 1002);  // Load Data
  AfxPumpMessages();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"a", " b", "", "d", "x, yz", "12"})) << "comma alone";
  EXPECT_EQ(seen[1][0], "a");
  EXPECT_EQ(seen[1][1], "b") << "the blanks around the comma eaten";
  EXPECT_EQ(seen[1][3], "d") << "still four fields";
  EXPECT_EQ(seen[2][2], "d") << "the extra commas skipped: c and d";
  EXPECT_EQ(seen[2][3], "");
  EXPECT_EQ(seen[2][4], "x, yz");
  EXPECT_TRUE(ui.dialogs.empty());
}

}  // namespace
