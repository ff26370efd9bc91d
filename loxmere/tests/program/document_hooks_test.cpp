// Map documents saved and opened through the program's File menu keep what
// the file holds of their windows and texts: a map saved from its window
// and opened again shows its page with the rulers, drawing grid, snapping
// and ruler divisions it was saved with (whatever the settings say by
// then), and the texts of a map of the older directory family come back at
// the scale its page was placed at, once. A map file of a newer version is
// refused with its message and opens nothing, and so is a file that is no
// map at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "app/LibraryBinding.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "mapview/Rulers.h"
#include "maps/PinCreation.h"
#include "objects/DL_Area.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "paste_documents.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "thematic/PostSettings.h"
#include "VoDivUze3/Attrib.h"
#include "worksheet/WksFiles.h"
#include "zadeva/General.h"

namespace {

namespace fs = std::filesystem;

std::string Caption(CWnd* w)
{
  CString text;
  w->GetWindowText(text);
  return static_cast<const char*>(text);
}

using lxtest::ChooseFile;

// What the Rulers and Grid page of the Options sheet is given.
struct RulerGridChoice {
  bool rulers, grid;
  int hRulerDiv, hGridDiv, vRulerDiv, vGridDiv;
  bool hSnap, vSnap, hShowPos, vShowPos;
};

class DocumentHooksRoad : public lxtest::ProgramFixture {
 protected:
  // Tools > Options..., its Rulers and Grid page filled in, OK.
  void SetRulersAndGrid(const RulerGridChoice& c)
  {
    ChooseFromMenu("Tools", 1005, {[&c](CWnd* w) {
             auto* sheet = dynamic_cast<CPropertySheet*>(w);
             ASSERT_NE(sheet, nullptr) << Caption(w);
             sheet->SetActivePage(1);
             AfxPumpMessages();
             CPropertyPage* page = sheet->GetActivePage();
             ASSERT_NE(page->GetDlgItem(2660), nullptr) << "the Rulers and Grid page";
             page->CheckDlgButton(2660, c.rulers);
             page->CheckDlgButton(2661, c.grid);
             page->SetDlgItemText(2681, std::to_string(c.hRulerDiv).c_str());
             page->SetDlgItemText(2684, std::to_string(c.hGridDiv).c_str());
             page->SetDlgItemText(2691, std::to_string(c.vRulerDiv).c_str());
             page->SetDlgItemText(2694, std::to_string(c.vGridDiv).c_str());
             page->CheckDlgButton(2686, c.hSnap);
             page->CheckDlgButton(2696, c.vSnap);
             page->CheckDlgButton(2687, c.hShowPos);
             page->CheckDlgButton(2697, c.vShowPos);
             sheet->PressButton(PSBTN_OK);
           }});
  }
  // The map document whose window is active, with its view and frame.
  void TakeActiveMap()
  {
    doc = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    POSITION first = doc->GetFirstViewPosition();
    view = first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
    ASSERT_NE(view, nullptr);
    plotFrame = dynamic_cast<CPlotFrame*>(view->GetParent());
    ASSERT_NE(plotFrame, nullptr);
  }
  // File > Close of the active map, then File > Open of the path from the
  // other map's window: the map document opened is made the active one.
  void CloseAndOpen(const fs::path& path)
  {
    const size_t maps = windows.files->Documents().size();
    ChooseFromMenu("File", 57602);
    ASSERT_EQ(windows.files->Documents().size(), maps - 1);
    ChooseFromMenu("File", 57601, {ChooseFile(path.string())});
    ASSERT_EQ(windows.files->Documents().size(), maps) << "the map did not open";
    TakeActiveMap();
    EXPECT_EQ(fs::path(static_cast<const char*>(doc->GetPathName())), path);
  }
  void ExpectWindowShows(const RulerGridChoice& c)
  {
    EXPECT_EQ((view->m_showFlags & SHOW_RULERS) != 0, c.rulers);
    EXPECT_EQ((view->m_showFlags & SHOW_GRID) != 0, c.grid);
    EXPECT_TRUE(view->m_showFlags & SHOW_PAGE);
    EXPECT_EQ(view->m_rulersShown, c.rulers) << "the rulers as the flags say";
    EXPECT_EQ(plotFrame->HorizontalRuler().IsWindowVisible() != 0, c.rulers);
    EXPECT_EQ(plotFrame->HorizontalRuler().GetDivisions(), c.hRulerDiv);
    EXPECT_EQ(plotFrame->VerticalRuler().GetDivisions(), c.vRulerDiv);
    EXPECT_EQ(view->m_gridDivX, c.hGridDiv);
    EXPECT_EQ(view->m_gridDivY, c.vGridDiv);
    EXPECT_EQ(view->m_snapX, c.hSnap);
    EXPECT_EQ(view->m_snapY, c.vSnap);
    EXPECT_EQ(plotFrame->HorizontalRuler().GetShowPosition(), c.hShowPos);
    EXPECT_EQ(plotFrame->VerticalRuler().GetShowPosition(), c.vShowPos);
  }

