/*
 * Edits a colour gradient: a bar painted between coloured nodes, with a marker above it for each
 * node. Parents set and read the nodes by SPM messages and hear of changes through WM_NOTIFY;
 * mouse input selects, inserts, drags and deletes nodes. The nodes are kept in order of position,
 * the first and last are fixed ends, and m_selected has to follow when a node changes its place.
 * The registration flag and the error handler are shared by all controls under one lock, and the
 * marker image is shared as well. RegisterSpectrumCtrlClass must run before a control can be
 * created.
 */
#include "VoDivUze3/SpectrumCtrl.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "VoDivUze3/ColorMix.h"
#include "VoDivUze3/OwnerDraw.h"
#include "afx/Exceptions.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"

namespace vkc {

namespace {

std::mutex g_lock;
bool g_registered = false;
SpectrumErrorHandler g_errorHandler = nullptr;

// The image holds three cells at columns 0, 16 and 32: the mask, the normal marker and the
// selected one. Only the first 11 columns of a cell are drawn.
constexpr int kImageWidth = 48, kImageHeight = 15, kCell = 11;

// The built-in markers: a box 11 wide and 10 high ending in a downward
// point; the normal marker grey with a black outline, the selected one
// black with a white inner box.
std::vector<DWORD> BuiltInMarkers()
{
  std::vector<DWORD> px(size_t(kImageWidth * kImageHeight), 0xFFFFFF);
  auto inShape = [](int x, int y) {
    // Rows 0 to 9 are the full box. Row 10 covers columns 1 to 9 and row 14 just column 5.
    if (y < 10)
      return true;
    const int half = 5 - (y - 9);  // the point narrows by a pixel a row
    return x >= 5 - half && x <= 5 + half;
  };
  auto onEdge = [&](int x, int y) {
    return inShape(x, y) && (x == 0 || x == kCell - 1 || y == 0 || !inShape(x - 1, y) || !inShape(x + 1, y) ||
                             (y + 1 < kImageHeight && !inShape(x, y + 1)) || y == kImageHeight - 1);
  };
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kCell; ++x) {
      if (!inShape(x, y))
        continue;
      // Black in the mask cell marks the pixels that Paint draws; the white ones left over let the
      // background show.
      px[size_t(y * kImageWidth + x)] = 0x000000;
      px[size_t(y * kImageWidth + 16 + x)] = onEdge(x, y) ? 0x000000 : 0xC0C0C0;
      const bool inner = x >= 3 && x <= 7 && y >= 3 && y <= 6;
      px[size_t(y * kImageWidth + 32 + x)] = inner ? 0xFFFFFF : 0x000000;
    }
  return px;
}

std::vector<DWORD>& MarkerImage()
{
  static std::vector<DWORD> image = BuiltInMarkers();
  return image;
}

// Image pixels keep red in the high byte and a COLORREF keeps it in the low one, so 0xFF0000
// becomes 0x0000FF.
COLORREF FromRgbPixel(DWORD p) { return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255); }

void FillPixelRect(HDC hdc, int l, int t, int r, int b, COLORREF c) { FillRectColor(hdc, RECT{l, t, r, b}, c); }

