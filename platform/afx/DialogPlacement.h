// Dialogs that place their controls themselves: the template's automatic
// arrangement stops, a static text wraps its words, and text is measured
// the way a static control wraps it.
#pragma once

#include "afx/Wnd.h"

// From now on the dialog's controls stay where its code puts them (and
// where they are now until then).
void AfxPlaceDialogControls(CWnd* dialog);
// A static text control breaks its text at word boundaries (and, with a
// single word longer than the line, inside it).
void AfxSetStaticWordWrap(CWnd* staticText, bool wrap);
bool AfxGetStaticWordWrap(const CWnd* staticText);
// The rectangle the text needs in the window's font, broken at word
// boundaries to lines at most `width` pixels wide (& not a prefix), from 0,0.
RECT AfxMeasureWrappedText(const CWnd* wnd, const char* text, int width);

// The part of a control where its own text is drawn (client pixels): a
// static's or push button's contents, a check box's or radio button's text
// beside its box, a group box's caption line, the text field of an edit or
// a combo box, the items' area of a list; the whole control for others.
RECT AfxGetControlTextRect(const CWnd* control);
