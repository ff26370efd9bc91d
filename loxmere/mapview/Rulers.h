// The rulers along the top and the left of a map view, and the layout of
// the map frame that holds them and the view.
#pragma once

#include <functional>
#include <vector>

#include "afx/CString.h"
#include "afx/Wnd.h"
#include "win/win.h"

class CZoomView;

// The view's command that opens the Options sheet on its rulers and grid.
constexpr unsigned kRulerGridSettingsCommand = 1160;

constexpr int kNoRulerMark = static_cast<int>(0x8FFFFFFF);

// Ruler levels of a division count: levels and the factor between the
// second level's subdivisions and the unit (16 -> 5, 2; 10 -> 3, 5).
void GetRulerLevels(int divisions, int* levels, int* factor);

struct RulerTick {
  int pos;     // device position along the ruler
  int length;  // pixels across the ruler
};
struct RulerLabel {
  int pos;  // where the text starts along the ruler
  CString text;
};
// Ticks and labels of one ruler over the clip range [clipStart, clipEnd]
// (device pixels along the ruler): d pixels per ruler unit, x0 the device
// position of the ruler's origin, thickness the client size across the
// ruler. A label is kept when its width is below the unit's pixels less 2;
// it starts its length (the width on the horizontal ruler, textHeight on
// the vertical one, the width when that is not given) plus one pixel before
// the unit tick. Vertical rulers show negated values.
void ComputeRulerMarks(double d, double x0, int clipStart, int clipEnd, int thickness, int divisions,
                       bool vertical, const std::function<int(const char*)>& textWidth,
                       std::vector<RulerTick>* ticks, std::vector<RulerLabel>* labels,
                       const std::function<int(const char*)>& textHeight = nullptr);

// The map frame's layout with the rulers shown: rectangles (x, y, width,
// height in the RECT fields left, top, right, bottom) of the two rulers and
// the view for a client area, the ruler thickness t and the screen's aspect.
struct FrameLayout {
  RECT hRuler, vRuler, view;
};
FrameLayout ComputeFrameLayout(int clientWidth, int clientHeight, int t, int aspectX, int aspectY);

class CRulerWnd : public CWnd {
 public:
  explicit CRulerWnd(bool horizontal);
  ~CRulerWnd() override;

  // A window of the general library's ruler class "VK_Ruler" unless
  // another class is named.
  BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
              UINT id) override;
  void SetView(CZoomView* view) { m_pView = view; }
  CZoomView* GetView() const { return m_pView; }
  void SetOriginAndUnit(int origin, int unit);
  void SetDivisions(int n);
  void SetShowPosition(bool show);
  // Moves the position mark (inverting the old and the new line on the
  // window); with the client image given, on that image.
  void TrackPosition(int pageCoordinate, HDC clientImage = nullptr);
  void ScrollRuler(int pixels);
  void CopyState(const CRulerWnd& other);
  // Paints the ruler into a 32-bit DIB device context over the clip.
  void Paint(HDC target, const RECT& clip, int clientWidth, int clientHeight);
  // The device position of a page coordinate along this ruler's axis.
  int MarkDevicePos(int pageCoordinate) const;

  int GetOrigin() const { return m_origin; }
  int GetUnit() const { return m_unit; }
  int GetDivisions() const { return m_divisions; }
  int GetMark() const { return m_mark; }
  bool GetShowPosition() const { return m_showPosition; }
  bool IsHorizontal() const { return m_horizontal; }
  int GetInvalidations() const { return m_invalidations; }
  // The automation object's slot (made on the first request, cut off when
  // the window goes).
  void*& AutomationSlot() { return m_pAutomation; }

  // The window paints itself from its creation on: WM_PAINT draws the
  // update region through an offscreen picture of the client size.
  LRESULT OnCreateMsg(WPARAM, LPARAM);
  LRESULT OnPaintMsg(WPARAM, LPARAM);
  LRESULT OnEraseBackgroundMsg(WPARAM, LPARAM);
  LRESULT OnLButtonDblClkMsg(WPARAM, LPARAM);
  LRESULT OnContextMenuMsg(WPARAM, LPARAM);
  // Context help: the horizontal ruler's topic or the vertical one's.
  LRESULT OnHelpHitTest(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Exclusive-or of one line across the ruler with light grey: drawing it
  // twice restores the picture.
  void InvertMark(HDC image, int devicePos);

  void* m_pAutomation = nullptr;
  CZoomView* m_pView = nullptr;
  int m_origin = 0;
  int m_unit = 1000;
  int m_mark = kNoRulerMark;
  int m_divisions;
  bool m_showPosition;
  bool m_horizontal;
  int m_invalidations = 0;
};
