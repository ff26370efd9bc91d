// The Property Inspector's tree in the program's main frame, off screen:
// the pointer over a row explains the row in the status bar's second pane
// at once, and a press in the tree ends the map's current tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "inspector/PropertyInspectorPane.h"
#include "inspector/AttributeSections.h"
#include "inspector/InspectorItems.h"
#include "afx/CommonDialogs.h"
#include "objects/DL_Text.h"
#include "clipboard_scope.h"
#include "inspector_rows.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "VIDuvUzu/OptionTree.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "shape_fixture.h"

namespace {

class InspectorTreeRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(view, nullptr);
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    pane = CPropertyInspectorPane::GetInstance();
    ASSERT_NE(pane, nullptr);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    area = lxtest::AddPageRectangle(list, doc->m_pageRect, 0.3, 0.3, 0.1, 0.1);
    ASSERT_NE(area, nullptr);
    list->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    const RECT& bounds = area->m_bounds;
    POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    view->LogicalToDevice(&middle, 1);
    lxtest::Click(view, middle);  // the select tool picks it
    AfxPumpMessages();
    ASSERT_TRUE(area->IsSelected());
    ASSERT_GT(pane->Tree().GetSectionCount(), 0) << "the inspector shows the area";
  }
  // A point of the tree over the first shown row whose explanation is the
  // text given, found by walking down the tree.
  bool PointOver(const std::string& info, POINT* at)
  {
    CRect client;
    pane->Tree().GetClientRect(&client);
    for (int y = 2; y < client.bottom; y += 4) {
      const POINT p{client.right / 2, y};
      const vkpi::COptionTreeItem* item = pane->Tree().FindItem(p);
      if (item && std::string(item->GetTooltipText().GetString()) == info) {
        *at = p;
        return true;
      }
    }
    return false;
  }
  // The explanations of two different shown rows.
  std::pair<std::string, std::string> TwoExplanations()
  {
    std::string first;
    for (vkpi::COptionTreeItem* item : pane->Tree().GetShownItems()) {
      const std::string info = item->GetTooltipText().GetString();
      if (info.empty())
        continue;
      if (first.empty())
        first = info;
      else if (info != first)
        return {first, info};
    }
    return {first, ""};
  }
  int CurrentToolId() const { return doc->GetCurrentTool() ? doc->GetCurrentTool()->GetToolId() : 0; }

  CPropertyInspectorPane* pane = nullptr;
  DL_Area* area = nullptr;
};

TEST_F(InspectorTreeRoad, ThePointerOverARowExplainsItInTheStatusBar)
{
  CMessageLoopInput loop(&g_app);  // the moves reach the program as in its message loop
  const auto [one, two] = TwoExplanations();
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  for (const std::string& info : {one, two}) {
    POINT at{};
    ASSERT_TRUE(PointOver(info, &at)) << info;
    lxtest::MouseMove(&pane->Tree(), at);
    AfxPumpMessages();
    EXPECT_EQ(std::string(GetMapStatusBar()->GetPaneText(1)), info);
  }
}

TEST_F(InspectorTreeRoad, APressInTheTreeEndsTheMapsTool)
{
  frame->SendMessage(WM_COMMAND, TOOL_ZOOM_IN);
  AfxPumpMessages();
  ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_IN);
  CMessageLoopInput loop(&g_app);  // the press reaches the program as in its message loop
  CSplashWnd::HideSplash();        // a first press while it shows only hides it
  const auto [one, two] = TwoExplanations();
  POINT at{};
  ASSERT_TRUE(PointOver(one, &at));
  ASSERT_EQ(pane->GetShownDocument(), doc);
  lxtest::MousePress(&pane->Tree(), at);
  lxtest::MouseRelease(&pane->Tree(), at);
  AfxPumpMessages();
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT) << "the zoom tool ended";
  EXPECT_TRUE(area->IsSelected()) << "the inspector still shows the area";
}

}  // namespace

