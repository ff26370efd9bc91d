// The properties sheets over the selection driven off screen: Predefine
// Properties with nothing selected, the pages of a mixed selection and the
// page they open on, one undo step for the whole selection, the shape
// sheet's change of kind, the single-object sheet's remembered page and a
// cartogram layer's edit kept as its step.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "link/tests/link_support.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "panes/ObjectProperties.h"
#include "panes/ObjectSheets.h"
#include "panes/tests/panes_test_support.h"

namespace {

using panetest::UndoText;

// Drives the modal properties sheets without a user and checks what they leave in the objects, the
// document and the undo history. A modal call does not return until its dialog closes, so a test
// first queues an action, then opens the sheet; the queued action works the pages and closes the
// sheet with OK or Cancel. Captions and indexes read inside the action go into locals of the test
// and are compared once the call has returned. The return value, the undo text and the objects'
// bundles then tell an applied edit from an unchanged or cancelled one.
class ObjectSheets : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    AfxEnsureWindowSystem();
    InstallObjectPropertiesSheet();
  }
  void TearDown() override
  {
    // An action left queued by a test whose dialog never opened would otherwise run in the next
    // test's first dialog.
    AfxClearModalActions();
    LinkFixture::TearDown();
  }
  DL_Point* AddPoint(int x, int y)
  {
    MARKERBUNDLE marker;
    InitMarkerBundle(&marker, -1, 3, 100.0, RGB(0, 0, 0), RGB(0, 0, 0));
    return CreatePointObject(layer->GetDisplayList(), GPOINT{double(x), double(y)}, &marker, 0, 0, 0, -1);
  }
  DL_Solid* AddShape(BYTE kind)
  {
    LINEBUNDLE line;
    vkc::InitLineBundle(&line, RGB(0, 0, 0), vkc::LS_SOLID, 10);
    FILLBUNDLE fill;
    vkc::InitFillBundle(&fill, RGB(0, 0, 255), RGB(255, 255, 255), vkc::FILL_TRANSPARENT, vkc::FP_SOLID, 1.0, 1);
    return CreateSolidObject(layer->GetDisplayList(), kind, 1061, 0, GRECT{0, 0, 200, 200}, &line, &fill, 0, 0, 0);
  }
  static void Click(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static CPropertySheet* Sheet(CWnd* d) { return static_cast<CPropertySheet*>(d); }
  // SetCurSel sends no notification of its own, so CBN_SELCHANGE is sent by hand for the page to
  // react as it would to a user's choice.
  static void Choose(CWnd* page, int id, int index)
  {
    static_cast<CComboBox*>(page->GetDlgItem(id))->SetCurSel(index);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
  }
  // A new foreground colour on the fill page (palette entry 22).
  static void PickFillColour(CWnd* page)
  {
    // Queued before DropDown because the colour popup is itself modal; this runs nested inside the
    // action that is already working the sheet.
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
    static_cast<vkc::CColorButton*>(page->GetDlgItem(vkc::IDC_FA_FOREGROUND))->DropDown();
  }
  static std::string Caption(CPropertyPage* page) { return static_cast<const char*>(page->m_strCaption); }
};

TEST_F(ObjectSheets, PredefinePropertiesHasFourPagesNoUndoAndMarksModified)
{
  // Cleared first, so that a set flag at the end can only come from this edit.
  doc->SetModifiedFlag(false);
  const std::string undoBefore = UndoText();
  std::string title;
  int pages = 0;
  std::string captions;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    title = static_cast<const char*>(text);
    pages = Sheet(d)->GetPageCount();
    for (int i = 0; i < pages; ++i)
      captions += Caption(Sheet(d)->GetPage(i)) + "|";
    // The sheet opens on its Line page, where list index 2 is the dotted style that the test
    // expects as LS_DOT.
    Choose(Sheet(d)->GetActivePage(), vkc::IDC_LA_STYLE, 2);
    Click(d, IDOK);
  });
  // Read before the sheet opens; comparing with it later shows that the default was not already
  // dotted.
  const SHORT oldStyle = doc->m_defLine.style;
  ASSERT_TRUE(layer->EditSelectionProperties());
  EXPECT_EQ("Predefine Properties", title);
  EXPECT_EQ(4, pages);
  EXPECT_EQ("Line|Fill|Symbol|Text Properties|", captions);
  EXPECT_NE(oldStyle, doc->m_defLine.style);
  EXPECT_EQ(vkc::LS_DOT, doc->m_defLine.style);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(undoBefore, UndoText());
}

