// Map > Scale Bar... in the program's windows: the Scale Bar dialog shows
// its settings in their groups, each group box holding its caption; its OK
// places the bar where the user clicks, in the style and cycles chosen, as
// one "Create Scale Bar" step, and the next bar starts from those choices; a
// cycle spacing above ten times the measured one keeps the dialog open with
// its message. The bar's frame holds its texts: a description set above the
// bar stands above the labels when they stand above too, else one gap above
// the bar. Apply on a new bar adds it centred on the page's origin, and OK
// after it only updates that bar; angles are kept within 0..359; a map
// without a coordinate system offers Map Units alone. The arrows step the
// angle by 5 within -360..360 and the cycles and subdivisions by 1 within
// 1..10; "First cycle with subdivision" turns the subdivisions' label, box and
// arrows on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/SpinCtrls.h"
#include "objects/DL_ScaleBar.h"
#include "core/Globals.h"
#include "app/MainFrame.h"
#include "docking/Docking.h"
#include "inspector/AttributeSections.h"
#include "inspector/PropertyInspectorPane.h"
#include "screenshot/Picture.h"
#include "VIDuvUzu/OptionTree.h"
#include "inspector_rows.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class ScaleBarDialogGroups : public lxtest::ProgramFixture {
 protected:
  // map.set as shipped: the bar's choices are remembered
  void BeforeStart() override { lxtest::InstallAsShipped(programDir); }
  void TearDown() override
  {
    ProgramFixture::TearDown();
    lxtest::UninstallAsShipped();
  }
  // A map to measure: one square.
  void AddSquare()
  {
    CurrentDocScope scope(doc, view);
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    ASSERT_NE(CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(),
                                   {{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}}, {5}, &line, &fill, 1),
              nullptr);
  }
  // A bar placed from Map > Scale Bar (OK, a click near the window's
  // bottom) and picked with the inspector shown: its inspector section.
  CLXPISection* PlaceAndPickBar()
  {
    AddSquare();
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    RECT client;
    view->GetClientRect(&client);
    const POINT at{(client.left + client.right) / 2, client.bottom - 60};
    AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
    AfxPumpMessages();
    DL_Scale* bar = Bar();
    if (!bar) return nullptr;
    lxtest::PickAlone(view, doc->GetActiveLayer()->GetDisplayList(), bar->m_bounds);
    EXPECT_TRUE(bar->IsSelected());
    return lxtest::InspectorSection(PI_SECTION_SCALEBAR);
  }
  DL_Scale* Bar()
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* bar = dynamic_cast<DL_Scale*>(list->GetNextObject(pos)))
        return bar;
    return nullptr;
  }
};

TEST_F(ScaleBarDialogGroups, TheDialogShowsItsGroups)
{
  AddSquare();
  std::set<std::string> groups;
  std::string caption;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = static_cast<const char*>(text);
    for (int i = 0; i < d->GetChildCount(); ++i) {
      CWnd* c = d->GetChild(i);
      if (c->GetWindowClassName() == "Button" && (c->GetStyle() & BS_TYPEMASK) == BS_GROUPBOX) {
        c->GetWindowText(text);
        groups.insert(static_cast<const char*>(text));
      }
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u) << "the dialog opened";
  EXPECT_EQ(caption, "Scale Bar");
  EXPECT_EQ(groups, (std::set<std::string>{"Labels", "Parallel true to scale", "Bar", "RF (representative fraction) scale"}));
}

void Command(CWnd* d, int id, int code = BN_CLICKED) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

