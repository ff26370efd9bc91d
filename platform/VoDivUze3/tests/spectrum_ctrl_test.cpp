// The colour spectrum control driven off screen by mouse events and its
// messages: insertion, dragging, deletion, re-sorting, capacity, the
// notifications its host hears, and the bar it paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VoDivUze3/ColorMix.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "afx/Exceptions.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"

using namespace vkc;

namespace {

// One notification as the host received it. The values are copied out because the sender's
// structure need not outlive the message.
struct Note {
  UINT code;
  int node;
  double position;
};

// Parent of the control, recording its notifications in order. It reads each WM_NOTIFY as an
// NMSPECTRUM, so only the spectrum control may send it notices.
class Host : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_NOTIFY) {
      auto* nm = reinterpret_cast<const NMSPECTRUM*>(lParam);
      notes.push_back({nm->hdr.code, nm->node, nm->position});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Note> notes;
};

// Counts errors reported by the control. It lives outside the fixture so that the handler, a
// lambda without captures, can reach it.
int g_errors = 0;

// Hosts one 300 by 40 control per test. The helpers send mouse events at pixel positions and read
// or replace the node list through messages. Clicks at y = 5 fall on the markers, and clicks at y
// = 25 fall inside the bar, which spans 17 to 39.
class SpectrumCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterSpectrumCtrlClass(nullptr));
    ASSERT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 320, 60), nullptr, 0));
    ctrl = std::make_unique<CSpectrumCtrl>();
    ASSERT_TRUE(ctrl->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 40), &host, 102));
    host.ShowWindow(SW_SHOW);
    g_errors = 0;
    oldHandler = SetSpectrumErrorHandler([](const char*, int) { ++g_errors; });
  }
  void TearDown() override
  {
    SetSpectrumErrorHandler(oldHandler);
    // The control is destroyed before its parent. Holding it by pointer is what lets TearDown
    // choose this order.
    ctrl.reset();
    host.DestroyWindow();
  }
  QWidget* Widget() { return static_cast<QWidget*>(ctrl->GetWidget()); }
  // A real mouse event on the control's widget.
  void Mouse(QEvent::Type type, int x, int y, bool ctrlKey = false)
  {
    // Follows Qt's convention: a move names no button but lists the left one as held, and a
    // release names the button but no longer lists it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QPointF local(x, y);
    QMouseEvent ev(type, local, Widget()->mapToGlobal(local), button, held,
                   ctrlKey ? Qt::ControlModifier : Qt::NoModifier);
    // sendEvent delivers the event before it returns, so a test can check the control's state on
    // the next line.
    QApplication::sendEvent(Widget(), &ev);
  }
  void Press(int x, int y, bool ctrlKey = false) { Mouse(QEvent::MouseButtonPress, x, y, ctrlKey); }
  void Move(int x, int y) { Mouse(QEvent::MouseMove, x, y); }
  void Release(int x, int y) { Mouse(QEvent::MouseButtonRelease, x, y); }
  // Asks twice: without a buffer the message returns the node count, and the second call fills a
  // vector of that size.
  std::vector<SPECTRUMNODE> Nodes()
  {
    std::vector<SPECTRUMNODE> n(size_t(ctrl->SendMessage(SPM_GETNODES, 0, 0)));
    ctrl->SendMessage(SPM_GETNODES, 0, reinterpret_cast<LPARAM>(n.data()));
    return n;
  }
  // Replaces the node list and then forgets the notices so far, so a test sees only those its own
  // actions cause.
  void SetNodes(std::vector<SPECTRUMNODE> n)
  {
    ctrl->SendMessage(SPM_SETNODES, n.size(), reinterpret_cast<LPARAM>(n.data()));
    host.notes.clear();
  }
  int X(double p) { return ctrl->PixelOf(p); }
  QImage Picture()
  {
    UpdateWindow(ctrl->m_hWnd);
    return Widget()->grab().toImage();
  }

  Host host;
  std::unique_ptr<CSpectrumCtrl> ctrl;
  SpectrumErrorHandler oldHandler = nullptr;
};