TEST_F(ObjectSheets, ThreePointsAndAnAreaGiveLineFillAndMarkerOpeningOnTheMarker)
{
  DL_Area* area = AddArea(nullptr, 0);  // no ID label: no label page
  Select(area);
  // The points are selected after the area, so the last selected kind is a marker, which decides
  // the opening page.
  for (int i = 0; i < 3; ++i)
    Select(AddPoint(300 + 100 * i, 50));
  SelectionAttributeKinds kinds = GetSelectionAttributeKinds(layer->GetDisplayList());
  int start = -1;
  EXPECT_EQ(kLinePage | kFillPage | kMarkerPage, SelectionSheetPages(kinds, 4, &start));
  // The index counts the pages present: Line is 0, Fill 1, Symbol 2.
  EXPECT_EQ(2, start);
  std::string captions, active;
  AfxQueueModalAction([&](CWnd* d) {
    for (int i = 0; i < Sheet(d)->GetPageCount(); ++i)
      captions += Caption(Sheet(d)->GetPage(i)) + "|";
    active = Caption(Sheet(d)->GetActivePage());
    Click(d, IDCANCEL);
  });
  EXPECT_FALSE(layer->EditSelectionProperties());
  EXPECT_EQ("Line|Fill|Symbol|", captions);
  EXPECT_EQ("Symbol", active);
  // an ID label on the area adds the label page after them
  AddLabel(layer->GetDisplayList(), area, DOK_PID, "A1");
  AfxQueueModalAction([&](CWnd* d) {
    // The label page comes last, so it is found at the page count less one.
    captions = Caption(Sheet(d)->GetPage(Sheet(d)->GetPageCount() - 1));
    Click(d, IDCANCEL);
  });
  layer->EditSelectionProperties();
  EXPECT_EQ("ID Position", captions);
  // with the area last the sheet opens on its first page
  kinds.lastKind = DOK_AREA;
  // Works on the kinds gathered before the label was added, with only the last kind replaced, so
  // the change of start page from 2 to 0 comes from that alone.
  SelectionSheetPages(kinds, 4, &start);
  EXPECT_EQ(0, start);
}

