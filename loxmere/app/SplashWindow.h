// The splash window: a borderless picture centred over the main frame while
// the program starts. It goes at the first key or mouse press (which goes no
// further), before a message box or the file-association prompt, or when its
// timer fires.
#pragma once

#include <vector>

#include "afx/Wnd.h"

#define IDB_SPLASH 301

class CSplashWnd : public CWnd {
  DECLARE_DYNAMIC(CSplashWnd)
 public:
  static void EnableSplash(bool bEnable = true);
  static bool IsSplashEnabled();
  // When enabled and none is shown: makes the splash over the parent.
  static void ShowSplash(CWnd* pParentWnd);
  // A key press or a mouse button press (client or non-client area) while
  // a splash is shown hides it; true then, so that the message goes no
  // further.
  static bool FilterMessage(const MSG* pMsg);
  static void HideSplash();
  // The one splash window, null when none is shown.
  static CSplashWnd* GetSplash();
  // The palette the program realises while the splash is shown (null on
  // displays without palettes, which are all the displays here).
  static HPALETTE GetSplashPalette();

  // The picture of bitmap resource 301: a picture registered for it, else
  // the program's own drawn one. Pixels 0x00RRGGBB, top row first.
  static void RegisterSplashPicture(const DWORD* pixels, int width, int height);
  static void GetSplashPicture(std::vector<DWORD>& pixels, int& width, int& height);

  void OnTimer(UINT_PTR nIDEvent);
  void PostNcDestroy() override;

 private:
  CSplashWnd() = default;
  BOOL Create(CWnd* pParentWnd);
  DECLARE_MESSAGE_MAP()
};