  CPlotFrame* plotFrame = nullptr;
};

TEST_F(DocumentHooksRoad, MapSavedFromItsWindowAndReopenedKeepsRulersGridAndShowFlags)
{
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_showFlags, 17) << "a new map window shows its page and rulers";
  // the cases differ from each other in every field; the settings hold the
  // other case's values when the file is opened
  const RulerGridChoice cases[] = {
      {false, true, 8, 3, 5, 4, true, false, true, false},
      {true, false, 12, 2, 7, 6, false, true, false, true},
  };
  const fs::path folder = dir / "maps";
  fs::create_directories(folder);
  ChooseFromMenu("File", 57600);  // a second map stays open while the first is reopened
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RulerGridChoice& saved = cases[i];
    const RulerGridChoice& later = cases[1 - i];
    TakeActiveMap();
    SetRulersAndGrid(saved);
    ExpectWindowShows(saved);
    const fs::path path = folder / ("view" + std::to_string(i) + ".vkm");
    ChooseFromMenu("File", 57604, {ChooseFile(path.string())});
    ASSERT_TRUE(fs::exists(path));
    // the Options sheet changed again after saving: the settings now say
    // otherwise, and a new map window would take them
    SetRulersAndGrid(later);
    ExpectWindowShows(later);
    CloseAndOpen(path);
    if (HasFatalFailure())
      return;
    ExpectWindowShows(saved);
    EXPECT_FALSE(doc->IsModified());
  }
}

// The hand-made map of the older directory family (version 791): its texts
// are stored 240 twentieths of a point high on a page placed at the larger
// of 6000/8500 and 8000/11000 of its size.
class OldTextsRoad : public DocumentHooksRoad {
 protected:
  void SetUp() override
  {
    if (access("/usr/bin/python3", X_OK) != 0)
      GTEST_SKIP() << "no /usr/bin/python3";
    DocumentHooksRoad::SetUp();
  }
  std::vector<DL_Text*> Texts()
  {
    std::vector<DL_Text*> out;
    for (POSITION lp = doc->m_layers.GetHeadPosition(); lp;) {
      CDisplayList* list = doc->m_layers.GetNextLayer(lp)->GetDisplayList();
      for (POSITION p = list ? list->GetHeadPosition() : nullptr; p;) {
        DisplayObject* obj = list->GetNextObject(p);
        if (obj->m_kind == DOK_TEXT || obj->m_kind == DOK_PID || obj->m_kind == DOK_SID)
          if (auto* text = dynamic_cast<DL_Text*>(obj))
            out.push_back(text);
      }
    }
    return out;
  }
};

