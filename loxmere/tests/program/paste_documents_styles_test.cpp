// Edit > Paste Documents in the program's windows: the copied objects keep
// their look where the two maps' style tables differ. A fill pattern, a
// line style and a font that only the source's tables hold are added to the
// target's tables and the copies point at them. A double click on a map in
// the list pastes it and closes the dialog; the copy of the source's active
// layer becomes the target's active layer until Undo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "afx/Controls.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "VoDivUze3/Attrib.h"
#include "attributes/Attributes.h"
#include "VoDivUze3/Tables.h"
#include "paste_documents.h"
#include "program_fixture.h"

namespace {

// Runs two pastes from one open map into a freshly made one and reads the result from the target's
// layers and tables. Each test stores the fixture's document as the source before making the new
// map, because the active document is the target from then on. Source contents are built inside a
// scope block that ends before the dialog opens. One test pastes through the shared helper, the
// other drives the dialog's list itself and then undoes the paste.
class PasteDocumentsStyles : public lxtest::ProgramFixture {
 protected:
  // Edit > Paste Documents..., the source map chosen, OK.
  void PasteSource() { lxtest::PasteThroughEditMenu(frame, source->GetTitle()); }
  // Null until a test assigns it; PasteSource reads its title, so the assignment must come first.
  CPlotDoc* source = nullptr;
};

TEST_F(PasteDocumentsStyles, TheCopiedObjectsKeepTheirPatternLineStyleAndFont)
{
  ASSERT_NE(doc, nullptr);
  source = doc;
  // File > New: the map the other one is pasted into
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57600));
  AfxPumpMessages();
  auto* target = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target, source);

  // styles only the source holds, at indexes past the end of the target's
  // tables
  vkc::PATITEM pattern;
  std::strcpy(pattern.name, "Test Weave");
  // Even rows get 0x55 and odd rows 0xAA, so neighbouring rows are shifted by one bit.
  for (int i = 0; i < 8; ++i)
    pattern.rows[i] = static_cast<WORD>(0x55 << (i % 2));
  vkc::LINEITEM dashes;
  std::strcpy(dashes.name, "Test Dashes");
  dashes.type = 3;
  dashes.count = 2;
  dashes.values[0] = 37;
  dashes.values[1] = 11;
  vkc::FONTITEM face;
  std::strcpy(face.face, "Test Face");
  int patternIndex = -1, lineIndex = -1, fontIndex = -1;
  {
    CurrentDocScope scope(source, view);
    // Padding runs until the source's table holds at least two entries more than the target's.
    // With 10 in both, fillers go in until the source has 12. An index kept unchanged from the
    // source would then still lie past the target's table after one entry is appended there.
    while (source->GetFillPatternTable().GetCount() <= target->GetFillPatternTable().GetCount() + 1)
      {
      vkc::PATITEM filler = pattern;
      // The last row takes the current count plus one, which makes the fillers differ from one
      // another. The loop ends only if the table grows.
      filler.rows[7] = static_cast<WORD>(source->GetFillPatternTable().GetCount() + 1);
      source->GetFillPatternTable().Add(filler, true);
    }
    patternIndex = source->GetFillPatternTable().Add(pattern, true);
    while (source->GetLineStyleTable().GetCount() <= target->GetLineStyleTable().GetCount() + 1) {
      vkc::LINEITEM filler = dashes;
      filler.values[2] = source->GetLineStyleTable().GetCount() + 1;
      source->GetLineStyleTable().Add(filler);
    }
    lineIndex = source->GetLineStyleTable().Add(dashes);
    while (source->GetFontTable().GetCount() <= target->GetFontTable().GetCount() + 1) {
      vkc::FONTITEM filler = face;
      filler.attrib = static_cast<WORD>(source->GetFontTable().GetCount() + 1);
      source->GetFontTable().Add(filler, true);
    }
    fontIndex = source->GetFontTable().Add(face, true);
    // These three checks prove the setup: were an index also valid in the target, a copy that kept
    // its old index could go unnoticed.
    ASSERT_GE(patternIndex, target->GetFillPatternTable().GetCount());
    ASSERT_GE(lineIndex, target->GetLineStyleTable().GetCount());
    ASSERT_GE(fontIndex, target->GetFontTable().GetCount());
    LINEBUNDLE line;
    FILLBUNDLE fill;
    // A style from the table is stored in the bundle as its index plus LS_TABLE_BASE; the check
    // after the paste subtracts the base again.
    InitLineBundle(&line, RGB(0, 0, 0), vkc::LS_TABLE_BASE + lineIndex, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, static_cast<SHORT>(patternIndex), 1.0f, 2);
    // The ring has five points because the last repeats the first to close the square, and the {5}
    // matches that count.
    ASSERT_NE(CreateAreaFromArrays(source->GetActiveLayer()->GetDisplayList(),
                                   {{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}}, {5}, &line, &fill, 1),
              nullptr);
    FONTBUNDLE font;
    InitFontBundle(&font, fontIndex, 0, 12.0, RGB(0, 0, 0), RGB(255, 255, 255));
    ASSERT_NE(CreateTextObject(source->GetActiveLayer()->GetDisplayList(), 3, GPOINT{1000, 1000}, 0.0, &font,
                               "Harbour", 0, 1, 1.0),
              nullptr);
  }
  PasteSource();

  // The pasted copy is expected as the target's last layer.
  PlotLayer* copy = target->m_layers.GetLastLayer();
  ASSERT_NE(copy, nullptr);
  DL_Area* area = nullptr;
  DL_Text* label = nullptr;
  // Walks the whole list and keeps the first area and the first text, so the order of the copies
  // does not matter.
  for (POSITION pos = copy->GetDisplayList()->GetHeadPosition(); pos;) {
    DisplayObject* obj = copy->GetDisplayList()->GetNextObject(pos);
    if (!area)
      area = dynamic_cast<DL_Area*>(obj);
    if (!label)
      label = dynamic_cast<DL_Text*>(obj);
  }
  ASSERT_NE(area, nullptr);
  ASSERT_NE(label, nullptr);
  vkc::PATITEM gotPattern;
  // The lookup uses the copy's own index in the target's table, so it finds the pattern only if
  // the index was changed to fit that table.
  ASSERT_TRUE(target->GetFillPatternTable().Get(area->FillBundlePtr()->pattern, &gotPattern));
  EXPECT_TRUE(gotPattern.SameAs(pattern)) << gotPattern.name;
  vkc::LINEITEM gotLine;
  ASSERT_TRUE(target->GetLineStyleTable().Get(area->LineBundlePtr()->style - vkc::LS_TABLE_BASE, &gotLine));
  EXPECT_TRUE(gotLine.SameAs(dashes)) << gotLine.name;
  vkc::FONTITEM gotFace;
  ASSERT_TRUE(target->GetFontTable().Get(label->FontBundlePtr()->font, &gotFace));
  EXPECT_STREQ(gotFace.face, "Test Face");
}