namespace {

// Tab on the inspector's last button ("?", no enabled button after it)
// takes the keyboard to the tree.
TEST_F(InspectorTreeRoad, TabOnTheLastButtonGoesToTheTree)
{
  CMessageLoopInput loop(&g_app);  // keys reach the program as in its message loop
  CSplashWnd::HideSplash();
  CWnd* help = pane->GetDlgItem(104);
  ASSERT_NE(help, nullptr);
  help->SetFocus();
  AfxPumpMessages();
  ASSERT_EQ(::GetFocus(), help->GetSafeHwnd());
  lxtest::Key(help, VK_TAB);
  AfxPumpMessages();
  EXPECT_EQ(::GetFocus(), pane->Tree().GetSafeHwnd());
}

}  // namespace

namespace {

// The inspector's Object Descriptions of a state without IDs: a PID typed
// makes its label, kept where it is placed ("Current ID position"); the PID
// cleared takes the label away; a second attribute typed changes nothing of
// the state's bounds and is taken back by Edit > Undo.
TEST_F(InspectorTreeRoad, ThePidTypedMakesTheLabelAndTheAttributeIsUndone)
{
  auto edit = [](UINT row, const char* text) { lxtest::CommitEditRow(PI_SECTION_DESCRIPTION, row, text); };
  ASSERT_EQ(area->GetPIDLabel(), nullptr);
  edit(105, "OH");
  ASSERT_NE(area->GetPIDLabel(), nullptr);
  EXPECT_STREQ(area->GetPIDLabel()->m_text.c_str(), "OH");
  EXPECT_NE(area->GetPIDLabel()->m_labelFlags & 0x04, 0) << "placed by hand: kept where it is";
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_DESCRIPTION);
  ASSERT_NE(section, nullptr);
  auto* method = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(100));
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->GetCurSel(), 0) << "Current ID position";
  edit(105, "");
  EXPECT_EQ(area->GetPIDLabel(), nullptr) << "the label went with its text";

  const RECT bounds = area->m_bounds;
  const int undo = doc->m_nUndoCount;
  edit(108, "a note");
  EXPECT_STREQ(area->Attrib2.GetString(), "a note");
  EXPECT_EQ(area->m_bounds.left, bounds.left);
  EXPECT_EQ(area->m_bounds.right, bounds.right);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_STREQ(area->Attrib2.GetString(), "");
}

}  // namespace

namespace {

// With Auto Update off, three rows of the Line section changed wait for
// Apply, which writes them all in one "Edit Properties" step that Undo
// takes back whole; the fill's foreground chosen on no pattern makes the
// fill solid.
TEST_F(InspectorTreeRoad, ApplyWritesThreeLineRowsInOneStep)
{
  pane->AutoUpdateButton().SetCheck(0);
  pane->SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);  // Auto Update off
  ASSERT_FALSE(g_piAutoUpdate);
  const LINEBUNDLE before = area->m_line;
  const int undo = doc->m_nUndoCount;
  CLXPISection* line = lxtest::InspectorSection(PI_SECTION_LINE);
  ASSERT_NE(line, nullptr);
  auto* color = dynamic_cast<vkpi::COptionTreeItemVKColor*>(line->GetPropItem(101));
  auto* width = dynamic_cast<vkpi::COptionTreeItemSpinner*>(line->GetPropItem(102));
  auto* style = dynamic_cast<vkpi::COptionTreeItemVKLine*>(line->GetPropItem(100));
  ASSERT_TRUE(color && width && style);
  color->SetColor(RGB(0, 0, 255));
  color->CommitChanges();
  width->SetEditDouble(0.05);
  width->CommitChanges();
  LINEBUNDLE dashed = style->GetLine();
  dashed.style = 1;
  style->SetLine(dashed);
  style->CommitChanges();
  AfxPumpMessages();
  EXPECT_EQ(area->m_line.color, before.color) << "nothing written before Apply";
  ASSERT_TRUE(pane->ApplyButton().IsWindowEnabled());
  pane->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);  // Apply
  AfxPumpMessages();
  EXPECT_EQ(area->m_line.color, RGB(0, 0, 255));
  EXPECT_EQ(area->m_line.width, 50);
  EXPECT_EQ(area->m_line.style, 1);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1) << "one step";
  EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(area->m_line.color, before.color);
  EXPECT_EQ(area->m_line.width, before.width);
  EXPECT_EQ(area->m_line.style, before.style);
  pane->AutoUpdateButton().SetCheck(1);
  pane->SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
}

