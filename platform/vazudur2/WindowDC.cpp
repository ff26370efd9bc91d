/*
 * Gives each window a stored picture and an update region, and translates between Win32-style
 * painting calls and Qt's paint events. SurfaceOf finds or creates the window's surface; contexts
 * from GetDC and BeginPaint draw into its image, and closing them outside WM_PAINT shows the
 * result. An event filter on the widget turns a Qt paint event into WM_PAINT for the invalid area
 * and then copies the image to the widget. One painter at a time may be open on the image, so code
 * that paints or replaces it first ends the owner's painter. A WM_PAINT handler may destroy its
 * window, so the surface is looked up again after the message.
 */
#include "vazudur2/WindowDC.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "afx/PaintScope.h"
#include "afx/Wnd.h"
#include "vazudur2/GdiRecords.h"

namespace ima {

// Created by SurfaceOf and deleted by Drop when the widget is destroyed; contexts still open then
// live on with a null surface.
struct WindowSurface {
  HWND hwnd = nullptr;
  QPointer<QWidget> widget;
  QImage image;
  QRegion invalid;
  bool erase = false;
  // Parts of the widget asked to repaint only to show the picture
  QRegion presentOnly;
  // The context whose painter may be open on image; null when there is none.
  DcRecord* painterOwner = nullptr;
  std::vector<DcRecord*> dcs;  // contexts open on the window
  QObject* filter = nullptr;
  bool painting = false;       // inside the WM_PAINT of this surface
  bool beganPaint = false;     // BeginPaint was called during it
};

namespace {

// Drop removes a surface's entry, so a lookup here also tells whether a surface still exists.
std::map<HWND, WindowSurface*>& Surfaces() {
  static std::map<HWND, WindowSurface*> s;
  return s;
}

// The size of the picture, which can lag behind the widget's until Resize runs.
QRect ClientRect(const WindowSurface* s) { return QRect(QPoint(0, 0), s->image.size()); }

void EndOwnerPainter(WindowSurface* s) {
  if (s->painterOwner) s->painterOwner->EndSurface();
  s->painterOwner = nullptr;
}

// The image at the widget's size: kept contents, new parts white and
// invalid.
void Resize(WindowSurface* s, QSize size) {
  // At least 1 x 1, since a QImage of zero size is null and cannot be painted on.
  size = size.expandedTo(QSize(1, 1));
  if (size == s->image.size()) return;
  EndOwnerPainter(s);
  QImage next(size, QImage::Format_RGB32);
  next.fill(Qt::white);
  if (!s->image.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, s->image);
  }
  // Growing from 100 x 50 to 120 x 50 leaves columns 100 to 119 uncovered. Shrinking uncovers
  // nothing, and the update region is just cut to the new size.
  QRegion uncovered = QRegion(QRect(QPoint(0, 0), size)).subtracted(QRect(QPoint(0, 0), s->image.size()));
  if (s->image.isNull()) uncovered = QRect(QPoint(0, 0), size);
  s->image = next;
  s->invalid = (s->invalid + uncovered).intersected(QRect(QPoint(0, 0), size));
  if (!uncovered.isEmpty()) s->erase = true;
}

// Open contexts belong to their callers, so they are detached and not freed; CloseDc later finds a
// null surface and only frees the record.
void Drop(WindowSurface* s) {
  EndOwnerPainter(s);
  for (DcRecord* dc : s->dcs) {
    dc->EndSurface();
    dc->surface = nullptr;
  }
  s->dcs.clear();
  Surfaces().erase(s->hwnd);
  delete s;  // the filter went with the widget
}

// Sends WM_PAINT for the update region; validates it when the window does
// not paint it itself.
void DeliverPaint(WindowSurface* s) {
  // The painting flag stops a handler that calls UpdateWindow from getting WM_PAINT inside its own
  // WM_PAINT.
  if (s->painting || s->invalid.isEmpty()) return;
  CWnd* wnd = CWnd::FromHandle(s->hwnd);
  if (!wnd) return;
  s->painting = true;
  s->beganPaint = false;
  // Copied because s may be deleted while the message runs.
  HWND hwnd = s->hwnd;
  wnd->SendMessage(WM_PAINT);
  // The window may be gone now
  auto it = Surfaces().find(hwnd);
  // Comparing the pointer as well catches a handle that has meanwhile been given a new surface.
  if (it == Surfaces().end() || it->second != s) return;
  s->painting = false;
  // Without this a window that never calls BeginPaint would keep its region invalid and get
  // WM_PAINT again at each repaint.
  if (!s->beganPaint && !s->invalid.isEmpty()) {
    if (s->erase) {
      EndOwnerPainter(s);
      QPainter p(&s->image);
      p.setClipRegion(s->invalid);
      p.fillRect(ClientRect(s), Qt::white);
    }
    s->invalid = QRegion();
    s->erase = false;
  }
}

// A count and not a flag, because painting one window can trigger the paint event of another.
int g_paintDepth = 0;  // paint events being handled

// Shows the picture in the area without asking the window to draw it: at
// once where the window system allows it, else with the next repaint.
void Present(WindowSurface* s, const QRegion& area) {
  if (!s->widget || area.isEmpty() || !s->widget->isVisible()) return;
  // Noted so that the paint event this causes copies the picture without marking the area invalid.
  s->presentOnly += area;
  // Qt does not allow a recursive repaint, so inside a paint event the area is queued with update,
  // and presentOnly stays set until that event arrives.
  if (g_paintDepth == 0) {
    s->widget->repaint(area);
    s->presentOnly = QRegion();
  } else {
    s->widget->update(area);
  }
}

class SurfaceFilter : public QObject {
 public:
  explicit SurfaceFilter(WindowSurface* s) : m_s(s) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != m_s->widget) return false;
    switch (e->type()) {
      case QEvent::Paint: {
        auto* pe = static_cast<QPaintEvent*>(e);
        Resize(m_s, m_s->widget->size());
        // What the window system asks for, except what was asked only to
        // show the picture, is drawn anew.
        m_s->invalid += pe->region().subtracted(m_s->presentOnly).intersected(ClientRect(m_s));
        m_s->presentOnly = QRegion();
        // The handler may destroy the widget, and with it the surface and this filter, so what is
        // needed afterwards is kept in locals and m_s is not touched until the lookup succeeds.
        HWND hwnd = m_s->hwnd;
        QPointer<QWidget> w = m_s->widget;
        ++g_paintDepth;
        {
          AfxPaintScope painting;
          DeliverPaint(m_s);
        }
        --g_paintDepth;
        auto it = Surfaces().find(hwnd);
        if (it == Surfaces().end() || !w) return true;
        // Ends a painter still open on the image before the image is read.
        EndOwnerPainter(m_s);
        QPainter p(w);
        p.drawImage(pe->rect().topLeft(), m_s->image, pe->rect());
        // Answering true keeps the widget's own paint handler from running and drawing over the
        // picture.
        return true;
      }
      case QEvent::Resize:
        Resize(m_s, static_cast<QResizeEvent*>(e)->size());
        return false;
      default:
        return false;
    }
  }

 private:
  WindowSurface* m_s;
};

