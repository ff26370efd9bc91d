/*
 * Gives automation clients their objects for the program, its open documents, windows and rulers,
 * and a map's page setup. Each class binds member names to its methods in a dispatch table; a call
 * then works directly on the document, view or ruler behind the object, or goes through the
 * callbacks of the shared AutomationHost to reach the main window and the open, save and close
 * code. The registry Reg(), guarded by its recursive mutex, records the one application object and
 * the document objects, so asking again for the same document yields the same object. Creation
 * starts at the class factory, which calls CreateApplicationObject; the application then leads to
 * the document and window collections and these to their items. Whether the user is in control
 * decides if documents are closed without a question when the application object ends or is told
 * to quit.
 */
#include "automation/AutoObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <strings.h>

#include "afx/DocView.h"
#include "afx/Exceptions.h"
#include "afx/Frame.h"
#include "afx/Wnd.h"
#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "automation/AutoGuard.h"
#include "automation/AutoWorksheet.h"
#include "base/DataFiles.h"
#include "base/Rounding.h"
#include "core/AutomationOwner.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksDocView.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/Rulers.h"
#include "mapview/ZoomCommands.h"
#include "win/files.h"

#include "com/LocalServer.h"

extern const char kLoxmereTypeLibraryText[];

// The lambda fills the identifier during static initialisation, so code that runs in other static
// initialisers must not count on it yet. The application registers itself as the active object
// under this value.
const CLSID CLSID_LoxmereApplication = [] {
  CLSID c;
  GuidFromString("{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}", &c);
  return c;
}();

const TypeLibrary& LoxmereTypeLibrary()
{
  // Parsed once, at the first call, and never deleted, so references to it stay good through
  // shutdown. Text that does not parse ends the program here, and callers therefore never get a
  // half-built library.
  static TypeLibrary* lib = [] {
    auto* l = new TypeLibrary;
    std::string error;
    if (!l->Parse(kLoxmereTypeLibraryText, &error)) {
      std::fprintf(stderr, "type library: %s\n", error.c_str());
      std::abort();
    }
    return l;
  }();
  return *lib;
}

AutomationHost& GetAutomationHost()
{
  // The callbacks in this one object connect the automation classes to the program. The methods
  // below test a callback before calling it, so one that is unset leads to a fallback, such as no
  // action, a null object or an error.
  static AutomationHost host;
  return host;
}

using namespace automation;