TEST_F(InspectorTreeRoad, AForegroundOnNoPatternMakesTheFillSolid)
{
  area->m_fill.pattern = -1;  // no pattern
  pane->Refresh(doc);
  CLXPISection* fill = lxtest::InspectorSection(PI_SECTION_FILL);
  ASSERT_NE(fill, nullptr);
  auto* foreground = dynamic_cast<vkpi::COptionTreeItemVKColor*>(fill->GetPropItem(101));
  ASSERT_NE(foreground, nullptr);
  lxtest::CommitAtOnce(foreground, [&] { foreground->SetColor(RGB(0, 128, 0)); });
  EXPECT_EQ(area->m_fill.fgColor, RGB(0, 128, 0));
  EXPECT_EQ(area->m_fill.pattern, -2) << "solid";
}

// The inspector's page lengths follow the map window made active: a new map
// in centimetres gives the rows centimetres, the first map (in inches)
// gives them inches again.
TEST_F(InspectorTreeRoad, TheActiveMapWindowGivesTheRowsItsPageUnits)
{
  ASSERT_EQ(doc->GetPageUnits(), PU_INCHES);
  auto* first = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  ASSERT_NE(first, nullptr);
  frame->SendMessage(WM_COMMAND, 57600);  // File > New
  AfxPumpMessages();
  auto* second = dynamic_cast<CPlotDoc*>(windows.files->Documents().back());
  ASSERT_TRUE(second && second != doc);
  POSITION at = second->GetFirstViewPosition();
  auto* secondView = dynamic_cast<CPlotView*>(second->GetNextView(at));
  ASSERT_NE(secondView, nullptr);
  auto* secondFrame = dynamic_cast<CMDIChildWnd*>(secondView->GetParentFrame());
  ASSERT_NE(secondFrame, nullptr);
  second->SetPageUnits(PU_CENTIMETRES);
  frame->MDIActivate(first);
  AfxPumpMessages();
  EXPECT_EQ(vkpi::GetPageUnits(), PU_INCHES);
  frame->MDIActivate(secondFrame);
  AfxPumpMessages();
  EXPECT_EQ(vkpi::GetPageUnits(), PU_CENTIMETRES);
  frame->MDIActivate(first);
  AfxPumpMessages();
  EXPECT_EQ(vkpi::GetPageUnits(), PU_INCHES);
}

// The Hyperlink row of Object Descriptions in the map window: a click on its
// value opens the field; an address typed with Enter becomes the state's
// link in one step; the button at the field's end offers the open-file
// dialog, whose chosen document becomes the link; Undo takes that back.
TEST_F(InspectorTreeRoad, TheHyperlinkRowTakesATypedAddressAndABrowsedDocument)
{
  auto link = [] {
    CLXPISection* section = lxtest::InspectorSection(PI_SECTION_DESCRIPTION);
    return section ? dynamic_cast<CLXOptionTreeItemHyperlink*>(section->GetPropItem(109)) : nullptr;
  };
  auto open = [&] {
    CLXOptionTreeItemHyperlink* row = link();
    if (!row) return false;
    const RECT value = row->GetValueRect();
    if (value.bottom <= value.top) return false;  // not shown
    lxtest::ClickChildAt(&pane->Tree(), POINT{(value.left + value.right) / 2, (value.top + value.bottom) / 2});
    AfxPumpMessages();
    return row->HasFieldWindow();
  };
  ASSERT_NE(link(), nullptr);
  ASSERT_TRUE(open()) << "a click on the value opens the field";
  const int steps = doc->m_nUndoCount;
  link()->KeyInEdit(0, "https://example.org/ks");
  link()->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  EXPECT_STREQ(area->HyperlinkStr.GetString(), "https://example.org/ks");
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);

  const std::string document = (programDir / "notes.doc").string();
  lxtest::WriteFile(programDir / "notes.doc", "notes");
  ASSERT_TRUE(open());
  bool offered = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* files = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    offered = files->GetPathName().IsEmpty();  // a web address is no file to start from
    files->SetFileNameText(document.c_str());
    files->Accept();
  });
  link()->ClickButton();
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the open-file dialog";
  AfxClearModalActions();
  EXPECT_TRUE(offered);
  EXPECT_EQ(std::string(area->HyperlinkStr.GetString()), document);
  EXPECT_EQ(doc->m_nUndoCount, steps + 2);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_STREQ(area->HyperlinkStr.GetString(), "https://example.org/ks");
}