WindowSurface* SurfaceOf(HWND hWnd) {
  auto it = Surfaces().find(hWnd);
  if (it != Surfaces().end()) return it->second;
  CWnd* wnd = CWnd::FromHandle(hWnd);
  if (!wnd) return nullptr;
  auto* widget = static_cast<QWidget*>(wnd->GetWidget());
  if (!widget) return nullptr;
  auto* s = new WindowSurface;
  s->hwnd = hWnd;
  s->widget = widget;
  // The first Resize makes the whole picture white, invalid and due for erasing, so a new window's
  // first paint covers everything.
  Resize(s, widget->size());
  s->filter = new SurfaceFilter(s);
  // The widget owns the filter and deletes it with its other children, after the destroyed signal
  // has run Drop.
  s->filter->setParent(widget);
  widget->installEventFilter(s->filter);
  QObject::connect(widget, &QObject::destroyed, [s] { Drop(s); });
  Surfaces()[hWnd] = s;
  return s;
}

QRegion AreaOf(const WindowSurface* s, const RECT* rect) {
  if (!rect) return ClientRect(s);
  // RECT excludes its right and bottom edges while QRect's second corner is inside: {0, 0, 10, 10}
  // becomes (0,0) to (9,9). An empty or reversed rectangle gives an empty region.
  return QRegion(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)))
      .intersected(ClientRect(s));
}

}  // namespace

// Hands the image to one context at a time: a new user ends the previous one's painter first.
QImage* SurfaceImageFor(WindowSurface* s, DcRecord* user) {
  if (!s) return nullptr;
  if (s->painterOwner != user) {
    EndOwnerPainter(s);
    s->painterOwner = user;
  }
  return &s->image;
}

void SurfaceReleased(WindowSurface* s, DcRecord* user) {
  // A context that has already lost the image must not clear the claim of the one that took over.
  if (s->painterOwner == user) s->painterOwner = nullptr;
}

}  // namespace ima

using ima::DcRecord;
using ima::WindowSurface;

BOOL EnableWindowPainting(HWND hWnd) { return ima::SurfaceOf(hWnd) != nullptr; }

HDC GetDC(HWND hWnd) {
  WindowSurface* s = ima::SurfaceOf(hWnd);
  if (!s) return nullptr;
  DcRecord* dc = ima::NewWindowDc(hWnd, s);
  // Listed so that Drop can detach the context if the window goes first.
  s->dcs.push_back(dc);
  return dc;
}

namespace {
// Refuses a context that is not a window context or belongs to another window, and leaves it open.
bool CloseDc(HWND hWnd, HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::WINDOW || dc->hwnd != hWnd) return false;
  if (WindowSurface* s = dc->surface) {
    // Taken off the list before FreeDc, or Drop would later follow a dangling pointer.
    s->dcs.erase(std::remove(s->dcs.begin(), s->dcs.end(), dc), s->dcs.end());
    dc->EndSurface();
    QRegion shown = dc->dcClip ? *dc->dcClip : ima::ClientRect(s);
    // During WM_PAINT nothing is shown here, since the paint event or UpdateWindow shows the
    // picture once the handler returns.
    if (!s->painting) ima::Present(s, shown);
  }
  ima::FreeDc(dc);
  return true;
}
}  // namespace