TEST_F(SpectrumCtrlTest, NewControlIsBlackToWhiteWithTheLeftNodeSelected)
{
  auto n = Nodes();
  ASSERT_EQ(2u, n.size());
  EXPECT_EQ(0.0, n[0].position);
  EXPECT_EQ(RGB(0, 0, 0), n[0].color);
  EXPECT_EQ(RGB(255, 255, 255), n[1].color);
  EXPECT_EQ(0, ctrl->GetSelected());
  EXPECT_EQ(10, ctrl->GetCapacity());
  // The bar is 286 pixels wide, so positions 0 to 1 spread over 285 steps between its first and
  // last column. The tolerances of 1.0 / 285 in the other tests stand for one pixel.
  const RECT bar = ctrl->GetBar();
  EXPECT_EQ(7, bar.left);
  EXPECT_EQ(17, bar.top);
  EXPECT_EQ(293, bar.right);
  EXPECT_EQ(39, bar.bottom);
}

// Each column of the bar is the colour between its two nodes (within 1).
TEST_F(SpectrumCtrlTest, BarColumnsAreTheInterpolatedColours)
{
  SetNodes({{0, RGB(0, 0, 255)}, {0.4, RGB(0, 255, 0)}, {1, RGB(255, 0, 0)}});
  QImage img = Picture();
  ASSERT_FALSE(img.isNull());
  const RECT bar = ctrl->GetBar();
  const int y = (bar.top + bar.bottom) / 2;
  auto n = Nodes();
  for (size_t i = 0; i + 1 < n.size(); ++i) {
    const int x0 = X(n[i].position), x1 = X(n[i + 1].position);
    // Starts no further left than bar.left + 1, because the first column is the black frame and
    // not part of the gradient.
    for (int x = std::max(x0, int(bar.left) + 1); x < x1; ++x) {
      // The column's share of the way from x0 to x1 gives the mix of the two node colours. At x0
      // it is 0, the left node's own colour.
      const COLORREF want = InterpolateColor(n[i].color, n[i + 1].color, double(x - x0) / (x1 - x0));
      const QColor got = img.pixelColor(x, y);
      ASSERT_NEAR(GetRValue(want), got.red(), 1) << x;
      ASSERT_NEAR(GetGValue(want), got.green(), 1) << x;
      ASSERT_NEAR(GetBValue(want), got.blue(), 1) << x;
    }
  }
  EXPECT_EQ(QColor(0, 0, 0), img.pixelColor(bar.left, y));  // the frame
  EXPECT_EQ(QColor(0, 0, 0), img.pixelColor(bar.right - 1, y));
}

TEST_F(SpectrumCtrlTest, CtrlClickInsertsOnlyInsideTheBar)
{
  const RECT bar = ctrl->GetBar();
  // The first two are the frame columns, 7 and 292, and the others lie left and right of the bar.
  // None of them may insert a node.
  for (int x : {int(bar.left), int(bar.right) - 1, 2, 298}) {
    Press(x, 25, true);
    Release(x, 25);
  }
  EXPECT_EQ(2, ctrl->GetNodeCount());
  EXPECT_TRUE(host.notes.empty());
  // A new node takes the control's current colour, so setting it here decides the colour of the
  // node inserted next.
  ctrl->SendMessage(SPM_SETCOLOR, 0, RGB(10, 20, 30));  // node 0 takes it too
  const int x = X(0.5);
  Press(x, 25, true);
  Release(x, 25);
  auto n = Nodes();
  ASSERT_EQ(3u, n.size());
  EXPECT_NEAR(0.5, n[1].position, 1.0 / 285);
  EXPECT_EQ(RGB(10, 20, 30), n[1].color);
  EXPECT_EQ(1, ctrl->GetSelected());
  // Both notices come from the click: the new node is announced as selected first, then as a
  // change. Setting the colour by message adds none.
  ASSERT_EQ(2u, host.notes.size());
  EXPECT_EQ(SPN_SELECTED, host.notes[0].code);
  EXPECT_EQ(SPN_CHANGED, host.notes[1].code);
  EXPECT_EQ(1, host.notes[1].node);
}

