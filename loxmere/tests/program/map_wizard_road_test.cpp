// Map > Map Wizard as a user walks it: "Base Map", two boundary files picked
// together in the wizard's own "Select Boundary File" dialog, the summary
// naming both, and Finish importing both into a new layer in one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/WinDefs.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotLayer.h"
#include "linkcommands/MapWizard.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "worksheet/WksFiles.h"
#include "zadeva/General.h"
#include "program_fixture.h"

namespace {

// Drives the map wizard from its menu command to Finish with no user present: the test queues one
// callback for each dialog it expects, then chooses the command, and the callbacks run as the
// dialogs open. They work the pages by sending control messages and copy what the pages show into
// locals, which are checked once the command has returned. The queue order must therefore match
// the order in which the dialogs appear.
class MapWizardRoad : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    VKSetProgramFolder(LX_PROGRAM_DIR);
    SetWksFilterFolder(LX_PROGRAM_DIR);
  }
  void TearDown() override
  {
    // The test leaves its last callback queued, and that callback refers to locals of the finished
    // test, so the queue is emptied before the base teardown can open a dialog.
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
    SetWksFilterFolder(nullptr);
    VKSetProgramFolder(nullptr);
  }
  static void Click(CWnd* page, int id) { page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static void Choose(CWnd* page, const char* text)
  {
    auto* tree = static_cast<CTreeCtrl*>(page->GetDlgItem(1564));
    HTREEITEM found = nullptr;
    // Depth-first search by item text; once found is set, the loops at every level stop, so the
    // first match in tree order wins.
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM i) {
      for (; i && !found; i = tree->GetNextSiblingItem(i)) {
        if (std::string(tree->GetItemText(i)) == text)
          found = i;
        walk(tree->GetChildItem(i));
      }
    };
    walk(tree->GetRootItem());
    ASSERT_NE(found, nullptr) << text;
    tree->SelectItem(found);
    // The page receives the selection change as an explicit notification, sent after the item is
    // selected so that a handler reading the tree sees the new choice.
    NMHDR header{page->GetDlgItem(1564)->GetSafeHwnd(), 1564, TVN_SELCHANGED};
    page->SendMessage(WM_NOTIFY, 1564, reinterpret_cast<LPARAM>(&header));
  }
  std::vector<std::string> LayerIds()
  {
    std::vector<std::string> ids;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    // GetNextObject advances p, so the loop has no step of its own; areas without a label are
    // skipped.
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        if (a->GetPIDLabel())
          ids.push_back(a->GetPIDLabel()->m_text.str());
    return ids;
  }
};

TEST_F(MapWizardRoad, TwoBoundaryFilesPickedTogetherAreBothImportedOnANewLayer)
{
  ASSERT_NE(doc, nullptr);
  const std::filesystem::path east = root / "east.bna", west = root / "west.bna";
  {
    // Each file holds one square of five points, the last repeating the first to close it. The
    // stream is a temporary, so the file is flushed and closed at the end of the statement.
    std::ofstream(east) << "\"EE\",\"East\",5\n-90,40\n-89,40\n-89,41\n-90,41\n-90,40\n";
    std::ofstream(west) << "\"WW\",\"West\",5\n-110,40\n-109,40\n-109,41\n-110,41\n-110,40\n";
  }
  const int layersBefore = static_cast<int>(doc->m_layers.GetCount());
  std::string boundaryBox, summary;
  bool nextAfterFiles = false;
  AfxQueueModalAction([&](CWnd* page) {
    Choose(page, "Base Map");
    Click(page, ID_WIZ_NEXT);
  });
  AfxQueueModalAction([&](CWnd* page) {
    // This click returns only after the file dialog has closed, so the next queued callback runs
    // inside this one, and the box and Next button are read afterwards.
    Click(page, 2181);  // the boundary box's browse button: the open dialog below
    CString t;
    page->GetDlgItemText(2177, t);
    boundaryBox = static_cast<const char*>(t);
    nextAfterFiles = page->GetDlgItem(ID_WIZ_NEXT)->IsWindowEnabled() != 0;
    Click(page, ID_WIZ_NEXT);
  });
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    // Several files go into the name field as quoted paths separated by a space.
    d->SetFileNameText(("\"" + east.string() + "\" \"" + west.string() + "\"").c_str());
    d->Accept();
  });
  AfxQueueModalAction([&](CWnd* page) {
    CString t;
    page->GetDlgItemText(2180, t);
    summary = static_cast<const char*>(t);
    Click(page, ID_WIZ_FINISH);
  });
  // any further dialog (the import asking what a file is) is unexpected
  std::string unexpected;
  AfxQueueModalAction([&](CWnd* w) {
    CString caption;
    w->GetWindowText(caption);
    unexpected = static_cast<const char*>(caption);
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1328));
  AfxPumpMessages();
  // Four callbacks were used and the one for an unexpected dialog is still waiting.
  EXPECT_EQ(AfxPendingModalActions(), 1u);
  EXPECT_EQ(unexpected, "");
  EXPECT_EQ(boundaryBox, "\"east.bna\" \"west.bna\" ");
  EXPECT_TRUE(nextAfterFiles);
  summary.erase(std::remove(summary.begin(), summary.end(), '\r'), summary.end());  // the box's line ends
  EXPECT_EQ(summary, " Map Type - Base Map\n\n Boundary Files: \n     east.bna\n     west.bna");
  EXPECT_EQ(static_cast<int>(doc->m_layers.GetCount()), layersBefore + 1);
  const std::vector<std::string> ids = LayerIds();
  // One area from each file, in the order the files were named.
  EXPECT_EQ(ids, (std::vector<std::string>{"EE", "WW"}));
  doc->SetModifiedFlag(false);
}

}  // namespace
