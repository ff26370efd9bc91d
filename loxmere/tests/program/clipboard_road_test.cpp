// Map objects through the clipboard in the started program: a state
// selected on the states map, Edit > Copy, a new map from File > New,
// Edit > Paste placed where the user clicks, and Edit > Cut taking the
// state away in one undo step.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/WinDefs.h"
#include "app/MainFrame.h"
#include "base/Undo.h"
#include "exchange/MapClipboard.h"
#include "inspector/AttributeSections.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"
#include "inspector_rows.h"
#include "states_fixture.h"
#include "testmain/TestInput.h"

namespace {

class ClipboardRoad : public lxtest::StatesFixture {
 protected:
  void TearDown() override
  {
    AfxClearModalActions();
    for (CDocument* d : windows.files->Documents())
      d->SetModifiedFlag(false);
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    // the clipboard left empty, as the next program finds it at its start
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    lxtest::StatesFixture::TearDown();
  }
  static std::vector<DL_Area*> Areas(CDisplayList* list, const char* pid = nullptr)
  {
    std::vector<DL_Area*> out;
    for (POSITION p = list ? list->GetHeadPosition() : nullptr; p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        if (!pid || (a->GetPIDLabel() && a->GetPIDLabel()->m_text.str() == pid))
          out.push_back(a);
    return out;
  }
  // Only Colorado's area selected on the states map.
  DL_Area* SelectColorado()
  {
    CDisplayList* list = layer->GetDisplayList();
    DL_Area* co = nullptr;
    list->DeselectAll(false, false);
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      if (o->m_kind == DOK_AREA && o->GetPIDLabel() && o->GetPIDLabel()->m_text.str() == "CO") {
        o->Select(0, false, false);
        co = static_cast<DL_Area*>(o);
      }
    }
    list->MarkSelectionStale();
    return co;
  }
  // Edit > Paste Special with the named format chosen in "Clipboard
  // Formats", placed by a click at the point of the map window.
  void PasteSpecialAs(const char* format, POINT at)
  {
    AfxQueueModalAction([format](CWnd* d) {
      auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        if (text == format)
          list->SetCurSel(i);
      }
      d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57639));  // Paste Special
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << format;
  }
};

TEST_F(ClipboardRoad, ACopiedStatePastesIntoANewMapWhereTheUserClicksAndCutTakesItAway)
{
  DL_Area* co = SelectColorado();
  ASSERT_NE(co, nullptr);
  const RECT bounds = co->m_bounds;
  CPlotView* statesView = view;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));  // Copy
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;

  // a new map, and Edit > Paste placed at the middle of its window
  frame->SendMessage(WM_COMMAND, 57600);
  AfxPumpMessages();
  auto* second = dynamic_cast<CPlotDoc*>(windows.files->Documents().back());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, doc);
  POSITION first = second->GetFirstViewPosition();
  auto* secondView = dynamic_cast<CPlotView*>(second->GetNextView(first));
  ASSERT_NE(secondView, nullptr);
  RECT client;
  secondView->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
  POINT logical = at;
  secondView->DeviceToLogical(&logical, 1);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57637));  // Paste
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  const std::vector<DL_Area*> pasted = Areas(second->GetActiveLayer()->GetDisplayList());
  ASSERT_EQ(pasted.size(), 1u);
  ASSERT_NE(pasted[0]->GetPIDLabel(), nullptr);
  EXPECT_EQ(pasted[0]->GetPIDLabel()->m_text.str(), "CO");
  EXPECT_EQ(pasted[0]->m_bounds.right - pasted[0]->m_bounds.left, bounds.right - bounds.left);
  EXPECT_EQ(pasted[0]->m_bounds.bottom - pasted[0]->m_bounds.top, bounds.bottom - bounds.top);
  const double cell = g_logPerInch / 8.0;
  EXPECT_NEAR((pasted[0]->m_bounds.left + pasted[0]->m_bounds.right) / 2.0, logical.x, cell);
  EXPECT_NEAR((pasted[0]->m_bounds.top + pasted[0]->m_bounds.bottom) / 2.0, logical.y, cell);
  EXPECT_EQ(second->m_nUndoCount, 1) << "the paste is one undo step";

  // back on the states map: Edit > Cut takes Colorado away, Undo brings it back
  auto* statesFrame = dynamic_cast<CMDIChildWnd*>(statesView->GetParentFrame());
  ASSERT_NE(statesFrame, nullptr);
  frame->MDIActivate(statesFrame);
  AfxPumpMessages();
  ASSERT_NE(SelectColorado(), nullptr);
  const int stepsBefore = doc->m_nUndoCount;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57635));  // Cut
  AfxPumpMessages();
  EXPECT_TRUE(Areas(layer->GetDisplayList(), "CO").empty());
  EXPECT_EQ(doc->m_nUndoCount, stepsBefore + 1);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(Areas(layer->GetDisplayList(), "CO").size(), 1u);
}