TEST_F(SpectrumCtrlTest, DragPastTheEndHidesAndReleaseDeletes)
{
  SetNodes({{0, 0}, {0.5, RGB(0, 255, 0)}, {1, RGB(255, 255, 255)}});
  const int x = X(0.5);
  Press(x, 5);
  EXPECT_EQ(1, ctrl->GetSelected());
  EXPECT_TRUE(ctrl->IsDragging());
  // The middle node lies near pixel 149, so 200 further is beyond the 300 pixel control. The node
  // is only hidden at this point, and the release decides whether it is deleted.
  Move(x + 200, 5);
  EXPECT_TRUE(ctrl->IsHiddenNode());
  Release(x + 200, 5);
  EXPECT_EQ(2, ctrl->GetNodeCount());
  EXPECT_FALSE(ctrl->IsDragging());
  EXPECT_EQ(1, ctrl->GetSelected());  // the same index, limited to the last

  SetNodes({{0, 0}, {0.5, RGB(0, 255, 0)}, {1, RGB(255, 255, 255)}});
  Press(x, 5);
  Move(x + 200, 5);
  EXPECT_TRUE(ctrl->IsHiddenNode());
  Move(x + 20, 5);  // back before the release
  EXPECT_FALSE(ctrl->IsHiddenNode());
  Release(x + 20, 5);
  auto n = Nodes();
  ASSERT_EQ(3u, n.size());
  // A move of 20 pixels shifts the node by 20 / 285, about 0.07, to roughly 0.57.
  EXPECT_NEAR(0.5 + 20.0 / 285, n[1].position, 1.0 / 285);
}

// Nodes stay sorted by position while one is dragged. When the red node from 0.3 passes the green
// one at 0.6, its index changes from 1 to 2, and the selection has to follow the node, not the
// index.
TEST_F(SpectrumCtrlTest, DragPastANeighbourResortsAndKeepsTheSelection)
{
  SetNodes({{0, 0}, {0.3, RGB(255, 0, 0)}, {0.6, RGB(0, 255, 0)}, {1, RGB(255, 255, 255)}});
  const int x = X(0.3);
  Press(x, 5);
  ASSERT_EQ(1, ctrl->GetSelected());
  // Drops the selection notice of the press, so one found later can only come from the re-sorting.
  host.notes.clear();
  Move(X(0.8), 5);
  EXPECT_EQ(2, ctrl->GetSelected());
  Release(X(0.8), 5);
  auto n = Nodes();
  ASSERT_EQ(4u, n.size());
  EXPECT_EQ(RGB(0, 255, 0), n[1].color);
  EXPECT_EQ(RGB(255, 0, 0), n[2].color);
  EXPECT_NEAR(0.8, n[2].position, 2.0 / 285);
  EXPECT_EQ(2, ctrl->GetSelected());
  // The host must be told the new index, or it would go on addressing the node that now sits at 1.
  bool selectedAnew = false;
  for (const Note& note : host.notes)
    selectedAnew |= note.code == SPN_SELECTED && note.node == 2;
  EXPECT_TRUE(selectedAnew);
  double pos = 0;
  ctrl->SendMessage(SPM_GETPOSITION, 0, reinterpret_cast<LPARAM>(&pos));
  // The position message reads the selected node, which shows that the selection is still on the
  // dragged one.
  EXPECT_EQ(n[2].position, pos);
}

