// The "Object Data" report of an object's linked row, asked through the
// program's own automation objects on the imported states: one line per
// worksheet column, its name from the header row and the state's value;
// a hidden state gives no report.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "automation/AutoObjects.h"
#include "com/Variant.h"
#include "document/PlotLayer.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "object_report.h"
#include "states_fixture.h"

namespace {

// Drives the report through automation while also reaching the map objects directly. SetUp gets
// the document's ActiveLayer object, Report() calls ObjectDataReport on it, and State() finds the
// same object in the display list so that a test can change its flags between two calls.
class ObjectDataReportRoad : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one must stop
    // by itself.
    if (HasFatalFailure())
      return;
    ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
    ASSERT_TRUE(document);
    VARIANT r;
    ASSERT_EQ(DispatchCall(document.get(), "ActiveLayer", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    automationLayer = ComPtr<IDispatch>(r.pdispVal);
  }
  void TearDown() override
  {
    // The layer reference is dropped before the base fixture tears down what it refers to.
    automationLayer.Reset();
    StatesFixture::TearDown();
  }
  // The report the member opened (null when it opened none).
  const vkc::CReport* Report(const char* pid)
  {
    // LastWindow() may still give an earlier report, so only a pointer that differs after the call
    // counts as opened.
    const vkc::CReport* before = CDataReport::LastWindow();
    VARIANT r;
    EXCEPINFO ei;
    EXPECT_EQ(DispatchCall(automationLayer.get(), "ObjectDataReport", DISPATCH_METHOD, {VariantBstr(pid)}, &r, &ei),
              S_OK);
    AfxPumpMessages();
    const vkc::CReport* now = CDataReport::LastWindow();
    return now != before ? now : nullptr;
  }
  DisplayObject* State(const char* pid)
  {
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      // GetNextObject also advances pos, which is why the loop has no step of its own.
      DisplayObject* o = list->GetNextObject(pos);
      // ID labels are entries of the same list and are passed over, as are objects without a PID.
      if (!o->IsIDLabel() && o->GetPIDLabel() && o->GetPIDLabel()->m_text.str() == pid)
        return o;
    }
    return nullptr;
  }
  ComPtr<IDispatch> automationLayer;
};

TEST_F(ObjectDataReportRoad, TheStatesRowIsListedColumnByColumnUnderItsNames)
{
  const vkc::CReport* report = Report("KS");
  ASSERT_NE(report, nullptr) << "the member opened a report window";
  const std::string text = report->GetPlainText();
  EXPECT_NE(text.find("Object Data"), std::string::npos) << text;
  EXPECT_EQ(lxtest::ReportRow(text, "Data Column"), (std::vector<std::string>{"Data Column", "Data Value"})) << text;
  EXPECT_EQ(lxtest::ReportRow(text, "Name"), (std::vector<std::string>{"Name", "Kansas"})) << text;
  EXPECT_EQ(lxtest::ReportRow(text, "PID"), (std::vector<std::string>{"PID", "KS"})) << text;
  EXPECT_FALSE(lxtest::ReportRow(text, "Farms").empty()) << text;
}

TEST_F(ObjectDataReportRoad, AHiddenStateGivesNoReport)
{
  DisplayObject* kansas = State("KS");
  ASSERT_NE(kansas, nullptr);
  kansas->m_flags |= DOF_HIDDEN;
  EXPECT_EQ(Report("KS"), nullptr);
  kansas->m_flags &= static_cast<BYTE>(~DOF_HIDDEN);
  // The second call shows that the flag alone held the report back, not an unknown PID.
  EXPECT_NE(Report("KS"), nullptr);
}

}  // namespace