TEST_F(ScaleBarDialogGroups, TheArrowsStepTheAngleCyclesAndSubdivisionsWithinTheirRanges)
{
  AddSquare();
  struct Seen {
    bool found = false;
    double min = 0, max = 0, step = 0;
    std::string up, top, bottom;
  } seen[3];
  // the edit and its arrows; a value at the bottom, then at the top
  const int edits[3] = {107, 102, 125}, spins[3] = {108, 112, 126};
  const char* starts[3][3] = {{"30", "360", "-360"}, {"4", "10", "1"}, {"2", "10", "1"}};
  bool offBefore = false, onAfter = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto text = [d](int id) {
      CString t;
      d->GetDlgItemText(id, t);
      return std::string(static_cast<const char*>(t));
    };
    // the subdivisions' label, box and arrows follow "First cycle with subdivision"
    d->CheckDlgButton(123, 0);
    Command(d, 123);
    offBefore = !d->GetDlgItem(125)->IsWindowEnabled() && !d->GetDlgItem(126)->IsWindowEnabled() &&
                !d->GetDlgItem(127)->IsWindowEnabled();
    d->CheckDlgButton(123, 1);
    Command(d, 123);
    onAfter = d->GetDlgItem(125)->IsWindowEnabled() && d->GetDlgItem(126)->IsWindowEnabled() &&
              d->GetDlgItem(127)->IsWindowEnabled();
    for (int i = 0; i < 3; ++i) {
      auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(spins[i]));
      seen[i].found = spin != nullptr;
      if (!spin)
        continue;
      seen[i].min = spin->GetMinimum();
      seen[i].max = spin->GetMaximum();
      seen[i].step = spin->GetStep();
      d->SetDlgItemText(edits[i], starts[i][0]);
      spin->Step(1);
      seen[i].up = text(edits[i]);
      d->SetDlgItemText(edits[i], starts[i][1]);
      spin->Step(1);
      seen[i].top = text(edits[i]);
      d->SetDlgItemText(edits[i], starts[i][2]);
      spin->Step(-1);
      seen[i].bottom = text(edits[i]);
    }
    Command(d, IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u) << "the dialog opened";
  EXPECT_TRUE(offBefore) << "unchecked: the subdivisions' label, box and arrows are off";
  EXPECT_TRUE(onAfter) << "checked: on";
  const double ranges[3][3] = {{-360, 360, 5}, {1, 10, 1}, {1, 10, 1}};
  const char* ups[3] = {"35", "5", "3"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(seen[i].found) << spins[i];
    EXPECT_EQ(seen[i].min, ranges[i][0]) << spins[i];
    EXPECT_EQ(seen[i].max, ranges[i][1]) << spins[i];
    EXPECT_EQ(seen[i].step, ranges[i][2]) << spins[i];
    EXPECT_EQ(seen[i].up, ups[i]) << spins[i];
    EXPECT_EQ(seen[i].top, starts[i][1]) << spins[i] << ": it stops at the top";
    EXPECT_EQ(seen[i].bottom, starts[i][2]) << spins[i] << ": and at the bottom";
  }
}

TEST_F(ScaleBarDialogGroups, OkPlacesTheBarWhereClickedAndTheNextOneStartsFromItsChoices)
{
  AddSquare();
  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, client.bottom - 40};
  // style "Comb", three cycles, OK, then the click that places it
  AfxQueueModalAction([](CWnd* d) {
    auto* styles = static_cast<CComboBox*>(d->GetDlgItem(130));
    ASSERT_EQ(styles->GetCount(), 8);
    styles->SetCurSel(4);
    Command(d, 130, CBN_SELCHANGE);
    d->SetDlgItemText(102, "3");
    Command(d, 102, EN_CHANGE);
    Command(d, IDOK);
  });
  AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  DL_Scale* bar = Bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->m_style, 4);
  EXPECT_EQ(bar->m_numCycles, 3);
  POINT page = at;
  view->DeviceToLogical(&page, 1);
  EXPECT_NEAR((bar->m_bounds.left + bar->m_bounds.right) / 2.0, page.x, 0.02 * (bar->m_bounds.right - bar->m_bounds.left) + 50)
      << "centred where clicked";
  EXPECT_NE(UndoMenuText().find("Create Scale Bar"), std::string::npos) << UndoMenuText();
  // the next bar's dialog starts from the choices; a spacing above ten
  // times the measured one is refused at its box
  std::string style, cycles, spacing;
  bool stayedOpen = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* styles = static_cast<CComboBox*>(d->GetDlgItem(130));
    CString text;
    styles->GetLBText(styles->GetCurSel(), text);
    style = text.GetString();
    d->GetDlgItemText(102, text);
    cycles = text.GetString();
    d->GetDlgItemText(100, text);
    spacing = text.GetString();
    d->SetDlgItemText(100, std::to_string(std::stod(spacing) * 20).c_str());
    Command(d, IDOK);
    stayedOpen = d->IsWindowVisible() != 0;
    Command(d, IDCANCEL);
  });
  ui.dialogs.clear();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
  AfxPumpMessages();
  EXPECT_EQ(style, "Comb");
  EXPECT_EQ(cycles, "3");
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Value must be > 0 and <= ", 0), 0u) << ui.dialogs[0].text;
  // the cancelled second bar is not added
  int bars = 0;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    bars += dynamic_cast<DL_Scale*>(list->GetNextObject(pos)) != nullptr;
  EXPECT_EQ(bars, 1);
}

