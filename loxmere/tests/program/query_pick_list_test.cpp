// The value lists of the Query dialog as a user opens them from a map
// window: one value per object that has the measure, ID labels and texts
// left out; the values of a column of the layer's linked worksheet, the
// title row left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

class QueryPickList : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    CurrentDocScope scope(doc, view);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    DisplayObject* area = CreateAreaObject(list, 0, 0, 0.0, lxtest::SquareBlock(1000, 1000, 1000), 4, nullptr, 1, nullptr, nullptr, 1);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->SetAttributeText(1, "Ohio"));  // its PID label, a text of the same list
    ASSERT_NE(CreateTextObject(list, DOK_TEXT, GPOINT{4000, 4000}, 0.0, nullptr, "Lake", 0, 1, 1.0), nullptr);
  }

  // The entries of the value list of the object information named `info`
  // (list 106), opened with the dialog's value button (126) in the Query
  // dialog of the map window's Query command (1120).
  std::vector<std::string> ValuesOf(const char* info)
  {
    std::vector<std::string> values;
    bool picked = false;
    AfxQueueModalAction([&](CWnd* query) {
      auto* infos = static_cast<CListBox*>(query->GetDlgItem(106));
      ASSERT_NE(infos, nullptr);
      const int item = infos->FindStringExact(-1, info);
      ASSERT_GE(item, 0) << info;
      infos->SetCurSel(item);
      AfxQueueModalAction([&](CWnd* pick) {
        picked = true;
        auto* list = static_cast<CListBox*>(pick->GetDlgItem(100));
        for (int i = 0; list && i < list->GetCount(); ++i) {
          CString text;
          list->GetText(i, text);
          values.push_back(text.GetString());
        }
        static_cast<CDialog*>(pick)->EndDialog(IDCANCEL);
      });
      query->SendMessage(WM_COMMAND, MAKEWPARAM(126, BN_CLICKED), 0);
      static_cast<CDialog*>(query)->EndDialog(IDCANCEL);
    });
    view->SendMessage(WM_COMMAND, 1120, 0);
    AfxClearModalActions();
    EXPECT_TRUE(picked) << info;
    return values;
  }
};

TEST_F(QueryPickList, AnAreaWithItsLabelGivesOneValue)
{
  EXPECT_EQ(ValuesOf("Polygons"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(ValuesOf("Vertices"), (std::vector<std::string>{"4"}));
  EXPECT_EQ(ValuesOf("PID"), (std::vector<std::string>{"Ohio"}));
}

}  // namespace

namespace {

// The worksheet value button (125) of the Query dialog over the states'
// linked data: the column's title row is left out, its numbers come once
// each in ascending order without quotes, its texts sorted and quoted; a
// double click on a value is OK and puts it at the caret of the expression.
class QueryWorksheetPickList : public lxtest::StatesFixture {
 protected:
  struct Picked {
    std::vector<std::string> values;
    std::string expression;
  };
  // The values listed for the column named `column` (list 103), the one at
  // `choose` double-clicked.
  Picked Pick(const char* column, int choose)
  {
    Picked picked;
    AfxQueueModalAction([&](CWnd* query) {
      auto* columns = static_cast<CListBox*>(query->GetDlgItem(103));
      ASSERT_NE(columns, nullptr);
      const int item = columns->FindStringExact(-1, column);
      ASSERT_GE(item, 0) << column;
      columns->SetCurSel(item);
      AfxQueueModalAction([&](CWnd* pick) {
        auto* list = static_cast<CListBox*>(pick->GetDlgItem(100));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount(); ++i) {
          CString text;
          list->GetText(i, text);
          picked.values.push_back(text.GetString());
        }
        list->SetCurSel(choose);
        pick->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_DBLCLK), reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
      });
      query->SendMessage(WM_COMMAND, MAKEWPARAM(125, BN_CLICKED), 0);
      CString where;
      query->GetDlgItemText(112, where);
      picked.expression = where.GetString();
      static_cast<CDialog*>(query)->EndDialog(IDCANCEL);
    });
    view->SendMessage(WM_COMMAND, 1120, 0);
    EXPECT_EQ(AfxPendingModalActions(), 0u) << column;
    AfxClearModalActions();
    return picked;
  }
};

TEST_F(QueryWorksheetPickList, NumbersOnceAscendingWithoutQuotesAndTextsQuoted)
{
  const Picked rings = Pick("Rings", 1);
  ASSERT_GE(rings.values.size(), 3u);
  for (size_t i = 0; i < rings.values.size(); ++i) {
    EXPECT_EQ(rings.values[i].find('"'), std::string::npos) << rings.values[i];
    if (i > 0) {
      EXPECT_LT(std::atof(rings.values[i - 1].c_str()), std::atof(rings.values[i].c_str()));
    }
  }
  EXPECT_EQ(rings.values[0], "1");
  EXPECT_EQ(rings.values[1], "2");
  EXPECT_EQ(rings.expression, "2");

  const Picked names = Pick("Name", 0);
  ASSERT_GE(names.values.size(), 40u);
  EXPECT_EQ(names.values[0], "Alabama");
  for (size_t i = 1; i < names.values.size(); ++i)
    EXPECT_LT(names.values[i - 1], names.values[i]);
  for (const std::string& v : names.values)
    EXPECT_NE(v, "Name") << "the title row is left out";
  EXPECT_EQ(names.expression, "\"Alabama\"");
}

}  // namespace
