// The arrows of the buttons that move the chosen item of a list to the
// top, one up, one down and to the bottom.
#pragma once

class CWnd;

// Gives the four buttons (top, up, down, bottom) of a dialog or page their
// arrows; their captions stay as their tips.
void SetMoveButtonImages(CWnd* page, const int (&ids)[4]);