TEST_F(ScaleBarDialogGroups, TheDescriptionStandsAboveTheLabelsOrOneGapAboveTheBar)
{
  AddSquare();
  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  // a bar with a description above it and the labels above or below it,
  // no other texts; its frame measured from its anchor
  auto place = [&](bool labelsAbove, double* above, double* below) {
    AfxQueueModalAction([labelsAbove](CWnd* d) {
      d->SetDlgItemText(122, "Road miles");
      Command(d, 122, EN_CHANGE);
      for (int id : {117, 129, 131}) {
        d->CheckDlgButton(id, 0);
        Command(d, id);
      }
      d->CheckDlgButton(119, labelsAbove ? 1 : 0);
      Command(d, 119);
      d->CheckDlgButton(124, 1);
      Command(d, 124);
      Command(d, IDOK);
    });
    AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    DL_Scale* bar = nullptr;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* b = dynamic_cast<DL_Scale*>(list->GetNextObject(pos)))
        bar = b;  // the last one placed
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_description, "Road miles");
    *above = bar->m_anchor.y - bar->m_frame.top;
    *below = bar->m_frame.bottom - (bar->m_anchor.y + GetScaleBarHeight(bar->m_style));
  };
  double bothAbove = 0, bothBelow = 0, descAbove = 0, labelsBelow = 0;
  place(true, &bothAbove, &bothBelow);
  place(false, &descAbove, &labelsBelow);
  const double gap = g_logPerInch / 20.0;
  EXPECT_NEAR(bothBelow, 0, 1) << "nothing under the bar";
  EXPECT_GT(labelsBelow, gap) << "the labels under the bar";
  EXPECT_GT(descAbove, gap) << "the description one gap above the bar";
  EXPECT_GT(bothAbove, descAbove + gap) << "the description above the labels";
}

TEST_F(ScaleBarDialogGroups, ApplyAddsTheNewBarAtThePageOriginAndOkThenOnlyUpdatesIt)
{
  AddSquare();
  std::vector<std::string> units;
  int afterApply = -1, rotationAfterApply = 9999;
  RECT applied{};
  AfxQueueModalAction([&](CWnd* d) {
    auto* unit = static_cast<CComboBox*>(d->GetDlgItem(121));
    for (int i = 0; i < unit->GetCount(); ++i) {
      CString text;
      unit->GetLBText(i, text);
      units.push_back(text.GetString());
    }
    d->SetDlgItemText(107, "-30");
    Command(d, 107, EN_CHANGE);
    Command(d, 12321);
    // the bar is in the layer now, once
    afterApply = 0;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* bar = dynamic_cast<DL_Scale*>(list->GetNextObject(pos))) {
        ++afterApply;
        rotationAfterApply = bar->m_labelRotation;
        applied = bar->m_bounds;
      }
    d->SetDlgItemText(107, "720");
    Command(d, 107, EN_CHANGE);
    Command(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u) << "no placement asked for after Apply";
  EXPECT_EQ(units, (std::vector<std::string>{"Map Units"})) << "no coordinate system";
  EXPECT_EQ(afterApply, 1);
  EXPECT_EQ(rotationAfterApply, 330) << "-30 kept as 330";
  const double w = applied.right - applied.left, h = applied.bottom - applied.top;
  EXPECT_NEAR((applied.left + applied.right) / 2.0, 0, 0.02 * w + 2) << "centred on the page's origin";
  EXPECT_NEAR(applied.top, -h / 2, 0.02 * h + 2) << "its top half its height above the origin";
  int bars = 0;
  DL_Scale* bar = nullptr;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (auto* b = dynamic_cast<DL_Scale*>(list->GetNextObject(pos))) {
      ++bars;
      bar = b;
    }
  EXPECT_EQ(bars, 1) << "OK after Apply adds no second bar";
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->m_labelRotation, 0) << "720 kept as 0";
}

