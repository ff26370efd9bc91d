// The drawing object of a map view: an offscreen picture of the view's
// client area, the out-of-date region of it, a worker thread that can redraw
// that region, and the lock that keeps the picture consistent between the
// thread that draws and the thread that copies the picture to the window.
// It knows nothing of maps: it calls one draw callback with a drawing
// context clipped to the out-of-date region.
//
// Two roads per request: synchronous (the caller's thread draws) and
// asynchronous (the worker draws). The map views always pass the
// program-wide g_drawInBackground, which is false, so drawing runs on the
// user-interface thread; the worker is woken only to end.
//
// Threads. What the two threads share and how it is kept safe:
//  - the picture and the out-of-date region: the object's lock (recursive,
//    because a progressive copy re-enters Paint on the drawing thread) is
//    held for a whole drawing and for every copy; Invalidate, Resize and
//    Scroll first cancel a running drawing and wait until it stopped, then
//    take the lock before they touch the region or the picture;
//  - the flags (running, cancel, stop, paint waiting, erase first) are
//    atomics, so polling them from the other thread is defined;
//  - the map model (display lists, objects, thematic records): a drawing on
//    the worker reads it inside the program-wide model read scope
//    (objects/DisplayList.h), and every structural change on the
//    user-interface thread takes the write scope, so nothing the drawing
//    walks over is unlinked or freed under it. A command that changes the
//    model cancels the views' drawings first (the busy counter tells it
//    whether any runs), so it waits for at most one progress step;
//  - the current-document and active-layer scopes are program-wide, so a
//    drawing on the worker does not force them (the document drawing passes
//    its document along instead); only the user-interface road forces them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vazudur2/Gdi.h"
#include "win/win.h"

class CProgressGDC;
class CDrawThread;

// A region of the client area as disjoint rectangles (device pixels).
class CDrawRegion {
 public:
  CDrawRegion() = default;
  explicit CDrawRegion(const RECT& r) { Union(r); }
  void Union(const RECT& r);
  void Union(const CDrawRegion& other);
  void Offset(int dx, int dy);
  // Keeps only what lies inside r.
  void Intersect(const RECT& r);
  bool IsEmpty() const { return m_rects.empty(); }
  RECT GetBox() const;
  bool Contains(int x, int y) const;
  long long Area() const;
  const std::vector<RECT>& Rects() const { return m_rects; }

 private:
  std::vector<RECT> m_rects;
};

// What the drawing object needs of the window it draws for.
class CDrawWindow {
 public:
  virtual ~CDrawWindow() = default;
  // The window gets a paint request for the rectangle (client pixels).
  virtual void InvalidateDeviceRect(const RECT& r, bool erase) = 0;
  // A partial picture during a long drawing: open a client device context
  // on the window clipped to the region and call CDrawThread::Paint with
  // it. Called on the drawing's thread with the object's lock held.
  virtual void ShowPartialPicture(CDrawThread* thread, const CDrawRegion& region) = 0;
};

// Millisecond tick of the progressive copies (GetTickCount); tests install
// their own.
using DrawTickSource = DWORD (*)();
DrawTickSource SetDrawTickSource(DrawTickSource source);

// The number of asynchronous drawings started and not finished.
extern std::atomic<LONG> g_drawThreadsBusy;
// Spins, yielding the processor, until no asynchronous drawing runs.
void WaitForDrawThreads();

// Program-wide switches of the map views.
extern bool g_drawInBackground;
extern bool g_progressiveDraw;

using DrawCallback = void (*)(CProgressGDC* dc, void* argument);

class CDrawThread {
 public:
  CDrawThread(CDrawWindow* window, DrawCallback callback, void* argument, bool progressive);
  ~CDrawThread();
  CDrawThread(const CDrawThread&) = delete;
  CDrawThread& operator=(const CDrawThread&) = delete;

  // Starts the worker thread (default stack, normal priority).
  void CreateThread();

  void Start(bool async);
  void StartIfInvalid(bool async);
  void StartAndWait(bool async);
  void WaitIdle();
  void Cancel();
  void Invalidate(const RECT& r);
  void Resize(int width, int height);
  void Scroll(int dx, int dy);
  // Copies the picture into the target within the clip (target pixels =
  // client pixels): straight into a memory context's DIB, block by block
  // onto a window's context; the whole picture without a clip.
  void Paint(HDC target, const CDrawRegion* clip);
  void Render();
  // The drawing context's progress callback: true means stop.
  bool OnProgress(CProgressGDC* dc);

  bool IsRunning() const { return m_running; }
  bool IsCancelled() const { return m_cancel; }
  bool IsProgressive() const { return m_progressive; }
  void SetProgressive(bool on) { m_progressive = on; }
  bool HasInvalidRegion() const;
  CDrawRegion GetInvalidRegion() const;
  bool HasBitmap() const { return m_bitmap != nullptr; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // The picture's pixel (x, y) as 0x00BBGGRR; CLR_INVALID outside.
  COLORREF GetPixel(int x, int y) const;
  // The picture's 32-bit pixels, top row first (0xFFRRGGBB words).
  const DWORD* GetBits() const { return static_cast<const DWORD*>(m_bits); }

 private:
  void RunLoop();
  void FillRegion(const CDrawRegion& region, DWORD pixel);

  CDrawWindow* m_window;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_eraseFirst{false};
  std::atomic<bool> m_paintWaiting{false};
  HBITMAP m_bitmap = nullptr;
  void* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
  HDC m_drawDC = nullptr;          // the drawing's memory context
  HGDIOBJ m_displaced = nullptr;   // what the picture displaced in it
  std::unique_ptr<CDrawRegion> m_region;
  DWORD m_lastBlit = 0;
  // Events: start (automatic reset, not signalled), done (manual reset,
  // signalled = idle).
  std::mutex m_eventLock;
  std::condition_variable m_eventCond;
  bool m_startSignalled = false;
  bool m_doneSignalled = true;
  mutable std::recursive_mutex m_lock;
  DrawCallback m_callback;
  void* m_argument;
  std::atomic<bool> m_progressive;
  std::thread m_thread;
};
