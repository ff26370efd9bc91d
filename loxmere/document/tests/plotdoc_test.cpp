// The map document: a new document's page, units and stacks; page-unit
// conversions; the tool stack; the save stack.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "afx/Exceptions.h"
#include "document/PlotDoc.h"
#include "document/tests/doc_test_support.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "testsupport/InternalError.h"

namespace {

using lxtest::DocFixture;

// Base of the tests below. They work on the document that DocFixture supplies as doc, and they
// compare the deleted list with the exact order in which tools went.
class PlotDocTest : public DocFixture {
 protected:
  // Tools record their ids here when deleted (the document may delete them
  // as it goes away at the end of the test).
  std::vector<int> deleted;
};

// Loads the shipped settings file so that remembered values can be stored,
// and puts the page settings back afterwards.
class PageSettingsTest : public PlotDocTest {
 protected:
  // The base fixture has to be ready before the settings are loaded. If the load fails, the fatal
  // assertion ends the set-up and the test body does not run.
  void SetUp() override
  {
    PlotDocTest::SetUp();
    ASSERT_TRUE(LoadSettingsFile(LX_SOURCE_DIR "/loxmere/resources/data/map.set"));
  }
  // Settings outlive a document: a page setup remembered in one test would become the paper of
  // documents made in later ones. They are therefore reset before the base fixture is taken down.
  void TearDown() override
  {
    SetDefSetText(DS_xPageSize, "");
    SetDefSetText(DS_yPageSize, "");
    SetDefSetText(DS_psLandscape, "");
    PlotDocTest::TearDown();
  }
};

// Halving rounds towards zero: a width of 17 would give left = -8 and right = 9, so the size is
// checked as a difference and not as twice the left edge.
TEST_F(PlotDocTest, NewDocumentHasLetterPageCentredOnOrigin)
{
  const RECT& page = doc->GetPageRect();
  // 8.5 x 11 inches of g_logPerInch units, the odd unit right and bottom.
  int w = MulDiv(8500, g_logPerInch, 1000);
  int h = MulDiv(11000, g_logPerInch, 1000);
  // Both expectations for the left edge hold together only while g_logPerInch is a whole multiple
  // of 1000, because this one divides as integers first.
  EXPECT_EQ(page.left, -4250 * (g_logPerInch / 1000));
  EXPECT_EQ(page.left, w / -2);
  EXPECT_EQ(page.top, h / -2);
  EXPECT_EQ(page.right - page.left, w);
  EXPECT_EQ(page.bottom - page.top, h);
  PageSetupInfo info;
  doc->GetPageSetup(&info);
  EXPECT_EQ(info.width, 8500);
  EXPECT_EQ(info.height, 11000);
  EXPECT_EQ(info.landscape, 0);
}

// Pins the state the constructor leaves. The scale of -1 in y and the negative map rectangle
// bottom belong together: map y grows upwards while page y grows downwards.
TEST_F(PlotDocTest, NewDocumentDefaults)
{
  // Must stay in step with the clipboard reader, which takes streams up to version 704 and refuses
  // 705 and later.
  EXPECT_EQ(doc->GetFileVersion(), 704u);
  EXPECT_EQ(doc->GetPageUnits(), 1);
  EXPECT_EQ(doc->m_coordDisplayUnits, 3);
  EXPECT_EQ(doc->m_distUnits, 1);
  EXPECT_EQ(doc->m_areaUnits, 1);
  EXPECT_FALSE(doc->m_addRegions);
  EXPECT_EQ(doc->m_mapToPageScale.x, 1);
  EXPECT_EQ(doc->m_mapToPageScale.y, -1);
  EXPECT_EQ(doc->m_mapScaleDenominator, 1);
  EXPECT_EQ(doc->m_mapFrame.flags, 0);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect.right, g_logPerInch);
  EXPECT_EQ(doc->m_mapFrame.mapRect.bottom, -g_logPerInch);
  EXPECT_TRUE(doc->m_mapFrame.coordSystem.IsNone());
  EXPECT_TRUE(doc->m_drawMatrix.IsIdentity());
  EXPECT_EQ(doc->m_insets.activeIndex, -1);
  // One layer, active, no graticule layer; no objects.
  EXPECT_EQ(Layers().GetCount(), 1);
  EXPECT_EQ(doc->GetActiveLayer(), Layers().GetFirstLayer());
  EXPECT_EQ(Layers().GetGraticuleLayer(), nullptr);
  EXPECT_EQ(Layers().GetDocument(), doc.get());
  EXPECT_TRUE(doc->HasNoObjects());
  EXPECT_FALSE(doc->AnyLayerHasObjects(false));
  // The font table holds the screen font; the select tool is the only tool.
  EXPECT_EQ(doc->m_fontTable.GetCount(), 1);
  ASSERT_EQ(doc->GetToolCount(), 1);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(doc->GetSaveStackTop(), 0);
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pRedoList, nullptr);
  // Default attributes: the built-in values of a new document.
  EXPECT_EQ(doc->m_defFont.height, 12.0);
  EXPECT_EQ(doc->m_defFill.bgColor, 0xFFFFFFu);
  EXPECT_EQ(doc->m_defMarker.font, -1);
  EXPECT_EQ(doc->m_defMarker.size, 200.0);
}

