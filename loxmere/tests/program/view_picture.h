// The picture of a map window once its drawing has ended: the document's
// views invalidated, the drawing threads waited for, the window grabbed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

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

// The pixels of a picture in pure red (posted labels of a second variable
// made from the defaults, whose font is red).
inline size_t RedPixels(const CPicture& p)
{
  size_t n = 0;
  for (uint32_t px : p.pixels)
    n += (px & 0xFFFFFFu) == 0xFF0000u;
  return n;
}

}  // namespace lxtest
