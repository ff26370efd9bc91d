// The import filter chooser in the program's real windows, off screen:
// Ctrl+I on a file whose extension several filters of the list claim, or
// none, asks "Import File Types" which filter reads it; the filter chosen
// there imports the file, Cancel imports nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/LibraryBinding.h"
#include "app/SplashWindow.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "data/ImportFilterChooser.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "win/files.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOptionsBox = 103;  // "Specify import options" in the open dialog

int g_exclamations = 0;
int g_plainBeeps = 0;
void CountBeep(UINT type)
{
  if (type == MB_ICONEXCLAMATION)
    ++g_exclamations;
  else if (type == MB_OK)
    ++g_plainBeeps;
}

// What the chooser showed when it came up.
struct ChooserSeen {
  bool shown = false;
  std::string caption;
  std::string file;
  std::vector<std::string> entries;
  std::string texts;  // of every control, each in brackets
  bool stayedAfterEmptyOk = false;
};

std::string TextOf(CWnd* w)
{
  CString text;
  if (w)
    w->GetWindowText(text);
  return text.str();
}

// How the user answers the chooser.
enum class Answer { KeysAndOk, DoubleClickFirst, Cancel };

class ImportFilterChooserRoad : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    listFile = (dir / "vkimport.ini").string();
    SetImportFilterListFile(listFile.c_str());
    previousBeep = lxwin::SetBeepSink(CountBeep);
    g_exclamations = 0;
    g_plainBeeps = 0;
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    lxwin::SetBeepSink(previousBeep);
    SetImportFilterListFile(nullptr);
    SetProgramFolderForLoader(nullptr);
  }

  // The filter list the loader reads, in the order given.
  void WriteList(const std::vector<std::string>& entries)
  {
    std::string text = "[VK Import Filters]\n";
    for (const std::string& e : entries)
      text += e + "\n";
    lxtest::WriteFile(listFile, text);
  }
  // The sample boundary text file under another name.
  std::string SampleAs(const char* name)
  {
    const fs::path path = dir / name;
    fs::copy_file(fs::path(LX_SOURCE_DIR) / "samples" / "us_states.bna", path, fs::copy_options::overwrite_existing);
    return path.string();
  }

  size_t Areas()
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    size_t n = 0;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        ++n;
    return n;
  }
  std::string Messages()
  {
    std::string s;
    for (const lxtest::DialogCall& d : ui.dialogs)
      s += "[" + d.text + "] ";
    return s;
  }

  // The import's open dialog answered by the file, without its options.
  static void AnswerOpenDialog(const std::string& path)
  {
    AfxQueueModalAction([path](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      d->SetCheckBox(kOptionsBox, false);
      d->SetFileNameText(path.c_str());
      d->Accept();
    });
  }
  // Ctrl+I with the open dialog answered by the file, and the chooser by
  // the answer: keys move the selection down `downs` times and OK is
  // clicked (first OK without a selection when tryEmptyOk).
  void ImportThroughChooser(const std::string& path, Answer answer, int downs, bool tryEmptyOk, ChooserSeen* seen)
  {
    AnswerOpenDialog(path);
    AfxQueueModalAction([=](CWnd* w) {
      auto* d = dynamic_cast<CImportTypeDlg*>(w);
      ASSERT_NE(d, nullptr);
      seen->shown = true;
      seen->caption = TextOf(d);
      seen->file = TextOf(d->GetDlgItem(CImportTypeDlg::IDC_FILE));
      for (int i = 0; CWnd* child = d->GetChild(i); ++i)
        seen->texts += "[" + TextOf(child) + "]";
      auto* types = static_cast<CListBox*>(d->GetDlgItem(CImportTypeDlg::IDC_TYPES));
      ASSERT_NE(types, nullptr);
      for (int i = 0; i < types->GetCount(); ++i) {
        CString t;
        types->GetText(i, t);
        seen->entries.push_back(t.str());
      }
      CWnd* ok = d->GetDlgItem(IDOK);
      CWnd* cancel = d->GetDlgItem(IDCANCEL);
      ASSERT_NE(ok, nullptr);
      ASSERT_NE(cancel, nullptr);
      auto click = [](CWnd* button) {
        RECT r{};
        button->GetClientRect(&r);
        lxtest::Click(button, POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
        AfxPumpMessages();
      };
      if (tryEmptyOk) {
        types->SetCurSel(-1);
        click(ok);
        seen->stayedAfterEmptyOk = d->IsWindowVisible() && d->m_nModalResult == -1;
      }
      switch (answer) {
        case Answer::KeysAndOk:
          types->SetFocus();
          AfxPumpMessages();
          lxtest::Key(types, VK_HOME);
          for (int i = 0; i < downs; ++i)
            lxtest::Key(types, VK_DOWN);
          AfxPumpMessages();
          click(ok);
          break;
        case Answer::DoubleClickFirst:
          lxtest::DoubleClickChildAt(types, POINT{8, 5});
          AfxPumpMessages();
          break;
        case Answer::Cancel:
          click(cancel);
          break;
      }
      if (d->m_nModalResult == -1) {
        ADD_FAILURE() << "the chooser stayed open";
        d->EndDialog(IDCANCEL);
      }
    });
    CSplashWnd::HideSplash();
    view->SetFocus();
    AfxPumpMessages();
    BCGPTypeKey(view, 'I', TRUE, FALSE);
    AfxPumpMessages();
    AfxClearModalActions();
  }

  std::string listFile;
  lxwin::BeepSink previousBeep = nullptr;
};