// The values differ from the defaults checked above (3, 1, 1 and 1), so a constructor that ignored
// the settings would fail here. They have to be written before the second document is constructed.
TEST_F(PlotDocTest, DefaultUnitsComeFromTheSettings)
{
  g_app.WriteVersionedProfileInt("Settings", "CoordDisplayUnits", 7);
  g_app.WriteVersionedProfileInt("Settings", "DistUnits", 4);
  g_app.WriteVersionedProfileInt("Settings", "AreaUnits", 9);
  g_pageUnits = 2;
  CPlotDoc other;
  EXPECT_EQ(other.m_coordDisplayUnits, 7);
  EXPECT_EQ(other.m_distUnits, 4);
  EXPECT_EQ(other.m_areaUnits, 9);
  EXPECT_EQ(other.GetPageUnits(), 2);
}

TEST_F(PageSettingsTest, RememberedPageSetupIsTheNextDocumentsPaper)
{
  // Thousandths of an inch: 8268 is 210 mm and 11693 is 297 mm. Landscape is a flag of its own, so
  // width and height keep their upright order even when it is 1.
  PageSetupInfo a4{8268, 11693, 1};
  doc->ApplyPageSetup(a4, true);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->m_landscape);
  CPlotDoc next;
  PageSetupInfo info;
  next.GetPageSetup(&info);
  EXPECT_EQ(info.width, 8268);
  EXPECT_EQ(info.height, 11693);
  EXPECT_EQ(info.landscape, 1);
  // Not remembered: the settings stay.
  PageSetupInfo letter{8500, 11000, 0};
  // With false the new size goes to doc alone, so a third document still gets the 8268 stored by
  // the first call.
  doc->ApplyPageSetup(letter, false);
  CPlotDoc third;
  third.GetPageSetup(&info);
  EXPECT_EQ(info.width, 8268);
}

// One row of the table test: a length in page units and the thousandths of an inch expected for
// it.
struct InternalCase {
  WORD units;
  double page;
  int32_t internal;
};

// The automation objects of the graticule's and the collar's bundles are
// held by the records; the map frame lets go of each as it goes.
TEST_F(PlotDocTest, TheMapFrameLetsGoOfItsFormatObjects)
{
  // Counts the calls, so that an object released twice, or released without being detached, shows
  // up in the checks at the end.
  struct Wrapper : vkc::IFormatWrapper {
    int detached = 0;
    int released = 0;
    void DetachRecord() override { ++detached; }
    void Release() override { ++released; }
  };
  // Three direct slots, two axes with three each, and two tick sets with two styles of three: 3 +
  // 6 + 12 = 21. The vector gets its full size here because the slots will hold pointers to its
  // elements, and it has to outlive the frame.
  std::vector<Wrapper> wrappers(21);
  {
    // The inner block ends the frame's life before the counts are read.
    auto frame = std::make_unique<MapFrameRecord>();
    std::vector<vkc::IFormatWrapper**> slots = {&frame->graticule.BkFill.wrapper, &frame->collar.CollarLine.wrapper,
                                                &frame->collar.CollarFill.wrapper};
    for (GraticuleAxis* axis : {&frame->graticule.Lon, &frame->graticule.Lat})
      for (vkc::IFormatWrapper** slot : {&axis->Line.wrapper, &axis->LabelFont.wrapper, &axis->LabelFormat.wrapper})
        slots.push_back(slot);
    for (CollarTicks* ticks : {&frame->collar.Inner, &frame->collar.Outer})
      for (CollarTickStyle* style : {&ticks->Major, &ticks->Minor})
        for (vkc::IFormatWrapper** slot :
             {&style->TickLine.wrapper, &style->TickLabFont.wrapper, &style->TickLabFormat.wrapper})
          slots.push_back(slot);
    // A slot list of another length would make the loop below run past the wrappers or leave some
    // of them unused.
    ASSERT_EQ(slots.size(), wrappers.size());
    for (size_t i = 0; i < slots.size(); ++i)
      *slots[i] = &wrappers[i];
    // a copy of the collar (a dialog's working copy) holds none of them
    MapCollarRecord copy;
    // If the copy took the pointers along, its own destruction would let go of the same objects
    // again and the counts would reach 2.
    copy.CopyFrom(frame->collar);
    EXPECT_EQ(copy.CollarLine.wrapper, nullptr);
    EXPECT_EQ(copy.Outer.Minor.TickLabFormat.wrapper, nullptr);
  }
  // Exactly one detach and one release are expected of each slot's object; the index in the
  // message tells which slot failed.
  for (size_t i = 0; i < wrappers.size(); ++i) {
    EXPECT_EQ(wrappers[i].detached, 1) << i;
    EXPECT_EQ(wrappers[i].released, 1) << i;
  }
}