// A point placed with Draw > Point and picked: the inspector's Symbol
// section shows its marker in the symbol row; a symbol number chosen there
// goes to the point in one step that Undo takes back.
TEST_F(InspectorTreeRoad, TheSymbolRowOfAPlacedPointTakesANumber)
{
  ChooseFromMenu("Draw", 1055);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_POINT);
  const POINT at{60, 60};
  lxtest::Click(view, at);
  AfxPumpMessages();
  lxtest::Key(view, VK_ESCAPE);  // the select tool again
  AfxPumpMessages();
  DL_Point* point = nullptr;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (auto* each = dynamic_cast<DL_Point*>(list->GetNextObject(p)))
      point = each;
  ASSERT_NE(point, nullptr) << "the point placed";
  list->DeselectAll(false, false);
  lxtest::Click(view, at);
  AfxPumpMessages();
  ASSERT_TRUE(point->IsSelected());
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_SYMBOL);
  ASSERT_NE(section, nullptr);
  auto* symbol = dynamic_cast<CLXOptionTreeItemSymbol*>(section->GetPropItem(100));
  ASSERT_NE(symbol, nullptr);
  MARKERBUNDLE before;
  point->GetMarkerBundle(&before);
  EXPECT_EQ(symbol->GetMarker().symbol, before.symbol);
  const SHORT chosen = before.symbol == 7 ? 8 : 7;
  const int steps = doc->m_nUndoCount;
  lxtest::CommitAtOnce(symbol, [&] { symbol->Marker().symbol = chosen; });
  MARKERBUNDLE now;
  point->GetMarkerBundle(&now);
  EXPECT_EQ(now.symbol, chosen);
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  point->GetMarkerBundle(&now);
  EXPECT_EQ(now.symbol, before.symbol);
}

// The entry the next context menu answers with, and the menus' texts.
UINT g_menuChoice = 0;
std::vector<std::string> g_menuTexts;
UINT AnswerMenu(CMenu* menu)
{
  g_menuTexts.clear();
  for (int i = 0; i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
    CString text;
    menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    if (!text.IsEmpty())
      g_menuTexts.push_back(text.GetString());
  }
  return g_menuChoice;
}