// A file whose extension two filters claim: the chooser names the file and
// lists every filter of the list as description and extension; the filter
// chosen there reads the file (the second claimant here, the one that
// reads boundary text), Cancel leaves the map as it was, and no message
// box shows either way.
TEST_F(ImportFilterChooserRoad, TwoFiltersForOneExtensionAskWhichOneReadsTheFile)
{
  const struct {
    const char* name;
    std::vector<std::string> list;
    Answer answer;
    int downs;
    size_t areas;
  } cases[] = {
      {"second claimant chosen with the keys",
       {"Blanking=lxf_bln.so;bna;Blanking files", "Boundary Text=lxf_bna.so;bna;Boundary text files",
        "Shapefile=lxf_shp.so;shp;Shapefiles"},
       Answer::KeysAndOk,
       1,
       185},
      {"first claimant double-clicked",
       {"Boundary Text=lxf_bna.so;bna;Boundary text files", "Blanking=lxf_bln.so;bna;Blanking files",
        "Shapefile=lxf_shp.so;shp;Shapefiles"},
       Answer::DoubleClickFirst,
       0,
       185},
      {"cancelled",
       {"Blanking=lxf_bln.so;bna;Blanking files", "Boundary Text=lxf_bna.so;bna;Boundary text files",
        "Shapefile=lxf_shp.so;shp;Shapefiles"},
       Answer::Cancel,
       0,
       0},
  };
  const std::string path = SampleAs("states.bna");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(c.list);
    ui.dialogs.clear();
    g_exclamations = 0;
    const int undoBefore = doc->m_nUndoCount;
    ChooserSeen seen;
    ImportThroughChooser(path, c.answer, c.downs, false, &seen);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, "Import File Types");
    EXPECT_EQ(seen.file, path);
    std::vector<std::string> expected;
    for (const std::string& e : c.list) {
      const std::string description = e.substr(0, e.find('='));
      const size_t a = e.find(';');
      const std::string ext = e.substr(a + 1, e.find(';', a + 1) - a - 1);
      expected.push_back(description + " (." + ext + ")");
    }
    EXPECT_EQ(seen.entries, expected);
    EXPECT_EQ(g_exclamations, 1);
    EXPECT_EQ(Areas(), c.areas);
    EXPECT_EQ(ui.dialogs.size(), 0u) << Messages();
    EXPECT_TRUE(IsUndoTransactionClosed());
    if (c.areas == 0) {
      EXPECT_EQ(doc->m_nUndoCount, undoBefore);
    } else {
      // the import undoes in one step
      EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
      ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
      AfxPumpMessages();
      EXPECT_EQ(Areas(), 0u);
    }
  }
  doc->SetModifiedFlag(false);
}

