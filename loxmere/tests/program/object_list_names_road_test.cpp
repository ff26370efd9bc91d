// The names the object lists give their entries, walked from the Edit
// menu's Select/Deselect from List: an object with a primary ID shows its
// ID, one without shows its place as the status bar writes positions, in
// braces, and the entries stay in ascending order of those texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"

namespace {

constexpr UINT kSelectFromList = 1016;

class ObjectListNames : public lxtest::ProgramFixture {};

TEST_F(ObjectListNames, AnObjectWithoutAnIdIsListedByItsPlaceInBraces)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  doc->m_coordDisplayUnits = 1;  // inches from the page corner
  const RECT& page = doc->GetPageRect();
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 3, 100.0, 0, 0);
  DL_Point* point = CreatePointObject(list, GPOINT{double(page.left + 2 * g_logPerInch), double(page.top + g_logPerInch)},
                                      &marker, 0, 1, 0, -1);
  ASSERT_NE(point, nullptr);
  DL_Area* named = lxtest::PageBox(doc, 0.6, 0.6, 0.1, 0.1);
  ASSERT_NE(named, nullptr);
  FONTBUNDLE font;
  InitFontBundle(&font, 0, 0, 10.0, RGB(0, 0, 0), RGB(255, 255, 255));
  ASSERT_NE(CreateLabelForObject(list, named, "KS", DOK_PID, 0.0, 0, nullptr, &font), nullptr);
  ASSERT_NE(named->GetPIDLabel(), nullptr);
  std::vector<std::string> texts;
  ChooseFromMenu("Edit", kSelectFromList, {[&](CWnd* d) {
                   auto* entries = static_cast<CListCtrl*>(d->GetDlgItem(104));
                   ASSERT_NE(entries, nullptr);
                   for (int i = 0; i < entries->GetItemCount(); ++i)
                     texts.push_back(entries->GetItemText(i, 0).GetString());
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                 }});
  // The named area, and the point by its place; the ID label itself is
  // listed by its own place too, after them.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "KS");
  EXPECT_EQ(texts[1].rfind("{2.00 in, ", 0), 0u) << texts[1];
  EXPECT_EQ(texts[1].substr(texts[1].size() - 4), " in}") << texts[1];
  for (size_t i = 1; i < texts.size(); ++i)
    EXPECT_LE(texts[i - 1], texts[i]) << "ascending order";
}

}  // namespace