// The Hyperlink field's context menu in the map window's inspector: Cut
// takes the selected link off the field, Paste puts it back, and Enter
// after that leaves the link and the journal as they were.
TEST_F(InspectorTreeRoad, TheHyperlinkFieldsMenuCutsAndPastesTheText)
{
  area->AssignHyperlink("https://example.org/oh");
  pane->Refresh(doc);
  AfxPumpMessages();
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_DESCRIPTION);
  ASSERT_NE(section, nullptr);
  auto* link = dynamic_cast<CLXOptionTreeItemHyperlink*>(section->GetPropItem(109));
  ASSERT_NE(link, nullptr);
  const RECT value = link->GetValueRect();
  ASSERT_GT(value.bottom, value.top);
  lxtest::ClickChildAt(&pane->Tree(), POINT{(value.left + value.right) / 2, (value.top + value.bottom) / 2});
  AfxPumpMessages();
  ASSERT_TRUE(link->HasFieldWindow());
  const AfxPopupMenuHook previous = AfxSetPopupMenuHook(AnswerMenu);
  struct Restore {
    AfxPopupMenuHook hook;
    ~Restore() { AfxSetPopupMenuHook(hook); }
  } restore{previous};
  const int steps = doc->m_nUndoCount;
  const lxtest::EmptyClipboardAfter emptied;
  link->EditSelectAll();  // the text selected, as a drag over it does
  g_menuChoice = CLXItemEditCtrl::kCut;
  link->ContextMenuInEdit();
  AfxPumpMessages();
  EXPECT_EQ(g_menuTexts, (std::vector<std::string>{"&Undo", "Cu&t", "&Copy", "&Paste", "&Delete", "Select &All"}));
  EXPECT_STREQ(link->GetFieldText().GetString(), "");
  g_menuChoice = CLXItemEditCtrl::kPaste;
  link->ContextMenuInEdit();
  AfxPumpMessages();
  EXPECT_STREQ(link->GetFieldText().GetString(), "https://example.org/oh");
  link->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  EXPECT_STREQ(area->HyperlinkStr.GetString(), "https://example.org/oh");
  EXPECT_EQ(doc->m_nUndoCount, steps) << "the same text is no change";
}

// The inspector's caption shows whether the keyboard focus is inside it: the
// focus given to its tree makes the caption active at the next idle time, the
// focus back in the map window makes it inactive again.
TEST_F(InspectorTreeRoad, TheCaptionLooksActiveWhileTheFocusIsInThePane)
{
  CWnd* bar = &frame->Pane(PanePI);
  // the pixels of the caption band in the active colour
  auto activePixels = [&] {
    g_app.OnIdle(0);
    AfxPumpMessages();
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(bar, shot));
    int n = 0;
    for (int y = 0; y < std::min(shot.height, 12); ++y)
      for (int x = 0; x < shot.width; ++x) n += (shot.At(x, y) & 0xFFFFFF) == 0x316AC5;
    return std::make_pair(n, shot.width);
  };
  view->SetFocus();
  AfxPumpMessages();
  EXPECT_EQ(activePixels().first, 0) << "the focus is in the map window";
  pane->Tree().SetFocus();
  AfxPumpMessages();
  const auto [active, width] = activePixels();
  EXPECT_GT(active, width * 4) << "the focus is in the tree";
  view->SetFocus();
  AfxPumpMessages();
  EXPECT_EQ(activePixels().first, 0) << "the focus went back to the map window";
}