TEST_F(OldTextsRoad, TextsOfAVersion791MapComeBackRescaledOnce)
{
  const std::string cmd = "/usr/bin/python3 " + std::string(LX_SOURCE_DIR) +
                          "/loxmere/document/tests/data/make_old_docs.py " + dir.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const double expected = 240 / 20.0 * (8000.0 / 11000.0);
  // File > Open; the layers' data file of the older machine is not there:
  // each layer's question for it is cancelled (the map opens without data)
  AfxQueueModalAction(ChooseFile((dir / "old791.vkm").string()));
  int asked = 0;
  for (int i = 0; i < 8; ++i)
    AfxQueueModalAction([&asked](CWnd* w) {
      ++asked;
      if (auto* d = dynamic_cast<CFileDialog*>(w))
        d->EndDialog(IDCANCEL);
      else if (auto* d = dynamic_cast<CDialog*>(w))
        d->EndDialog(IDCANCEL);
    });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57601));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_LT(asked, 8);
  ASSERT_EQ(windows.files->Documents().size(), 2u) << "the old map did not open";
  TakeActiveMap();
  EXPECT_FALSE(doc->IsModified());
  std::vector<DL_Text*> texts = Texts();
  ASSERT_GE(texts.size(), 4u);
  for (DL_Text* t : texts)
    EXPECT_NEAR(t->m_font.height, expected, 1e-6) << t->m_text.str();

  // saved as a current file and opened again: the same heights
  const fs::path saved = dir / "old791-saved.vkm";
  ChooseFromMenu("File", 57604, {ChooseFile(saved.string())});
  ASSERT_TRUE(fs::exists(saved));
  CloseAndOpen(saved);
  if (HasFatalFailure())
    return;
  const std::vector<DL_Text*> again = Texts();
  ASSERT_EQ(again.size(), texts.size());
  for (DL_Text* t : again)
    EXPECT_NEAR(t->m_font.height, expected, 1e-6) << t->m_text.str();
}

// Edit > Paste Documents... in a new map, the map with posted data chosen:
// the pasted layer posts the same columns, at the same places, in the same
// fonts (found in the new map's own font table).
TEST_F(DocumentHooksRoad, PastedDocumentsKeepTheLayersPostedData)
{
  ASSERT_NE(doc, nullptr);
  CPlotDoc* source = doc;
  PlotLayer* posted = source->GetActiveLayer();
  ASSERT_NE(posted, nullptr);
  const char* faces[] = {"Lxm Posted Face A", "Lxm Posted Face B"};
  int fontIndex[2];
  for (int i = 0; i < 2; ++i) {
    vkc::FONTITEM item;
    std::snprintf(item.face, sizeof item.face, "%s", faces[i]);
    fontIndex[i] = source->m_fontTable.Add(item);
    ASSERT_GE(fontIndex[i], 0);
  }
  {
    CurrentDocScope current(source, view);
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    ASSERT_NE(CreateAreaFromArrays(posted->GetDisplayList(),
                                   {{-50000, -40000}, {50000, -40000}, {50000, 40000}, {-50000, -40000}}, {4}, &line,
                                   &fill, 1),
              nullptr);
  }
  // two posted columns: the first at the centre in face B, the second
  // offset to the upper right in face A
  PostSettings* settings = CreatePostSettings(2);
  const int columns[2] = {3, 5}, offsets[2] = {0, 5}, dx[2] = {0, 120}, dy[2] = {0, -80}, faceOf[2] = {1, 0};
  for (int i = 0; i < 2; ++i) {
    PostVariable& v = settings->Variables()[i];
    v.column = columns[i];
    v.offsetType = offsets[i];
    v.offsetX = dx[i];
    v.offsetY = dy[i];
    v.font.font = fontIndex[faceOf[i]];
  }
  posted->FreePostSettings();
  *posted->PostSettingsSlot() = settings;
  const CString sourceTitle = source->GetTitle();

  ChooseFromMenu("File", 57600);
  TakeActiveMap();
  CPlotDoc* target = doc;
  ASSERT_NE(target, source);
  const int layersBefore = target->m_layers.GetCount();
  bool listed = false;
  ChooseFromMenu("Edit", 1323, {lxtest::ChooseDocumentToPaste(sourceTitle, &listed)});
  ASSERT_TRUE(listed) << "the map with posted data is offered";
  ASSERT_EQ(target->m_layers.GetCount(), layersBefore + source->m_layers.GetCount());
  auto layers = [](CPlotDoc* d) {
    std::vector<PlotLayer*> out;
    for (POSITION pos = d->m_layers.GetHeadPosition(); pos;)
      out.push_back(d->m_layers.GetNextLayer(pos));
    return out;
  };
  const std::vector<PlotLayer*> from = layers(source), into = layers(target);
  const size_t at = std::find(from.begin(), from.end(), posted) - from.begin();
  ASSERT_LT(layersBefore + at, into.size());
  PlotLayer* copy = into[layersBefore + at];
  EXPECT_EQ(copy->GetName(), posted->GetName());
  const PostSettings* pasted = copy->GetPostSettings();
  ASSERT_NE(pasted, nullptr) << "the pasted layer lost its posted data";
  EXPECT_NE(pasted, settings) << "a copy of its own";
  ASSERT_EQ(pasted->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const PostVariable& v = pasted->Variables()[i];
    EXPECT_EQ(v.column, columns[i]);
    EXPECT_EQ(v.offsetType, offsets[i]);
    EXPECT_EQ(v.offsetX, dx[i]);
    EXPECT_EQ(v.offsetY, dy[i]);
    vkc::FONTITEM face;
    ASSERT_TRUE(target->m_fontTable.Get(v.font.font, &face));
    EXPECT_STREQ(face.face, faces[faceOf[i]]);
  }
  EXPECT_EQ(posted->GetPostSettings(), settings) << "the source keeps its own";
}

