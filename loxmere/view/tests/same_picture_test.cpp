// The same drawing calls give the same picture on an offscreen bitmap, on a
// window painted through WM_PAINT and through a recorded metafile played
// back (the PDF printer is compared with the bitmap in the image library's
// own tests).
#include <gtest/gtest.h>

#include "afx/Wnd.h"
#include "vazudur2/WindowDC.h"
#include "vazudur2/tests/scene_fixture.h"
#include "view/DrawingContexts.h"

namespace {

constexpr int W = 320, H = 300;

class CSceneWnd : public CWnd {
 public:
  int paints = 0;
  LRESULT OnPaintMsg(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    BeginPaint(m_hWnd, &ps);
    {
      CWindowGDC gdc(ps.hdc);
      EXPECT_EQ(gdc.GetGDCType(), GDC_SCREEN);
      Scene(gdc);
    }
    EndPaint(m_hWnd, &ps);
    ++paints;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSceneWnd, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
END_MESSAGE_MAP()

int Differences(const CDibGDC& a, const CDibGDC& b) {
  int n = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) n += a.GetDibPixel(x, y) != b.GetDibPixel(x, y);
  return n;
}

TEST(SamePicture, BitmapWindowAndPlayedMetafileAgree) {
  CDibGDC direct(W, H, 32);
  direct.FillDib(kWhite);
  Scene(direct);

  // A window painting the scene, copied into a bitmap
  AfxEnsureWindowSystem();
  CSceneWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "scene", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
  ASSERT_TRUE(UpdateWindow(wnd.m_hWnd));
  EXPECT_EQ(wnd.paints, 1);
  CDibGDC window(W, H, 32);
  HDC wdc = GetDC(wnd.m_hWnd);
  ASSERT_TRUE(BitBlt(window.GetAssociatedDC(), 0, 0, W, H, wdc, 0, 0, SRCCOPY));
  ReleaseDC(wnd.m_hWnd, wdc);
  wnd.DestroyWindow();

  // A metafile of the frame, played into a bitmap of the same size
  RECT frame{0, 0, W, H};
  CMetafileGDC rec(nullptr, &frame, "scene");
  ASSERT_NE(rec.GetHGDC(), nullptr);
  Scene(rec);
  HENHMETAFILE mf = rec.Close();
  ASSERT_NE(mf, nullptr);
  CDibGDC played(W, H, 32);
  played.FillDib(kWhite);
  IMARECT target{0, 0, W, H};
  ASSERT_TRUE(played.WinEnhMetafile(mf, &target, nullptr));
  DeleteEnhMetaFile(mf);

  EXPECT_EQ(Differences(direct, window), 0);
  EXPECT_EQ(Differences(direct, played), 0);
  EXPECT_EQ(direct.GetDibPixel(250, 180), kRed);  // the scene is there
  EXPECT_EQ(direct.GetDibPixel(110, 180), kWhite);
}

}  // namespace