// Every row of the four attribute sections as the inspector shows them for
// an area, a curve, a symbol and a text picked on the map: the section
// titles, each row's label and explanation, and the entries of its lists.
TEST_F(InspectorTreeRoad, TheAttributeSectionsShowTheirRowsWithTheirTextsAndEntries)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  const RECT& page = doc->m_pageRect;
  const double w = page.right - page.left, h = page.bottom - page.top;
  // the curve takes the block of its vertices
  auto* across = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
  across[0] = {page.left + 0.55 * w, page.top + 0.5 * h};
  across[1] = {page.left + 0.85 * w, page.top + 0.5 * h};
  DisplayObject* curve;
  DisplayObject* symbol;
  DisplayObject* text;
  {
    CurrentDocScope scope(doc, view);
    curve = CreateCurveObject(list, 0, 1.0, across, 2, nullptr, nullptr, 1);
    symbol = CreatePointObject(list, GPOINT{page.left + 0.3 * w, page.top + 0.75 * h}, nullptr, 0, 1, 0, -1);
    text = CreateTextObject(list, DOK_TEXT, GPOINT{page.left + 0.7 * w, page.top + 0.25 * h}, 0, &doc->m_defFont,
                            "Rows", 0, 1, 1);
  }
  ASSERT_TRUE(curve && symbol && text);
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  // the select tool's click on the object alone
  auto pick = [&](DisplayObject* o) {
    list->DeselectAll(false, false);
    AfxPumpMessages();
    const RECT& b = o->m_bounds;
    POINT middle{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    view->LogicalToDevice(&middle, 1);
    lxtest::Click(view, middle);
    AfxPumpMessages();
    ASSERT_TRUE(o->IsSelected());
  };
  struct Row {
    UINT id;
    const char* label;
    const char* info;
    std::vector<std::string> entries;  // a list's entries (empty: not checked)
  };
  const std::vector<std::string> heads{"None", "Simple head", "Filled head", "Triangle head", "2-Stick head"};
  const std::vector<std::string> yesNo{"Yes", "No"};
  struct Section {
    DisplayObject* picked;
    UINT id;
    const char* title;
    std::vector<Row> rows;
  } sections[] = {
      {curve,
       PI_SECTION_LINE,
       "Line Properties",
       {{100, "Style", "Select line style", {}},
        {101, "Color", "Select line color", {}},
        {102, "Width", "Line width in page units", {}},
        {103, "Start Style", "Select starting arrow style", heads},
        {104, "End Style", "Select ending arrow style", heads},
        {105, "Arrow Scale", "Scale of line end styles", {}}}},
      {area,
       PI_SECTION_FILL,
       "Fill Properties",
       {{100, "Pattern", "Select fill pattern", {}},
        {101, "Foreground", "Select foreground fill color", {}},
        {102, "Background", "Select background fill color", {}},
        {103, "Mode", "Select background fill mode (transparent, opaque)", {"Transparent", "Opaque"}},
        {104, "Scale", "Select vector pattern scale factor", {}},
        {105, "Cover Areas by", "Select area coverage mode (tiling, stretching)", {"Tiling", "Stretching"}}}},
      {symbol,
       PI_SECTION_SYMBOL,
       "Symbol Properties",
       {{100, "Symbol", "Select symbol", {}},
        {101, "Symbol Set", "Select symbol set", {}},
        {102, "Fill Color", "Select fill color", {}},
        {103, "Line Color", "Select line color", {}},
        {104, "Size", "Symbol size in page units", {}}}},
      {text,
       PI_SECTION_TEXT,
       "Text Properties ",
       {{111, "Text (Ctrl-Enter to start a new line)", "Set text", {}},
        {100, "Face", "Select face", {}},
        {101, "Points", "Font size in points", {}},
        {106, "Text Color", "Select text color", {}},
        {107, "Background Color", "Select background color", {}},
        {108, "Mode", "Select background mode (transparent, opaque)", {"Transparent", "Opaque"}},
        {102, "Bold", "Bold text", yesNo},
        {103, "Italic", "Italic text", yesNo},
        {104, "Underline", "Underline text", yesNo},
        {105, "Strikethrough", "Strikethrough text", yesNo},
        {109, "Horizontal Alignment", "Set horizontal alignmen", {"Left", "Center", "Right"}},
        {110, "Vertical Alignment", "Set vertical alignmen", {"Top", "Center", "Baseline", "Bottom"}}}},
  };
  for (const Section& sec : sections) {
    SCOPED_TRACE(sec.title);
    ASSERT_NO_FATAL_FAILURE(pick(sec.picked));
    CLXPISection* shown = lxtest::InspectorSection(sec.id);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->GetLabelText().GetString(), sec.title);
    for (const Row& r : sec.rows) {
      SCOPED_TRACE(r.label);
      vkpi::COptionTreeItem* item = shown->GetPropItem(r.id);
      ASSERT_NE(item, nullptr) << r.id;
      EXPECT_STREQ(item->GetLabelText().GetString(), r.label);
      EXPECT_STREQ(item->GetInfoText().GetString(), r.info);
      if (r.entries.empty()) continue;
      auto* combo = dynamic_cast<vkpi::COptionTreeItemComboBox*>(item);
      ASSERT_NE(combo, nullptr);
      std::vector<std::string> entries;
      for (int i = 0; i < combo->GetCount(); ++i) entries.push_back(combo->GetLBText(i).GetString());
      EXPECT_EQ(entries, r.entries);
    }
  }
}