bool Intersects(const RECT& a, const RECT& b)
{
  // Edges are exclusive: rectangles that merely touch do not intersect.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

BOOL RegisterSpectrumCtrlClass(HINSTANCE)
{
  std::lock_guard<std::mutex> lock(g_lock);
  // No window class is registered with the system here; the flag is what Create and
  // CreateVkcWindow ask for.
  g_registered = true;
  return TRUE;
}

bool IsSpectrumCtrlClassRegistered()
{
  std::lock_guard<std::mutex> lock(g_lock);
  return g_registered;
}

SpectrumErrorHandler SetSpectrumErrorHandler(SpectrumErrorHandler handler)
{
  std::lock_guard<std::mutex> lock(g_lock);
  // The previous handler is returned so that a caller can put it back later.
  SpectrumErrorHandler old = g_errorHandler;
  g_errorHandler = handler;
  return old;
}

void SetSpectrumMarkerImage(const DWORD* pixels, int width, int height)
{
  if (!pixels || width < kImageWidth || height < kImageHeight)
    return;
  std::vector<DWORD> image(size_t(kImageWidth * kImageHeight));
  // The source advances by its own width, so of a larger picture the top left 48 x 15 pixels are
  // taken.
  for (int y = 0; y < kImageHeight; ++y)
    std::memcpy(&image[size_t(y * kImageWidth)], pixels + size_t(y) * size_t(width), sizeof(DWORD) * kImageWidth);
  MarkerImage() = std::move(image);
}

// Reads an uncompressed bitmap of 4, 8 or 24 bits into top-down 0xRRGGBB pixels. The results are
// assigned at the very end, so a failure leaves the caller's variables as they were.
bool ReadBitmapFilePixels(const std::vector<unsigned char>& f, std::vector<DWORD>& pixels, int& width, int& height)
{
  auto u16 = [&f](size_t at) { return unsigned(f[at]) | unsigned(f[at + 1]) << 8; };
  auto u32 = [&f](size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
  };
  // 54 bytes are the 14 of the file header and the 40 of the smallest info header accepted; the
  // fixed offsets read below all lie within them.
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M')
    return false;
  const uint32_t offset = u32(10), headerSize = u32(14);
  if (headerSize < 40 || 14 + uint64_t(headerSize) > f.size())
    return false;
  const int32_t w = int32_t(u32(18)), h = int32_t(u32(22));
  const unsigned planes = u16(26), bits = u16(28);
  const uint32_t compression = u32(30);
  // The limits keep the size calculations small and let a negative height be negated without
  // overflow.
  if (planes != 1 || compression != 0 || w <= 0 || w > 4096 || h == 0 || h < -4096 || h > 4096)
    return false;
  if (bits != 4 && bits != 8 && bits != 24)
    return false;
  const int rows = h < 0 ? -h : h;
  std::vector<DWORD> palette;
  if (bits <= 8) {
    uint32_t used = u32(46);
    // A count of 0 stands for the full palette, 16 or 256 colours; a larger count than that is cut
    // to it.
    if (used == 0 || used > (1u << bits))
      used = 1u << bits;
    const size_t at = 14 + headerSize;
    if (at + size_t(used) * 4 > f.size())
      return false;
    for (uint32_t i = 0; i < used; ++i)
      palette.push_back(DWORD(f[at + i * 4 + 2]) << 16 | DWORD(f[at + i * 4 + 1]) << 8 | f[at + i * 4]);
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take up (120 + 31) / 32 * 4
  // = 16.
  const size_t rowBytes = ((size_t(w) * bits + 31) / 32) * 4;
  // Subtracting after the first test avoids a sum that could wrap around.
  if (offset > f.size() || f.size() - offset < rowBytes * size_t(rows))
    return false;
  std::vector<DWORD> out(size_t(w) * size_t(rows));
  for (int r = 0; r < rows; ++r) {
    const unsigned char* row = f.data() + offset + rowBytes * size_t(r);
    const int y = h > 0 ? rows - 1 - r : r;  // bottom-up unless the height is negative
    for (int x = 0; x < w; ++x) {
      DWORD p = 0;
      if (bits == 24) {
        p = DWORD(row[x * 3 + 2]) << 16 | DWORD(row[x * 3 + 1]) << 8 | row[x * 3];
      } else {
        // With 4 bits the high half of a byte is the left pixel of the pair.
        const unsigned index = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
        // The palette may be shorter than the pixel depth allows, so an index can point past it;
        // the whole file is then refused.
        if (index >= palette.size())
          return false;
        p = palette[index];
      }
      out[size_t(y) * size_t(w) + size_t(x)] = p;
    }
  }
  pixels = std::move(out);
  width = w;
  height = rows;
  return true;
}

bool LoadSpectrumMarkerBitmap(const char* path)
{
  if (!path)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  if (!ReadBitmapFilePixels(bytes, pixels, w, h) || w < kImageWidth || h < kImageHeight)
    return false;
  SetSpectrumMarkerImage(pixels.data(), w, h);
  return true;
}

// Entries so that the window system hands the control its mouse input.
BEGIN_MESSAGE_MAP(CSpectrumCtrl, CWnd)
ON_MESSAGE(WM_LBUTTONDOWN, OnInputMsg)
ON_MESSAGE(WM_LBUTTONUP, OnInputMsg)
ON_MESSAGE(WM_MOUSEMOVE, OnInputMsg)
END_MESSAGE_MAP()

CSpectrumCtrl::CSpectrumCtrl() : m_nodes{{0.0, RGB(0, 0, 0)}, {1.0, RGB(255, 255, 255)}} {}

// Destroying the window here means that messages sent on the way still find this class's members
// alive.
CSpectrumCtrl::~CSpectrumCtrl() { DestroyWindow(); }

// Reports the line to the handler, if one is set, and then throws; callers depend on it not
// returning.
void CSpectrumCtrl::Fail(int line)
{
  SpectrumErrorHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // The handler is copied and called with the lock released, as it would otherwise block if it
    // called SetSpectrumErrorHandler.
    handler = g_errorHandler;
  }
  if (handler)
    handler("spectrum", line);
  AfxThrowUserException();
}

BOOL CSpectrumCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  if (m_hWnd || !IsSpectrumCtrlClassRegistered() || !parent)
    return FALSE;
  if (!CWnd::Create("VK_Spectrum", "", style | WS_CHILD, rect, parent, id))
    return FALSE;
  // The bar rectangle has to be known before the first paint or click uses it.
  Layout();
  EnableWindowPainting(m_hWnd);
  return TRUE;
}