namespace {

// ---- PageSetup -------------------------------------------------------------------------

class CAutoPageSetup final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    // A property that can be read and written takes two bindings under one name, told apart by the
    // invoke kind. One with a PROPERTYGET binding alone, such as Parent, cannot be set.
    return TableOf<CAutoPageSetup>("IPageSetup", [](DispatchTable& t) {
      t.Bind<&CAutoPageSetup::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::get_Orientation>("Orientation", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::put_Orientation>("Orientation", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPageSetup::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPageSetup::get_Height>("Height", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::put_Height>("Height", INVOKE_PROPERTYPUT);
    });
  }
  // The document is kept as a plain pointer that the methods use without a test, so it is good
  // only as long as the document lives.
  explicit CAutoPageSetup(CPlotDoc* doc) : CAutoObject(&Table(), doc), m_doc(doc) {}
  static IDispatch* Of(CPlotDoc* doc)
  {
    // The object is looked up through a slot in the document itself, so the document's page setup
    // has one place where its object is recorded.
    return SlotObject<CAutoPageSetup>(doc->m_pAutoPageSetup, doc);
  }

  // HandOutOwned passes on a reference that the callee already took, as DocumentObject does.
  // HandOut, used further down, is for pointers that a member keeps, where the client needs a
  // reference of its own.
  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out) { return HandOutOwned(automation::DocumentObject(m_doc), out); }
  // The client sees 1 for portrait and 2 for landscape, while the page setup stores a flag of 0 or
  // 1.
  HRESULT get_Orientation(LONG* out)
  {
    PageSetupInfo p;
    m_doc->GetPageSetup(&p);
    *out = p.landscape ? 2 : 1;
    return S_OK;
  }
  HRESULT put_Orientation(LONG value)
  {
    // The value must be 1 or 2 from here on, because value - 1 is stored as the landscape flag.
    // The leading 0 is the position of the argument in the call, counted from zero.
    CheckNumericArgument(0, value, 4, 1, 2);
    PageSetupInfo p;
    m_doc->GetPageSetup(&p);
    // The sides are swapped only when the orientation really changes. From portrait with width 850
    // and height 1100, a value of 2 stores landscape 1, width 1100 and height 850; a second 2 does
    // nothing and leaves the document unmodified.
    if (value != (p.landscape ? 2 : 1)) {
      p.landscape = value - 1;
      std::swap(p.width, p.height);
      m_doc->ApplyPageSetup(p, true);
      MarkModified(m_doc);
    }
    return S_OK;
  }
  HRESULT get_Width(double* out)
  {
    // The size comes from the page rectangle in logical units and is converted to the client's
    // page units, whereas PutSize writes the page setup in internal units.
    const RECT& r = m_doc->GetPageRect();
    *out = m_doc->LogicalToPage(r.right - r.left);
    return S_OK;
  }
  HRESULT get_Height(double* out)
  {
    const RECT& r = m_doc->GetPageRect();
    *out = m_doc->LogicalToPage(r.bottom - r.top);
    return S_OK;
  }
  HRESULT put_Width(double value) { return PutSize(value, true); }
  HRESULT put_Height(double value) { return PutSize(value, false); }

private:
  HRESULT PutSize(double value, bool width)
  {
    const double lower = RoundToMultiple(2.0, 0.01);
    // The upper limit is the logical span in inches. MulDiv forms the product in 64 bits, so it
    // does not overflow, and the factor 1000 keeps three decimals: a span of 32000 at 1440 per
    // inch gives 22222, then 22.222 before the rounding to 0.01.
    const double upper =
        RoundToMultiple(MulDiv(g_logSpaceMax - g_logSpaceMin, 1000, g_logPerInch) / 1000.0, 0.01);
    CheckPagePositionArgument(0, value, 4, lower, upper, m_doc);
    // The whole setup is read first and written back with one side changed, so the orientation and
    // the other side stay. Unlike put_Orientation, this marks the document modified even when the
    // size is the same as before.
    PageSetupInfo p;
    m_doc->GetPageSetup(&p);
    (width ? p.width : p.height) = m_doc->PageToInternal(value);
    m_doc->ApplyPageSetup(p, true);
    MarkModified(m_doc);
    return S_OK;
  }
  CPlotDoc* m_doc;
};

// ---- Windows -------------------------------------------------------------------------------

class CAutoWindow final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoWindow>("IPlotWindow", &BindPlot);
  }
  // The members every window has (a worksheet window's own go to the library).
  static void BindCommon(DispatchTable& t)
  {
    // These bindings are shared by the tables of map and worksheet windows, so a member added here
    // appears in both.
    t.Bind<&CAutoWindow::get_Application>("Application", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Parent>("Parent", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Caption>("Caption", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Type>("Type", INVOKE_PROPERTYGET);
    // Document and Parent answer with the same object, the document that the window shows.
    t.Bind<&CAutoWindow::get_Parent>("Document", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Index>("Index", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Left>("Left", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_Left>("Left", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::get_Top>("Top", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_Top>("Top", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::get_Width>("Width", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_Width>("Width", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::get_Height>("Height", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_Height>("Height", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::get_Active>("Active", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_WindowState>("WindowState", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_WindowState>("WindowState", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::Activate>("Activate", INVOKE_FUNC);
    t.Bind<&CAutoWindow::Close>("Close", INVOKE_FUNC);
  }
  static void BindPlot(DispatchTable& t)
  {
    BindCommon(t);
    t.Bind<&CAutoWindow::get_AutoRedraw>("AutoRedraw", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_AutoRedraw>("AutoRedraw", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::get_ShowRulers>("ShowRulers", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_ShowRulers>("ShowRulers", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::get_ShowGrid>("ShowGrid", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_ShowGrid>("ShowGrid", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::get_ShowPage>("ShowPage", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::put_ShowPage>("ShowPage", INVOKE_PROPERTYPUT);
    t.Bind<&CAutoWindow::Redraw>("Redraw", INVOKE_FUNC);
    t.Bind<&CAutoWindow::Zoom>("Zoom", INVOKE_FUNC);
    t.Bind<&CAutoWindow::ZoomPoint>("ZoomPoint", INVOKE_FUNC);
    t.Bind<&CAutoWindow::ZoomRectangle>("ZoomRectangle", INVOKE_FUNC);
    t.Bind<&CAutoWindow::get_HorizontalRuler>("HorizontalRuler", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_VerticalRuler>("VerticalRuler", INVOKE_PROPERTYGET);
  }
  static const DispatchTable& WksTable()
  {
    // TableOf is instantiated per type, and CAutoWindow already stands for the IPlotWindow table.
    // The empty local type gives the worksheet table an instantiation of its own.
    struct WksWindowTag {};
    return TableOf<WksWindowTag>("IWksWindow", &BindCommon);
  }
  // The type of the view picks the table: a worksheet view gets the common members alone, another
  // view also gets the map members. The view's document is passed to the base class as the object
  // this one depends on.
  explicit CAutoWindow(CView* view)
      : CAutoObject(dynamic_cast<CWksView*>(view) ? &WksTable() : &Table(), view->GetDocument()), m_view(view)
  {
    // Attach takes over the reference that comes with the library's object, without adding
    // another. For a map window m_library stays empty.
    if (dynamic_cast<CWksView*>(view))
      m_library = ComPtr<IDispatch>::Attach(GetWksAutomationObject(view->GetSafeHwnd(), true));
    // cut off with its window too: one of a document's windows can close
    // while the document stays open
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    // Entered under the view, in addition to the document given to the base class. The destructor
    // takes this entry out again with Unregister.
    Reg().dependents.emplace(view, this);
  }
  ~CAutoWindow() override
  {
    // The lock covers both removals. Forget uses m_view just as a key and does not look into the
    // view, which may be gone by now.
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Unregister(m_view, this);
    Forget();
  }
  // A window that goes is no longer the object of its view (another view
  // may come at the same place).
  void Disconnect() override
  {
    {
      // The lock is held for the map change and given up before the base class does its part.
      std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
      Forget();
    }
    CAutoObject::Disconnect();
  }
  // A worksheet window's own members go on to the library's window object.
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override
  {
    // Tested before anything else because the cast below reads m_view, which may point to a
    // destroyed view once the object is cut off.
    if (IsDisconnected())
      return RPC_E_DISCONNECTED;
    // Member numbers from 50 up belong to the library on a worksheet window: 49 is answered here,
    // 50 is forwarded. Negative numbers, such as the standard one for enumeration, also stay here.
    if (member >= 50 && dynamic_cast<CWksView*>(m_view)) {
      return ForwardToWorksheetLibrary(m_library.get(), Info(), member, flags, params, result, excepInfo, argErr);
    }
    return CAutoObject::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
  }
  // The object of a view: the same one while a client holds it (cut off
  // with the window or the document).
  static IDispatch* Of(CView* view)
  {
    // Held over both the search and the insertion, so two callers cannot make two objects for one
    // view. The mutex has to be recursive, because the constructor called below locks it again.
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    auto it = Objects().find(view);
    if (it != Objects().end()) {
      it->second->AddRef();
      return static_cast<IDispatch*>(it->second);
    }
    // A new object starts with one reference, which goes to the caller; the found object above
    // needs AddRef for the same effect. The map itself holds none, so the object goes when the
    // clients let go of it.
    auto* w = new CAutoWindow(view);
    Objects()[view] = w;
    return static_cast<IDispatch*>(w);
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    // DocumentObject would answer null for a missing document; here that case is an error instead.
    if (!m_view->GetDocument()) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return HandOutOwned(automation::DocumentObject(m_view->GetDocument()), out);
  }
  HRESULT get_Caption(BSTR* out)
  {
    *out = GetViewCaption(m_view);
    return S_OK;
  }
  HRESULT get_Type(LONG* out)
  {
    *out = dynamic_cast<CPlotDoc*>(m_view->GetDocument()) ? 1 : 2;
    return S_OK;
  }
  HRESULT get_Index(LONG* out)
  {
    // The position among all views, counted from 1, or 0 when the view is not listed. It matches
    // Item of the application's window collection, not of a document's: the third view overall has
    // Index 3 even if it is the first of its document.
    auto views = AllViews();
    auto it = std::find(views.begin(), views.end(), m_view);
    *out = it == views.end() ? 0 : static_cast<LONG>(it - views.begin()) + 1;
    return S_OK;
  }

  // ---- the frame: positions in the MDI area ----
  CMDIChildWnd* Frame()
  {
    // Either answers with an MDI child frame or throws, so the callers use the result without a
    // test. A missing callback, a null frame and a frame of another type all end the same way.
    auto& h = GetAutomationHost();
    auto* frame = h.viewFrame ? dynamic_cast<CMDIChildWnd*>(h.viewFrame(m_view)) : nullptr;
    if (!frame) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return frame;
  }
  RECT FrameRect()
  {
    RECT r{0, 0, 0, 0};
    Frame()->GetMDIRect(&r);
    return r;
  }
  // In the short getters the comma operator stores the value first and then makes S_OK the value
  // returned.
  HRESULT get_Left(LONG* out) { return *out = FrameRect().left, S_OK; }
  HRESULT get_Top(LONG* out) { return *out = FrameRect().top, S_OK; }
  HRESULT get_Width(LONG* out)
  {
    RECT r = FrameRect();
    return *out = r.right - r.left, S_OK;
  }
  HRESULT get_Height(LONG* out)
  {
    RECT r = FrameRect();
    return *out = r.bottom - r.top, S_OK;
  }
  // A maximised active window is restored first; the other coordinate and
  // the size (or the position) stay.
  HRESULT Place(LONG value, int which)
  {
    // Sizes below 1 are refused, while positions may be zero or negative, since a frame can lie
    // partly outside the area.
    if (which >= 2 && value < 1) {
      SET_ERRLOC();
      ThrowError(5153, which == 2 ? "Width" : "Height", 0.0);
    }
    CMDIChildWnd* frame = Frame();
    if (frame->GetMDIState() == 1 && IsActive())
      frame->MDIRestore();
    // Read after the restore, so that the size kept below is that of the restored frame and not of
    // the maximised one.
    RECT r = FrameRect();
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // Moving carries the far edge along, sizing leaves the near edge. With left 10 and right 110,
    // a Left of 50 gives 50 to 150, and a Width of 50 gives 10 to 60.
    switch (which) {
    case 0: r.left = value, r.right = value + w; break;
    case 1: r.top = value, r.bottom = value + h; break;
    case 2: r.right = r.left + value; break;
    default: r.bottom = r.top + value; break;
    }
    frame->SetMDIRect(r);
    return S_OK;
  }
  HRESULT put_Left(LONG v) { return Place(v, 0); }
  HRESULT put_Top(LONG v) { return Place(v, 1); }
  HRESULT put_Width(LONG v) { return Place(v, 2); }
  HRESULT put_Height(LONG v) { return Place(v, 3); }
  bool IsActive()
  {
    auto& h = GetAutomationHost();
    // Without an activeView callback no window counts as active, and Place then leaves a maximised
    // frame as it is.
    return h.activeView && h.activeView() == m_view;
  }
  HRESULT get_Active(VARIANT_BOOL* out) { return *out = IsActive() ? VARIANT_TRUE : 0, S_OK; }
  HRESULT get_WindowState(LONG* out) { return *out = Frame()->GetMDIState(), S_OK; }
  HRESULT put_WindowState(LONG state)
  {
    CMDIChildWnd* frame = Frame();
    // 1 maximises, 2 minimises and 3 restores. Another number gives E_INVALIDARG as a return
    // value, but only after Frame has found the frame, so a missing frame is reported first.
    switch (state) {
    case 1: frame->MDIMaximize(); break;
    case 2: frame->MDIMinimize(); break;
    case 3: frame->MDIRestore(); break;
    default: return E_INVALIDARG;
    }
    return S_OK;
  }
  HRESULT Activate()
  {
    Frame()->MDIActivate();
    return S_OK;
  }
  // Closes the window; with 3, the document's only window asks first whether
  // to save a modified document (under the name given), another window of
  // the document closes without asking.
  HRESULT Close(LONG saveChanges, const BSTR& fileName, VARIANT_BOOL* out)
  {
    // 1 saves before closing, 2 closes without saving or asking, and 3 asks where the last window
    // of the document is concerned.
    CheckNumericArgument(0, saveChanges, 4, 1, 3);
    *out = VARIANT_FALSE;
    CDocument* doc = m_view->GetDocument();
    auto& h = GetAutomationHost();
    auto docs = AllDocuments();
    // The document is looked up by address in the current list, and the call fails unless it is
    // still open.
    if (!doc || std::find(docs.begin(), docs.end(), doc) == docs.end()) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    // An empty name stands for the document's present full name, so the save and the question
    // below always have a name to work with.
    const std::string name = fileName.empty() ? GetDocumentFullName(doc) : fileName;
    // Saves however many windows show the document. A failed save, or a missing callback, is
    // reported as an error and the window stays open.
    if (saveChanges == 1) {
      if (!h.saveDocument || !h.saveDocument(doc, name.c_str()))
        return DISP_E_EXCEPTION;
    } else if (saveChanges == 3 && DocumentWindowCount(doc) < 2) {
      // The name is put on the document before the question, because askToSave gets only the
      // document and could not learn the name otherwise.
      doc->SetPathName(name.c_str(), false);
      // A cancelled question is no error: the call succeeds, the answer stays false and the window
      // stays open.
      if (!h.askToSave || !h.askToSave(doc))
        return S_OK;
    }
    // Without closeView the whole document is closed instead. Either call may destroy the view and
    // cut this object off, so no member is used after it.
    if (h.closeView)
      h.closeView(m_view);
    else if (h.closeDocument)
      h.closeDocument(doc);
    *out = VARIANT_TRUE;
    return S_OK;
  }
  static int DocumentWindowCount(CDocument* doc)
  {
    // Each comparison adds 1 for a view of this document and 0 for another. Close relies on this
    // to tell the last window from the others.
    int n = 0;
    for (CView* v : AllViews())
      n += v->GetDocument() == doc;
    return n;
  }

  // ---- a map window's own ----
  CPlotView* View()
  {
    // The map members go through this cast, so a view of another type ends in an error before a
    // field is touched.
    auto* view = dynamic_cast<CPlotView*>(m_view);
    if (!view) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return view;
  }
  HRESULT get_AutoRedraw(VARIANT_BOOL* out) { return *out = View()->m_autoRedraw ? VARIANT_TRUE : 0, S_OK; }
  HRESULT put_AutoRedraw(VARIANT_BOOL v)
  {
    CPlotView* view = View();
    CurrentDocScope scope(view->GetPlotDoc(), view);
    // Only VARIANT_TRUE, which is -1, counts as on; another nonzero value, such as 1, counts as
    // off. The other map window switches compare in the same way.
    const bool on = v == VARIANT_TRUE;
    const bool was = view->m_autoRedraw;
    view->m_autoRedraw = on;
    // Only the change from off to on invalidates the view, which brings the picture up to date
    // with what changed while redrawing was off. The null rectangle means no limit to a part.
    if (on && !was)
      view->InvalidateLogicalRect(nullptr);
    return S_OK;
  }
  HRESULT get_ShowRulers(VARIANT_BOOL* out) { return *out = View()->m_rulersShown ? VARIANT_TRUE : 0, S_OK; }
  HRESULT put_ShowRulers(VARIANT_BOOL v)
  {
    CPlotView* view = View();
    CurrentDocScope scope(view->GetPlotDoc(), view);
    if ((v == VARIANT_TRUE) != view->m_rulersShown)
      view->ShowRulers(v == VARIANT_TRUE);
    return S_OK;
  }
  HRESULT ShowFlag(WORD bit, VARIANT_BOOL* out) { return *out = (View()->m_showFlags & bit) ? VARIANT_TRUE : 0, S_OK; }
  HRESULT SetShowFlag(WORD bit, VARIANT_BOOL v)
  {
    CPlotView* view = View();
    CurrentDocScope scope(view->GetPlotDoc(), view);
    // The bit is flipped only if it differs from the wanted state, which leaves the other flags
    // alone and avoids a needless redraw. With flags 5 and bit 4 switched off, 5 ^ 4 leaves 1.
    if ((v == VARIANT_TRUE) != ((view->m_showFlags & bit) != 0)) {
      view->m_showFlags ^= bit;
      view->InvalidateLogicalRect(nullptr);
    }
    return S_OK;
  }
  HRESULT get_ShowGrid(VARIANT_BOOL* out) { return ShowFlag(SHOW_GRID, out); }
  HRESULT put_ShowGrid(VARIANT_BOOL v) { return SetShowFlag(SHOW_GRID, v); }
  HRESULT get_ShowPage(VARIANT_BOOL* out) { return ShowFlag(SHOW_PAGE, out); }
  HRESULT put_ShowPage(VARIANT_BOOL v) { return SetShowFlag(SHOW_PAGE, v); }
  HRESULT Redraw()
  {
    CPlotView* view = View();
    CurrentDocScope scope(view->GetPlotDoc(), view);
    view->RedrawAll();
    return S_OK;
  }
  // About a page point to the view's scale (or the active inset's, when the
  // point lies in its box) times scale.
  HRESULT ZoomPoint(double x, double y, double scale)
  {
    CPlotView* view = View();
    CurrentDocScope scope(view->GetPlotDoc(), view);
    const POINT p = CheckPagePointArgument(0, x, y, view->GetPlotDoc());
    // The 2 is the position of scale among the arguments, counted from zero after x and y.
    CheckNumericArgument(2, scale, 3, 0, 0);
    ZoomInsetState inset;
    // The zoom pointer is tested before it is read below. PtInRect counts the left and top edges
    // as inside and the right and bottom edges as outside.
    const bool inInset = GetActiveZoomInset(&inset) && inset.zoom && PtInRect(&inset.frame, p);
    // The scale is relative to the present zoom. With the view at 2 and a scale of 1.5 the result
    // is 3; if the point lies in an active inset at 4, it is 6.
    const double base = inInset ? *inset.zoom : view->GetZoom();
    view->ZoomAtPoint(p.x, p.y, base * scale, inInset, 1, nullptr, nullptr, nullptr);
    return S_OK;
  }
  // The rectangle fills the window (the active inset's frame when the
  // rectangle meets its box).
  HRESULT ZoomRectangle(double left, double top, double right, double bottom)
  {
    CPlotView* view = View();
    CurrentDocScope scope(view->GetPlotDoc(), view);
    RECT r = CheckPageRectArgument(0, left, top, right, bottom, view->GetPlotDoc());
    // The corners may come in any order and are put in order here, since IntersectRect finds
    // nothing in a reversed rectangle. A left of 500 and a right of 200 become 200 and 500.
    if (r.left > r.right)
      std::swap(r.left, r.right);
    if (r.top > r.bottom)
      std::swap(r.top, r.bottom);
    ZoomInsetState inset;
    RECT meet;
    // Only the result of IntersectRect counts; the common area in meet is not used. Rectangles
    // that merely touch along an edge do not meet.
    const bool inInset = GetActiveZoomInset(&inset) && IntersectRect(&meet, &inset.frame, &r);
    view->ZoomToRect(r.left, r.top, r.right, r.bottom, false, inInset, nullptr, nullptr);
    return S_OK;
  }
  HRESULT Zoom(LONG type)
  {
    CheckNumericArgument(0, type, 4, 1, 6);
    CPlotView* view = View();
    // The functions called for types 1 to 5 take no arguments, so the view they work on has to be
    // set by this scope, which lasts until the method returns.
    CurrentDocScope scope(view->GetPlotDoc(), view);
    switch (type) {
    case 1: FitToWindow(); break;
    case 2: ZoomToPage(); break;
    case 3: ZoomToActualSize(); break;
    case 4: ZoomToSelection(); break;
    case 5: ShowFullScreen(); break;
    // Type 6 zooms the view to the frame of the active inset. Without an active inset nothing
    // happens and the call still succeeds.
    default: {
      ZoomInsetState inset;
      if (GetActiveZoomInset(&inset)) {
        const RECT& f = inset.frame;
        view->ZoomToRect(f.left, f.top, f.right, f.bottom, true, false, nullptr, nullptr);
      }
      break;
    }
    }
    return S_OK;
  }
  HRESULT get_HorizontalRuler(IDispatch** out) { return Ruler(View()->GetHorizontalRuler(), out); }
  HRESULT get_VerticalRuler(IDispatch** out) { return Ruler(View()->GetVerticalRuler(), out); }
  // Defined after CAutoRuler, because it creates one and needs the complete class.
  HRESULT Ruler(CRulerWnd* ruler, IDispatch** out);

private:
  // The live object of each view (no reference).
  static std::map<const CView*, CAutoWindow*>& Objects()
  {
    // Allocated once and never deleted, so a window object released late in shutdown can still
    // take itself out of it.
    static auto* objects = new std::map<const CView*, CAutoWindow*>;
    return *objects;
  }
  void Forget()
  {
    auto it = Objects().find(m_view);
    // The entry may by now belong to a newer object, made for another view at the same address
    // after this one was disconnected. It is erased only if it is still this object's own.
    if (it != Objects().end() && it->second == this)
      Objects().erase(it);
  }
  // Not owned. It is good until Disconnect, which is why Invoke checks for that state first.
  CView* m_view;
  ComPtr<IDispatch> m_library;
};

// The ruler along the top or the left of a map window.
class CAutoRuler final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoRuler>("IRuler", [](DispatchTable& t) {
      t.Bind<&CAutoRuler::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRuler::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRuler::get_RulerDivisions>("RulerDivisions", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRuler::put_RulerDivisions>("RulerDivisions", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoRuler::get_GridDivisions>("GridDivisions", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRuler::put_GridDivisions>("GridDivisions", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoRuler::get_SnapToRuler>("SnapToRuler", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRuler::put_SnapToRuler>("SnapToRuler", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoRuler::get_ShowPosition>("ShowPosition", INVOKE_PROPERTYGET);
      t.Bind<&CAutoRuler::put_ShowPosition>("ShowPosition", INVOKE_PROPERTYPUT);
    });
  }
  // The ruler, and not its document, is the object this one depends on, so it is cut off when the
  // ruler goes.
  explicit CAutoRuler(CRulerWnd* ruler) : CAutoObject(&Table(), ruler), m_ruler(ruler) {}

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    // A ruler without a view answers with a null parent and not with an error.
    return HandOutOwned(m_ruler->GetView() ? WindowObject(m_ruler->GetView()) : nullptr, out);
  }
  HRESULT get_RulerDivisions(LONG* out) { return *out = m_ruler->GetDivisions(), S_OK; }
  HRESULT put_RulerDivisions(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 99);
    m_ruler->SetDivisions(v);
    return S_OK;
  }
  CPlotView* View()
  {
    auto* view = dynamic_cast<CPlotView*>(m_ruler->GetView());
    if (!view) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return view;
  }
  HRESULT get_GridDivisions(LONG* out)
  {
    // One class serves both rulers: the horizontal one reads and writes the X fields of the view,
    // the vertical one the Y fields. The same choice is made for writing and for snapping.
    return *out = m_ruler->IsHorizontal() ? View()->m_gridDivX : View()->m_gridDivY, S_OK;
  }
  HRESULT put_GridDivisions(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 99);
    CPlotView* view = View();
    (m_ruler->IsHorizontal() ? view->m_gridDivX : view->m_gridDivY) = v;
    // The division count changes what the grid looks like, so the whole view is invalidated. This
    // happens even when the same number is set again.
    CurrentDocScope scope(view->GetPlotDoc(), view);
    view->InvalidateLogicalRect(nullptr);
    return S_OK;
  }
  HRESULT get_SnapToRuler(VARIANT_BOOL* out)
  {
    const bool on = m_ruler->IsHorizontal() ? View()->m_snapX : View()->m_snapY;
    return *out = on ? VARIANT_TRUE : 0, S_OK;
  }
  HRESULT put_SnapToRuler(VARIANT_BOOL v)
  {
    (m_ruler->IsHorizontal() ? View()->m_snapX : View()->m_snapY) = v == VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_ShowPosition(VARIANT_BOOL* out) { return *out = m_ruler->GetShowPosition() ? VARIANT_TRUE : 0, S_OK; }
  HRESULT put_ShowPosition(VARIANT_BOOL v)
  {
    m_ruler->SetShowPosition(v == VARIANT_TRUE);
    return S_OK;
  }

private:
  CRulerWnd* m_ruler;
};

HRESULT CAutoWindow::Ruler(CRulerWnd* ruler, IDispatch** out)
{
  // A view may have no ruler window, so this is tested before the slot inside the ruler is used.
  if (!ruler) {
    SET_ERRLOC();
    ThrowError(5188);
  }
  // Cut off when the ruler goes, but kept no longer than the document: the
  // ruler window of a closed document may stay a little longer than it, and
  // its object must not keep a hidden program alive.
  void*& slot = ruler->AutomationSlot();
  if (!slot) {
    // The slot is an untyped pointer, so what goes in must be the IDispatch pointer that is read
    // back below. Storing the CAutoRuler pointer itself could give a wrong address after the cast
    // back.
    auto* made = static_cast<IDispatch*>(new CAutoRuler(ruler));
    slot = made;
    // The document takes over the reference that came with the new object; the slot counts for
    // none.
    Hold(m_view->GetDocument(), made);
  }
  auto* d = static_cast<IDispatch*>(slot);
  // This second reference is the client's. After the first request the object thus has two, and
  // each later request adds one more.
  d->AddRef();
  *out = d;
  return S_OK;
}

// One class for two collections: with a document it lists that document's windows, with null those
// of the whole program. Nothing is cached, so the count and the numbers may change between two
// calls as windows open and close.
class CAutoWindows final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoWindows>("IWindows", [](DispatchTable& t) {
      t.Bind<&CAutoWindows::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoWindows::Arrange>("Arrange", INVOKE_FUNC);
    });
  }
  explicit CAutoWindows(CDocument* doc) : CAutoObject(&Table(), doc), m_doc(doc) {}

  std::vector<CView*> Views() const
  {
    std::vector<CView*> out;
    // Keeps the order of AllViews, so the numbers taken by Item follow that order too.
    for (CView* v : AllViews())
      if (!m_doc || v->GetDocument() == m_doc)
        out.push_back(v);
    return out;
  }
  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    return HandOutOwned(m_doc ? automation::DocumentObject(m_doc) : AppObject(), out);
  }
  HRESULT get_Count(LONG* out)
  {
    *out = static_cast<LONG>(Views().size());
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** out)
  {
    // The enumerator works on a list taken now: windows opened later are not in it. Each entry
    // takes over the reference that Of returns.
    std::vector<VARIANT> items;
    for (CView* v : Views()) {
      VARIANT x;
      x.vt = VT_DISPATCH;
      x.pdispVal = CAutoWindow::Of(v);
      items.push_back(std::move(x));
    }
    auto* e = new CEnumVariant(std::move(items));
    if (m_doc) {
      // The document's hold needs a reference besides the one that goes to the client. The
      // application's collection has no document, so its enumerator belongs to the client alone.
      e->AddRef();
      Hold(m_doc, e);
    }
    *out = e;
    return S_OK;
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    *out = nullptr;
    auto views = Views();
    // A string is looked up as a caption even when it contains digits: the text 2 finds a window
    // with that caption, not the second window.
    if (GetVariantType(index) != VT_BSTR) {
      LONG n;
      // Numbers run from 1 to the count. With three windows 3 is the last, while 0, 4 and a value
      // that is no number give DISP_E_BADINDEX.
      if (!VariantToLong(index, &n) || n < 1 || n > static_cast<LONG>(views.size()))
        return DISP_E_BADINDEX;
      *out = CAutoWindow::Of(views[n - 1]);
      return S_OK;
    }
    std::string name;
    VariantToString(index, &name);
    // Case is ignored, and the first window in the list wins when captions are equal.
    for (CView* v : views)
      if (strcasecmp(GetViewCaption(v).c_str(), name.c_str()) == 0) {
        *out = CAutoWindow::Of(v);
        return S_OK;
      }
    SET_ERRLOC();
    // ThrowError leaves the method by an exception, so no return follows.
    ThrowError(5189);
  }
  // Every document window of the main frame, for a document's collection too.
  HRESULT Arrange(LONG type)
  {
    CheckNumericArgument(0, type, 4, 1, 4);
    auto& h = GetAutomationHost();
    auto* frame = h.mainWindow ? dynamic_cast<CMDIFrameWnd*>(h.mainWindow()) : nullptr;
    // Without an MDI main frame there is nothing to arrange, and the call succeeds all the same.
    if (!frame)
      return S_OK;
    switch (type) {
    case 1: frame->MDICascade(); break;
    case 2: frame->MDITile(false); break;
    case 3: frame->MDITile(true); break;
    default: frame->MDIIconArrange(); break;
    }
    return S_OK;
  }

private:
  CDocument* m_doc;
};

// Closes every open document without asking. Closing a map may close the
// worksheets its layers link: each one is closed only while it is still
// open (the list taken first may hold documents already gone).
void CloseEveryDocument()
{
  auto& h = GetAutomationHost();
  if (!h.closeDocument)
    return;
  for (CDocument* d : AllDocuments()) {
    // Read anew for each document, since the close before it may have taken others along. The
    // pointer is only compared by address and passed on once it is found, so a document already
    // gone is not touched.
    const std::vector<CDocument*> open = AllDocuments();
    if (std::find(open.begin(), open.end(), d) != open.end())
      h.closeDocument(d);
  }
}

// The list of documents is asked for at each call, and the items come from DocumentObject, so a
// document reached by number, by name or by enumeration is the same object.
class CAutoDocuments final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoDocuments>("IDocuments", [](DispatchTable& t) {
      t.Bind<&CAutoDocuments::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::get_Application>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::Add>("Add", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::Open>("Open", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::SaveAll>("SaveAll", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::CloseAll>("CloseAll", INVOKE_FUNC);
    });
  }
  CAutoDocuments() : CAutoObject(&Table(), nullptr) {}

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Count(LONG* out)
  {
    *out = static_cast<LONG>(AllDocuments().size());
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** out)
  {
    std::vector<VARIANT> items;
    for (CDocument* d : AllDocuments()) {
      VARIANT v;
      v.vt = VT_DISPATCH;
      v.pdispVal = automation::DocumentObject(d);
      // A document without an object is left out, so the enumeration can be shorter than Count.
      if (v.pdispVal)
        items.push_back(std::move(v));
    }
    *out = new CEnumVariant(std::move(items));
    return S_OK;
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    *out = nullptr;
    auto docs = AllDocuments();
    if (GetVariantType(index) != VT_BSTR) {
      LONG n;
      if (!VariantToLong(index, &n) || n < 1 || n > static_cast<LONG>(docs.size()))
        return DISP_E_BADINDEX;
      *out = automation::DocumentObject(docs[n - 1]);
      return S_OK;
    }
    std::string name;
    VariantToString(index, &name);
    // Full names are compared over all documents before a title is looked at. A document whose
    // full name matches therefore wins over an earlier one whose title matches.
    for (CDocument* d : docs)
      if (strcasecmp(GetDocumentFullName(d).c_str(), name.c_str()) == 0) {
        *out = automation::DocumentObject(d);
        return S_OK;
      }
    for (CDocument* d : docs)
      if (strcasecmp(static_cast<const char*>(d->GetTitle()), name.c_str()) == 0) {
        *out = automation::DocumentObject(d);
        return S_OK;
      }
    SET_ERRLOC();
    ThrowError(5172);
  }
  // A missing file is message 5015; a file that does not open answers with
  // the opening code's own report.
  HRESULT Open(const BSTR& fileName, const BSTR& options, IDispatch** out)
  {
    // The form of exists that takes an error code answers false instead of throwing, so a path
    // that cannot be examined ends in the same message as a missing file.
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::exists(fileName, ec)) {
      SET_ERRLOC();
      ThrowError(5015, fileName.c_str());
    }
    auto& h = GetAutomationHost();
    CDocument* doc = h.openDocument ? h.openDocument(fileName.c_str(), options.c_str()) : nullptr;
    // The code that opens the file reports its own failure, so no second message is thrown here.
    if (!doc)
      return DISP_E_EXCEPTION;
    *out = automation::DocumentObject(doc);
    return S_OK;
  }
  HRESULT Add(LONG type, IDispatch** out)
  {
    CheckNumericArgument(0, type, 4, 1, 2);
    auto& h = GetAutomationHost();
    CDocument* doc = h.newDocument ? h.newDocument(type) : nullptr;
    if (!doc) {
      SET_ERRLOC();
      ThrowError(5173);
    }
    *out = automation::DocumentObject(doc);
    return S_OK;
  }
  // Walks the documents in order past the unmodified ones: each modified one
  // is saved under its full name, or with ask the user is asked whether to
  // save it. Stops at the first that fails or is cancelled (false).
  bool SaveEvery(bool ask)
  {
    auto& h = GetAutomationHost();
    for (CDocument* d : AllDocuments()) {
      if (!d->IsModified())
        continue;
      // A missing callback counts as a failure, but only once a modified document is met. With
      // nothing modified the walk succeeds without a callback.
      const bool done = ask ? h.askToSave && h.askToSave(d)
                            : h.saveDocument && h.saveDocument(d, GetDocumentFullName(d).c_str());
      if (!done)
        return false;
    }
    return true;
  }
  HRESULT SaveAll(VARIANT_BOOL prompt, VARIANT_BOOL* out)
  {
    *out = SaveEvery(prompt != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT CloseAll(LONG saveChanges, VARIANT_BOOL* out)
  {
    CheckNumericArgument(0, saveChanges, 4, 1, 3);
    // 1 saves, 3 asks, and 2 skips the walk. If the walk stops, no document is closed, though
    // those saved before that point stay saved.
    if (saveChanges != 2 && !SaveEvery(saveChanges == 3)) {
      *out = VARIANT_FALSE;
      return S_OK;
    }
    // The documents are closed without another question, because saving has been dealt with above.
    CloseEveryDocument();
    *out = VARIANT_TRUE;
    return S_OK;
  }
};

// ---- Application ------------------------------------------------------------------------

class CAutoApplication final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoApplication>("IApplication", [](DispatchTable& t) {
      t.Bind<&CAutoApplication::get_Application>("Application", INVOKE_PROPERTYGET);
      // The application is the top of the object tree, so its Parent is the application itself.
      t.Bind<&CAutoApplication::get_Application>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_FullFileName>("FullFileName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_ModuleFolder>("ModuleFolder", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Visible>("Visible", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Visible>("Visible", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_Documents>("Documents", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Windows>("Windows", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Caption>("Caption", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Caption>("Caption", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_Version>("Version", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Left>("Left", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Top>("Top", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_Height>("Height", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Height>("Height", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::Quit>("Quit", INVOKE_FUNC);
      t.Bind<&CAutoApplication::get_PageUnits>("PageUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_PageUnits>("PageUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::Test>("Test", INVOKE_FUNC);
      t.Bind<&CAutoApplication::get_Name>("Name", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_ActiveDocument>("ActiveDocument", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_ActiveWindow>("ActiveWindow", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Left>("Left", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::put_Top>("Top", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_BackupFiles>("BackupFiles", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_BackupFiles>("BackupFiles", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_ShowStatusBar>("ShowStatusBar", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_ShowStatusBar>("ShowStatusBar", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_ShowToolbars>("ShowToolbars", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_ShowToolbars>("ShowToolbars", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_ScreenUpdating>("ScreenUpdating", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_ScreenUpdating>("ScreenUpdating", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_WindowState>("WindowState", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_WindowState>("WindowState", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_DefaultFilePath>("DefaultFilePath", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_DefaultFilePath>("DefaultFilePath", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_ApplicationFolder>("ApplicationFolder", INVOKE_PROPERTYGET);
    });
  }
  CAutoApplication() : CAutoObject(&Table(), nullptr)
  {
    m_documents = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(new CAutoDocuments));
    auto& h = GetAutomationHost();
    // The path is copied once, here, so the callback must be set before the application object is
    // created to have an effect.
    if (h.defaultPath)
      m_defaultPath = h.defaultPath();
  }

  // The final construction: the running-object table, and the external lock
  // while the user is in control.
  void FinalConstruct()
  {
    // Holds the object through the calls below, which may take and release references of their own
    // before a client has one.
    AddRef();
    // The weak form takes no reference that would keep the object alive, so being listed does not
    // keep the program running. m_rot is the handle needed to take the entry out again.
    RegisterActiveObject(static_cast<IDispatch*>(this), CLSID_LoxmereApplication, ACTIVEOBJECT_WEAK, &m_rot);
    if (automation::UserInControl()) {
      // With the user in control the program must outlive its last client, and the external lock
      // provides that. m_locked remembers it, so that put_Visible can undo it.
      CoLockObjectExternal(static_cast<IDispatch*>(this), TRUE, TRUE);
      m_locked = true;
    }
    Release();
  }

  HRESULT get_Application(IDispatch** out) { return HandOut(static_cast<IDispatch*>(this), out); }
  HRESULT get_FullFileName(BSTR* out)
  {
    // Zeroed, and filled to one less than its size, so the text ends in a zero even if the path is
    // cut short.
    char path[4096] = {0};
    GetModuleFileNameA(nullptr, path, sizeof path - 1);
    *out = path;
    return S_OK;
  }
  HRESULT get_ModuleFolder(BSTR* out)
  {
    char path[4096] = {0};
    GetModuleFileNameA(nullptr, path, sizeof path - 1);
    std::string p = path;
    // The slash is kept at the end: /usr/bin/map gives /usr/bin/. A path without a slash gives ./
    // as its folder.
    size_t slash = p.find_last_of('/');
    *out = slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
    return S_OK;
  }
  CWnd* Main()
  {
    auto& h = GetAutomationHost();
    return h.mainWindow ? h.mainWindow() : nullptr;
  }
  HRESULT get_Visible(VARIANT_BOOL* out)
  {
    CWnd* w = Main();
    *out = (w ? w->IsWindowVisible() != 0 : m_shown) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL value)
  {
    CWnd* w = Main();
    // Without a main window m_shown stands in for the real state, so that a value set earlier can
    // be read back.
    bool visible = w ? w->IsWindowVisible() != 0 : m_shown;
    // A state already reached returns before the tabs, the control flag or the lock are touched,
    // but only for the two regular values, -1 and 0.
    if ((value != 0) == visible && (value == VARIANT_TRUE || value == 0))
      return S_OK;
    auto& h = GetAutomationHost();
    if (value != 0) {
      // The document tabs follow the visibility: they are set as wanted before the window appears,
      // or shown if no callback tells the wish, and are turned off when it is hidden.
      if (h.setDocumentTabs && h.documentTabs) {
        bool want = h.documentTabsWanted ? h.documentTabsWanted() : true;
        if (want != h.documentTabs())
          h.setDocumentTabs(want);
      }
    } else if (h.setDocumentTabs && h.documentTabs && h.documentTabs()) {
      h.setDocumentTabs(false);
    }
    bool show = value == VARIANT_TRUE;
    if (show != visible && h.showMainWindow)
      h.showMainWindow(show);
    m_shown = show;
    // A visible program counts as controlled by the user, which changes what Quit and the final
    // release do with open documents.
    automation::SetUserInControl(show);
    // The external lock is counted, so it is changed only when the state differs; each lock then
    // has one matching unlock. No member is used after the call, as an unlock may give up a
    // reference that kept the object alive.
    if (show != m_locked) {
      m_locked = show;
      CoLockObjectExternal(static_cast<IDispatch*>(this), show, TRUE);
    }
    return S_OK;
  }
  HRESULT get_Documents(IDispatch** out) { return HandOut(m_documents.get(), out); }
  HRESULT get_Windows(IDispatch** out)
  {
    // Made at the first request and then kept, while the document collection is made in the
    // constructor.
    if (!m_windows)
      m_windows = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(new CAutoWindows(nullptr)));
    return HandOut(m_windows.get(), out);
  }
  HRESULT get_Caption(BSTR* out)
  {
    CString text;
    if (CWnd* w = Main())
      w->GetWindowText(text);
    *out = static_cast<const char*>(text);
    return S_OK;
  }
  HRESULT put_Caption(const BSTR& text)
  {
    if (CWnd* w = Main())
      w->SetWindowText(text.c_str());
    return S_OK;
  }
  HRESULT get_Version(BSTR* out)
  {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u", 7u, 4u, 2986u);
    *out = buf;
    return S_OK;
  }
  RECT Rect()
  {
    // Stays all zero without a main window, so position and size then read as 0.
    RECT r{0, 0, 0, 0};
    if (CWnd* w = Main())
      w->GetWindowRect(&r);
    return r;
  }
  HRESULT get_Left(LONG* out) { return *out = Rect().left, S_OK; }
  HRESULT get_Top(LONG* out) { return *out = Rect().top, S_OK; }
  HRESULT get_Width(LONG* out) { return *out = Rect().right - Rect().left, S_OK; }
  HRESULT get_Height(LONG* out) { return *out = Rect().bottom - Rect().top, S_OK; }
  HRESULT put_Width(LONG value)
  {
    // Refused even when there is no main window to resize. The position setters below have no such
    // limit, as a window may lie at a negative coordinate.
    if (value < 1) {
      SET_ERRLOC();
      ThrowError(5153, "Width", 0.0);
    }
    // MoveWindow takes position and size together, so the present rectangle supplies the three
    // values that are to stay.
    RECT r = Rect();
    if (CWnd* w = Main())
      w->MoveWindow(r.left, r.top, value, r.bottom - r.top);
    return S_OK;
  }
  HRESULT put_Height(LONG value)
  {
    if (value < 1) {
      SET_ERRLOC();
      ThrowError(5153, "Height", 0.0);
    }
    RECT r = Rect();
    if (CWnd* w = Main())
      w->MoveWindow(r.left, r.top, r.right - r.left, value);
    return S_OK;
  }
  // A program that the user does not control closes its documents without
  // asking and ends: nobody could answer a question of the hidden window.
  HRESULT Quit()
  {
    auto& h = GetAutomationHost();
    // The documents go before quit is called. With the user in control the main window is closed
    // instead, and the documents are left to that path.
    if (!automation::UserInControl()) {
      CloseEveryDocument();
      if (h.quit)
        h.quit();
    } else if (h.closeMainWindow) {
      h.closeMainWindow();
    }
    return S_OK;
  }
  HRESULT get_PageUnits(LONG* out) { return *out = g_pageUnits, S_OK; }
  // A map window active: that document's units (which also become the
  // program's); else the program's alone.
  HRESULT put_PageUnits(LONG value)
  {
    CheckNumericArgument(0, value, 4, 1, 2);
    CView* view = ActiveView();
    if (auto* doc = view ? dynamic_cast<CPlotDoc*>(view->GetDocument()) : nullptr) {
      doc->SetPageUnits(static_cast<WORD>(value));
      MarkModified(doc);
    }
    // Set in both cases, so documents apart from the active one keep their own units while the
    // program's value changes.
    g_pageUnits = static_cast<uint16_t>(value);
    return S_OK;
  }
  CView* ActiveView()
  {
    auto& h = GetAutomationHost();
    return h.activeView ? h.activeView() : nullptr;
  }
  HRESULT get_ActiveDocument(IDispatch** out)
  {
    // Without an active view the client gets a null object and success, not an error.
    CView* view = ActiveView();
    return HandOutOwned(view ? automation::DocumentObject(view->GetDocument()) : nullptr, out);
  }
  HRESULT get_ActiveWindow(IDispatch** out)
  {
    CView* view = ActiveView();
    return HandOutOwned(view ? WindowObject(view) : nullptr, out);
  }
  HRESULT put_Left(LONG value)
  {
    RECT r = Rect();
    if (CWnd* w = Main())
      w->MoveWindow(value, r.top, r.right - r.left, r.bottom - r.top);
    return S_OK;
  }
  HRESULT put_Top(LONG value)
  {
    RECT r = Rect();
    if (CWnd* w = Main())
      w->MoveWindow(r.left, value, r.right - r.left, r.bottom - r.top);
    return S_OK;
  }
  HRESULT get_BackupFiles(VARIANT_BOOL* out) { return *out = g_backupOnSave ? VARIANT_TRUE : 0, S_OK; }
  HRESULT put_BackupFiles(VARIANT_BOOL value)
  {
    g_backupOnSave = value == VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_ShowStatusBar(VARIANT_BOOL* out)
  {
    auto& h = GetAutomationHost();
    // A missing callback reads as a hidden status bar.
    return *out = h.statusBarShown && h.statusBarShown() ? VARIANT_TRUE : 0, S_OK;
  }
  HRESULT put_ShowStatusBar(VARIANT_BOOL show)
  {
    auto& h = GetAutomationHost();
    if (h.showStatusBar)
      h.showStatusBar(show == VARIANT_TRUE);
    return S_OK;
  }
  HRESULT get_ShowToolbars(LONG* out)
  {
    auto& h = GetAutomationHost();
    return *out = h.toolBarsShown ? h.toolBarsShown() : 0, S_OK;
  }
  HRESULT put_ShowToolbars(LONG mask)
  {
    // The mask is limited to the low eight bits, 0 to 255; 0 has no bit set and is also what the
    // getter answers without a callback.
    CheckNumericArgument(0, mask, 4, 0, 255);
    auto& h = GetAutomationHost();
    if (h.showToolBars)
      h.showToolBars(static_cast<int>(mask));
    return S_OK;
  }
  HRESULT get_ScreenUpdating(VARIANT_BOOL* out)
  {
    auto& h = GetAutomationHost();
    // Without a callback the screen counts as updating, which is the opposite of the default for
    // the status bar.
    return *out = !h.screenUpdating || h.screenUpdating() ? VARIANT_TRUE : 0, S_OK;
  }
  HRESULT put_ScreenUpdating(VARIANT_BOOL on)
  {
    auto& h = GetAutomationHost();
    if (h.setScreenUpdating)
      h.setScreenUpdating(on == VARIANT_TRUE);
    return S_OK;
  }
  HRESULT get_WindowState(LONG* out)
  {
    auto& h = GetAutomationHost();
    // Without a callback the state reads as 3, the number that restores a document window in
    // put_WindowState above.
    return *out = h.mainWindowState ? h.mainWindowState() : 3, S_OK;
  }
  // The program becomes visible first, through this object's own Visible
  // (a nested call), whatever the state asked for.
  HRESULT put_WindowState(LONG state)
  {
    const HRESULT shown = DispatchPut(static_cast<IDispatch*>(this), "Visible", VariantBool(true));
    if (FAILED(shown))
      return shown;
    // Tested only after the window was shown, so a wrong state returns E_INVALIDARG but leaves the
    // program visible.
    if (state < 1 || state > 3)
      return E_INVALIDARG;
    auto& h = GetAutomationHost();
    if (h.setMainWindowState)
      h.setMainWindowState(static_cast<int>(state));
    return S_OK;
  }
  HRESULT get_DefaultFilePath(BSTR* out)
  {
    *out = m_defaultPath;
    return S_OK;
  }
  HRESULT put_DefaultFilePath(const BSTR& path)
  {
    // The getter answers from this copy and not from the host, so the two agree only as long as
    // changes come through here.
    m_defaultPath = path;
    auto& h = GetAutomationHost();
    if (h.setDefaultPath)
      h.setDefaultPath(path.c_str());
    return S_OK;
  }
  // The folder of "map.ini" as the data-file search finds it.
  HRESULT get_ApplicationFolder(BSTR* out)
  {
    char path[4096] = {0};
    // Unlike ModuleFolder this depends on where the file is found, not on the program file, and it
    // fails when there is none.
    if (!FindDataFile("map.ini", path, sizeof path, true)) {
      SET_ERRLOC();
      ThrowError(5015, "map.ini");
    }
    std::string p = path;
    const size_t slash = p.find_last_of("/\\");
    *out = slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
    return S_OK;
  }
  HRESULT Test(const VARIANT&, IDispatch** out)
  {
    *out = nullptr;
    return S_OK;
  }
  HRESULT get_Name(BSTR* out)
  {
    *out = g_productTitle ? g_productTitle : "Loxmere";
    return S_OK;
  }

protected:
  void OnFinalRelease() override
  {
    // a program that the user does not control closes its documents unsaved
    if (!automation::UserInControl())
      CloseEveryDocument();
    // Zero means that the registration gave no handle, so there is nothing to revoke.
    if (m_rot)
      RevokeActiveObject(m_rot, nullptr);
    {
      std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
      // Clearing the entry lets CreateApplicationObject make a new application afterwards. The
      // comparison keeps the entry of another object from being removed.
      if (Reg().application == this)
        Reg().application = nullptr;
    }
    // The collections are released while this object is still whole, before its own members are
    // destroyed.
    m_documents.Reset();
    m_windows.Reset();
    // the projection objects handed out and not deleted go with it
    automation::DeleteAllProjectionObjects();
    // Must stay last, since no member may be used after it.
    delete this;
  }

private:
  ComPtr<IDispatch> m_documents;
  ComPtr<IDispatch> m_windows;
  DWORD m_rot = 0;
  // Tells whether the external lock is held at the moment, which keeps locks and unlocks in pairs.
  bool m_locked = false;
  std::string m_defaultPath;
  bool m_shown = false; // without a main window: what Visible last made it
};

// Lets COM create the application object. There is one application at a time, so a second
// CreateInstance fails while the first object lives.
class CApplicationFactory final : public CRefCounted<IClassFactory> {
public:
  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    // The object cannot be part of another one, so an outer object is refused; the result was set
    // to null before that.
    if (outer)
      return CLASS_E_NOAGGREGATION;
    return automation::CreateApplicationObject(iid, object);
  }
  HRESULT LockServer(BOOL lock) override
  {
    // A client can keep the server loaded without holding an object. Each lock has to be matched
    // by an unlock.
    if (lock)
      automation::LockModule();
    else
      automation::UnlockModule();
    return S_OK;
  }
};

} // namespace

namespace automation {

IDispatch* GetApplicationObject()
{
  // The test and AddRef happen under one lock, so the entry cannot be cleared between them. The
  // caller gets its own reference, or null when there is no application.
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  if (!Reg().application)
    return nullptr;
  Reg().application->AddRef();
  return static_cast<IDispatch*>(Reg().application);
}

HRESULT CreateApplicationObject(REFIID iid, void** object)
{
  CAutoApplication* app = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    // A request is refused while an application object is registered, and the failure is returned
    // as E_OUTOFMEMORY.
    if (Reg().application) {
      SET_ERRLOC();
      ReportError(-1);
      return E_OUTOFMEMORY;
    }
    // An exception must not cross into the COM caller. The registry is set only after the
    // constructor has finished, so a failure leaves no entry behind.
    try {
      app = new CAutoApplication;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    Reg().application = app;
  }
  // Runs after the registry lock is given up, since it calls into COM.
  app->FinalConstruct();
  // A successful query gives the client its own reference, and the Release below gives up the
  // creator's. If the interface is not supported, the client has none.
  HRESULT hr = app->QueryInterface(iid, object);
  app->Release();
  return hr;
}

IDispatch* DocumentObject(CDocument* doc)
{
  if (!doc)
    return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  auto it = Reg().documents.find(doc);
  CDispatchBase* d;
  if (it == Reg().documents.end()) {
    // Worksheets are tried first; null means that the document is not one, and the general object
    // is made instead.
    d = NewWorksheetDocumentObject(doc);
    if (!d)
      d = NewDocumentObject(doc);
    Reg().documents[doc] = d;
    // The reference from the creation goes to the registry under the document, so this object is
    // kept without a client, unlike a window object.
    Reg().held.emplace(doc, static_cast<IDispatch*>(d));
  } else {
    d = it->second;
  }
  // The caller's own reference, for a new object and a found one alike; the caller has to release
  // it or hand it on.
  d->AddRef();
  return static_cast<IDispatch*>(d);
}

IDispatch* PageSetupObject(CPlotDoc* doc) { return CAutoPageSetup::Of(doc); }

// Makes a new collection at each call and gives its one reference to the caller, so keeping it is
// the caller's choice.
IDispatch* NewWindowsObject(CDocument* doc) { return static_cast<IDispatch*>(new CAutoWindows(doc)); }

IDispatch* WindowObject(CView* view) { return view ? CAutoWindow::Of(view) : nullptr; }

} // namespace automation

IClassFactory* NewApplicationClassFactory() { return new CApplicationFactory; }