// The pane's caption names what is selected: the picked area's kind, several
// objects after Select All, nothing after Deselect All. With Auto Update off
// a changed row waits: Cancel forgets it (the row shows the object's value
// again, no step, the tree has the focus); a row changed again is written
// when Auto Update is ticked, in one step.
TEST_F(InspectorTreeRoad, TheCaptionNamesTheSelectionAndCancelForgetsTheWaitingEdit)
{
  CWnd* bar = &frame->Pane(PanePI);
  auto caption = [&] {
    CString text;
    bar->GetWindowText(text);
    return std::string(text.GetString());
  };
  EXPECT_EQ(caption(), std::string("Property Inspector - ") + area->GetTypeName().GetString());
  DL_Area* other = lxtest::AddPageRectangle(doc->GetActiveLayer()->GetDisplayList(), doc->m_pageRect, 0.6, 0.6, 0.1,
                                            0.1);
  ASSERT_NE(other, nullptr);
  ChooseFromMenu("Edit", 1013);  // Select All
  EXPECT_EQ(caption(), "Property Inspector - Multiple objects selected");
  ChooseFromMenu("Edit", 1018);  // Deselect All
  EXPECT_EQ(caption(), "Property Inspector - Nothing selected");
  EXPECT_EQ(pane->Tree().GetSectionCount(), 0);

  ChooseFromMenu("Edit", 1013);
  ChooseFromMenu("Edit", 1018);
  const RECT& b = area->m_bounds;
  POINT middle{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  view->LogicalToDevice(&middle, 1);
  lxtest::Click(view, middle);
  AfxPumpMessages();
  ASSERT_TRUE(area->IsSelected());
  auto click = [](CButton& button) {
    RECT r{};
    button.GetClientRect(&r);
    lxtest::Click(&button, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    AfxPumpMessages();
  };
  click(pane->AutoUpdateButton());  // off
  ASSERT_FALSE(g_piAutoUpdate);
  const COLORREF before = area->m_line.color;
  const int steps = doc->m_nUndoCount;
  auto changeColour = [&] {
    CLXPISection* line = lxtest::InspectorSection(PI_SECTION_LINE);
    ASSERT_NE(line, nullptr);
    auto* color = dynamic_cast<vkpi::COptionTreeItemVKColor*>(line->GetPropItem(101));
    ASSERT_NE(color, nullptr);
    color->SetColor(RGB(0, 0, 255));
    color->CommitChanges();
    AfxPumpMessages();
  };
  changeColour();
  ASSERT_TRUE(pane->CancelButton().IsWindowEnabled());
  click(pane->CancelButton());
  EXPECT_EQ(area->m_line.color, before);
  EXPECT_EQ(doc->m_nUndoCount, steps);
  EXPECT_FALSE(pane->ApplyButton().IsWindowEnabled());
  EXPECT_FALSE(pane->CancelButton().IsWindowEnabled());
  CLXPISection* line = lxtest::InspectorSection(PI_SECTION_LINE);
  ASSERT_NE(line, nullptr);
  auto* color = dynamic_cast<vkpi::COptionTreeItemVKColor*>(line->GetPropItem(101));
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->GetColor(), before) << "the row shows the object's colour again";
  bool treeFocused = false;
  for (CWnd* w = CWnd::GetFocus(); w && !treeFocused; w = w->GetParent()) treeFocused = w == &pane->Tree();
  EXPECT_TRUE(treeFocused);
  // changed again: ticking Auto Update writes it
  changeColour();
  EXPECT_EQ(area->m_line.color, before);
  click(pane->AutoUpdateButton());  // on
  EXPECT_TRUE(g_piAutoUpdate);
  EXPECT_EQ(area->m_line.color, RGB(0, 0, 255));
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
}

}  // namespace