TEST_F(PlotDocTest, PageToInternalTable)
{
  // Inches are multiplied by 1000, and centimetres are divided by 2.54 as well. 3000000 inches
  // would be 3000000000, beyond 32 bits, so the result stops at the limit. The lowest value is
  // written as a subtraction because 2147483648 does not fit an int literal.
  const InternalCase cases[] = {
      {PU_CENTIMETRES, 2.54, 1000},
      {PU_INCHES, 1.0, 1000},
      {PU_INCHES, 0.0005, 1},        // half away from zero
      {PU_INCHES, -0.0005, -1},
      {PU_INCHES, 0.0004, 0},
      {PU_INCHES, 3000000.0, 2147483647},
      {PU_INCHES, -3000000.0, -2147483647 - 1},
      {PU_CENTIMETRES, 1e12, 2147483647},
      {PU_INCHES, 8.5, 8500},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    doc->SetPageUnits(cases[i].units);
    EXPECT_EQ(doc->PageToInternal(cases[i].page), cases[i].internal) << "case " << i;
  }
}

TEST_F(PlotDocTest, InternalToPageTable)
{
  doc->SetPageUnits(PU_CENTIMETRES);
  EXPECT_DOUBLE_EQ(doc->InternalToPage(1000), 2.54);
  doc->SetPageUnits(PU_INCHES);
  EXPECT_DOUBLE_EQ(doc->InternalToPage(1000), 1.0);
  EXPECT_DOUBLE_EQ(doc->InternalToPage(-250), -0.25);
}

TEST_F(PlotDocTest, OtherPageUnitsAreInternalErrors)
{
  // Set on the member directly, so that the conversions themselves meet a unit that is neither
  // inches nor centimetres.
  doc->m_pageUnits = 3;
  LX_EXPECT_THROW(doc->PageToInternal(1.0), CUserException);
  LX_EXPECT_THROW(doc->InternalToPage(1), CUserException);
}

// Logical values stay doubles here: one centimetre is g_logPerInch / 2.54 with its fraction, which
// is why the way back can return the starting value.
TEST_F(PlotDocTest, PageToLogicalAndBack)
{
  struct Case {
    WORD units;
    double page;
    double logical;
  } cases[] = {{PU_INCHES, 1.0, 1.0 * g_logPerInch},
               {PU_CENTIMETRES, 2.54, 1.0 * g_logPerInch},
               {PU_CENTIMETRES, 1.0, g_logPerInch / 2.54},
               {PU_INCHES, -0.5, -0.5 * g_logPerInch}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    doc->SetPageUnits(cases[i].units);
    EXPECT_DOUBLE_EQ(doc->PageToLogical(cases[i].page), cases[i].logical) << "case " << i;
    EXPECT_DOUBLE_EQ(doc->LogicalToPage(cases[i].logical), cases[i].page) << "case " << i;
  }
}