// A new fill colour reaches every selected area in one undo step; OK
// without a change records nothing.
TEST_F(ObjectSheets, TheSelectionTakesAFillInOneUndoStep)
{
  DL_Area* a = AddArea("A1", 0);
  DL_Area* b = AddArea("A2", 200);
  DL_Area* c = AddArea("A3", 400);
  Select(a);
  Select(b);
  FILLBUNDLE before;
  // The third area stays unselected as a control. Its fill also stands for the original fill of
  // the other two in the check after the undo, which relies on AddArea giving all three the same
  // fill.
  c->GetFillBundle(&before);
  const std::string undoBefore = UndoText();
  AfxQueueModalAction([](CWnd* d) { Click(d, IDOK); });
  EXPECT_FALSE(layer->EditSelectionProperties());
  EXPECT_EQ(undoBefore, UndoText());
  AfxQueueModalAction([&](CWnd* d) {
    // For several areas the pages begin with Line, so Fill is index 1.
    Sheet(d)->SetActivePage(1);
    PickFillColour(Sheet(d)->GetActivePage());
    Click(d, IDOK);
  });
  ASSERT_TRUE(layer->EditSelectionProperties());
  const COLORREF picked = vkc::GetPaletteColor(22);
  FILLBUNDLE f;
  for (DL_Area* o : {a, b}) {
    o->GetFillBundle(&f);
    EXPECT_EQ(picked, f.fgColor);
  }
  c->GetFillBundle(&f);
  EXPECT_EQ(before.fgColor, f.fgColor);  // not selected
  EXPECT_NE(UndoText().find("Edit Properties"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  for (DL_Area* o : {a, b}) {
    o->GetFillBundle(&f);
    EXPECT_EQ(before.fgColor, f.fgColor);
  }
}

TEST_F(ObjectSheets, ACircleBecomesARoundedRectangleUndoneInOneStep)
{
  DL_Solid* circle = AddShape(DOK_CIRCLE);
  // Drops the step left by creating the circle, so that the second undo at the end finds nothing
  // if the change of shape was a single step.
  ClearDocumentUndo(doc.get());
  int choiceShown = -1, listed = 0;
  std::string caption, pageCaption;
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_EQ(3, Sheet(d)->GetPageCount());
    CString text;
    d->GetWindowText(text);
    caption = text.GetString();
    Sheet(d)->SetActivePage(2);
    CPropertyPage* page = Sheet(d)->GetActivePage();
    pageCaption = Caption(page);
    auto* shapes = static_cast<CComboBox*>(page->GetDlgItem(CShapePage::IDC_SHAPE));
    ASSERT_NE(shapes, nullptr);
    listed = shapes->GetCount();
    choiceShown = shapes->GetCurSel();
    // No CBN_SELCHANGE is sent here, so the test depends on the page reading the list's current
    // choice when OK is pressed.
    shapes->SetCurSel(1);  // "Rounded Rectangle"
    Click(d, IDOK);
  });
  ASSERT_TRUE(EditShapeProperties(circle));
  EXPECT_EQ("Properties", caption);
  EXPECT_EQ("Change Solid Shape", pageCaption);
  EXPECT_EQ(3, listed);
  EXPECT_EQ(2, choiceShown);  // a circle shows as an ellipse
  EXPECT_EQ(DOK_ROUNDRECT, circle->m_kind);
  // The new corner is an eighth of g_logPerInch: a value of 1000 would give 125.
  EXPECT_DOUBLE_EQ(g_logPerInch * 0.125, circle->m_corner);
  EXPECT_NE(UndoText().find("Edit Properties"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(DOK_CIRCLE, circle->m_kind);
  EXPECT_FALSE(UndoLastTransaction());  // it was one step
}

TEST_F(ObjectSheets, TheObjectSheetReopensOnThePageLastClosedWithOk)
{
  DL_Area* area = AddArea("A1", 0);
  Select(area);
  std::string first, second, afterCancel;
  AfxQueueModalAction([&](CWnd* d) {
    first = Caption(Sheet(d)->GetActivePage());
    Sheet(d)->SetActivePage(2);
    Click(d, IDOK);
  });
  // With one object the sheet answers true to OK even though nothing was edited, unlike the sheet
  // over two areas, which answers false.
  ASSERT_TRUE(layer->EditSelectionProperties());
  AfxQueueModalAction([&](CWnd* d) {
    second = Caption(Sheet(d)->GetActivePage());
    Sheet(d)->SetActivePage(1);
    Click(d, IDCANCEL);  // Cancel remembers nothing
  });
  layer->EditSelectionProperties();
  AfxQueueModalAction([&](CWnd* d) {
    afterCancel = Caption(Sheet(d)->GetActivePage());
    // Closing with OK on page 0 makes the first page the remembered one again, the state this test
    // expects when it starts.
    Sheet(d)->SetActivePage(0);
    Click(d, IDOK);
  });
  layer->EditSelectionProperties();
  EXPECT_EQ("Object Descriptions", first);
  EXPECT_EQ("Fill", second);
  EXPECT_EQ("Fill", afterCancel);
}

// On a cartogram layer the edit keeps its undo step and answers true.
TEST_F(ObjectSheets, ACartogramEditKeepsItsStep)
{
  layer->m_mapType = MAP_CARTOGRAM;
  DL_Area* a = AddArea("A1", 0);
  DL_Area* b = AddArea("A2", 200);
  Select(a);
  // Two areas are needed for the sheet over a selection, where Fill is page 1; the single-object
  // sheet has it at page 2.
  Select(b);
  // Leaves no earlier step, so the "Edit Properties" text found below belongs to this edit.
  ClearDocumentUndo(doc.get());
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(1);
    PickFillColour(Sheet(d)->GetActivePage());
    Click(d, IDOK);
  });
  EXPECT_TRUE(layer->EditSelectionProperties());
  EXPECT_NE(UndoText().find("Edit Properties"), std::string::npos);
  FILLBUNDLE f;
  a->GetFillBundle(&f);
  EXPECT_EQ(vkc::GetPaletteColor(22), f.fgColor);
  ASSERT_TRUE(UndoLastTransaction());
  a->GetFillBundle(&f);
  EXPECT_NE(vkc::GetPaletteColor(22), f.fgColor);
}

}  // namespace
