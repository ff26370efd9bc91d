// The colour spectrum control "VK_Spectrum": a colour bar computed from
// nodes (a position from 0 to 1 and a colour each) under a row of node
// markers that the user clicks, drags, Ctrl-clicks to insert and deletes
// with the Delete key. Host dialogs talk to it only through the messages
// below and hear from it through WM_NOTIFY; it knows nothing of data
// values.
#pragma once

#include <functional>

#include <vector>

#include "VoDivUze3/ColorMix.h"
#include "afx/Wnd.h"
#include "win/win.h"

namespace vkc {

// Messages (wParam, lParam)
enum : UINT {
  SPM_SETNODES = 1024,     // count, SPECTRUMNODE*: replaces the nodes, selects node 0; the count
  SPM_GETNODES = 1025,     // -, SPECTRUMNODE* or null: copies the nodes; the count
  SPM_SETCOLOR = 1026,     // -, COLORREF: the colour of inserted nodes and of the selected node
  SPM_SETPOSITION = 1028,  // -, double*: moves the selected node (strictly inside 0..1)
  SPM_GETCOLOR = 1027,     // -, COLORREF*: the selected node's colour, 0 without a selection
  SPM_GETPOSITION = 1029,  // -, double*: the selected node's position
};
// Notification codes
enum : UINT { SPN_SELECTED = 100, SPN_CHANGED = 101 };

struct NMSPECTRUM {
  NMHDR hdr;
  int node;
  double position;
};

// Registers the class "VK_Spectrum" once (true when it already is).
BOOL RegisterSpectrumCtrlClass(HINSTANCE instance);
bool IsSpectrumCtrlClassRegistered();

// Broken preconditions (node lists without their ends, asking the
// position without a selection, deleting an end node) go to the handler;
// without one the class library's user exception abandons the command.
using SpectrumErrorHandler = void (*)(const char* file, int line);
SpectrumErrorHandler SetSpectrumErrorHandler(SpectrumErrorHandler handler);

// The node markers: 48 x 15 pixels (0x00RRGGBB, top row first) holding the
// mask (black shape on white) at x 0, the marker at 16 and the selected
// marker at 32, each 11 x 15. The program registers its bitmap 300; until
// then a built-in picture of the same shape is used.
void SetSpectrumMarkerImage(const DWORD* pixels, int width, int height);
// Reads a Windows bitmap file of 4, 8 or 24 bits a pixel (uncompressed,
// rows bottom-up or top-down) into 0x00RRGGBB pixels, top row first. False
// for anything else or a file cut short.
bool ReadBitmapFilePixels(const std::vector<unsigned char>& file, std::vector<DWORD>& pixels, int& width,
                          int& height);
// The markers from such a file (bitmap 300 as the program ships it); false
// leaves the markers as they were.
bool LoadSpectrumMarkerBitmap(const char* path);

class CSpectrumCtrl : public CWnd {
 public:
  CSpectrumCtrl();
  ~CSpectrumCtrl() override;
  // A child window of the class; FALSE when the class is not registered.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // State, for hosts and tests
  int GetNodeCount() const { return int(m_nodes.size()); }
  int GetCapacity() const { return m_capacity; }
  int GetSelected() const { return m_selected; }
  const RECT& GetBar() const { return m_bar; }
  bool IsDragging() const { return (m_flags & kDragging) != 0; }
  bool IsHiddenNode() const { return (m_flags & kHidden) != 0; }
  // The x pixel of a position on the bar.
  int PixelOf(double position) const;
  // Paints the whole control into a device context of its size.
  void Paint(HDC hdc, const RECT& area) const;

 private:
  LRESULT OnInputMsg(WPARAM, LPARAM) { return 0; }  // input goes through WindowProc
  DECLARE_MESSAGE_MAP()
  enum : unsigned { kHidden = 1, kDragging = 2, kBarChanged = 4 };
  void Layout();
  int BarWidth() const { return m_bar.right - m_bar.left - 1; }
  void Notify(UINT code);
  void Select(int index);
  void InvalidateMarker(int index);
  void InvalidateBar();
  bool MoveSelected(double position);
  void Resort();
  void DeleteSelected();
  void OnButtonDown(UINT flags, int x, int y);
  void OnMove(int x, int y);
  void OnButtonUp();
  void Fail(int line);

  unsigned m_flags = 0;
  int m_selected = 0;
  int m_lastX = 0, m_lastY = 0;
  int m_markerTop = 1;
  int m_markerWidth = 12;
  RECT m_bar{7, 17, 0, 0};
  COLORREF m_current = 0;
  int m_capacity = 10;
  std::vector<SPECTRUMNODE> m_nodes;
};

// A window of a class of this library made by class name ("VK_Spectrum":
// a CSpectrumCtrl); null when the class is unknown or not registered. The
// caller deletes the object.
CWnd* CreateVkcWindow(const char* className, DWORD style, const RECT& rect, CWnd* parent, UINT id);
// Puts a window of a class of this library in the place of control id of a
// dialog made from a template (where the template holds a placeholder of
// that id): same place in the layout, same id. The dialog's child list
// then holds the new window, which is deleted with the dialog. Null when the
// placeholder is missing or the class cannot make the window.
CWnd* ReplaceDlgItemByClass(CWnd* dialog, int id, const char* className, int minWidth, int minHeight);
// The same with a window that create makes in the given rectangle (with the
// id; the placeholder no longer holds it then). The caller owns the window.
CWnd* ReplaceDlgItemWith(CWnd* dialog, int id, int minWidth, int minHeight,
                         const std::function<CWnd*(const RECT&)>& create);

}  // namespace vkc