// A file whose extension no filter claims is not dropped in silence: the
// chooser says so and names the file; OK without a choice only beeps and
// the chooser stays; a choice imports the file, Cancel imports nothing.
TEST_F(ImportFilterChooserRoad, AFileNoFilterClaimsIsNamedAndCanStillBeRead)
{
  WriteList({"Shapefile=lxf_shp.so;shp;Shapefiles", "Boundary Text=lxf_bna.so;bna;Boundary text files"});
  const std::string path = SampleAs("states.zzz");
  const struct {
    const char* name;
    Answer answer;
    size_t areas;
  } cases[] = {
      {"cancelled", Answer::Cancel, 0},
      {"boundary text chosen", Answer::KeysAndOk, 185},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.dialogs.clear();
    g_exclamations = 0;
    g_plainBeeps = 0;
    ChooserSeen seen;
    ImportThroughChooser(path, c.answer, 1, true, &seen);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.file, path);
    EXPECT_NE(seen.texts.find("[File type not recognized!]"), std::string::npos) << seen.texts;
    EXPECT_NE(seen.texts.find("[Select a file type:]"), std::string::npos) << seen.texts;
    EXPECT_EQ(seen.entries, (std::vector<std::string>{"Shapefile (.shp)", "Boundary Text (.bna)"}));
    EXPECT_EQ(g_exclamations, 1);
    EXPECT_TRUE(seen.stayedAfterEmptyOk);
    EXPECT_EQ(g_plainBeeps, 1);
    EXPECT_EQ(Areas(), c.areas);
    EXPECT_EQ(ui.dialogs.size(), 0u) << Messages();
  }
  doc->SetModifiedFlag(false);
}

// A filter list of 60 entries is read as its first 50: the chooser of a
// file no filter claims lists 50 types, and a file whose extension only the
// 50th entry and an entry after it claim is read by the 50th at once,
// without a question.
TEST_F(ImportFilterChooserRoad, AListOfSixtyFiltersIsReadAsItsFirstFifty)
{
  std::vector<std::string> list;
  for (int i = 1; i <= 49; ++i)
    list.push_back("Filler " + std::to_string(i) + "=lxf_shp.so;f" + std::to_string(i) + ";Filler");
  list.push_back("Boundary Text=lxf_bna.so;bna;Boundary text files");
  list.push_back("Blanking=lxf_bln.so;bna;Blanking files");
  for (int i = 52; i <= 60; ++i)
    list.push_back("Filler " + std::to_string(i) + "=lxf_shp.so;f" + std::to_string(i) + ";Filler");
  WriteList(list);

  ChooserSeen seen;
  ImportThroughChooser(SampleAs("states.zzz"), Answer::Cancel, 0, false, &seen);
  ASSERT_TRUE(seen.shown);
  ASSERT_EQ(seen.entries.size(), 50u);
  EXPECT_EQ(seen.entries.front(), "Filler 1 (.f1)");
  EXPECT_EQ(seen.entries.back(), "Boundary Text (.bna)");
  EXPECT_EQ(Areas(), 0u);

  ui.dialogs.clear();
  AnswerOpenDialog(SampleAs("states.bna"));
  bool chooserShown = false;
  AfxQueueModalAction([&chooserShown](CWnd* w) {
    chooserShown = dynamic_cast<CImportTypeDlg*>(w) != nullptr;
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  CSplashWnd::HideSplash();
  view->SetFocus();
  AfxPumpMessages();
  BCGPTypeKey(view, 'I', TRUE, FALSE);
  AfxPumpMessages();
  EXPECT_FALSE(chooserShown) << "one claimant among the 50 read";
  EXPECT_EQ(AfxPendingModalActions(), 1u);
  AfxClearModalActions();
  EXPECT_EQ(Areas(), 185u);
  EXPECT_EQ(ui.dialogs.size(), 0u) << Messages();
  doc->SetModifiedFlag(false);
}

// A call without a user (an automation call makes the program
// non-interactive) has nobody to ask: the lookup answers "not found" at once
// and no chooser opens, so a script never waits on it.
TEST_F(ImportFilterChooserRoad, WithoutAUserNoChooserOpens)
{
  WriteList({"Shapefile=lxf_shp.so;shp;Shapefiles", "Boundary Text=lxf_bna.so;bna;Boundary text files"});
  const std::string path = SampleAs("states.zzz");
  bool opened = false;
  AfxQueueModalAction([&](CWnd* d) {
    opened = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  const unsigned char saved = g_nonInteractive;
  g_nonInteractive = 1;
  char library[MAX_PATH] = {0};
  const int found = FindImportFilterForFile(nullptr, kImportFilterSection, path.c_str(), library);
  g_nonInteractive = saved;
  AfxClearModalActions();
  EXPECT_FALSE(opened);
  EXPECT_EQ(found, 2);
}

}  // namespace