// A copied state pastes with its label (the unselected label travels with
// it): the state comes selected and the pasted label is the pasted state's. A
// label copied without its state pastes as a free text, selected, owned by
// nothing.
TEST_F(ClipboardRoad, APastedStateKeepsItsLabelAndALabelAloneBecomesAFreeText)
{
  // a new map to paste into, and the paste placed at the middle of its window
  frame->SendMessage(WM_COMMAND, 57600);
  AfxPumpMessages();
  auto* second = dynamic_cast<CPlotDoc*>(windows.files->Documents().back());
  ASSERT_TRUE(second && second != doc);
  POSITION first = second->GetFirstViewPosition();
  auto* secondView = dynamic_cast<CPlotView*>(second->GetNextView(first));
  ASSERT_NE(secondView, nullptr);
  auto* statesFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  auto* secondFrame = dynamic_cast<CMDIChildWnd*>(secondView->GetParentFrame());
  ASSERT_TRUE(statesFrame && secondFrame);
  auto pasteIntoSecond = [&] {
    frame->MDIActivate(secondFrame);
    AfxPumpMessages();
    RECT client;
    secondView->GetClientRect(&client);
    const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57637));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  };
  CDisplayList* target = second->GetActiveLayer()->GetDisplayList();

  // the state, its label unselected, copied from the states map
  frame->MDIActivate(statesFrame);
  AfxPumpMessages();
  DL_Area* co = SelectColorado();
  ASSERT_NE(co, nullptr);
  DL_Text* label = co->GetPIDLabel();
  ASSERT_NE(label, nullptr);
  ASSERT_FALSE(label->IsSelected());
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));
  AfxPumpMessages();
  pasteIntoSecond();
  std::vector<DL_Area*> pasted = Areas(target);
  ASSERT_EQ(pasted.size(), 1u);
  DL_Text* pastedLabel = pasted[0]->GetPIDLabel();
  ASSERT_NE(pastedLabel, nullptr);
  EXPECT_NE(pastedLabel, label);
  EXPECT_EQ(pastedLabel->m_text.str(), "CO");
  EXPECT_EQ(pastedLabel->m_pOwner, pasted[0]);
  EXPECT_TRUE(pasted[0]->IsSelected());
  // read selected; the new map does not show ID labels, so the paste hides
  // the label and leaves it unselected
  EXPECT_EQ(target->m_showKinds & (1u << DOK_PID), 0u);
  EXPECT_TRUE(pastedLabel->IsHidden());
  EXPECT_FALSE(pastedLabel->IsSelected());

  // the label alone
  frame->MDIActivate(statesFrame);
  AfxPumpMessages();
  CDisplayList* states = layer->GetDisplayList();
  states->DeselectAll(false, false);
  label->Select(0, false, false);
  states->MarkSelectionStale();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));
  AfxPumpMessages();
  const int before = target->GetCount();
  pasteIntoSecond();
  ASSERT_EQ(target->GetCount(), before + 1);
  DisplayObject* free = target->GetObjectAt(target->GetTailPosition());
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->m_kind, DOK_TEXT) << "a label without its owner is a free text";
  auto* text = dynamic_cast<DL_Text*>(free);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_text.str(), "CO");
  EXPECT_EQ(text->m_pOwner, nullptr);
  EXPECT_TRUE(text->IsSelected());
  EXPECT_EQ(co->GetPIDLabel(), label) << "the copied label stays the state's";
}

