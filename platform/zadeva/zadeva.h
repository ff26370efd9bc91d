// The general library: the window classes of its ruler, gauge and bit-edit
// controls, registered once by the program at start-up, and the gauge
// control itself.
#pragma once

#include "afx/Wnd.h"
#include "win/win.h"

// Each registers its window class ("VK_Ruler", "VK_Gauge", "VK_BitEdit");
// FALSE when it cannot be registered.
BOOL RegisterRuler(HINSTANCE instance);
BOOL RegisterGauge(HINSTANCE instance);
BOOL RegisterBitEdit(HINSTANCE instance);
// Whether a class of the library has been registered.
bool IsZadevaClassRegistered(const char* className);

// Gauge messages: the percentage shown (wParam 0-100, clamped) and, with
// wParam 1, the colour of the bar's background (lParam, 0x00BBGGRR).
#define VKGM_SETPERCENT 1025
#define VKGM_SETCOLOR 1028

// The "VK_Gauge" control: a percentage bar filled from the left in the
// selection colour over the background colour, the percentage written in
// its middle.
class CGaugeCtrl : public CWnd {
 public:
  CGaugeCtrl() = default;
  ~CGaugeCtrl() override;
  // Creates the control as a child of parent; FALSE when the class is not
  // registered or the window cannot be made.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int GetPercent() const { return m_percent; }
  COLORREF GetBackColor() const { return m_back; }
  HANDLE GetFontHandle() const { return m_font; }

 private:
  int m_percent = 0;
  COLORREF m_back = RGB(192, 192, 192);
  HANDLE m_font = nullptr;
};

// A window of a registered class of the library: "VK_Gauge" makes a
// CGaugeCtrl, "VK_BitEdit" a plain child window with that class name;
// "VK_Ruler" windows are made by the program's ruler class itself. Null when
// the class is unknown or not registered, or the window cannot be made. The
// caller deletes the object (which destroys the window).
CWnd* CreateZadevaWindow(const char* className, DWORD style, const RECT& rect, CWnd* parent, UINT id);