// The first and last node hold the ends of the spectrum, so Delete leaves them in place and works
// on nodes between them only.
TEST_F(SpectrumCtrlTest, DeleteKeyRemovesOnlyInnerNodes)
{
  SetNodes({{0, 0}, {0.5, RGB(0, 255, 0)}, {1, RGB(255, 255, 255)}});
  ctrl->SendMessage(WM_KEYDOWN, VK_DELETE, 0);  // node 0 selected: an end
  EXPECT_EQ(3, ctrl->GetNodeCount());
  Press(X(1), 5);  // the end node: selected, not dragged
  Release(X(1), 5);
  EXPECT_EQ(2, ctrl->GetSelected());
  EXPECT_FALSE(ctrl->IsDragging());
  ctrl->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(3, ctrl->GetNodeCount());
  Press(X(0.5), 5);
  Release(X(0.5), 5);
  // the key as the message loop hands it on
  MSG msg{};
  msg.hwnd = ctrl->m_hWnd;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_DELETE;
  // TRUE means the control used the key and the message loop must not pass it on.
  EXPECT_TRUE(ctrl->PreTranslateMessage(&msg));
  EXPECT_EQ(2, ctrl->GetNodeCount());
  // The deleted node's index 1 is kept and now belongs to the end node.
  EXPECT_EQ(1, ctrl->GetSelected());
}

// The control starts with 2 nodes, so after click k there are k + 2. The clicks lie 285 / 21,
// about 13 pixels, apart, so each inserts a node at a place of its own.
TEST_F(SpectrumCtrlTest, CapacityGrowsByTen)
{
  std::vector<int> capacities;
  for (int k = 1; k <= 20; ++k) {
    const int x = X(k / 21.0);
    Press(x, 25, true);
    Release(x, 25);
    capacities.push_back(ctrl->GetCapacity());
  }
  EXPECT_EQ(22, ctrl->GetNodeCount());
  // Entry 7 belongs to the eighth click, when 2 + 8 = 10 nodes just fill the first capacity.
  EXPECT_EQ(10, capacities[7]);   // 10 nodes
  EXPECT_EQ(20, capacities[8]);   // the eleventh
  EXPECT_EQ(20, capacities[17]);  // 20 nodes
  EXPECT_EQ(30, capacities[18]);  // the twenty-first
  auto n = Nodes();
  for (size_t i = 1; i < n.size(); ++i)
    EXPECT_LE(n[i - 1].position, n[i].position);
}

TEST_F(SpectrumCtrlTest, MessagesSetAndGetTheSelectedNode)
{
  SetNodes({{0, 0}, {0.5, RGB(0, 255, 0)}, {1, RGB(255, 255, 255)}});
  EXPECT_EQ(0, ctrl->GetSelected());
  // Starts as 1, so a message that wrote nothing could not pass for the black, 0, that is
  // expected.
  COLORREF c = 1;
  ctrl->SendMessage(SPM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&c));
  EXPECT_EQ(0u, c);
  Press(X(0.5), 5);
  Release(X(0.5), 5);
  double p = 0.25;
  ctrl->SendMessage(SPM_SETPOSITION, 0, reinterpret_cast<LPARAM>(&p));
  p = 1.5;  // outside: refused
  ctrl->SendMessage(SPM_SETPOSITION, 0, reinterpret_cast<LPARAM>(&p));
  ctrl->SendMessage(SPM_SETCOLOR, 0, RGB(1, 2, 3));
  auto n = Nodes();
  EXPECT_EQ(0.25, n[1].position);
  EXPECT_EQ(RGB(1, 2, 3), n[1].color);
  ctrl->SendMessage(SPM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&c));
  EXPECT_EQ(RGB(1, 2, 3), c);
  // a list without its ends is refused
  std::vector<SPECTRUMNODE> bad = {{0.1, 0}, {1, 0}};
  bool thrown = false;
  // The refusal may reach the caller as an exception or just through the error handler. Either is
  // accepted, but the handler must have counted exactly one error.
  try {
    ctrl->SendMessage(SPM_SETNODES, bad.size(), reinterpret_cast<LPARAM>(bad.data()));
  } catch (CException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown || g_errors == 1);
  EXPECT_EQ(1, g_errors);
  // The refused list left the earlier three nodes in place.
  EXPECT_EQ(3, ctrl->GetNodeCount());
}