// The program with its import filters beside it.
class BaseMapRoad : public DocumentHooksRoad {
 protected:
  void BeforeStart() override
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    VKSetProgramFolder(LX_PROGRAM_DIR);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    DocumentHooksRoad::TearDown();
    SetProgramFolderForLoader(nullptr);
    VKSetProgramFolder(nullptr);
  }
};

// Map > Thematic Maps > Base Map... on a layer that is a base map already
// opens the boundary import for it: the file chosen comes into the layer.
TEST_F(BaseMapRoad, BaseMapOnABaseMapImportsBoundaries)
{
  ASSERT_NE(doc, nullptr);
  PlotLayer* layer = doc->GetActiveLayer();
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetMapType(), 1080);
  ASSERT_EQ(layer->GetDisplayList()->GetCount(), 0);
  std::string title;
  ChooseFromMenu("Map", 1080, {[&title](CWnd* w) {
           auto* d = dynamic_cast<CFileDialog*>(w);
           ASSERT_NE(d, nullptr) << Caption(w);
           title = d->m_ofn.lpstrTitle ? d->m_ofn.lpstrTitle : Caption(w);
           d->SetFileNameText((std::string(LX_SOURCE_DIR) + "/samples/us_states.shp").c_str());
           d->Accept();
         }});
  EXPECT_EQ(title, "Import Boundary File");
  EXPECT_EQ(layer->GetMapType(), 1080);
  int areas = 0;
  for (POSITION p = layer->GetDisplayList()->GetHeadPosition(); p;)
    areas += layer->GetDisplayList()->GetNextObject(p)->m_kind == DOK_AREA;
  EXPECT_EQ(areas, 49) << "one area per state of the sample";
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_TRUE(doc->IsModified());
}

// The pin map of a hand-made older map (family B, version 16697) with its
// data file beside it, in the program with its worksheet engine.
class PinReleaseRoad : public BaseMapRoad {
 protected:
  void BeforeStart() override
  {
    BaseMapRoad::BeforeStart();
    SetWksFilterFolder(LX_PROGRAM_DIR);
  }
  void TearDown() override
  {
    BaseMapRoad::TearDown();
    SetWksFilterFolder(nullptr);
  }
};

