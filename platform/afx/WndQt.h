// Internal to the windowing layers' .cpp files (afx and docking): how a CWnd
// sits on its widget. Never include this from a header or from program code.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>

#include "afx/Wnd.h"

class QTimer;
class QLabel;
class QWheelEvent;

struct CWndImpl {
  QPointer<QWidget> widget;
  CString className;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  bool owned = true;
  std::map<UINT_PTR, QTimer*> timers;
  CMenu* menu = nullptr;
  QObject* filter = nullptr;
};

namespace lxafx {
void SetLabelText(QLabel* l, const QString& s);
// The window object of a widget (or of its nearest ancestor with one).
CWnd* WndOf(const QObject* o, bool searchParents = false);
QWidget* WidgetOf(const CWnd* w);
// Sends WM_COMMAND (id, code) from a control to its parent window.
void NotifyParent(QWidget* control, UINT code);
// Sends WM_NOTIFY with a header (code) from a control to its parent, after
// letting the control reflect it first.
LRESULT NotifyParentHdr(QWidget* control, NMHDR* hdr);
// Makes the widget of a control class ("Edit", "Button" ...).
QWidget* MakeControlWidget(const CString& className, DWORD style, const char* text, QWidget* parent);
// The window object for a control of that class made without a member to
// take it over (a control of a dialog template): a CEdit for "Edit", a
// CButton for "Button" ..., a plain CWnd for other classes, so that a
// control reached by id may be used as the control it is.
CWnd* NewControlObject(const CString& className);
// A window that owns the clipboard's promised formats renders them before
// it goes (WM_RENDERALLFORMATS).
void ClipboardOwnerDestroying(CWnd* wnd);
// Keeps the keyboard and mouse state and the cursor window (GetKeyState,
// SetCursor) in step with an input event; the loop's filter calls it before
// it offers the event to PreTranslateMessage.
void NoteInputEvent(QObject* o, QEvent* ev);
// The mouse position (screen) of the last mouse event of a window.
void NoteCursorPos(int x, int y);
// A window's own scroll bars (afx/ScrollBars.cpp): the client size their
// widget leaves, placing them after a resize, and a wheel turn that scrolls
// them (false: no shown bar for it).
QSize ClientSizeOf(const QWidget* w);
void LayoutOwnScrollBars(QWidget* w);
bool WheelScrollsOwnBars(CWnd* wnd, QWheelEvent* we);
// Connects the widget's signals to notifications (per control class).
void ConnectControlSignals(QWidget* w, const CString& className, DWORD style);
// Puts an up-down control (of "msctls_updown32") inside the right end of
// its buddy edit of the same parent, out of any layout; false (nothing
// done) for other widgets.
bool JoinUpDownBuddy(QWidget* arrows, QWidget* buddy);
// A control of a laid-out dialog destroyed leaves its place in the layout
// (an empty place of its size, known by its id); a control made later in
// the same window with that id takes the place (TakeLayoutPlace true).
void KeepLayoutPlace(QWidget* control, int id);
bool TakeLayoutPlace(QWidget* control, int id);
}  // namespace lxafx
