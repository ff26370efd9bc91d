// The names the object lists give their entries, walked from the Edit
// menu's Select/Deselect from List: an object with a primary ID shows its
// ID, one without shows its place as the status bar writes positions, in
// braces, and the entries stay in ascending order of those texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/DataReport.h"
#include "VoDivUze3/Report.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "object_report.h"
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

// View > Report > Object Properties with "Quote IDs": the IDs, attributes
// and links go between double quotes, the measures never.
TEST_F(ObjectListNames, TheObjectReportQuotesTheTextsAndNeverTheMeasures)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Area* area = lxtest::PageBox(doc, 0.2, 0.2, 0.2, 0.2);
  ASSERT_NE(area, nullptr);
  FONTBUNDLE font;
  InitFontBundle(&font, 0, 0, 10.0, RGB(0, 0, 0), RGB(255, 255, 255));
  ASSERT_NE(CreateLabelForObject(list, area, "KS", DOK_PID, 0.0, 0, nullptr, &font), nullptr);
  area->Attrib1 = "two words";
  area->AssignHyperlink("http://example.org/ks");
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 3, 100.0, 0, 0);
  ASSERT_NE(CreatePointObject(list, lxtest::PagePoint(doc, 0.7, 0.7), &marker, 0, 1, 0, -1), nullptr);
  const vkc::CReport* before = CDataReport::LastWindow();
  ChooseFromMenu("View", 1042, {[](CWnd* d) {
                   d->CheckDlgButton(100, 0);
                   d->CheckDlgButton(101, 0);
                   d->CheckDlgButton(102, 1);  // Quote IDs
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  ASSERT_NE(report, before);
  const std::string text = report->GetPlainText();
  const std::vector<std::string> header = lxtest::ReportRow(text, "Object");
  ASSERT_EQ(header.size(), 11u) << text;
  EXPECT_EQ(header[10], "Hyperlink");
  const std::vector<std::string> areaRow = lxtest::ReportRow(text, "Area");
  ASSERT_EQ(areaRow.size(), 11u) << text;
  EXPECT_EQ(areaRow[1], "\"KS\"");
  EXPECT_EQ(areaRow[3], "\"two words\"");
  EXPECT_EQ(areaRow[10], "\"http://example.org/ks\"");
  for (int measure : {5, 6, 7})
    EXPECT_EQ(areaRow[measure].find('"'), std::string::npos) << "column " << measure << ": " << areaRow[measure];
  // A point answers every kind of the table: one vertex, "NA" for the
  // measures (never quoted), empty texts quoted.
  EXPECT_EQ(lxtest::ReportRow(text, "Point"),
            (std::vector<std::string>{"Point", "\"\"", "\"\"", "\"\"", "\"\"", "1", "NA", "NA", "NA", "NA", "\"\""}));
}

}  // namespace