// Text another program put on the clipboard: Edit > Paste places it as a
// text object where the user clicks, in one undo step "Paste"; Esc while
// the paste is being placed pastes nothing and leaves no step.
TEST_F(ClipboardRoad, PastedTextIsPlacedWhereTheUserClicksAndEscPastesNothing)
{
  ASSERT_TRUE(CopyTextToClipboard("Route 66"));
  CDisplayList* list = layer->GetDisplayList();
  auto texts = [list] {
    std::vector<DL_Text*> out;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (DisplayObject* o = list->GetNextObject(p); o->m_kind == DOK_TEXT)
        out.push_back(static_cast<DL_Text*>(o));
    return out;
  };
  const size_t before = texts().size();
  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 3, (client.top + client.bottom) / 3};
  const int steps = doc->m_nUndoCount;

  AfxQueueModalAction([](CWnd* w) { lxtest::Key(w, VK_ESCAPE); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57637));  // Paste
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(texts().size(), before) << "Esc: nothing pasted";
  EXPECT_EQ(doc->m_nUndoCount, steps);

  AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57637));
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  const std::vector<DL_Text*> now = texts();
  ASSERT_EQ(now.size(), before + 1);
  DL_Text* pasted = nullptr;
  for (DL_Text* t : now)
    if (t->IsSelected())
      pasted = t;
  ASSERT_NE(pasted, nullptr) << "the new text is the selection";
  EXPECT_NE(std::string(pasted->m_text.GetString()).find("Route 66"), std::string::npos)
      << pasted->m_text.GetString();
  POINT logical = at;
  view->DeviceToLogical(&logical, 1);
  EXPECT_LE(pasted->m_bounds.left, logical.x);
  EXPECT_GE(pasted->m_bounds.right, logical.x) << "placed around the click";
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  EXPECT_NE(UndoMenuText().find("Paste"), std::string::npos) << UndoMenuText();
}

// Edit > Paste Special after a copied state: the "Clipboard Formats" dialog
// lists the map objects first and the pictures made of them; "Break apart
// metafiles" is offered only for the metafiles; "Loxmere Object" pastes the
// state where the user clicks, "Enhanced Metafile" a picture of it, and the
// next Paste Special starts on the format chosen last.
TEST_F(ClipboardRoad, PasteSpecialListsTheFormatsAndRemembersTheChoice)
{
  // the format is kept for the run, as a settings file marking it with '+'
  // asks; the entry is put back afterwards
  DefaultSetting& pasteFmt = g_defaultSettings[FindDefSetIndex("PasteFmt")];
  struct Restore {
    DefaultSetting& entry;
    DefaultSetting saved;
    ~Restore() { entry = saved; }
  } restore{pasteFmt, pasteFmt};
  pasteFmt.flags = DSMARK_RUN;
  ASSERT_NE(SelectColorado(), nullptr);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));  // Copy
  AfxPumpMessages();
  const size_t before = Areas(layer->GetDisplayList(), "CO").size();
  std::vector<std::string> names;
  bool breakForMetafile = false, breakForObjects = true;
  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  auto nameAt = [](CListBox* list, int i) {
    CString text;
    list->GetText(i, text);
    return std::string(text.GetString());
  };
  AfxQueueModalAction([&](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
    ASSERT_NE(list, nullptr);
    int objects = -1, metafile = -1;
    for (int i = 0; i < list->GetCount(); ++i) {
      names.push_back(nameAt(list, i));
      if (names.back() == "Loxmere Object")
        objects = i;
      if (names.back() == "Enhanced Metafile")
        metafile = i;
    }
    ASSERT_GE(objects, 0);
    ASSERT_GE(metafile, 0);
    list->SetCurSel(metafile);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
    breakForMetafile = d->GetDlgItem(101)->IsWindowEnabled();
    list->SetCurSel(objects);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
    breakForObjects = d->GetDlgItem(101)->IsWindowEnabled();
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57639));  // Paste Special
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "Loxmere Object") << ::testing::PrintToString(names);
  EXPECT_TRUE(breakForMetafile);
  EXPECT_FALSE(breakForObjects);
  EXPECT_EQ(Areas(layer->GetDisplayList(), "CO").size(), before + 1) << "the state pasted";
  EXPECT_NE(UndoMenuText().find("Paste"), std::string::npos) << UndoMenuText();

  // the metafile of the copy pasted as one picture; the next Paste Special
  // starts on that format
  PasteSpecialAs("Enhanced Metafile", at);
  int pictures = 0;
  for (POSITION p = layer->GetDisplayList()->GetHeadPosition(); p;)
    pictures += layer->GetDisplayList()->GetNextObject(p)->m_kind == DOK_METAFILE;
  EXPECT_EQ(pictures, 1);
  std::string selected;
  AfxQueueModalAction([&](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
    if (list->GetCurSel() >= 0)
      selected = nameAt(list, list->GetCurSel());
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57639));
  AfxPumpMessages();
  EXPECT_EQ(selected, "Enhanced Metafile");
}