TEST_F(SpectrumCtrlTest, MadeByClassNameOnlyWhenRegistered)
{
  // The caller owns the window that comes back, so it is put into a smart pointer. An unregistered
  // name gives null.
  std::unique_ptr<CWnd> w(CreateVkcWindow("VK_Spectrum", WS_CHILD, CRect(0, 0, 200, 40), &host, 100));
  ASSERT_NE(nullptr, w);
  EXPECT_NE(nullptr, dynamic_cast<CSpectrumCtrl*>(w.get()));
  EXPECT_EQ(100, w->GetDlgCtrlID());
  EXPECT_EQ(nullptr, CreateVkcWindow("VK_Other", WS_CHILD, CRect(0, 0, 5, 5), &host, 1));
}

}  // namespace

// Bitmap files for the node markers, made byte by byte from the Windows
// bitmap layout: file header, 40-byte info header, palette, rows bottom-up
// padded to four bytes.
namespace {

// Builds a 4-bit bitmap file in memory. The index function gives the palette entry for each pixel,
// with y counted from the top as in the decoded result.
std::vector<unsigned char> FourBitBitmap(int w, int h, const std::vector<DWORD>& palette,
                                         const std::function<int(int, int)>& index)
{
  // Rows are rounded up to whole 32-bit units. Five pixels take 20 bits, which makes (20 + 31) /
  // 32 = 1 unit, or 4 bytes.
  const size_t rowBytes = ((size_t(w) * 4 + 31) / 32) * 4;
  // Where the pixels begin: with four palette entries, 14 + 40 + 16 = 70.
  const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
  std::vector<unsigned char> f;
  // Numbers in the file are little-endian, low byte first.
  auto put16 = [&f](unsigned v) {
    f.push_back(v & 255);
    f.push_back((v >> 8) & 255);
  };
  auto put32 = [&f](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      f.push_back((v >> (8 * i)) & 255);
  };
  f.push_back('B');
  f.push_back('M');
  put32(offset + uint32_t(rowBytes * size_t(h)));
  put32(0);
  put32(offset);
  put32(40);
  put32(uint32_t(w));
  put32(uint32_t(h));
  put16(1);
  put16(4);
  put32(0);
  put32(uint32_t(rowBytes * size_t(h)));
  put32(2835);
  put32(2835);
  put32(uint32_t(palette.size()));
  put32(0);
  // An entry is stored as blue, green, red and a zero byte, so the palette values are given as
  // 0xRRGGBB and not as COLORREF.
  for (DWORD c : palette) {
    f.push_back(c & 255);
    f.push_back((c >> 8) & 255);
    f.push_back((c >> 16) & 255);
    f.push_back(0);
  }
  // The bottom row is written first, so the top row of the picture ends the file.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<unsigned char> row(rowBytes, 0);
    // Two pixels share a byte, the left one in the upper four bits. Bytes the pixels do not reach
    // stay zero as padding.
    for (int x = 0; x < w; ++x)
      row[size_t(x / 2)] |= (x % 2 == 0 ? index(x, y) << 4 : index(x, y));
    f.insert(f.end(), row.begin(), row.end());
  }
  return f;
}

TEST(SpectrumMarkerBitmap, FourBitFilesReadTopRowFirst)
{
  const std::vector<DWORD> palette = {0x000000, 0xFFFFFF, 0x00FF00, 0x123456};
  // The top row is entry 2, the rest of the last column entry 3 and all else entry 1, so rows read
  // in the wrong order or a shifted column would show.
  const auto bytes = FourBitBitmap(5, 3, palette, [](int x, int y) { return y == 0 ? 2 : (x == 4 ? 3 : 1); });
  std::vector<DWORD> px;
  int w = 0, h = 0;
  ASSERT_TRUE(vkc::ReadBitmapFilePixels(bytes, px, w, h));
  EXPECT_EQ(5, w);
  EXPECT_EQ(3, h);
  EXPECT_EQ(0x00FF00u, px[0]);      // top row
  EXPECT_EQ(0xFFFFFFu, px[5]);
  EXPECT_EQ(0x123456u, px[5 + 4]);
  // cut short, other depths or compressions, not a bitmap: refused
  struct Case {
    // Each case spoils one thing in a fresh copy of the good file. Byte 28 holds the bits per
    // pixel and byte 30 the compression. The fourth byte from the end starts the top row; 0xFF
    // makes its first two pixels index 15, and the palette has only four entries.
    const char* what;
    std::function<void(std::vector<unsigned char>&)> spoil;
  } cases[] = {
      {"cut short", [](std::vector<unsigned char>& f) { f.resize(f.size() - 3); }},
      {"16 bits", [](std::vector<unsigned char>& f) { f[28] = 16; }},
      {"compressed", [](std::vector<unsigned char>& f) { f[30] = 2; }},
      {"no signature", [](std::vector<unsigned char>& f) { f[0] = 'X'; }},
      {"index past the palette", [](std::vector<unsigned char>& f) { f[f.size() - 4] = 0xFF; }},
  };
  for (const Case& c : cases) {
    auto spoilt = bytes;
    c.spoil(spoilt);
    EXPECT_FALSE(vkc::ReadBitmapFilePixels(spoilt, px, w, h)) << c.what;
  }
}

