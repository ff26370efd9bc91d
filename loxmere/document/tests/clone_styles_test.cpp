// Texts and points cloned into another document's layer take their font and
// symbol font into that document's font table, curves and shapes their line
// style and fill pattern into its style tables; within one document, and
// for built-in symbols, the indexes stay as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "attributes/Attributes.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"

using namespace lxtest;

namespace {

// Both the table entries and the keys for Find are built here, so an entry and its key are made
// the same way. snprintf cuts a name that is too long for the buffer and still ends it with a
// zero.
vkc::FONTITEM Face(const char* name)
{
  vkc::FONTITEM item;
  std::snprintf(item.face, sizeof item.face, "%s", name);
  return item;
}

// An index the table does not know gives "?", which matches none of the faces used here. A wrong
// index then fails the comparison of names, and an unset item is never read.
std::string FaceAt(const vkc::CFontTable& table, int index)
{
  vkc::FONTITEM item;
  return table.Get(index, &item) ? std::string(item.face) : std::string("?");
}

// Holds two documents: doc from the base fixture as the source and other as the target. A test
// puts an object into from, clones it to to and resolves the copy's indexes through the target's
// tables. Names and patterns are compared, not raw numbers, because the same entry may stand at
// different places in the two tables.
class CloneStylesTest : public DocFixture {
 protected:
  void SetUp() override
  {
    // Has to come first, since the lines below already use doc.
    DocFixture::SetUp();
    other = std::make_unique<CPlotDoc>();
    // the source knows three faces, the target one, at other places
    for (const char* f : {"Alpha Sans", "Beta Serif", "Gamma Symbols"})
      doc->GetFontTable().Add(Face(f));
    other->GetFontTable().Add(Face("Delta Mono"));
    // Counted after the faces above are in, so a test can tell a clone that adds one entry
    // (targetFaces + 1) from one that adds none or a duplicate.
    targetFaces = other->GetFontTable().GetCount();
    sourceFaces = doc->GetFontTable().GetCount();
    // Borrowed pointers into the layers of the two documents; they are good only as long as those
    // documents live.
    from = doc->GetActiveLayer()->GetDisplayList();
    to = other->GetActiveLayer()->GetDisplayList();
  }
  void TearDown() override
  {
    // The second document goes while the base fixture is still set up; to must not be used after
    // this.
    other.reset();
    DocFixture::TearDown();
  }
  std::unique_ptr<CPlotDoc> other;
  CDisplayList* from = nullptr;
  CDisplayList* to = nullptr;
  int targetFaces = 0, sourceFaces = 0;
};

TEST_F(CloneStylesTest, ATextClonedIntoAnotherDocumentKeepsItsFace)
{
  auto* text = new DL_Text(DOK_TEXT);
  text->m_text = "Albany";
  const SHORT beta = SHORT(doc->GetFontTable().Find(Face("Beta Serif")));
  text->m_font.font = beta;
  // Find gives -1 for an unknown face, so this stops the test if the fixture did not register it.
  ASSERT_GE(beta, 0);
  // The target must lack the face beforehand, otherwise the count below could not show that the
  // clone brought it along.
  ASSERT_EQ(other->GetFontTable().Find(Face("Beta Serif")), -1);
  from->AddObject(text);
  auto* copy = static_cast<DL_Text*>(text->Clone(to));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(FaceAt(other->GetFontTable(), copy->m_font.font), "Beta Serif");
  EXPECT_EQ(other->GetFontTable().GetCount(), targetFaces + 1);
  EXPECT_EQ(text->m_font.font, beta);  // the source is untouched
  // a second clone finds the face already there
  auto* again = static_cast<DL_Text*>(text->Clone(to));
  // Same index and an unchanged count together show that the entry is reused. A clone that added
  // blindly would leave the count at targetFaces + 2.
  EXPECT_EQ(again->m_font.font, copy->m_font.font);
  EXPECT_EQ(other->GetFontTable().GetCount(), targetFaces + 1);
  // within the document the index stays
  auto* same = static_cast<DL_Text*>(text->Clone(from));
  // The list decides: cloning into the source's own list leaves the index at beta and adds nothing
  // to the source table.
  EXPECT_EQ(same->m_font.font, beta);
  EXPECT_EQ(doc->GetFontTable().GetCount(), sourceFaces);
}

TEST_F(CloneStylesTest, APointClonedIntoAnotherDocumentKeepsItsSymbolFont)
{
  auto* point = new DL_Point;
  point->m_marker.font = SHORT(doc->GetFontTable().Find(Face("Gamma Symbols")));
  point->m_marker.symbol = 12;
  ASSERT_GE(point->m_marker.font, 0);
  // Guards the test itself: if the target had this face at the same index, a clone that merely
  // copied the number would pass unnoticed. An index past the target's table gives "?" and is fine
  // too.
  ASSERT_NE(FaceAt(other->GetFontTable(), point->m_marker.font), "Gamma Symbols");
  from->AddObject(point);
  auto* builtIn = new DL_Point;
  // With -1 there is no table entry behind the marker, so the clone has to pass it on as it is and
  // not look it up.
  builtIn->m_marker.font = -1;
  builtIn->m_marker.symbol = 4;
  from->AddObject(builtIn);
  auto* copy = static_cast<DL_Point*>(point->Clone(to));
  auto* builtInCopy = static_cast<DL_Point*>(builtIn->Clone(to));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(FaceAt(other->GetFontTable(), copy->m_marker.font), "Gamma Symbols");
  // The symbol number is kept as it is; only the font index is translated.
  EXPECT_EQ(copy->m_marker.symbol, 12);
  EXPECT_EQ(builtInCopy->m_marker.font, -1);
  EXPECT_EQ(builtInCopy->m_marker.symbol, 4);
  // Two points were cloned but one face was added: the built-in symbol contributes none.
  EXPECT_EQ(other->GetFontTable().GetCount(), targetFaces + 1);
}

// A curve and a rectangle cloned into another document keep their line
// style and fill pattern there; within the document the indexes stay.
TEST_F(CloneStylesTest, CurvesAndShapesClonedIntoAnotherDocumentKeepTheirLineAndFill)
{
  vkc::LINEITEM dashes, own;
  std::snprintf(dashes.name, sizeof dashes.name, "%s", "Dashes");
  dashes.type = 3;
  dashes.count = 1;
  dashes.values[0] = 9;
  std::snprintf(own.name, sizeof own.name, "%s", "Own");
  // Gives the target table different content from the source's, so a style number copied unchanged
  // would not lead to "Dashes" there.
  other->GetLineStyleTableForMerge()->Add(own);
  const int line = doc->GetLineStyleTableForMerge()->Add(dashes);
  vkc::PATITEM stripes, plain;
  // Every row is filled alike and differs from the 0x0F0F of the target's own pattern, so rows[0]
  // is enough to tell the two apart.
  for (WORD& r : stripes.rows)
    r = 0x3333;
  for (WORD& r : plain.rows)
    r = 0x0F0F;
  other->GetFillPatternTableForMerge()->Add(plain);
  const int fill = doc->GetFillPatternTableForMerge()->Add(stripes);
  ASSERT_GE(line, 0);
  ASSERT_GE(fill, 0);
  // The block is handed to CreateCurveObject with its count of 2 and is not freed here.
  auto* block = static_cast<GPOINT*>(std::malloc(2 * sizeof(GPOINT)));
  block[0] = {0, 0};
  block[1] = {100, 50};
  LINEBUNDLE bundle = doc->m_defLine;
  // A line style from the table is stored as LS_TABLE_BASE plus the index, whereas the fill
  // pattern further down holds the bare index.
  bundle.style = SHORT(vkc::LS_TABLE_BASE + line);
  DL_Curve* curve = CreateCurveObject(from, 0, 1.0, block, 2, &bundle, nullptr, 1);
  ASSERT_NE(curve, nullptr);
  auto* rect = new DL_Solid(DOK_RECT);
  rect->m_line.style = SHORT(vkc::LS_TABLE_BASE + line);
  rect->m_fill.pattern = SHORT(fill);
  from->AddObject(rect);
  // Resolves a line bundle through the given table down to the name, because the style number may
  // rightly differ between the documents.
  auto lineName = [](const vkc::CLineStyleTable& table, const LINEBUNDLE& l) {
    vkc::LINEITEM item;
    GetLineStyleItem(&l, &table, &item);
    return std::string(item.name);
  };
  auto* curveCopy = static_cast<DL_Curve*>(curve->Clone(to));
  auto* rectCopy = static_cast<DL_Solid*>(rect->Clone(to));
  ASSERT_NE(curveCopy, nullptr);
  ASSERT_NE(rectCopy, nullptr);
  EXPECT_EQ(lineName(other->GetLineStyleTable(), curveCopy->m_line), "Dashes");
  EXPECT_EQ(lineName(other->GetLineStyleTable(), rectCopy->m_line), "Dashes");
  vkc::PATITEM pattern;
  // Stops here if the copied index is unknown to the target, so the pattern is not read unset.
  ASSERT_TRUE(other->GetFillPatternTable().Get(rectCopy->m_fill.pattern, &pattern));
  EXPECT_EQ(pattern.rows[0], 0x3333);
  EXPECT_EQ(curve->m_line.style, SHORT(vkc::LS_TABLE_BASE + line));  // the source is untouched
  auto* same = static_cast<DL_Solid*>(rect->Clone(from));
  EXPECT_EQ(same->m_line.style, rect->m_line.style);
  EXPECT_EQ(same->m_fill.pattern, rect->m_fill.pattern);
}

// A legend cloned into another document: its items take their styles into
// that document's tables as well.
TEST_F(CloneStylesTest, ALegendsItemsClonedIntoAnotherDocumentKeepTheirFaceAndFill)
{
  auto* legend = new DL_Legend;
  from->AddObject(legend);
  auto* text = new DL_Text(DOK_TEXT);
  text->m_text = "Population";
  text->m_font.font = SHORT(doc->GetFontTable().Find(Face("Beta Serif")));
  ASSERT_GE(text->m_font.font, 0);
  // The items go into the legend's own list and not into the layer's, so the clone has to
  // translate the styles of nested objects as well.
  legend->m_pItems->AddObject(text);
  vkc::PATITEM stripes, plain;
  for (WORD& r : stripes.rows)
    r = 0x5555;
  for (WORD& r : plain.rows)
    r = 0x0F0F;
  other->GetFillPatternTableForMerge()->Add(plain);
  const int fill = doc->GetFillPatternTableForMerge()->Add(stripes);
  auto* sample = new DL_Solid(DOK_RECT);
  sample->m_fill.pattern = SHORT(fill);
  legend->m_pItems->AddObject(sample);
  auto* copy = static_cast<DL_Legend*>(legend->Clone(to));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_pList, to);
  // Checked before the head and the tail are taken, as the casts below rely on exactly two items
  // in the order they were added: text first, sample last.
  ASSERT_EQ(copy->m_pItems->GetCount(), 2);
  auto* textCopy = static_cast<DL_Text*>(copy->m_pItems->GetObjectAt(copy->m_pItems->GetHeadPosition()));
  auto* sampleCopy = static_cast<DL_Solid*>(copy->m_pItems->GetObjectAt(copy->m_pItems->GetTailPosition()));
  EXPECT_EQ(FaceAt(other->GetFontTable(), textCopy->m_font.font), "Beta Serif");
  vkc::PATITEM pattern;
  ASSERT_TRUE(other->GetFillPatternTable().Get(sampleCopy->m_fill.pattern, &pattern));
  EXPECT_EQ(pattern.rows[0], 0x5555);
}

}  // namespace
