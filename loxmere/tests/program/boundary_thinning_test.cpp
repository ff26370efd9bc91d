// Boundary > Thin Boundary on the sample states in the program's windows,
// off screen: the thinning shows its gauge while the borders are thinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"
#include "status_texts.h"

namespace {

using BoundaryThinning = lxtest::StatesMapFixture;

// OK in the dialog with the states selected thins their borders under the
// "Thinning Points..." gauge.
TEST_F(BoundaryThinning, ThinningTheSelectedStatesShowsItsGauge)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  int areas = 0;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA) {
      o->Select(0, false, false);
      ++areas;
    }
  }
  list->MarkSelectionStale();
  ASSERT_GT(areas, 40);
  AfxQueueModalAction([&](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK, 0); });
  lxtest::StatusTexts texts;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1109));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(texts.Showed("Thinning Points..."));
  EXPECT_TRUE(doc->IsModified());
}

}  // namespace