TEST(SpectrumMarkerBitmap, TheShippedBitmapHoldsMaskMarkerAndSelectedMarker)
{
  const std::string path = std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/SpectrumNodes.bmp";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<DWORD> px;
  int w = 0, h = 0;
  ASSERT_TRUE(vkc::ReadBitmapFilePixels(bytes, px, w, h));
  // Three cells of 16 pixels side by side: the mask at x = 0, the normal marker at 16 and the
  // selected one at 32.
  ASSERT_EQ(48, w);
  ASSERT_EQ(15, h);
  auto at = [&](int x, int y) { return px[size_t(y * w + x)] & 0xFFFFFF; };
  // the mask: the box 11 x 10 ending in a point, black on white
  EXPECT_EQ(0u, at(0, 0));
  EXPECT_EQ(0u, at(10, 9));
  EXPECT_EQ(0xFFFFFFu, at(0, 10));   // the point has begun
  EXPECT_EQ(0u, at(5, 14));          // its tip
  EXPECT_EQ(0xFFFFFFu, at(11, 0));   // right of the cell
  // every cell has the mask's shape
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 11; ++x) {
      // Black in the mask means the pixel belongs to the marker, so the pixel 16 further right
      // must then be something other than white, the colour outside the shape.
      const bool shape = at(x, y) == 0;
      EXPECT_EQ(shape, at(16 + x, y) != 0xFFFFFFu) << x << "," << y;
    }
  EXPECT_EQ(0x808080u, at(16, 0));    // the normal marker's edge
  EXPECT_EQ(0xC0C0C0u, at(21, 5));    // and inside
  EXPECT_EQ(0xFFFFFFu, at(32 + 5, 4)); // the selected marker's inner box
  EXPECT_EQ(0u, at(32 + 1, 1));
  ASSERT_TRUE(vkc::LoadSpectrumMarkerBitmap(path.c_str()));
  // The failed load comes between the good one and the painting below, so the grey edges counted
  // there also show that the markers already loaded remain in use.
  EXPECT_FALSE(vkc::LoadSpectrumMarkerBitmap((path + ".missing").c_str()));
  // the control paints the loaded markers: the last node's edge is dark grey
  AfxEnsureWindowSystem();
  vkc::RegisterSpectrumCtrlClass(nullptr);
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
  vkc::CSpectrumCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(WS_VISIBLE, CRect(0, 0, 240, 60), &host, 100));
  QApplication::processEvents();
  const QImage picture = static_cast<QWidget*>(ctrl.GetWidget())->grab().toImage();
  int grey = 0;
  // A marker is 11 pixels wide and centred on its node, so it begins 5 pixels to the left. The
  // last node is used because a new control has the first one selected, and that is painted with
  // the other marker.
  const int x0 = ctrl.PixelOf(1.0) - 5;
  for (int y = 0; y < 20; ++y)
    for (int x = x0; x < x0 + 11; ++x)
      grey += picture.pixelColor(x, y) == QColor(128, 128, 128);
  EXPECT_GT(grey, 10);
  ctrl.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