void CSpectrumCtrl::Layout()
{
  RECT client{};
  GetClientRect(&client);
  // The 7 pixels at each side make room for the markers of the end nodes, which reach 5 pixels
  // past their position; the 17 at the top hold the marker row.
  m_bar = RECT{7, 17, client.right - 7, client.bottom - 1};
}

int CSpectrumCtrl::PixelOf(double position) const { return m_bar.left + int(BarWidth() * position); }

void CSpectrumCtrl::Notify(UINT code)
{
  CWnd* parent = GetParent();
  if (!parent)
    return;
  NMSPECTRUM nm{};
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  nm.hdr.code = code;
  nm.node = m_selected;
  // With no valid selection the position is sent as 0, so a parent should look at the node index
  // first.
  nm.position = m_selected >= 0 && m_selected < GetNodeCount() ? m_nodes[size_t(m_selected)].position : 0.0;
  parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
}

// Sends two notifications, the selection and then the change. In between, the node's colour
// becomes the current colour, which the next inserted node takes over.
void CSpectrumCtrl::Select(int index)
{
  m_selected = index;
  Notify(SPN_SELECTED);
  if (index >= 0 && index < GetNodeCount())
    m_current = m_nodes[size_t(index)].color;
  Notify(SPN_CHANGED);
}

// Uses the node's present position, so a move needs one call before it to clear the old place and
// one after it to draw the new.
void CSpectrumCtrl::InvalidateMarker(int index)
{
  if (!m_hWnd || index < 0 || index >= GetNodeCount())
    return;
  const int x = PixelOf(m_nodes[size_t(index)].position);
  RECT r{x - 6, m_markerTop, x - 6 + m_markerWidth + 1, m_markerTop + kImageHeight};
  InvalidateRect(m_hWnd, &r, TRUE);
}

void CSpectrumCtrl::InvalidateBar()
{
  if (m_hWnd)
    InvalidateRect(m_hWnd, &m_bar, FALSE);
}