// The bar placed and picked with the select tool, the Property Inspector
// shows its "Scale Bar Properties" (only "Map Units" in a map without a
// coordinate system); a label angle of -90 typed there is stored as 270 in
// one "Edit Properties" step that Undo takes back.
TEST_F(ScaleBarDialogGroups, TheInspectorEditsThePlacedBarsLabelAngleInOneStep)
{
  CLXPISection* section = PlaceAndPickBar();
  ASSERT_NE(section, nullptr);
  DL_Scale* bar = Bar();
  const int angleBefore = bar->m_labelRotation;
  EXPECT_STREQ(section->GetLabelText().GetString(), "Scale Bar Properties");
  auto* units = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(110));
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->GetCount(), 1);
  EXPECT_STREQ(units->GetLBText(0).GetString(), "Map Units");
  auto* angle = dynamic_cast<vkpi::COptionTreeItemSpinner*>(section->GetPropItem(109));
  ASSERT_NE(angle, nullptr);
  lxtest::CommitAtOnce(angle, [&] { angle->SetEditDouble(-90); });
  EXPECT_EQ(bar->m_labelRotation, 270);
  EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(bar->m_labelRotation, angleBefore);
}

// The placed bar's "Scale Bar Pattern" row draws the bar in the inspector;
// "Single bar unfilled" in its Style row draws it as an outline (less ink)
// and gives the bar that style.
TEST_F(ScaleBarDialogGroups, TheInspectorsPatternRowDrawsTheStyleChosen)
{
  CLXPISection* section = PlaceAndPickBar();
  ASSERT_NE(section, nullptr);
  vkpi::COptionTreeItem* pattern = section->GetPropItem(100);
  ASSERT_NE(pattern, nullptr);
  auto ink = [&] {
    CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
    pane->Tree().Invalidate();
    AfxPumpMessages();
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(&pane->Tree(), shot));
    const RECT r = pattern->GetValueRect();
    int n = 0;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(shot.height, r.bottom); ++y)
      for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(shot.width, r.right); ++x)
        n += (shot.At(x, y) & 0xFFFFFF) == 0;
    return n;
  };
  auto* style = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(101));
  ASSERT_NE(style, nullptr);
  lxtest::CommitAtOnce(style, [&] { style->SetCurSel(0); });  // "Single bar alternate"
  const int alternate = ink();
  EXPECT_GT(alternate, 30) << "the bar drawn in the row";
  lxtest::CommitAtOnce(style, [&] { style->SetCurSel(1); });
  EXPECT_EQ(Bar()->m_style, 1);
  const int unfilled = ink();
  EXPECT_GT(unfilled, 10);
  EXPECT_LT(unfilled, alternate) << "an outline has less ink than filled cycles";
}