TEST_F(PasteDocumentsStyles, ADoubleClickPastesTheMapAndItsActiveLayerBecomesTheTargetsActiveOne)
{
  ASSERT_NE(doc, nullptr);
  source = doc;
  {
    CurrentDocScope scope(source, view);
    CLayerList& layers = source->m_layers;
    layers.GetFirstLayer()->SetName("First");
    layers.AddLayer("Second", false);
    layers.AddLayer("Third", false);
    layers.AddLayer("Fourth", false);
    int i = 0;
    for (POSITION pos = layers.GetHeadPosition(); pos; ++i) {
      PlotLayer* layer = layers.GetNextLayer(pos);
      // The squares start at x = 1000, 5000, 9000 and 13000, each 3000 wide, leaving gaps of 1000.
      const double x = 1000.0 + 4000 * i;
      ASSERT_NE(CreateAreaFromArrays(layer->GetDisplayList(), {{x, 0}, {x + 3000, 0}, {x + 3000, 3000}, {x, 3000}, {x, 0}},
                                     {5}, nullptr, nullptr, 1),
                nullptr);
      // Index 2 is the third of four layers, so a paste that merely activated the first or last
      // copy would fail the name check.
      if (i == 2)
        layers.SetActiveLayer(layer);
    }
    ASSERT_STREQ(layers.GetActiveLayer()->GetName().GetString(), "Third");
  }
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57600));
  AfxPumpMessages();
  auto* target = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target, source);
  // Layer and count are taken before the paste, as the Undo checks at the end compare against
  // them.
  PlotLayer* activeBefore = target->GetActiveLayer();
  const int countBefore = target->m_layers.GetCount();
  bool listed = false;
  // Queued before the menu command, since the modal dialog has to be answered while that command
  // is still running. A failed ASSERT in here leaves just the lambda, which is why the test checks
  // the listed flag afterwards.
  AfxQueueModalAction([&](CWnd* w) {
    auto* list = static_cast<CListBox*>(w->GetDlgItem(101));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      if (text != source->GetTitle())
        continue;
      listed = true;
      // The notification carries the control's id and handle but no row, so the row must be
      // selected first.
      list->SetSel(i, TRUE);
      // the list's double click, as the list box reports it
      w->SendMessage(WM_COMMAND, MAKEWPARAM(101, LBN_DBLCLK), LPARAM(list->GetSafeHwnd()));
      AfxPumpMessages();
      // Leaves the loop at once, because the double click is expected to close the dialog that
      // owns the list.
      return;
    }
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 1323));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // Drops an action left over from a dialog that did not open, so that it cannot answer a later
  // one.
  AfxClearModalActions();
  ASSERT_TRUE(listed);
  EXPECT_EQ(frame->GetActiveDocument(), target) << "the dialog closed over the target";
  ASSERT_EQ(target->m_layers.GetCount(), countBefore + 4) << "the double click pasted the map";
  PlotLayer* active = target->GetActiveLayer();
  ASSERT_NE(active, nullptr);
  EXPECT_NE(active, activeBefore);
  // Looks for the name within the copy's name, which allows the paste to add text around it.
  EXPECT_NE(std::string(active->GetName().GetString()).find("Third"), std::string::npos) << active->GetName().GetString();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(target->m_layers.GetCount(), countBefore);
  // Compares pointers: the very layer that was active before must be active again, not one with an
  // equal name.
  EXPECT_EQ(target->GetActiveLayer(), activeBefore);
}

}  // namespace