void CSpectrumCtrl::Paint(HDC hdc, const RECT& area) const
{
  // the background of the marker row (the bar is painted over in full)
  FillPixelRect(hdc, area.left, area.top, area.right, area.bottom, RGB(240, 240, 240));
  const std::vector<DWORD>& image = MarkerImage();
  auto drawMarker = [&](int index, int cellX) {
    const int x0 = PixelOf(m_nodes[size_t(index)].position) - 5;
    RECT box{x0 - 1, m_markerTop, x0 - 1 + m_markerWidth, m_markerTop + kImageHeight};
    if (!Intersects(box, area))
      return;
    for (int y = 0; y < kImageHeight; ++y)
      for (int x = 0; x < kCell; ++x) {
        // mask with AND, then the marker cell with OR
        if (image[size_t(y * kImageWidth + x)] & 0xFFFFFF)
          continue;
        FillPixelRect(hdc, x0 + x, m_markerTop + y, x0 + x + 1, m_markerTop + y + 1,
                      FromRgbPixel(image[size_t(y * kImageWidth + cellX + x)]));
      }
  };
  // The selected marker is drawn last so that it lies on top of its neighbours. It is left out
  // while it is dragged off the bar.
  for (int i = 0; i < GetNodeCount(); ++i)
    if (i != m_selected)
      drawMarker(i, 16);
  if (m_selected >= 0 && m_selected < GetNodeCount() && !((m_flags & kHidden) && (m_flags & kDragging)))
    drawMarker(m_selected, 32);
  if (!Intersects(m_bar, area))
    return;
  for (int i = 0; i + 1 < GetNodeCount(); ++i) {
    const int x0 = PixelOf(m_nodes[size_t(i)].position);
    const int x1 = PixelOf(m_nodes[size_t(i + 1)].position);
    // One column at a time: between nodes at pixels 7 and 107, column 32 mixes at 25 / 100 = 0.25.
    // Nodes on the same pixel give no columns, so the division by x1 - x0 is never by zero.
    for (int x = x0; x < x1; ++x)
      FillPixelRect(hdc, x, m_bar.top, x + 1, m_bar.bottom,
                    InterpolateColor(m_nodes[size_t(i)].color, m_nodes[size_t(i + 1)].color,
                                     double(x - x0) / (x1 - x0)));
  }
  // The black frame comes last because the gradient runs over the bar's edges.
  FrameRectColor(hdc, m_bar, 0);
}

bool CSpectrumCtrl::MoveSelected(double position)
{
  const int n = GetNodeCount();
  // The end nodes do not move; the caller learns from false that nothing changed.
  if (m_selected <= 0 || m_selected >= n - 1)
    return false;
  if (!(m_flags & kHidden))
    InvalidateMarker(m_selected);
  m_nodes[size_t(m_selected)].position = position;
  // A position at or beyond either end hides the marker. The node itself stays in the list until
  // the button is released, so dragging it back in restores it.
  if (position <= 0 || position >= 1)
    m_flags |= kHidden;
  else
    m_flags &= ~unsigned(kHidden);
  // This may change m_selected, so the marker is invalidated by the new index afterwards.
  Resort();
  if (!(m_flags & kHidden))
    InvalidateMarker(m_selected);
  return true;
}

void CSpectrumCtrl::Resort()
{
  const int n = GetNodeCount();
  const int s = m_selected;
  if (s <= 0 || s >= n - 1)
    return;
  const double p = m_nodes[size_t(s)].position;
  const bool left = p < m_nodes[size_t(s - 1)].position;
  // The end node is left out of the comparison, so a node dragged past 1 stays in front of it.
  const bool right = s + 1 < n - 1 && p > m_nodes[size_t(s + 1)].position;
  if (!left && !right)
    return;
  SPECTRUMNODE node = m_nodes[size_t(s)];
  m_nodes.erase(m_nodes.begin() + s);
  // before the first node from 1 on with a greater position, never after
  // the end node
  int at = 1;
  // With nodes at 0, 0.3, 0.6 and 1, moving the second to 0.7 leaves 0, 0.6, 1 after the erase;
  // the search stops at index 2 and gives 0, 0.6, 0.7, 1.
  while (at < int(m_nodes.size()) - 1 && m_nodes[size_t(at)].position <= p)
    ++at;
  m_nodes.insert(m_nodes.begin() + at, node);
  if (at != s)
    Select(at);
}