// Page points start at the lower left corner with y upwards, while logical y grows downwards. The
// point (1, 2) in inches therefore lies one inch right of page.left and two inches above
// page.bottom, hence the subtraction.
TEST_F(PlotDocTest, PagePointsMeasureFromLowerLeftCorner)
{
  const RECT& page = doc->GetPageRect();
  GPOINT in[2] = {{0, 0}, {1, 2}};
  GPOINT out[2];
  doc->PageToLogicalPoints(in, out, 2);
  EXPECT_EQ(out[0].x, page.left);
  EXPECT_EQ(out[0].y, page.bottom);
  EXPECT_EQ(out[1].x, page.left + 1.0 * g_logPerInch);
  EXPECT_EQ(out[1].y, page.bottom - 2.0 * g_logPerInch);
  GPOINT back[2];
  doc->LogicalToPagePoints(out, back, 2);
  EXPECT_DOUBLE_EQ(back[1].x, 1);
  EXPECT_DOUBLE_EQ(back[1].y, 2);
  doc->SetPageUnits(PU_CENTIMETRES);
  // 2.54 by 5.08 cm is the same spot as (1, 2) in inches, so the expected logical point does not
  // change with the unit.
  GPOINT cm{2.54, 5.08};
  GPOINT lu;
  doc->PageToLogicalPoints(&cm, &lu, 1);
  EXPECT_DOUBLE_EQ(lu.x, page.left + 1.0 * g_logPerInch);
  EXPECT_DOUBLE_EQ(lu.y, page.bottom - 2.0 * g_logPerInch);
  doc->LogicalToPagePoints(&lu, &cm, 1);
  EXPECT_DOUBLE_EQ(cm.x, 2.54);
  EXPECT_DOUBLE_EQ(cm.y, 5.08);
}

// Tools that record their ends and can be told to refuse.
class TestTool : public CTool {
 public:
  TestTool(int id, std::vector<int>* ended, bool refuse = false)
      : CTool(id), m_ended(ended), m_refuse(refuse)
  {
    // The id doubles as a cursor handle, so a test can tell from the cursor which tool the
    // document made current. The handle is compared and not used for drawing.
    m_hCursor = reinterpret_cast<HCURSOR>(static_cast<intptr_t>(id));
  }
  ~TestTool() override
  {
    // The list may be null, as for the digitizer tool in the CancelTool test.
    if (m_ended)
      m_ended->push_back(m_toolId);
  }
  // A refusal makes the document stop popping at this tool.
  bool CanEnd() override { return !m_refuse; }
  std::vector<int>* m_ended;
  bool m_refuse;
};

TEST_F(PlotDocTest, PushingAToolAlreadyOnTheStackPopsDownToIt)
{
  ASSERT_TRUE(doc->PushTool(new TestTool(1100, &deleted)));
  ASSERT_TRUE(doc->PushTool(new TestTool(1200, &deleted)));
  ASSERT_TRUE(doc->PushTool(new TestTool(1300, &deleted)));
  // The three pushed tools and the select tool that a new document starts with.
  ASSERT_EQ(doc->GetToolCount(), 4);
  EXPECT_EQ(docUi.cursor_, reinterpret_cast<HCURSOR>(1300));
  // 1100 again: the new one is deleted, 1300 and 1200 end from the top.
  ASSERT_TRUE(doc->PushTool(new TestTool(1100, &deleted)));
  // The first 1100 is the newly passed tool. The older one with the same id stays on the stack,
  // which the count of 2 confirms.
  EXPECT_EQ(deleted, (std::vector<int>{1100, 1300, 1200}));
  ASSERT_EQ(doc->GetToolCount(), 2);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), 1100);
  EXPECT_EQ(docUi.cursor_, reinterpret_cast<HCURSOR>(1100));
}

TEST_F(PlotDocTest, AToolThatRefusesToEndKeepsItsPlace)
{
  ASSERT_TRUE(doc->PushTool(new TestTool(1100, &deleted)));
  ASSERT_TRUE(doc->PushTool(new TestTool(1200, &deleted, true)));
  ASSERT_TRUE(doc->PushTool(new TestTool(1300, &deleted)));
  // The new tool is consumed even though the push fails, so a caller must not delete it after a
  // false result.
  EXPECT_FALSE(doc->PushTool(new TestTool(1100, &deleted)));
  // The new tool and 1300 are gone, 1200 refused and is current.
  EXPECT_EQ(deleted, (std::vector<int>{1100, 1300}));
  ASSERT_EQ(doc->GetToolCount(), 3);
  // Index 0 is the top of the stack, so the tool that refused is followed by the older 1100 and
  // then by the select tool.
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), 1200);
  EXPECT_EQ(doc->GetToolAt(1)->GetToolId(), 1100);
  EXPECT_EQ(doc->GetToolAt(2)->GetToolId(), TOOL_SELECT);
}

