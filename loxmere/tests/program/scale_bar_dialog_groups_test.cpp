// Map > Scale Bar... in the program's windows: the Scale Bar dialog shows
// its settings in their groups, each group box holding its caption.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "VoDivUze3/Attrib.h"
#include "program_fixture.h"

namespace {

class ScaleBarDialogGroups : public lxtest::ProgramFixture {};

TEST_F(ScaleBarDialogGroups, TheDialogShowsItsGroups)
{
  {
    // a map to measure: one square
    CurrentDocScope scope(doc, view);
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    ASSERT_NE(CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(),
                                   {{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}}, {5}, &line, &fill, 1),
              nullptr);
  }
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

}  // namespace
