/*
 * Keeps an off-screen 32-bit picture for a draw window and redraws its stale parts, on a worker
 * thread or on the caller's. Invalidate, Resize and Scroll gather stale rectangles in a region;
 * Start leads to Render, which clips a device context to that region and runs the draw callback;
 * Paint copies the pixels to a target. m_lock guards picture and region, m_eventLock the start and
 * done signals between Start, RunLoop and WaitIdle. Changes to the picture first cancel a running
 * drawing, whose region stays for the next start.
 */
#include "mapview/DrawThread.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "afx/Exceptions.h"
#include "objects/DisplayList.h"
#include "core/Messages.h"
#include "view/DrawingContexts.h"
#include "win/files.h"

// Counts asynchronous starts not yet finished: Start raises it, and RunLoop or the destructor
// lowers it once for each.
std::atomic<LONG> g_drawThreadsBusy{0};
bool g_drawInBackground = false;
bool g_progressiveDraw = true;

namespace {
DWORD DefaultTicks() { return GetTickCount(); }
// Atomic because a worker may read it while another thread replaces it.
std::atomic<DrawTickSource> g_tickSource{DefaultTicks};

constexpr DWORD kWindowPixel = 0xFFFFFFFFu;  // COLOR_WINDOW (white)

// Render passes the thread object as the argument, so the cast back is exact.
bool ProgressThunk(CProgressGDC* dc, void* arg)
{
  return static_cast<CDrawThread*>(arg)->OnProgress(dc);
}

void ReportInternal(int line)
{
  g_errFile = __FILE__;
  g_errLine = line;
  ReportError(-1);
}

// r minus cut, as up to four rectangles appended to out.
void Subtract(const RECT& r, const RECT& cut, std::vector<RECT>& out)
{
  if (cut.left >= r.right || cut.right <= r.left || cut.top >= r.bottom || cut.bottom <= r.top) {
    out.push_back(r);
    return;
  }
  // Full-width bands above and below the cut come off first, then the pieces beside it, so the
  // results never overlap. Taking {2,3,5,6} from {0,0,10,10} gives {0,0,10,3}, {0,6,10,10},
  // {0,3,2,6} and {5,3,10,6}, with areas 30 + 40 + 6 + 15 = 91, which is 100 less the 9 cut out.
  RECT rest = r;
  if (cut.top > rest.top) {
    out.push_back(RECT{rest.left, rest.top, rest.right, cut.top});
    rest.top = cut.top;
  }
  if (cut.bottom < rest.bottom) {
    out.push_back(RECT{rest.left, cut.bottom, rest.right, rest.bottom});
    rest.bottom = cut.bottom;
  }
  if (cut.left > rest.left) out.push_back(RECT{rest.left, rest.top, cut.left, rest.bottom});
  if (cut.right < rest.right) out.push_back(RECT{cut.right, rest.top, rest.right, rest.bottom});
}
}  // namespace

// Returns the previous source; null brings back GetTickCount.
DrawTickSource SetDrawTickSource(DrawTickSource source)
{
  return g_tickSource.exchange(source ? source : DefaultTicks);
}

void WaitForDrawThreads()
{
  while (g_drawThreadsBusy.load() != 0) std::this_thread::yield();
}

// ---------------------------------------------------------------------------
// Regions