// A state copied, then pasted back through Edit > Paste Special as an
// enhanced metafile and as a bitmap: the Property Inspector describes the
// picture each paste selects, in read-only rows: the metafile's type, its
// description, its records and its size; the bitmap's size in pixels and
// bytes and its bits per pixel, with no mask rows.
TEST_F(ClipboardRoad, TheInspectorDescribesThePastedPictures)
{
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  ASSERT_NE(SelectColorado(), nullptr);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));  // Copy
  AfxPumpMessages();
  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  // label=value of each row of the shown section
  auto rows = [](UINT id) {
    std::map<std::string, std::string> out;
    CLXPISection* section = lxtest::InspectorSection(id);
    for (int i = 0; section && i < section->GetChildCount(); ++i) {
      vkpi::COptionTreeItem* row = section->GetChild(i);
      EXPECT_TRUE(row->IsReadOnly()) << row->GetLabelText().GetString();
      out[row->GetLabelText().GetString()] = row->GetValueText().GetString();
    }
    return out;
  };
  auto selectedKind = [this] {
    int kind = -1;
    for (POSITION p = layer->GetDisplayList()->GetHeadPosition(); p;)
      if (DisplayObject* o = layer->GetDisplayList()->GetNextObject(p); o->IsSelected())
        kind = kind == -1 ? o->m_kind : -2;
    return kind;
  };

  PasteSpecialAs("Enhanced Metafile", at);
  ASSERT_EQ(selectedKind(), DOK_METAFILE);
  const std::map<std::string, std::string> metafile = rows(PI_SECTION_METAFILE);
  ASSERT_EQ(metafile.size(), 4u);
  EXPECT_EQ(metafile.at("Type"), "Enhanced Metafile");
  EXPECT_EQ(metafile.at("Description").rfind("\"Loxmere\", ", 0), 0u) << metafile.at("Description");
  EXPECT_GT(std::stol(metafile.at("Number of Records")), 2) << "the state's drawing";
  EXPECT_GT(std::stol(metafile.at("Size in bytes")), 0);
  EXPECT_EQ(lxtest::InspectorSection(PI_SECTION_BITMAP), nullptr);

  PasteSpecialAs("Device Independent Bitmap", at);
  ASSERT_EQ(selectedKind(), DOK_BITMAP);
  const std::map<std::string, std::string> bitmap = rows(PI_SECTION_BITMAP);
  ASSERT_EQ(bitmap.size(), 3u) << "no mask";
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(bitmap.at("Image Size in Pixels (W x H)").c_str(), "%d x %d", &w, &h), 2);
  EXPECT_GT(w, 1);
  EXPECT_GT(h, 1);
  EXPECT_EQ(bitmap.at("Image Bits per Pixel"), "24");
  EXPECT_GE(std::stol(bitmap.at("Image Size in Bytes")), 3L * w * h);
  EXPECT_EQ(lxtest::InspectorSection(PI_SECTION_METAFILE), nullptr);
}

}  // namespace