// The result does not say whether a tool was removed: false comes back both when the select tool
// is alone and when a tool was popped.
TEST_F(PlotDocTest, CancelTool)
{
  // Only the select tool: false, nothing changes.
  EXPECT_FALSE(doc->CancelTool());
  EXPECT_EQ(doc->GetToolCount(), 1);
  // The digitizer tool: true, nothing changes.
  ASSERT_TRUE(doc->PushTool(new TestTool(TOOL_DIGITIZER, nullptr)));
  EXPECT_TRUE(doc->CancelTool());
  EXPECT_EQ(doc->GetToolCount(), 2);
  // Another tool is popped and deleted.
  ASSERT_TRUE(doc->PushTool(new TestTool(1400, &deleted)));
  EXPECT_FALSE(doc->CancelTool());
  EXPECT_EQ(deleted, std::vector<int>{1400});
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_DIGITIZER);
}

TEST_F(PlotDocTest, PopTool)
{
  ASSERT_TRUE(doc->PushTool(new TestTool(1500, &deleted)));
  // Popping hands the tool over to the caller without ending its life, unlike CancelTool, which
  // deletes it.
  CTool* tool = doc->PopTool();
  EXPECT_EQ(tool->GetToolId(), 1500);
  EXPECT_TRUE(deleted.empty());  // the caller deletes it
  delete tool;
  EXPECT_EQ(doc->GetToolCount(), 1);
}

// Each matrix takes 128 bytes, so nine fill 1152. The refused push and the pop from an empty stack
// both have to leave the top where it was.
TEST_F(PlotDocTest, SaveStackTakesNineMatricesAndRefusesTheTenth)
{
  CMatrix4x4 m;
  m.SetIdentity();
  for (int i = 0; i < 9; ++i) {
    // One element is used as a tag, so the pops can show the order: last in, first out, from 8
    // down to 0.
    m.m[12] = i;
    doc->PushSaveStack(&m, sizeof m);
  }
  EXPECT_EQ(doc->GetSaveStackTop(), 9 * 128);
  LX_EXPECT_THROW(doc->PushSaveStack(&m, sizeof m), CUserException);
  EXPECT_EQ(doc->GetSaveStackTop(), 9 * 128);
  for (int i = 8; i >= 0; --i) {
    CMatrix4x4 out;
    doc->PopSaveStack(&out, sizeof out);
    EXPECT_EQ(out.m[12], i);
  }
  EXPECT_EQ(doc->GetSaveStackTop(), 0);
  CMatrix4x4 out;
  LX_EXPECT_THROW(doc->PopSaveStack(&out, sizeof out), CUserException);
  EXPECT_EQ(doc->GetSaveStackTop(), 0);
}

TEST_F(PlotDocTest, SaveStackWorksOnTheCurrentDocument)
{
  CPlotDoc other;
  int v = 42;
  // The call goes through other, but the stack used is that of the current document, so the top of
  // other stays at 0 and doc gains the 4 bytes of an int.
  other.PushSaveStack(&v, sizeof v);  // called on other, lands on doc
  EXPECT_EQ(doc->GetSaveStackTop(), 4);
  EXPECT_EQ(other.GetSaveStackTop(), 0);
  int out = 0;
  doc->PopSaveStack(&out, sizeof out);
  EXPECT_EQ(out, 42);
}

// Addresses are compared: the text forms have to work on the document's own tables and not on
// copies.
TEST_F(PlotDocTest, StyleTablesOfTheCurrentDocumentServeTheTextForms)
{
  CurrentStyleTables t = GetCurrentStyleTables();
  EXPECT_EQ(t.fonts, &doc->m_fontTable);
  EXPECT_EQ(t.lineStyles, &doc->m_lineStyleTable);
  EXPECT_EQ(t.fillPatterns, &doc->m_fillPatternTable);
}

TEST_F(PlotDocTest, MergeFontFallsBackToTheDefaultFont)
{
  vkc::CFontTable source;
  vkc::FONTITEM item;
  std::strcpy(item.face, "Courier New");
  int index = source.Add(item);
  FONTBUNDLE font;
  font.font = static_cast<SHORT>(index);
  doc->MergeFont(&source, &font);
  // The index into the source table is rewritten to one in the document's table. That table held
  // one font, so the merged face gets index 1 and the count becomes 2.
  EXPECT_EQ(font.font, 1);  // added after the screen font
  EXPECT_EQ(doc->m_fontTable.GetCount(), 2);
}

}  // namespace
