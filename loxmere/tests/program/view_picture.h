// The picture of a map window once its drawing has ended: the document's
// views invalidated, the drawing threads waited for, the window grabbed.
#pragma once

#include <gtest/gtest.h>

#include "afx/Wnd.h"
#include "document/PlotDoc.h"
#include "mapview/DrawThread.h"
#include "screenshot/Picture.h"

namespace lxtest {

inline CPicture SettledViewPicture(CPlotDoc* doc, CWnd* view)
{
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  WaitForDrawThreads();
  AfxPumpMessages();
  CPicture picture;
  EXPECT_TRUE(GrabWindowPicture(view, picture));
  return picture;
}

}  // namespace lxtest