// The placed bar's "Numeric Format" section: Exponential with 3 digits and
// a suffix reach the bar's labels, each a step; the Sample row describes
// the format; General leaves no digits to set; Undo takes the steps back.
TEST_F(ScaleBarDialogGroups, TheInspectorsNumericFormatSectionFormatsTheBarsLabels)
{
  ASSERT_NE(PlaceAndPickBar(), nullptr);
  DL_Scale* bar = Bar();
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_NUMERIC);
  ASSERT_NE(section, nullptr) << "one bar picked: its number format";
  EXPECT_STREQ(section->GetLabelText().GetString(), "Numeric Format");
  auto* kind = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(104));
  auto* digits = dynamic_cast<vkpi::COptionTreeItemSpinner*>(section->GetPropItem(106));
  auto* suffix = dynamic_cast<vkpi::COptionTreeItemEdit*>(section->GetPropItem(110));
  auto* sample = section->GetPropItem(111);
  ASSERT_TRUE(kind && digits && suffix && sample);
  std::vector<std::string> kinds;
  for (int i = 0; i < kind->GetCount(); ++i) kinds.push_back(kind->GetLBText(i).GetString());
  EXPECT_EQ(kinds, (std::vector<std::string>{"Fixed", "Exponential", "General"})) << "no Character for a bar";
  const LABELFORMAT before = bar->m_labelFormat;
  const int steps = doc->m_nUndoCount;
  lxtest::CommitAtOnce(kind, [&] { kind->SetCurSel(1); });
  EXPECT_FALSE(digits->IsReadOnly());
  lxtest::CommitAtOnce(digits, [&] { digits->SetEditDouble(3); });
  lxtest::CommitAtOnce(suffix, [&] { suffix->SetWindowText(" km"); });
  EXPECT_EQ(bar->m_labelFormat.kind, vkc::LF_EXPONENTIAL);
  EXPECT_EQ(bar->m_labelFormat.digits, 3);
  EXPECT_STREQ(bar->m_labelFormat.suffix, " km");
  EXPECT_EQ(doc->m_nUndoCount, steps + 3);
  const std::string described = sample->GetValueText().GetString();
  EXPECT_NE(described.find(" km"), std::string::npos) << described;
  // General: the digits are not set here
  lxtest::CommitAtOnce(kind, [&] { kind->SetCurSel(2); });
  EXPECT_TRUE(digits->IsReadOnly());
  EXPECT_EQ(bar->m_labelFormat.kind, vkc::LF_GENERAL);
  for (int i = 0; i < 4; ++i) ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(bar->m_labelFormat.kind, before.kind);
  EXPECT_EQ(bar->m_labelFormat.digits, before.digits);
  EXPECT_STREQ(bar->m_labelFormat.suffix, before.suffix);
  EXPECT_EQ(doc->m_nUndoCount, steps);
}

// The placed bar stretched to twice its width and picked again: the
// inspector's "Default Scale Bar Size" ticked gives it its own size again,
// starting at the stretched bar's top-left corner, in one step that Undo
// takes back.
TEST_F(ScaleBarDialogGroups, TheInspectorsDefaultSizeGivesAStretchedBarItsOwnSize)
{
  ASSERT_NE(PlaceAndPickBar(), nullptr);
  DL_Scale* bar = Bar();
  const RECT natural = bar->m_bounds;
  const LONG width = natural.right - natural.left;
  RECT wide = natural;
  wide.right = wide.left + 2 * width;
  {
    CurrentDocScope scope(doc, view);
    ASSERT_GT(bar->TransformRectToRect(&natural, &wide, true), 0);
  }
  const RECT stretched = bar->m_bounds;
  ASSERT_NEAR(stretched.right - stretched.left, 2 * width, width * 0.02) << "stretched";
  view->Invalidate();
  lxtest::PickAlone(view, doc->GetActiveLayer()->GetDisplayList(), stretched);
  ASSERT_TRUE(bar->IsSelected());
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_SCALEBAR);
  ASSERT_NE(section, nullptr);
  auto* size = dynamic_cast<vkpi::COptionTreeCheckButton*>(section->GetPropItem(117));
  ASSERT_NE(size, nullptr);
  EXPECT_STREQ(size->GetLabelText().GetString(), "Default Scale Bar Size");
  EXPECT_FALSE(size->GetCheck()) << "unchecked when the bar is picked";
  const int steps = doc->m_nUndoCount;
  lxtest::CommitAtOnce(size, [&] { size->SetCheck(true); });
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  EXPECT_NEAR(bar->m_bounds.right - bar->m_bounds.left, width, width * 0.1) << "its own size again";
  EXPECT_DOUBLE_EQ(bar->m_anchor.x, stretched.left);
  EXPECT_DOUBLE_EQ(bar->m_anchor.y, stretched.top);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_NEAR(bar->m_bounds.right - bar->m_bounds.left, stretched.right - stretched.left, 2) << "stretched again";
  EXPECT_EQ(doc->m_nUndoCount, steps);
}

}  // namespace