void CDrawRegion::Union(const RECT& r)
{
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Cuts away what the region already covers and adds just the remainder. The stored rectangles
  // therefore stay disjoint, which Area relies on to count no pixel twice.
  std::vector<RECT> pieces{r};
  for (const RECT& e : m_rects) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) Subtract(p, e, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

void CDrawRegion::Union(const CDrawRegion& other)
{
  for (const RECT& r : other.m_rects) Union(r);
}

void CDrawRegion::Offset(int dx, int dy)
{
  for (RECT& r : m_rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

void CDrawRegion::Intersect(const RECT& c)
{
  std::vector<RECT> kept;
  for (RECT r : m_rects) {
    r.left = std::max(r.left, c.left);
    r.top = std::max(r.top, c.top);
    r.right = std::min(r.right, c.right);
    r.bottom = std::min(r.bottom, c.bottom);
    // Rectangles that end up empty are dropped.
    if (r.left < r.right && r.top < r.bottom) kept.push_back(r);
  }
  m_rects.swap(kept);
}

RECT CDrawRegion::GetBox() const
{
  if (m_rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = m_rects.front();
  for (const RECT& r : m_rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Right and bottom edges are outside: {0,0,10,10} contains (9,9) but not (10,10).
bool CDrawRegion::Contains(int x, int y) const
{
  for (const RECT& r : m_rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Widened before multiplying, since a 70000 by 70000 rectangle already exceeds 32 bits.
long long CDrawRegion::Area() const
{
  long long a = 0;
  for (const RECT& r : m_rects)
    a += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
  return a;
}

// ---------------------------------------------------------------------------

CDrawThread::CDrawThread(CDrawWindow* window, DrawCallback callback, void* argument, bool progressive)
    : m_window(window), m_callback(callback), m_argument(argument), m_progressive(progressive)
{
}

// Must run before an asynchronous Start, because RunLoop is what consumes the start signal and
// reports the drawing done. A second call does nothing while the thread exists.
void CDrawThread::CreateThread()
{
  if (!m_thread.joinable()) m_thread = std::thread([this] { RunLoop(); });
}

CDrawThread::~CDrawThread()
{
  // Set before the cancel and the last start, so that the worker's next check of the flag ends its
  // loop.
  m_stop = true;
  if (m_running) Cancel();
  if (m_thread.joinable()) {
    // The worker sleeps until a start is signalled and would not notice the stop flag by itself.
    // With the flag set, RunLoop skips Render for this start.
    Start(true);
    m_thread.join();
    // A start the worker left behind (it saw stop before it waited again)
    // must not leave the busy counter raised.
    std::lock_guard<std::mutex> lock(m_eventLock);
    if (m_startSignalled) {
      m_startSignalled = false;
      --g_drawThreadsBusy;
      m_running = false;
      m_doneSignalled = true;
    }
  }
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_region.reset();
  if (m_drawDC) {
    // A bitmap cannot be deleted properly while selected into a context, so the original object
    // goes back first.
    if (m_displaced) SelectObject(m_drawDC, m_displaced);
    DeleteDC(m_drawDC);
    m_drawDC = nullptr;
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
}

void CDrawThread::Start(bool async)
{
  // Clears the previous cancel; a region left by a cancelled drawing is picked up again from here.
  m_cancel = false;
  m_running = true;
  if (async) {
    // Raised before the signal, so the worker cannot lower the counter ahead of this increment.
    ++g_drawThreadsBusy;
    std::lock_guard<std::mutex> guard(m_eventLock);
    m_doneSignalled = false;
    m_startSignalled = true;
    m_eventCond.notify_all();
    return;
  }
  Render();
  m_running = false;
}

bool CDrawThread::HasInvalidRegion() const
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_region != nullptr;
}

CDrawRegion CDrawThread::GetInvalidRegion() const
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_region ? *m_region : CDrawRegion();
}

void CDrawThread::StartIfInvalid(bool async)
{
  // Does nothing while a drawing runs or when no region is pending.
  if (HasInvalidRegion() && !m_running) Start(async);
}

void CDrawThread::StartAndWait(bool async)
{
  StartIfInvalid(async);
  WaitIdle();
}

void CDrawThread::WaitIdle()
{
  std::unique_lock<std::mutex> lock(m_eventLock);
  m_eventCond.wait(lock, [this] { return m_doneSignalled; });
}

// Returns when the worker has reported done. Do not call it while holding m_lock: the worker needs
// that lock to get through Render, and both threads would wait forever.
void CDrawThread::Cancel()
{
  m_cancel = true;
  WaitIdle();
}

void CDrawThread::Invalidate(const RECT& r)
{
  // Cancelled before the lock is taken, because the worker holds m_lock while drawing and walks
  // this region's rectangles.
  if (m_running) Cancel();
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_region) m_region = std::make_unique<CDrawRegion>();
    m_region->Union(r);
    // The next Render whitens the whole pending region before it draws.
    m_eraseFirst = true;
  }
  if (m_window) m_window->InvalidateDeviceRect(r, true);
}

void CDrawThread::FillRegion(const CDrawRegion& region, DWORD pixel)
{
  if (!m_bits) return;
  auto* bits = static_cast<DWORD*>(m_bits);
  CDrawRegion clipped = region;
  // The region may reach past the picture after a shrink or a scroll, and these writes go straight
  // to memory.
  clipped.Intersect(RECT{0, 0, m_width, m_height});
  for (const RECT& r : clipped.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      std::fill(bits + static_cast<size_t>(y) * m_width + r.left, bits + static_cast<size_t>(y) * m_width + r.right,
                pixel);
}

void CDrawThread::Resize(int width, int height)
{
  if (width <= 0 || height <= 0) return;
  if (m_running) Cancel();
  RECT strips[2];
  int nStrips = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row, so y * width + x addresses a pixel throughout
    // this class.
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // On failure the old bitmap, its size and its region stay in use.
    if (!bitmap || !bits) {
      ReportInternal(__LINE__);
      return;
    }
    auto* nb = static_cast<DWORD*>(bits);
    std::fill(nb, nb + static_cast<size_t>(width) * height, kWindowPixel);
    if (m_bitmap) {
      const int ow = m_width, oh = m_height;
      const auto* ob = static_cast<const DWORD*>(m_bits);
      const int cw = std::min(ow, width), ch = std::min(oh, height);
      for (int y = 0; y < ch; ++y)
        std::memcpy(nb + static_cast<size_t>(y) * width, ob + static_cast<size_t>(y) * ow,
                    static_cast<size_t>(cw) * sizeof(DWORD));
      // Growing from 100x80 to 120x90 gives {100,0,120,90} and {0,80,120,90}. Their shared corner
      // is counted once, since the region's Union removes overlaps. Shrinking gives no strips.
      if (width > ow) strips[nStrips++] = RECT{ow, 0, width, height};
      if (height > oh) strips[nStrips++] = RECT{0, oh, width, height};
      DeleteObject(m_bitmap);
    } else {
      strips[nStrips++] = RECT{0, 0, width, height};
    }
    m_bitmap = bitmap;
    m_bits = bits;
    m_width = width;
    m_height = height;
  }
  // Done after the lock is released, as Invalidate may have to wait for the worker.
  for (int i = 0; i < nStrips; ++i) Invalidate(strips[i]);
}

void CDrawThread::Scroll(int dx, int dy)
{
  if (dx == 0 && dy == 0) return;
  if (!m_bitmap) {
    ReportInternal(__LINE__);
    return;
  }
  if (m_running) Cancel();
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Areas still waiting to be drawn move along with the pixels they belong to.
    if (m_region) m_region->Offset(dx, dy);
    auto* bits = static_cast<DWORD*>(m_bits);
    const int w = m_width, h = m_height;
    const int cw = w - std::abs(dx), ch = h - std::abs(dy);
    if (cw > 0 && ch > 0) {
      // With dx = 3 and a width of 10, columns 0 to 6 move to 3 to 9, and the strip 0 to 3 is
      // invalidated below. A shift as large as the picture copies nothing.
      const int sx = dx > 0 ? 0 : -dx, tx = dx > 0 ? dx : 0;
      auto row = [&](int y) {
        const int sy = dy > 0 ? y : y - dy;
        const int ty = dy > 0 ? y + dy : y;
        // memmove, because in a purely horizontal scroll source and target overlap within the same
        // row.
        std::memmove(bits + static_cast<size_t>(ty) * w + tx, bits + static_cast<size_t>(sy) * w + sx,
                     static_cast<size_t>(cw) * sizeof(DWORD));
      };
      // Rows in the order that never reads a row already overwritten.
      if (dy > 0)
        for (int y = ch - 1; y >= 0; --y) row(y);
      else
        for (int y = 0; y < ch; ++y) row(y);
    }
  }
  if (dx > 0) Invalidate(RECT{0, 0, dx, m_height});
  if (dx < 0) Invalidate(RECT{m_width + dx, 0, m_width, m_height});
  if (dy > 0) Invalidate(RECT{0, 0, m_width, dy});
  if (dy < 0) Invalidate(RECT{0, m_height + dy, m_width, m_height});
}

void CDrawThread::Paint(HDC target, const CDrawRegion* clip)
{
  // Raised before blocking on the lock, so that OnProgress in a running progressive drawing sees
  // it and gives the lock up; cleared once the lock is held.
  m_paintWaiting = true;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_paintWaiting = false;
  if (!m_bitmap) {
    ReportInternal(__LINE__);
    return;
  }
  void* tbits = nullptr;
  const BITMAPINFOHEADER* th = GetSelectedDibHeader(target, &tbits);
  if (!th) {
    // A window (or another context without pixels of its own to write):
    // the picture is copied block by block; the target clips.
    CDrawRegion area = clip ? *clip : CDrawRegion(RECT{0, 0, m_width, m_height});
    area.Intersect(RECT{0, 0, m_width, m_height});
    // During a drawing the picture is selected into the drawing's context.
    HDC source = m_displaced ? m_drawDC : CreateCompatibleDC(nullptr);
    HGDIOBJ displaced = m_displaced ? nullptr : SelectObject(source, m_bitmap);
    for (const RECT& r : area.Rects())
      BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top, SRCCOPY);
    // The drawing's own context still belongs to Render and must not be released here; a temporary
    // one is restored and deleted.
    if (source != m_drawDC) {
      if (displaced) SelectObject(source, displaced);
      DeleteDC(source);
    }
    return;
  }
  if (!tbits || th->biBitCount != 32) return;
  const int tw = th->biWidth, theight = th->biHeight < 0 ? -th->biHeight : th->biHeight;
  const bool bottomUp = th->biHeight > 0;
  CDrawRegion area = clip ? *clip : CDrawRegion(RECT{0, 0, m_width, m_height});
  area.Intersect(RECT{0, 0, std::min(tw, m_width), std::min(theight, m_height)});
  const auto* src = static_cast<const DWORD*>(m_bits);
  auto* dst = static_cast<DWORD*>(tbits);
  for (const RECT& r : area.Rects())
    for (int y = r.top; y < r.bottom; ++y) {
      // The picture is stored top row first, so a bottom-up target is mirrored: with height 100,
      // row 0 goes to row 99.
      const int trow = bottomUp ? theight - 1 - y : y;
      std::memcpy(dst + static_cast<size_t>(trow) * tw + r.left, src + static_cast<size_t>(y) * m_width + r.left,
                  static_cast<size_t>(r.right - r.left) * sizeof(DWORD));
    }
}

COLORREF CDrawThread::GetPixel(int x, int y) const
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
  const DWORD p = static_cast<const DWORD*>(m_bits)[static_cast<size_t>(y) * m_width + x];
  // The DIB pixel holds red in the high colour byte while COLORREF holds it in the low one:
  // 0x00FF8000 becomes RGB(255, 128, 0).
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Holds m_lock for the whole drawing, except where OnProgress lends it to a waiting Paint.
// m_displaced is non-null exactly while the picture is selected into m_drawDC, which Paint and
// OnProgress use as the sign of a drawing in progress.
void CDrawThread::Render()
{
  if (!HasInvalidRegion()) return;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_region || !m_bitmap) {
    ReportInternal(__LINE__);
    return;
  }
  m_lastBlit = g_tickSource.load()();
  m_drawDC = CreateCompatibleDC(nullptr);
  m_displaced = SelectObject(m_drawDC, m_bitmap);
  if (m_eraseFirst) {
    FillRegion(*m_region, kWindowPixel);
    m_eraseFirst = false;
  }
  {
    // A drawing on the worker reads the model under the read scope; on the
    // user-interface thread (the only writer) nothing is taken.
    const bool worker = m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id();
    // A writer holds the model while it changes it; a drawing cancelled in
    // the meantime stops waiting and keeps its region.
    std::unique_ptr<CModelReadScope> read;
    if (worker) read = std::make_unique<CModelReadScope>(m_cancel);
    if (!read || read->Entered()) {
      try {
        CDeviceGDC gdc(m_drawDC, GDC_BITMAP, ProgressThunk, this);
        gdc.SetMapMode(IMA_MM_TEXT);
        std::vector<IMAPOINT> pts;
        std::vector<int> rings;
        // Each rectangle becomes one ring of four corners, so the callback's output is confined to
        // the stale area.
        for (const RECT& r : m_region->Rects()) {
          pts.push_back({static_cast<double>(r.left), static_cast<double>(r.top)});
          pts.push_back({static_cast<double>(r.right), static_cast<double>(r.top)});
          pts.push_back({static_cast<double>(r.right), static_cast<double>(r.bottom)});
          pts.push_back({static_cast<double>(r.left), static_cast<double>(r.bottom)});
          rings.push_back(4);
        }
        gdc.SetClipPolygon(pts.data(), rings.data(), static_cast<int>(rings.size()));
        if (m_callback) m_callback(&gdc, m_argument);
      } catch (CException* e) {
        ReportException(e, true);
      } catch (const std::exception& e) {
        ReportError(5195, e.what());
      } catch (...) {
        ReportInternal(__LINE__);
      }
    }
  }
  if (m_displaced) SelectObject(m_drawDC, m_displaced);
  m_displaced = nullptr;
  DeleteDC(m_drawDC);
  m_drawDC = nullptr;
  // After a cancel the region stays, so the next start draws it again.
  if (!m_cancel) {
    std::unique_ptr<CDrawRegion> done = std::move(m_region);
    if (m_window)
      for (const RECT& r : done->Rects()) m_window->InvalidateDeviceRect(r, false);
  }
  // GDI may batch calls; flushing while the lock is held gets them into the bitmap before Paint or
  // GetPixel reads its memory directly.
  GdiFlush();
}

bool CDrawThread::OnProgress(CProgressGDC*)
{
  // Without progressive drawing, neither a cancel nor a waiting paint interrupts the callback from
  // here.
  if (!m_progressive) return false;
  if (m_cancel) return true;
  if (m_paintWaiting && m_displaced) {
    // Let the waiting copy run: the lock is given up until it has its turn.
    m_lock.unlock();
    while (m_paintWaiting) std::this_thread::yield();
    m_lock.lock();
  }
  const DWORD now = g_tickSource.load()();
  // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x64 is 356 ms, so a
  // partial picture is due.
  if (static_cast<DWORD>(now - m_lastBlit) < 300) return false;
  m_lastBlit = now;
  if (m_region && m_displaced && m_window) m_window->ShowPartialPicture(this, *m_region);
  return false;
}

// The loop ends once it has seen the stop flag after a drawing or a wake-up;
// the destructor's last start may then be left unconsumed, and the
// destructor counts it back itself.
void CDrawThread::RunLoop()
{
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m_eventLock);
      m_eventCond.wait(lock, [this] { return m_startSignalled; });
      m_startSignalled = false;
    }
    if (!m_running) ReportInternal(__LINE__);
    // A start cancelled before the worker woke draws nothing and keeps its region.
    if (!m_stop && !m_cancel) Render();
    --g_drawThreadsBusy;
    // Cleared before done is signalled: a thread released from WaitIdle may call Start at once,
    // and a later clear would wipe out the flag it has just set.
    m_running = false;
    {
      std::lock_guard<std::mutex> lock(m_eventLock);
      m_doneSignalled = true;
    }
    m_eventCond.notify_all();
    if (m_stop) break;
  }
}