int ReleaseDC(HWND hWnd, HDC hdc) { return CloseDc(hWnd, hdc) ? 1 : 0; }

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  WindowSurface* s = ima::SurfaceOf(hWnd);
  if (!s) return nullptr;
  s->beganPaint = true;
  // The region is taken and cleared before any message or drawing, so what the handler invalidates
  // while painting is kept for the next paint.
  QRegion region = s->invalid;
  bool erase = s->erase;
  s->invalid = QRegion();
  s->erase = false;
  DcRecord* dc = ima::NewWindowDc(hWnd, s);
  dc->dcClip = std::make_unique<QRegion>(region);
  dc->sysClip = std::make_unique<QRegion>(region);
  s->dcs.push_back(dc);
  if (erase && !region.isEmpty()) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    LRESULT erased = wnd ? wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<HDC>(dc))) : 0;
    // The surface is tested again because the erase handler may have destroyed the window, which
    // sets it to null.
    if (!erased && dc->surface) {
      QPainter* p = dc->Painter();
      if (p) {
        p->save();
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(ima::ClientRect(s), Qt::white);
        p->restore();
      }
    }
  }
  QRect b = region.boundingRect();
  ps->hdc = dc;
  ps->fErase = FALSE;
  // QRect's right and bottom are the last pixels inside, so 1 is added for RECT's exclusive edges.
  ps->rcPaint = region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  return CloseDc(hWnd, ps->hdc) ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase) {
  WindowSurface* s = ima::SurfaceOf(hWnd);
  if (!s) return FALSE;
  QRegion r = ima::AreaOf(s, rect);
  s->invalid += r;
  // The flag covers the whole update region, and a call without erase does not cancel an earlier
  // request.
  if (erase) s->erase = true;
  // The window repaints (and so draws the region) when the event loop runs.
  if (s->widget) s->widget->update(r);
  return TRUE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN rgn, BOOL erase) {
  if (!rgn) return InvalidateRect(hWnd, nullptr, erase);
  const QRegion* r = ima::RegionOf(rgn);
  // A handle that yields no region fails here before a surface is created for the window.
  WindowSurface* s = r ? ima::SurfaceOf(hWnd) : nullptr;
  if (!s) return FALSE;
  QRegion area = r->intersected(ima::ClientRect(s));
  s->invalid += area;
  if (erase && !area.isEmpty()) s->erase = true;
  if (s->widget) s->widget->update(area);
  return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* rect) {
  WindowSurface* s = ima::SurfaceOf(hWnd);
  if (!s) return FALSE;
  s->invalid = s->invalid.subtracted(ima::AreaOf(s, rect));
  // While any part is still invalid a pending erase must stay.
  if (s->invalid.isEmpty()) s->erase = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, RECT* rect, BOOL) {
  WindowSurface* s = ima::SurfaceOf(hWnd);
  if (rect) *rect = RECT{0, 0, 0, 0};
  // The first call on a window creates its surface and so reports the whole client area.
  if (!s || s->invalid.isEmpty()) return FALSE;
  QRect b = s->invalid.boundingRect();
  if (rect) *rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  WindowSurface* s = ima::SurfaceOf(hWnd);
  if (!s) return FALSE;
  // A hidden widget gets its resize event only when it is shown, so the size is taken over here.
  if (s->widget) ima::Resize(s, s->widget->size());
  ima::DeliverPaint(s);
  if (ima::Surfaces().count(hWnd)) ima::Present(s, ima::ClientRect(s));
  return TRUE;
}

BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
  WindowSurface* s = ima::SurfaceOf(hWnd);
  if (!s) return FALSE;
  QRegion area = ima::AreaOf(s, scrollRect);
  if (clipRect) area = area.intersected(ima::AreaOf(s, clipRect));
  QRect box = area.boundingRect();
  if (box.isEmpty() || (dx == 0 && dy == 0)) return TRUE;
  ima::EndOwnerPainter(s);
  // Copied first because the old and new places overlap in the same image.
  QImage before = s->image.copy(box);
  {
    QPainter p(&s->image);
    p.setClipRegion(area);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(box.topLeft() + QPoint(dx, dy), before);
  }
  // What was to be drawn moves with the picture; what nothing covers now
  // is drawn anew.
  QRegion inside = s->invalid.intersected(area);
  // Invalid parts outside the area stay where they are; those inside move along and are cut at its
  // edge.
  s->invalid = s->invalid.subtracted(area) + inside.translated(dx, dy).intersected(area);
  // For an area of rows 0 to 99 and dy = -10, rows 90 to 99 are uncovered.
  QRegion uncovered = area.subtracted(area.translated(dx, dy));
  s->invalid += uncovered;
  if (!uncovered.isEmpty()) s->erase = true;
  if (s->widget) s->widget->update(area);
  return TRUE;
}

HWND WindowFromDC(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  return dc && dc->kind == DcRecord::WINDOW ? dc->hwnd : nullptr;
}