// Map > Thematic Maps > Base Map... on a pin map: the pins stay as ordinary
// points of the layer (a later pin map does not take them away as its own);
// Edit > Undo gives the pins back.
TEST_F(PinReleaseRoad, BaseMapLeavesThePinsAsOrdinaryPoints)
{
  if (access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "no /usr/bin/python3";
  const std::string cmd = "/usr/bin/python3 " + std::string(LX_SOURCE_DIR) +
                          "/loxmere/document/tests/data/make_old_docs.py " + dir.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ChooseFromMenu("File", 57601, {ChooseFile((dir / "themes16697.vkm").string())});
  ASSERT_EQ(windows.files->Documents().size(), 2u) << "the old map did not open";
  TakeActiveMap();
  PlotLayer* pins = doc->m_layers.FindByName("Pins");
  ASSERT_NE(pins, nullptr);
  ASSERT_EQ(pins->GetMapType(), MAP_PIN) << "a pin map";
  auto marked = [&] {
    std::pair<int, int> n{0, 0};  // points, marked ones
    for (POSITION p = pins->GetDisplayList()->GetHeadPosition(); p;) {
      DisplayObject* o = pins->GetDisplayList()->GetNextObject(p);
      if (o->m_kind != DOK_POINT)
        continue;
      ++n.first;
      n.second += (static_cast<DL_Point*>(o)->m_options & PIN_POINT_MARK) != 0;
    }
    return n;
  };
  const std::pair<int, int> before = marked();
  ASSERT_GT(before.first, 0);
  ASSERT_EQ(before.second, before.first) << "every point a pin";
  doc->m_layers.SetActiveLayer(pins);
  ChooseFromMenu("Map", 1080);
  EXPECT_EQ(pins->GetMapType(), 1080);
  const std::pair<int, int> after = marked();
  EXPECT_EQ(after.first, before.first) << "the points stay";
  EXPECT_EQ(after.second, 0) << "no point keeps its pin mark";
  ChooseFromMenu("Edit", 57643);  // Undo
  EXPECT_EQ(pins->GetMapType(), MAP_PIN);
  EXPECT_EQ(marked(), before);
}

// Map > Insets > Move/Size Inset is checked while its tool is the map's
// current tool, and not before.
TEST_F(DocumentHooksRoad, MoveSizeInsetIsCheckedWhileItsToolIsActive)
{
  ASSERT_NE(doc, nullptr);
  auto checked = [this](UINT id) {
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(frame, TRUE);
    return state.m_nCheck;
  };
  ChooseFromMenu("Map", 1265);  // New inset: the active one
  ASSERT_NE(doc->m_insets.GetActive(), nullptr);
  ASSERT_TRUE(Enabled(1266));
  EXPECT_EQ(checked(1266), 0);
  ChooseFromMenu("Map", 1266);
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), 1266);
  EXPECT_EQ(checked(1266), 1) << "checked while the tool is active";
}

// A map saved by the program whose version word says 705 is refused on
// File > Open with "Unable to read newer file format" and no map opens.
TEST_F(DocumentHooksRoad, AMapOfANewerVersionIsRefusedAndNothingOpens)
{
  ASSERT_NE(doc, nullptr);
  const fs::path path = dir / "newer.vkm";
  ChooseFromMenu("File", 57604, {ChooseFile(path.string())});
  ASSERT_TRUE(fs::exists(path));
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // the magic word 10642 and the version 704 that follows it
  const std::string written("\x92\x29\xC0\x02\x00\x00", 6);
  const size_t at = bytes.find(written);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 2] = '\xC1';  // 705
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  ChooseFromMenu("File", 57602);
  const size_t maps = windows.files->Documents().size();
  ui.dialogs.clear();
  ChooseFromMenu("File", 57601, {ChooseFile(path.string())});
  EXPECT_EQ(windows.files->Documents().size(), maps) << "no map opened";
  std::string said;
  for (const auto& d : ui.dialogs)
    said += d.text + "|";
  EXPECT_NE(said.find("Unable to read newer file format"), std::string::npos) << said;
}

// A file of the map's extension whose first words are no map's is refused
// on File > Open as no valid file and no map opens.
TEST_F(DocumentHooksRoad, AFileThatIsNoMapIsRefusedAndNothingOpens)
{
  ASSERT_NE(doc, nullptr);
  const fs::path path = dir / "notes.vkm";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(200, 'x');
  }
  const size_t maps = windows.files->Documents().size();
  ui.dialogs.clear();
  ChooseFromMenu("File", 57601, {ChooseFile(path.string())});
  EXPECT_EQ(windows.files->Documents().size(), maps) << "no map opened";
  std::string said;
  for (const auto& d : ui.dialogs)
    said += d.text + "|";
  EXPECT_NE(said.find("is not a valid"), std::string::npos) << said;
  EXPECT_NE(said.find("notes.vkm"), std::string::npos) << said;
}

}  // namespace
