// The track bar (CSliderCtrl) as its parent and tests see it.
//
// A move by the user is told to the parent as WM_HSCROLL (WM_VSCROLL for
// TBS_VERT) with the request code in the low word of wParam, the position
// in the high word (TB_THUMBTRACK and TB_THUMBPOSITION) and the control's
// window in lParam: while the thumb is dragged TB_THUMBTRACK at each new
// position, on release TB_THUMBPOSITION and TB_ENDTRACK; a key or a click
// beside the thumb gives its line or page request once the position has
// moved, then TB_ENDTRACK. Positions set by the program (SetPos) are not
// told.
#pragma once

#include "afx/Controls.h"

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// The thumb and the channel it runs in (client coordinates of the bar).
void AfxGetSliderThumbRect(const CSliderCtrl* bar, RECT* rect);
void AfxGetSliderChannelRect(const CSliderCtrl* bar, RECT* rect);