void CSpectrumCtrl::DeleteSelected()
{
  const int n = GetNodeCount();
  if (m_selected <= 0 || m_selected >= n - 1)
    return;
  m_nodes.erase(m_nodes.begin() + m_selected);
  // Cleared before Select, as the hidden state belonged to the node just removed.
  m_flags &= ~unsigned(kHidden);
  // After the erase the same index names the node that followed, so the selection passes on to the
  // right.
  Select(std::max(0, std::min(m_selected, GetNodeCount() - 1)));
  if (m_hWnd)
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSpectrumCtrl::OnButtonDown(UINT flags, int x, int y)
{
  SetFocus();
  const int n = GetNodeCount();
  int hit = -1;
  if (flags & MK_CONTROL) {
    if (!(x > m_bar.left && x < m_bar.right - 1))
      return;
    if (n >= m_capacity)
      m_capacity += 10;
    const double p = double(x - m_bar.left) / BarWidth();
    int at = 1;
    // A node at an equal position stays in front of the new one.
    while (at < n && !(m_nodes[size_t(at)].position > p))
      ++at;
    m_nodes.insert(m_nodes.begin() + at, SPECTRUMNODE{p, m_current});
    // The old selection moves up with the insertion; the code below needs its right index to
    // redraw that marker.
    if (m_selected >= at)
      ++m_selected;
    m_flags |= kBarChanged;
    InvalidateBar();
    hit = at;
  } else {
    // The search starts behind the selected node and tries it last: with 4 nodes and node 1
    // selected the order is 2, 3, 0, 1. Repeated clicks thus step through markers that overlap.
    for (int k = 1; k <= n; ++k) {
      const int i = (m_selected + k) % n;
      const int px = PixelOf(m_nodes[size_t(i)].position);
      if (x >= px - 6 && x < px - 6 + 13 && y >= m_markerTop - 1 && y < m_markerTop + 16) {
        hit = i;
        break;
      }
    }
  }
  if (hit < 0)
    return;
  if (hit != m_selected)
    InvalidateMarker(m_selected);
  Select(hit);
  InvalidateMarker(hit);
  // The count is fetched again because n dates from before a possible insertion. End nodes can be
  // selected but do not start a drag.
  if (hit > 0 && hit < GetNodeCount() - 1) {
    SetCapture();
    m_flags |= kDragging;
    m_lastX = x;
    m_lastY = y;
  }
}

void CSpectrumCtrl::OnMove(int x, int y)
{
  if (!(m_flags & kDragging) || x == m_lastX)
    return;
  if (m_selected <= 0 || m_selected >= GetNodeCount() - 1)
    Fail(__LINE__);
  const int w = BarWidth();
  const double old = m_nodes[size_t(m_selected)].position;
  // The node moves by the mouse's distance, so it does not jump when grabbed off its centre: on a
  // bar of 200, 10 pixels to the right take 0.5 to (100 + 10) / 200 = 0.55.
  const double p = double(x + int(w * old) - m_lastX) / w;
  MoveSelected(p);
  // During the drag the bar is just marked as changed; its repaint waits for OnButtonUp.
  m_flags |= kBarChanged;
  m_lastX = x;
  m_lastY = y;
  Notify(SPN_CHANGED);
}

void CSpectrumCtrl::OnButtonUp()
{
  if (!(m_flags & kDragging))
    return;
  if (m_selected <= 0 || m_selected >= GetNodeCount() - 1)
    Fail(__LINE__);
  // Releasing a node that was dragged off the bar deletes it.
  if (m_flags & kHidden) {
    DeleteSelected();
  } else {
    Resort();
  }
  m_flags &= ~unsigned(kDragging | kHidden);
  ReleaseCapture();
  if (m_flags & kBarChanged) {
    m_flags &= ~unsigned(kBarChanged);
    InvalidateBar();
  }
}

BOOL CSpectrumCtrl::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg && pMsg->hwnd == m_hWnd && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE) {
    // The key is handed straight to WindowProc, and TRUE ends its processing, so one press does
    // not delete two nodes.
    SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CSpectrumCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case SPM_SETNODES: {
      auto* nodes = reinterpret_cast<const SPECTRUMNODE*>(lParam);
      const int count = int(wParam);
      // Checked before anything is stored: a bad list leaves the old nodes in place.
      if (!IsValidSpectrum(nodes, count))
        Fail(__LINE__);
      if (count > m_capacity)
        m_capacity = count;
      m_nodes.assign(nodes, nodes + count);
      // This also ends a drag in progress. Otherwise the next mouse move would find end node 0
      // selected and fail.
      m_flags = 0;
      Select(0);
      if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
      return count;
    }
    case SPM_GETNODES:
      // The caller's array must have room for all nodes; a call with a null pointer returns the
      // count to size it by.
      if (auto* out = reinterpret_cast<SPECTRUMNODE*>(lParam))
        std::copy(m_nodes.begin(), m_nodes.end(), out);
      return GetNodeCount();
    case SPM_SETCOLOR:
      // The colour is kept even with no node selected, ready for the next insertion.
      m_current = COLORREF(lParam);
      if (m_selected >= 0 && m_selected < GetNodeCount()) {
        m_nodes[size_t(m_selected)].color = m_current;
        InvalidateBar();
      }
      return 0;
    case SPM_GETCOLOR:
      if (auto* out = reinterpret_cast<COLORREF*>(lParam))
        *out = m_selected >= 0 && m_selected < GetNodeCount() ? m_nodes[size_t(m_selected)].color : 0;
      return 0;
    case SPM_SETPOSITION:
      // Positions of 0, 1 and beyond are ignored, so this message cannot hide a node as a drag
      // can.
      if (auto* p = reinterpret_cast<const double*>(lParam); p && *p > 0 && *p < 1 && MoveSelected(*p))
        InvalidateBar();
      return 0;
    case SPM_GETPOSITION:
      if (m_selected < 0 || m_selected >= GetNodeCount())
        Fail(__LINE__);
      if (auto* out = reinterpret_cast<double*>(lParam))
        *out = m_nodes[size_t(m_selected)].position;
      return 0;
    case WM_LBUTTONDOWN:
      // The casts to short keep the sign: during a captured drag a point left of the window
      // arrives as 0xFFFB and means -5.
      OnButtonDown(UINT(wParam), short(LOWORD(lParam)), short(HIWORD(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      OnMove(short(LOWORD(lParam)), short(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_DELETE)
        DeleteSelected();
      return 0;
    case WM_SIZE:
      Layout();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even for an invisible window, so that its update area is
      // cleared.
      HDC dc = BeginPaint(m_hWnd, &ps);
      if (dc && IsWindowVisible())
        Paint(dc, ps.rcPaint);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased, since Paint fills it itself; this avoids a flicker
      // between the two.
      return 1;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

CWnd* CreateVkcWindow(const char* className, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  if (!className || std::strcmp(className, "VK_Spectrum") != 0 || !IsSpectrumCtrlClassRegistered())
    return nullptr;
  auto* ctrl = new CSpectrumCtrl;
  if (ctrl->Create(style, rect, parent, id))
    return ctrl;
  // Nothing is left for the caller to free when null is returned.
  delete ctrl;
  return nullptr;
}

}  // namespace vkc
